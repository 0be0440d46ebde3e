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
bool EditingTexture = false;
QTreeWidget* AircraftTree = nullptr;
int32_t FrameCount = 0;
int32_t FramesPerSecond = 0;
uint8_t DayLighting = 1;
uint8_t ShowAllParts = 1;
uint8_t MenuFontChanged = 1;

namespace {

const char* const kFloatingCaptions[kToolbarCount] = {"Main Menu", "File Bar", "Edit Bar", "Zoom Bar",
                                                      "Environment Bar"};
// Room the window manager takes in a tool window's title bar for its buttons and margins.
constexpr int kCaptionButtonsWidth = 72;
const char* const kFormCaptions[kToolbarCount] = {"Main Menu", "File", "Edit", "Zoom", "Environment"};
const char* const kFolderQuestion =
    "Tintora needs to know the path to your Flight Simulator's main folder. Would you like to select the folder "
    "now?";
const char* const kColourDepthWarning =
    "Please, configure your screen colors at least 16 bit to avoid problems with Tintora.";

QColor FromColorRef(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

void Trace(int n) { DebugLog::Printf("Ponto %d", n); }

// Saves the settings file; a failure is told once, until a save succeeds again.
void SaveSettings()
{
    const ConfigSaveResult r = SaveConfiguration();
    if (!r.report.empty())
        MessageDlg(r.report, MsgIcon::Error, mbOK);
}

// A stored rectangle that lies on no screen is moved onto the nearest one, so that
// a floating bar (the Main Menu bar above all) can always be reached.
QRect OntoAScreen(const QRect& r)
{
    const auto screens = QGuiApplication::screens();
    for (QScreen* s : screens)
        if (s->availableGeometry().intersected(r).width() >= 16 && s->availableGeometry().intersected(r).height() >= 8)
            return r;
    QScreen* s = QGuiApplication::primaryScreen();
    if (!s)
        return r;
    QRect a = s->availableGeometry();
    QRect out = r;
    out.setWidth(std::min(r.width(), a.width()));
    out.setHeight(std::min(r.height(), a.height()));
    int x = std::clamp(r.x(), a.left(), a.right() - out.width() + 1);
    int y = std::clamp(r.y(), a.top(), a.bottom() - out.height() + 1);
    out.moveTo(x, y);
    return out;
}

// The grip of a floating tool bar's window.
class TDockGrip : public QWidget {
public:
    explicit TDockGrip(QWidget* parent) : QWidget(parent)
    {
        setFixedWidth(9);
        setCursor(Qt::SizeAllCursor);
        setToolTip("Drag onto the tool bar area to dock");
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QColor light = palette().color(QPalette::Light);
        const QColor dark = palette().color(QPalette::Dark);
        for (int y = 4; y + 2 < height() - 2; y += 3) {
            p.setPen(dark);
            p.drawPoint(3, y);
            p.drawPoint(6, y);
            p.setPen(light);
            p.drawPoint(4, y + 1);
            p.drawPoint(7, y + 1);
        }
    }
};

}  // namespace

QFont GetMenuFont()
{
    QFont f = QApplication::font("QMenu");
    return f;
}

int RedrawView()
{
    if (!Visual3d)
        return 0;
    SceneDrawSettings.dayLighting = DayLighting != 0;
    SceneDrawSettings.showAllParts = ShowAllParts != 0;
    SceneDrawSettings.reflections = Config.Reflections != 0;
    ++FrameCount;
    if (Config.AnimateMode)
        Visual3d->SetOverlayText(2, 0, std::to_string(FramesPerSecond) + " fps", true);
    Visual3d->RenderAll();
    return 1;
}

// ---------------------------------------------------------------- TViewPanel

TViewPanel::TViewPanel(QWidget* parent) : QFrame(parent)
{
    setObjectName("BaseJanelas");
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
}

void TViewPanel::SetTimer(int id, int milliseconds)
{
    KillTimer(id);
    timers_[id] = startTimer(std::max(milliseconds, 0), Qt::PreciseTimer);
}

void TViewPanel::KillTimer(int id)
{
    auto it = timers_.find(id);
    if (it == timers_.end())
        return;
    killTimer(it->second);
    timers_.erase(it);
}

void TViewPanel::timerEvent(QTimerEvent* e)
{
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
    if (onPaint)
        onPaint();
    QFrame::paintEvent(e);
}

void TViewPanel::resizeEvent(QResizeEvent* e)
{
    QFrame::resizeEvent(e);
    if (onResize)
        onResize();
}

// ---------------------------------------------------------- TMyCustomDockForm

TMyCustomDockForm::TMyCustomDockForm(TMainWindow* owner, int index)
    : QWidget(owner, Qt::Tool), owner_(owner), index_(index)
{
    setObjectName(QString("FloatingForm%1").arg(index));
    if (index == kMainMenuBar) {
        // The Main Menu bar cannot be closed: its window has no close box.
        setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    }
    setWindowTitle(kFloatingCaptions[index]);
    // Wide enough for the whole caption beside the title bar's buttons, however narrow
    // the bar inside.
    setMinimumWidth(QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(windowTitle()) +
                    kCaptionButtonsWidth);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    grip_ = new TDockGrip(this);
    grip_->installEventFilter(this);
    layout->addWidget(grip_);
}

void TMyCustomDockForm::Embed(QToolBar* bar)
{
    bar_ = bar;
    layout()->addWidget(bar);
    bar->show();
}

QToolBar* TMyCustomDockForm::Release()
{
    QToolBar* b = bar_;
    if (b)
        layout()->removeWidget(b);
    bar_ = nullptr;
    hide();
    return b;
}

void TMyCustomDockForm::DoClose(QCloseEvent* e)
{
    if (index_ == kMainMenuBar) {
        e->ignore();
        return;
    }
    e->accept();
    owner_->FloatingFormClosed(index_);
}

void TMyCustomDockForm::closeEvent(QCloseEvent* e) { DoClose(e); }

void TMyCustomDockForm::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F1 && bar_) {
        OpenHelpContext(bar_->property("helpContext").toInt());
        return;
    }
    QWidget::keyPressEvent(e);
}

