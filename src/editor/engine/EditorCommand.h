#pragma once
// The drawing area's commands, free of widgets: each menu command is a small object that
// says whether it can act now (`Enabled`) and does its pixel work (`Execute`), giving a
// result and the part of the drawing it changed. The window's menu items and sub-tool
// buttons are offered by the same answer (`ItemEnabled`), so what a menu offers is what the
// runner will carry out. One runner carries them out: it keeps the
// undo step, and when a command fails it puts the planes and the selection back as the
// newest undo step holds them and tells the user why; then it hands the changed part to
// the drawing area to repaint and write back. A command's failure reaches the user only
// through its result, which the runner shows.
//
// A command that changes the planes before it may still fail says so
// (`CommandTransaction::Touch`); the runner commits the transaction once the undo step is
// kept, and a transaction that was touched and not committed rolls back. Memory that runs out anywhere in a command (an
// allocation that throws) is the same failure: whatever the command did goes back and the
// user reads "Not enough memory ...". The mouse steps of the drawing area go through the
// same door (`CommandRunner::OutOfMemory`).

#include "editor/engine/EditorEngine.h"
#include "editor/engine/Eg_filtros.h"
#include "editor/engine/Eg_templ.h"
#include "editor/engine/SelectionMover.h"

#include <QRegion>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The planes are put back as the newest undo step holds them unless the command's work is
// committed.
class CommandTransaction {
public:
    explicit CommandTransaction(EditorEngine& engine) : engine_(engine) {}
    // Not committed: the planes go back; should even that fail, they stay as the command
    // left them, which the command's own failure has already told.
    ~CommandTransaction() { (void)RollBack(); }
    CommandTransaction(const CommandTransaction&) = delete;
    CommandTransaction& operator=(const CommandTransaction&) = delete;
    // The planes or the selection are about to change.
    void Touch() { touched_ = true; }
    bool Touched() const { return touched_; }
    void Commit() { committed_ = true; }
    // Rolls back now when touched and not committed; true when the planes were put back.
    bool RollBack();

private:
    EditorEngine& engine_;
    bool touched_ = false;
    bool committed_ = false;
    bool rolledBack_ = false;
};

// The footer's progress bar for one operation (nothing in a context without a footer).
class CommandProgress {
public:
    virtual ~CommandProgress() = default;
    // The bar counts to `maximum`; `event` is bound to it until Finish.
    virtual void Start(TEventoProgresso& event, int32_t maximum) = 0;
    // The share of the next operation starts at `offset`.
    virtual void Offset(int32_t offset) = 0;
    virtual void Finish(TEventoProgresso& event) = 0;
};

// The clipboard as the commands see it: whether it offers a colour picture, and the reading
// of that picture and its alpha picture (hasAlpha: one matching the colour picture's size).
// Reading fails only for want of memory.
class CommandClipboard {
public:
    virtual ~CommandClipboard() = default;
    virtual bool HasPicture() const = 0;
    virtual Result Read(Plane32& colour, Plane8& alpha, bool& hasColour, bool& hasAlpha) = 0;
};

// What a command works on.
struct CommandContext {
    EditorEngine& Engine;
    SelectionMover& Selection;
    // The channels edited and shown.
    TCanaisPintura Channels{};
    // The lifted pixels also stay in the drawing.
    bool TornarFlutuante = false;
    // The drawing position shown at the view's top-left corner.
    TPoint PosicaoDesenho{};
    CommandProgress* Progress = nullptr;
    CommandClipboard* Clipboard = nullptr;
    CommandTransaction* Transaction = nullptr;
    void Touch()
    {
        if (Transaction)
            Transaction->Touch();
    }
};

// What a command did, and what the drawing area does after it.
struct CommandOutcome {
    Result Status = Result::Success();
    // The planes the undo step looks at (TEdUndo::Plano); none: no undo step is kept.
    unsigned UndoPlanes = TEdUndo::kTodos;
    enum class Display {
        // Nothing is shown again (the command left everything as it was).
        None,
        // Marked (when any) in the change map and shown again, with or without the
        // write-back to the textures.
        Show,
        ShowAndWriteBack,
        // The planes and the selection were put back from an undo step: the area follows
        // them, composing Restored again (none: all of it).
        FollowUndo,
    };
    Display Then = Display::ShowAndWriteBack;
    std::optional<TRect> Marked;
    // With FollowUndo: the part of the drawing whose composed pixels may differ (the pixels
    // the step put back and where the floating pixels were shown before it).
    std::optional<QRegion> Restored;
    // The selection was made, changed or dropped: the window's tool bars follow before the
    // undo step, the pointer's cursor and steps after it (and after a failure).
    bool SelectionChanged = false;

    // A failure shows nothing unless the command asks (Then): what it shows comes before the
    // message, of the picture as it stands.
    static CommandOutcome Failure(Result r)
    {
        CommandOutcome f;
        f.Status = std::move(r);
        f.UndoPlanes = 0;
        f.Then = Display::None;
        return f;
    }
    static CommandOutcome Nothing()
    {
        CommandOutcome f;
        f.UndoPlanes = 0;
        f.Then = Display::None;
        return f;
    }
};

class EditorCommand {
public:
    virtual ~EditorCommand() = default;
    virtual bool Enabled(const CommandContext& a) const = 0;
    virtual CommandOutcome Execute(CommandContext& a) = 0;
};

