// Saving the open aircraft's textures: File > Save, autosave's save, and the thumbnail
// menu's Save and Save As, with the wait window's progress and the format dialog.

#include "shell/MainWindow.h"

#include "controls/Messages.h"
#include "model3d/filezeltan.h"
#include "platform/DebugLog.h"
#include "shell/LoadingWnd.h"
#include "shell/TextureFileWatch.h"
#include "shell/core/Config.h"
#include "textures/TextureSave.h"
#include "textures/TextureTable.h"
#include "textures/ui/Cpainelimagens.h"
#include "textures/ui/Fmconvtext.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QPointer>
#include <QRadioButton>

namespace {

// The layout and the folders are the open aircraft's, as its open read them: a change of
// the simulator folder in the options never reaches an aircraft that is open.
TextureSaveSettings SettingsNow(const TextureTable& table)
{
    const TextureLookup& opened = table.Lookup();
    TextureSaveSettings s;
    s.savingFormat = Config.SavingFormat;
    s.fsxLayout = opened.fsxLayout;
    s.aircraftFolder = opened.aircraftFolder;
    s.simulatorFolder = opened.fsPath;
    s.topDown = CurrentDoc && TexturesTopDown(*CurrentDoc);  // as the open read them
    return s;
}

bool Ask(const std::string& text) { return MessageDlg(text, MsgIcon::Warning, mbYes | mbNo) == mrYes; }

// Shows what a plan says before it writes: its refusal, its log line or its question.
// True when the writes are to run.
bool Confirmed(const SaveFlow::Plan& plan)
{
    switch (plan.step) {
    case SaveFlow::Plan::Step::None:
        return false;
    case SaveFlow::Plan::Step::Refuse:
        MessageDlg(plan.message, MsgIcon::Error, mbOK);
        return false;
    case SaveFlow::Plan::Step::Skip:
        DebugLog::Line(plan.message);
        return false;
    case SaveFlow::Plan::Step::Write:
        break;
    }
    return plan.question.empty() || Ask(plan.question);
}

// The hourglass and the wait window for the time of one save.
// A plan without a wait window shows none.
struct WaitScope {
    explicit WaitScope(const char* group) : shown_(group != nullptr)
    {
        if (!shown_)
            return;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (LoadingWndZeltan) {
            LoadingWndZeltan->GroupBox1->setTitle(group);
            LoadingWndZeltan->Begin("Saving...  ");
        }
    }
    ~WaitScope()
    {
        if (!shown_)
            return;
        if (LoadingWndZeltan)
            LoadingWndZeltan->hide();
        QApplication::restoreOverrideCursor();
    }
    WaitScope(const WaitScope&) = delete;
    WaitScope& operator=(const WaitScope&) = delete;

private:
    bool shown_;
};

TFmConvTexture* FormatDialog(QWidget* owner)
{
    static QPointer<TFmConvTexture> made;
    if (FmConvTexture)
        return FmConvTexture;
    if (!made)
        made = new TFmConvTexture(owner);
    return made;
}

// The format dialog preset from the slot (its alpha, its kind or `suggested`); the
// choice after OK, nothing after Cancel.
std::optional<FormatChoice> ChooseFormat(TMainWindow* w, const TextureSlot& slot, int n, TextureFormatKind suggested)
{
    TFmConvTexture* d = FormatDialog(w);
    d->OnPreview = [w] { w->PreviewTextureFormat(); };
    d->PictureOriginal = SurfaceImage(*slot.SystemSurface);
    d->CbAlpha->setChecked(slot.HasAlpha);
    if (slot.HasAlpha)
        d->RbAutomatic->setChecked(true);
    d->SetFormat(ButtonOfKind(suggested));
    d->Tag = n;
    if (d->exec() != QDialog::Accepted)
        return std::nullopt;
    return d->Choice();
}

TextureSaveHooks HooksFor(TMainWindow* w, TextureTable& table)
{
    TextureSaveHooks h;
    h.ask = [](SaveQuestion q, int) {
        return Ask(q == SaveQuestion::AlphaNotSupported ? kAlphaNotSupportedQuestion : kDxt1OneBitAlphaQuestion);
    };
    h.chooseFormat = [w, &table](int n, TextureFormatKind suggested) -> std::optional<FormatChoice> {
        const TextureSlot* s = table.Slot(n);
        if (!s || !s->SystemSurface)
            return std::nullopt;
        return ChooseFormat(w, *s, n, suggested);
    };
    h.progress = [](int percent) {
        if (LoadingWndZeltan && LoadingWndZeltan->isVisible())
            LoadingWndZeltan->SetProgress(percent);
    };
    h.showError = [](const std::string& text) { MessageDlg(text, MsgIcon::Error, mbOK); };
    h.replaceChanged = [](int, const std::string& file) { return AskReplaceChangedFile(file); };
    return h;
}

int SelectedSlot() { return TextureThumbnails ? TextureThumbnails->TexturaSelecionada() : -1; }

// The writes of a plan that saves every texture.
bool SaveEvery(TMainWindow& w, const SaveFlow::Plan& plan)
{
    WaitScope wait(plan.waitGroup);
    TextureTable* table = w.SaveTable;
    if (!table)
        return true;
    SaveFlow& flow = w.Saving();
    const SaveAllOutcome o =
        ::SaveAllTextures(*table, flow.AlsoWritten(plan), plan.quiet, SettingsNow(*table), HooksFor(&w, *table));
    return flow.Finish(plan, o);
}

}  // namespace