bool TMyCustomDockForm::eventFilter(QObject* o, QEvent* e)
{
    if (o != grip_)
        return false;
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() == Qt::LeftButton) {
            dragging_ = true;
            dragOffset_ = me->globalPosition().toPoint() - pos();
        }
        return true;
    }
    case QEvent::MouseMove:
        if (dragging_)
            move(static_cast<QMouseEvent*>(e)->globalPosition().toPoint() - dragOffset_);
        return true;
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(e);
        if (dragging_ && me->button() == Qt::LeftButton) {
            dragging_ = false;
            int site = owner_->DockSiteAt(me->globalPosition().toPoint());
            if (site >= 0)
                owner_->DockToolbar(index_, site);
        }
        return true;
    }
    default:
        return false;
    }
}

// ---------------------------------------------------------------- TMainWindow

TMainWindow::TMainWindow(MainWindowOptions options) : options_(options)
{
    setObjectName("MainWindow");
    setWindowTitle("TINTORA");
    BuildMenus();
    BuildToolbars();
    BuildClientArea();
    SetCaptions();
    WireCatalogue(this);
    WireOptions(this);
    WireTreeMenu(this);
    BuildTexturesPage();
    WireHelp(this);
    WireOpenAndView();
    WireSaveCommands();
    WireViewCommands();
    SaveTable = &AircraftTextures;
    sizeMoveSettle_.setSingleShot(true);
    connect(&sizeMoveSettle_, &QTimer::timeout, this, &TMainWindow::ExitSizeMove);
}

