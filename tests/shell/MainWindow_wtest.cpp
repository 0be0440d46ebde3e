#include "shell/MainWindow.h"

#include "model3d/ui/Visual3dStandIn.h"
#include "platform/AtomicFile.h"
#include "shell/About.h"
#include "shell/core/AircraftInfo.h"
#include "shell/Application.h"
#include "shell/OptionsCfg.h"
#include "shell/core/Config.h"
#include "shell/Splash.h"
#include "ShellTestSupport.h"
#include "textures/Eg_comv.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QSplitter>
#include <QTest>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

// Reads the whole file as raw bytes. If the file cannot be opened the stream supplies no
// characters, so the result is an empty string rather than an error.
std::string ReadText(const std::filesystem::path& p)
{
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Splits on newline with getline, so a final newline adds no empty entry and any carriage return
// stays at the end of its line.
std::vector<std::string> Lines(const std::string& s)
{
    std::vector<std::string> out;
    std::stringstream ss(s);
    std::string l;
    while (std::getline(ss, l))
        out.push_back(l);
    return out;
}

// Decodes the configuration file from disk. A wrong size is reported with EXPECT, not ASSERT, so
// the test goes on: a short file is zero-padded and a long one is cut to kConfigRecordSize before
// DecodeConfig sees it.
ConfigRecord ReadConfigFile(const std::filesystem::path& p)
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(ReadWholeFile(p, bytes));
    EXPECT_EQ(bytes.size(), kConfigRecordSize);
    std::array<uint8_t, kConfigRecordSize> raw{};
    // Copies no more than the array holds, so an oversized file cannot overrun raw.
    std::copy_n(bytes.begin(), std::min(bytes.size(), raw.size()), raw.begin());
    return DecodeConfig(raw);
}

// Each test gets its own program folder and message recorder. The window is held in a unique_ptr
// so a test can destroy and rebuild it to simulate another run.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Hooks are cleared so a lambda from an earlier test, which may capture that test's
        // locals, is never called again.
        ShellHooks = {};
        AircraftOpen = false;
        ResetTerminateRequest();
        Visual3dStandIn::Journal().clear();
        Visual3dStandIn::Install({});
        // The global record starts from defaults. ConfigLoaded false lets a test tell whether the
        // window really loaded a file.
        Config = DefaultConfig();
        ConfigLoaded = false;
    }
    void TearDown() override
    {
        // The window is destroyed before the splash and 3D factory are cleared. The same globals
        // as in SetUp are then reset, so a failing test leaves nothing behind for the next one.
        window.reset();
        FreeSplashWindow();
        SetVisual3dFactory({});
        ShellHooks = {};
        AircraftOpen = false;
        ResetTerminateRequest();
    }

    // A settings file as an earlier run left it.
    void WriteConfig(const std::function<void(ConfigRecord&)>& edit)
    {
        // The record is filled from defaults plus the edit and saved. It is then set back to
        // defaults, so the window under test can only get the edited values by reading the file.
        Config = DefaultConfig();
        edit(Config);
        ASSERT_TRUE(SaveConfiguration().ok);
        Config = DefaultConfig();
    }

    // With withSplash the splash exists and is visible before FormCreate runs, as at a real start.
    // The window is kept even when FormCreate fails, so tests can inspect what it left.
    TMainWindow& Create(bool withSplash = false)
    {
        if (withSplash) {
            SplashWindow = new TSplashWindow;
            SplashWindow->show();
        }
        // Each call replaces any earlier window; FormCreate's result goes to created instead of
        // being asserted, because some tests expect it to fail.
        window = std::make_unique<TMainWindow>(MainWindowOptions{0, 0});
        created = window->FormCreate();
        return *window;
    }

    // Start checks creation with EXPECT because it returns a reference. FormShow runs after
    // show(), in that order, for first-show tests.
    TMainWindow& Start(bool withSplash = false)
    {
        Create(withSplash);
        EXPECT_TRUE(created);
        window->show();
        window->FormShow();
        return *window;
    }

    // The journal from the first entry that begins with `from`.
    std::vector<std::string> JournalFrom(const std::string& from) const
    {
        const auto& j = Visual3dStandIn::Journal();
        for (size_t i = 0; i < j.size(); ++i)
            if (j[i].rfind(from, 0) == 0)
                return std::vector<std::string>(j.begin() + long(i), j.end());
        return {};
    }

    // The window's files, tintora.cfg and tintora.dbg, are reached through folder.File.
    ProgramFolderForTest folder;
    // Records each message box with its request and, through probe, the state at the moment it was
    // shown. It answers from the queued answers in order.
    MessageRecorder messages;
    std::unique_ptr<TMainWindow> window;
    bool created = false;
};

// ------------------------------------------------------------- creation

TEST_F(MainWindowTest, FreshStartWarnsWritesDefaultsAndStartsTheViewsInOrder)
{
    // The fresh folder holds no configuration file, so creation must warn, fall back to defaults
    // and still succeed.
    Create();
    ASSERT_TRUE(created);
    // Exactly one box: the configuration warning is the only message on a fresh start.
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].request.caption, "Warning");
    EXPECT_EQ(messages.boxes[0].request.text,
              "Configuration file invalid or not found.\nA configuration new file will be create with default values.");
    EXPECT_EQ(messages.boxes[0].request.buttons, unsigned(mbOK));
    EXPECT_FALSE(ConfigLoaded);

    // The full order of 3D calls at creation: initialisation, view creation, device settings,
    // camera, then each light followed by a render, and a final render.
    const std::vector<std::string> expected = {
        "Init3DSystem hw=1 bg=0x917546 pic=",
        "CreateViews 1",
        "SetDither 1",
        "SetTextureQuality 5",
        "SetCameraPosition -100 0 0",
        "SetCameraOrientation 0 0 0 0 1 0",
        "SetAmbientLight 0.7921",
        "RenderAll",
        "SetDirectionalLight 0.9901",
        "RenderAll",
        "RenderAll",
    };
    EXPECT_EQ(Visual3dStandIn::Journal(), expected);
    // The slider positions come from the default record; the light handlers are what wrote the
    // file read below.
    EXPECT_EQ(window->AmbientLightBar->value(), 80);
    EXPECT_EQ(window->DirectionalLightBar->value(), 100);
    EXPECT_TRUE(window->Painel1()->isEnabled());
    EXPECT_FALSE(window->Painel2()->isEnabled());
    EXPECT_TRUE(window->ViewModes().OneView->isChecked());
    EXPECT_TRUE(window->ViewModes().miExterno->isChecked());
    EXPECT_FALSE(window->ViewModes().miVCockpit->isChecked());
    EXPECT_TRUE(window->ViewModes().AllObjects->isChecked());
    // The default view shows all parts, so the global part flag is 1, and the global tree pointer
    // is the window's explorer.
    EXPECT_EQ(ShowAllParts, 1);
    EXPECT_EQ(AircraftTree, window->AExplorer);
    // Auto-save is off by default, so no timer object exists.
    EXPECT_EQ(window->AutoSaveTimerObject(), nullptr);

    // The light handlers wrote the record: a 1620-byte file with the expected signature.
    const ConfigRecord written = ReadConfigFile(folder.File("tintora.cfg"));
    // Signature is a character array compared up to its first NUL.
    EXPECT_EQ(std::string(written.Signature.data()), ConfigSignatureText());
    EXPECT_EQ(written.AmbientLight, 80);
}

