// The machine's limit for the 3D view: a bare OpenGL 3.3 program of our own drawing
// the 3D view benchmark's scene (100,000 lit, textured triangles in one vertex
// buffer, one draw call per view, into a framebuffer object, one blit and a swap, on
// a native child window in a plain widget window, as the program shows its views):
// one view at 1024 x 768 and four views at 1920 x 1080, medians over 40 frames.
// render3d_bench prints the same figures beside its own, with the ratio.
//   LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 2000x1200x24" build/bench/render3d_limit
#include "BareScene.h"

#include "fixtures/Timing.h"

#include <QApplication>

#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    std::ifstream load("/proc/loadavg");
    std::string l1, l5, l15;
    load >> l1 >> l5 >> l15;
    std::printf("render3d_limit: load %s %s %s\n", l1.c_str(), l5.c_str(), l15.c_str());
    const bench::SheetMesh mesh;
    const struct {
        int views, width, height;
    } cases[] = {{1, 1024, 768}, {4, 1920, 1080}};
    for (const auto& c : cases) {
        bench::BareScene scene;
        if (!scene.Start(mesh, c.width, c.height, c.views)) {
            std::fprintf(stderr, "no OpenGL 3.3 window\n");
            return 1;
        }
        for (int i = 0; i < 3; ++i)
            scene.Frame();
        std::vector<double> frames;
        for (int i = 0; i < 40; ++i)
            frames.push_back(scene.Frame());
        std::printf("limit %d view%s %d x %d: median %.2f ms/frame, %.1f frames/s (the scene covers %.0f %% of the "
                    "picture)\n",
                    c.views, c.views > 1 ? "s" : "", c.width, c.height, fixtures::Median(frames),
                    1000.0 / fixtures::Median(frames), 100.0 * scene.Coverage());
    }
    return 0;
}