TMainWindow::~TMainWindow()
{
    UnwireOptions(this);
    delete TextureThumbnails;
    TextureThumbnails = nullptr;
    if (AircraftOpen || Scene.MeshCount() > 0 || AircraftTextures.TextureCount() > 0) {
        if (Visual3d == visual3d_.get() && Visual3d)
            Visual3d->RemoveModel();
        ReleaseScene(Scene, AircraftTextures);
        AircraftOpen = false;
    }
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
    MTexture->menuAction()->setVisible(false);

    MainRender = MainMenu->addMenu("&Renderer");
    MainRender->setObjectName("MainRender");
    Software = checkable(item(MainRender, "Software", "&Software"), false);
    Hardware = checkable(item(MainRender, "Hardware", "&Hardware"), true);
    MainRender->addSeparator();
    imAntialias = checkable(item(MainRender, "imAntialias", "&Antialias"), false);
    imAntialias->setVisible(false);

    Show = MainMenu->addMenu("&View");
    Show->setObjectName("Show");
    SelectedObjects = checkable(item(Show, "SelectedObjects", "&Only Selected Part"), false);
    AllObjects = checkable(item(Show, "AllObjects", "&All Parts"), false);
    connect(SelectedObjects, &QAction::triggered, this, &TMainWindow::SelectedObjectsClick);
    connect(AllObjects, &QAction::triggered, this, &TMainWindow::AllObjectsClick);
    Show->addSeparator();
    miExterno = checkable(item(Show, "miExterno", "E&xternal View"), false);
    miVCockpit = checkable(item(Show, "miVCockpit", "Virtual &Cockpit"), false);
    Show->addSeparator();
    miShowReflections = checkable(item(Show, "miShowReflections", "&Reflections"), false);
    N3DWindows1 = Show->addMenu("&3D windows");
    N3DWindows1->setObjectName("N3DWindows1");
    N3DWindows1->menuAction()->setObjectName("N3DWindows1");
    OneView = checkable(item(N3DWindows1, "OneView", "&1 view"), false);
    TwoViews = checkable(item(N3DWindows1, "TwoViews", "&2 views"), false);
    FourViews = checkable(item(N3DWindows1, "FourViews", "&4 views"), false);
    Show->addSeparator();
    ShowEditBar = checkable(item(Show, "ShowEditBar", "&Edit Bar"), true);
    ShowEnvironmentBar = checkable(item(Show, "ShowEnvironmentBar", "En&vironment Bar"), true);
    ShowFileBar = checkable(item(Show, "ShowFileBar", "&File Bar"), true);
    ShowZoomBar = checkable(item(Show, "ShowZoomBar", "&Zoom Bar"), true);
    connect(ShowFileBar, &QAction::triggered, this, [this] { ShowBarClick(kFileBar); });
    connect(ShowEditBar, &QAction::triggered, this, [this] { ShowBarClick(kEditBar); });
    connect(ShowZoomBar, &QAction::triggered, this, [this] { ShowBarClick(kZoomBar); });
    connect(ShowEnvironmentBar, &QAction::triggered, this, [this] { ShowBarClick(kEnvironmentBar); });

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

    for (QMenu* m : {File1, Edit, MTexture, MainRender, Show, MainOptions, Help1})
        m->menuAction()->setObjectName(m->objectName());

    // The aircraft tree's menu, shown by code.
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName("PopupMenu");
    auto treeItem = [this](const char* name, const char* caption, const QKeySequence& key = {}) {
        QAction* a = PopupMenu->addAction(caption);
        a->setObjectName(name);
        if (!key.isEmpty())
            a->setShortcut(key);
        return a;
    };
    miReloadAircraft = treeItem("miReloadAircraft", "Reload &Aircraft", QKeySequence(Qt::Key_F4));
    miCreateNewVariation = treeItem("miCreateNewVariation", "&Create New Variation");
    miCreateNewVariation->setEnabled(false);
    miDeleteVariation = treeItem("miDeleteVariation", "&Delete Variation");
    miProperties = treeItem("miProperties", "&Properties", QKeySequence(Qt::Key_F8));
    PopupMenu->addSeparator();
    RefreshList1 = treeItem("RefreshList1", "&Refresh List", QKeySequence(Qt::Key_F5));
    ExpandTree = treeItem("ExpandTree", "&Expand");
    PopupMenu->addSeparator();
    miEditTexturePart = treeItem("miEditTexturePart", "Edit &Texture");
}

