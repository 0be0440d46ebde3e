/*
 * Builds the main window and runs it from creation to close. The constructor makes the menus, tool
 * bars and client area in that order, then sets the captions and hands the finished widgets to the
 * other parts' Wire functions. FormCreate then loads the configuration and starts the 3D system.
 * FormShow asks for the simulator folder, restores the tool bars and scans the aircraft.
 * closeEvent records the floating bars' placements, saves the settings and ends the program. The
 * free globals carry this window's state for the rest of the program. TViewPanel turns small timer
 * numbers into Qt timers and passes its timer, paint and resize events to callbacks.
 */
#include "shell/MainWindow.h"
#include "textures/ui/CTextureInfo.h"

#include "platform/DebugLog.h"
#include "shell/About.h"
#include "shell/core/AircraftInfo.h"
#include "shell/AircraftTree.h"
#include "shell/Application.h"
#include "shell/Artwork.h"
#include "shell/core/Config.h"
#include "textures/Eg_comv.h"
#include "shell/Cursors.h"
#include "controls/ErrorBox.h"
#include "controls/QorSCrollBox.h"
#include "shell/LoadingWnd.h"
#include "shell/MainWindowCatalogue.h"
#include "shell/Help.h"
#include "shell/MainWindowOptions.h"
#include "shell/MainWindowTreeMenu.h"
#include "controls/Messages.h"
#include "shell/Splash.h"
#include "model3d/Scene.h"
#include "model3d/ui/SceneViews.h"
#include "textures/TextureTable.h"
#include "textures/ui/Cpainelimagens.h"

#include <QDebug>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFontMetrics>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QSplitter>
#include <QTabWidget>
#include <QThread>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cfenv>
#include <clocale>

MainWindowHooks ShellHooks;
TMainWindow* MainWindow = nullptr;
bool AircraftOpen = false;
QTreeWidget* AircraftTree = nullptr;
// Counts RedrawView calls; timer 2 copies the count into FramesPerSecond and sets it back to 0, so
// the shown rate is the number of redraws between two ticks of that timer.
int32_t FrameCount = 0;
int32_t FramesPerSecond = 0;
// RedrawView copies DayLighting and ShowAllParts into SceneDrawSettings at every draw, so a change
// here shows at the next redraw.
uint8_t DayLighting = 1;
uint8_t ShowAllParts = 1;
// Starts at 1 so that the 3D panel's first paint also sizes the tool bar rows; SettingChanged sets
// it again, and onPaint clears it once the rows are resized.
uint8_t MenuFontChanged = 1;

