// The 3D views' mouse handling in the started main window with the program's own 3D
// system on a real display (Xvfb): picking by click, turning and moving the model by
// dragging, the Ctrl + right-button zoom, the 1, 2 and 4 view commands, a thumbnail
// dragged over a view. The model: a large square A behind a small square B, both
// facing the camera.

#include "OpenTestSupport.h"

#include "model3d/Scene.h"
#include "model3d/ui/Pick3d.h"
#include "model3d/ui/ViewSurface.h"
#include "model3d/ui/Visual3d.h"
#include "shell/MainWindowTreeMenu.h"
#include "shell/core/CameraFit.h"
#include "support/MdlxSquare.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QSlider>

#include <cmath>

namespace {

constexpr int kPartA = 0, kPartB = 1;
// A: x 20, y -6..6, z -10..10 (its z span is the larger); B: x 0, y and z -3..3.
constexpr float kAx = 20, kAy = 6, kAz = 10, kB = 3;

MdlxModel::Part Square(MdlxModel& m, int material, float x, float y, float z)
{
    return AddSquarePart(m, material, x, y, z);
}

MdlxModel TwoSquares()
{
    MdlxModel m;
    MdlxModel::Material a, b;
    a.diffuse = {0.9f, 0.1f, 0.1f, 1};
    b.diffuse = {0.1f, 0.9f, 0.1f, 1};
    m.materials = {a, b};
    m.matrices = {MdlxIdentity()};
    m.amap = {0};
    m.nodes = {MdlxModel::Node{}};
    std::vector<MdlxModel::Part> parts;
    parts.push_back(Square(m, 0, kAx, kAy, kAz));
    parts.push_back(Square(m, 1, 0, kB, kB));
    m.lods = {parts};
    return m;
}

// The angle of the turn from one orientation to the other.
float TurnAngle(const render3d::Matrix& before, const render3d::Matrix& after)
{
    const render3d::Matrix r = render3d::MatrixInverse(before) * after;
    const float trace = r[0][0] + r[1][1] + r[2][2];
    return std::acos(std::clamp((trace - 1) / 2, -1.0f, 1.0f));
}

class MainWindowViewsGlTest : public OpenWindowTest {
protected:
    void Install3d() override { SetVisual3dFactory({}); }
    void SetUp() override
    {
        OpenWindowTest::SetUp();
        fixtures::WriteFile(sim.path() / "Aircraft" / "Demo Prop" / "model" / "demoprop.mdl", BuildMdlx(TwoSquares()));
        TreeMenuPresenter = [this](QMenu*, const QPoint& at) { menuShownAt.push_back(at); };
        window->resize(1000, 700);
        Spin(300);
        ASSERT_NO_FATAL_FAILURE(OpenProp());
        ASSERT_EQ(Scene.MeshCount(), 2);
    }
    void TearDown() override
    {
        TreeMenuPresenter = {};
        OpenWindowTest::TearDown();
    }

    CInterfaceVisual3d& System() const { return *dynamic_cast<CInterfaceVisual3d*>(Visual3d); }
    CJanela3d* View(int i = 0) const { return System().View(i); }

    // Where a point of the model shows in a view, in the view's own pixels.
    static QPoint At(CJanela3d* v, const QVector3D& model)
    {
        const QVector4D s = v->Viewport()->Transform(v->ModelFrame()->Transform(model));
        return QPoint(int(std::floor(s.x() / s.w())) - v->Viewport()->X(),
                      int(std::floor(s.y() / s.w())) - v->Viewport()->Y());
    }
    static QPointF Projected(CJanela3d* v, const QVector3D& model)
    {
        const QVector4D s = v->Viewport()->Transform(v->ModelFrame()->Transform(model));
        return QPointF(s.x() / s.w() - v->Viewport()->X(), s.y() / s.w() - v->Viewport()->Y());
    }
    // A point only A covers, one beside the model, one near the middle where B covers
    // A (off B's diagonal, the seam of its two triangles).
    QPoint OnlyA(CJanela3d* v) const { return At(v, {kAx, kAy - 1, kAz - 1}); }
    QPoint Beside(CJanela3d* v) const { return At(v, {kAx, 0, kAz * 1.5f}); }
    QPoint Middle(CJanela3d* v) const { return At(v, {0, 0.5f, 1.5f}); }

