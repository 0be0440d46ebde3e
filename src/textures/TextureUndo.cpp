/*
 * Keeps the texture undo stack and its tiled surface copies. TileSnapshot::Take splits a 32-bit
 * surface into tiles and reuses, through shared_ptr, any tile equal to the same tile of an earlier
 * copy, so steps share unchanged pixels. TakeUndoEntry copies the listed slots, sharing with each
 * slot's newest copy on the stack. Push stores the step. Pop hands the copies to CopyTo, which
 * writes back only the tiles that differ and reports their rectangles, so the table redraws just
 * those areas.
 */
#include "textures/TextureUndo.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_set>
#include <utility>

// ---- tiled copies ----

std::shared_ptr<const TileSnapshot> TileSnapshot::Take(const Surface& surface, const TileSnapshot* previous)
{
    if (surface.format() != SurfaceFormat::Argb32)
        return nullptr;
    auto snap = std::make_shared<TileSnapshot>();
    snap->width_ = surface.width();
    snap->height_ = surface.height();
    // Columns round up: a width of 130 gives (130 + 63) / 64 = 3 columns, the last one 2 pixels
    // wide.
    snap->across_ = (snap->width_ + kUndoTileSide - 1) / kUndoTileSide;
    const int down = (snap->height_ + kUndoTileSide - 1) / kUndoTileSide;
    // Tiles are matched by index, so a copy of another size cannot be shared with, and the surface
    // is copied in full.
    if (previous && (previous->width_ != snap->width_ || previous->height_ != snap->height_))
        previous = nullptr;
    snap->tiles_.reserve(size_t(snap->across_) * size_t(down));
    const size_t pitch = surface.pitch();
    for (int ty = 0; ty < down; ++ty) {
        const int y0 = ty * kUndoTileSide, rows = std::min(kUndoTileSide, snap->height_ - y0);
        for (int tx = 0; tx < snap->across_; ++tx) {
            const int x0 = tx * kUndoTileSide, cols = std::min(kUndoTileSide, snap->width_ - x0);
            // Tiles are stored tight while surface rows lie pitch bytes apart, so each row is
            // compared and copied on its own.
            const size_t row = size_t(cols) * 4;
            const uint8_t* from = surface.bits() + pitch * size_t(y0) + size_t(x0) * 4;
            const size_t index = snap->tiles_.size();
            if (previous) {
                const std::shared_ptr<const Tile>& old = previous->tiles_[index];
                bool same = true;
                for (int k = 0; k < rows && same; ++k)
                    same = std::memcmp(old->data() + row * size_t(k), from + pitch * size_t(k), row) == 0;
                // Sharing costs one reference; a single differing row forces a fresh copy of the
                // whole tile.
                if (same) {
                    snap->tiles_.push_back(old);
                    continue;
                }
            }
            auto tile = std::make_shared<Tile>(row * size_t(rows));
            for (int k = 0; k < rows; ++k)
                std::memcpy(tile->data() + row * size_t(k), from + pitch * size_t(k), row);
            snap->tiles_.push_back(std::move(tile));
        }
    }
    return snap;
}

uint32_t TileSnapshot::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return 0;
    const int tx = x / kUndoTileSide, ty = y / kUndoTileSide;
    // Edge tiles are narrower, so the stride inside a tile is its own width: with width 130, x =
    // 129 lies in tile column 2, width 2, at byte ((y % 64) * 2 + 1) * 4.
    const int cols = std::min(kUndoTileSide, width_ - tx * kUndoTileSide);
    const Tile& t = *tiles_[size_t(ty) * size_t(across_) + size_t(tx)];
    uint32_t v;
    std::memcpy(&v, t.data() + (size_t(y % kUndoTileSide) * size_t(cols) + size_t(x % kUndoTileSide)) * 4, 4);
    return v;
}

bool TileSnapshot::CopyTo(Surface& surface, QRegion* changed) const
{
    if (surface.format() != SurfaceFormat::Argb32 || surface.width() != width_ || surface.height() != height_)
        return false;
    const size_t pitch = surface.pitch();
    for (size_t i = 0; i < tiles_.size(); ++i) {
        // The tile's grid place comes from its index: with 3 tiles across, index 4 is column 1,
        // row 1.
        const int tx = int(i % size_t(across_)), ty = int(i / size_t(across_));
        const int x0 = tx * kUndoTileSide, y0 = ty * kUndoTileSide;
        const int cols = std::min(kUndoTileSide, width_ - x0), rows = std::min(kUndoTileSide, height_ - y0);
        const size_t row = size_t(cols) * 4;
        uint8_t* to = surface.bits() + pitch * size_t(y0) + size_t(x0) * 4;
        const uint8_t* from = tiles_[i]->data();
        bool same = true;
        for (int k = 0; k < rows && same; ++k)
            same = std::memcmp(to + pitch * size_t(k), from + row * size_t(k), row) == 0;
        // Equal tiles are neither written nor reported, so restoring an unchanged texture leaves
        // changed empty.
        if (same)
            continue;
        for (int k = 0; k < rows; ++k)
            std::memcpy(to + pitch * size_t(k), from + row * size_t(k), row);
        if (changed)
            *changed += QRect(x0, y0, cols, rows);
    }
    return true;
}

