/*
 * Moves the link through Idle, Editing, Closing and back to Idle, keeping the slot list and the
 * undo copies taken at the hand-over. It also keeps the forbidden commands, whose enabled state
 * comes from their own condition together with that state. Begin and EndClose emit EditingChanged,
 * and the constructor's connection makes each emission call ApplyAll.
 */
#include "shell/core/TextureEditLink.h"

#include "platform/Memory.h"
#include "textures/TextureTable.h"

#include <algorithm>
#include <new>

TextureEditLink::TextureEditLink(QObject* parent) : QObject(parent)
{
    // The forbidden commands follow the one signal the window's other commands follow.
    connect(this, &TextureEditLink::EditingChanged, this, &TextureEditLink::ApplyAll);
}

bool TextureEditLink::Holds(int slot) const
{
    // False during Closing even though slots_ still lists the slots, since Editing() is true only
    // in the Editing state.
    return Editing() && std::find(slots_.begin(), slots_.end(), slot) != slots_.end();
}

Result TextureEditLink::Begin(const TextureTable* table, const std::vector<int>& handed)
{
    if (state_ != State::Idle)
        return Result::Failure("A texture edit is open already");
    try {
        // The list and the copies are built in locals, so a bad_alloc leaves only the members
        // cleared below to reset.
        std::vector<int> list = handed;
        std::optional<TextureUndoEntry> copies;
        if (table)
            copies = TakeUndoEntry(*table, list, &undo_);
        slots_ = std::move(list);
        copies_ = std::move(copies);
    } catch (const std::bad_alloc&) {
        slots_.clear();
        copies_.reset();
        return Result::Failure(std::string(kNotEnoughMemory) + " to hand the textures to the editor");
    }
    // The state changes before the signal, so ApplyAll already sees Editing and turns every
    // forbidden command off.
    state_ = State::Editing;
    emit EditingChanged(true);
    return Result::Success();
}

bool TextureEditLink::BeginClose()
{
    if (state_ != State::Editing)
        return false;
    // No signal here: the commands stay off because Allows needs Idle, and a second BeginClose
    // returns false.
    state_ = State::Closing;
    return true;
}

void TextureEditLink::EndClose(bool changed)
{
    if (state_ != State::Closing)
        return;
    // Without a change, or after ClearUndo dropped the copies, no undo step is pushed.
    if (changed && copies_)
        undo_.Push(std::move(*copies_));
    copies_.reset();
    slots_.clear();
    state_ = State::Idle;
    emit EditingChanged(false);
}

void TextureEditLink::ClearUndo()
{
    undo_.Clear();
    copies_.reset();
}

TextureEditLink::Forbidden* TextureEditLink::Find(const QObject* command)
{
    for (Forbidden& f : forbidden_)
        if (f.command == command)
            return &f;
    return nullptr;
}

void TextureEditLink::Forbid(const QObject* command, std::function<void(bool on)> enable, bool condition)
{
    Forbidden* f = Find(command);
    // A command given again reuses its entry, so each command has at most one.
    if (!f)
        f = &forbidden_.emplace_back();
    f->command = command;
    f->enable = std::move(enable);
    f->condition = condition;
    // The state is applied at once, so a command forbidden while an edit is open starts off.
    if (f->enable)
        f->enable(Allows(*f));
}

void TextureEditLink::SetCondition(const QObject* command, bool condition)
{
    Forbidden* f = Find(command);
    if (!f)
        return;
    f->condition = condition;
    if (f->enable)
        f->enable(Allows(*f));
}

bool TextureEditLink::Enabled(const QObject* command) const
{
    for (const Forbidden& f : forbidden_)
        if (f.command == command)
            return Allows(f);
    return true;
}

void TextureEditLink::ApplyAll()
{
    // Runs on each EditingChanged; entries without an enable function are skipped.
    for (const Forbidden& f : forbidden_)
        if (f.enable)
            f.enable(Allows(f));
}