namespace {

// Indexed by tool bar tag: makeBar uses it for a bar's title, and SetCaptions sets it again as
// each bar's window title.
const char* const kFormCaptions[kToolbarCount] = {"Main Menu", "File", "Edit", "Zoom", "Environment"};
const char* const kFolderQuestion =
    "Tintora needs to know the path to your Flight Simulator's main folder. Would you like to select the folder "
    "now?";
const char* const kColourDepthWarning =
    "Please, configure your screen colors at least 16 bit to avoid problems with Tintora.";

// Reads a COLORREF: the low byte is red, the next is green, the next is blue, and the top byte is
// ignored; for example 0x00FF8000 gives red 0x00, green 0x80, blue 0xFF.
QColor FromColorRef(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Writes a numbered checkpoint to the debug log; FormShow marks its steps 1 to 12 with it.
void Trace(int n) { DebugLog::Printf("Ponto %d", n); }

// The window's texts: the Textures page's tab, the buttons' captions and hints, the
// bars' captions.
void SetCaptions(TMainWindow& w)
{
    // This runs from the constructor and again from FormCreate, so every widget named here must
    // already exist when the constructor reaches SetCaptions.
    w.Tab->setTabText(0, "Aircraft");
    w.Tab->setTabText(1, "Textures");
    const std::pair<QAction*, const char*> hints[] = {
        {w.ToolButton6, "Close"},         {w.SaveFile, "Save"},         {w.btCreateNewVariation, "Create a new variation"},
        {w.btEdit, "Edit Texture"},       {w.ToolButton12, "Undo"},     {w.ToolButton18, "Options"},
        {w.btHelp, "Help contents"},      {w.ToolButton13, "Zoom In"},  {w.ToolButton14, "Zoom Out"},
        {w.ToolButton15, "Locate aircraft"}, {w.tbDay, "Day"},          {w.tbNight, "Night"},
    };
    // Each tool bar action gets the same string as its text and as its tooltip, because makeBar's
    // buttons are created with empty text.
    for (const auto& [a, text] : hints) {
        a->setText(text);
        a->setToolTip(text);
    }
    w.tbZoom->setToolTip("Zoom Level");
    w.AmbientLightBar->setToolTip("Ambient light");
    w.DirectionalLightBar->setToolTip("Directional light");
    for (int i = 0; i < kToolbarCount; ++i)
        w.Docking().Bar(i)->setWindowTitle(kFormCaptions[i]);
}

}  // namespace

// Saves the settings file; a failure is told once, until a save succeeds again.
void SaveSettingsFile()
{
    const ConfigSaveResult r = SaveConfiguration();
    if (!r.report.empty())
        MessageDlg(r.report, MsgIcon::Error, mbOK);
}

QFont GetMenuFont()
{
    // The font Qt applies to widgets of class QMenu; the menu bar takes it at build time, in
    // FormCreate and again in SettingChanged.
    QFont f = QApplication::font("QMenu");
    return f;
}

int RedrawView()
{
    // Without a 3D system nothing is drawn and no frame is counted.
    if (!Visual3d)
        return 0;
    SceneDrawSettings.dayLighting = DayLighting != 0;
    SceneDrawSettings.showAllParts = ShowAllParts != 0;
    SceneDrawSettings.reflections = Config.Reflections != 0;
    ++FrameCount;
    // The frame rate is drawn into the overlay only in Animate Mode; FramesPerSecond is the count
    // from the previous sample.
    if (Config.AnimateMode)
        Visual3d->SetOverlayText(2, 0, std::to_string(FramesPerSecond) + " fps", true);
    Visual3d->RenderAll();
    return 1;
}

// Null when there is no 3D system; otherwise the choice is left to ActiveOrFirstView.
CJanela3d* ZoomView() { return Visual3d ? Visual3d->ActiveOrFirstView() : nullptr; }

// ---------------------------------------------------------------- TViewPanel

TViewPanel::TViewPanel(QWidget* parent) : QFrame(parent)
{
    setObjectName("BaseJanelas");
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
}

void TViewPanel::SetTimer(int id, int milliseconds)
{
    // Any running timer with the same number is killed first, so setting a number again restarts
    // it and never leaves a second Qt timer behind; a negative interval is clamped to 0.
    KillTimer(id);
    timers_[id] = startTimer(std::max(milliseconds, 0), Qt::PreciseTimer);
}

void TViewPanel::KillTimer(int id)
{
    // An unknown number is ignored, so killing a timer twice does nothing.
    auto it = timers_.find(id);
    if (it == timers_.end())
        return;
    killTimer(it->second);
    timers_.erase(it);
}

void TViewPanel::timerEvent(QTimerEvent* e)
{
    // Looks up our number from Qt's timer id. A timer of ours is consumed even when onTimer is
    // unset, and any other timer goes on to QFrame.
    for (const auto& [id, qtId] : timers_) {
        if (qtId == e->timerId()) {
            if (onTimer)
                onTimer(id);
            return;
        }
    }
    QFrame::timerEvent(e);
}

void TViewPanel::paintEvent(QPaintEvent* e)
{
    // The callback runs before the frame draws itself.
    if (onPaint)
        onPaint();
    QFrame::paintEvent(e);
}

void TViewPanel::resizeEvent(QResizeEvent* e)
{
    // The frame is resized first, so onResize sees the new size.
    QFrame::resizeEvent(e);
    if (onResize)
        onResize();
}

// ---------------------------------------------------------------- TMainWindow

TMainWindow::TMainWindow(MainWindowOptions options)
{
    setObjectName("MainWindow");
    setWindowTitle("TINTORA");
    // Every window of the program (the editor, the dialogs) shows the same icon.
    if (QApplication::windowIcon().isNull())
        QApplication::setWindowIcon(ProgramIcon());
    setWindowIcon(QApplication::windowIcon());
    // The order matters: the tool bars embed MainMenu, SetCaptions needs the tab widget and the
    // bar actions, and the Wire functions need every widget in place.
    BuildMenus();
    BuildToolbars();
    BuildClientArea();
    SetCaptions(*this);
    WireCatalogue(this);
    WireOptions(this);
    WireTreeMenu(this);
    BuildTexturesPage();
    WireHelp(this);
    WireOpenAndView(options);
    WireSave(this);
    WireViewCommands();
    // The save commands write from the open aircraft's table by default.
    SaveTable = &AircraftTextures;
    // The save flow's delayed calls use single-shot timers with this window as context, so Qt
    // drops a pending call if the window is destroyed first.
    saveFlow_.SetClock([this](int milliseconds, std::function<void()> later) {
        QTimer::singleShot(milliseconds, this, std::move(later));
    });
}

TMainWindow::~TMainWindow()
{
    // Options are unwired before anything they may reference is torn down.
    UnwireOptions(this);
    delete TextureThumbnails;
    TextureThumbnails = nullptr;
    // The scene is released whenever anything is loaded, even if AircraftOpen is already false;
    // the model is removed only from this window's own 3D system.
    if (AircraftOpen || Scene.MeshCount() > 0 || AircraftTextures.TextureCount() > 0) {
        if (Visual3d == visual3d_.get() && Visual3d)
            Visual3d->RemoveModel();
        ReleaseScene(Scene, AircraftTextures);
        AircraftOpen = false;
    }
    // Each global is cleared only when it still points to this window's objects, so pointers owned
    // elsewhere are left alone.
    if (Visual3d == visual3d_.get())
        Visual3d = nullptr;
    visual3d_.reset();
    if (AircraftTree == AExplorer)
        AircraftTree = nullptr;
    if (MainWindow == this)
        MainWindow = nullptr;
    if (ApplicationExceptionHandler)
        ApplicationExceptionHandler = nullptr;
}

void TMainWindow::BuildMenus()
{
    auto item = [this](QMenu* menu, const char* name, const char* caption, const QKeySequence& key = {}) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(name);
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WindowShortcut);
            addAction(a);  // the shortcut works wherever the menu bar lies
        }
        return a;
    };
    auto checkable = [](QAction* a, bool checked) {
        a->setCheckable(true);
        a->setChecked(checked);
        return a;
    };

    MainMenu = new QMenuBar;
    MainMenu->setObjectName("MainMenu");
    // Qt draws the menu bar as an ordinary widget, which is needed because it is placed inside the
    // MenuBar tool bar.
    MainMenu->setNativeMenuBar(false);

    File1 = MainMenu->addMenu("&File");
    File1->setObjectName("File1");
    Save = item(File1, "Save", "&Save", QKeySequence("Ctrl+S"));
    Save->setEnabled(false);
    MainClose = item(File1, "MainClose", "&Close", QKeySequence("Ctrl+C"));
    MainClose->setEnabled(false);
    File1->addSeparator();
    Exit1 = item(File1, "Exit1", "E&xit", QKeySequence("Ctrl+F4"));
    connect(Exit1, &QAction::triggered, this, &TMainWindow::Exit1Click);

    Edit = MainMenu->addMenu("&Edit");
    Edit->setObjectName("Edit");
    Undo = item(Edit, "Undo", "&Undo", QKeySequence("Ctrl+Z"));
    Undo->setEnabled(false);
    Edit->addSeparator();
    Options = item(Edit, "Options", "&Options");

    MTexture = MainMenu->addMenu("&Texture");
    MTexture->setObjectName("MTexture");
    // The Texture menu starts hidden; ApplyConfiguration also disables it.
    MTexture->menuAction()->setVisible(false);

    renderer_ = new TRendererMenu(MainMenu);

    Show = MainMenu->addMenu("&View");
    Show->setObjectName("Show");
    viewModes_ = new TViewModeMenu(Show);
    connect(viewModes_->SelectedObjects, &QAction::triggered, this, &TMainWindow::SelectedObjectsClick);
    connect(viewModes_->AllObjects, &QAction::triggered, this, &TMainWindow::AllObjectsClick);
    // Reflections sits between the view pair and the 3D windows submenu.
    miShowReflections = checkable(item(Show, "miShowReflections", "&Reflections"), false);
    // item always appends to the end of the menu, so the action is taken out and put back in front
    // of the 3D Windows submenu.
    Show->removeAction(miShowReflections);
    Show->insertAction(viewModes_->N3DWindows1->menuAction(), miShowReflections);
    Show->addSeparator();
    ShowEditBar = checkable(item(Show, "ShowEditBar", "&Edit Bar"), true);
    ShowEnvironmentBar = checkable(item(Show, "ShowEnvironmentBar", "En&vironment Bar"), true);
    ShowFileBar = checkable(item(Show, "ShowFileBar", "&File Bar"), true);
    ShowZoomBar = checkable(item(Show, "ShowZoomBar", "&Zoom Bar"), true);
    // ShowFileBarClick and its three twins.
    const std::pair<QAction*, int> showItems[] = {
        {ShowFileBar, kFileBar}, {ShowEditBar, kEditBar}, {ShowZoomBar, kZoomBar}, {ShowEnvironmentBar, kEnvironmentBar}};
    // The bar number is copied into the capture because a structured binding cannot be captured in
    // C++17.
    for (const auto& [item, bar] : showItems)
        connect(item, &QAction::triggered, this, [this, bar = bar] { docking_.ShowBarClick(bar); });

    MainOptions = MainMenu->addMenu("T&ools");
    MainOptions->setObjectName("MainOptions");
    AnimateMode = checkable(item(MainOptions, "AnimateMode", "&Animate Mode"), false);

    Help1 = MainMenu->addMenu("&Help");
    Help1->setObjectName("Help1");
    Contents = item(Help1, "Contents", "&Contents");
    Help1->addSeparator();
    WaL = item(Help1, "WaL", "&About");
    connect(WaL, &QAction::triggered, this, &TMainWindow::ShowAbout);
    miVisiteSite = item(Help1, "miVisiteSite", "&Visit the Vantorel website ");

    // Each top-level menu action takes its menu's object name, so a lookup by name finds the
    // action as well.
    for (QMenu* m : {File1, Edit, MTexture, renderer_->MainRender, Show, MainOptions, Help1})
        m->menuAction()->setObjectName(m->objectName());

    // The aircraft tree's menu, shown by code.
    new TTreeMenu(this);
}

