// Opening a large aircraft: a generated MDLX model of about 200,000 triangles in 300
// parts on 40 textures of 1024 x 1024 DXT5 (DDS files), timed per phase (model read,
// textures found, read and decoded, meshes built); medians of five opens.
//   build/bench/scene_open   (on the offscreen platform unless QT_QPA_PLATFORM says otherwise)
#include "fixtures/BigAircraft.h"
#include "model3d/ModelShot.h"
#include "textures/TextureTable.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const fs::path root = fs::temp_directory_path() / "tintora-scene-open" / "Big";
    fs::remove_all(root.parent_path());

    const fs::path model = fixtures::WriteBigAircraft(root);
    constexpr int kTextures = 40;

    std::vector<double> model_, textures, meshes, total;
    size_t triangles = 0;
    int meshCount = 0, failed = 0;
    for (int i = 0; i < 6; ++i) {
        std::unique_ptr<CPelmarDoc> doc;
        TextureTable table;
        SceneData scene;
        SceneBox box;
        ModelShotTimes t;
        const Result r = OpenModelScene(model, doc, table, scene, box, QImage(), &t);
        if (!r) {
            std::fprintf(stderr, "scene_open: %s\n", r.error.c_str());
            return 1;
        }
        triangles = 0;
        for (const auto& e : scene.meshTable)
            triangles += e.indices.size() / 3;
        meshCount = scene.MeshCount();
        failed = int(std::count_if(scene.textures.begin(), scene.textures.end(), [](const SceneTexture& x) { return x.failed; }));
        ReleaseScene(scene);
        table.Clear();
        if (i == 0)
            continue;  // the first open warms the file cache
        model_.push_back(t.model);
        textures.push_back(t.textures);
        meshes.push_back(t.meshes);
        total.push_back(t.model + t.textures + t.meshes);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("%d meshes, %zu triangles, %d textures of 1024 x 1024 DXT5 (%d failed)\n", meshCount, triangles,
                kTextures, failed);
    std::printf("open, median of 5: model %.1f ms, textures %.1f ms, meshes %.1f ms, total %.1f ms (goal < 1000 ms)\n",
                median(model_), median(textures), median(meshes), median(total));
    fs::remove_all(root.parent_path());
    return 0;
}
