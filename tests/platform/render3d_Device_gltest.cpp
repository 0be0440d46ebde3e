// The 3D layer drawing on OpenGL: frames, lights, camera, culling, the texture-stage
// cascade and the render states, checked on pixels read back from the device.
#include "platform/render3d/Device.h"
#include "platform/render3d/Frames.h"
#include "platform/render3d/GlContext.h"
#include "platform/render3d/Viewport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace render3d;

namespace {

// Each test builds a Rig, calls Ready so the device is realized, sets the draw function, then
// calls Render and checks single pixels of the read-back image. The scene, camera, model and light
// frames, the viewport and the device persist across renders within one Rig. So render states,
// materials and stage states a test sets carry into later renders unless the device resets them.
// The exceptions shown are blending and depth bias, which the pass-reset test checks. Pixel uses
// the same viewport projection as Render, so tests sample where a world point lands rather than
// hard-coding coordinates.
constexpr int kW = 200, kH = 150;

// Channels as plain ints in 0..255, so EXPECT_NEAR can compare them with a tolerance.
struct Rgb {
    int r, g, b;
};

Rgb PixelOf(const QImage& img, int x, int y)
{
    const QRgb p = img.pixel(x, y);
    return {qRed(p), qGreen(p), qBlue(p)};
}

// Checks each channel on its own and does not stop at the first mismatch, so a failure reports
// every channel that is off, labelled with what.
void ExpectNear(Rgb got, Rgb want, int tol, const char* what)
{
    EXPECT_NEAR(got.r, want.r, tol) << what;
    EXPECT_NEAR(got.g, want.g, tol) << what;
    EXPECT_NEAR(got.b, want.b, tol) << what;
}

// A device with one scene: camera at (0, 0, -10) looking along +z, a white
// directional light shining along +z, no ambient light; the visual's draw function
// runs with the device at hand.
struct Rig {
    // Each Rig owns its own device; it is shared because the viewport holds it too.
    std::shared_ptr<Device> device = std::make_shared<Device>(kW, kH, true);
    std::shared_ptr<Frame> scene = Frame::Create();
    // The camera, model and light frames are all direct children of the scene, so moving one moves
    // nothing else.
    std::shared_ptr<Frame> camera = Frame::Create(scene);
    std::shared_ptr<Frame> model = Frame::Create(scene);
    std::shared_ptr<Frame> lightFrame = Frame::Create(scene);
    // The sun's direction comes from the orientation of lightFrame, which tests change to turn the
    // light.
    std::shared_ptr<Light> sun = std::make_shared<Light>(LightType::Directional, 1, 1, 1);
    // Ambient starts black, so lit colours are pure diffuse unless a test raises it.
    std::shared_ptr<Light> ambient = std::make_shared<Light>(LightType::Ambient, 0, 0, 0);
    // Covers the whole device. Tests that assign a new Viewport later must call SetBack again
    // themselves.
    Viewport viewport{device, camera, 0, 0, kW, kH};
    // Stays empty until a test sets it; while empty the visual draws nothing. Lambdas assigned
    // here capture locals by reference, so those locals must outlive every Render.
    std::function<void(Device&)> draw;

    Rig()
    {
        camera->SetPosition(nullptr, QVector3D(0, 0, -10));
        lightFrame->AddLight(sun);
        scene->AddLight(ambient);
        // Puts the back value far beyond 100 units, the largest camera distance the tests use.
        viewport.SetBack(32768);
        // The callback captures this, so the Rig must stay where it was built. It draws only for
        // the Render reason and returns true for every reason.
        auto visual = std::make_shared<UserVisual>([this](UserVisual&, VisualReason r, Viewport& vp) {
            if (r == VisualReason::Render && draw)
                draw(*vp.GetDevice());
            return true;
        });
        // The visual hangs on the model frame, so moving the model moves whatever draw emits.
        model->AddVisual(visual);
    }

    // Render must not run before Realize succeeds. The failure text is attached to the
    // expectation, and callers ASSERT on the result so the test stops there.
    bool Ready()
    {
        QString why;
        const bool ok = device->Realize(&why);
        EXPECT_TRUE(ok) << why.toStdString();
        return ok;
    }

    // Clears the viewport, renders the scene, then copies the whole device into its back buffer.
    // The result is a reference to the device's own image, not a copy, so sample it before the
    // next Render replaces its contents.
    const QImage& Render()
    {
        viewport.Clear();
        viewport.Render(scene.get());
        device->ReadBack(QRect(0, 0, kW, kH));
        return device->BackBuffer();
    }