TTreeMenu& TMainWindow::TreeMenu() const
{
    // Finds the TTreeMenu created at the end of BuildMenus and dereferences it unchecked, so it
    // may only be called after BuildMenus.
    return *findChild<TTreeMenu*>(QString(), Qt::FindDirectChildrenOnly);
}

void TMainWindow::BuildToolbars()
{
    // The tag is the bar's index into kFormCaptions and into docking_. The window filters the
    // bar's events, and only the top and bottom areas accept the bar.
    auto makeBar = [this](const char* name, int tag) {
        auto* tb = new QToolBar(kFormCaptions[tag], this);
        tb->setObjectName(name);
        tb->setProperty("Tag", tag);
        tb->setMovable(true);
        tb->setFloatable(true);
        tb->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
        tb->setIconSize(QSize(16, 16));
        tb->installEventFilter(this);
        docking_.SetBar(tag, tb);
        return tb;
    };
    // The buttons are created without text; SetCaptions fills in their text and tooltips.
    auto button = [](QToolBar* tb, const char* name, const char* icon) {
        QAction* a = tb->addAction(ToolIcon(icon), "");
        a->setObjectName(name);
        return a;
    };

    MenuBar = makeBar("MenuBar", kMainMenuBar);
    MenuBar->addWidget(MainMenu);
    MainMenu->setFont(GetMenuFont());

    FileBar = makeBar("FileBar", kFileBar);
    ToolButton6 = button(FileBar, "ToolButton6", "close");
    SaveFile = button(FileBar, "SaveFile", "save");
    ToolButton6->setEnabled(false);
    SaveFile->setEnabled(false);

    EditBar = makeBar("EditBar", kEditBar);
    btCreateNewVariation = button(EditBar, "btCreateNewVariation", "newvariation");
    btEdit = button(EditBar, "btEdit", "edit");
    ToolButton12 = button(EditBar, "ToolButton12", "undo");
    ToolButton18 = button(EditBar, "ToolButton18", "options");
    btHelp = button(EditBar, "btHelp", "help");
    // Nothing to create from, edit or undo until an aircraft node, a texture or a step is there.
    for (QAction* a : {btCreateNewVariation, btEdit, ToolButton12})
        a->setEnabled(false);

    ZoomBar = makeBar("ZoomBar", kZoomBar);
    ToolButton13 = button(ZoomBar, "ToolButton13", "zoomin");
    ToolButton14 = button(ZoomBar, "ToolButton14", "zoomout");
    ToolButton15 = button(ZoomBar, "ToolButton15", "locate");
    ZoomBar->addSeparator();
    tbZoom = new QSlider(Qt::Horizontal);
    tbZoom->setObjectName("tbZoom");
    // The zoom position runs from -1000 to 1000 and a page step moves it by one position.
    tbZoom->setRange(-1000, 1000);
    tbZoom->setPageStep(1);
    tbZoom->setTickInterval(50);
    tbZoom->setTickPosition(QSlider::NoTicks);
    tbZoom->setFixedWidth(110);
    ZoomBar->addWidget(tbZoom);

    EnvironmentBar = makeBar("EnvironmentBar", kEnvironmentBar);
    // Day and Night form an exclusive pair, and Day starts checked.
    auto* dayNight = new QActionGroup(this);
    dayNight->setExclusive(true);
    tbDay = button(EnvironmentBar, "tbDay", "day");
    tbNight = button(EnvironmentBar, "tbNight", "night");
    for (QAction* a : {tbDay, tbNight}) {
        a->setCheckable(true);
        dayNight->addAction(a);
    }
    tbDay->setChecked(true);
    EnvironmentBar->addSeparator();
    AmbientLightBar = new QSlider(Qt::Horizontal);
    AmbientLightBar->setObjectName("AmbientLightBar");
    AmbientLightBar->setRange(0, 100);
    AmbientLightBar->setFixedWidth(60);
    EnvironmentBar->addWidget(AmbientLightBar);
    EnvironmentBar->addSeparator();
    DirectionalLightBar = new QSlider(Qt::Horizontal);
    DirectionalLightBar->setObjectName("DirectionalLightBar");
    DirectionalLightBar->setRange(0, 100);
    DirectionalLightBar->setFixedWidth(60);
    EnvironmentBar->addWidget(DirectionalLightBar);
    EnvironmentBar->addSeparator();
    // The light bars are connected after their range is set, and ApplyConfiguration blocks their
    // signals while it loads the stored values.
    connect(AmbientLightBar, &QSlider::valueChanged, this, &TMainWindow::AmbientLightBarChange);
    connect(DirectionalLightBar, &QSlider::valueChanged, this, &TMainWindow::DirectionalLightBarChange);

    // The form's own arrangement, until the stored layout is restored at the first show.
    addToolBar(Qt::TopToolBarArea, MenuBar);
    // The first row holds the menu and Environment bars; after the break come File, Zoom and Edit.
    addToolBar(Qt::TopToolBarArea, EnvironmentBar);
    addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, FileBar);
    addToolBar(Qt::TopToolBarArea, ZoomBar);
    addToolBar(Qt::TopToolBarArea, EditBar);

    // Disabled until the splash window is gone.
    MenuBar->setEnabled(false);
    // They are enabled by EnableStartBars: right away in FormCreate when there is no splash,
    // otherwise by timer 3 or by FormShow's folder question.
    FileBar->setEnabled(false);
    EditBar->setEnabled(false);
}