void WireSave(TMainWindow* w)
{
    // Enabled while an aircraft is open (the open and the close set them).
    for (QAction* a : {w->Save, w->SaveFile})
        QObject::connect(a, &QAction::triggered, w, [w] { w->SaveClick(); });
}

bool TMainWindow::SaveClick()
{
    SaveFlow::Plan plan = saveFlow_.PlanSave({SaveCommand::Save, AircraftOpen, SaveTable});
    return Confirmed(plan) && SaveEvery(*this, plan);
}

bool TMainWindow::SaveAllTextures(bool all, bool quiet)
{
    SaveFlow::Plan plan =
        saveFlow_.PlanSave({quiet ? SaveCommand::AutoSave : SaveCommand::SaveAll, AircraftOpen, SaveTable, -1, all});
    return Confirmed(plan) && SaveEvery(*this, plan);
}

void TMainWindow::SaveText()
{
    SaveFlow::Plan plan = saveFlow_.PlanSave({SaveCommand::SaveOne, AircraftOpen, SaveTable, SelectedSlot()});
    if (!Confirmed(plan) || plan.slot < 0)
        return;
    TextureSlot* s = SaveTable->Slot(plan.slot);
    const TextureSaveSettings settings = SettingsNow(*SaveTable);
    const SavePreparation p = PrepareTextureSave(*s, plan.slot, false, settings, HooksFor(this, *SaveTable));
    // One plan for the whole save: the checks' own where it still holds.
    const TextureSaveTarget target = p.plan ? PlanSaveTargetFrom(*p.plan)
                                            : PlanSaveTarget(*s, s->FileName, p.kind, settings, p.kindAsGiven);
    if (!MaySaveOverTextureFile(*s, target.plan))
        return;
    bool wrote = false;
    {
        WaitScope wait(plan.waitGroup);
        if (s->SystemSurface) {
            const Result r = SaveTexture(*s, target, p.automatic, p.reserved, settings);
            if (!r)
                MessageDlg(SaveFailureText(s->FileName, r.error), MsgIcon::Error, mbOK);
            wrote = r.ok;
        }
    }
    saveFlow_.Finish(plan, wrote, target.ownFile);
}

void TMainWindow::SaveTextAs()
{
    SaveFlow::Plan plan = saveFlow_.PlanSave({SaveCommand::SaveOneAs, AircraftOpen, SaveTable, SelectedSlot()});
    if (!Confirmed(plan))
        return;
    const int n = plan.slot;
    TextureSlot* s = SaveTable->Slot(n);
    const std::optional<FormatChoice> choice = ChooseFormat(this, *s, n, s->Kind);
    if (!choice)
        return;
    std::string file;
    if (saveFlow_.ChooseSaveAsFile) {
        file = saveFlow_.ChooseSaveAsFile(Config.LastModelFolder, s->FileName);
    } else {
        QFileDialog d(this);
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setNameFilter("Bitmap (*.bmp)");
        d.setDefaultSuffix("bmp");
        d.setDirectory(QString::fromStdString(Config.LastModelFolder));
        d.selectFile(QString::fromStdString(s->FileName));
        if (d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty())
            file = d.selectedFiles().front().toStdString();
    }
    if (file.empty())
        return;
    const TextureSaveSettings settings = SettingsNow(*SaveTable);
    // Written as chosen. Only over the texture's own file does the choice become the
    // texture's format (for the next Save); a copy elsewhere leaves the slot as it was,
    // its modified flag too.
    const TextureSaveTarget target = PlanSaveTarget(*s, file, choice->kind, settings, true);
    if (!MaySaveOverTextureFile(*s, target.plan))
        return;
    if (target.ownFile)
        s->Kind = choice->kind;
    bool wrote = false;
    {
        WaitScope wait(plan.waitGroup);
        const Result r = SaveTexture(*s, target, choice->automatic, choice->reserved, settings);
        if (!r)
            MessageDlg(SaveFailureText(file, r.error), MsgIcon::Error, mbOK);
        wrote = r.ok;
    }
    saveFlow_.Finish(plan, wrote, target.ownFile);
}

void TMainWindow::PreviewTextureFormat()
{
    TFmConvTexture* d = FormatDialog(this);
    const TextureSlot* s = SaveTable ? SaveTable->Slot(d->Tag) : nullptr;
    if (!s || !s->SystemSurface)
        return;
    d->PictureConv = ::PreviewTextureFormat(*s->SystemSurface, d->Choice());
}
