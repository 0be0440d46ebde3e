// A pick (the part under the mouse) on a generated model of about one million
// triangles in 300 parts: a fuselage of 20 x 15 curved panels seen from the side in
// an 800 x 600 view, as the camera fit shows it. Times picks at 200 points spread
// over the view (on the model and beside it): testing every triangle, with the
// per-part box test measuring the boxes at each pick, and with the boxes kept for
// the scene (as the views do); checks that all give the same parts.
//   build/bench/pick [--mode both|plain|box|kept] [--points shared|own] [--picks N]
#include "model3d/Picking.h"

#include "platform/render3d/Frames.h"
#include "platform/render3d/Viewport.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

using namespace render3d;

namespace {

constexpr int kAround = 20, kAlong = 15;  // 300 panels
constexpr int kRows = 40, kCols = 42;      // quads a panel: 3,360 triangles
constexpr float kRadius = 10.0f, kLength = 60.0f;

// ownPoints: three points of its own for every triangle, as the older models'
// triangle lists give them; otherwise the panels' grid points are shared, as in the
// newer models' vertex lists.
void BuildFuselage(SceneData& scene, bool ownPoints)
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
            if (ownPoints) {
                auto own = std::make_unique<VertexBuffer>(uint32_t(e.indices.size()));
                Vertex* o = own->Lock();
                for (size_t i = 0; i < e.indices.size(); ++i) {
                    o[i] = v[e.indices[i]];
                    e.indices[i] = uint32_t(i);
                }
                own->Unlock();
                e.vertexBuffer = std::move(own);
                e.vertexCount = uint32_t(e.indices.size());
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
    bool ownPoints = false;
    int picks = 200;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--mode") && i + 1 < argc)
            mode = argv[++i];
        else if (!std::strcmp(argv[i], "--points") && i + 1 < argc)
            ownPoints = !std::strcmp(argv[++i], "own");
        else if (!std::strcmp(argv[i], "--picks") && i + 1 < argc)
            picks = std::max(1, std::atoi(argv[++i]));
        else {
            std::fprintf(stderr, "usage: pick [--mode both|plain|box|kept] [--points shared|own] [--picks N]\n");
            return 2;
        }
    }

    SceneData scene;
    BuildFuselage(scene, ownPoints);
    size_t triangles = 0, vertices = 0;
    for (const auto& e : scene.meshTable) {
        triangles += e.indices.size() / 3;
        vertices += e.vertexCount;
    }

    // Points spread over the whole view.
    std::vector<std::pair<int, int>> points;
    uint32_t seed = 7;
    for (int i = 0; i < picks; ++i) {
        seed = seed * 1664525u + 1013904223u;
        points.emplace_back(int(seed % 800), int((seed >> 12) % 600));
    }
    std::printf("model: %zu triangles, %zu points, %d parts; view 800 x 600, %d picks a line\n", triangles, vertices,
                scene.MeshCount(), picks);

    auto root = Frame::Create();
    auto camera = Frame::Create(root);
    auto model = Frame::Create(root);
    model->SetRotation(root.get(), QVector3D(0, 1, 0), 0.4f);  // a little turned
    model->Move(1.0f);
    Viewport vp(nullptr, camera, 0, 0, 800, 600);

    bool same = true;
    for (const bool inside : {false, true}) {
        // From the side, the model filling the view; or zoomed into the fuselage,
        // where most parts' boxes reach behind the camera and none can be skipped.
        camera->SetPosition(root.get(), inside ? QVector3D(-2, 1, -20) : QVector3D(-70, 0, 0));
        camera->SetOrientation(root.get(), QVector3D(1, 0, 0), QVector3D(0, 1, 0));
        if (inside)
            camera->SetOrientation(root.get(), QVector3D(0.2f, 0, 1), QVector3D(0, 1, 0));
        PickView view;
        view.modelToScreen = ModelToScreen(*model, vp);
        std::vector<int32_t> plainHits;
        auto run = [&](bool box, std::span<const PickBox> boxes, const char* name) {
            view.rejectByBox = box;
            std::vector<double> ms;
            std::vector<int32_t> hits;
            for (const auto& [x, y] : points) {
                const auto t0 = std::chrono::steady_clock::now();
                const PickHit h = PickMeshes(scene, DrawSettings{}, view, x, y, boxes);
                const auto t1 = std::chrono::steady_clock::now();
                ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
                hits.push_back(h.mesh);
            }
            const long hitCount = std::count_if(hits.begin(), hits.end(), [](int32_t m) { return m >= 0; });
            std::printf("%-7s %-19s median %7.3f ms, max %7.3f ms a pick (goal < 20 ms); %ld of %d on the model\n",
                        inside ? "inside:" : "side:", name, Median(ms), *std::max_element(ms.begin(), ms.end()),
                        hitCount, picks);
            return hits;
        };
        if (mode == "both" || mode == "plain")
            plainHits = run(false, {}, "every triangle:");
        std::vector<std::vector<int32_t>> boxHits;
        if (mode == "both" || mode == "box")
            boxHits.push_back(run(true, {}, "boxes each pick:"));
        if (mode == "both" || mode == "kept") {
            const auto t0 = std::chrono::steady_clock::now();
            const std::vector<PickBox> boxes = MeshBoxes(scene);
            const auto t1 = std::chrono::steady_clock::now();
            if (!inside)
                std::printf("the parts' boxes, measured once a scene: %.3f ms\n",
                            std::chrono::duration<double, std::milli>(t1 - t0).count());
            boxHits.push_back(run(true, boxes, "boxes kept:"));
        }
        for (const auto& hits : boxHits)
            if (!plainHits.empty() && plainHits != hits) {
                std::printf("the box test changed the parts picked\n");
                same = false;
            }
    }
    return same ? 0 : 1;
}
