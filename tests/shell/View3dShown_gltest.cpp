// The 3D views as the user sees them, with the program's own 3D system on a real
// display (Xvfb): an aircraft opened from the tree is drawn into each view's own
// framebuffer, once per view at every redraw and before the redraw returns; the
// caption of the view the user clicked shows over its picture; the views keep
// drawing after the window is resized and when the view commands hide and show them.

#include "OpenTestSupport.h"

#include "model3d/ui/ViewSurface.h"
#include "model3d/ui/Visual3d.h"

#include <QAction>
#include <QMouseEvent>

#include <cstdlib>

namespace {

class View3dShownGlTest : public OpenWindowTest {
protected:
    void Install3d() override { SetVisual3dFactory({}); }
    void SetUp() override
    {
        OpenWindowTest::SetUp();
        window->resize(1000, 700);
        Spin(400);
        ASSERT_NO_FATAL_FAILURE(OpenProp());
    }

    CInterfaceVisual3d& System() const { return *dynamic_cast<CInterfaceVisual3d*>(Visual3d); }

    // Counts the frames the views draw from now on (a visual beside the aircraft's).
    void CountFrames()
    {
        frames = 0;
        System().AddVisual(std::make_shared<render3d::UserVisual>(
            [this](render3d::UserVisual&, render3d::VisualReason r, render3d::Viewport&) {
                frames += r == render3d::VisualReason::Render;
                return true;
            }));
    }
    // What the view's framebuffer holds once the view paints.
    static QImage Picture(CJanela3d* v)
    {
        return v->SurfaceWindow()->Grab().convertToFormat(QImage::Format_RGB32);
    }
    static void Click(CJanela3d* v, QPoint p)
    {
        QWidget* w = v->Control();
        for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(t, QPointF(p), QPointF(w->mapToGlobal(p)), Qt::LeftButton,
                          t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(w, &e);
        }
    }
    // Every view draws the aircraft on a surface that covers its widget, which sits
    // where the view's rectangle says.
    void ExpectEveryViewDraws(const char* when)
    {
        for (int i = 0; i < System().ViewCount(); ++i) {
            CJanela3d* v = System().View(i);
            EXPECT_TRUE(v->Control()->isVisible()) << when << ", view " << i;
            EXPECT_EQ(v->Control()->geometry(), v->ViewRect()) << when << ", view " << i;
            EXPECT_EQ(v->Surface()->geometry(), QRect(QPoint(0, 0), v->ViewRect().size())) << when << ", view " << i;
            const QImage shown = Picture(v);
            EXPECT_EQ(shown.size(), v->ViewRect().size()) << when << ", view " << i;
            EXPECT_GT(RedPixels(shown), shown.width() * shown.height() / 100) << when << ", view " << i;
        }
    }

    int frames = 0;
};

// Pixels near one colour in a rectangle (text is drawn smoothed).
int PixelsOf(const QImage& img, QRect r, QRgb colour)
{
    int n = 0;
    r = r.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = img.pixel(x, y);
            n += std::abs(qRed(p) - qRed(colour)) < 40 && std::abs(qGreen(p) - qGreen(colour)) < 40 &&
                 std::abs(qBlue(p) - qBlue(colour)) < 40;
        }
    return n;
}

}  // namespace

TEST_F(View3dShownGlTest, TheAircraftAndTheCaptionShowAndTheViewsKeepDrawing)
{
    CountFrames();
    RedrawView();
    EXPECT_EQ(frames, 1) << "one redraw, one frame, drawn before the redraw returns";
    ExpectEveryViewDraws("one view");

    window->ViewModes().FourViews->trigger();
    ASSERT_EQ(System().ViewCount(), 4);
    CountFrames();
    RedrawView();
    EXPECT_EQ(frames, 4);
    ExpectEveryViewDraws("four views");

    // A click makes the second view the active one: its caption shows over the
    // picture in the text colour of the background, the first view has none.
    CJanela3d* second = System().View(1);
    Click(second, QPoint(second->ViewRect().width() - 5, second->ViewRect().height() - 5));
    ASSERT_EQ(System().ActiveView(), second);
    const QRgb text = CInterfaceVisual3d::ContrastTextColor(Config.BackgroundColor) == 0 ? qRgb(0, 0, 0)
                                                                                        : qRgb(255, 255, 255);
    const QRect caption(2, 2, 40, 13);
    EXPECT_GT(PixelsOf(Picture(second), caption, text), 10);
    EXPECT_EQ(PixelsOf(Picture(System().View(0)), caption, text), 0);

    // A smaller window: the views follow once the size settles, and still draw.
    window->resize(900, 620);
    Spin(600);
    EXPECT_LT(System().View(3)->ViewRect().right(), window->BaseJanelas->width());
    ExpectEveryViewDraws("after the resize");

    // Two views hide the other two widgets; four show them again.
    window->ViewModes().TwoViews->trigger();
    ASSERT_EQ(System().ViewCount(), 2);
    CountFrames();
    RedrawView();
    EXPECT_EQ(frames, 2);
    ExpectEveryViewDraws("two views");
    window->ViewModes().FourViews->trigger();
    ASSERT_EQ(System().ViewCount(), 4);
    ExpectEveryViewDraws("four views again");
}
