#pragma once
// The main window: menus, the five dockable tool bars, the aircraft tree and the
// Textures page on the left, the 3D area with its four view panels, and the
// window's life from its creation to its close.

#include "model3d/ui/Visual3dInterface.h"
#include "platform/Numbers.h"
#include "shell/MainWindowTreeMenu.h"
#include "shell/RendererMenu.h"
#include "shell/TexturesPageMenu.h"
#include "shell/ToolbarDocking.h"
#include "shell/ViewModeMenu.h"
#include "shell/ViewTimers.h"
#include "shell/core/SaveFlow.h"
#include "shell/core/TextureEditLink.h"
#include "shell/core/ZoomRepeat.h"
#include "textures/TextureUndo.h"

#include <QFrame>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QScrollArea;
class QSlider;
class QSplitter;
class QTabWidget;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QKeyEvent;
class CPainelImagens;
class TEditor;
class TOpenTexture;
class QImage;
class TMainWindow;

// The 3D area panel. It carries the window timers of the main window (1 zoom repeat,
// 2 frame-rate sample, 3 end of the splash) by their numbers.
class TViewPanel : public QFrame {
    Q_OBJECT
public:
    explicit TViewPanel(QWidget* parent);
    void SetTimer(int id, int milliseconds);
    void KillTimer(int id);
    bool TimerActive(int id) const { return timers_.count(id) != 0; }

    std::function<void(int)> onTimer;
    std::function<void()> onPaint;
    std::function<void()> onResize;

protected:
    void timerEvent(QTimerEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    std::map<int, int> timers_;  // our number -> Qt's timer id
};

// The small window a floating tool bar lives in. Its title is the bar's floating
// caption; the Main Menu bar's window has no close box and refuses to close. The
// grip at its left moves it; released over the main window's upper or lower tool bar
// area, the bar docks there.
class TMyCustomDockForm : public QWidget {
    Q_OBJECT
public:
    TMyCustomDockForm(TMainWindow* owner, int index);
    QToolBar* bar() const { return bar_; }
    void Embed(QToolBar* bar);
    QToolBar* Release();
    // Close as the close box does; returns whether the window closed.
    void DoClose(QCloseEvent* e);

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    TMainWindow* owner_;
    int index_;
    QToolBar* bar_ = nullptr;
    QWidget* grip_ = nullptr;
    QPoint dragOffset_;
    bool dragging_ = false;
};

// What the start-up gives the main window: the options dialog's folder detection
// (no sender), which tests leave unset so that no folder browser opens.
struct MainWindowHooks {
    std::function<void()> DetectSimulatorFolder;
};
extern MainWindowHooks ShellHooks;

// Program-wide state of the main window.
extern TMainWindow* MainWindow;
extern bool AircraftOpen;
extern QTreeWidget* AircraftTree;
extern int32_t FrameCount;
extern int32_t FramesPerSecond;
extern uint8_t DayLighting;
extern uint8_t ShowAllParts;
extern uint8_t MenuFontChanged;

// Redraws every 3D view once; 0 when there is no 3D system.
int RedrawView();
// The view that the zoom and Locate move: the active one, else the current one, else
// the first; null without views.
CJanela3d* ZoomView();
// Writes the settings file; a failure is told.
void SaveSettingsFile();
// The Textures page's background (a COLORREF); the tree takes its colour at start-up.
void ApplyTexturesPageColor(QScrollArea* page, uint32_t colorRef);

struct SceneData;
class TextureTable;
// The scene takes the table's translucent flags again; every mesh's transparency is
// worked out anew (its texture translucent, or its material not fully opaque) and the
// meshes are sorted again, so the drawing order follows the flags.
void UpdateSceneTransparency(SceneData& scene, const TextureTable& table);

// The system's menu font.
QFont GetMenuFont();

// File > Save, its Ctrl+S and the File bar's Save button.
void WireSave(TMainWindow* w);

class TMainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainWindow(MainWindowOptions options = {});
    ~TMainWindow() override;

    // The window's creation: configuration, 3D system, events, timers. False when the
    // 3D system refused to start; the program is then told to end.
    bool FormCreate();
    // The first show: folder question, editor events, palette, tool bars, scan.
    void FormShow();
    // File > Exit.
    void Exit1Click();
    void OptionsClick();  // Edit > Options and the Edit bar's button
    // The tree's pop-up menu: a right click at `pos` (the tree's viewport), or the
    // middle button (the 3D view's request, the Menu key) for the selected node, at
    // `pos` when one is given, else at the node.
    void AExplorerMouseDown(Qt::MouseButton button, const QPoint& pos);
    void ExpandClick();  // tree menu Expand / Collapse, with all the children
    void ShowAbout();

