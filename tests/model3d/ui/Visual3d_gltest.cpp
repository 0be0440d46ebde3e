// The 3D system on OpenGL: views drawing the model's visual, the layout of four
// views, the background picture, the overlay text rule and the picture in the widget.
#include "model3d/ui/Janela3d.h"
#include "support/TestProgramFolder.h"
#include "model3d/ui/Visual3d.h"
#include "platform/ProgramFolder.h"
#include "platform/RegistryFixture.h"
#include "support/TempDir.h"
#include "support/Visual3dGlStart.h"

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

struct Rig {
    TempDir dir;
    QWidget panel;
    QWidget* views[4];
    std::unique_ptr<CInterfaceVisual3d> v3d = std::make_unique<CInterfaceVisual3d>();
    std::unique_ptr<render3d::VertexBuffer> tri = std::make_unique<render3d::VertexBuffer>(3);

    Rig(int n, int w = 400, int h = 300)
    {
        ProgramFolder::Override(dir.path());
        panel.resize(w, h);
        for (int i = 0; i < 4; ++i) {
            views[i] = new QWidget(&panel);
            views[i]->setEnabled(i < n);
        }
        // A triangle facing the camera (which looks along +x from -100): clockwise
        // seen from -x, normal toward -x.
        render3d::Vertex* v = tri->Lock();
        v[0] = {0, 20, 0, -1, 0, 0, 0, 0, 0, 0};
        v[1] = {0, -20, -20, -1, 0, 0, 0, 0, 0, 0};
        v[2] = {0, -20, 20, -1, 0, 0, 0, 0, 0, 0};
        tri->Unlock();
    }
    ~Rig()
    {
        v3d.reset();
        UseTestProgramFolder();
    }
    bool Start(uint32_t background = 0x00400000) { return StartGlViews(*v3d, panel, background); }
    void AddTriangle(float r, float g, float b)
    {
        auto visual = std::make_shared<render3d::UserVisual>(
            [this, r, g, b](render3d::UserVisual&, render3d::VisualReason, render3d::Viewport& vp) {
                auto d = vp.GetDevice();
                render3d::Material m;
                m.diffuse = QVector4D(r, g, b, 1);
                m.ambient = QVector4D(0, 0, 0, 1);
                m.emissive = QVector4D(r, g, b, 1);
                m.specular = QVector4D(0, 0, 0, 1);
                d->SetMaterial(m);
                d->SetTextureStageState(0, render3d::StageState::ColorOp, render3d::TopDisable);
                d->DrawPrimitiveVB(render3d::Primitive::TriangleList, *tri, 0, 3);
                return true;
            });
        v3d->AddVisual(visual);
    }
    // A pixel of the 3D area (device pixels) as the views show it after a paint.
    QRgb Pixel(int x, int y) { return AreaPicture(*v3d).pixel(x, y); }
};

}  // namespace

// Lets the event loop run until `shown` holds (at most a few seconds); whether it does.
template <class Check>
bool SoonTrue(Check shown)
{
    for (int i = 0; i < 150 && !shown(); ++i)
        QTest::qWait(20);
    return shown();
}

TEST(Visual3dGl, ViewDrawsTheModelLitAndShowsItInTheWidget)
{
    Rig rig(1);
    ASSERT_TRUE(rig.Start());
    rig.v3d->SetAmbientLight(0.5f);
    rig.v3d->SetDirectionalLight(0.0f);
    rig.AddTriangle(1, 0, 0);
    rig.v3d->RenderAll();
    // Emissive red plus half the ambient: red; the background (dark blue) around it.
    const QRgb centre = rig.Pixel(200, 150);
    EXPECT_GT(qRed(centre), 240);
    EXPECT_LT(qGreen(centre), 10);
    EXPECT_EQ(rig.Pixel(5, 5), qRgb(0, 0, 0x40));
    // The display shows over the view's widget what the view draws (once the window
    // system has shown the view's window, which a loaded machine may take a moment for).
    QImage shown;
    EXPECT_TRUE(SoonTrue([&] {
        shown = OnScreen(*rig.views[0]);
        return !shown.isNull() && shown.pixel(200, 150) == centre;
    }));
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.pixel(200, 150), centre);
    EXPECT_EQ(shown.pixel(5, 5), qRgb(0, 0, 0x40));
    // The view is a window of its own: the window around it stays plain widgets,
    // drawn without OpenGL.
    ASSERT_TRUE(rig.panel.windowHandle());
    EXPECT_EQ(rig.panel.windowHandle()->surfaceType(), QSurface::RasterSurface);
}

