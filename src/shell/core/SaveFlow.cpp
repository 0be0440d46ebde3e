#include "shell/core/SaveFlow.h"

#include "platform/Memory.h"
#include "shell/core/TextureEditLink.h"
#include "textures/TextureSave.h"
#include "textures/TextureTable.h"

#include <algorithm>
#include <new>

const char* const kSaveTexturesQuestion =
    "You are about to save your texture changes to this aircraft. The textures will be overwritten and cannot be "
    "restored with Tintora. If this is a default plane from Flight Sim, you can only restore the plane by "
    "reinstalling Flight Sim. If this is a freeware or 3rd party plane, it can only be restored by re-installing "
    "the original plane. Are you sure you want to save these changes?";

std::string SaveQuestionText(const std::filesystem::path& folder)
{
    std::string text = kSaveTexturesQuestion;
    if (!folder.empty())
        text += "\n\nThe textures are written to the folder \"" + folder.string() + "\".";
    return text;
}

std::string SaveRefusedText(const std::string& why)
{
    return "The textures of this variation cannot be saved: " + why + "\nNothing was written.";
}

namespace {

bool EveryTexture(SaveCommand c)
{
    return c == SaveCommand::Save || c == SaveCommand::SaveAll || c == SaveCommand::AutoSave;
}

// A file texture that a save of one texture writes: read, not the environment picture.
bool WritableSlot(const TextureTable& table, int n, bool needsSurface)
{
    const TextureSlot* s = table.Slot(n);
    return s && !s->Failed && n != table.EnvSlot() && (!needsSurface || s->SystemSurface);
}

}  // namespace

SaveFlow::Plan SaveFlow::PlanSave(const Request& rq)
{
    Plan p;
    p.command = rq.command;
    p.all = rq.all;
    const TextureTable* table = rq.table;
    const std::string refused = table ? table->Lookup().textureFolderRefused : std::string();
    switch (rq.command) {
    case SaveCommand::Save:
        // A save (with its questions and dialogs) is under way: autosave, which a timer
        // may fire from inside one of them, waits for the next tick.
        if (!rq.aircraftOpen || Saving())
            return p;
        p.question = SaveQuestionText(table ? table->Lookup().currentTextureFolder : std::filesystem::path());
        p.waitGroup = " Textures ";
        break;
    case SaveCommand::SaveAll:
        break;
    case SaveCommand::AutoSave:
        // Autosave never runs inside another save, nor while one of its questions is open.
        if (Saving())
            return p;
        p.quiet = true;
        // The open said once that this variation's textures cannot be saved; autosave
        // does not say it again at every tick.
        if (!refused.empty()) {
            p.step = Plan::Step::Skip;
            p.message = "Autosave skipped: " + refused;
            return p;
        }
        break;
    case SaveCommand::SaveOne: {
        if (!rq.aircraftOpen || !table || Saving())
            return p;
        const TextureSlot* s = table->Slot(rq.slot);
        // The question names the folder the texture goes to: its own file's.
        const std::filesystem::path folder = s && !s->Failed ? std::filesystem::path(s->FileName).parent_path()
                                                             : table->Lookup().currentTextureFolder;
        p.question = SaveQuestionText(folder);
        p.slot = WritableSlot(*table, rq.slot, false) ? rq.slot : -1;
        p.waitGroup = " Texture ";
        break;
    }
    case SaveCommand::SaveOneAs:
        // No question: the format dialog and the file dialog are the user's say.
        if (!table || Saving() || !WritableSlot(*table, rq.slot, true))
            return p;
        p.slot = rq.slot;
        p.waitGroup = " Texture ";
        break;
    }
    p.saving = Scope(*this);
    if (!refused.empty() && rq.command != SaveCommand::SaveOneAs) {
        p.step = Plan::Step::Refuse;
        p.message = SaveRefusedText(refused);
        p.question.clear();
        p.slot = -1;
        return p;
    }
    p.step = Plan::Step::Write;
    return p;
}