class CommandRunner {
public:
    // The drawing area's side.
    struct AreaHooks {
        // Tells the user why a command could not be finished.
        std::function<void(const Result&)> Tell;
        // The planes and the selection came back from an undo step: the selection display,
        // the tool bars and the whole picture follow.
        std::function<void()> Follow;
        // The same after an undo step that changed only `changed` of the drawing (Follow
        // when this is not set).
        std::function<void(const QRegion& changed)> FollowPart;
        // The window's tool bars, and the pointer's cursor and steps, follow the selection.
        std::function<void()> ToolBars;
        std::function<void()> Cursor;
        // Marks the region (when any), repaints, writes back when asked.
        std::function<void(const std::optional<TRect>& region, bool writeBack)> Show;
    };
    AreaHooks Area;

    // Refused: the command cannot act now and was not run.
    enum class Ended { Refused, Done, Failed };
    Ended Run(EditorCommand& c, CommandContext& a);
    // Keeps the undo step of work done outside a command (a filter's dialog, a mouse step).
    // When its copies cannot be had the engine has put the planes back as the newest step
    // holds them: the area follows and the user is told; false then.
    bool KeepUndoStep(EditorEngine& engine);
    // Memory ran out in work done outside a command (a mouse step, a file read into the
    // selection): the planes and the selection go back as the newest undo step holds them,
    // the area follows and the user is told.
    void OutOfMemory(EditorEngine& engine);

private:
    // The undo step, the repaint and the message after the command's work.
    Ended Finish(CommandOutcome& f, CommandContext& a, CommandTransaction& t);
};

// What the user is told when memory runs out in the middle of editing: the words of every
// picture whose memory cannot be had, with the size of the drawing.
Result NotEnoughMemory(const EditorEngine& engine);

// The commands of the Edit, Select and Image menus. Each acts on the floating pixels while
// a selection exists, else on the whole drawing (every texture side by side).
namespace commands {

// Undo and Redo: a step whose planes cannot be had again changes nothing.
std::unique_ptr<EditorCommand> Desfaz();
std::unique_ptr<EditorCommand> Refaz();
// Cut (the copy to the clipboard comes first, from the area): the floating pixels filled
// with the background colour and alpha, the outline staying.
std::unique_ptr<EditorCommand> Cut();
// Delete (offered with a selection): the selection and its floating pixels dropped.
std::unique_ptr<EditorCommand> Delete();
// Select All, None and Inverse (the last two offered with a selection).
std::unique_ptr<EditorCommand> SelecionaTudo();
std::unique_ptr<EditorCommand> SelecionaNada();
std::unique_ptr<EditorCommand> SelecionaInverso();
// The mirrors of the target in the edited channels; each mirror of each plane fills its own
// hundred of the bar.
std::unique_ptr<EditorCommand> Flip(bool horizontal, bool vertical);
// Turns the selection clockwise (offered with a selection: the caller selects the whole
// drawing first when nothing is selected). A turn that cannot be made changes nothing and
// fails with its reason; the picture is shown again all the same.
std::unique_ptr<EditorCommand> Rotate(int32_t degrees);
// Select All before a Rotate that follows at once: the same step, its lift copying nothing
// (SelectionMover::LevantaParaGirar).
std::unique_ptr<EditorCommand> SelectAllToRotate();
// Paste (offered while the context's clipboard holds a colour picture).
std::unique_ptr<EditorCommand> Paste();
// The end of a filter's dialog, whose previews have filtered the target's colour plane
// (the floating pixels while a selection exists, else the drawing): accepted, the target
// as it is becomes an undo step; cancelled, it gets the copy taken before the dialog back.
// Either way the copy is freed, and `shown` (none: the previews have shown it all) is
// shown again and written back.
std::unique_ptr<EditorCommand> FinishFilter(TBitmapOriginal& original, bool accepted, std::optional<TRect> shown);
// A palette of `n` entries into `target`, built from the floating pixels (outside the
// region black) when asked and a selection exists, else from the whole drawing. It changes
// nothing; without memory for the work copy `target` stays as it was.
std::unique_ptr<EditorCommand> Palette(bool fromSelection, int32_t n, std::vector<TEntradaCorP>& target);

// The File menu's template files; `code` gets the file's result (0: done) and a failure's
// message is the command's result. Saving writes the floating selection (offered with a
// selection). Loading (offered without one) makes the file's picture the new floating
// selection in the selection tool, with its stretch handles; the engine keeps its undo step,
// and puts the picture back itself when the step's memory cannot be had.
std::unique_ptr<EditorCommand> SaveTemplate(std::filesystem::path file, int32_t& code);
std::unique_ptr<EditorCommand> LoadTemplate(std::filesystem::path file, TPaletaTemplate palette, int32_t& code);
// Make Float: the setting switched (offered without a selection: the floating pixels were
// lifted by the setting as it was).
std::unique_ptr<EditorCommand> MakeFloat(bool& setting);

}  // namespace commands

// The editor's menu items and sub-tool buttons that a command stands behind. Each is offered
// exactly while its command can act (the runner asks the same command before it runs it).
enum class EditorItem {
    Undo,
    Redo,
    Cut,
    Delete,
    Paste,
    MakeFloat,
    SelectAll,
    SelectNone,
    SelectInverse,
    Flip,
    SaveTemplate,
    LoadTemplate,
    PaletteFromPicture,
    // Offered only while there is a selection to take the palette from.
    PaletteFromSelection,
    // The selection tools' Resize and Rotate sub-tools work on the floating pixels, as the
    // turn does: they are offered under its rule.
    Resize,
    Rotate,
};
bool ItemEnabled(EditorItem item, const CommandContext& a);
