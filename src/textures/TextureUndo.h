#pragma once
// The main window's undo of whole texture edits: before textures go to an editor, copies
// of their working surfaces are taken; the step joins the stack once the editor reports
// a change, and an undo puts the newest copies back into the working surfaces and the
// drawn textures. Ten steps are kept; a step pushed onto a full stack drops the oldest.
//
// A copy that cannot be made stays empty: its texture is skipped when the step is undone
// and the rest of the step is restored.

#include "platform/Surface.h"
#include "textures/TextureTable.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

constexpr int kUndoSteps = 10;
constexpr int kUndoTexturesPerStep = 10;

// What one step holds: copies of the surfaces of the textures handed to an editor.
enum class UndoKind : int32_t { Surfaces = 4 };

struct TextureUndoEntry {
    UndoKind Kind = UndoKind::Surfaces;
    int Count = 0;
    std::array<int, kUndoTexturesPerStep> Slots{};
    // The copy of each listed slot's working surface; null when none could be made.
    std::array<std::unique_ptr<Surface>, kUndoTexturesPerStep> Surfaces;
    // The translucent flag (HasAlpha) of every slot but the last, as the step was taken.
    std::array<bool, kTextureSlots> Translucent{};
};

// Copies the working surfaces of the slots in `list` (at most ten; more are left out) as
// they are now, with the translucent flags of the table.
TextureUndoEntry TakeUndoEntry(const TextureTable& table, const std::vector<int>& list);

class TextureUndo {
public:
    int Count() const { return count_; }
    bool Empty() const { return count_ == 0; }
    // The i-th held step, 0 the oldest.
    const TextureUndoEntry& Entry(int i) const { return steps_[size_t(i)]; }

    // Puts a step on the stack; on a full stack the oldest step is released first.
    void Push(TextureUndoEntry entry);
    // Undoes the newest step into the table: each listed slot with a copy gets its pixels
    // back in the working surface and the drawn texture, its translucent flag back, and
    // is marked modified (so a save writes what the view shows). Returns the slots so
    // restored, in the step's order; empty when the stack is empty.
    std::vector<int> Pop(TextureTable& table);
    // Releases every step.
    void Clear();

private:
    std::array<TextureUndoEntry, kUndoSteps> steps_;
    int count_ = 0;
};