    // The tool bars: docked, floating, their placements and View items.
    ToolbarDocking& Docking() { return docking_; }
    void RestoreToolbarLayout();

    // Handlers.
    void TabChange();
    // The Edit bar's Edit Texture button: on while an aircraft is open, the Textures page
    // shows and a thumbnail is selected, and no texture is out in an editor.
    void UpdateEditButton();
    void Splitter1Moved();
    void AmbientLightBarChange();
    void DirectionalLightBarChange();
    void AllObjectsClick();
    void SelectedObjectsClick();
    void ViewPanelTimer(int id);
    void DisplayChanged(int bitsPerPixel);
    void SettingChanged();
    void ExitSizeMove();
    void ReloadOutsideEditorBitmap();
    void StopTimersAndSave();
    void StartAutoSave();
    void StopAutoSave();
    QTimer* AutoSaveTimerObject() const { return saveFlow_.AutoSaveTimerObject(); }

    // Opening, reloading and closing a variation; redraw, view commands, timers and keys.
    // The tree's changing event for `node`; `sender` null for Reload, which reopens the
    // variation even when it is the open one. Returns whether the change is allowed.
    bool AExplorerChanging(QObject* sender, QTreeWidgetItem* node);
    // Makes `node` the tree's selection without opening it (the tree menu's node, the
    // variation a command's rescan leaves selected); a later click on it opens it.
    void SelectTreeNodeQuietly(QTreeWidgetItem* node);
    // The Edit bar's Create New Variation button: on for an aircraft node, not while a
    // texture is out in an editor.
    void UpdateCreateButton(const QTreeWidgetItem* node);
    // Opens a variation; true when it is open. `aircraftFolder` holds its aircraft.cfg
    // (a missing texture folder is made inside it at the first save);
    // `textureFolderRefused` says why its texture folder may not be used (none is then
    // given, and nothing of it is saved).
    bool OpenAircraft(const std::string& modelFile, const std::string& textureFolder,
                      const std::string& aircraftFolder = {}, const std::string& textureFolderRefused = {});
    void CloseAircraft();  // File > Close, the File bar's Close button
    void miReloadAircraftClick();
    void miExternoClick();
    void miVCockpitClick();

    // Zoom buttons (a press repeats through timer 1 until the release), zoom bar, Locate.
    void ToolbarButton974MouseDown(Qt::MouseButton button);  // Zoom In pressed
    void ToolbarButton974MouseUp(Qt::MouseButton button);
    void ZoomOut(Qt::MouseButton button);                     // Zoom Out pressed
    void ToolbarButton973MouseUp(Qt::MouseButton button);
    void tbZoomChange();
    void ToolButton15Click();  // Locate aircraft
    void AnimateModeClick();
    void SoftwareClick();
    void HardwareClick();
    void tbDayClick();
    void tbNightClick();
    void miShowReflectionsClick();
    void imAntialiasClick();
    // The 3D area changed size: the device is re-created once the sizes settle.
    void BaseJanelasResize();
    // Idle redraw: while on, every pass of the event loop with nothing else to do draws
    // the views once.
    void SetIdleRedraw(bool on);
    void IdleRedraw();
    void AutoSaveTimer();
    // The window's key preview; true when the key was used.
    bool FormKeyDown(const QKeyEvent& e);

    // State of the open variation and of the views.
    std::string CurrentTextureFolder;
    std::string CurrentModelFile;
    // The settings file and section of the variation opened from the tree: variations
    // refused a folder of their own share an empty texture folder.
    std::string CurrentVariation;
    int32_t CameraDistance = 0;             // five times the fitted distance, never 0
    std::array<float, 6> Extents{};         // the scene's box: min x, max x, min y, max y, min z, max z
    bool IdleRedrawOn() const { return viewTimers_.IdleRedrawOn(); }
    // The zoom repeat (a zoom button held, a zoom drag in a view) and the drag in a view.
    const ZoomRepeat& Zoom() const { return zoom_; }
    // What the open asks before the views are emptied (the picking drops its part).
    std::function<void()> ClearPick;
    // The save and autosave flow: the saving flag, the autosave's decision, and the wait
    // for the paint editor's press (its EditorBusy and EditorTexturesChanged come from
    // the editor), so no half-drawn figure reaches a file.
    SaveFlow& Saving() { return saveFlow_; }
    static constexpr int kEditorWaitMilliseconds = SaveFlow::kEditorWaitMilliseconds;
    // The 3D area's timers: the idle redraw, the waits before the device is made anew.
    ViewTimers& Timers() { return viewTimers_; }
    // The zoom repeat's interval (timer 1): the pace of a system timer asked for 1 ms.
    static constexpr int kZoomRepeatMilliseconds = 15;
    // The zoom bar's nearest position: the fitted camera is at -200, 0 is the model's centre.
    static constexpr int kNearestZoomPosition = -1;