void TMainWindow::BuildClientArea()
{
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName("Splitter1");
    Splitter1->setHandleWidth(2);
    Splitter1->setOpaqueResize(true);
    // Neither side can be collapsed; the tab widget's minimum width of 3 matches the floor
    // ApplyConfiguration uses for the stored width.
    Splitter1->setChildrenCollapsible(false);

    Tab = new QTabWidget;
    Tab->setObjectName("Tab");
    Tab->setMinimumWidth(3);
    TabParts = new QWidget;
    TabParts->setObjectName("TabParts");
    TabTextures = new QWidget;
    TabTextures->setObjectName("TabTextures");
    Tab->addTab(TabParts, "Aircraft");
    Tab->addTab(TabTextures, "Textures");

    AExplorer = new QTreeWidget(TabParts);
    AExplorer->setObjectName("AExplorer");
    PrepareAircraftTree(AExplorer);
    AExplorer->setIndentation(19);
    imgEnv = new QLabel(TabParts);
    imgEnv->setObjectName("imgEnv");
    // The environment picture has a fixed size of 256 by 256, starts hidden and is kept out of the
    // page's layout.
    imgEnv->setFixedSize(256, 256);
    imgEnv->hide();
    auto* partsLayout = new QVBoxLayout(TabParts);
    partsLayout->setContentsMargins(0, 0, 0, 0);
    partsLayout->addWidget(AExplorer);

    PainelTexturas = new TQorSCrollBox(TabTextures);
    PainelTexturas->setObjectName("PainelTexturas");
    PainelTexturas->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    PainelTexturas->setWidgetResizable(false);
    auto* texLayout = new QVBoxLayout(TabTextures);
    texLayout->setContentsMargins(0, 0, 0, 0);
    texLayout->addWidget(PainelTexturas);

    // Created without a parent; the splitter takes ownership when the panel is added to it below.
    BaseJanelas = new TViewPanel(nullptr);
    for (int i = 0; i < 4; ++i) {
        auto* w = new QWidget(BaseJanelas);
        w->setObjectName(QString("Painel%1").arg(i + 1));
        // All four panels start disabled; ApplyConfiguration enables the first ViewCount of them.
        w->setEnabled(false);
        w->setCursor(Qt::ArrowCursor);
        Paineis[i] = w;
    }
    BaseJanelas->onTimer = [this](int id) { ViewPanelTimer(id); };
    // The tool bar rows are resized lazily, on the first paint after a font change rather than at
    // the change itself.
    BaseJanelas->onPaint = [this] {
        if (MenuFontChanged) {
            docking_.ResizeToolbarRows();
            MenuFontChanged = 0;
        }
    };
    BaseJanelas->onResize = [this] { BaseJanelasResize(); };  // the views follow the 3D area's size

    Splitter1->addWidget(Tab);
    Splitter1->addWidget(BaseJanelas);
    // Only the 3D area grows when the window is resized; the tab page keeps its width.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({257, 800});
    connect(Splitter1, &QSplitter::splitterMoved, this, &TMainWindow::Splitter1Moved);
    connect(Tab, &QTabWidget::currentChanged, this, &TMainWindow::TabChange);
    setCentralWidget(Splitter1);
}