TEST(Visual3dGl, DirectionalLightOfTheViewThroughTwoFrames)
{
    // The view's light shines along (-1, -1, 1): a surface whose normal points up
    // gets 1/sqrt(3) of it. Directional level 0.2 gives the light 5 x 0.2 = 1.
    Rig rig(1);
    ASSERT_TRUE(rig.Start());
    rig.v3d->SetAmbientLight(0.0f);
    rig.v3d->SetDirectionalLight(0.2f);
    render3d::Vertex* v = rig.tri->Lock();
    for (int i = 0; i < 3; ++i) {
        v[i].nx = 0;
        v[i].ny = 1;
        v[i].nz = 0;
    }
    rig.tri->Unlock();
    CJanela3d* view = rig.v3d->View(0);
    auto part = render3d::Frame::Create(view->ModelFrame()->shared_from_this());
    part->SetPosition(nullptr, QVector3D(0, 10, 0));
    rig.v3d->SetModelPosition(0, 0, 20);
    auto visual = std::make_shared<render3d::UserVisual>(
        [&](render3d::UserVisual&, render3d::VisualReason, render3d::Viewport& vp) {
            auto d = vp.GetDevice();
            render3d::Material m;
            m.diffuse = QVector4D(1, 1, 1, 1);
            m.ambient = QVector4D(0, 0, 0, 1);
            m.specular = QVector4D(0, 0, 0, 1);
            d->SetMaterial(m);
            d->SetTextureStageState(0, render3d::StageState::ColorOp, render3d::TopDisable);
            d->DrawPrimitiveVB(render3d::Primitive::TriangleList, *rig.tri, 0, 3);
            return true;
        });
    part->AddVisual(visual);
    rig.v3d->RenderAll();
    // A point inside the triangle, (0, -5, 0) of the part, sits at (0, 5, 20) in the scene.
    const QVector4D s = view->Viewport()->Transform(QVector3D(0, 5, 20));
    const QRgb p = rig.Pixel(int(s.x() / s.w()), int(s.y() / s.w()));
    EXPECT_NEAR(qRed(p), 147, 3);
    EXPECT_NEAR(qGreen(p), 147, 3);
    // The scene's origin, where the model frame alone would have put it, shows the background.
    EXPECT_EQ(rig.Pixel(200, 150), qRgb(0, 0, 0x40));
}

TEST(Visual3dGl, FourViewsLaidOutAtTheirOrigins)
{
    Rig rig(4, 801, 601);
    ASSERT_TRUE(rig.Start());
    rig.AddTriangle(0, 1, 0);
    rig.v3d->RenderAll();
    const QPoint origins[4] = {{0, 0}, {401, 0}, {0, 301}, {401, 301}};
    for (int i = 0; i < 4; ++i) {
        CJanela3d* v = rig.v3d->View(i);
        EXPECT_EQ(v->ViewRect(), QRect(origins[i], QSize(400, 300))) << i;
        // Each view draws on a surface that covers its widget exactly.
        EXPECT_EQ(v->Control()->geometry(), QRect(origins[i], QSize(400, 300))) << i;
        EXPECT_EQ(v->Surface()->geometry(), QRect(0, 0, 400, 300)) << i;
        // Each view has the model in its own centre, the background at its corners.
        const QImage shown = ViewPicture(*v);
        ASSERT_EQ(shown.size(), QSize(400, 300)) << i;
        EXPECT_GT(qGreen(shown.pixel(200, 150)), 240) << i;
        EXPECT_EQ(shown.pixel(2, 290), qRgb(0, 0, 0x40)) << i;
        EXPECT_EQ(shown.pixel(399, 0), qRgb(0, 0, 0x40)) << i;
    }
}

