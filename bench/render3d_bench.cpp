// Frames per second of the 3D view: a generated mesh of 100,000 lit, textured
// triangles (1024 x 1024 texture, linear mip-mapped filtering) in one 1024 x 768 view.
// Needs an X display with OpenGL 3.3; run for instance:
//   LP_NUM_THREADS=8 LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 2000x1200x24" build/bench/render3d_bench
// Every frame goes the program's way: the 3D system's RenderAll on a shown window,
// each view drawn into its own framebuffer and shown on its own native window, then
// the event loop's turn. Figures: the frame of one view (with its goal) and where its
// time goes (the drawing alone on an offscreen target, the share of the drawing
// call itself, a read-back of the picture, the showing of a frame with nothing to
// draw), the device's re-creation, a 1920 x 1080 area with one and four views, with
// and without a background picture (four views with their goal), and the scene's
// drawing code; medians over the frames. The two goals are also given against the
// machine's limit: our own bare OpenGL program (BareScene.h) drawing the same scene,
// its frames taken in turn with the program's in the same run, on a native window in
// a plain widget window as the program's views are.
#include "BareScene.h"

#include "model3d/Scene.h"
#include "model3d/ui/Janela3d.h"
#include "model3d/ui/Visual3d.h"
#include "platform/ProgramFolder.h"
#include "platform/render3d/GlContext.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QOpenGLFunctions_3_3_Core>
#include <QWindow>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace render3d;