TEST_F(MainWindowTest, RejectedConfigurationFilesGiveTheWarning)
{
    // Three files that must all be rejected: one byte short, one byte long, and the right size
    // with a foreign signature. Each must still let creation succeed after a single warning.
    struct Case { const char* what; std::function<void(const std::filesystem::path&)> make; };
    const Case cases[] = {
        {"1619 bytes", [](const std::filesystem::path& p) { std::ofstream(p, std::ios::binary) << std::string(1619, 'a'); }},
        {"1621 bytes", [](const std::filesystem::path& p) { std::ofstream(p, std::ios::binary) << std::string(1621, 'a'); }},
        {"wrong signature", [](const std::filesystem::path& p) {
             std::string b(1620, '\0');
             // Only the first 10 bytes change; the rest stay zero, so the size check passes and
             // only the signature differs.
             b.replace(0, 10, "NOTOURS.52");
             std::ofstream(p, std::ios::binary) << b;
         }},
    };
    for (const auto& c : cases) {
        c.make(folder.File("tintora.cfg"));
        // Boxes are cleared per case so Count sees only this creation's warning.
        messages.boxes.clear();
        Create();
        EXPECT_TRUE(created) << c.what;
        EXPECT_EQ(messages.Count("Configuration file invalid or not found."), 1) << c.what;
        // Each case overwrites the file, so defaults written by the previous creation do not carry
        // over into the next case.
        window.reset();
    }
}

TEST_F(MainWindowTest, StoredConfigurationIsApplied)
{
    // Every field here differs from the defaults, so each expectation below shows a value taken
    // from the file.
    WriteConfig([](ConfigRecord& c) {
        c.FsPath = "/sim";
        c.AmbientLight = 40;
        c.DirectionalLight = 60;
        c.ExplorerColor = 0x00336699;  // red 0x99, green 0x66, blue 0x33
        c.Reflections = 1;
        c.Antialias = 1;
        c.ViewMode = kViewVirtualCockpit;
        c.ViewCount = 4;
        c.AnimateMode = 1;
        c.AutoSave = 1;
        c.AutoSaveMinutes = 5;
        c.BackgroundColor = 0x00102030;
        c.UseBitmap = 1;
        c.BackgroundBitmap = "/pictures/sky.bmp";
    });
    Create();
    ASSERT_TRUE(created);
    // A valid file produces no message box at all.
    EXPECT_TRUE(messages.boxes.empty());
    EXPECT_TRUE(ConfigLoaded);
    EXPECT_EQ(window->AmbientLightBar->value(), 40);
    EXPECT_EQ(window->DirectionalLightBar->value(), 60);
    EXPECT_EQ(window->AExplorer->palette().color(QPalette::Base), QColor(0x99, 0x66, 0x33));
    EXPECT_TRUE(window->miShowReflections->isChecked());
    EXPECT_TRUE(window->Renderer().imAntialias->isChecked());
    EXPECT_TRUE(window->ViewModes().miVCockpit->isChecked());
    EXPECT_FALSE(window->ViewModes().miExterno->isChecked());
    // AnimateMode was stored as 1 but is expected back at 0 after creation, so animate mode does
    // not survive a restart.
    EXPECT_EQ(Config.AnimateMode, 0);
    // A view count of 4 enables every panel and checks FourViews in place of OneView.
    for (QWidget* p : window->Paineis)
        EXPECT_TRUE(p->isEnabled());
    EXPECT_TRUE(window->ViewModes().FourViews->isChecked());
    EXPECT_FALSE(window->ViewModes().OneView->isChecked());
    EXPECT_FALSE(window->MTexture->menuAction()->isEnabled());
    ASSERT_NE(window->AutoSaveTimerObject(), nullptr);
    // Minutes are turned into milliseconds: 5 × 60000 = 300000, and the timer is already running
    // after creation.
    EXPECT_EQ(window->AutoSaveTimerObject()->interval(), 5 * 60000);
    EXPECT_TRUE(window->AutoSaveTimerObject()->isActive());
    ASSERT_FALSE(Visual3dStandIn::Journal().empty());
    // The stored background colour and bitmap path reach the 3D initialisation, and the view count
    // reaches CreateViews.
    EXPECT_EQ(Visual3dStandIn::Journal()[0], "Init3DSystem hw=1 bg=0x102030 pic=/pictures/sky.bmp");
    EXPECT_EQ(Visual3dStandIn::Journal()[1], "CreateViews 4");
}

TEST_F(MainWindowTest, SoftwareDeviceTurnsReflectionsOff)
{
    WriteConfig([](ConfigRecord& c) { c.Reflections = 1; });
    Visual3dStandIn::Install({.initError = 0, .hardwareDevice = false});
    Create();
    ASSERT_TRUE(created);
    EXPECT_FALSE(window->Renderer().Hardware->isChecked());
    EXPECT_FALSE(window->Renderer().Hardware->isEnabled());
    EXPECT_TRUE(window->Renderer().Software->isChecked());
    EXPECT_FALSE(window->miShowReflections->isEnabled());
    // Without a hardware device, reflections are forced off in the record and their menu item is
    // disabled.
    EXPECT_EQ(Config.Reflections, 0);
    // Compared with a fresh hardware start, dither and texture quality both drop to 0.
    const auto tail = JournalFrom("SetDither");
    ASSERT_GE(tail.size(), 2u);
    EXPECT_EQ(tail[0], "SetDither 0");
    EXPECT_EQ(tail[1], "SetTextureQuality 0");
}

