#pragma once
// The main window's save and autosave flow, free of widgets: whether a save (with its
// questions and dialogs) is under way, the plan of each save command (what it refuses,
// what it asks, what it writes) and what its writes come to, the autosave's decision,
// its interval and its timer, what a save needs of the paint editor and Save As's file
// dialog, and the rule that the autosave and the outside editor's reload wait while a
// press is being handled in the paint editor, looked at again every
// kEditorWaitMilliseconds on the clock the window gives (a timer; tests give their own).
//
// The window asks for a plan, shows what it says (the refusal, the question, the wait
// window), writes what it names, and hands the writes back to Finish.

#include "platform/Result.h"

#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class TextureTable;
class TextureEditLink;
struct SaveAllOutcome;

// The save commands.
enum class SaveCommand {
    Save,       // File > Save (and the close question's Yes): asks, then every modified texture
    SaveAll,    // every modified texture without Save's question (it was answered)
    AutoSave,   // the autosave's: every modified texture, asking nothing at all
    SaveOne,    // the thumbnail menu's Save: asks, then the selected texture
    SaveOneAs,  // the thumbnail menu's Save As: the selected texture, to a file the user chooses
};

// The texts a save shows.
extern const char* const kSaveTexturesQuestion;
// The save question, naming the folder the textures go to (none when empty).
std::string SaveQuestionText(const std::filesystem::path& folder);
// Why the open variation's textures are not saved.
std::string SaveRefusedText(const std::string& why);

class SaveFlow {
public:
    static constexpr int kEditorWaitMilliseconds = 50;
    // Calls `later` once after `milliseconds`.
    using Clock = std::function<void(int milliseconds, std::function<void()> later)>;

    // `edits` tells which textures are out in the paint editor (none without it).
    explicit SaveFlow(Clock clock = {}, const TextureEditLink* edits = nullptr)
        : clock_(std::move(clock)), edits_(edits)
    {
    }
    void SetClock(Clock clock) { clock_ = std::move(clock); }

    // ---- the saving flag
    // A save is under way while one of these lives; they nest. An empty one (default
    // made, or moved from) holds nothing.
    class Scope {
    public:
        Scope() = default;
        explicit Scope(SaveFlow& f) : f_(&f) { ++f_->saving_; }
        ~Scope()
        {
            if (f_)
                --f_->saving_;
        }
        Scope(Scope&& o) noexcept : f_(o.f_) { o.f_ = nullptr; }
        Scope& operator=(Scope&& o) noexcept
        {
            if (this != &o) {
                if (f_)
                    --f_->saving_;
                f_ = o.f_;
                o.f_ = nullptr;
            }
            return *this;
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        SaveFlow* f_ = nullptr;
    };
    bool Saving() const { return saving_ > 0; }

    // ---- a save's plan
    // What the window knows when a save command is given.
    struct Request {
        SaveCommand command = SaveCommand::Save;
        bool aircraftOpen = false;
        const TextureTable* table = nullptr;  // the table the save writes from
        int slot = -1;     // SaveOne, SaveOneAs: the selected thumbnail's slot
        bool all = false;  // SaveAll, AutoSave: every texture the editor holds too
    };
    // What the command does. A plan that writes or refuses holds the saving flag for as
    // long as it lives (its message, its questions, its dialogs and its writes), so that
    // no autosave runs inside.
    struct Plan {
        enum class Step {
            None,    // nothing is done and nothing is said
            Refuse,  // `message` is shown as an error; nothing is written
            Skip,    // nothing is written; `message` is for the debug log only
            Write,   // `question` first when it is set (No: nothing more), then the writes
        };
        SaveCommand command = SaveCommand::Save;
        Step step = Step::None;
        std::string message;
        std::string question;
        // The wait window's group caption while the writes run; null: no wait window.
        const char* waitGroup = nullptr;
        // The writes ask nothing: a texture that needs a question is left for a save
        // that may ask.
        bool quiet = false;
        // SaveOne, SaveOneAs: the slot written; -1 writes nothing (after the question).
        int slot = -1;
        bool all = false;
        Scope saving;
    };
    Plan PlanSave(const Request& request);
    // The slots a save of every texture writes although they are not marked modified:
    // none, unless the editor reports changes (asked now, for Save) or the request said
    // `all`; then those out in the editor (slots are marked modified only when it
    // closes), or every one without a link to the editor.
    std::function<bool(int slot)> AlsoWritten(const Plan& plan) const;
    // The writes of a save of every texture are done: the editor's change detection
    // starts again for each slot whose own file was written, when the editor is active
    // (a slot skipped or failed stays changed, so the close asks and the next save
    // writes it). True when every write succeeded and none was left for later.
    bool Finish(const Plan& plan, const SaveAllOutcome& outcome);
    // The write of one texture is done (`wrote`; `ownFile`: the file it was read from):
    // while it is out in the editor, its change detection starts again, after Save As
    // only when its own file was the one written. Returns `wrote`.
    bool Finish(const Plan& plan, bool wrote, bool ownFile);
    // The paint editor reports changes in its textures (TemTexturasAlteradas).
    bool EditorChanged() const { return EditorTexturesChanged && EditorTexturesChanged(); }