namespace {

constexpr int kFrames = 40;

struct Mesh {
    std::unique_ptr<VertexBuffer> vb;
    IndexBuffer ib;
    std::shared_ptr<Texture> texture = std::make_shared<Texture>();
};

// The limit program's sheet, in the 3D layer's buffers.
void BuildMesh(const bench::SheetMesh& sheet, Mesh& m)
{
    m.vb = std::make_unique<VertexBuffer>(uint32_t(sheet.vertices.size()));
    std::copy(sheet.vertices.begin(), sheet.vertices.end(), m.vb->Lock());
    m.vb->Unlock();
    m.ib.SetTriangles(sheet.indices, m.vb->Count());
    const int side = bench::SheetMesh::kTextureSide;
    m.texture->Update(reinterpret_cast<const uint8_t*>(sheet.texels.data()), side, side, side * 4);
}

// Sets the mesh's material, texture and stages and, unless told not to, draws it.
bool DrawMesh(Mesh& m, Viewport& vp, bool draw = true)
{
    auto d = vp.GetDevice();
    Material mat;
    mat.diffuse = QVector4D(1, 1, 1, 1);
    mat.ambient = QVector4D(1, 1, 1, 1);
    mat.specular = QVector4D(0.3f, 0.3f, 0.3f, 1);
    mat.power = 20;
    d->SetMaterial(mat);
    d->SetTexture(0, m.texture);
    d->SetTextureStageState(0, StageState::ColorOp, TopModulate);
    d->SetTextureStageState(0, StageState::ColorArg1, TaTexture);
    d->SetTextureStageState(0, StageState::ColorArg2, TaDiffuse);
    d->SetTextureStageState(0, StageState::AlphaOp, TopModulate);
    d->SetTextureStageState(1, StageState::ColorOp, TopDisable);
    if (draw)
        d->DrawIndexedPrimitiveVB(Primitive::TriangleList, *m.vb, m.ib);
    return true;
}

// The same sheet as the aircraft's one mesh, drawn by the scene's drawing code with a
// reflective texture (slot 0) and the environment picture (slot 1).
void BuildScene(const Mesh& m, SceneData& scene)
{
    scene = SceneData{};
    d3dMeshEntry& e = scene.meshTable.emplace_back();
    e.vertexCount = m.vb->Count();
    e.vertexBuffer = std::make_unique<VertexBuffer>(e.vertexCount);
    std::copy(m.vb->Read(), m.vb->Read() + e.vertexCount, e.vertexBuffer->Lock());
    e.vertexBuffer->Unlock();
    e.indices = m.ib.Indices();
    e.indexCount = uint32_t(e.indices.size());
    e.textureSlot = 0;
    e.material.specular = QVector4D(0.3f, 0.3f, 0.3f, 1);
    e.material.power = 20;
    scene.drawOrder = {0};
    SceneTexture base;
    base.failed = false;
    base.reflective = true;
    base.texture = m.texture;
    SceneTexture env;
    env.failed = false;
    env.texture = std::make_shared<Texture>();
    std::vector<uint32_t> px(64 * 64, 0xFF6090E0u);
    env.texture->Update(reinterpret_cast<const uint8_t*>(px.data()), 64, 64, 64 * 4);
    scene.textures = {base, env};
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One frame the program's way: the views drawn and shown, then the event loop.
double TimedFrame(CInterfaceVisual3d& sys)
{
    QElapsedTimer t;
    t.start();
    sys.RenderAll();
    QApplication::processEvents();
    return double(t.nsecsElapsed()) / 1e6;
}

// Shows the window and waits until it is on the display.
bool ShowAndWait(QWidget& w)
{
    w.show();
    QElapsedTimer t;
    t.start();
    while (!(w.windowHandle() && w.windowHandle()->isExposed()) && t.elapsed() < 5000)
        QApplication::processEvents();
    QApplication::processEvents();
    return w.windowHandle() && w.windowHandle()->isExposed();
}

const char* Verdict(double framesPerSecond, double goal) { return framesPerSecond >= goal ? "met" : "NOT met"; }

}  // namespace

// A 3D area of `views` views at width x height, with the given background picture
// (none when empty) and visual: the median time of RenderAll, -1 when the 3D system
// does not start.
static double MedianRenderAll(int views, int width, int height, const std::string& picture,
                       const std::shared_ptr<UserVisual>& visual, bench::BareScene* limit = nullptr,
                       double* limitMedian = nullptr)
{
    QWidget area;
    area.resize(width, height);
    for (int i = 0; i < 4; ++i)
        (new QWidget(&area))->setEnabled(i < views);
    CInterfaceVisual3d sys;
    bool hardware = true;
    if (sys.Init3DSystem(hardware, 0x00404040, &area, picture) != 0)
        return -1;
    if (!ShowAndWait(area))
        return -1;
    sys.RecreateDevice(width, height, hardware);
    sys.SetAmbientLight(0.3f);
    sys.SetDirectionalLight(0.12f);
    sys.SetCameraPosition(-100, 0, 0, nullptr);
    sys.SetModelPosition(0, 0, 0);
    sys.SetTextureQuality(QualityLinearMipLinear);
    sys.AddVisual(visual);
    sys.RenderAll();
    QApplication::processEvents();
    std::vector<double> frames, limitFrames;
    for (int i = 0; i < kFrames / 2; ++i) {
        frames.push_back(TimedFrame(sys));
        if (limit)
            limitFrames.push_back(limit->Frame());
    }
    if (limit && limitMedian)
        *limitMedian = Median(limitFrames);
    return Median(frames);
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    GlContext::PrepareApplication();
    QApplication app(argc, argv);
    const auto folder = std::filesystem::temp_directory_path() / "tintora-render3d-bench";
    std::filesystem::create_directories(folder);
    ProgramFolder::Override(folder);

    QWidget panel;
    panel.resize(1024, 768);
    auto* view = new QWidget(&panel);
    view->setGeometry(0, 0, 1024, 768);

    // Started before the window shows, as the program does.
    CInterfaceVisual3d v3d;
    bool hw = true;
    const int err = v3d.Init3DSystem(hw, 0x00404040, &panel, "");
    if (err) {
        std::printf("3D system did not start: %s\n", Visual3dErrorText(err).c_str());
        return 1;
    }
    if (!ShowAndWait(panel)) {
        std::printf("the window does not show\n");
        return 1;
    }
    v3d.RecreateDevice(1024, 768, hw);
    v3d.SetAmbientLight(0.3f);
    v3d.SetDirectionalLight(0.12f);
    v3d.SetCameraPosition(-100, 0, 0, nullptr);
    v3d.SetModelPosition(0, 0, 0);
    v3d.SetTextureQuality(QualityLinearMipLinear);

    const bench::SheetMesh sheet;
    Mesh mesh;
    BuildMesh(sheet, mesh);
    // The limit, drawn by our own bare program in the same run, frame for frame.
    bench::BareScene limitOne, limitFour;
    if (!limitOne.Start(sheet, 1024, 768, 1) || !limitFour.Start(sheet, 1920, 1080, 4)) {
        std::printf("the bare OpenGL program does not start\n");
        return 1;
    }
    std::ifstream loadFile("/proc/loadavg");
    std::string l1, l5, l15;
    loadFile >> l1 >> l5 >> l15;
    std::printf("load %s %s %s\n", l1.c_str(), l5.c_str(), l15.c_str());
    auto visual = std::make_shared<UserVisual>([&](UserVisual&, VisualReason, Viewport& vp) { return DrawMesh(mesh, vp); });
    v3d.AddVisual(visual);
    CJanela3d* jan = v3d.View(0);
    auto device = v3d.Device();
    std::printf("renderer: %s\n", device->Gl() ? qPrintable(device->Gl()->Renderer()) : "none");
    std::printf("mesh: %u triangles, %u vertices, texture 1024 x 1024, view %d x %d\n", mesh.ib.Count() / 3,
                mesh.vb->Count(), jan->Viewport()->Width(), jan->Viewport()->Height());

    // The same drawing on an offscreen target of the view's size, as pictures taken
    // offscreen are drawn.
    auto offscreen = std::make_shared<Device>(1024, 768, hw);
    if (!offscreen->Realize()) {
        std::printf("offscreen device did not start\n");
        return 1;
    }
    offscreen->SetTextureQuality(QualityLinearMipLinear);
    offscreen->SetRenderState(RenderState::ZEnable, 1);
    offscreen->SetRenderState(RenderState::TextureMapBlend, TmbModulateAlpha);
    offscreen->SetRenderState(RenderState::SpecularEnable, 1);
    Viewport offscreenView(offscreen, jan->CameraFrame()->shared_from_this(), 0, 0, 1024, 768);
    offscreenView.SetFront(jan->Viewport()->Front());
    offscreenView.SetBack(jan->Viewport()->Back());
    offscreenView.SetField(jan->Viewport()->Field());

    // Warm-up: uploads and shader compilation.
    for (int i = 0; i < 3; ++i) {
        v3d.RenderAll();
        QApplication::processEvents();
        offscreenView.Clear();
        offscreenView.Render(jan->SceneFrame());
        offscreen->ReadBack(QRect(0, 0, 1024, 768));
    }

    for (int i = 0; i < 3; ++i)
        limitOne.Frame();
    std::vector<double> whole, drawing, drawCall, readBack, empty, limitFrames;
    QElapsedTimer t;
    // The kinds of frame take turns, so that a change in the machine's load touches
    // them alike.
    for (int i = 0; i < kFrames; ++i) {
        whole.push_back(TimedFrame(v3d));
        limitFrames.push_back(limitOne.Frame());
        t.start();
        offscreenView.Clear();
        offscreenView.Render(jan->SceneFrame());
        drawCall.push_back(double(t.nsecsElapsed()) / 1e6);
        offscreen->Gl()->F().glFinish();
        drawing.push_back(double(t.nsecsElapsed()) / 1e6);
        t.start();
        offscreen->ReadBack(QRect(0, 0, 1024, 768));
        readBack.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    // A frame with nothing to draw: what clearing and showing the window costs.
    v3d.RemoveModel();
    v3d.ResetModelFrames();
    v3d.SetModelPosition(0, 0, 0);
    for (int i = 0; i < kFrames; ++i)
        empty.push_back(TimedFrame(v3d));
    v3d.AddVisual(visual);
    const double mw = Median(whole);
    std::printf("GOAL one view, 100,000 triangles, 1024 x 768: median %.2f ms/frame, %.1f frames/s "
                "(goal: at least 60 frames/s, %s)\n",
                mw, 1000.0 / mw, Verdict(1000.0 / mw, 60));
    const double lim1 = Median(limitFrames);
    std::printf("GOAL one view, 1024 x 768, against the limit (bare OpenGL, same scene, same run): %.2f ms against "
                "%.2f ms, x%.2f (goal: within x1.20, %s)\n",
                mw, lim1, mw / lim1, mw <= 1.2 * lim1 ? "met" : "NOT met");
    std::printf("  where the time goes: the drawing alone, offscreen, until finished: median %.2f ms\n",
                Median(drawing));
    std::printf("    of it the drawing calls themselves (vertices and triangle setup on the calling thread): "
                "median %.2f ms\n",
                Median(drawCall));
    std::printf("  a read-back of the picture (no longer paid per frame): median %.2f ms\n", Median(readBack));
    std::printf("  a frame with nothing to draw (clear, window shown): median %.2f ms\n", Median(empty));

    // The same sheet in 300 draws that share their material and texture (as the parts of
    // an aircraft do), beside the one draw, frame for frame.
    {
        constexpr int kParts = 300;
        std::vector<IndexBuffer> parts(kParts);
        const size_t per = sheet.indices.size() / 3 / kParts * 3;
        for (int p = 0; p < kParts; ++p) {
            const auto from = sheet.indices.begin() + std::ptrdiff_t(per * size_t(p));
            const auto to = p == kParts - 1 ? sheet.indices.end() : from + std::ptrdiff_t(per);
            parts[size_t(p)].SetTriangles(std::vector<uint32_t>(from, to), mesh.vb->Count());
        }
        auto split = std::make_shared<UserVisual>([&](UserVisual&, VisualReason, Viewport& vp) {
            auto d = vp.GetDevice();
            for (IndexBuffer& ib : parts) {
                DrawMesh(mesh, vp, false);
                d->DrawIndexedPrimitiveVB(Primitive::TriangleList, *mesh.vb, ib);
            }
            return true;
        });
        std::vector<double> one, many;
        for (int i = 0; i < kFrames / 2; ++i) {
            one.push_back(TimedFrame(v3d));
            v3d.RemoveModel();
            v3d.ResetModelFrames();
            v3d.SetModelPosition(0, 0, 0);
            v3d.AddVisual(split);
            many.push_back(TimedFrame(v3d));
            v3d.RemoveModel();
            v3d.ResetModelFrames();
            v3d.SetModelPosition(0, 0, 0);
            v3d.AddVisual(visual);
        }
        std::printf("one view, 1024 x 768, the sheet in %d draws sharing material and texture: median %.2f ms against "
                    "%.2f ms in one draw (x%.2f)\n",
                    kParts, Median(many), Median(one), Median(many) / Median(one));
    }

    // The device is re-created on every resize of the 3D area (a splitter drag
    // resizes it continuously): its cost at a full-screen size.
    std::vector<double> recreate;
    for (int i = 0; i < kFrames; ++i) {
        t.start();
        v3d.RecreateDevice(i % 2 ? 1920 : 1918, 1080, hw);
        recreate.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("RecreateDevice at 1920 x 1080 (the view's widget and window take the new size): "
                "median %.2f ms\n",
                Median(recreate));

    // A full-screen 3D area with one and four views, with and without a background
    // picture (1024 x 768, stretched behind each view).
    QImage picture(1024, 768, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x & 255, y & 255, 128));
    const std::string picturePath = (folder / "background.bmp").string();
    picture.save(QString::fromStdString(picturePath), "BMP");
    for (int views : {1, 4})
        for (bool withPicture : {false, true}) {
            const bool goal = views == 4 && !withPicture;
            double lim4 = 0;
            const double m = MedianRenderAll(views, 1920, 1080, withPicture ? picturePath : "", visual,
                                             goal ? &limitFour : nullptr, &lim4);
            if (m < 0)
                return 1;
            if (goal) {
                std::printf("GOAL four views, 100,000 triangles each, 1920 x 1080: median %.2f ms, %.1f frames/s "
                            "(goal: at least 30 frames/s, %s)\n",
                            m, 1000.0 / m, Verdict(1000.0 / m, 30));
                std::printf("GOAL four views, 1920 x 1080, against the limit (bare OpenGL, same run): %.2f ms against "
                            "%.2f ms, x%.2f (goal: within x1.20, %s)\n",
                            m, lim4, m / lim4, m <= 1.2 * lim4 ? "met" : "NOT met");
            }
            else
                std::printf("RenderAll, 1920 x 1080, %d view%s, %s background picture: median %.2f ms, %.1f frames/s\n",
                            views, views > 1 ? "s" : "", withPicture ? "with" : "no", m, 1000.0 / m);
        }

    // The scene's drawing code at 1024 x 768, reflections off and on (the sphere map
    // recomputed every frame), one and four views.
    SceneData scene;
    BuildScene(mesh, scene);
    DrawSettings settings;
    auto sceneVisual = std::make_shared<UserVisual>([&](UserVisual&, VisualReason, Viewport& vp) {
        if (auto d = vp.GetDevice()) {
            LayerSceneDevice dev(*d);
            DrawMeshes(dev, vp, scene, settings);
        }
        return true;
    });
    for (int views : {1, 4})
        for (bool reflections : {false, true}) {
            settings.reflections = reflections;
            const double m = MedianRenderAll(views, 1024, 768, "", sceneVisual);
            if (m < 0)
                return 1;
            std::printf("scene drawing, 1024 x 768, %d view%s, reflections %s: median %.2f ms, %.1f frames/s\n", views,
                        views > 1 ? "s" : "", reflections ? "on" : "off", m, 1000.0 / m);
        }
    return 0;
}