void TMainWindow::BuildToolbars()
{
    auto makeBar = [this](const char* name, int tag) {
        auto* tb = new QToolBar(kFormCaptions[tag], this);
        tb->setObjectName(name);
        tb->setProperty("Tag", tag);
        tb->setMovable(true);
        tb->setFloatable(true);
        tb->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
        tb->setIconSize(QSize(16, 16));
        tb->installEventFilter(this);
        bars_[tag] = tb;
        return tb;
    };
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
    tbZoom->setRange(-1000, 1000);
    tbZoom->setPageStep(1);
    tbZoom->setTickInterval(50);
    tbZoom->setTickPosition(QSlider::NoTicks);
    tbZoom->setFixedWidth(110);
    ZoomBar->addWidget(tbZoom);

    EnvironmentBar = makeBar("EnvironmentBar", kEnvironmentBar);
    DayNight = new QActionGroup(this);
    DayNight->setExclusive(true);
    tbDay = button(EnvironmentBar, "tbDay", "day");
    tbNight = button(EnvironmentBar, "tbNight", "night");
    for (QAction* a : {tbDay, tbNight}) {
        a->setCheckable(true);
        DayNight->addAction(a);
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
    connect(AmbientLightBar, &QSlider::valueChanged, this, &TMainWindow::AmbientLightBarChange);
    connect(DirectionalLightBar, &QSlider::valueChanged, this, &TMainWindow::DirectionalLightBarChange);

    // The form's own arrangement, until the stored layout is restored at the first show.
    addToolBar(Qt::TopToolBarArea, MenuBar);
    addToolBar(Qt::TopToolBarArea, EnvironmentBar);
    addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, FileBar);
    addToolBar(Qt::TopToolBarArea, ZoomBar);
    addToolBar(Qt::TopToolBarArea, EditBar);

    // Disabled until the splash window is gone.
    MenuBar->setEnabled(false);
    FileBar->setEnabled(false);
    EditBar->setEnabled(false);
}

void TMainWindow::BuildClientArea()
{
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName("Splitter1");
    Splitter1->setHandleWidth(2);
    Splitter1->setOpaqueResize(true);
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

    BaseJanelas = new TViewPanel(nullptr);
    for (int i = 0; i < 4; ++i) {
        auto* w = new QWidget(BaseJanelas);
        w->setObjectName(QString("Painel%1").arg(i + 1));
        w->setEnabled(false);
        w->setCursor(Qt::ArrowCursor);
        Paineis[i] = w;
    }
    Painel1 = Paineis[0];
    Painel2 = Paineis[1];
    Painel3 = Paineis[2];
    Painel4 = Paineis[3];
    BaseJanelas->onTimer = [this](int id) { ViewPanelTimer(id); };
    BaseJanelas->onPaint = [this] {
        if (MenuFontChanged) {
            ResizeToolbarRows();
            MenuFontChanged = 0;
        }
    };
    BaseJanelas->onResize = [this] { BaseJanelasResize(); };  // the views follow the 3D area's size

    Splitter1->addWidget(Tab);
    Splitter1->addWidget(BaseJanelas);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({257, 800});
    connect(Splitter1, &QSplitter::splitterMoved, this, &TMainWindow::Splitter1Moved);
    connect(Tab, &QTabWidget::currentChanged, this, &TMainWindow::TabChange);
    setCentralWidget(Splitter1);
}

void TMainWindow::SetCaptions()
{
    Tab->setTabText(0, "Aircraft");
    Tab->setTabText(1, "Textures");
    const std::pair<QAction*, const char*> hints[] = {
        {ToolButton6, "Close"},         {SaveFile, "Save"},         {btCreateNewVariation, "Create a new variation"},
        {btEdit, "Edit Texture"},       {ToolButton12, "Undo"},     {ToolButton18, "Options"},
        {btHelp, "Help contents"},      {ToolButton13, "Zoom In"},  {ToolButton14, "Zoom Out"},
        {ToolButton15, "Locate aircraft"}, {tbDay, "Day"},          {tbNight, "Night"},
    };
    for (const auto& [a, text] : hints) {
        a->setText(text);
        a->setToolTip(text);
    }
    tbZoom->setToolTip("Zoom Level");
    AmbientLightBar->setToolTip("Ambient light");
    DirectionalLightBar->setToolTip("Directional light");
    for (int i = 0; i < kToolbarCount; ++i)
        bars_[i]->setWindowTitle(kFormCaptions[i]);
}

int TMainWindow::BarIndex(const QObject* bar) const
{
    for (int i = 0; i < kToolbarCount; ++i)
        if (bars_[i] == bar)
            return i;
    return -1;
}

QAction* TMainWindow::ShowItem(int index) const
{
    switch (index) {
    case kFileBar: return ShowFileBar;
    case kEditBar: return ShowEditBar;
    case kZoomBar: return ShowZoomBar;
    case kEnvironmentBar: return ShowEnvironmentBar;
    default: return nullptr;
    }
}

// ------------------------------------------------------------------ creation

