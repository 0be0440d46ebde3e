#pragma once
// Which textures are out in the paint editor, and the main window's undo of such edits.
//
// A hand-over takes copies of the textures' working surfaces and the list of their
// slots; the link is then editing, and nothing else may change those textures (undo,
// the tree's commands, the folder). The editor's close runs in two steps: the close
// begins (the link no longer counts as editing, so a second close finds nothing to do,
// while the slots can still be read back), then it ends, and the copies become an undo
// step only when the editor reported a change.
//
// EditingChanged tells the window when an edit begins and when it ends. The commands an
// open edit forbids (the window's undo, the tree's commands, Day and Night, Edit Texture)
// are given to the link once; their enabled state follows that signal alone, so their
// handlers need not ask whether an edit is open.

#include "platform/Result.h"
#include "textures/TextureUndo.h"

#include <QObject>

#include <functional>
#include <optional>
#include <vector>

class TextureTable;

class TextureEditLink : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, Editing, Closing };

    explicit TextureEditLink(QObject* parent = nullptr);

    State state() const { return state_; }
    // A texture is out in the editor.
    bool Editing() const { return state_ == State::Editing; }
    // Slot n is one of those.
    bool Holds(int slot) const;
    // The slots the edit holds, in the editor's order (also while the close runs).
    const std::vector<int>& Slots() const { return slots_; }

    // The hand-over: copies of the slots' working surfaces (from `table`, none without
    // one) and the slots. Only from Idle. A failure (no memory for the list) leaves the
    // link idle, without copies, and says so; nothing is signalled then.
    Result Begin(const TextureTable* table, const std::vector<int>& handed);
    // The editor closes: false when no edit is open (nothing to do). The slots stay
    // readable until EndClose.
    bool BeginClose();
    // The close is done: with `changed` the copies become the newest undo step. The link
    // is idle again, and says so.
    void EndClose(bool changed);

    // The window's undo of whole edits.
    const TextureUndo& UndoSteps() const { return undo_; }
    TextureUndo& UndoSteps() { return undo_; }
    // Every undo step released (the aircraft closes), and the copies of an open edit.
    void ClearUndo();
    // The open edit's copies, while it has them.
    const std::optional<TextureUndoEntry>& Copies() const { return copies_; }

    // ---- the commands an open edit forbids
    // `command` (a menu item, a button) may not run while a texture is out: `enable`
    // gives it its enabled state now and at each change, its own `condition` while no
    // edit is open, off from the hand-over until the close is done. Given again, the
    // command takes the new `enable` and `condition`.
    void Forbid(const QObject* command, std::function<void(bool on)> enable, bool condition);
    // The command's own condition changed (its node, its texture, its undo steps); an
    // open edit keeps it off until the close is done.
    void SetCondition(const QObject* command, bool condition);
    // The state the command has now; true for one the link was not given.
    bool Enabled(const QObject* command) const;

signals:
    void EditingChanged(bool editing);

private:
    struct Forbidden {
        const QObject* command = nullptr;
        std::function<void(bool)> enable;
        bool condition = true;
    };
    Forbidden* Find(const QObject* command);
    bool Allows(const Forbidden& f) const { return f.condition && state_ == State::Idle; }
    void ApplyAll();

    std::vector<Forbidden> forbidden_;
    State state_ = State::Idle;
    std::vector<int> slots_;
    std::optional<TextureUndoEntry> copies_;
    TextureUndo undo_;
};
