// Opening a large aircraft: a generated MDLX model of about 200,000 triangles in 300
// parts on 40 textures of 1024 x 1024 DXT5 (DDS files), timed per phase (model read,
// textures found, read and decoded, meshes built); medians of five opens.
//   build/bench/scene_open
#include "fixtures/ImageFixtures.h"
#include "fixtures/MdlxWriter.h"
#include "model3d/ModelShot.h"
#include "textures/TextureTable.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const fs::path root = fs::temp_directory_path() / "tintora-scene-open" / "Big";
    fs::remove_all(root.parent_path());
    fs::create_directories(root / "model");
    fs::create_directories(root / "texture");

    constexpr int kParts = 300, kTextures = 40, kCells = 19;  // 2 x 19 x 18 triangles a part
    MdlxModel m;
    for (int t = 0; t < kTextures; ++t) {
        m.textures.push_back("tex" + std::to_string(t) + ".dds");
        MdlxModel::Material mat;
        mat.flags = 0x02;
        mat.diffuseTexture = t;
        m.materials.push_back(mat);
        fixtures::DdsSpec dds;
        dds.width = dds.height = 1024;
        dds.fourCC = "DXT5";
        dds.data = fixtures::RandomDxtBlocks(16, 256 * 256, uint32_t(t + 1));
        fixtures::WriteFile(root / "texture" / m.textures.back(), fixtures::BuildDdsFile(dds));
    }
    m.matrices = {MdlxIdentity()};
    m.amap = {0};
    m.nodes = {MdlxModel::Node{}};
    std::vector<MdlxModel::Part> parts;
    for (int p = 0; p < kParts; ++p) {
        std::vector<MdlxModel::Vertex> verts;
        for (int r = 0; r <= kCells - 1; ++r)
            for (int c = 0; c <= kCells; ++c) {
                MdlxModel::Vertex v;
                v.x = float(c + (p % 20) * 25);
                v.z = float(r + (p / 20) * 25);
                v.u = float(c) / kCells;
                v.v = float(r) / kCells;
                verts.push_back(v);
            }
        MdlxModel::Part part;
        part.material = p % kTextures;
        part.vertexSection = int32_t(m.vertexSections.size());
        part.vertexCount = int32_t(verts.size());
        part.firstIndex = int32_t(m.triangles.size() * 3);
        const int w = kCells + 1;
        for (int r = 0; r < kCells - 1; ++r)
            for (int c = 0; c < kCells; ++c) {
                const uint16_t a = uint16_t(r * w + c), b = uint16_t(a + 1), d = uint16_t(a + w), e = uint16_t(d + 1);
                m.triangles.push_back({a, b, d});
                m.triangles.push_back({b, e, d});
            }
        part.indexCount = int32_t(m.triangles.size() * 3) - part.firstIndex;
        m.vertexSections.push_back(std::move(verts));
        parts.push_back(part);
    }
    m.lods = {parts};
    const fs::path model = root / "model" / "big.mdl";
    fixtures::WriteFile(model, BuildMdlx(m));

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