bool TMainWindow::FormCreate()
{
    MainWindow = this;
    SetCaptions();
    for (int i = 0; i < kToolbarCount; ++i)
        bars_[i]->setProperty("Tag", i);
    MainMenu->setFont(GetMenuFont());
    // Floating-point faults give infinities and NaNs rather than traps.
    fedisableexcept(FE_ALL_EXCEPT);

    bool ok = true;
    InitialiseMainWindow(ok);
    if (!ok)
        return false;

    ApplicationExceptionHandler = AppException;
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive)
            WhenEditorIdle(reloadWaiting_, [this] { ReloadOutsideEditorBitmap(); });
    });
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
        while (t.elapsed() < options_.splashWaitMilliseconds) {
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
    std::setlocale(LC_NUMERIC, "C");
    LoadProgramCursors();
    if (!StartupConfiguration())
        MessageDlg(kConfigInvalidWarning, MsgIcon::Warning, mbOK);
    ApplyConfiguration();

    visual3d_ = CreateVisual3d();
    Visual3d = visual3d_.get();
    bool hardware = Hardware->isChecked();
    std::string picture = Config.UseBitmap ? Config.BackgroundBitmap : std::string();
    int error = Visual3d->Init3DSystem(hardware, Config.BackgroundColor, BaseJanelas, picture);
    if (error != 0) {
        if (SplashWindow)
            SplashWindow->SendBehind();
        ErrorBox("DirectX Error", Visual3dErrorText(error));
        RequestTerminate(kExit3dFailed);
        Visual3d = nullptr;
        visual3d_.reset();
        ok = false;
        return;
    }

    {
        QSignalBlocker block(Tab);
        Tab->setCurrentIndex(0);
    }
    Hardware->setChecked(hardware);
    if (!hardware) {
        Hardware->setEnabled(false);
        Software->setChecked(true);
        miShowReflections->setEnabled(false);
        Config.Reflections = 0;
    }
    WireViewEvents();
    Visual3d->SetDither(hardware);
    Visual3d->SetTextureQuality(hardware ? 5 : 0);
    Visual3d->SetCameraPosition(-100, 0, 0, nullptr);
    Visual3d->SetCameraOrientation(0, 0, 0, 0, 1, 0, nullptr);
    AmbientLightBarChange();
    DirectionalLightBarChange();
    AircraftTree = AExplorer;
    if (Config.AutoSave)
        StartAutoSave();
    AllObjectsClick();
}

void TMainWindow::ApplyTexturesPageColor(uint32_t colorRef)
{
    const QColor colour = FromColorRef(colorRef);
    QPalette thumbs = PainelTexturas->palette();
    thumbs.setColor(QPalette::Window, colour);
    thumbs.setColor(QPalette::Base, colour);
    PainelTexturas->setPalette(thumbs);
    // The viewport paints the page's background behind the thumbnails.
    PainelTexturas->viewport()->setAutoFillBackground(true);
    PainelTexturas->viewport()->setPalette(thumbs);
    PainelTexturas->viewport()->update();
}

