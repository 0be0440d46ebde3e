// A picture of a model file with its textures, drawn as the program's 3D view draws
// it, written as PNG. Needs OpenGL 3.3 on a display; without one, for instance:
//   LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a build/bench/modelshot MODEL OUT.png --turn 30
// Prints the time of each phase of the open (model, textures, meshes) and of the render.
#include "model3d/ModelShot.h"
#include "textures/TextureTable.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

int Usage()
{
    std::fprintf(stderr,
                 "usage: modelshot MODEL OUT.png [--size WxH] [--turn DEG] [--tilt DEG] [--night] [--reflect]\n"
                 "                 [--part N] [--environment PICTURE]\n");
    return 2;
}

bool Number(const char* text, float* out)
{
    char* end = nullptr;
    *out = std::strtof(text, &end);
    return end && end != text && *end == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    if (argc < 3)
        return Usage();
    ModelShotOptions o;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--size" && more) {
            int w = 0, h = 0;
            if (std::sscanf(argv[++i], "%dx%d", &w, &h) != 2 || w < 1 || h < 1 || w > 8192 || h > 8192)
                return Usage();
            o.width = w;
            o.height = h;
        } else if (a == "--turn" && more) {
            if (!Number(argv[++i], &o.turnDegrees))
                return Usage();
        } else if (a == "--tilt" && more) {
            if (!Number(argv[++i], &o.tiltDegrees))
                return Usage();
        } else if (a == "--night") {
            o.night = true;
        } else if (a == "--reflect") {
            o.reflections = true;
        } else if (a == "--part" && more) {
            o.showAllParts = false;
            o.selectedPart = std::atoi(argv[++i]);
        } else if (a == "--environment" && more) {
            o.environment = QImage(QString::fromLocal8Bit(argv[++i]));
            if (o.environment.isNull()) {
                std::fprintf(stderr, "modelshot: cannot read the environment picture %s\n", argv[i]);
                return 1;
            }
        } else {
            return Usage();
        }
    }

    std::unique_ptr<CPelmarDoc> doc;
    TextureTable table;
    SceneData& scene = Scene;
    SceneBox box;
    ModelShotTimes times;
    const Result opened = OpenModelScene(argv[1], doc, table, scene, box, o.environment, &times);
    if (!opened) {
        std::fprintf(stderr, "modelshot: %s: %s\n", argv[1], opened.error.c_str());
        return 1;
    }
    size_t triangles = 0;
    for (const auto& m : scene.meshTable)
        triangles += m.indices.size() / 3;
    std::printf("%s: %d meshes, %zu triangles, %d textures (%d failed)\n", argv[1], scene.MeshCount(), triangles,
                scene.TextureCount(), int(std::count_if(scene.textures.begin(), scene.textures.end(),
                                                        [](const SceneTexture& t) { return t.failed; })));
    std::printf("open: model %.1f ms, textures %.1f ms, meshes %.1f ms, total %.1f ms\n", times.model, times.textures,
                times.meshes, times.model + times.textures + times.meshes);
    QImage image;
    QElapsedTimer t;
    t.start();
    const Result drawn = RenderModelShot(scene, box, o, image);
    if (!drawn) {
        std::fprintf(stderr, "modelshot: %s\n", drawn.error.c_str());
        return 1;
    }
    std::printf("render %d x %d: %.1f ms\n", o.width, o.height, double(t.nsecsElapsed()) / 1e6);
    if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "modelshot: cannot write %s\n", argv[2]);
        return 1;
    }
    ReleaseScene(scene);
    table.Clear();
    return 0;
}