    static void Send(CJanela3d* v, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held,
                     Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget* w = v->Control();
        QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), button, held, mods);
        QCoreApplication::sendEvent(w, &e);
    }
    static void Press(CJanela3d* v, QPoint p, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = {})
    {
        Send(v, QEvent::MouseButtonPress, p, b, b, m);
    }
    static void Move(CJanela3d* v, QPoint p, Qt::MouseButtons held, Qt::KeyboardModifiers m = {})
    {
        Send(v, QEvent::MouseMove, p, Qt::NoButton, held, m);
    }
    static void Release(CJanela3d* v, QPoint p, Qt::MouseButton b = Qt::LeftButton)
    {
        Send(v, QEvent::MouseButtonRelease, p, b, Qt::NoButton);
    }
    void Click(CJanela3d* v, QPoint p, Qt::MouseButton b = Qt::LeftButton)
    {
        Press(v, p, b);
        Release(v, p, b);
    }
    // The colour a view's framebuffer shows at a view pixel.
    QRgb Shown(CJanela3d* v, QPoint p) const
    {
        RedrawView();
        return v->SurfaceWindow()->Grab().pixel(p) | 0xFF000000u;
    }

    std::vector<QPoint> menuShownAt;
};

TEST_F(MainWindowViewsGlTest, AClickPicksTheNearestPartAndBesideTheModelNothing)
{
    CJanela3d* v = View();
    Click(v, Middle(v));
    EXPECT_EQ(SelectedPart, kPartB) << "B lies in front of A";
    EXPECT_EQ(GetPickedFrame(), v->ModelFrame());
    EXPECT_NE(GetPickedVisual(), nullptr);
    Click(v, OnlyA(v));
    EXPECT_EQ(SelectedPart, kPartA);

    // The tree's menu offers Edit Texture for a picked part, at the mouse in the view.
    Click(v, Middle(v), Qt::RightButton);
    EXPECT_EQ(SelectedPart, kPartB);
    ASSERT_EQ(menuShownAt.size(), 1u);
    EXPECT_EQ(menuShownAt[0], v->Control()->mapToGlobal(Middle(v)));
    EXPECT_TRUE(window->TreeMenu().miEditTexturePart->isEnabled());

    // Beside the model: nothing, no frame to drag, and the tree's first node.
    Click(v, Beside(v), Qt::RightButton);
    EXPECT_EQ(SelectedPart, -1);
    EXPECT_EQ(GetPickedFrame(), nullptr);
    EXPECT_EQ(window->AExplorer->currentItem(), window->AExplorer->topLevelItem(0));
    EXPECT_FALSE(window->TreeMenu().miEditTexturePart->isEnabled());
    EXPECT_EQ(menuShownAt.size(), 2u);

    // A double click picks too.
    Send(v, QEvent::MouseButtonDblClick, OnlyA(v), Qt::LeftButton, Qt::LeftButton);
    Release(v, OnlyA(v));
    EXPECT_EQ(SelectedPart, kPartA);
}

TEST_F(MainWindowViewsGlTest, OnlySelectedPartDrawsAndPicksThePickedPartAlone)
{
    CJanela3d* v = View();
    const QRgb background = Shown(v, Beside(v));
    EXPECT_NE(Shown(v, OnlyA(v)), background);
    Click(v, Middle(v));
    ASSERT_EQ(SelectedPart, kPartB);
    window->ViewModes().SelectedObjects->trigger();
    EXPECT_FALSE(SceneDrawSettings.showAllParts);
    EXPECT_EQ(Shown(v, OnlyA(v)), background) << "A is hidden";
    EXPECT_NE(Shown(v, Middle(v)), background);
    // What is not drawn is not picked: the click finds nothing, and with no part
    // selected every part shows again.
    Click(v, OnlyA(v));
    EXPECT_EQ(SelectedPart, -1);
    EXPECT_NE(Shown(v, OnlyA(v)), background);
    window->ViewModes().AllObjects->trigger();
    EXPECT_TRUE(SceneDrawSettings.showAllParts);
}