TEST_F(MainWindowTest, DirectXErrorEndsTheStartAndNothingElseRuns)
{
    // Auto-save is stored on so the test can show that its timer is never created once
    // initialisation fails.
    WriteConfig([](ConfigRecord& c) { c.AutoSave = 1; });
    Visual3dStandIn::Install({.initError = 9, .hardwareDevice = true});
    // The probe records whether the splash stays on top while the error box is shown; the box must
    // not be covered.
    messages.probe = [] {
        return std::vector<std::string>{SplashWindow && SplashWindow->StaysOnTop() ? "splash on top" : "splash behind"};
    };
    Create(true);
    // FormCreate reports failure, and the journal shows the 3D object destroyed straight after
    // initialisation, with nothing run in between.
    EXPECT_FALSE(created);
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].request.caption, "DirectX Error");
    EXPECT_EQ(messages.boxes[0].request.text, Visual3dErrorText(9) + "\r\n");
    EXPECT_EQ(messages.boxes[0].stateAtShow, std::vector<std::string>{"splash behind"});
    EXPECT_EQ(Visual3d, nullptr);
    EXPECT_TRUE(TerminateRequested());
    // Failure asks the application to end with the 3D-failure exit code instead of the normal one.
    EXPECT_EQ(TerminateCode(), kExit3dFailed);
    const std::vector<std::string> expected = {"Init3DSystem hw=1 bg=0x917546 pic=", "~Visual3d"};
    EXPECT_EQ(Visual3dStandIn::Journal(), expected);
    // No later setup ran: no auto-save timer, timer 3 never started, and no exception handler
    // installed.
    EXPECT_EQ(window->AutoSaveTimerObject(), nullptr);
    EXPECT_FALSE(window->BaseJanelas->TimerActive(3));
    EXPECT_EQ(ApplicationExceptionHandler, nullptr);
}

// ------------------------------------------------------------- first show

TEST_F(MainWindowTest, FolderQuestionAnsweredYesFreesTheSplashAtOnce)
{
    int detections = 0;
    // Counts calls to the folder detection so the test can prove it runs exactly once, on Yes.
    ShellHooks.DetectSimulatorFolder = [&] { ++detections; };
    // Answers are used in order: OK for the warning about the missing file, then Yes for the
    // folder question.
    messages.answers = {mrOK /* configuration warning */, mrYes};
    messages.probe = [] {
        return std::vector<std::string>{SplashWindow && SplashWindow->StaysOnTop() ? "splash on top" : "no splash on top"};
    };
    Start(true);
    ASSERT_EQ(messages.boxes.size(), 2u);
    const auto& q = messages.boxes[1];
    EXPECT_EQ(q.request.caption, "Warning");
    EXPECT_EQ(q.request.text, "Tintora needs to know the path to your Flight Simulator's main folder. Would you like "
                              "to select the folder now?");
    EXPECT_EQ(q.request.buttons, unsigned(mbYes | mbNo));
    // The splash is no longer on top when the folder question appears, so it cannot hide the
    // question.
    EXPECT_EQ(q.stateAtShow, std::vector<std::string>{"no splash on top"});
    // Answering Yes frees the splash at once and enables the menu, file and edit bars without
    // waiting for timer 3.
    EXPECT_EQ(SplashWindow, nullptr);
    EXPECT_EQ(detections, 1);
    EXPECT_TRUE(window->MenuBar->isEnabled());
    EXPECT_TRUE(window->FileBar->isEnabled());
    EXPECT_TRUE(window->EditBar->isEnabled());

    // On this path the debug log holds all twelve numbered lines, in order.
    std::vector<std::string> expected;
    for (int i = 1; i <= 12; ++i)
        expected.push_back("Ponto " + std::to_string(i));
    EXPECT_EQ(Lines(ReadText(folder.File("tintora.dbg"))), expected);

    // Timer 3 later finds no splash: it only stops.
    ASSERT_TRUE(window->BaseJanelas->TimerActive(3));
    // Calls the timer handler directly; with no splash left it only stops timer 3 and leaves the
    // bars enabled.
    window->ViewPanelTimer(3);
    EXPECT_FALSE(window->BaseJanelas->TimerActive(3));
    EXPECT_TRUE(window->MenuBar->isEnabled());
}

TEST_F(MainWindowTest, FolderQuestionAnsweredNoLeavesTheSplashToTimer3)
{
    int detections = 0;
    ShellHooks.DetectSimulatorFolder = [&] { ++detections; };
    // No does not run detection and leaves the splash in place.
    messages.answers = {mrOK, mrNo};
    Start(true);
    EXPECT_EQ(detections, 0);
    ASSERT_NE(SplashWindow, nullptr);
    // While the splash is up the menu, file and edit bars stay disabled, but the zoom and
    // environment bars are usable.
    EXPECT_FALSE(window->MenuBar->isEnabled());
    EXPECT_FALSE(window->FileBar->isEnabled());
    EXPECT_FALSE(window->EditBar->isEnabled());
    EXPECT_TRUE(window->ZoomBar->isEnabled());
    EXPECT_TRUE(window->EnvironmentBar->isEnabled());
    // Without a simulator folder the aircraft tree stays empty.
    EXPECT_EQ(window->AExplorer->topLevelItemCount(), 0);
    std::vector<std::string> expected;
    for (int i = 6; i <= 12; ++i)
        expected.push_back("Ponto " + std::to_string(i));
    EXPECT_EQ(Lines(ReadText(folder.File("tintora.dbg"))), expected);

    // Timer 3 fires 2000 ms after the creation and ends the splash.
    ASSERT_TRUE(window->BaseJanelas->TimerActive(3));
    // Polls for up to 4000 ms, twice the 2000 ms delay, before giving up. The bars are enabled
    // once the splash is gone.
    EXPECT_TRUE(WaitFor([] { return SplashWindow == nullptr; }, 4000));
    EXPECT_FALSE(window->BaseJanelas->TimerActive(3));
    EXPECT_TRUE(window->MenuBar->isEnabled());
    EXPECT_TRUE(window->FileBar->isEnabled());
    EXPECT_TRUE(window->EditBar->isEnabled());
}

TEST_F(MainWindowTest, WithoutASplashTheBarsAreEnabledAtOnce)
{
    // A stored folder means no question is asked. With no splash, the bars are enabled at once and
    // timer 3 never starts.
    WriteConfig([](ConfigRecord& c) { c.FsPath = "/sim"; });
    Start(false);
    EXPECT_TRUE(messages.boxes.empty());
    EXPECT_TRUE(window->MenuBar->isEnabled());
    EXPECT_FALSE(window->BaseJanelas->TimerActive(3));
}

TEST_F(MainWindowTest, AtAStartWithoutASimulatorFolderNoCommandIsOfferedThatCannotAct)
{
    Start(false);  // the folder question answered No
    ASSERT_EQ(messages.Count("Tintora needs to know the path"), 1);
    // The edit bar itself is enabled, so the disabled items below are disabled on their own and
    // not through their bar.
    ASSERT_TRUE(window->EditBar->isEnabled());
    // Commands that act on an aircraft or on saved changes are disabled; the list after them must
    // stay usable.
    for (QAction* a : {window->btCreateNewVariation, window->btEdit, window->ToolButton12, window->Undo, window->Save,
                       window->MainClose, window->ToolButton6, window->SaveFile,
                       window->TreeMenu().miCreateNewVariation})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    for (QAction* a : {window->ToolButton18, window->btHelp, window->Options, window->Exit1, window->Contents})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
}