    // The Textures page: thumbnails, grouping, the context menu.
    // Builds the thumbnails' pop-up menu and wires the panel's events.
    void BuildTexturesPage();
    void PainelTexturasResize();
    void PainelTexturasClick();
    // Ctrl+A Ungroup All, Ctrl+G Group, Ctrl+U Ungroup (Ctrl as the event carries it);
    // then every key goes to the thumbnails' keyboard.
    void PainelTexturasKeyDown(int& key, Qt::KeyboardModifiers modifiers);
    // A press on the panel or passed on by a thumbnail (`sender`, x and y in it): the
    // right button opens PopupPainelText there.
    void PainelTexturasMouseDown(QWidget* sender, Qt::MouseButton button, int x, int y);
    void Edit1Click(QObject* sender);
    void GroupTextureClick();
    void UngroupTextureClick();
    void UngroupAllClick();
    void SetOrderClick();
    void Info1Click();  // the selected texture's information dialog
    // Shows the thumbnails' pop-up menu; tests replace it. Default: QMenu::popup.
    static std::function<void(QMenu*, const QPoint&)> TexturesMenuPresenter;

    // The thumbnails' pop-up menu (PopupPainelText) and its items.
    TTexturesPageMenu& TexturesMenu() const;

    // Editing textures in the paint editor, and the window's undo of such edits.
    // The thumbnails' edit callback: the Textures page comes up and the slot (the picked
    // part's, for the tree's Edit Texture when that part has a texture) is edited.
    void ThumbnailEdit(QObject* sender, int slot);
    // Opens the editor on the slot, or on the whole editing group when the slot is in it.
    // False (nothing opened) while an edit is open, for a slot that is not an editable
    // file texture, and when the editor cannot take the textures.
    bool EditTexture(int32_t slot, bool alpha);
    // The editor's events: the working surface's address (null for a slot without one),
    // its release, a write-back of `area` of texture n, and with n 254 or 255 the close.
    void lock_text(uint8_t n, uint8_t** address);
    void unlock_text(uint8_t n);
    void update_text(uint8_t n, TRect area);
    // Binds the editor's events to the three handlers.
    void WireEditor(TEditor& editor);
    // The editor's request for a picture to load: the picture-open dialog with the texture
    // preview (made at the first request, kept for the program's run).
    void LoadImageForEditor(QObject* sender, QImage*& bitmap, std::string& name);
    TOpenTexture& OpenTexture();
    // Edit > Undo, the Undo button and Ctrl+Z: undoes the newest step unless an edit is open.
    void UndoClick();
    // The undo commands are on while the window holds a step (and no edit is open).
    void UpdateUndoCommands();
    // Releases every undo step (the aircraft closes).
    void ClearUndo();
    // Which textures are out in the editor, and the window's undo steps; the commands
    // an edit forbids follow its signal.
    TextureEditLink& TextureEdit() { return textureEdit_; }

    // Saving textures.
    // File > Save: asks, then writes the modified textures; true when it saved.
    bool SaveClick();
    // Writes every texture (all) or the modified ones, without Save's question; `quiet`
    // asks nothing at all (autosave). True when every write succeeded.
    bool SaveAllTextures(bool all, bool quiet);
    void SaveText();    // the thumbnail menu's Save
    void SaveTextAs();  // the thumbnail menu's Save As
    // The format dialog's preview (its OnPreview) for the dialog's slot.
    void PreviewTextureFormat();
    // The table the save commands write from: the open aircraft's, set by the open.
    class TextureTable* SaveTable = nullptr;
    // What saving needs of the paint editor and Save As's file dialog, and each save's
    // plan: Saving().

    // 3D view events (filled by the view navigation and the thumbnails' drag).
    void ViewLeftDown(CJanela3d* view, const ViewMouseMessage& m);
    void ViewRightDown(CJanela3d* view, const ViewMouseMessage& m);
    void ViewLeftUp(CJanela3d* view, const ViewMouseMessage& m);
    void ViewRightUp(CJanela3d* view, const ViewMouseMessage& m);
    void ViewDblClick(CJanela3d* view, const ViewMouseMessage& m);
    void ViewMouseMove(CJanela3d* view, const ViewMouseMessage& m);
    void ViewActiveChange(CJanela3d* view);
    bool ViewDragOver(CJanela3d* view, QObject* sender, QObject* source, int x, int y, int state);
    void ViewDragDrop(CJanela3d* view, QObject* sender, QObject* source, int x, int y);
    // View > 3D Windows: the views made anew, the model in each, the camera fitted.
    void OneViewClick();
    void TwoViewsClick();
    void FourViewsClick();
    // Ends a drag or zoom drag in a view: the capture released, the zoom drag's timer
    // stopped, idle redraw off unless Animate Mode is on.
    void EndViewDrag();

