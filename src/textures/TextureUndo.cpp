#include "textures/TextureUndo.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// A system-memory copy of a working surface, null when the slot has none or no memory
// can be had.
std::unique_ptr<Surface> CopyOf(const TextureSlot* slot)
{
    if (!slot || !slot->SystemSurface || slot->SystemSurface->format() != SurfaceFormat::Argb32)
        return nullptr;
    const Surface& from = *slot->SystemSurface;
    std::unique_ptr<Surface> copy = Surface::Create(SurfaceFormat::Argb32, from.width(), from.height());
    if (copy)
        std::memcpy(copy->bits(), from.bits(), from.linearSize());
    return copy;
}

}  // namespace

TextureUndoEntry TakeUndoEntry(const TextureTable& table, const std::vector<int>& list)
{
    TextureUndoEntry e;
    e.Count = int(std::min<size_t>(list.size(), kUndoTexturesPerStep));
    for (int i = 0; i < e.Count; ++i) {
        e.Slots[size_t(i)] = list[size_t(i)];
        e.Surfaces[size_t(i)] = CopyOf(table.Slot(list[size_t(i)]));
    }
    for (int s = 0; s < table.TextureCount() - 1 && s < kTextureSlots; ++s)
        e.Translucent[size_t(s)] = table.Slot(s)->HasAlpha;
    return e;
}

void TextureUndo::Push(TextureUndoEntry entry)
{
    if (count_ == kUndoSteps) {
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
    TextureUndoEntry e = std::exchange(steps_[size_t(--count_)], TextureUndoEntry{});
    for (int i = 0; i < e.Count; ++i) {
        const int s = e.Slots[size_t(i)];
        const Surface* copy = e.Surfaces[size_t(i)].get();
        TextureSlot* slot = table.Slot(s);
        if (!copy || !slot || !slot->SystemSurface || slot->SystemSurface->format() != SurfaceFormat::Argb32 ||
            slot->SystemSurface->width() != copy->width() || slot->SystemSurface->height() != copy->height())
            continue;
        std::memcpy(slot->SystemSurface->bits(), copy->bits(), copy->linearSize());
        table.UpdateTextureSurface(s);
        if (s >= 0 && s < kTextureSlots)
            slot->HasAlpha = e.Translucent[size_t(s)];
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