TEST_F(MainWindowTest, TheTexturesPageTakesTheLeftPanelColourAtOnceTheTreeAtTheNextStart)
{
    // A real temporary folder is stored, so the first show scans an existing folder.
    TempDir sim;
    WriteConfig([&](ConfigRecord& c) { c.FsPath = sim.path().string(); });
    Start(false);
    // Switches to the Textures page and lets its events run before the tree's colour is sampled.
    window->Tab->setCurrentIndex(1);
    QApplication::processEvents();
    const QColor treeBefore = window->AExplorer->palette().color(QPalette::Base);

    TOptionsScreen options;
    // The colour picker hook is replaced by a stub and put back after the dialog closes, so other
    // tests see the original hook.
    const auto pick = OptionsCfgHooks.PickColor;
    OptionsCfgHooks.PickColor = [](uint32_t& c) {
        c = 0x0000C8;  // red 200
        return true;
    };
    options.show();
    // Page 2 of the options dialog holds the explorer colour button; OK applies the picked colour.
    options.TabCtrl->setCurrentIndex(2);
    QTest::mouseClick(options.BtChangeAEColor, Qt::LeftButton);
    QTest::mouseClick(options.BtOK, Qt::LeftButton);
    OptionsCfgHooks.PickColor = pick;
    EXPECT_EQ(Config.ExplorerColor, 0x0000C8u);

    // The viewport is grabbed and a pixel 3 pixels in from its bottom-right corner is read. The
    // low byte of the stored colour is red, so 0x0000C8 shows as (200, 0, 0).
    QWidget* page = window->PainelTexturas->viewport();
    const QImage shown = page->grab().toImage();
    EXPECT_EQ(shown.pixelColor(page->width() - 3, page->height() - 3), QColor(200, 0, 0));
    // The tree keeps its old colour until the next start, while the Textures page changes at once.
    EXPECT_EQ(window->AExplorer->palette().color(QPalette::Base), treeBefore);
}

TEST_F(MainWindowTest, FirstShowHandsTheSimulatorPaletteToThe3DSystem)
{
    WriteConfig([](ConfigRecord& c) { c.FsPath = "/sim"; });
    Visual3dStandIn* standIn = nullptr;
    SetVisual3dFactory([&] {
        auto v = std::make_unique<Visual3dStandIn>();
        standIn = v.get();
        return v;
    });
    Start();
    ASSERT_NE(standIn, nullptr);
    EXPECT_EQ(standIn->palette(), palheta_aviao);
    EXPECT_EQ(standIn->palette()[10].blue, 0x51);
    EXPECT_EQ(JournalFrom("SetPalette").size() >= 1, true);
}

TEST_F(MainWindowTest, FirstShowScansTheSimulatorFolderAndLogsTheScan)
{
    TempDir sim;
    // Builds a minimal aircraft folder with one aircraft.cfg, so the scan finds at least one entry
    // for the tree.
    std::filesystem::create_directories(sim.path() / "Aircraft" / "Cub");
    std::ofstream(sim.path() / "Aircraft" / "Cub" / "aircraft.cfg")
        << "[fltsim.0]\ntitle=Cub Yellow\nmodel=\ntexture=\nui_variation=Yellow\n[General]\nui_manufacturer=Piper\n"
           "ui_type=Cub\n";
    WriteConfig([&](ConfigRecord& c) { c.FsPath = sim.path().string(); });
    Start();
    EXPECT_GT(window->AExplorer->topLevelItemCount(), 0);
    const auto log = Lines(ReadText(folder.File("tintora.dbg")));
    ASSERT_GE(log.size(), 9u);
    EXPECT_EQ(log.front(), "Ponto 6");
    EXPECT_EQ(log[log.size() - 2].rfind("Loaded", 0), 0u) << log[log.size() - 2];
    EXPECT_EQ(log.back(), "Ponto 12");
    EXPECT_EQ(log[log.size() - 3].rfind("Loading", 0), 0u) << log[log.size() - 3];
    EXPECT_EQ(log[log.size() - 4], "Ponto 11");
}

// ------------------------------------------------------------- close

TEST_F(MainWindowTest, CloseCancelledChangesNothing)
{
    WriteConfig([](ConfigRecord& c) {
        c.FsPath = "/sim";
        c.AutoSave = 1;
        c.AutoSaveMinutes = 10;
    });
    Start();
    // A floating bar is set up so the test can check that a cancelled close leaves its window
    // visible.
    window->Docking().FloatToolbar(kZoomBar, QRect(100, 100, 150, 30));
    // An aircraft with changes, and the close's question cancelled: the aircraft stays
    // open, so the window must too.
    AircraftOpen = true;
    // An open aircraft with changed textures makes close ask a question; the queued Cancel answers
    // it.
    window->Saving().EditorTexturesChanged = [] { return true; };
    messages.answers = {mrCancel};
    // The file is read before closing so the test can show that a cancelled close writes nothing.
    const std::string before = ReadText(folder.File("tintora.cfg"));
    // The tree takes ownership of the item. It is used only to show that the tree is not cleared.
    QTreeWidgetItem* item = new QTreeWidgetItem(window->AExplorer, QStringList("Cub"));
    (void)item;

    // close() returns false because the close event was refused, and none of the teardown ran: the
    // timer still runs, the 3D object and the tree are kept, and no exit was requested.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(ReadText(folder.File("tintora.cfg")), before);
    ASSERT_NE(window->AutoSaveTimerObject(), nullptr);
    EXPECT_TRUE(window->AutoSaveTimerObject()->isActive());
    EXPECT_NE(Visual3d, nullptr);
    EXPECT_EQ(window->AExplorer->topLevelItemCount(), 1);
    EXPECT_TRUE(window->Docking().Form(kZoomBar)->isVisible());
    EXPECT_FALSE(TerminateRequested());
    EXPECT_TRUE(std::find(Visual3dStandIn::Journal().begin(), Visual3dStandIn::Journal().end(), "~Visual3d") ==
                Visual3dStandIn::Journal().end());
}