// ------------------------------------------------------------------ creation

bool TMainWindow::FormCreate()
{
    // The global is set before initialisation starts, so it is already valid while initialisation
    // runs.
    MainWindow = this;
    SetCaptions(*this);
    for (int i = 0; i < kToolbarCount; ++i)
        docking_.Bar(i)->setProperty("Tag", i);
    MainMenu->setFont(GetMenuFont());
    // Floating-point faults give infinities and NaNs rather than traps.
    fedisableexcept(FE_ALL_EXCEPT);

    bool ok = true;
    // On failure InitialiseMainWindow has already asked the program to end, and none of the
    // handlers below are installed.
    InitialiseMainWindow(ok);
    if (!ok)
        return false;

    ApplicationExceptionHandler = AppException;
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        // Each time the program becomes active, the save flow is asked to reload the outside
        // editor's picture once the editor is idle; a refused request is only logged.
        if (s == Qt::ApplicationActive)
            if (const Result r = saveFlow_.WhenEditorIdle(SaveFlow::Wait::Reload, [this] { ReloadOutsideEditorBitmap(); });
                !r)
                DebugLog::Line("The outside editor's picture is taken at the next activation: " + r.error);
    });
    // Each screen's geometry change reports that screen's colour depth. A screen added later is
    // watched too and checked at once.
    auto watchScreen = [this](QScreen* s) {
        connect(s, &QScreen::geometryChanged, this, [this, s] { DisplayChanged(s->depth()); });
    };
    for (QScreen* s : QGuiApplication::screens())
        watchScreen(s);
    connect(qApp, &QGuiApplication::screenAdded, this, [this, watchScreen](QScreen* s) {
        watchScreen(s);
        DisplayChanged(s->depth());
    });

    if (SplashWindow) {
        // Keep the splash on screen for a moment; it still paints meanwhile.
        QElapsedTimer t;
        t.start();
        // Keeps painting but ignores user input, waiting at most 20 ms per pass and sleeping 10 ms
        // between passes. Timer 3 then frees the splash 2000 ms later.
        while (t.elapsed() < viewTimers_.SplashWaitMilliseconds()) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
            QThread::msleep(10);
        }
        BaseJanelas->SetTimer(3, 2000);
    } else {
        EnableStartBars();
    }
    return true;
}