TEST(Visual3dGl, BackgroundPictureBehindTheScene)
{
    Rig rig(1);
    QImage pic(2, 1, QImage::Format_RGB32);
    pic.setPixel(0, 0, qRgb(255, 255, 0));
    pic.setPixel(1, 0, qRgb(0, 255, 255));
    const std::string path = (rig.dir / "bg.bmp").string();
    ASSERT_TRUE(pic.save(QString::fromStdString(path), "BMP"));
    ASSERT_TRUE(rig.Start());
    rig.v3d->SetBackgroundBitmap(path);
    rig.AddTriangle(1, 0, 1);
    rig.v3d->RenderAll();
    EXPECT_EQ(rig.Pixel(10, 10), qRgb(255, 255, 0));
    EXPECT_EQ(rig.Pixel(390, 290), qRgb(0, 255, 255));
    const QRgb c = rig.Pixel(200, 150);
    EXPECT_GT(qRed(c), 240);
    EXPECT_GT(qBlue(c), 240);
    EXPECT_LT(qGreen(c), 10);
}

TEST(Visual3dGl, OverlayTextFollowsTheRotationRule)
{
    Rig rig(2, 400, 300);
    ASSERT_TRUE(rig.Start(0x00000000));  // black: white text
    auto whiteIn = [&](QRect r) {
        const QImage area = AreaPicture(*rig.v3d);
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += qGray(area.pixel(x, y)) > 100;  // text is drawn smoothed
        return n;
    };
    const QRect textArea(2, 0, 60, 14);
    rig.v3d->SetOverlayText(2, 0, "25 fps", true);
    rig.v3d->RenderAll();
    EXPECT_EQ(whiteIn(textArea), 0) << "no rotation: hidden";
    rig.v3d->SetRotation(0, 1, 0, 0.01f);
    rig.v3d->RenderAll();
    EXPECT_GT(whiteIn(textArea), 5) << "rotating: shown";
    rig.v3d->SetRotation(0, 1, 0, 0.0f);
    rig.v3d->SetOverlayText(2, 0, "always", false);
    rig.v3d->RenderAll();
    EXPECT_GT(whiteIn(textArea), 5) << "without the flag: shown";
    // The caption of the active view, below a flagged overlay.
    rig.v3d->SetActiveView(rig.v3d->View(1));
    rig.v3d->SetOverlayText(2, 0, "", false);
    rig.v3d->RenderAll();
    const QRect second = rig.v3d->View(1)->ViewRect();
    EXPECT_GT(whiteIn(QRect(second.x() + 2, second.y() + 2, 50, 14)), 5) << "Active";
    EXPECT_EQ(whiteIn(QRect(2, 2, 50, 14)), 0);
}