TEST_F(MainWindowTest, CloseAcceptedWritesTheToolbarPlacementsAndFreesThe3DSystem)
{
    WriteConfig([](ConfigRecord& c) {
        c.FsPath = "/sim";
        c.AutoSave = 1;
    });
    Start();
    window->Docking().FloatToolbar(kZoomBar, QRect(120, 140, 150, 30));
    // The floating window is moved after it was placed, so the stored values must come from its
    // current position and not the rectangle it was floated with.
    window->Docking().Form(kZoomBar)->move(130, 150);  // the user moved the floating window
    window->Docking().DockToolbar(kEditBar, kDockLower);
    QCoreApplication::processEvents();
    AircraftOpen = false;
    // A list is installed so the test can see that an accepted close frees it.
    AircraftList = std::make_unique<TAircraftList>();

    EXPECT_TRUE(window->close());
    // An accepted close frees the 3D object, the aircraft list and the auto-save timer, and asks
    // for a normal exit.
    EXPECT_EQ(Visual3d, nullptr);
    EXPECT_EQ(AircraftList, nullptr);
    EXPECT_EQ(window->AutoSaveTimerObject(), nullptr);
    EXPECT_EQ(Visual3dStandIn::Journal().back(), "~Visual3d");
    EXPECT_TRUE(TerminateRequested());
    EXPECT_EQ(TerminateCode(), kExitOk);

    const ConfigRecord c = ReadConfigFile(folder.File("tintora.cfg"));
    // A floating bar stores its right and bottom edges, not its size. With the window at (130,
    // 150) and size 150 × 30, that gives 130 + 150 = 280 and 150 + 30 = 180.
    const ToolbarPlacement& zoom = c.Toolbars[kZoomBar];
    EXPECT_EQ(zoom.DockSite, kDockFloating);
    EXPECT_EQ(zoom.Left, 130);
    EXPECT_EQ(zoom.Top, 150);
    EXPECT_EQ(zoom.WidthOrRight, 130 + 150);
    EXPECT_EQ(zoom.HeightOrBottom, 150 + 30);
    // The edit bar records its new lower dock, while the file bar, never touched, keeps the upper
    // dock.
    EXPECT_EQ(c.Toolbars[kEditBar].DockSite, kDockLower);
    EXPECT_EQ(c.Toolbars[kFileBar].DockSite, kDockUpper);
    EXPECT_EQ(c.Toolbars[kEditBar].Control, 0);
}

// ------------------------------------------------------------- tool bars