void TMainWindow::InitialiseMainWindow(bool& ok)
{
    // Makes the C library read and write numbers with '.' as the decimal point, whatever the
    // user's locale.
    std::setlocale(LC_NUMERIC, "C");
    LoadProgramCursors();
    if (Result why; !StartupConfiguration(&why)) {
        qDebug().noquote() << "settings not taken:" << QString::fromStdString(why.error);
        // After the warning the program goes on, and ApplyConfiguration uses whatever Config
        // holds.
        MessageDlg(kConfigInvalidWarning, MsgIcon::Warning, mbOK);
    }
    ApplyConfiguration();

    visual3d_ = CreateVisual3d();
    // visual3d_ owns the 3D system and the global Visual3d points to it; the error path,
    // closeEvent and the destructor clear both together.
    Visual3d = visual3d_.get();
    bool hardware = renderer_->HardwareChosen();
    std::string picture = Config.UseBitmap ? Config.BackgroundBitmap : std::string();
    int error = Visual3d->Init3DSystem(hardware, Config.BackgroundColor, BaseJanelas, picture);
    if (error != 0) {
        // The splash is sent behind first so that the error box is not hidden under it.
        if (SplashWindow)
            SplashWindow->SendBehind();
        ErrorBox("DirectX Error", Visual3dErrorText(error));
        RequestTerminate(kExit3dFailed);
        // With both pointers cleared, RedrawView, the light bars and ExitSizeMove do nothing.
        Visual3d = nullptr;
        visual3d_.reset();
        ok = false;
        return;
    }

    {
        // Blocks the signal so TabChange, which writes the settings file, does not run during
        // start-up.
        QSignalBlocker block(Tab);
        Tab->setCurrentIndex(0);
    }
    renderer_->Hardware->setChecked(hardware);
    // Without hardware rendering the Hardware item is disabled, and reflections are turned off in
    // Config as well as in the menu.
    if (!hardware) {
        renderer_->Hardware->setEnabled(false);
        renderer_->Software->setChecked(true);
        miShowReflections->setEnabled(false);
        Config.Reflections = 0;
    }
    // The view events are wired only once the 3D system is known to have started.
    WireViewEvents();
    Visual3d->SetDither(hardware);
    Visual3d->SetTextureQuality(hardware ? 5 : 0);
    Visual3d->SetCameraPosition(-100, 0, 0, nullptr);
    Visual3d->SetCameraOrientation(0, 0, 0, 0, 1, 0, nullptr);
    // These pass the sliders' values, which already hold the stored ones, to the 3D system; each
    // one also redraws and saves the settings.
    AmbientLightBarChange();
    DirectionalLightBarChange();
    AircraftTree = AExplorer;
    if (Config.AutoSave)
        StartAutoSave();
    AllObjectsClick();
}

void ApplyTexturesPageColor(QScrollArea* page, uint32_t colorRef)
{
    const QColor colour = FromColorRef(colorRef);
    QPalette thumbs = page->palette();
    thumbs.setColor(QPalette::Window, colour);
    thumbs.setColor(QPalette::Base, colour);
    page->setPalette(thumbs);
    // The viewport paints the page's background behind the thumbnails.
    page->viewport()->setAutoFillBackground(true);
    // The palette is applied to both the scroll area and its viewport.
    page->viewport()->setPalette(thumbs);
    page->viewport()->update();
}

void TMainWindow::ApplyConfiguration()
{
    {
        // Blocks the signals so the change handlers, which write the settings file, do not run for
        // values that came from it.
        QSignalBlocker b1(DirectionalLightBar), b2(AmbientLightBar);
        DirectionalLightBar->setValue(Config.DirectionalLight);
        AmbientLightBar->setValue(Config.AmbientLight);
    }
    const QColor explorer = FromColorRef(Config.ExplorerColor);
    QPalette tree = AExplorer->palette();
    tree.setColor(QPalette::Base, explorer);
    AExplorer->setPalette(tree);
    ApplyTexturesPageColor(PainelTexturas, Config.ExplorerColor);
    MTexture->menuAction()->setEnabled(false);
    miShowReflections->setChecked(Config.Reflections != 0);
    renderer_->imAntialias->setChecked(Config.Antialias != 0);
    viewModes_->SetViewMode(Config.ViewMode);
    // Animate Mode is switched off each time the configuration is applied, whatever was stored.
    Config.AnimateMode = 0;
    int enabled = 0;
    // Only 1, 2 or 4 views are accepted; any other stored count leaves the panels disabled as
    // built and the view menu unchanged. For example, 2 enables Painel1 and Painel2.
    if (Config.ViewCount == 1 || Config.ViewCount == 2 || Config.ViewCount == 4)
        enabled = Config.ViewCount;
    if (enabled) {
        for (int i = 0; i < 4; ++i)
            Paineis[i]->setEnabled(i < enabled);
        viewModes_->SetViewCount(enabled);
    }
    // The left page control keeps the width it had.
    const int total = std::max(Splitter1->width(), Config.ExplorerWidth + 100);
    QSignalBlocker b(Splitter1);
    Splitter1->setSizes({std::max<int>(Config.ExplorerWidth, 3), total - Config.ExplorerWidth});
}