void SaveFlow::StartAutoSaveTimer(QObject* owner, int interval, const std::function<void()>& tick)
{
    StopAutoSaveTimer();
    autoSave_ = new QTimer(owner);
    autoSave_->setObjectName("AutoSaveTimerObject");
    autoSave_->setInterval(interval);
    QObject::connect(autoSave_, &QTimer::timeout, owner, tick);
    autoSave_->start();
}

void SaveFlow::StopAutoSaveTimer()
{
    if (!autoSave_)
        return;
    autoSave_->stop();
    delete autoSave_;
    autoSave_ = nullptr;
}

std::function<bool(int slot)> SaveFlow::AlsoWritten(const Plan& plan) const
{
    if (!EveryTexture(plan.command) || !(plan.command == SaveCommand::Save ? EditorChanged() : plan.all))
        return {};
    if (!edits_)
        return [](int) { return true; };
    const TextureEditLink* edits = edits_;
    return [edits](int slot) { return edits->Holds(slot); };
}

bool SaveFlow::Finish(const Plan& plan, const SaveAllOutcome& outcome)
{
    if (GetEditorAtivo && GetEditorAtivo() && TexturaSalva)
        for (int n : outcome.writtenSlots)
            TexturaSalva(n);
    return plan.step == Plan::Step::Write && outcome.ok() && outcome.deferred == 0;
}

bool SaveFlow::Finish(const Plan& plan, bool wrote, bool ownFile)
{
    const bool own = plan.command != SaveCommand::SaveOneAs || ownFile;
    if (wrote && own && plan.slot >= 0 && edits_ && edits_->Editing() && TexturaSalva)
        TexturaSalva(plan.slot);
    return wrote;
}

int SaveFlow::AutoSaveInterval(int32_t minutes)
{
    return minutes <= 0 ? 0 : std::min(minutes, 60) * 60000;
}

void SaveFlow::RunAutoSave(bool aircraftOpen, bool& running, const std::function<void()>& reloadOutsideEditor,
                           const std::function<bool()>& editorChanged, const std::function<bool(bool all)>& saveAll)
{
    // A save that is still busy (a message of its own is open) is not run again
    // underneath it.
    if (!aircraftOpen || running)
        return;
    running = true;
    struct Done {
        bool& r;
        ~Done() { r = false; }
    } done{running};
    if (reloadOutsideEditor)
        reloadOutsideEditor();
    const bool all = editorChanged && editorChanged();
    if (saveAll)
        saveAll(all);
}

void SaveFlow::AutoSaveTick(bool aircraftOpen, const std::function<void()>& reloadOutsideEditor,
                            const std::function<bool(bool all)>& saveAll)
{
    const Result r = WhenEditorIdle(Wait::AutoSave, [this, aircraftOpen, reloadOutsideEditor, saveAll] {
        RunAutoSave(aircraftOpen, autoSaving_, reloadOutsideEditor, EditorTexturesChanged, saveAll);
    });
    // Without memory for the wait this tick saves nothing; the next one tries again.
    static_cast<void>(r);
}

Result SaveFlow::WhenEditorIdle(Wait kind, const std::function<void()>& step)
{
    bool& waiting = WaitFlag(kind);
    if (!(EditorBusy && EditorBusy())) {
        waiting = false;
        step();
        return Result::Success();
    }
    if (waiting)
        return Result::Success();
    if (!clock_)
        return Result::Failure("No clock to wait for the editor on");
    try {
        clock_(kEditorWaitMilliseconds, [this, kind, step] {
            WaitFlag(kind) = false;
            static_cast<void>(WhenEditorIdle(kind, step));  // a failure here is the next tick's
        });
    } catch (const std::bad_alloc&) {
        return Result::Failure(std::string(kNotEnoughMemory) + " to wait for the editor");
    }
    waiting = true;
    return Result::Success();
}