TEST_F(MainWindowTest, ClosingAFloatingBarHidesItAndTheMainMenuRefuses)
{
    WriteConfig([](ConfigRecord& c) { c.FsPath = "/sim"; });
    Start();
    window->Docking().FloatToolbar(kZoomBar, QRect(100, 100, 150, 30));
    TMyCustomDockForm* zoom = window->Docking().Form(kZoomBar);
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(zoom->windowTitle(), "Zoom Bar");
    EXPECT_TRUE(zoom->isVisible());
    // A floating bar's window accepts close. That hides it, unchecks its View item and marks it
    // not visible in the record.
    EXPECT_TRUE(zoom->close());
    EXPECT_FALSE(zoom->isVisible());
    EXPECT_FALSE(window->ShowZoomBar->isChecked());
    EXPECT_EQ(Config.Toolbars[kZoomBar].Visible, 0);

    // The floating main menu has no close button and refuses a close, so it can never be hidden.
    window->Docking().FloatToolbar(kMainMenuBar, QRect(300, 100, 260, 26));
    TMyCustomDockForm* menu = window->Docking().Form(kMainMenuBar);
    EXPECT_EQ(menu->windowTitle(), "Main Menu");
    EXPECT_FALSE(menu->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(menu->close());
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(Config.Toolbars[kMainMenuBar].Visible, 1);

    // View > Zoom Bar shows it again, in its floating window, and writes the file.
    std::filesystem::remove(folder.File("tintora.cfg"));
    // The file was deleted just before, so its presence afterwards proves that the menu command
    // wrote it.
    window->ShowZoomBar->trigger();
    EXPECT_TRUE(zoom->isVisible());
    EXPECT_TRUE(window->ShowZoomBar->isChecked());
    EXPECT_EQ(ReadConfigFile(folder.File("tintora.cfg")).Toolbars[kZoomBar].Visible, 1);
}

TEST_F(MainWindowTest, ViewMenuTogglesADockedBarAndWritesTheFile)
{
    WriteConfig([](ConfigRecord& c) { c.FsPath = "/sim"; });
    Start();
    // Each trigger flips the bar and writes the file at once; both states are read back from disk.
    window->ShowEditBar->trigger();
    EXPECT_TRUE(window->EditBar->isHidden());
    EXPECT_FALSE(window->ShowEditBar->isChecked());
    EXPECT_EQ(ReadConfigFile(folder.File("tintora.cfg")).Toolbars[kEditBar].Visible, 0);
    window->ShowEditBar->trigger();
    EXPECT_FALSE(window->EditBar->isHidden());
    EXPECT_EQ(ReadConfigFile(folder.File("tintora.cfg")).Toolbars[kEditBar].Visible, 1);
}

TEST_F(MainWindowTest, StoredLayoutIsRestoredAtTheFirstShow)
{
    WriteConfig([](ConfigRecord& c) {
        c.FsPath = "/sim";
        // Fields in order are Visible, Left, Top, WidthOrRight, HeightOrBottom, DockSite and
        // Control. This entry docks the file bar at the bottom.
        c.Toolbars[kFileBar] = {1, 40, 0, 69, 21, kDockLower, 0};
        c.Toolbars[kEditBar].Visible = 0;
        // A floating entry at (200, 150) with right 380 and bottom 178 gives a window of 380 − 200
        // = 180 by 178 − 150 = 28.
        c.Toolbars[kEnvironmentBar] = {1, 200, 150, 200 + 180, 150 + 28, kDockFloating, 0};
    });
    Start();
    EXPECT_EQ(window->toolBarArea(window->FileBar), Qt::BottomToolBarArea);
    EXPECT_EQ(window->toolBarArea(window->MenuBar), Qt::TopToolBarArea);
    EXPECT_TRUE(window->EditBar->isHidden());
    EXPECT_FALSE(window->ShowEditBar->isChecked());
    TMyCustomDockForm* env = window->Docking().Form(kEnvironmentBar);
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(env->bar(), window->EnvironmentBar);
    EXPECT_EQ(env->windowTitle(), "Environment Bar");
    EXPECT_EQ(env->pos(), QPoint(200, 150));
    EXPECT_EQ(env->size(), QSize(180, 28));
    EXPECT_TRUE(env->isVisible());
    // Bar(i) follows the toolbar indices 0 to 4, each with its own caption.
    const char* const captions[] = {"Main Menu", "File Bar", "Edit Bar", "Zoom Bar", "Environment Bar"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(window->Docking().Bar(i)->windowTitle(), captions[i]);
    // Docked bars are recorded as they now lie.
    EXPECT_EQ(Config.Toolbars[kFileBar].DockSite, kDockLower);
    EXPECT_EQ(Config.Toolbars[kMainMenuBar].DockSite, kDockUpper);
}

TEST_F(MainWindowTest, DefaultLayoutHasTwoRowsInTheFormsOrder)
{
    WriteConfig([](ConfigRecord& c) { c.FsPath = "/sim"; });
    Start();
    QCoreApplication::processEvents();
    // The default layout puts Menu and Environment on the first row and File, Zoom and Edit on a
    // second row below it, left to right.
    auto y = [&](QToolBar* b) { return b->geometry().y(); };
    auto x = [&](QToolBar* b) { return b->geometry().x(); };
    EXPECT_EQ(y(window->MenuBar), y(window->EnvironmentBar));
    EXPECT_LT(x(window->MenuBar), x(window->EnvironmentBar));
    EXPECT_EQ(y(window->FileBar), y(window->ZoomBar));
    EXPECT_EQ(y(window->FileBar), y(window->EditBar));
    EXPECT_GT(y(window->FileBar), y(window->MenuBar));
    EXPECT_LT(x(window->FileBar), x(window->ZoomBar));
    EXPECT_LT(x(window->ZoomBar), x(window->EditBar));
    // The bars of a row share the Main Menu bar's height.
    EXPECT_EQ(window->FileBar->maximumHeight(), window->MenuBar->sizeHint().height());
}

TEST_F(MainWindowTest, FloatingBarComesBackAtTheSamePlaceRunAfterRun)
{
    WriteConfig([](ConfigRecord& c) { c.FsPath = "/sim"; });
    Start();
    // The bar is floated once and then survives three restarts. Each restart reloads the record
    // from the file, never from memory.
    window->Docking().FloatToolbar(kZoomBar, QRect(210, 160, 170, 30));
    for (int run = 0; run < 3; ++run) {
        ASSERT_TRUE(window->close());
        window.reset();
        // An accepted close requests termination, so the request is cleared before the next run.
        ResetTerminateRequest();
        Config = DefaultConfig();
        Start();
        TMyCustomDockForm* zoom = window->Docking().Form(kZoomBar);
        ASSERT_NE(zoom, nullptr) << run;
        EXPECT_EQ(zoom->pos(), QPoint(210, 160)) << run;
        EXPECT_EQ(zoom->size(), QSize(170, 30)) << run;
    }
}

TEST_F(MainWindowTest, BarDockedBelowComesBackBelow)
{
    WriteConfig([](ConfigRecord& c) { c.FsPath = "/sim"; });
    Start();
    // Docking below updates the record at once, and the next run restores the bar to the bottom
    // area.
    window->Docking().DockToolbar(kZoomBar, kDockLower);
    QCoreApplication::processEvents();
    EXPECT_EQ(Config.Toolbars[kZoomBar].DockSite, kDockLower);
    ASSERT_TRUE(window->close());
    window.reset();
    ResetTerminateRequest();
    Config = DefaultConfig();
    Start();
    EXPECT_EQ(window->toolBarArea(window->ZoomBar), Qt::BottomToolBarArea);
}

TEST_F(MainWindowTest, FloatingRectangleOffEveryScreenIsBroughtBack)
{
    WriteConfig([](ConfigRecord& c) {
        c.FsPath = "/sim";
        // A floating rectangle far beyond any normal screen must be moved onto the primary
        // screen's available area.
        c.Toolbars[kMainMenuBar] = {1, 30000, 30000, 30000 + 260, 30000 + 26, kDockFloating, 0};
    });
    Start();
    TMyCustomDockForm* menu = window->Docking().Form(kMainMenuBar);
    ASSERT_NE(menu, nullptr);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(QRect(menu->pos(), menu->size()))) << menu->pos().x() << "," << menu->pos().y();
    // The record is updated to the corrected position, so the next save stores the on-screen
    // rectangle.
    EXPECT_EQ(Config.Toolbars[kMainMenuBar].Left, menu->pos().x());
    EXPECT_EQ(Config.Toolbars[kMainMenuBar].WidthOrRight, menu->pos().x() + menu->width());
}

TEST_F(MainWindowTest, ReleasingAFloatingBarOverTheToolbarAreasDocksIt)
{
    WriteConfig([](ConfigRecord& c) { c.FsPath = "/sim"; });
    Start();
    window->setGeometry(0, 0, 700, 500);
    QCoreApplication::processEvents();
    const QWidget* cw = window->centralWidget();
    // Points 2 pixels inside the top and bottom edges of the central area must map to the upper
    // and lower dock sites. The middle and a point outside the window give -1.
    const QPoint top = cw->mapToGlobal(QPoint(50, 2));
    const QPoint bottom = cw->mapToGlobal(QPoint(50, cw->height() - 2));
    const QPoint middle = cw->mapToGlobal(QPoint(50, cw->height() / 2));
    EXPECT_EQ(window->Docking().DockSiteAt(top), kDockUpper);
    EXPECT_EQ(window->Docking().DockSiteAt(bottom), kDockLower);
    EXPECT_EQ(window->Docking().DockSiteAt(middle), -1);
    EXPECT_EQ(window->Docking().DockSiteAt(window->frameGeometry().bottomRight() + QPoint(50, 50)), -1);
}

// ------------------------------------------------------------- menus

struct ItemRow {
    // One expected menu item, found by object name; the flags are compared with the action's
    // state.
    const char* name;
    const char* caption;
    const char* shortcut;
    bool enabled, checked, visible;
};

TEST_F(MainWindowTest, MenusHoldTheirItems)
{
    Create();
    // Checked after Create only, so these are the states before the first show.
    const ItemRow rows[] = {
        {"File1", "&File", "", true, false, true},
        {"Save", "&Save", "Ctrl+S", false, false, true},
        {"MainClose", "&Close", "Ctrl+C", false, false, true},
        {"Exit1", "E&xit", "Ctrl+F4", true, false, true},
        {"Edit", "&Edit", "", true, false, true},
        {"Undo", "&Undo", "Ctrl+Z", false, false, true},
        {"Options", "&Options", "", true, false, true},
        {"MTexture", "&Texture", "", false, false, false},
        {"MainRender", "&Renderer", "", true, false, true},
        {"Software", "&Software", "", true, false, true},
        {"Hardware", "&Hardware", "", true, true, true},
        {"imAntialias", "&Antialias", "", false, false, false},  // a hidden action is never enabled
        {"Show", "&View", "", true, false, true},
        {"SelectedObjects", "&Only Selected Part", "", true, false, true},
        {"AllObjects", "&All Parts", "", true, true, true},
        {"miExterno", "E&xternal View", "", true, true, true},
        {"miVCockpit", "Virtual &Cockpit", "", true, false, true},
        {"miShowReflections", "&Reflections", "", true, true, true},
        {"N3DWindows1", "&3D windows", "", true, false, true},
        {"OneView", "&1 view", "", true, true, true},
        {"TwoViews", "&2 views", "", true, false, true},
        {"FourViews", "&4 views", "", true, false, true},
        {"ShowEditBar", "&Edit Bar", "", true, true, true},
        {"ShowEnvironmentBar", "En&vironment Bar", "", true, true, true},
        {"ShowFileBar", "&File Bar", "", true, true, true},
        {"ShowZoomBar", "&Zoom Bar", "", true, true, true},
        {"MainOptions", "T&ools", "", true, false, true},
        {"AnimateMode", "&Animate Mode", "", true, false, true},
        {"Help1", "&Help", "", true, false, true},
        {"Contents", "&Contents", "", true, false, true},
        {"WaL", "&About", "", true, false, true},
        {"miVisiteSite", "&Visit the Vantorel website ", "", true, false, true},
        {"miReloadAircraft", "Reload &Aircraft", "F4", true, false, true},
        {"miCreateNewVariation", "&Create New Variation", "", false, false, true},
        {"miDeleteVariation", "&Delete Variation", "", true, false, true},
        {"miProperties", "&Properties", "F8", true, false, true},
        {"RefreshList1", "&Refresh List", "F5", true, false, true},
        {"ExpandTree", "&Expand", "", true, false, true},
        {"miEditTexturePart", "Edit &Texture", "", true, false, true},
    };
    for (const auto& r : rows) {
        QAction* a = window->findChild<QAction*>(r.name);
        ASSERT_NE(a, nullptr) << r.name;
        EXPECT_EQ(a->text().toStdString(), r.caption) << r.name;
        EXPECT_EQ(a->shortcut().toString().toStdString(), r.shortcut) << r.name;
        EXPECT_EQ(a->isEnabled(), r.enabled) << r.name;
        EXPECT_EQ(a->isChecked(), r.checked) << r.name;
        EXPECT_EQ(a->isVisible(), r.visible) << r.name;
    }
    // The menu bar's menus, in order.
    QStringList menus;
    // The menu bar's top-level actions give the menus in the order they appear.
    for (QAction* a : window->MainMenu->actions())
        menus << a->text();
    EXPECT_EQ(menus, QStringList({"&File", "&Edit", "&Texture", "&Renderer", "&View", "T&ools", "&Help"}));
}

TEST_F(MainWindowTest, ToolbarsHoldTheirButtonsWithHints)
{
    Create();
    // Tag is read from a dynamic property; the main menu bar carries tag 0 and the four bars carry
    // 1 to 4.
    struct Bar { QToolBar* bar; int tag; const char* caption; std::vector<const char*> hints; };
    const Bar bars[] = {
        {window->FileBar, 1, "File", {"Close", "Save"}},
        {window->EditBar, 2, "Edit", {"Create a new variation", "Edit Texture", "Undo", "Options", "Help contents"}},
        {window->ZoomBar, 3, "Zoom", {"Zoom In", "Zoom Out", "Locate aircraft", "", "Zoom Level"}},
        {window->EnvironmentBar, 4, "Environment", {"Day", "Night", "", "Ambient light", "", "Directional light", ""}},
    };
    for (const auto& b : bars) {
        EXPECT_EQ(b.bar->property("Tag").toInt(), b.tag);
        EXPECT_EQ(b.bar->windowTitle().toStdString(), b.caption);
        std::vector<std::string> hints;
        for (QAction* a : b.bar->actions()) {
            QWidget* w = b.bar->widgetForAction(a);
            // A separator counts as an empty hint. Otherwise the action's tooltip is used, or its
            // widget's tooltip when the action has none, as with the slider entries.
            hints.push_back((a->isSeparator() ? QString() : w && !a->toolTip().size() ? w->toolTip() : a->toolTip())
                                .toStdString());
        }
        EXPECT_EQ(hints, std::vector<std::string>(b.hints.begin(), b.hints.end())) << b.caption;
    }
    EXPECT_EQ(window->MenuBar->property("Tag").toInt(), 0);
    EXPECT_FALSE(window->ToolButton6->isEnabled());
    EXPECT_FALSE(window->SaveFile->isEnabled());
    EXPECT_TRUE(window->tbDay->isChecked());
    EXPECT_FALSE(window->tbNight->isChecked());
    // The zoom slider spans -1000 to 1000 and the light sliders top out at 100.
    EXPECT_EQ(window->tbZoom->minimum(), -1000);
    EXPECT_EQ(window->tbZoom->maximum(), 1000);
    EXPECT_EQ(window->AmbientLightBar->maximum(), 100);
    EXPECT_EQ(window->Tab->tabText(0), "Aircraft");
    EXPECT_EQ(window->Tab->tabText(1), "Textures");
    EXPECT_EQ(window->AExplorer->indentation(), 19);
    EXPECT_EQ(window->PainelTexturas->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(window->MainMenu->font(), GetMenuFont());
}

// ------------------------------------------------------------- small handlers

TEST_F(MainWindowTest, PageChangeRecordsThePageAndWritesTheFile)
{
    WriteConfig([](ConfigRecord& c) { c.FsPath = "/sim"; });
    Start();
    window->Tab->setCurrentIndex(1);
    // A page change writes the active page index to the file at once.
    EXPECT_EQ(ReadConfigFile(folder.File("tintora.cfg")).ActiveTab, 1);
    EXPECT_FALSE(window->btEdit->isEnabled());  // no aircraft open
    AircraftOpen = true;
    // TabChange is called directly so the edit button is re-evaluated with an aircraft open. With
    // no thumbnail selected it still stays disabled.
    window->TabChange();
    EXPECT_FALSE(window->btEdit->isEnabled());  // no thumbnail selected
    window->Tab->setCurrentIndex(0);
    EXPECT_FALSE(window->btEdit->isEnabled());
    EXPECT_EQ(ReadConfigFile(folder.File("tintora.cfg")).ActiveTab, 0);
}

TEST_F(MainWindowTest, LowColourDepthWarnsOncePerChange)
{
    Create();
    messages.boxes.clear();
    // Depths 8 and 15 are below 16 and each warns, while 24 gives no warning, so exactly two
    // warnings are counted.
    window->DisplayChanged(8);
    window->DisplayChanged(24);
    window->DisplayChanged(15);
    EXPECT_EQ(messages.Count("Please, configure your screen colors at least 16 bit to avoid problems with Tintora."), 2);
}

TEST_F(MainWindowTest, MenuFontChangeResizesTheRowsAtTheNextPaint)
{
    WriteConfig([](ConfigRecord& c) { c.FsPath = "/sim"; });
    Start();
    QApplication::processEvents();
    // The flag starts at 0 after the first show and is expected back at 0 after the next paint.
    ASSERT_EQ(MenuFontChanged, 0);
    QFont big = GetMenuFont();
    big.setPointSize(big.pointSize() + 8);
    QApplication::setFont(big, "QMenu");
    QEvent settingChange(QEvent::ApplicationFontChange);
    // A font-change event is delivered to the window. Its menu must then take the new QMenu font,
    // and the bars' height must follow the menu bar's new size hint.
    QApplication::sendEvent(window.get(), &settingChange);
    EXPECT_EQ(window->MainMenu->font().pointSize(), big.pointSize());
    window->BaseJanelas->repaint();
    EXPECT_EQ(MenuFontChanged, 0);
    EXPECT_EQ(window->FileBar->maximumHeight(), window->MenuBar->sizeHint().height());
    // Gives QMenu the application's general font again so later tests see normal menus.
    QApplication::setFont(QApplication::font(), "QMenu");
}

TEST_F(MainWindowTest, SplitterMoveRecordsTheWidth)
{
    WriteConfig([](ConfigRecord& c) { c.FsPath = "/sim"; });
    Start();
    window->Splitter1->setSizes({180, 400});
    // The handler is called directly after setSizes; the stored explorer width is then the page
    // control's width.
    window->Splitter1Moved();
    EXPECT_EQ(ReadConfigFile(folder.File("tintora.cfg")).ExplorerWidth, window->Tab->width());
}

}  // namespace

namespace {

void SendMouse(QWidget* w, QEvent::Type type, const QPoint& global, Qt::MouseButtons buttons)
{
    // Maps the global point into the widget's coordinates. A move carries NoButton as the causing
    // button, while press and release carry LeftButton; buttons gives the held state.
    const QPoint local = w->mapFromGlobal(global);
    QMouseEvent e(type, QPointF(local), QPointF(global), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  buttons, Qt::NoModifier);
    // sendEvent delivers at once, so each step of a drag is handled before the next is sent.
    QApplication::sendEvent(w, &e);
}

TEST_F(MainWindowTest, DraggingAFloatingBarsGripOntoTheWindowDocksIt)
{
    WriteConfig([](ConfigRecord& c) { c.FsPath = "/sim"; });
    Start();
    window->setGeometry(0, 0, 700, 500);
    window->Docking().FloatToolbar(kEditBar, QRect(300, 300, 160, 30));
    QCoreApplication::processEvents();
    TMyCustomDockForm* host = window->Docking().Form(kEditBar);
    QWidget* grip = nullptr;
    // The grip is taken to be the host's direct child that is not the bar itself.
    for (QWidget* w : host->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w != window->EditBar)
            grip = w;
    ASSERT_NE(grip, nullptr);
    // Starts 4 pixels in and 10 down inside the grip, so the press lands on it.
    const QPoint start = grip->mapToGlobal(QPoint(4, 10));
    // A drag that ends over the 3D area leaves the bar floating where it was dropped.
    SendMouse(grip, QEvent::MouseButtonPress, start, Qt::LeftButton);
    SendMouse(grip, QEvent::MouseMove, start + QPoint(-40, -20), Qt::LeftButton);
    SendMouse(grip, QEvent::MouseButtonRelease, start + QPoint(-40, -20), Qt::NoButton);
    // A drag of (-40, -20) over the 3D area moves the host from (300, 300) to (260, 280), and the
    // bar stays in it.
    EXPECT_EQ(host->pos(), QPoint(260, 280));
    EXPECT_EQ(host->bar(), window->EditBar);
    // Dropped on the upper tool bar area, it docks there.
    const QPoint top = window->centralWidget()->mapToGlobal(QPoint(100, 2));
    const QPoint from = grip->mapToGlobal(QPoint(4, 10));
    SendMouse(grip, QEvent::MouseButtonPress, from, Qt::LeftButton);
    SendMouse(grip, QEvent::MouseMove, top, Qt::LeftButton);
    SendMouse(grip, QEvent::MouseButtonRelease, top, Qt::NoButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->toolBarArea(window->EditBar), Qt::TopToolBarArea);
    EXPECT_FALSE(host->isVisible());
    EXPECT_EQ(Config.Toolbars[kEditBar].DockSite, kDockUpper);
    EXPECT_FALSE(window->EditBar->isHidden());
}

}  // namespace

namespace {

TEST_F(MainWindowTest, EndOfAMoveOrResizeRebuildsTheDeviceForThe3DArea)
{
    WriteConfig([](ConfigRecord& c) { c.FsPath = "/sim"; });
    Start();
    // A first resize is allowed to settle and the journal is cleared, so only the second resize's
    // calls are counted.
    window->resize(640, 480);
    QCoreApplication::processEvents();
    Visual3dStandIn::Journal().clear();
    window->resize(700, 500);
    // The expected entry uses the 3D panel's final size and the hardware flag.
    const std::string expected = "RecreateDevice " + std::to_string(window->BaseJanelas->width()) + " " +
                                 std::to_string(window->BaseJanelas->height()) + " hw=1";
    EXPECT_TRUE(WaitFor(
        [&] {
            const auto& j = Visual3dStandIn::Journal();
            return std::count(j.begin(), j.end(), expected) >= 2;  // the panel's resize, then the settled move
        },
        2000));
}

TEST_F(MainWindowTest, AboutBoxShowsTheProductTextsAndHidesOnOk)
{
    TAboutBox box;
    // FillTexts fills the labels before the checks; the version label must match VersionLine.
    box.FillTexts();
    EXPECT_EQ(box.windowTitle(), "About TINTORA");
    EXPECT_EQ(box.Version->text().toStdString(), VersionLine());
    EXPECT_FALSE(box.ProductName->text().isEmpty());
    EXPECT_FALSE(box.Copyright->text().isEmpty());
    EXPECT_EQ(box.ReleaseInfo->title(), "Release Info");
    EXPECT_TRUE(box.ProgramIcon2->isHidden());
    EXPECT_TRUE(box.OKButton->isDefault());
    // The box has no close button, so OK is the way to dismiss it, and it closes as accepted.
    EXPECT_FALSE(box.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    box.show();
    box.OKButton->click();
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.result(), QDialog::Accepted);
}

}  // namespace

TEST_F(MainWindowTest, FloatingBarsAreWideEnoughForTheirWholeCaption)
{
    Start();
    // Caption widths are measured with the font Qt uses for subwindow title bars.
    const QFontMetrics fm(QApplication::font("QMdiSubWindowTitleBar"));
    for (int i : {kFileBar, kEditBar, kZoomBar, kEnvironmentBar}) {
        window->Docking().FloatToolbar(i, QRect(100, 100, 20, 20));  // narrower than any caption
        QWidget* host = window->Docking().Form(i);
        ASSERT_TRUE(host) << i;
        // The title bar also holds the close box and its margins.
        EXPECT_GT(host->width(), fm.horizontalAdvance(host->windowTitle()) + 60) << host->windowTitle().toStdString();
    }
}
