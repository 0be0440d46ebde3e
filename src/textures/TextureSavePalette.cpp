#include "textures/TextureSavePalette.h"

#include <algorithm>

PaletteFitter::PaletteFitter(std::span<const uint32_t> entries, int capacity, std::optional<uint32_t> pastTable)
    : entries_(entries.begin(), entries.end()),
      capacity_(std::clamp(capacity, 1, 256)),
      n_(std::min(static_cast<int>(entries.size()), capacity_)),
      pastTable_(pastTable),
      used_(static_cast<size_t>(capacity_), false),
      keptPast_(static_cast<size_t>(capacity_), false)
{
    first_.reserve(static_cast<size_t>(n_) * 2);
    for (int i = 0; i < n_; ++i)
        first_.emplace(entries_[static_cast<size_t>(i)], i);
}

bool PaletteFitter::Keeps(uint32_t pixel, int had) const
{
    if (had < 0)
        return false;
    if (had < n_)
        return entries_[static_cast<size_t>(had)] == pixel;
    return had < capacity_ && pastTable_ && *pastTable_ == pixel;
}

void PaletteFitter::Scan(const uint32_t* pixels, const uint8_t* had, size_t n)
{
    uint32_t lastColour = 0;
    bool last = false;  // the previous pixel of this run took an entry by its colour
    for (size_t p = 0; p < n; ++p) {
        const uint32_t v = pixels[p];
        if (had && Keeps(v, had[p])) {
            if (had[p] < n_)
                used_[had[p]] = true;
            else
                keptPast_[had[p]] = true;
            continue;
        }
        if (last && v == lastColour)
            continue;
        if (const auto at = first_.find(v); at != first_.end()) {
            used_[static_cast<size_t>(at->second)] = true;
            lastColour = v;
            last = true;
            continue;
        }
        if (fresh_.emplace(v, static_cast<int>(freshOrder_.size())).second)
            freshOrder_.push_back(v);
    }
}

bool PaletteFitter::Place()
{
    changed.clear();
    colours.clear();
    count = n_;
    if (freshOrder_.empty())
        return true;
    // Room: past the table's end first, then the entries nobody uses any more.
    std::vector<int> room;
    for (int i = n_; i < capacity_; ++i)
        if (!keptPast_[static_cast<size_t>(i)])
            room.push_back(i);
    for (int i = 0; i < n_; ++i)
        if (!used_[static_cast<size_t>(i)])
            room.push_back(i);
    if (freshOrder_.size() > room.size())
        return false;
    placed_.assign(room.begin(), room.begin() + static_cast<std::ptrdiff_t>(freshOrder_.size()));
    std::vector<std::pair<int, uint32_t>> changes;
    for (size_t k = 0; k < freshOrder_.size(); ++k) {
        changes.emplace_back(placed_[k], freshOrder_[k]);
        count = std::max(count, placed_[k] + 1);
    }
    std::sort(changes.begin(), changes.end());
    for (const auto& [index, colour] : changes) {
        changed.push_back(index);
        colours.push_back(colour);
    }
    return true;
}

uint8_t PaletteFitter::Index(uint32_t pixel, int had) const
{
    if (Keeps(pixel, had))
        return static_cast<uint8_t>(had);
    if (const auto at = first_.find(pixel); at != first_.end())
        return static_cast<uint8_t>(at->second);
    return static_cast<uint8_t>(placed_[static_cast<size_t>(fresh_.at(pixel))]);
}

std::optional<PaletteFit> FitToPalette(const PaletteFitInput& in)
{
    const bool own = in.indices.size() == in.pixels.size();
    PaletteFitter fitter(in.entries, in.capacity, in.pastTable);
    fitter.Scan(in.pixels.data(), own ? in.indices.data() : nullptr, in.pixels.size());
    if (!fitter.Place())
        return std::nullopt;
    PaletteFit fit;
    fit.indices.resize(in.pixels.size());
    uint32_t lastColour = 0;
    int lastIndex = -1;
    for (size_t p = 0; p < in.pixels.size(); ++p) {
        const uint32_t v = in.pixels[p];
        const int had = own ? in.indices[p] : -1;
        if (fitter.Keeps(v, had)) {
            fit.indices[p] = static_cast<uint8_t>(had);
            continue;
        }
        if (lastIndex < 0 || v != lastColour) {
            lastIndex = fitter.Index(v, -1);
            lastColour = v;
        }
        fit.indices[p] = static_cast<uint8_t>(lastIndex);
    }
    fit.changed = std::move(fitter.changed);
    fit.colours = std::move(fitter.colours);
    fit.count = fitter.count;
    return fit;
}