void TMainWindow::ApplyConfiguration()
{
    {
        QSignalBlocker b1(DirectionalLightBar), b2(AmbientLightBar);
        DirectionalLightBar->setValue(Config.DirectionalLight);
        AmbientLightBar->setValue(Config.AmbientLight);
    }
    const QColor explorer = FromColorRef(Config.ExplorerColor);
    QPalette tree = AExplorer->palette();
    tree.setColor(QPalette::Base, explorer);
    AExplorer->setPalette(tree);
    ApplyTexturesPageColor(Config.ExplorerColor);
    MTexture->menuAction()->setEnabled(false);
    miShowReflections->setChecked(Config.Reflections != 0);
    imAntialias->setChecked(Config.Antialias != 0);
    if (Config.ViewMode == kViewVirtualCockpit) {
        miVCockpit->setChecked(true);
        miExterno->setChecked(false);
    } else if (Config.ViewMode == kViewExternal) {
        miExterno->setChecked(true);
        miVCockpit->setChecked(false);
    }
    Config.AnimateMode = 0;
    int enabled = 0;
    if (Config.ViewCount == 1 || Config.ViewCount == 2 || Config.ViewCount == 4)
        enabled = Config.ViewCount;
    if (enabled) {
        for (int i = 0; i < 4; ++i)
            Paineis[i]->setEnabled(i < enabled);
        OneView->setChecked(enabled == 1);
        TwoViews->setChecked(enabled == 2);
        FourViews->setChecked(enabled == 4);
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
    ev.OnRightDblClick = [this](CJanela3d* v, const ViewMouseMessage& m) { ViewDblClick(v, m); };
    ev.OnMouseMove = [this](CJanela3d* v, const ViewMouseMessage& m) { ViewMouseMove(v, m); };
    ev.OnActiveView = [this](CJanela3d* v) { ViewActiveChange(v); };
    ev.OnDragOver = [this](CJanela3d* v, QObject* s, QObject* src, int x, int y, int st) {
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
    ResizeToolbarRows();
    Trace(9);
    RestoreToolbarLayout();
    Trace(10);
    TabChange();
    Trace(11);
    ScanAircraft(AExplorer, Config.FsPath, Config.FsxLayout != 0, true, LoadingWndZeltan);
    Trace(12);
}

// ---------------------------------------------------------------- tool bars

void TMainWindow::ResizeToolbarRows()
{
    const int h = MenuBar->sizeHint().height();
    for (int i = kFileBar; i <= kEnvironmentBar; ++i)
        bars_[i]->setFixedHeight(h);
}

TMyCustomDockForm* TMainWindow::HostOf(int index) const
{
    TMyCustomDockForm* host = hosts_[index];
    return host && host->bar() == bars_[index] ? host : nullptr;
}

void TMainWindow::TakeBarOut(int index)
{
    if (TMyCustomDockForm* host = HostOf(index)) {
        host->Release();
        return;
    }
    QToolBar* tb = bars_[index];
    if (toolBarArea(tb) != Qt::NoToolBarArea)
        removeToolBar(tb);
}

void TMainWindow::RestoreToolbarLayout()
{
    layoutRestored_ = false;
    for (int i = 0; i < kToolbarCount; ++i) {
        TakeBarOut(i);
        bars_[i]->setWindowTitle(kFloatingCaptions[i]);
    }
    // Docked bars: rows and order within a row as they were.
    for (int site : {kDockUpper, kDockLower}) {
        std::vector<int> order;
        for (int i = 0; i < kToolbarCount; ++i)
            if (Config.Toolbars[i].DockSite == site)
                order.push_back(i);
        std::stable_sort(order.begin(), order.end(), [](int a, int b) {
            const auto &pa = Config.Toolbars[a], &pb = Config.Toolbars[b];
            return pa.Top != pb.Top ? pa.Top < pb.Top : pa.Left < pb.Left;
        });
        const Qt::ToolBarArea area = site == kDockUpper ? Qt::TopToolBarArea : Qt::BottomToolBarArea;
        const int rowTolerance = std::max(4, MenuBar->sizeHint().height() / 2);
        bool first = true;
        int rowTop = 0;
        for (int i : order) {
            const int top = Config.Toolbars[i].Top;
            if (!first && std::abs(top - rowTop) > rowTolerance)
                addToolBarBreak(area);
            if (first || std::abs(top - rowTop) > rowTolerance)
                rowTop = top;
            first = false;
            addToolBar(area, bars_[i]);
            bars_[i]->setVisible(true);
        }
    }
    for (int i = 0; i < kToolbarCount; ++i) {
        const ToolbarPlacement& p = Config.Toolbars[i];
        if (p.DockSite == kDockFloating)
            FloatToolbar(i, QRect(p.Left, p.Top, p.WidthOrRight - p.Left, p.HeightOrBottom - p.Top));
    }
    for (int i = kFileBar; i <= kEnvironmentBar; ++i) {
        const bool visible = Config.Toolbars[i].Visible != 0;
        if (TMyCustomDockForm* host = HostOf(i))
            host->setVisible(visible);
        else
            bars_[i]->setVisible(visible);
        ShowItem(i)->setChecked(visible);
    }
    if (TMyCustomDockForm* host = HostOf(kMainMenuBar))
        host->show();
    else
        MenuBar->setVisible(true);
    ResizeToolbarRows();
    layoutRestored_ = true;
    for (int i = 0; i < kToolbarCount; ++i)
        RecordDockedPlacement(i);
}

void TMainWindow::FloatToolbar(int index, const QRect& requested)
{
    QToolBar* tb = bars_[index];
    const bool wasHidden = tb->isHidden() && !HostOf(index);
    TakeBarOut(index);
    if (!hosts_[index])
        hosts_[index] = new TMyCustomDockForm(this, index);
    TMyCustomDockForm* host = hosts_[index];
    host->Embed(tb);
    QRect r = requested;
    if (r.width() < 1 || r.height() < 1)
        r.setSize(host->sizeHint());
    host->layout()->activate();
    r.setSize(r.size().expandedTo(host->minimumSizeHint()));  // never below what the bar needs
    host->resize(r.size());
    r = OntoAScreen(r);
    host->move(r.topLeft());
    ToolbarPlacement& p = Config.Toolbars[index];
    p.DockSite = kDockFloating;
    p.Left = r.left();
    p.Top = r.top();
    p.WidthOrRight = r.left() + r.width();
    p.HeightOrBottom = r.top() + r.height();
    if (!wasHidden && (index == kMainMenuBar || p.Visible))
        host->show();
}

void TMainWindow::DockToolbar(int index, int site)
{
    QToolBar* tb = bars_[index];
    TakeBarOut(index);
    addToolBar(site == kDockLower ? Qt::BottomToolBarArea : Qt::TopToolBarArea, tb);
    tb->setVisible(true);
    Config.Toolbars[index].DockSite = site;
    if (index != kMainMenuBar)
        tb->setFixedHeight(MenuBar->sizeHint().height());
    QTimer::singleShot(0, this, [this, index] { RecordDockedPlacement(index); });
}

int TMainWindow::DockSiteAt(const QPoint& globalPos) const
{
    if (!frameGeometry().contains(globalPos))
        return -1;
    const QWidget* cw = centralWidget();
    const QRect client(cw->mapToGlobal(QPoint(0, 0)), cw->size());
    constexpr int kReach = 8;  // a drop just inside the client area still docks
    if (globalPos.y() < client.top() + kReach)
        return kDockUpper;
    if (globalPos.y() > client.bottom() - kReach)
        return kDockLower;
    return -1;
}

void TMainWindow::RecordDockedPlacement(int index)
{
    if (!layoutRestored_)
        return;
    QToolBar* tb = bars_[index];
    if (tb->isWindow() || tb->parentWidget() != this)
        return;
    const Qt::ToolBarArea area = toolBarArea(tb);
    int site;
    int areaTop;
    if (area == Qt::TopToolBarArea) {
        site = kDockUpper;
        areaTop = 0;
    } else if (area == Qt::BottomToolBarArea) {
        site = kDockLower;
        areaTop = centralWidget()->geometry().bottom() + 1;
    } else {
        return;
    }
    ToolbarPlacement& p = Config.Toolbars[index];
    p.DockSite = site;
    p.Left = std::max(0, tb->x());
    p.Top = std::max(0, tb->y() - areaTop);
    p.WidthOrRight = std::max(1, tb->width());
    p.HeightOrBottom = std::max(1, tb->height());
}

void TMainWindow::CheckFloatAfterDrag(int index)
{
    QToolBar* tb = bars_[index];
    if (tb->parentWidget() == this && tb->isWindow()) {
        // Dropped outside the tool bar areas: the bar floats in its own window there.
        const QRect g = tb->geometry();
        FloatToolbar(index, QRect(g.topLeft(), QSize(g.width() + 9, g.height())));
    }
}

void TMainWindow::FloatingFormClosed(int index)
{
    if (index == kMainMenuBar)
        return;
    Config.Toolbars[index].Visible = 0;
    ShowItem(index)->setChecked(false);
}

void TMainWindow::ShowBarClick(int index)
{
    QToolBar* tb = bars_[index];
    TMyCustomDockForm* host = HostOf(index);
    const bool visible = host ? host->isHidden() : tb->isHidden();
    if (host)
        host->setVisible(visible);
    else
        tb->setVisible(visible);
    ShowItem(index)->setChecked(visible);
    Config.Toolbars[index].Visible = visible ? 1 : 0;
    SaveSettings();
}

bool TMainWindow::eventFilter(QObject* o, QEvent* e)
{
    const int index = BarIndex(o);
    if (index < 0)
        return QMainWindow::eventFilter(o, e);
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() == Qt::LeftButton)
            pressPos_[index] = me->globalPosition().toPoint();
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() == Qt::LeftButton &&
            (me->globalPosition().toPoint() - pressPos_[index]).manhattanLength() >= QApplication::startDragDistance())
            QTimer::singleShot(0, this, [this, index] { CheckFloatAfterDrag(index); });
        break;
    }
    case QEvent::Move:
    case QEvent::Resize:
        RecordDockedPlacement(index);
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(o, e);
}