// A view shows exactly the picture the device's own offscreen target draws of the
// same scene (the pictures taken offscreen and the tests of the layer): lit, with
// specular light, textured with mip-maps, in the second of two views, whose widget
// sits below the first.
TEST(Visual3dGl, TheViewShowsThePictureTheOffscreenTargetDraws)
{
    Rig rig(2, 320, 400);
    ASSERT_TRUE(rig.Start());
    rig.v3d->SetAmbientLight(0.3f);
    rig.v3d->SetDirectionalLight(0.15f);
    rig.v3d->SetTextureQuality(render3d::QualityLinearMipLinear);
    // A bent sheet facing the camera, with a texture of fine stripes.
    constexpr int n = 24;
    auto sheet = std::make_unique<render3d::VertexBuffer>((n + 1) * (n + 1));
    render3d::Vertex* v = sheet->Lock();
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j) {
            const float y = -30.0f + 60.0f * float(i) / n, z = -30.0f + 60.0f * float(j) / n;
            const QVector3D nrm = QVector3D(-1.0f, 0.5f * std::sin(y * 0.1f), 0.3f * std::cos(z * 0.1f)).normalized();
            v[i * (n + 1) + j] = {5.0f * std::sin(z * 0.1f), y, z, nrm.x(), nrm.y(), nrm.z(), float(j) / n * 3,
                                  float(i) / n * 3, 0, 0};
        }
    sheet->Unlock();
    std::vector<uint32_t> idx;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const uint32_t a = uint32_t(i * (n + 1) + j), b = a + 1, c = a + n + 1, d = c + 1;
            idx.insert(idx.end(), {a, b, d, a, d, c});
        }
    render3d::IndexBuffer ib;
    ib.SetTriangles(idx, sheet->Count());
    auto texture = std::make_shared<render3d::Texture>();
    std::vector<uint32_t> px(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            px[size_t(y * 64 + x)] = 0xFF000000u | ((x * 4) & 255) << 16 | (y & 1 ? 0xC000u : 0x2000u) | (x ^ y);
    texture->Update(reinterpret_cast<const uint8_t*>(px.data()), 64, 64, 64 * 4);
    auto visual = std::make_shared<render3d::UserVisual>(
        [&](render3d::UserVisual&, render3d::VisualReason, render3d::Viewport& vp) {
            auto d = vp.GetDevice();
            render3d::Material m;
            m.specular = QVector4D(0.5f, 0.5f, 0.5f, 1);
            m.power = 12;
            d->SetMaterial(m);
            d->SetTexture(0, texture);
            d->SetTextureStageState(0, render3d::StageState::ColorOp, render3d::TopModulate);
            d->SetTextureStageState(0, render3d::StageState::ColorArg1, render3d::TaTexture);
            d->SetTextureStageState(0, render3d::StageState::ColorArg2, render3d::TaDiffuse);
            d->SetTextureStageState(1, render3d::StageState::ColorOp, render3d::TopDisable);
            d->DrawIndexedPrimitiveVB(render3d::Primitive::TriangleList, *sheet, ib);
            return true;
        });
    rig.v3d->AddVisual(visual);
    CJanela3d* view = rig.v3d->View(1);
    ASSERT_GT(view->Viewport()->Y(), 0);
    rig.v3d->RenderAll();
    const QImage shown = ViewPicture(*view);

    // The same scene through the same camera on an offscreen device with the view
    // device's states.
    auto own = rig.v3d->Device();
    auto offscreen = std::make_shared<render3d::Device>(own->Width(), own->Height(), own->IsHardware());
    ASSERT_TRUE(offscreen->Realize());
    for (auto s : {render3d::RenderState::ZEnable, render3d::RenderState::SpecularEnable, render3d::RenderState::CullMode})
        offscreen->SetRenderState(s, own->GetRenderState(s));
    offscreen->SetTextureQuality(own->GetTextureQuality());
    const render3d::Viewport* vp = view->Viewport();
    render3d::Viewport same(offscreen, view->CameraFrame()->shared_from_this(), vp->X(), vp->Y(), vp->Width(),
                            vp->Height());
    same.SetFront(vp->Front());
    same.SetBack(vp->Back());
    same.SetField(vp->Field());
    view->SceneFrame()->Move(1.0f);  // the step a paint takes
    same.Clear();
    same.Render(view->SceneFrame());
    offscreen->ReadBack(QRect(vp->X(), vp->Y(), vp->Width(), vp->Height()));
    const QImage drawn = offscreen->BackBuffer().copy(vp->X(), vp->Y(), vp->Width(), vp->Height());
    ASSERT_EQ(shown.size(), drawn.size());
    int lit = 0, differing = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            differing += shown.pixel(x, y) != (drawn.pixel(x, y) | 0xFF000000u);
            lit += shown.pixel(x, y) != qRgb(0, 0, 0x40);
        }
    EXPECT_GT(lit, shown.width() * shown.height() / 4) << "the sheet fills much of the view";
    EXPECT_EQ(differing, 0);
}

