// The view commands, the zoom repeat, idle redraw, autosave and the key preview,
// offscreen with a 3D system that draws nothing.

#include "OpenTestSupport.h"

#include "model3d/Scene.h"
#include "shell/MainWindowCatalogue.h"
#include "shell/core/CameraFit.h"

#include <QAction>
#include <QKeyEvent>
#include <QSlider>
#include <QTest>

namespace {

using MainWindowViewTest = OpenWindowTest;

class MainWindowTwoViewsTest : public OpenWindowTest {
protected:
    int ViewCount() const override { return 2; }
};

TEST_F(MainWindowViewTest, TheZoomBarMovesTheOneViewsCameraOnlyWithAnAircraftOpen)
{
    const int before = JournalCount("SetCameraPosition");
    window->tbZoom->setValue(-500);
    EXPECT_EQ(JournalCount("SetCameraPosition"), before);

    OpenProp();
    window->tbZoom->setValue(-500);
    const double expected = CameraXForZoom(-500, window->CameraDistance);
    EXPECT_FLOAT_EQ(Views().Camera(0)[0], float(expected));
    // Locate: the model frame back at the origin, the camera at the fitted distance
    // truncated, the bar following the camera.
    const auto& e = window->Extents;
    const float g = std::max(std::fabs(e[3] - e[2]), std::fabs(e[5] - e[4]));
    const float x = float(int(CameraDistanceForExtent(g, e[0])));
    window->ToolButton15->trigger();
    EXPECT_EQ(JournalCount("SetViewModelPosition 0 0 0 0"), 1);
    EXPECT_FLOAT_EQ(Views().Camera(0)[0], x);
    EXPECT_EQ(window->tbZoom->value(), ZoomPositionFor(x, window->CameraDistance));
}

TEST_F(MainWindowTwoViewsTest, TheZoomMovesTheActiveViewElseTheFirst)
{
    OpenProp();
    window->tbZoom->setValue(-100);
    EXPECT_FLOAT_EQ(Views().Camera(0)[0], float(CameraXForZoom(-100, window->CameraDistance)));
    const float second = Views().Camera(1)[0];
    Views().active = Views().View(1);
    window->tbZoom->setValue(-300);
    EXPECT_FLOAT_EQ(Views().Camera(1)[0], float(CameraXForZoom(-300, window->CameraDistance)));
    EXPECT_NE(Views().Camera(1)[0], second);
}

// Zooming in stops one bar unit before the model's centre (position 0).
TEST_F(MainWindowViewTest, HoldingAZoomButtonRepeatsUntilTheNearestPositionAndTheReleaseStopsIt)
{
    OpenProp();
    window->tbZoom->setValue(-5);
    window->ToolbarButton974MouseDown(Qt::RightButton);  // only the left button counts
    EXPECT_FALSE(window->BaseJanelas->TimerActive(1));
    window->ToolbarButton974MouseDown(Qt::LeftButton);
    EXPECT_TRUE(window->BaseJanelas->TimerActive(1));
    EXPECT_EQ(window->Zoom().Mode(), 1);
    EXPECT_TRUE(window->Timers().IdleRedrawTimer()->isActive());
    for (int i = 0; i < 3; ++i)
        window->ViewPanelTimer(1);
    EXPECT_EQ(window->tbZoom->value(), -2);
    for (int i = 0; i < 5; ++i)
        window->ViewPanelTimer(1);
    EXPECT_EQ(window->tbZoom->value(), TMainWindow::kNearestZoomPosition);
    EXPECT_LT(Views().Camera(0)[0], 0.0f);
    window->ToolbarButton974MouseUp(Qt::LeftButton);
    EXPECT_FALSE(window->BaseJanelas->TimerActive(1));
    EXPECT_EQ(window->Zoom().Mode(), 0);
    EXPECT_FALSE(window->Timers().IdleRedrawTimer()->isActive());
    window->ViewPanelTimer(1);  // a tick that was already queued does nothing
    EXPECT_EQ(window->tbZoom->value(), TMainWindow::kNearestZoomPosition);

    // Zoom Out goes the other way; in Animate Mode the release leaves idle redraw on.
    window->ZoomOut(Qt::LeftButton);
    window->ViewPanelTimer(1);
    EXPECT_EQ(window->tbZoom->value(), -2);
    window->AnimateMode->trigger();
    window->ToolbarButton973MouseUp(Qt::LeftButton);
    EXPECT_TRUE(window->Timers().IdleRedrawTimer()->isActive());
    window->AnimateMode->trigger();
    EXPECT_FALSE(window->Timers().IdleRedrawTimer()->isActive());
}

TEST_F(MainWindowViewTest, NothingIsDrawnBetweenEventsUnlessSomethingMoves)
{
    OpenProp();
    Spin(400);  // the window's first layout settles (its resizes make the device anew)
    int renders = JournalCount("RenderAll");
    Spin(300);
    EXPECT_EQ(JournalCount("RenderAll"), renders);
    EXPECT_FALSE(window->Timers().IdleRedrawTimer()->isActive());

    window->SetIdleRedraw(true);  // as a drag in a view does
    Spin(100);
    EXPECT_GT(JournalCount("RenderAll"), renders + 5);
    window->SetIdleRedraw(false);
    Spin(20);
    renders = JournalCount("RenderAll");
    Spin(200);
    EXPECT_EQ(JournalCount("RenderAll"), renders);

    // Without a 3D system (after the window's close) the idle pass stops rather than
    // spin with nothing to draw.
    Visual3dInterface* system = Visual3d;
    Visual3d = nullptr;
    window->SetIdleRedraw(true);
    Spin(50);
    EXPECT_FALSE(window->Timers().IdleRedrawTimer()->isActive());
    Visual3d = system;
}

TEST_F(MainWindowViewTest, AnimateModeCountsFramesAndClearsItsTextWhenOff)
{
    window->AnimateMode->trigger();
    EXPECT_TRUE(window->AnimateMode->isChecked());
    EXPECT_TRUE(window->BaseJanelas->TimerActive(2));
    EXPECT_EQ(FrameCount, 1);  // the redraw of the command itself
    window->ViewPanelTimer(2);
    EXPECT_EQ(FramesPerSecond, 1);
    RedrawView();
    EXPECT_EQ(JournalCount("SetOverlayText 2 0 '1 fps' 1"), 1);
    SceneDrawSettings.selectedPart = 0;  // a part is picked: the rotation stops too
    window->AnimateMode->trigger();
    EXPECT_FALSE(window->AnimateMode->isChecked());
    EXPECT_FALSE(window->BaseJanelas->TimerActive(2));
    EXPECT_EQ(JournalCount("SetOverlayText 2 0 '' 1"), 1);
    EXPECT_EQ(JournalCount("SetRotation 0 1 0 0"), 1);
    SceneDrawSettings.selectedPart = -1;
}

TEST_F(MainWindowViewTest, TheRendererChangesOnlyWithNoAircraftOpen)
{
    window->miShowReflections->setChecked(true);
    window->Renderer().Software->trigger();
    EXPECT_EQ(JournalCount("RecreateDevice"), 1);
    EXPECT_EQ(Visual3dStandIn::Journal().back(), "RenderAll");
    EXPECT_TRUE(window->Renderer().Software->isChecked());
    EXPECT_FALSE(window->Renderer().Hardware->isChecked());
    EXPECT_FALSE(window->miShowReflections->isEnabled());
    EXPECT_EQ(Config.Reflections, 0);
    window->Renderer().Hardware->trigger();
    EXPECT_EQ(JournalCount("RecreateDevice") , 2);
    EXPECT_TRUE(window->miShowReflections->isEnabled());
    EXPECT_EQ(Config.Reflections, 1);

    OpenProp();
    Spin(400);
    const int devices = JournalCount("RecreateDevice");
    for (QAction* a : {window->Renderer().Software, window->Renderer().Hardware}) {
        SCOPED_TRACE(a->objectName().toStdString());
        messages.boxes.clear();
        a->trigger();
        ASSERT_EQ(messages.boxes.size(), 1u);
        EXPECT_EQ(messages.boxes[0].request.text, "You must close the aircraft before changing the render mode.");
        EXPECT_FALSE(window->Renderer().Software->isChecked());
        EXPECT_TRUE(window->Renderer().Hardware->isChecked());
        EXPECT_EQ(JournalCount("RecreateDevice"), devices);
    }
}

TEST_F(MainWindowViewTest, NightThenDayBringsTheBackgroundAndTheBarsBack)
{
    window->AmbientLightBar->setValue(40);
    Visual3dStandIn::Journal().clear();
    window->tbNight->trigger();
    EXPECT_EQ(DayLighting, 0);
    EXPECT_EQ(JournalCount("SetBackgroundColor 0 0 0"), 1);
    EXPECT_EQ(JournalCount("SetAmbientLight 0.1500"), 1);
    EXPECT_EQ(JournalCount("SetDirectionalLight 0.0000"), 1);
    EXPECT_FALSE(window->AmbientLightBar->isEnabled());
    EXPECT_FALSE(window->DirectionalLightBar->isEnabled());
    RedrawView();
    EXPECT_FALSE(SceneDrawSettings.dayLighting);
    window->tbNight->trigger();  // already night: nothing
    EXPECT_EQ(JournalCount("SetBackgroundColor"), 1);

    window->tbDay->trigger();
    EXPECT_EQ(DayLighting, 1);
    EXPECT_EQ(JournalCount("SetBackgroundColor 70 117 145"), 1);  // the configured 0x917546
    EXPECT_EQ(JournalCount("SetAmbientLight 0.3960"), 1);
    EXPECT_TRUE(window->AmbientLightBar->isEnabled());
    EXPECT_EQ(window->AmbientLightBar->value(), 40);
    EXPECT_EQ(Config.AmbientLight, 40);
    EXPECT_TRUE(SceneDrawSettings.dayLighting);

    window->miShowReflections->trigger();
    EXPECT_EQ(Config.Reflections, window->miShowReflections->isChecked() ? 1 : 0);
    EXPECT_EQ(SceneDrawSettings.reflections, Config.Reflections != 0);
}

TEST_F(MainWindowViewTest, ResizesMakeOneNewDeviceOnceTheyStopAndKeepTheAircraft)
{
    OpenProp();
    Spin(400);
    const int before = JournalCount("RecreateDevice");
    const int removed = JournalCount("RemoveModel");
    for (int w : {500, 520, 540, 560})
        window->BaseJanelas->resize(w, 400);
    EXPECT_EQ(JournalCount("RecreateDevice"), before);
    ASSERT_TRUE(WaitFor([&] { return JournalCount("RecreateDevice") > before; }, 2000));
    Spin(300);
    EXPECT_EQ(JournalCount("RecreateDevice"), before + 1);
    EXPECT_TRUE(AircraftOpen);
    EXPECT_EQ(JournalCount("RemoveModel"), removed);
}

TEST(AutoSave, IntervalsAndTheOrderOfItsSteps)
{
    const std::pair<int, int> intervals[] = {{-5, 0}, {0, 0}, {1, 60000}, {10, 600000}, {60, 3600000}, {100000, 3600000}};
    for (const auto& [minutes, ms] : intervals)
        EXPECT_EQ(SaveFlow::AutoSaveInterval(minutes), ms) << minutes;

    std::vector<std::string> steps;
    bool running = false;
    auto reload = [&] { steps.push_back("reload"); };
    auto changed = [&] { return true; };
    std::function<bool(bool)> save = [&](bool all) {
        steps.push_back(all ? "save all" : "save modified");
        // A tick that arrives while the save shows a message of its own does nothing.
        SaveFlow::RunAutoSave(true, running, reload, changed, save);
        return true;
    };
    SaveFlow::RunAutoSave(false, running, reload, changed, save);
    EXPECT_TRUE(steps.empty());
    SaveFlow::RunAutoSave(true, running, reload, changed, save);
    EXPECT_EQ(steps, (std::vector<std::string>{"reload", "save all"}));
    EXPECT_FALSE(running);
    steps.clear();
    SaveFlow::RunAutoSave(true, running, reload, {}, save);
    EXPECT_EQ(steps, (std::vector<std::string>{"reload", "save modified"}));
}

TEST_F(MainWindowViewTest, AutoSaveWaitsWhileAPressIsHandledInThePaintEditor)
{
    bool busy = true;
    int asked = 0;
    window->Saving().EditorBusy = [&busy] { return busy; };
    window->Saving().EditorTexturesChanged = [&asked] {
        ++asked;
        return false;
    };
    AircraftOpen = true;
    window->AutoSaveTimer();
    window->AutoSaveTimer();  // a tick while waiting adds no second save
    QTest::qWait(3 * TMainWindow::kEditorWaitMilliseconds);
    EXPECT_EQ(asked, 0);
    busy = false;
    EXPECT_TRUE(QTest::qWaitFor([&asked] { return asked > 0; }, 2000));
    QTest::qWait(3 * TMainWindow::kEditorWaitMilliseconds);
    EXPECT_EQ(asked, 1);
    // Without a press the save runs at once.
    window->AutoSaveTimer();
    EXPECT_EQ(asked, 2);
    AircraftOpen = false;
}

TEST_F(MainWindowViewTest, AutoSaveStartsOnlyWithAnInterval)
{
    Config.AutoSaveMinutes = 0;
    window->StartAutoSave();
    EXPECT_EQ(window->AutoSaveTimerObject(), nullptr);
    Config.AutoSaveMinutes = 5000;
    window->StartAutoSave();
    ASSERT_NE(window->AutoSaveTimerObject(), nullptr);
    EXPECT_EQ(window->AutoSaveTimerObject()->interval(), 3600000);
    window->StopAutoSave();
    EXPECT_EQ(window->AutoSaveTimerObject(), nullptr);
}

TEST_F(MainWindowViewTest, KeysActOnceReadCtrlFromTheEventAndRestWhileEditing)
{
    int scans = 0;
    QObject counting;  // the count ends with the test, before the window's close empties the tree
    QObject::connect(window->AExplorer->model(), &QAbstractItemModel::modelReset, &counting, [&] { ++scans; });
    RescanAircraft(window.get());
    const int perScan = scans;
    ASSERT_GT(perScan, 0);
    scans = 0;
    window->AExplorer->setFocus();
    QTest::keyClick(window->AExplorer, Qt::Key_F5);
    EXPECT_EQ(scans, perScan);  // the tree's own F5 item does not scan a second time
    QTest::keyClick(window.get(), Qt::Key_F5);
    EXPECT_EQ(scans, 2 * perScan);

    const QKeyEvent z(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, "z");
    const QKeyEvent ctrlZ(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(window->FormKeyDown(z));
    EXPECT_TRUE(window->FormKeyDown(ctrlZ));

    ASSERT_TRUE(SimulateEditing(*window, true));
    const QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    EXPECT_FALSE(window->FormKeyDown(f5));
    EXPECT_FALSE(window->FormKeyDown(ctrlZ));
    EXPECT_EQ(scans, 2 * perScan);
    ASSERT_TRUE(SimulateEditing(*window, false));

    // The tree takes no typed character.
    QTreeWidgetItem* first = window->AExplorer->topLevelItem(0);
    window->AExplorer->setCurrentItem(first);
    QTest::keyClicks(window->AExplorer, "T");
    EXPECT_EQ(window->AExplorer->currentItem(), first);
}

}  // namespace