TEST_F(MainWindowViewsGlTest, ADragTurnsThePickedModelAboutTheMovesPerpendicular)
{
    CJanela3d* v = View();
    render3d::Frame* model = v->ModelFrame();
    const float expected = 5.0f / std::sqrt(2525.0f);
    const QPoint p = Middle(v);

    // Beside the model nothing is picked, so a drag does not turn it.
    const render3d::Matrix start = model->LocalTransform();
    Press(v, Beside(v));
    Move(v, Beside(v) + QPoint(3, 4), Qt::LeftButton);
    Release(v, Beside(v) + QPoint(3, 4));
    EXPECT_EQ(model->LocalTransform(), start);

    Press(v, p);
    EXPECT_EQ(QWidget::mouseGrabber(), v->Control());
    EXPECT_TRUE(window->Timers().IdleRedrawTimer()->isActive());
    Move(v, p + QPoint(3, 4), Qt::LeftButton);
    EXPECT_NEAR(TurnAngle(start, model->LocalTransform()), expected, 1e-4);
    // One turn per move: the rate is back to none.
    QVector3D axis;
    float angle = 1;
    model->GetRotation(v->CameraFrame(), &axis, &angle);
    EXPECT_EQ(angle, 0.0f);
    Release(v, p + QPoint(3, 4));
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_FALSE(window->Timers().IdleRedrawTimer()->isActive());
    EXPECT_EQ(window->Zoom().DragMode(), 0);

    // In Animate Mode the model keeps turning at the rate of the last move, about
    // (dy, -dx) / d in the camera's coordinates (y up).
    window->AnimateMode->trigger();
    Press(v, p);
    Move(v, p + QPoint(3, 4), Qt::LeftButton);
    model->GetRotation(v->CameraFrame(), &axis, &angle);
    EXPECT_NEAR(angle, expected, 1e-5);
    EXPECT_NEAR(axis.x(), -0.8f, 1e-5);
    EXPECT_NEAR(axis.y(), -0.6f, 1e-5);
    EXPECT_NEAR(axis.z(), 0.0f, 1e-5);
    Release(v, p + QPoint(3, 4));
    EXPECT_TRUE(window->Timers().IdleRedrawTimer()->isActive());
    window->AnimateMode->trigger();
}