void TMainWindow::WireViewEvents()
{
    Visual3dEvents& ev = Visual3d->events;
    ev.OnLeftDown = [this](CJanela3d* v, const ViewMouseMessage& m) { ViewLeftDown(v, m); };
    ev.OnRightDown = [this](CJanela3d* v, const ViewMouseMessage& m) { ViewRightDown(v, m); };
    ev.OnLeftUp = [this](CJanela3d* v, const ViewMouseMessage& m) { ViewLeftUp(v, m); };
    ev.OnRightUp = [this](CJanela3d* v, const ViewMouseMessage& m) { ViewRightUp(v, m); };
    ev.OnLeftDblClick = [this](CJanela3d* v, const ViewMouseMessage& m) { ViewDblClick(v, m); };
    // A right double click is handled the same way as a left one.
    ev.OnRightDblClick = [this](CJanela3d* v, const ViewMouseMessage& m) { ViewDblClick(v, m); };
    ev.OnMouseMove = [this](CJanela3d* v, const ViewMouseMessage& m) { ViewMouseMove(v, m); };
    ev.OnActiveView = [this](CJanela3d* v) { ViewActiveChange(v); };
    ev.OnDragOver = [this](CJanela3d* v, QObject* s, QObject* src, int x, int y, int st) {
        // The handler's answer tells the view whether the drag may drop there.
        return ViewDragOver(v, s, src, x, y, st);
    };
    ev.OnDragDrop = [this](CJanela3d* v, QObject* s, QObject* src, int x, int y) { ViewDragDrop(v, s, src, x, y); };
}

void TMainWindow::EnableStartBars()
{
    MenuBar->setEnabled(true);
    FileBar->setEnabled(true);
    EditBar->setEnabled(true);
}

// ---------------------------------------------------------------- first show

void TMainWindow::FormShow()
{
    if (Config.FsPath.empty()) {
        // On Yes, the splash is freed and the bars enabled before the folder detection runs. The
        // hook may be unset, and then nothing is detected. On No, or when the hook is unset, the
        // scan below runs with the empty path.
        if (MessageDlg(kFolderQuestion, MsgIcon::Warning, mbYes | mbNo) == mrYes) {
            Trace(1);
            Trace(2);
            FreeSplashWindow();
            Trace(3);
            Trace(4);
            EnableStartBars();
            if (ShellHooks.DetectSimulatorFolder)
                ShellHooks.DetectSimulatorFolder();
            Trace(5);
        }
    }
    Trace(6);
    Trace(7);
    // Raw 8-bit textures are read through the simulator's palette.
    if (Visual3d)
        Visual3d->SetPalette(palheta_aviao);
    Trace(8);
    // The rows are sized before the stored layout is restored. TabChange then records the tab,
    // sets the Edit button and saves the settings, and the scan shows its progress in the wait
    // window.
    docking_.ResizeToolbarRows();
    Trace(9);
    RestoreToolbarLayout();
    Trace(10);
    TabChange();
    Trace(11);
    ScanAircraft(AExplorer, Config.FsPath, Config.FsxLayout != 0, true, LoadingWndZeltan);
    Trace(12);
}

// ------------------------------------------------------------------ handlers

void TMainWindow::TabChange()
{
    // Every tab switch writes the settings file.
    Config.ActiveTab = Tab->currentIndex();
    UpdateEditButton();
    SaveSettingsFile();
}

void TMainWindow::UpdateEditButton()
{
    const bool thumbnail = TextureThumbnails && TextureThumbnails->TexturaSelecionada() >= 0;
    // The condition goes to textureEdit_ rather than straight to the button, so the edit link can
    // also hold the button off.
    textureEdit_.SetCondition(btEdit, AircraftOpen && Tab->currentIndex() == 1 && thumbnail);
}

void TMainWindow::Splitter1Moved()
{
    // Stores the tab widget's width, not the handle position; ApplyConfiguration reads it back as
    // the left pane's size.
    Config.ExplorerWidth = Tab->width();
    SaveSettingsFile();
}

namespace {
// A light bar moved: the level is its position / 101; stored, shown and written.
void ApplyLightBar(const QSlider* bar, int32_t& stored, void (Visual3dInterface::*set)(float))
{
    // Without a 3D system the bar's value is neither stored nor saved.
    if (!Visual3d)
        return;
    (Visual3d->*set)(bar->value() * 0.00990099f);
    stored = bar->value();
    RedrawView();
    SaveSettingsFile();
}
}  // namespace

void TMainWindow::AmbientLightBarChange()
{
    ApplyLightBar(AmbientLightBar, Config.AmbientLight, &Visual3dInterface::SetAmbientLight);
}

void TMainWindow::DirectionalLightBarChange()
{
    ApplyLightBar(DirectionalLightBar, Config.DirectionalLight, &Visual3dInterface::SetDirectionalLight);
}

void TMainWindow::AllObjectsClick()
{
    viewModes_->ShowParts(true);
    ShowAllParts = 1;
    RedrawView();
}