// The texts look as text on the view always has: the application's font drawn with
// an opaque box of the background colour, pixel for pixel, over the scene.
TEST(Visual3dGl, TextsAreDrawnPixelForPixelAsTextOnThePicture)
{
    Rig rig(2, 400, 300);
    ASSERT_TRUE(rig.Start(0x00400000));  // dark blue: white text
    rig.AddTriangle(1, 0, 0);
    rig.v3d->SetOverlayText(2, 0, "25 fps", false);
    rig.v3d->SetActiveView(rig.v3d->View(0));
    rig.v3d->RenderAll();
    const QImage shown = ViewPicture(*rig.v3d->View(0));
    QImage expected(shown.size(), QImage::Format_RGB32);
    expected.fill(qRgb(0, 0, 0x40));
    {
        QPainter p(&expected);
        p.setFont(QApplication::font());
        p.setBackgroundMode(Qt::OpaqueMode);
        p.setBackground(QColor(0, 0, 0x40));
        p.setPen(Qt::white);
        const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
        p.drawText(QRect(2, 0, 400, 300), flags, "25 fps");
        p.drawText(QRect(2, 2, 400, 300), flags, "Active");
    }
    const QRect texts(0, 0, 120, 40);
    int differing = 0, lit = 0;
    for (int y = texts.top(); y <= texts.bottom(); ++y)
        for (int x = texts.left(); x <= texts.right(); ++x) {
            differing += shown.pixel(x, y) != expected.pixel(x, y);
            lit += qGray(expected.pixel(x, y)) > 100;
        }
    EXPECT_GT(lit, 20);
    EXPECT_EQ(differing, 0);
    // The scene still shows beside the texts.
    EXPECT_GT(qRed(shown.pixel(shown.width() / 2, shown.height() / 2)), 240);
}

// A view keeps drawing with what the other contexts uploaded after its widget moves
// to another window (whose context is a new one) and back.
TEST(Visual3dGl, AViewMovedToAnotherWindowDrawsTheSameTexturedPicture)
{
    Rig rig(1);
    ASSERT_TRUE(rig.Start());
    auto texture = std::make_shared<render3d::Texture>();
    const uint32_t green = 0xFF20C040u;
    std::vector<uint32_t> px(16 * 16, green);
    texture->Update(reinterpret_cast<const uint8_t*>(px.data()), 16, 16, 16 * 4);
    auto visual = std::make_shared<render3d::UserVisual>(
        [&](render3d::UserVisual&, render3d::VisualReason, render3d::Viewport& vp) {
            auto d = vp.GetDevice();
            render3d::Material m;
            m.ambient = QVector4D(0, 0, 0, 1);
            m.emissive = QVector4D(1, 1, 1, 1);
            d->SetMaterial(m);
            d->SetTexture(0, texture);
            d->SetTextureStageState(0, render3d::StageState::ColorOp, render3d::TopSelectArg1);
            d->SetTextureStageState(0, render3d::StageState::ColorArg1, render3d::TaTexture);
            d->SetTextureStageState(1, render3d::StageState::ColorOp, render3d::TopDisable);
            d->DrawPrimitiveVB(render3d::Primitive::TriangleList, *rig.tri, 0, 3);
            return true;
        });
    rig.v3d->AddVisual(visual);
    CJanela3d* view = rig.v3d->View(0);
    const QImage before = ViewPicture(*view);
    EXPECT_EQ(before.pixel(200, 150), qRgb(0x20, 0xC0, 0x40));
    EXPECT_EQ(before.pixel(5, 5), qRgb(0, 0, 0x40));

    QWidget other;
    other.resize(400, 300);
    QWidget* control = view->Control();
    control->setParent(&other);
    control->show();
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    rig.v3d->RenderAll();
    EXPECT_EQ(ViewPicture(*view), before) << "in the other window";
    control->setParent(&rig.panel);
    control->show();
    rig.v3d->RenderAll();
    EXPECT_EQ(ViewPicture(*view), before) << "back in its own";
}