TEST_F(MainWindowViewsGlTest, ACtrlDragKeepsTheModelsOriginUnderTheMouse)
{
    CJanela3d* v = View();
    const QPoint p = Middle(v);
    Press(v, p, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(window->Zoom().DragMode(), 1);
    QPoint mouse = p;
    const QPointF origin = Projected(v, {0, 0, 0});
    for (const QPoint step : {QPoint(7, -5), QPoint(-20, 13), QPoint(1, 1), QPoint(150, 90)}) {
        mouse += step;
        Move(v, mouse, Qt::LeftButton, Qt::ControlModifier);
        const QPointF now = Projected(v, {0, 0, 0});
        EXPECT_NEAR(now.x() - origin.x(), mouse.x() - p.x(), 1.0);
        EXPECT_NEAR(now.y() - origin.y(), mouse.y() - p.y(), 1.0);
    }
    Release(v, mouse);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST_F(MainWindowViewsGlTest, ACtrlRightDragZoomsByTheDistanceFromThePressAndNeverReachesTheModel)
{
    CJanela3d* v = View();
    const QPoint p(200, 150);
    const int fitted = window->tbZoom->value();
    EXPECT_EQ(fitted, -200);
    Press(v, p, Qt::RightButton, Qt::ControlModifier);
    EXPECT_EQ(window->Zoom().Mode(), 2);
    EXPECT_TRUE(window->BaseJanelas->TimerActive(1));
    EXPECT_EQ(QWidget::mouseGrabber(), v->Control());
    EXPECT_EQ(menuShownAt.size(), 0u);
    struct Case {
        int y;
        float step;
        int out;
    };
    const Case cases[] = {{120, 0.30f, 0}, {170, 0.20f, 1}, {160, 0.10f, 0}, {160, 0.10f, 0}, {-10, 1.50f, 0},
                          {6000, 1.50f, 0}, {400, 2.50f, 1}};
    for (const Case& c : cases) {
        Move(v, QPoint(p.x(), c.y), Qt::RightButton, Qt::ControlModifier);
        EXPECT_FLOAT_EQ(window->Zoom().Step(), c.step) << "y " << c.y;
        EXPECT_EQ(window->Zoom().OutDirection(), c.out) << "y " << c.y;
    }
    // Out by 2.5 per tick, then in by 0.25: fractions add up both ways.
    for (int i = 0; i < 4; ++i)
        window->ViewPanelTimer(1);
    EXPECT_EQ(window->tbZoom->value(), fitted - 10);
    Move(v, QPoint(p.x(), 125), Qt::RightButton, Qt::ControlModifier);
    EXPECT_EQ(window->Zoom().OutDirection(), 0);
    for (int i = 0; i < 12; ++i)
        window->ViewPanelTimer(1);
    EXPECT_EQ(window->tbZoom->value(), fitted - 7);

    // However far it zooms in, the camera stays in front of the model's centre.
    Move(v, QPoint(p.x(), 0), Qt::RightButton, Qt::ControlModifier);
    for (int i = 0; i < 300; ++i)
        window->ViewPanelTimer(1);
    EXPECT_EQ(window->tbZoom->value(), TMainWindow::kNearestZoomPosition);
    EXPECT_LT(v->CameraX(), 0.0f);
    window->tbZoom->setValue(500);
    EXPECT_EQ(window->tbZoom->value(), TMainWindow::kNearestZoomPosition);
    EXPECT_LT(v->CameraX(), 0.0f);

    Release(v, QPoint(p.x(), 0), Qt::RightButton);
    EXPECT_EQ(window->Zoom().Mode(), 0);
    EXPECT_FALSE(window->BaseJanelas->TimerActive(1));
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_FALSE(window->Timers().IdleRedrawTimer()->isActive());
}

TEST_F(MainWindowViewsGlTest, TheCaptureEndsWhenTheAircraftClosesOrTheWindowLosesTheFocus)
{
    CJanela3d* v = View();
    Press(v, Middle(v));
    ASSERT_EQ(QWidget::mouseGrabber(), v->Control());
    window->CloseAircraft();
    EXPECT_FALSE(AircraftOpen);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(window->Zoom().DragMode(), 0);
    EXPECT_EQ(GetPickedFrame(), nullptr);
    EXPECT_FALSE(window->Timers().IdleRedrawTimer()->isActive());

    ASSERT_NO_FATAL_FAILURE(OpenProp(1));
    v = View();
    Press(v, Middle(v), Qt::RightButton, Qt::ControlModifier);
    ASSERT_EQ(QWidget::mouseGrabber(), v->Control());
    QWidget other;
    other.setFocusPolicy(Qt::StrongFocus);
    other.show();
    other.activateWindow();
    other.setFocus();
    WaitFor([&] { return QWidget::mouseGrabber() == nullptr; }, 2000);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(window->Zoom().Mode(), 0);
    EXPECT_FALSE(window->BaseJanelas->TimerActive(1));
}

TEST_F(MainWindowViewsGlTest, TheViewCommandsFitEveryCameraToTheLargerSpanAndEachViewPicksInItsOwnFrame)
{
    const auto& e = window->Extents;
    ASSERT_GT(e[5] - e[4], e[3] - e[2]) << "the z span is the larger";
    const float x = CameraDistanceForExtent(e[5] - e[4], e[0]);
    struct Case {
        QAction* command;
        int views;
    };
    const TViewModeMenu& modes = window->ViewModes();
    for (const Case& c : {Case{modes.FourViews, 4}, Case{modes.TwoViews, 2}, Case{modes.OneView, 1}}) {
        Click(View(), Middle(View()));
        ASSERT_NE(GetPickedFrame(), nullptr);
        c.command->trigger();
        EXPECT_EQ(GetPickedFrame(), nullptr) << c.views;
        EXPECT_EQ(Config.ViewCount, c.views);
        EXPECT_TRUE(c.command->isChecked());
        ASSERT_EQ(System().ViewCount(), c.views);
        for (int i = 0; i < c.views; ++i) {
            CJanela3d* v = View(i);
            EXPECT_FLOAT_EQ(v->CameraX(), x) << c.views << " views, view " << i;
            EXPECT_FLOAT_EQ(v->CameraY(), (e[2] + e[3]) / 2);
            EXPECT_FLOAT_EQ(v->CameraZ(), (e[4] + e[5]) / 2);
            Click(v, Middle(v));
            EXPECT_EQ(SelectedPart, kPartB) << c.views << " views, view " << i;
            EXPECT_EQ(GetPickedFrame(), v->ModelFrame());
            Click(v, OnlyA(v));
            EXPECT_EQ(SelectedPart, kPartA) << c.views << " views, view " << i;
        }
        EXPECT_EQ(window->tbZoom->value(), -200);
    }
}

TEST_F(MainWindowViewsGlTest, AThumbnailDraggedOverAViewPicksThePartUnderIt)
{
    CJanela3d* v = View();
    QObject thumbnail;
    EXPECT_TRUE(window->ViewDragOver(v, v->Control(), &thumbnail, Middle(v).x(), Middle(v).y(), 2));
    EXPECT_EQ(SelectedPart, kPartB);
    window->ViewDragDrop(v, v->Control(), &thumbnail, OnlyA(v).x(), OnlyA(v).y());
    EXPECT_EQ(SelectedPart, kPartA);
    // Leaving the view, or a drag from another program, changes nothing.
    EXPECT_FALSE(window->ViewDragOver(v, v->Control(), nullptr, -1, -1, 1));
    EXPECT_FALSE(window->ViewDragOver(v, v->Control(), nullptr, Middle(v).x(), Middle(v).y(), 2));
    EXPECT_EQ(SelectedPart, kPartA);
}

}  // namespace