void TMainWindow::SelectedObjectsClick()
{
    viewModes_->ShowParts(false);
    ShowAllParts = 0;
    RedrawView();
}

void TMainWindow::ViewPanelTimer(int id)
{
    // Timer 1 steps the zoom repeat, and timer 2 samples the frame count. Timer 3 is killed after
    // its first tick, so it runs once; if FormShow has already freed the splash, that kill is all
    // it does.
    switch (id) {
    case 1:
        ZoomRepeatTick();
        break;
    case 2:
        FramesPerSecond = FrameCount;
        FrameCount = 0;
        break;
    case 3:
        if (SplashWindow) {
            FreeSplashWindow();
            EnableStartBars();
        }
        BaseJanelas->KillTimer(3);
        break;
    default:
        break;
    }
}

void TMainWindow::DisplayChanged(int bitsPerPixel)
{
    RedrawView();
    // The warning comes on every display change below 16 bits, not only the first.
    if (bitsPerPixel < 16)
        MessageDlg(kColourDepthWarning, MsgIcon::Warning, mbOK);
}

void TMainWindow::SettingChanged()
{
    MainMenu->setFont(GetMenuFont());
    // The tool bar rows are not resized here; the update paints BaseJanelas, and its onPaint does
    // the resize.
    MenuFontChanged = 1;
    BaseJanelas->update();
}

void TMainWindow::ExitSizeMove()
{
    if (!Visual3d)
        return;
    // The device is made anew at the panel's current size, with the renderer chosen in the menu.
    Visual3d->RecreateDevice(BaseJanelas->width(), BaseJanelas->height(), renderer_->HardwareChosen());
    RedrawView();
}

void TMainWindow::StartAutoSave()
{
    // Any running autosave timer is stopped first, so a restart never leaves two running.
    StopAutoSave();
    const int interval = SaveFlow::AutoSaveInterval(Config.AutoSaveMinutes);
    if (interval <= 0)
        return;  // no interval: no autosave
    saveFlow_.StartAutoSaveTimer(this, interval, [this] { AutoSaveTimer(); });
}

void TMainWindow::StopAutoSave() { saveFlow_.StopAutoSaveTimer(); }

void TMainWindow::StopTimersAndSave()
{
    // Stops the zoom repeat and the frame-rate sample along with idle redraw, then writes the
    // settings.
    BaseJanelas->KillTimer(1);
    BaseJanelas->KillTimer(2);
    SetIdleRedraw(false);
    SaveSettingsFile();
}

void TMainWindow::Exit1Click() { close(); }

void TMainWindow::ShowAbout()
{
    TAboutBox* box = AboutBox;
    std::unique_ptr<TAboutBox> own;
    // Without the global About box a temporary one is made, and it is destroyed when exec returns.
    if (!box) {
        own = std::make_unique<TAboutBox>();
        box = own.get();
    }
    box->FillTexts();
    box->setEnabled(true);
    if (BeforeModalMessage)
        BeforeModalMessage();
    box->exec();
}

// ---------------------------------------------------------------- the close

void TMainWindow::closeEvent(QCloseEvent* e)
{
    // Once a close has got through, any later close event is accepted at once.
    if (closing_) {
        e->accept();
        return;
    }
    if (AircraftOpen)
        CloseAircraft();
    // CloseAircraft may leave the aircraft open, so the flag is checked again after it.
    if (AircraftOpen) {
        // The aircraft stayed open (the question was cancelled, a save failed): so does
        // the window.
        e->ignore();
        return;
    }
    StopAutoSave();
    FreeAircraftList();
    for (int i = 0; i < kToolbarCount; ++i) {
        ToolbarPlacement& p = Config.Toolbars[i];
        TMyCustomDockForm* host = docking_.HostOf(i);
        // Only floating bars have their placement taken. For example, a host at 100,50 that is 200
        // by 30 stores Left 100, Top 50, right 300, bottom 80.
        if (p.DockSite == kDockFloating && host) {
            // The frame's position and the client's size, as the bar was floated.
            p.Left = host->pos().x();
            p.Top = host->pos().y();
            p.WidthOrRight = p.Left + host->width();
            p.HeightOrBottom = p.Top + host->height();
        }
    }
    // The settings are saved after the placements have been recorded, so they reach the file.
    StopTimersAndSave();
    closing_ = true;
    e->accept();
    docking_.HideForms();
    // The 3D system is released here, so the destructor later finds Visual3d null and skips
    // RemoveModel.
    Visual3d = nullptr;
    visual3d_.reset();
    RequestTerminate(kExitOk);
}

bool TMainWindow::event(QEvent* e)
{
    // A font or theme change re-reads the menu font and schedules the tool bar rows to be resized.
    if (e->type() == QEvent::ApplicationFontChange || e->type() == QEvent::ThemeChange)
        SettingChanged();
    return QMainWindow::event(e);
}

void TMainWindow::moveEvent(QMoveEvent* e)
{
    QMainWindow::moveEvent(e);
    // A move or resize of the window is passed to the view timers.
    viewTimers_.WindowMovedOrResized();
}

void TMainWindow::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    viewTimers_.WindowMovedOrResized();
}
