// Opening, reloading and closing a variation: the tree's changing event, the open
// with its camera fit, File > Close, Reload Aircraft, the external and cockpit views.

#include "shell/MainWindow.h"

#include "controls/ErrorBox.h"
#include "controls/Messages.h"
#include "editor/ui/Eg_tela.h"
#include "model3d/CDecompilaMdl.h"
#include "model3d/ModelShot.h"
#include "model3d/Scene.h"
#include "model3d/ViewSetting.h"
#include "model3d/ui/SceneViews.h"
#include "platform/AsciiCase.h"
#include "platform/Numbers.h"
#include "shell/AircraftTree.h"
#include "shell/LoadingWnd.h"
#include "shell/TextureFileWatch.h"
#include "shell/core/AircraftInfo.h"
#include "shell/core/CameraFit.h"
#include "shell/core/Catalogue.h"
#include "shell/core/Config.h"
#include "textures/TextureTable.h"
#include "textures/ui/Cpainelimagens.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeWidget>

#include <cmath>
#include <filesystem>
#include <new>

namespace fs = std::filesystem;

namespace {

// What the model's read passed over stays on the window's status line until the next
// open or close: the wait window that also shows it closes with the open. The line is
// shown only while there is something to say.
void ShowModelNote(QMainWindow& window, const QString& note)
{
    QLabel* label = window.findChild<QLabel*>(QStringLiteral("ModelNote"));
    if (!label) {
        if (note.isEmpty())
            return;
        label = new QLabel(&window);
        label->setObjectName(QStringLiteral("ModelNote"));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        window.statusBar()->addWidget(label, 1);
    }
    label->setText(note);
    window.statusBar()->setVisible(!note.isEmpty());
}

constexpr const char* kNoMemoryForAircraft = "Not enough memory to load the aircraft.";

// The hourglass for as long as the open runs, on every way out.
struct WaitCursor {
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

// Closes the open aircraft (asking about its changes); false when it stays open.
bool Unload(TMainWindow& w)
{
    UnloadHooks hooks;
    hooks.reloadOutsideEditorBitmap = [&w] { w.ReloadOutsideEditorBitmap(); };
    hooks.texturesModified = [&w] {
        return AircraftTextures.AnyTextureModified() || w.Saving().EditorChanged();
    };
    hooks.save = [&w] { return w.SaveClick(); };
    // An open edit ends with the aircraft: its close report comes while the textures
    // still exist.
    hooks.closeEditor = [] {
        if (Editor && Editor->isVisible())
            Editor->close();
        if (Editor)
            Editor->CloseEditor3();  // either way of outside editing
    };
    hooks.clearUndo = [&w] { w.ClearUndo(); };
    hooks.deleteThumbnails = [] {
        delete TextureThumbnails;
        TextureThumbnails = nullptr;
    };
    hooks.releasing = [] {
        if (LoadingWndZeltan)
            LoadingWndZeltan->Begin(QStringLiteral("Closing current aircraft...  "));
    };
    hooks.released = [] {
        if (LoadingWndZeltan)
            LoadingWndZeltan->close();
    };
    return UnloadAircraft(Scene, AircraftTextures, Visual3d, AircraftOpen, SceneDrawSettings.selectedPart, hooks);
}

// Why a variation's texture folder may not be used, from its `texture` value.
std::string TextureFolderRefusal(const CAircraftInfo& info)
{
    if (info.TextureFolderSafe)
        return {};
    std::string value;
    for (const std::string& kv : info.Keys)
        if (AsciiCase::Equal(kv.substr(0, kv.find('=')), "texture"))
            value = kv.substr(kv.find('=') + 1);
    return "its texture folder (texture=" + value + ") leads outside the aircraft's folder";
}

// What the open says about the variation's own texture folder, once; empty when it is
// there to be used.
std::string TextureFolderNote(const std::string& folder, const std::string& refused)
{
    if (!refused.empty())
        return "The textures of this variation are shown from the aircraft's other folders: " + refused +
               ". They cannot be saved.";
    std::error_code ec;
    if (folder.empty() || fs::is_directory(folder, ec))
        return {};
    return "The texture folder \"" + folder +
           "\" of this variation does not exist: its textures are shown from the aircraft's other folders. The "
           "first save makes the folder and writes the painted textures into it; the files they came from stay as "
           "they are.";
}

// The Textures page's inner widget, the thumbnails' parent.
QWidget* ThumbnailsOwner(QScrollArea* page)
{
    if (!page->widget()) {
        auto* inner = new QWidget;
        inner->setObjectName("PainelTexturasInner");
        page->setWidget(inner);
    }
    return page->widget();
}

// The thumbnails' item events go to the Textures page's handlers and to the editing link.
void WireThumbnails(TMainWindow& w, CPainelImagens& panel)
{
    panel.OnEdit = [&w](QObject* sender, int slot) { w.ThumbnailEdit(sender, slot); };
    panel.OnRightMouseDown = [&w](QWidget* sender, int x, int y) {
        w.PainelTexturasMouseDown(sender, Qt::RightButton, x, y);
    };
}

}  // namespace

bool TMainWindow::AExplorerChanging(QObject* sender, QTreeWidgetItem* node)
{
    // The wait window lets queued events run while an open reads and builds: none of
    // them starts a second open inside it.
    if (opening_)
        return true;
    // A click acts only on the Aircraft page; Reload works from any page.
    if (!node || (sender && Tab->currentIndex() != 0))
        return true;
    const bool fsx = Config.FsxLayout != 0;
    const int level = NodeLevel(node);
    const int aircraftLevel = fsx ? 1 : 0;
    UpdateCreateButton(node);
    if (level != aircraftLevel + 1)
        return true;
    const CAircraftInfo* info = AircraftEntry(AircraftList.get(), AircraftIndexOf(node));
    if (!info)
        return true;
    const std::string model =
        Config.ViewMode == kViewVirtualCockpit && fsx && !info->VcModelFile.empty() ? info->VcModelFile : info->ModelFile;
    const std::string& folder = info->TextureFolder;
    const std::string variation = info->CfgFile + '\n' + info->Section;
    const bool sameOpen = AircraftOpen && folder == CurrentTextureFolder && model == CurrentModelFile &&
                          (!folder.empty() || variation == CurrentVariation);
    if (sameOpen && sender)
        return true;  // that variation is open already
    if (!OpenAircraft(model, folder, info->CfgFolder, TextureFolderRefusal(*info)))
        return false;
    CurrentVariation = AircraftOpen ? variation : std::string();
    setWindowTitle(QStringLiteral("Tintora - ") + DecodeCfgText(info->NodeText) + " " + DecodeCfgText(info->Variation));
    return true;
}

bool TMainWindow::OpenAircraft(const std::string& modelFile, const std::string& textureFolder,
                               const std::string& aircraftFolder, const std::string& textureFolderRefused)
{
    if (opening_)
        return false;
    bool result = false;
    {
        struct Opening {
            bool& flag;
            explicit Opening(bool& f) : flag(f) { flag = true; }
            ~Opening() { flag = false; }
        } opening(opening_);
        WaitCursor hourglass;
        if (ClearPick)
            ClearPick();
        const bool wasOpen = AircraftOpen;
        if (Unload(*this)) {
            TextureThumbnails = new CPainelImagens(ThumbnailsOwner(PainelTexturas), Config.ThumbsPerLine, true, 64, 64);
            WireThumbnails(*this, *TextureThumbnails);
            if (Visual3d)
                Visual3d->ResetModelFrames();
            RedrawView();

            if (LoadingWndZeltan)
                LoadingWndZeltan->Begin(QStringLiteral("Loading aircraft...  "));
            if (LoadingWndZeltan)
                LoadingWndZeltan->SetNote({});
            ShowModelNote(*this, {});
            CDecompilaMdl reader{fs::path(modelFile)};
            reader.SetViewSetting(Config.ViewMode);
            // The listing of an older model's drawing code, for whoever wants to know
            // what the model holds; never in the aircraft's folder.
            reader.SetListing(ModelListing::ProgramFolder);
            std::string reason;
            bool noMemory = false;  // the meshes could not be had
            if (reader.Decompila(CurrentDoc, CurrentObject) == 1 && CurrentDoc) {
                const QString passedOver = QString::fromStdString(reader.Outcome().passedOver);
                if (LoadingWndZeltan && !passedOver.isEmpty())
                    LoadingWndZeltan->SetNote(passedOver);
                ShowModelNote(*this, passedOver);
                const fs::path folder = fs::path(modelFile).parent_path();
                CurrentTextureFolder = textureFolder;
                CurrentModelFile = modelFile;
                TextureLookup lookup;
                lookup.modelFolder = folder;
                lookup.currentTextureFolder = textureFolder;
                lookup.fsPath = Config.FsPath;
                lookup.fsxLayout = Config.FsxLayout != 0;
                lookup.aircraftFolder = aircraftFolder;
                lookup.textureFolderRefused = textureFolderRefused;
                AircraftTextures.SetLookup(std::move(lookup));
                SceneProgress progress;
                if (LoadingWndZeltan) {
                    progress.caption = [](const std::string& c) { LoadingWndZeltan->Begin(QString::fromStdString(c)); };
                    progress.percent = [](int p) { LoadingWndZeltan->SetProgress(p); };
                    LoadingWndZeltan->Begin(QStringLiteral("Loading textures...  "));
                }
                const QPixmap environment = imgEnv->pixmap();
                LoadSceneTextures(*CurrentDoc, AircraftTextures,
                                  environment.isNull() ? DefaultEnvironmentPicture() : environment.toImage(),
                                  progress.percent);
                SceneBox box;
                auto loader = [](int32_t slot, const CFSBitmap* entry) {
                    return SceneTextureOfEntry(AircraftTextures, slot, entry);
                };
                try {
                    result = LoadAircraftScene(*CurrentDoc, Scene, loader, box, progress);
                } catch (const std::bad_alloc&) {
                    ReleaseScene(Scene);
                    noMemory = true;
                }
                if (!result && !noMemory)
                    reason = "The model holds no part that can be drawn";
                if (result) {
                    Extents = {box.minX, box.maxX, box.minY, box.maxY, box.minZ, box.maxZ};
                    if (const std::string note = TextureFolderNote(textureFolder, textureFolderRefused); !note.empty())
                        MessageDlg(note, MsgIcon::Warning, mbOK);
                    ShowTextureTableMessages(AircraftTextures);
                    if (Visual3d)
                        AddModelToViews(Scene, *Visual3d);
                }
            } else {
                // A model path that names no file says what its model.cfg lacks.
                const std::string naming = ModelFileNamingProblem(modelFile, Config.FsxLayout != 0);
                reason = naming.empty() ? reader.Outcome().reason : naming;
            }
            if (!result) {
                // Nothing of a failed open stays loaded, and the window shows no aircraft.
                if (LoadingWndZeltan)
                    LoadingWndZeltan->close();  // not left behind the message
                if (noMemory) {
                    ShowTextureTableMessages(AircraftTextures);
                    ReleaseScene(Scene, AircraftTextures);
                    ErrorBox("Error", kNoMemoryForAircraft);
                } else {
                    ReportSceneFailure(Scene, AircraftTextures, reason);
                }
                CurrentModelFile.clear();
                if (wasOpen)
                    ResetAfterClose();
            } else {
                FitCamera();
                std::string last = fs::path(modelFile).parent_path().string();
                if (!last.empty() && last.back() != '/' && last.back() != '\\')
                    last += fs::path::preferred_separator;
                Config.LastModelFolder = last;
                for (QAction* a : {Save, MainClose, Edit->menuAction(), ToolButton6, SaveFile})
                    a->setEnabled(true);
                AircraftOpen = true;
                SceneDrawSettings.selectedPart = -1;
                TextureFilesOpened(*this, AircraftTextures, modelFile, textureFolder);
            }
            // Laid out once, with nothing selected, whatever the read gave.
            AddTextureThumbnails(*TextureThumbnails, AircraftTextures);
            TextureThumbnails->Organiza(false, -1);
            if (Tab->currentIndex() == 1)
                TextureThumbnails->FocaPainel();
        }
    }
    RedrawView();
    if (LoadingWndZeltan)
        LoadingWndZeltan->close();
    return result;
}

void TMainWindow::FitCamera()
{
    const auto [x, y, z] = FittedCameraPosition(Extents);
    CameraDistance = FittedCameraDistance(x);
    if (Visual3d)
        Visual3d->SetCameraPosition(x, y, z, nullptr);
    float cx = x, cy = 0, cz = 0;
    if (Visual3d)
        Visual3d->CameraPosition(ZoomView(), cx, cy, cz);
    SetZoomPosition(cx);
}

void TMainWindow::SetZoomPosition(double cameraX)
{
    // The camera stays where it was put: the bar only follows it.
    QSignalBlocker block(tbZoom);
    tbZoom->setValue(ZoomPositionFor(cameraX, CameraDistance));
}

void TMainWindow::ResetAfterClose()
{
    if (AnimateMode->isChecked())
        AnimateModeClick();
    for (QAction* a : {Save, MainClose, ToolButton6, SaveFile, MTexture->menuAction()})
        a->setEnabled(false);
    textureEdit_.SetCondition(btEdit, false);
    setWindowTitle(QStringLiteral("Tintora"));
    ShowModelNote(*this, {});
    RedrawView();
}

void TMainWindow::CloseAircraft()
{
    if (ClearPick)
        ClearPick();
    if (!Unload(*this))
        return;
    CurrentModelFile.clear();
    ResetAfterClose();
}

void TMainWindow::miReloadAircraftClick()
{
    if (QTreeWidgetItem* node = AExplorer->currentItem())
        AExplorerChanging(nullptr, node);
}

namespace {
void ChooseView(QAction* clicked, QAction* other, uint16_t mode, const char* warning)
{
    if (Config.ViewMode == mode) {
        clicked->setChecked(true);  // a checkable item unticks itself when clicked
        return;
    }
    clicked->setChecked(true);
    other->setChecked(false);
    Config.ViewMode = mode;
    SaveSettingsFile();
    if (AircraftOpen)
        MessageDlg(warning, MsgIcon::Warning, mbOK);
    RedrawView();
}
}  // namespace

void TMainWindow::miExternoClick()
{
    ChooseView(viewModes_->miExterno, viewModes_->miVCockpit, kViewExternal,
               "You must reload the aircraft to see the external view.");
}

void TMainWindow::miVCockpitClick()
{
    ChooseView(viewModes_->miVCockpit, viewModes_->miExterno, kViewVirtualCockpit,
               "You must reload the aircraft to see the virtual cockpit.");
}