    // Components.
    QToolBar* MenuBar = nullptr;
    QToolBar* FileBar = nullptr;
    QToolBar* EditBar = nullptr;
    QToolBar* ZoomBar = nullptr;
    QToolBar* EnvironmentBar = nullptr;
    QMenuBar* MainMenu = nullptr;

    QMenu* File1 = nullptr;
    QAction* Save = nullptr;
    QAction* MainClose = nullptr;
    QAction* Exit1 = nullptr;
    QMenu* Edit = nullptr;
    QAction* Undo = nullptr;
    QAction* Options = nullptr;
    QMenu* MTexture = nullptr;
    // The Renderer menu: the views' device and Antialias.
    TRendererMenu& Renderer() const { return *renderer_; }
    QMenu* Show = nullptr;
    // The View menu's parts, view and 3D windows choices.
    TViewModeMenu& ViewModes() const { return *viewModes_; }
    QAction* miShowReflections = nullptr;
    QAction* ShowEditBar = nullptr;
    QAction* ShowEnvironmentBar = nullptr;
    QAction* ShowFileBar = nullptr;
    QAction* ShowZoomBar = nullptr;
    QMenu* MainOptions = nullptr;
    QAction* AnimateMode = nullptr;
    QMenu* Help1 = nullptr;
    QAction* Contents = nullptr;
    QAction* WaL = nullptr;
    QAction* miVisiteSite = nullptr;

    // The aircraft tree's pop-up menu (PopupMenu) and its items.
    TTreeMenu& TreeMenu() const;

    QAction* ToolButton6 = nullptr;  // Close
    QAction* SaveFile = nullptr;
    QAction* btCreateNewVariation = nullptr;
    QAction* btEdit = nullptr;
    QAction* ToolButton12 = nullptr;  // Undo
    QAction* ToolButton18 = nullptr;  // Options
    QAction* btHelp = nullptr;
    QAction* ToolButton13 = nullptr;  // Zoom In
    QAction* ToolButton14 = nullptr;  // Zoom Out
    QAction* ToolButton15 = nullptr;  // Locate aircraft
    QSlider* tbZoom = nullptr;
    QAction* tbDay = nullptr;
    QAction* tbNight = nullptr;
    QSlider* AmbientLightBar = nullptr;
    QSlider* DirectionalLightBar = nullptr;

    QTabWidget* Tab = nullptr;
    QWidget* TabParts = nullptr;
    QWidget* TabTextures = nullptr;
    QTreeWidget* AExplorer = nullptr;
    QLabel* imgEnv = nullptr;
    QScrollArea* PainelTexturas = nullptr;
    QSplitter* Splitter1 = nullptr;
    TViewPanel* BaseJanelas = nullptr;
    std::array<QWidget*, 4> Paineis{};  // Painel1 .. Painel4
    QWidget* Painel1() const { return Paineis[0]; }
    QWidget* Painel2() const { return Paineis[1]; }
    QWidget* Painel3() const { return Paineis[2]; }
    QWidget* Painel4() const { return Paineis[3]; }

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    bool event(QEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void BuildMenus();
    void BuildToolbars();
    void BuildClientArea();
    void InitialiseMainWindow(bool& ok);
    void ApplyConfiguration();
    void WireViewEvents();
    void EnableStartBars();
    void ResetAfterClose();     // what File > Close does to the window once the aircraft is gone
    void WireOpenAndView(const MainWindowOptions& options);  // this part's menus, buttons and timers
    void FitCamera();
    void ZoomRepeatTick();
    void StartZoomRepeat(Qt::MouseButton button, bool out);
    void WireViewCommands();
    void SetViewCount(int count);
    void CaptureMouse(CJanela3d* view);
    void ReleaseViewMouse();
    QPointer<QWidget> captured_;
    ZoomRepeat zoom_;
    void SetZoomPosition(double cameraX);
    void PopUndo();
    // The slots out in the editor, the copies taken at the hand-over and the undo steps.
    TextureEditLink textureEdit_;
    ViewTimers viewTimers_;
    SaveFlow saveFlow_{{}, &textureEdit_};
    bool opening_ = false;
    bool quietSelect_ = false;

    ToolbarDocking docking_{*this};
    std::unique_ptr<Visual3dInterface> visual3d_;
    std::unique_ptr<TOpenTexture> openTexture_;
    TViewModeMenu* viewModes_ = nullptr;  // children of the window
    TRendererMenu* renderer_ = nullptr;
    bool closing_ = false;
};