// The mouse over a view reaches the view's widget as the window system delivers it: at
// the view's place in the window around it, or to the view's own window. A click makes
// the view the active one, the keyboard goes to its widget, and its caption shows on
// the display without a redraw asked for.
TEST(Visual3dGl, TheMouseOverAViewReachesItsWidgetAndItsCaptionShows)
{
    Rig rig(2, 400, 300);
    ASSERT_TRUE(rig.Start(0x00000000));  // black: white text
    rig.panel.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&rig.panel));
    rig.v3d->RenderAll();
    struct Press {
        CJanela3d* view;
        int x, y;
    };
    std::vector<Press> presses;
    rig.v3d->events.OnLeftDown = [&](CJanela3d* v, const ViewMouseMessage& m) { presses.push_back({v, m.x, m.y}); };
    CJanela3d* second = rig.v3d->View(1);
    const QPoint at(30, 40);
    QTest::mouseClick(rig.panel.windowHandle(), Qt::LeftButton, {}, rig.views[1]->mapTo(&rig.panel, at));
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0].view, second);
    EXPECT_EQ(QPoint(presses[0].x, presses[0].y), at);
    EXPECT_EQ(rig.v3d->ActiveView(), second);
    EXPECT_EQ(QApplication::focusWidget(), rig.views[1]);
    EXPECT_EQ(QGuiApplication::focusWindow(), rig.panel.windowHandle()) << "the keyboard stays with the widgets";
    auto whiteIn = [](const QImage& img, QRect r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += qGray(img.pixel(x, y)) > 100;
        return n;
    };
    const QRect caption(2, 2, 50, 14);
    EXPECT_TRUE(SoonTrue([&] { return whiteIn(OnScreen(*rig.views[1]), caption) > 5; })) << "Active";
    EXPECT_EQ(whiteIn(OnScreen(*rig.views[0]), caption), 0);

    // What the view's own window gets goes to the view's widget too.
    QTest::mouseClick(rig.v3d->View(0)->SurfaceWindow(), Qt::LeftButton, {}, at);
    ASSERT_EQ(presses.size(), 2u);
    EXPECT_EQ(presses[1].view, rig.v3d->View(0));
    EXPECT_EQ(QPoint(presses[1].x, presses[1].y), at);
    EXPECT_EQ(rig.v3d->ActiveView(), rig.v3d->View(0));
    EXPECT_EQ(QApplication::focusWidget(), rig.views[0]);
    EXPECT_TRUE(SoonTrue([&] { return whiteIn(OnScreen(*rig.views[0]), caption) > 5; }));
}

// A window over a view (the editor's, a floating tool bar) shows above it; once it
// goes, the view shows its picture again.
TEST(Visual3dGl, AWindowOverAViewShowsAboveItAndTheViewComesBack)
{
    Rig rig(1);
    ASSERT_TRUE(rig.Start());
    rig.AddTriangle(1, 0, 0);
    rig.v3d->RenderAll();
    QImage before;
    EXPECT_TRUE(SoonTrue([&] {
        before = OnScreen(*rig.views[0]);
        return !before.isNull() && qRed(before.pixel(200, 150)) > 240;
    }));
    ASSERT_GT(qRed(before.pixel(200, 150)), 240);
    QWidget cover;
    cover.setAutoFillBackground(true);
    QPalette green = cover.palette();
    green.setColor(QPalette::Window, QColor(0, 255, 0));
    cover.setPalette(green);
    cover.setGeometry(QRect(rig.views[0]->mapToGlobal(QPoint(100, 100)), QSize(200, 100)));
    cover.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cover));
    EXPECT_TRUE(SoonTrue([&] { return OnScreen(*rig.views[0]).pixel(200, 150) == qRgb(0, 255, 0); }));
    EXPECT_TRUE(SoonTrue([&] { return OnScreen(*rig.views[0]).pixel(5, 5) == qRgb(0, 0, 0x40); }))
        << "beside the window";
    cover.hide();
    EXPECT_TRUE(SoonTrue([&] { return OnScreen(*rig.views[0]) == before; }));
}

// The start's log names the DirectX version the Wine prefix's registry records, and
// leaves it empty for a prefix without one.
TEST(Visual3dGl, StartLogsTheDirectXVersionOfThePrefix)
{
    const char* old = std::getenv("WINEPREFIX");
    const std::string saved = old ? old : "";
    struct Case {
        bool withRegistry;
        const char* line;
    } cases[] = {{true, "FindDevice: DirectX version: 4.09.00.0904\n"}, {false, "FindDevice: DirectX version: \n"}};
    for (const Case& c : cases) {
        TempDir prefix, disk;
        if (c.withRegistry)
            registry_fixture::MakePrefix(prefix.path(), disk.path());
        ::setenv("WINEPREFIX", prefix.path().c_str(), 1);
        {
            Rig rig(1);
            ASSERT_TRUE(rig.Start());
            std::ifstream in(rig.dir.path() / "tintora.dbg", std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            EXPECT_NE(text.str().find(c.line), std::string::npos) << text.str();
        }
    }
    if (old)
        ::setenv("WINEPREFIX", saved.c_str(), 1);
    else
        ::unsetenv("WINEPREFIX");
}