    // Projects through the viewport into homogeneous coordinates, divides x and y by w and floors.
    // For example, s = (300, 150, z, 2) gives pixel (150, 75).
    QPoint Pixel(const QVector3D& world) const
    {
        const QVector4D s = viewport.Transform(world);
        return QPoint(int(std::floor(s.x() / s.w())), int(std::floor(s.y() / s.w())));
    }
};

// Every vertex gets the same normal. The default (0, 0, -1) faces the camera at z = -10. Both
// texture-coordinate pairs repeat the same values, so a stage reading the second set samples like
// one reading the first. The buffer is written between Lock and Unlock.
std::unique_ptr<VertexBuffer> Triangle(QVector3D a, QVector3D b, QVector3D c, QVector3D n = {0, 0, -1})
{
    auto vb = std::make_unique<VertexBuffer>(3);
    Vertex* v = vb->Lock();
    const QVector3D p[3] = {a, b, c};
    const float uv[3][2] = {{0.5f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    for (int i = 0; i < 3; ++i)
        v[i] = Vertex{p[i].x(), p[i].y(), p[i].z(), n.x(), n.y(), n.z(), uv[i][0], uv[i][1], uv[i][0], uv[i][1]};
    vb->Unlock();
    return vb;
}

// A clockwise triangle (as seen from the camera) around the origin of its frame.
std::unique_ptr<VertexBuffer> FrontTriangle(float size = 3)
{
    // With size 3 the triangle spans x and y from -3 to 3, apex at the top.
    return Triangle({0, size, 0}, {size, -size, 0}, {-size, -size, 0});
}

// Fills w * h pixels with one 32-bit ARGB value and passes a row pitch of w * 4 bytes.
std::shared_ptr<Texture> SolidTexture(uint32_t argb, int w = 2, int h = 2)
{
    std::vector<uint32_t> px(size_t(w) * h, argb);
    auto t = std::make_shared<Texture>();
    t->Update(reinterpret_cast<const uint8_t*>(px.data()), w, h, w * 4);
    return t;
}

// Ambient reflectance is black, so the ambient light adds nothing unless a test sets the
// material's ambient (as at 296).
Material Diffuse(float r, float g, float b, float a = 1)
{
    Material m;
    m.diffuse = QVector4D(r, g, b, a);
    m.ambient = QVector4D(0, 0, 0, 1);
    return m;
}

}  // namespace

// Packs the version as major * 10 + minor, so 3.3 gives 33 and 4.1 gives 41.
TEST(Render3dDevice, ContextIsOpenGl33Core)
{
    QString why;
    auto gl = GlContext::Shared(&why);
    ASSERT_TRUE(gl) << why.toStdString();
    EXPECT_GE(gl->MajorVersion() * 10 + gl->MinorVersion(), 33);
    EXPECT_FALSE(gl->Renderer().isEmpty());
}

TEST(Render3dDevice, LitTriangleThroughTwoLevelsOfFrames)
{
    Rig rig;
    ASSERT_TRUE(rig.Ready());
    // A blue background makes pixels the triangle misses read (0, 0, 255), checked below.
    rig.scene->SetSceneBackgroundRGB(0, 0, 1);
    // model frame moved right, a child frame below it moved up: the triangle ends
    // up at (2, 1, 0) in the scene.
    auto child = Frame::Create(rig.model);
    rig.model->SetPosition(nullptr, QVector3D(2, 0, 0));
    child->SetPosition(nullptr, QVector3D(0, 1, 0));
    // The visual is taken off the model before going onto the child, so it is drawn once, through
    // both frames. The local shared_ptr keeps it alive in between.
    auto visual = rig.model->Visuals()[0];
    rig.model->DeleteVisual(visual.get());
    child->AddVisual(visual);
    // Size 1 around the child's origin puts the triangle's apex at (2, 2, 0) and its base on y = 0
    // in the scene. The sample at (2, 0.8) is inside it.
    auto tri = FrontTriangle(1);
    // With material ambient 1, this adds 0.2 per channel: (0.5 + 0.2, 1 + 0.2 clamped to 1, 0.25 +
    // 0.2) = (0.7, 1, 0.45), about (178, 255, 114).
    rig.ambient->SetColorRGB(0.2f, 0.2f, 0.2f);
    rig.draw = [&](Device& d) {
        Material m = Diffuse(0.5f, 1.0f, 0.25f);
        m.ambient = QVector4D(1, 1, 1, 1);
        d.SetMaterial(m);
        // Disabling stage 0 gives the lit vertex colour without any texture.
        d.SetTextureStageState(0, StageState::ColorOp, TopDisable);
        d.DrawPrimitiveVB(Primitive::TriangleList, *tri, 0, 3);
    };
    const QImage& img = rig.Render();
    const QPoint c = rig.Pixel(QVector3D(2, 0.8f, 0));
    // diffuse * 1 (light straight on) + ambient 0.2, clamped
    ExpectNear(PixelOf(img, c.x(), c.y()), {int(0.7 * 255), 255, int(0.45 * 255)}, 3, "lit triangle");
    // Where the triangle would be without the frames: background.
    const QPoint o = rig.Pixel(QVector3D(0, 0, 0));
    ExpectNear(PixelOf(img, o.x(), o.y()), {0, 0, 255}, 1, "background");
    // Normals are taken as directions: a long normal lights the same.
    auto longTri = Triangle({0, 1, 0}, {1, -1, 0}, {-1, -1, 0}, {0, 0, -32767});
    // The original draw is kept and restored afterwards, so the turned-light check below draws the
    // unit-normal triangle again.
    auto saved = rig.draw;
    rig.draw = [&](Device& d) {
        Material m = Diffuse(0.5f, 1.0f, 0.25f);
        m.ambient = QVector4D(1, 1, 1, 1);
        d.SetMaterial(m);
        d.SetTextureStageState(0, StageState::ColorOp, TopDisable);
        d.DrawPrimitiveVB(Primitive::TriangleList, *longTri, 0, 3);
    };
    ExpectNear(PixelOf(rig.Render(), c.x(), c.y()), {int(0.7 * 255), 255, int(0.45 * 255)}, 3, "long normal");
    rig.draw = saved;
    // The light turned away from the face leaves the ambient part only.
    rig.lightFrame->SetOrientation(nullptr, QVector3D(0, 0, -1), QVector3D(0, 1, 0));
    const QImage& dark = rig.Render();
    ExpectNear(PixelOf(dark, c.x(), c.y()), {51, 51, 51}, 3, "ambient only");
}

TEST(Render3dDevice, CameraLooksAlongItsZAxis)
{
    Rig rig;
    ASSERT_TRUE(rig.Ready());
    // The program's start: camera at (-100, 0, 0) looking along +x, +y up.
    rig.camera->SetPosition(nullptr, QVector3D(-100, 0, 0));
    ASSERT_TRUE(rig.camera->SetOrientation(nullptr, QVector3D(1, 0, 0), QVector3D(0, 1, 0)));
    // A triangle in the plane x = 0 facing the camera (normal -x), clockwise seen
    // from -x: the camera's right is -z.
    auto tri = Triangle({0, 10, 0}, {0, -10, -10}, {0, -10, 10}, {-1, 0, 0});
    // Shines along +x onto a face whose normal is -x, so the face is fully lit and the white
    // material reads 255.
    rig.lightFrame->SetOrientation(nullptr, QVector3D(1, 0, 0), QVector3D(0, 1, 0));
    rig.draw = [&](Device& d) {
        d.SetMaterial(Diffuse(1, 1, 1));
        d.SetTextureStageState(0, StageState::ColorOp, TopDisable);
        d.DrawPrimitiveVB(Primitive::TriangleList, *tri, 0, 3);
    };
    const QImage& img = rig.Render();
    // The screen centre (100, 75) is where the camera's axis meets the plane x = 0. That is the
    // origin, inside the triangle.
    ExpectNear(PixelOf(img, kW / 2, kH / 2), {255, 255, 255}, 2, "in front of the camera");
    // Seen from the other side (camera at +100 looking along -x) the same triangle is
    // a back face and is culled.
    rig.camera->SetPosition(nullptr, QVector3D(100, 0, 0));
    rig.camera->SetOrientation(nullptr, QVector3D(-1, 0, 0), QVector3D(0, 1, 0));
    const QImage& back = rig.Render();
    // No background colour was set in this Rig; the test expects the cleared device to read black.
    ExpectNear(PixelOf(back, kW / 2, kH / 2), {0, 0, 0}, 1, "back face");
    // Looking away from it shows nothing either.
    rig.camera->SetPosition(nullptr, QVector3D(-100, 0, 0));
    // From -100 looking along -x, the triangle lies behind the camera.
    rig.camera->SetOrientation(nullptr, QVector3D(-1, 0, 0), QVector3D(0, 1, 0));
    const QImage& away = rig.Render();
    ExpectNear(PixelOf(away, kW / 2, kH / 2), {0, 0, 0}, 1, "behind the camera");
}

TEST(Render3dDevice, OnlyTheClockwiseTriangleIsDrawn)
{
    Rig rig;
    ASSERT_TRUE(rig.Ready());
    // Left: clockwise on the screen (front); right: the same corners counter-clockwise.
    auto cw = Triangle({-3, 2, 0}, {-1, -2, 0}, {-5, -2, 0});
    auto ccw = Triangle({3, 2, 0}, {1, -2, 0}, {5, -2, 0});
    rig.draw = [&](Device& d) {
        d.SetMaterial(Diffuse(1, 0, 0));
        d.SetTextureStageState(0, StageState::ColorOp, TopDisable);
        d.DrawPrimitiveVB(Primitive::TriangleList, *cw, 0, 3);
        d.DrawPrimitiveVB(Primitive::TriangleList, *ccw, 0, 3);
    };
    const QImage& img = rig.Render();
    // Both samples lie at y = -1, inside the lower half of each triangle.
    const QPoint l = rig.Pixel(QVector3D(-3, -1, 0)), r = rig.Pixel(QVector3D(3, -1, 0));
    // If +x mapped to the left, the two samples would swap roles and the checks below would
    // mislead, so the test stops here.
    ASSERT_LT(l.x(), r.x()) << "scene +x is to the right";
    ExpectNear(PixelOf(img, l.x(), l.y()), {255, 0, 0}, 2, "clockwise");
    ExpectNear(PixelOf(img, r.x(), r.y()), {0, 0, 0}, 1, "counter-clockwise");
    // With culling off both show; with clockwise culling only the other one.
    rig.draw = [&](Device& d) {
        // Culling is switched off inside the pass itself.
        d.SetRenderState(RenderState::CullMode, CullNone);
        d.SetMaterial(Diffuse(1, 0, 0));
        d.SetTextureStageState(0, StageState::ColorOp, TopDisable);
        d.DrawPrimitiveVB(Primitive::TriangleList, *cw, 0, 3);
        d.DrawPrimitiveVB(Primitive::TriangleList, *ccw, 0, 3);
    };
    const QImage& both = rig.Render();
    ExpectNear(PixelOf(both, r.x(), r.y()), {255, 0, 0}, 2, "no culling");
    // Set on the device outside any pass. The draw below sets no cull mode, material or stage
    // state, so it relies on the red material, disabled stage and this cull mode persisting from
    // earlier.
    rig.device->SetRenderState(RenderState::CullMode, CullCw);
    rig.draw = [&](Device& d) {
        d.DrawPrimitiveVB(Primitive::TriangleList, *cw, 0, 3);
        d.DrawPrimitiveVB(Primitive::TriangleList, *ccw, 0, 3);
    };
    const QImage& cwCulled = rig.Render();
    ExpectNear(PixelOf(cwCulled, l.x(), l.y()), {0, 0, 0}, 1, "cw culled");
    ExpectNear(PixelOf(cwCulled, r.x(), r.y()), {255, 0, 0}, 2, "ccw kept");
}

TEST(Render3dDevice, TransformMatchesTheDrawnPicture)
{
    Rig rig;
    ASSERT_TRUE(rig.Ready());
    // A small square far off-centre lands on the pixel that Transform names.
    rig.model->SetPosition(nullptr, QVector3D(4, 2.5f, 5));
    // The two triangles form a 0.4 by 0.4 square, both wound clockwise as seen from the camera.
    auto a = Triangle({-0.2f, 0.2f, 0}, {0.2f, -0.2f, 0}, {-0.2f, -0.2f, 0});
    auto b = Triangle({-0.2f, 0.2f, 0}, {0.2f, 0.2f, 0}, {0.2f, -0.2f, 0});
    rig.draw = [&](Device& d) {
        d.SetMaterial(Diffuse(0, 1, 0));
        d.SetTextureStageState(0, StageState::ColorOp, TopDisable);
        d.DrawPrimitiveVB(Primitive::TriangleList, *a, 0, 3);
        d.DrawPrimitiveVB(Primitive::TriangleList, *b, 0, 3);
    };
    const QImage& img = rig.Render();
    const QPoint c = rig.Pixel(QVector3D(4, 2.5f, 5));
    ExpectNear(PixelOf(img, c.x(), c.y()), {0, 255, 0}, 2, "square centre");
    // 0.2 beyond the square's right edge at x = 4.2.
    const QPoint out = rig.Pixel(QVector3D(4.4f, 2.5f, 5));
    ExpectNear(PixelOf(img, out.x(), out.y()), {0, 0, 0}, 1, "beside the square");
}

TEST(Render3dDevice, TextureStageCascade)
{
    Rig rig;
    ASSERT_TRUE(rig.Ready());
    auto tri = FrontTriangle();
    auto red = SolidTexture(0x80FF0000);    // red, half transparent
    auto blue = SolidTexture(0xFF0000FF);   // opaque blue
    auto grey = SolidTexture(0xFF404040);
    // Camera and viewport size are the same for every case, so one sample pixel serves all of
    // them.
    const QPoint c = rig.Pixel(QVector3D(0, -1, 0));
    struct Case {
        const char* name;
        std::function<void(Device&)> setup;
        Rgb want;
    };
    // For example, in the modulate case red texture (1, 0, 0) times diffuse (1, 0.5, 1) gives (1,
    // 0, 0). Texture alpha is not blended there.
    const Case cases[] = {
        {"modulate texture by diffuse",
         [&](Device& d) {
             d.SetMaterial(Diffuse(1, 0.5f, 1));
             d.SetTexture(0, red);
             d.SetTextureStageState(0, StageState::ColorOp, TopModulate);
             d.SetTextureStageState(0, StageState::ColorArg1, TaTexture);
             d.SetTextureStageState(0, StageState::ColorArg2, TaDiffuse);
         },
         {255, 0, 0}},
        {"stage 0 disabled gives the diffuse colour",
         [&](Device& d) {
             d.SetMaterial(Diffuse(0, 0.5f, 1));
             d.SetTexture(0, red);
             d.SetTextureStageState(0, StageState::ColorOp, TopDisable);
         },
         {0, 128, 255}},
        {"night: texture plus factor, then modulated by the day texture",
         [&](Device& d) {
             d.SetMaterial(Diffuse(1, 1, 1));
             d.SetRenderState(RenderState::TextureFactor, 0xFF141414);
             d.SetTexture(0, grey);
             d.SetTextureStageState(0, StageState::ColorOp, TopAdd);
             d.SetTextureStageState(0, StageState::ColorArg1, TaTexture);
             d.SetTextureStageState(0, StageState::ColorArg2, TaTFactor);
             d.SetTextureStageState(0, StageState::AlphaOp, TopDisable);
             d.SetTexture(1, SolidTexture(0xFFFF8000));
             // Stage 1 reads the first texture-coordinate set.
             d.SetTextureStageState(1, StageState::TexCoordIndex, 0);
             d.SetTextureStageState(1, StageState::ColorOp, TopModulate);
             d.SetTextureStageState(1, StageState::ColorArg1, TaTexture);
             d.SetTextureStageState(1, StageState::ColorArg2, TaCurrent);
             // Disabling stage 2 ends the cascade after stage 1.
             d.SetTextureStageState(2, StageState::ColorOp, TopDisable);
         },
         // (0x40 + 0x14) = 0x54 = 84 on each channel, times (1, 0.5, 0)
         {84, 42, 0}},
        {"reflection: base where alpha is high, environment where low",
         [&](Device& d) {
             d.SetMaterial(Diffuse(1, 1, 1));
             d.SetTexture(0, red);  // alpha 0x80: half and half
             d.SetTextureStageState(0, StageState::ColorOp, TopSelectArg1);
             d.SetTextureStageState(0, StageState::ColorArg1, TaTexture);
             d.SetTextureStageState(0, StageState::AlphaOp, TopSelectArg1);
             d.SetTextureStageState(0, StageState::AlphaArg1, TaTexture);
             d.SetTexture(1, blue);
             // Blends current red with the blue texture by current alpha 0x80 / 255, about 0.502.
             // Red is 255 * 0.502 = 128 and blue is 255 * 0.498 = 127. Stage 2 then modulates by
             // white diffuse and leaves (128, 0, 127).
             d.SetTextureStageState(1, StageState::ColorOp, TopBlendCurrentAlpha);
             d.SetTextureStageState(1, StageState::ColorArg1, TaCurrent);
             d.SetTextureStageState(1, StageState::ColorArg2, TaTexture);
             d.SetTextureStageState(1, StageState::AlphaOp, TopAdd);
             d.SetTextureStageState(1, StageState::TexCoordIndex, 1);
             d.SetTextureStageState(2, StageState::ColorOp, TopModulate);
             d.SetTextureStageState(2, StageState::ColorArg1, TaDiffuse);
             d.SetTextureStageState(2, StageState::ColorArg2, TaCurrent);
         },
         {128, 0, 127}},
    };
    // Each case gets a fresh device, so states set by an earlier case (stage 1, texture factor)
    // cannot leak in. The viewport is rebuilt to point at it, and the back value is set again
    // because the new Viewport does not carry it.
    for (const Case& k : cases) {
        auto device = std::make_shared<Device>(kW, kH, true);
        rig.device = device;
        rig.viewport = Viewport(device, rig.camera, 0, 0, kW, kH);
        rig.viewport.SetBack(32768);
        rig.draw = [&](Device& d) {
            k.setup(d);
            d.DrawPrimitiveVB(Primitive::TriangleList, *tri, 0, 3);
        };
        ASSERT_TRUE(rig.Ready());
        ExpectNear(PixelOf(rig.Render(), c.x(), c.y()), k.want, 3, k.name);
    }
}

TEST(Render3dDevice, DisabledAlphaOperationPassesTheIncomingAlpha)
{
    // A half-transparent texture drawn with alpha blending on: with the alpha
    // operation MODULATE it blends half over the background, with DISABLE the
    // material's alpha (1) goes through and the texture alpha is ignored.
    for (bool disable : {false, true}) {
        // A fresh Rig for each setting, so nothing from the other pass carries over.
        Rig rig;
        ASSERT_TRUE(rig.Ready());
        rig.scene->SetSceneBackgroundRGB(0, 0, 1);
        auto tri = FrontTriangle();
        auto red = SolidTexture(0x80FF0000);
        rig.draw = [&](Device& d) {
            d.SetMaterial(Diffuse(1, 1, 1));
            d.SetRenderState(RenderState::AlphaBlendEnable, 1);
            d.SetTexture(0, red);
            d.SetTextureStageState(0, StageState::ColorOp, TopModulate);
            d.SetTextureStageState(0, StageState::ColorArg1, TaTexture);
            d.SetTextureStageState(0, StageState::ColorArg2, TaDiffuse);
            d.SetTextureStageState(0, StageState::AlphaOp, disable ? TopDisable : TopModulate);
            d.SetTextureStageState(0, StageState::AlphaArg1, TaTexture);
            d.SetTextureStageState(0, StageState::AlphaArg2, TaDiffuse);
            d.DrawPrimitiveVB(Primitive::TriangleList, *tri, 0, 3);
        };
        // With modulate, alpha is 0x80 texture times 1 material, about 0.502, giving red over blue
        // as (128, 0, 127). With disable, alpha 1 gives full red.
        const QPoint c = rig.Pixel(QVector3D(0, -1, 0));
        // Default blend factors: source alpha and its inverse.
        ExpectNear(PixelOf(rig.Render(), c.x(), c.y()), disable ? Rgb{255, 0, 0} : Rgb{128, 0, 127}, 3,
                   disable ? "alpha disabled" : "alpha modulated");
    }
}

TEST(Render3dDevice, EveryPassStartsWithoutBlendingOrDepthBias)
{
    Rig rig;
    ASSERT_TRUE(rig.Ready());
    // Both start opposite to the expected values, so the checks fail if draw never runs.
    bool sawBlend = true;
    uint32_t sawBias = 99;
    rig.draw = [&](Device& d) {
        // Read at the start of each pass. On the second Render this shows whether what pass one
        // left behind was reset.
        sawBlend = d.GetRenderState(RenderState::AlphaBlendEnable) != 0;
        sawBias = d.GetRenderState(RenderState::ZBias);
        // The pass leaves blending on and a bias behind.
        d.SetRenderState(RenderState::AlphaBlendEnable, 1);
        d.SetRenderState(RenderState::ZBias, 40);
        EXPECT_EQ(d.GetRenderState(RenderState::ZBias), 16u) << "bias is clamped to 16";
    };
    rig.Render();
    rig.Render();
    EXPECT_FALSE(sawBlend);
    EXPECT_EQ(sawBias, 0u);
    // Other states persist between passes.
    rig.device->SetRenderState(RenderState::SrcBlend, BlendOne);
    rig.Render();
    EXPECT_EQ(rig.device->GetRenderState(RenderState::SrcBlend), uint32_t(BlendOne));
}

TEST(Render3dDevice, ZBiasPullsCoplanarFacesForward)
{
    Rig rig;
    ASSERT_TRUE(rig.Ready());
    auto tri = FrontTriangle();
    rig.draw = [&](Device& d) {
        d.SetTextureStageState(0, StageState::ColorOp, TopDisable);
        // With CmpLess, the second, coplanar triangle would fail the depth test at equal depth and
        // red would stay. The bias of 1 lets green pass.
        d.SetRenderState(RenderState::ZFunc, CmpLess);
        d.SetMaterial(Diffuse(1, 0, 0));
        d.DrawPrimitiveVB(Primitive::TriangleList, *tri, 0, 3);
        d.SetRenderState(RenderState::ZBias, 1);
        d.SetMaterial(Diffuse(0, 1, 0));
        d.DrawPrimitiveVB(Primitive::TriangleList, *tri, 0, 3);
    };
    const QPoint c = rig.Pixel(QVector3D(0, -1, 0));
    ExpectNear(PixelOf(rig.Render(), c.x(), c.y()), {0, 255, 0}, 2, "biased face in front");
}

TEST(Render3dDevice, TextureQualityChoosesTheFilter)
{
    // A 2 x 1 texture black | white stretched over the triangle: nearest filtering
    // gives only black and white, linear filtering greys in between.
    for (int quality : {int(QualityNearest), int(QualityLinearMipLinear)}) {
        Rig rig;
        ASSERT_TRUE(rig.Ready());
        rig.device->SetTextureQuality(quality);
        // Two pixels in one row, so the pitch is 2 * 4 = 8 bytes.
        const uint32_t px[2] = {0xFF000000, 0xFFFFFFFF};
        auto tex = std::make_shared<Texture>();
        tex->Update(reinterpret_cast<const uint8_t*>(px), 2, 1, 8);
        // Texture coordinate u runs from 0 (black) at the bottom-left corner to 1 (white) at the
        // bottom-right corner, with the apex at 0.5.
        auto tri = Triangle({0, 4, 0}, {4, -4, 0}, {-4, -4, 0});
        rig.draw = [&](Device& d) {
            d.SetMaterial(Diffuse(1, 1, 1));
            d.SetTexture(0, tex);
            d.SetTextureStageState(0, StageState::ColorOp, TopSelectArg1);
            d.SetTextureStageState(0, StageState::ColorArg1, TaTexture);
            d.DrawPrimitiveVB(Primitive::TriangleList, *tri, 0, 3);
        };
        const QImage& img = rig.Render();
        // At y = -3.5 the triangle's half-width is 4 * 7.5 / 8 = 3.75, so x from -2.5 to 2.5 lies
        // inside it.
        const QPoint left = rig.Pixel(QVector3D(-2.5f, -3.5f, 0)), right = rig.Pixel(QVector3D(2.5f, -3.5f, 0));
        int greys = 0;
        for (int x = left.x(); x <= right.x(); ++x) {
            const int v = qRed(img.pixel(x, left.y()));
            // A red channel strictly between 20 and 235 counts as grey. Nearest filtering is
            // allowed one such pixel where black meets white.
            if (v > 20 && v < 235)
                ++greys;
        }
        if (quality == QualityNearest)
            EXPECT_LE(greys, 1);
        else
            EXPECT_GT(greys, 5);
        // A stage's own filter wins over the device's quality.
        rig.device->SetTextureStageState(0, StageState::MagFilter, FilterLinear);
        rig.device->SetTextureStageState(0, StageState::MinFilter, FilterLinear);
        const QImage& own = rig.Render();
        int ownGreys = 0;
        for (int x = left.x(); x <= right.x(); ++x) {
            const int v = qRed(own.pixel(x, left.y()));
            ownGreys += v > 20 && v < 235;
        }
        EXPECT_GT(ownGreys, 5) << quality;
    }
}

TEST(Render3dDevice, IndexedTrianglesBeyondTheBufferAreDropped)
{
    Rig rig;
    ASSERT_TRUE(rig.Ready());
    auto vb = FrontTriangle();
    IndexBuffer ib;
    // The second triple refers to vertex 70000 of a 3-vertex buffer and is dropped. The last two
    // indices make no full triangle, leaving 3 indices.
    const uint32_t indices[] = {0, 1, 2, 0, 1, 70000, 2, 1};  // a good, a bad and a short triangle
    ib.SetTriangles(indices, vb->Count());
    EXPECT_EQ(ib.Count(), 3u);
    rig.draw = [&](Device& d) {
        d.SetMaterial(Diffuse(1, 1, 0));
        d.SetTextureStageState(0, StageState::ColorOp, TopDisable);
        d.DrawIndexedPrimitiveVB(Primitive::TriangleList, *vb, ib);
    };
    const QPoint c = rig.Pixel(QVector3D(0, -1, 0));
    ExpectNear(PixelOf(rig.Render(), c.x(), c.y()), {255, 255, 0}, 2, "index buffer");
}

TEST(Render3dDevice, BackgroundPictureAndViewportRectangle)
{
    Rig rig;
    ASSERT_TRUE(rig.Ready());
    // Only the right half of the device is cleared and painted.
    rig.viewport = Viewport(rig.device, rig.camera, 100, 0, 100, 150);
    rig.scene->SetSceneBackgroundRGB(1, 1, 1);
    QImage pic(2, 2, QImage::Format_RGB32);
    pic.setPixel(0, 0, qRgb(255, 0, 0));
    pic.setPixel(1, 0, qRgb(0, 255, 0));
    pic.setPixel(0, 1, qRgb(0, 0, 255));
    pic.setPixel(1, 1, qRgb(255, 255, 0));
    // Clears only the viewport's rectangle. The left half is never written and is expected to read
    // black.
    rig.viewport.Clear();
    // The 2 x 2 picture is stretched over 100 x 150, so each picture pixel covers a 50 x 75 block.
    // The samples sit inside the four blocks.
    rig.device->DrawBackground(pic, QRect(100, 0, 100, 150));
    rig.device->ReadBack(QRect(0, 0, kW, kH));
    const QImage& img = rig.device->BackBuffer();
    ExpectNear(PixelOf(img, 110, 10), {255, 0, 0}, 0, "top left");
    ExpectNear(PixelOf(img, 190, 10), {0, 255, 0}, 0, "top right");
    ExpectNear(PixelOf(img, 110, 140), {0, 0, 255}, 0, "bottom left");
    ExpectNear(PixelOf(img, 190, 140), {255, 255, 0}, 0, "bottom right");
    ExpectNear(PixelOf(img, 50, 75), {0, 0, 0}, 0, "outside the viewport");
    // A changed picture shows changed.
    pic.setPixel(0, 0, qRgb(10, 20, 30));
    rig.device->DrawBackground(pic, QRect(100, 0, 100, 150));
    rig.device->ReadBack(QRect(0, 0, kW, kH));
    ExpectNear(PixelOf(rig.device->BackBuffer(), 110, 10), {10, 20, 30}, 0, "changed picture");
}

TEST(Render3dDevice, LinesAreDrawnWithoutCulling)
{
    Rig rig;
    ASSERT_TRUE(rig.Ready());
    auto vb = std::make_unique<VertexBuffer>(2);
    // A horizontal line along y = 0 from x = -5 to 5.
    vb->Lock()[0] = Vertex{-5, 0, 0, 0, 0, -1, 0, 0, 0, 0};
    vb->Lock()[1] = Vertex{5, 0, 0, 0, 0, -1, 0, 0, 0, 0};
    vb->Unlock();
    rig.draw = [&](Device& d) {
        d.SetMaterial(Diffuse(1, 1, 1));
        d.SetTextureStageState(0, StageState::ColorOp, TopDisable);
        // Two vertices make one line.
        d.DrawPrimitiveVB(Primitive::LineList, *vb, 0, 2);
    };
    const QImage& img = rig.Render();
    const QPoint p = rig.Pixel(QVector3D(2, 0, 0));
    int lit = 0;
    // The line may land on the row above or below the projected point, so three rows are checked.
    for (int dy = -1; dy <= 1; ++dy)
        lit += qRed(img.pixel(p.x(), p.y() + dy)) > 200;
    EXPECT_GE(lit, 1);
}
