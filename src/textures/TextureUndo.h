#pragma once
// The main window's undo of whole texture edits: before textures go to an editor, copies
// of their working surfaces are taken; the step joins the stack once the editor reports
// a change, and an undo puts the newest copies back into the working surfaces and the
// drawn textures. Ten steps are kept; a step pushed onto a full stack drops the oldest.
//
// A copy is kept as 64 x 64 tiles, and a tile that did not change since the texture's
// newest copy held by the stack is shared with it rather than copied again, so ten steps
// of ten large textures cost little more than one copy of each plus what was painted.
//
// A copy that cannot be made (no memory) stays empty: its texture is skipped when the
// step is undone and the rest of the step is restored.

#include "platform/Surface.h"
#include "textures/TextureTable.h"

#include <QRegion>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

constexpr int kUndoSteps = 10;
constexpr int kUndoTileSide = 64;

// A copy of a 32-bit working surface in tiles of kUndoTileSide x kUndoTileSide pixels
// (smaller at the right and bottom edges), each tile shared between copies that hold
// the same pixels there. Immutable once taken.
class TileSnapshot {
public:
    using Tile = std::vector<uint8_t>;  // the tile's rows, tight (tile width x 4 bytes)

    // Copies `surface` (32-bit); each tile whose pixels equal the same tile of `previous`
    // (a copy of the same size, or null) is shared with it. Throws std::bad_alloc when
    // memory cannot be had.
    static std::shared_ptr<const TileSnapshot> Take(const Surface& surface, const TileSnapshot* previous);

    int width() const { return width_; }
    int height() const { return height_; }
    uint32_t Pixel(int x, int y) const;
    // Puts the pixels back into a 32-bit surface of the copy's size; false otherwise. Only
    // the tiles whose pixels differ are written; `changed`, when given, receives them.
    bool CopyTo(Surface& surface, QRegion* changed = nullptr) const;
    const std::vector<std::shared_ptr<const Tile>>& Tiles() const { return tiles_; }

private:
    int width_ = 0, height_ = 0, across_ = 0;
    std::vector<std::shared_ptr<const Tile>> tiles_;  // row by row
};
constexpr int kUndoTexturesPerStep = 10;

// What one step holds: copies of the surfaces of the textures handed to an editor.
enum class UndoKind : int32_t { Surfaces = 4 };

struct TextureUndoEntry {
    UndoKind Kind = UndoKind::Surfaces;
    int Count = 0;
    std::array<int, kUndoTexturesPerStep> Slots{};
    // The copy of each listed slot's working surface; null when none could be made.
    std::array<std::shared_ptr<const TileSnapshot>, kUndoTexturesPerStep> Surfaces;
    // The translucent flag (HasAlpha) of every slot but the last, as the step was taken.
    std::array<bool, kTextureSlots> Translucent{};
};

class TextureUndo;

// Copies the working surfaces of the slots in `list` (at most ten; more are left out) as
// they are now, with the translucent flags of the table; tiles that equal the newest copy
// of the same slot in `shareWith` are shared with it.
TextureUndoEntry TakeUndoEntry(const TextureTable& table, const std::vector<int>& list,
                               const TextureUndo* shareWith = nullptr);

class TextureUndo {
public:
    int Count() const { return count_; }
    bool Empty() const { return count_ == 0; }
    // The i-th held step, 0 the oldest.
    const TextureUndoEntry& Entry(int i) const { return steps_[size_t(i)]; }

    // Puts a step on the stack; on a full stack the oldest step is released first.
    void Push(TextureUndoEntry entry);
    // Undoes the newest step into the table: each listed slot with a copy gets its pixels
    // back in the working surface and the drawn texture (only the tiles that differ are
    // written and go up), its translucent flag back, and is marked modified (so a save
    // writes what the view shows). Returns the slots so restored, in the step's order;
    // empty when the stack is empty.
    std::vector<int> Pop(TextureTable& table);
    // Releases every step.
    void Clear();
    // The newest held copy of `slot`, null when no step holds one.
    const TileSnapshot* NewestCopy(int slot) const;
    // Bytes of pixels the held steps keep, each shared tile counted once.
    size_t HeldBytes() const;

private:
    std::array<TextureUndoEntry, kUndoSteps> steps_;
    int count_ = 0;
};