    // ---- the autosave
    // The interval of the autosave timer for a number of minutes: 0 (off) for none or
    // less, at most an hour.
    static int AutoSaveInterval(int32_t minutes);
    // One autosave: the outside editor's picture taken over, then every texture saved
    // without a question (all of them when the editor reports changes). Nothing without
    // an aircraft, nothing while `running` (a save of its own is still busy).
    static void RunAutoSave(bool aircraftOpen, bool& running, const std::function<void()>& reloadOutsideEditor,
                            const std::function<bool()>& editorChanged, const std::function<bool(bool all)>& saveAll);
    // The autosave's tick: RunAutoSave, once the editor is idle, with this flow's own
    // running flag (saveAll itself refuses to run inside another save).
    void AutoSaveTick(bool aircraftOpen, const std::function<void()>& reloadOutsideEditor,
                      const std::function<bool(bool all)>& saveAll);

    // The autosave's timer: made for `owner`, ticking `tick` every `interval`
    // milliseconds, until it is stopped; null while there is no autosave.
    void StartAutoSaveTimer(QObject* owner, int interval, const std::function<void()>& tick);
    void StopAutoSaveTimer();
    QTimer* AutoSaveTimerObject() const { return autoSave_; }

    // ---- what a save needs of the paint editor; each may be left empty (no editor)
    // A press is being handled in the paint editor's drawing area.
    std::function<bool()> EditorBusy;
    // The editor's textures hold changes (TemTexturasAlteradas): a save, and the
    // autosave, then write those it holds too.
    std::function<bool()> EditorTexturesChanged;
    std::function<bool()> GetEditorAtivo;
    std::function<void(int slot)> TexturaSalva;  // slot n's file was written: its change detection starts again

    // Save As's file dialog: the chosen path, empty after Cancel (tests replace it).
    std::function<std::string(const std::string& folder, const std::string& name)> ChooseSaveAsFile;

    // ---- the editor's press
    enum class Wait { AutoSave, Reload };
    // Runs `step` now, or once the editor's press has been released; one wait of each
    // kind at a time (a second request while one waits is dropped). A failure (no memory
    // for the wait) drops the step and leaves no wait behind, so the next request runs.
    Result WhenEditorIdle(Wait kind, const std::function<void()>& step);
    bool Waiting(Wait kind) const { return kind == Wait::AutoSave ? autoSaveWaiting_ : reloadWaiting_; }

private:
    bool& WaitFlag(Wait kind) { return kind == Wait::AutoSave ? autoSaveWaiting_ : reloadWaiting_; }

    Clock clock_;
    const TextureEditLink* edits_ = nullptr;
    QPointer<QTimer> autoSave_;
    int saving_ = 0;
    bool autoSaving_ = false;
    bool autoSaveWaiting_ = false, reloadWaiting_ = false;
};
