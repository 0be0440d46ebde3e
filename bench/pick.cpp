// A pick (the part under the mouse) on a generated model of about one million
// triangles in 300 parts: a fuselage of 20 x 15 curved panels seen from the side in
// an 800 x 600 view, as the camera fit shows it. Times picks at 200 points spread
// over the view (on the model and beside it), testing every triangle and with the
// per-part box test, and checks that both give the same parts.
//   build/bench/pick [--mode both|plain|box] [--picks N]
#include "model3d/Picking.h"

#include "platform/render3d/Frames.h"
#include "platform/render3d/Viewport.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace render3d;

namespace {

constexpr int kAround = 20, kAlong = 15;  // 300 panels
constexpr int kRows = 40, kCols = 42;      // quads a panel: 3,360 triangles
constexpr float kRadius = 10.0f, kLength = 60.0f;

void BuildFuselage(SceneData& scene)
{
    constexpr float kPi = 3.14159265f;
    for (int a = 0; a < kAround; ++a)
        for (int l = 0; l < kAlong; ++l) {
            d3dMeshEntry& e = scene.meshTable.emplace_back();
            const uint32_t w = kCols + 1;
            e.vertexCount = w * (kRows + 1);
            e.vertexBuffer = std::make_unique<VertexBuffer>(e.vertexCount);
            Vertex* v = e.vertexBuffer->Lock();
            for (int r = 0; r <= kRows; ++r)
                for (int c = 0; c <= kCols; ++c) {
                    const float t = 2 * kPi * (float(a) + float(r) / kRows) / kAround;
                    const float z = -kLength / 2 + kLength * (float(l) + float(c) / kCols) / kAlong;
                    const float x = kRadius * std::cos(t), y = kRadius * std::sin(t);
                    v[r * w + c] = {x, y, z, std::cos(t), std::sin(t), 0, 0, 0, 0, 0};
                }
            e.vertexBuffer->Unlock();
            for (uint32_t r = 0; r < kRows; ++r)
                for (uint32_t c = 0; c < kCols; ++c) {
                    const uint32_t i = r * w + c;
                    e.indices.insert(e.indices.end(), {i, i + 1, i + w + 1, i, i + w + 1, i + w});
                }
            e.indexCount = uint32_t(e.indices.size());
            e.partIndex = scene.MeshCount() - 1;
            scene.drawOrder.push_back(e.partIndex);
        }
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    std::string mode = "both";
    int picks = 200;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--mode") && i + 1 < argc)
            mode = argv[++i];
        else if (!std::strcmp(argv[i], "--picks") && i + 1 < argc)
            picks = std::max(1, std::atoi(argv[++i]));
        else {
            std::fprintf(stderr, "usage: pick [--mode both|plain|box] [--picks N]\n");
            return 2;
        }
    }

    SceneData scene;
    BuildFuselage(scene);
    size_t triangles = 0;
    for (const auto& e : scene.meshTable)
        triangles += e.indices.size() / 3;

    auto root = Frame::Create();
    auto camera = Frame::Create(root);
    auto model = Frame::Create(root);
    camera->SetPosition(root.get(), QVector3D(-70, 0, 0));
    camera->SetOrientation(root.get(), QVector3D(1, 0, 0), QVector3D(0, 1, 0));
    model->SetRotation(root.get(), QVector3D(0, 1, 0), 0.4f);  // a little turned
    model->Move(1.0f);
    Viewport vp(nullptr, camera, 0, 0, 800, 600);
    PickView view;
    view.modelToScreen = ModelToScreen(*model, vp);

    // Points on a jittered grid over the whole view.
    std::vector<std::pair<int, int>> points;
    uint32_t seed = 7;
    for (int i = 0; i < picks; ++i) {
        seed = seed * 1664525u + 1013904223u;
        points.emplace_back(int(seed % 800), int((seed >> 12) % 600));
    }

    std::printf("model: %zu triangles in %d parts, view 800 x 600, %d picks\n", triangles, scene.MeshCount(), picks);
    std::vector<int32_t> plainHits;
    auto run = [&](bool box, const char* name) {
        view.rejectByBox = box;
        std::vector<double> ms;
        std::vector<int32_t> hits;
        for (const auto& [x, y] : points) {
            const auto t0 = std::chrono::steady_clock::now();
            const PickHit h = PickMeshes(scene, DrawSettings{}, view, x, y);
            const auto t1 = std::chrono::steady_clock::now();
            ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            hits.push_back(h.mesh);
        }
        const long hitCount = std::count_if(hits.begin(), hits.end(), [](int32_t m) { return m >= 0; });
        std::printf("%-22s median %7.3f ms, max %7.3f ms a pick (goal < 20 ms); %ld of %d on the model\n", name,
                    Median(ms), *std::max_element(ms.begin(), ms.end()), hitCount, picks);
        return hits;
    };
    bool same = true;
    if (mode == "both" || mode == "plain")
        plainHits = run(false, "every triangle:");
    if (mode == "both" || mode == "box") {
        const auto boxHits = run(true, "per-part box test:");
        same = plainHits.empty() || plainHits == boxHits;
        if (!plainHits.empty())
            std::printf("same parts picked both ways: %s\n", same ? "yes" : "NO");
    }
    return same ? 0 : 1;
}