// ---- the stack ----

namespace {

// A copy of a slot's working surface, null when the slot has none or no memory can be had.
std::shared_ptr<const TileSnapshot> CopyOf(const TextureSlot* slot, const TileSnapshot* previous)
{
    if (!slot || !slot->SystemSurface || slot->SystemSurface->format() != SurfaceFormat::Argb32)
        return nullptr;
    // When allocation fails, the slot keeps a null copy, which Pop skips.
    try {
        return TileSnapshot::Take(*slot->SystemSurface, previous);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

TextureUndoEntry TakeUndoEntry(const TextureTable& table, const std::vector<int>& list, const TextureUndo* shareWith)
{
    TextureUndoEntry e;
    e.Count = int(std::min<size_t>(list.size(), kUndoTexturesPerStep));
    for (int i = 0; i < e.Count; ++i) {
        const int s = list[size_t(i)];
        e.Slots[size_t(i)] = s;
        e.Surfaces[size_t(i)] = CopyOf(table.Slot(s), shareWith ? shareWith->NewestCopy(s) : nullptr);
    }
    for (int s = 0; s < table.TextureCount() - 1 && s < kTextureSlots; ++s)
        e.Translucent[size_t(s)] = table.Slot(s)->HasAlpha;
    return e;
}

const TileSnapshot* TextureUndo::NewestCopy(int slot) const
{
    // Searches from the newest step down and skips null copies, so a slot whose latest copy failed
    // falls back to an older one.
    for (int i = count_ - 1; i >= 0; --i) {
        const TextureUndoEntry& e = steps_[size_t(i)];
        for (int k = 0; k < e.Count; ++k)
            if (e.Slots[size_t(k)] == slot && e.Surfaces[size_t(k)])
                return e.Surfaces[size_t(k)].get();
    }
    return nullptr;
}

size_t TextureUndo::HeldBytes() const
{
    // Steps that share a tile point to the same object, so deduplicating pointers counts each tile
    // once.
    std::unordered_set<const TileSnapshot::Tile*> seen;
    size_t bytes = 0;
    for (int i = 0; i < count_; ++i) {
        const TextureUndoEntry& e = steps_[size_t(i)];
        for (int k = 0; k < e.Count; ++k)
            if (e.Surfaces[size_t(k)])
                for (const auto& t : e.Surfaces[size_t(k)]->Tiles())
                    if (seen.insert(t.get()).second)
                        bytes += t->size();
    }
    return bytes;
}

void TextureUndo::Push(TextureUndoEntry entry)
{
    if (count_ == kUndoSteps) {
        // Moves steps 1 to 9 down one place, dropping the oldest; the last element, left
        // moved-from, is overwritten next.
        std::move(steps_.begin() + 1, steps_.end(), steps_.begin());
        --count_;
    }
    steps_[size_t(count_++)] = std::move(entry);
}

std::vector<int> TextureUndo::Pop(TextureTable& table)
{
    std::vector<int> restored;
    if (count_ == 0)
        return restored;
    // Resetting the place means the stack no longer keeps the popped step's tiles alive.
    TextureUndoEntry e = std::exchange(steps_[size_t(--count_)], TextureUndoEntry{});
    for (int i = 0; i < e.Count; ++i) {
        const int s = e.Slots[size_t(i)];
        const TileSnapshot* copy = e.Surfaces[size_t(i)].get();
        TextureSlot* slot = table.Slot(s);
        QRegion changed;
        // A null copy, a missing slot or a changed size or format skips the slot, leaving its flag
        // as it is and leaving it out of the result.
        if (!copy || !slot || !slot->SystemSurface || !copy->CopyTo(*slot->SystemSurface, &changed))
            continue;
        for (const QRect& r : changed)
            table.UpdateTextureSurface(s, TextureRect{r.x(), r.y(), r.width(), r.height()});
        // Only slots below kTextureSlots have a saved flag; any other keeps its current one.
        if (s >= 0 && s < kTextureSlots)
            slot->HasAlpha = e.Translucent[size_t(s)];
        // A slot counts as restored even when every tile already matched.
        slot->Modified = true;
        restored.push_back(s);
    }
    return restored;
}

void TextureUndo::Clear()
{
    for (TextureUndoEntry& e : steps_)
        e = TextureUndoEntry{};
    count_ = 0;
}