// ------------------------------------------------------------------ handlers

void TMainWindow::TabChange()
{
    Config.ActiveTab = Tab->currentIndex();
    UpdateEditButton();
    SaveSettings();
}

void TMainWindow::UpdateEditButton()
{
    const bool thumbnail = TextureThumbnails && TextureThumbnails->TexturaSelecionada() >= 0;
    btEdit->setEnabled(AircraftOpen && !EditingTexture && Tab->currentIndex() == 1 && thumbnail);
}

void TMainWindow::Splitter1Moved()
{
    Config.ExplorerWidth = Tab->width();
    SaveSettings();
}

namespace {
// A light bar moved: the level is its position / 101; stored, shown and written.
void ApplyLightBar(const QSlider* bar, int32_t& stored, void (Visual3dInterface::*set)(float))
{
    if (!Visual3d)
        return;
    (Visual3d->*set)(bar->value() * 0.00990099f);
    stored = bar->value();
    RedrawView();
    SaveSettings();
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
    AllObjects->setChecked(true);
    SelectedObjects->setChecked(false);
    ShowAllParts = 1;
    RedrawView();
}

void TMainWindow::SelectedObjectsClick()
{
    SelectedObjects->setChecked(true);
    AllObjects->setChecked(false);
    ShowAllParts = 0;
    RedrawView();
}

void TMainWindow::ViewPanelTimer(int id)
{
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
    if (bitsPerPixel < 16)
        MessageDlg(kColourDepthWarning, MsgIcon::Warning, mbOK);
}

void TMainWindow::SettingChanged()
{
    MainMenu->setFont(GetMenuFont());
    MenuFontChanged = 1;
    BaseJanelas->update();
}

void TMainWindow::ExitSizeMove()
{
    if (!Visual3d)
        return;
    Visual3d->RecreateDevice(BaseJanelas->width(), BaseJanelas->height(), Hardware->isChecked());
    RedrawView();
}

void TMainWindow::StartAutoSave()
{
    StopAutoSave();
    const int interval = AutoSaveInterval(Config.AutoSaveMinutes);
    if (interval <= 0)
        return;  // no interval: no autosave
    autoSave_ = new QTimer(this);
    autoSave_->setObjectName("AutoSaveTimerObject");
    autoSave_->setInterval(interval);
    connect(autoSave_, &QTimer::timeout, this, &TMainWindow::AutoSaveTimer);
    autoSave_->start();
}

void TMainWindow::StopAutoSave()
{
    if (!autoSave_)
        return;
    autoSave_->stop();
    delete autoSave_;
    autoSave_ = nullptr;
}

void TMainWindow::StopTimersAndSave()
{
    BaseJanelas->KillTimer(1);
    BaseJanelas->KillTimer(2);
    SetIdleRedraw(false);
    SaveSettings();
}

void TMainWindow::SaveSettingsFile() { SaveSettings(); }

void TMainWindow::Exit1Click() { close(); }

void TMainWindow::ShowAbout()
{
    TAboutBox* box = AboutBox;
    std::unique_ptr<TAboutBox> own;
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
    if (closing_) {
        e->accept();
        return;
    }
    if (AircraftOpen)
        CloseAircraft();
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
        TMyCustomDockForm* host = HostOf(i);
        if (p.DockSite == kDockFloating && host) {
            // The frame's position and the client's size, as the bar was floated.
            p.Left = host->pos().x();
            p.Top = host->pos().y();
            p.WidthOrRight = p.Left + host->width();
            p.HeightOrBottom = p.Top + host->height();
        }
    }
    StopTimersAndSave();
    closing_ = true;
    e->accept();
    for (auto& host : hosts_)
        if (host)
            host->hide();
    Visual3d = nullptr;
    visual3d_.reset();
    RequestTerminate(kExitOk);
}

bool TMainWindow::event(QEvent* e)
{
    if (e->type() == QEvent::ApplicationFontChange || e->type() == QEvent::ThemeChange)
        SettingChanged();
    return QMainWindow::event(e);
}

void TMainWindow::moveEvent(QMoveEvent* e)
{
    QMainWindow::moveEvent(e);
    sizeMoveSettle_.start(options_.sizeMoveSettleMilliseconds);
}

void TMainWindow::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    sizeMoveSettle_.start(options_.sizeMoveSettleMilliseconds);
}
