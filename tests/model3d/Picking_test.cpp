// Picking on generated meshes, headless: a camera at (-100, 0, 0) looking along +x
// at a 400 x 300 viewport, so a point (x, y, z) of the model lands at screen
// (200 - 400 z / w, 150 - 400 y / w) with w = x + 100.

#include "model3d/Picking.h"

#include "platform/render3d/Frames.h"
#include "platform/render3d/Viewport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <tuple>

using namespace render3d;

namespace {

struct Rig {
    std::shared_ptr<Frame> root = Frame::Create();
    std::shared_ptr<Frame> camera = Frame::Create(root);
    std::shared_ptr<Frame> model = Frame::Create(root);
    Viewport vp{nullptr, camera, 0, 0, 400, 300};
    SceneData scene;

    Rig()
    {
        camera->SetPosition(root.get(), QVector3D(-100, 0, 0));
        camera->SetOrientation(root.get(), QVector3D(1, 0, 0), QVector3D(0, 1, 0));
    }

    int32_t AddMesh(const std::vector<QVector3D>& points, std::vector<uint32_t> indices, bool inDrawOrder = true)
    {
        d3dMeshEntry& e = scene.meshTable.emplace_back();
        e.vertexCount = uint32_t(points.size());
        e.vertexBuffer = std::make_unique<VertexBuffer>(e.vertexCount);
        Vertex* v = e.vertexBuffer->Lock();
        for (size_t i = 0; i < points.size(); ++i)
            v[i] = {points[i].x(), points[i].y(), points[i].z(), -1, 0, 0, 0, 0, 0, 0};
        e.vertexBuffer->Unlock();
        e.indices = std::move(indices);
        e.indexCount = uint32_t(e.indices.size());
        const int32_t m = scene.MeshCount() - 1;
        e.partIndex = m;
        if (inDrawOrder)
            scene.drawOrder.push_back(m);
        return m;
    }

    // A rectangle in the plane at depth x facing the camera (clockwise on the
    // screen): y from y0 up to y1, z from z0 (screen right) to z1 (screen left).
    int32_t AddQuad(float x, float y0, float y1, float z0, float z1, bool inDrawOrder = true)
    {
        return AddMesh({{x, y1, z1}, {x, y1, z0}, {x, y0, z0}, {x, y0, z1}}, {0, 1, 2, 0, 2, 3}, inDrawOrder);
    }

    PickHit Pick(int x, int y, const DrawSettings& s = {}, uint32_t cull = CullCcw, bool box = true,
                 std::span<const PickBox> boxes = {}) const
    {
        PickView pv;
        pv.modelToScreen = ModelToScreen(*model, vp);
        pv.cull = cull;
        pv.rejectByBox = box;
        return PickMeshes(scene, s, pv, x, y, boxes);
    }
};

}  // namespace

TEST(Picking, TheNearerPartWinsWhereTwoOverlap)
{
    for (bool nearFirst : {false, true}) {
        Rig r;
        // B in front (w 100) covers screen x 160..240 and y 110..190; A behind
        // (w 120) covers x 200 +- 400 * 12 / 120, 160..240 too, and y 150..230.
        int32_t a = -1, b = -1;
        auto addA = [&] { a = r.AddQuad(20, -24, 0, -12, 12); };
        auto addB = [&] { b = r.AddQuad(0, -10, 10, -10, 10); };
        if (nearFirst) {
            addB();
            addA();
        } else {
            addA();
            addB();
        }
        const PickHit hit = r.Pick(200, 155);
        EXPECT_EQ(hit.mesh, b) << nearFirst;
        EXPECT_FLOAT_EQ(hit.depth, 100.0f);
        EXPECT_EQ(r.Pick(200, 210).mesh, a) << "only A there";
        EXPECT_FLOAT_EQ(r.Pick(200, 210).depth, 120.0f);
        const PickHit miss = r.Pick(20, 20);
        EXPECT_FALSE(miss.Hit());
        EXPECT_EQ(miss.depth, kPickFarDepth);
    }
}

TEST(Picking, ThePixelOnTheDiagonalOfAPartHitsThatPart)
{
    // B's two triangles meet on the diagonal from screen (160, 110) to (240, 190); the
    // centre of pixel (199, 149) lies on it, over A behind.
    Rig r;
    const int32_t a = r.AddQuad(20, -24, 24, -24, 24);
    const int32_t b = r.AddQuad(0, -10, 10, -10, 10);
    for (const auto& [x, y] : {std::pair{199, 149}, std::pair{179, 129}, std::pair{229, 179}})
        EXPECT_EQ(r.Pick(x, y).mesh, b) << x << ", " << y;
    EXPECT_EQ(r.Pick(130, 200).mesh, a);
}

TEST(Picking, EqualDepthsGoToTheFirstMeshOfTheTable)
{
    Rig r;
    r.AddQuad(0, -10, 10, -10, 10, false);
    r.AddQuad(0, -10, 10, -10, 10, false);
    r.scene.drawOrder = {1, 0};  // drawn second, but first in the table
    EXPECT_EQ(r.Pick(200, 150).mesh, 0);
}

TEST(Picking, ThePixelCentreDecides)
{
    Rig r;
    // Left edge at screen x 200.4 (z = -0.1 at w 100): pixel 200, centre 200.5, is
    // inside; pixel 199 is not. The top edge at y 150.4 likewise.
    r.AddQuad(0, -20, -0.1f, -20, -0.1f);
    EXPECT_TRUE(r.Pick(200, 200).Hit());
    EXPECT_FALSE(r.Pick(199, 200).Hit());
    EXPECT_TRUE(r.Pick(250, 150).Hit());
    EXPECT_FALSE(r.Pick(250, 149).Hit());
}

TEST(Picking, PartsTheDrawingDoesNotShowAreSkipped)
{
    Rig r;
    const int32_t back = r.AddQuad(20, -12, 12, -12, 12);
    const int32_t front = r.AddQuad(0, -10, 10, -10, 10);
    DrawSettings all, onlyBack, onlyNone;
    onlyBack.showAllParts = false;
    onlyBack.selectedPart = back;
    onlyNone.showAllParts = false;  // nothing selected: every part shows
    all.selectedPart = back;        // All Parts: the selection hides nothing
    EXPECT_EQ(r.Pick(200, 150, all).mesh, front);
    EXPECT_EQ(r.Pick(200, 150, onlyNone).mesh, front);
    EXPECT_EQ(r.Pick(200, 150, onlyBack).mesh, back);

    // A part missing from the drawing order, and a line mesh, are not drawn as triangles.
    Rig q;
    q.AddQuad(20, -12, 12, -12, 12, false);
    const int32_t lines = q.AddQuad(0, -10, 10, -10, 10);
    q.scene.meshTable[size_t(lines)].lines = 1;
    EXPECT_FALSE(q.Pick(200, 150).Hit());
}

TEST(Picking, ATriangleWithAPointBehindTheCameraIsSkipped)
{
    Rig r;
    // Two points in front at w 100 on the centre row, one 100 behind the camera and
    // up: divided by its negative w it would land at (200, 350), below the centre
    // row, where the triangle is not (its part in front of the camera lies above
    // that row). The whole triangle is skipped.
    r.AddMesh({{0, 0, 30}, {0, 0, -30}, {-200, 50, 0}}, {0, 1, 2});
    r.AddMesh({{0, 0, 30}, {0, 0, -30}, {-200, 50, 0}}, {0, 2, 1});  // the other winding
    for (bool box : {true, false}) {
        EXPECT_FALSE(r.Pick(200, 170, {}, CullNone, box).Hit()) << box;
        EXPECT_FALSE(r.Pick(200, 130, {}, CullNone, box).Hit()) << box;
    }
    // A point exactly on the camera's plane (w 0) is skipped too.
    Rig q;
    q.AddMesh({{0, -10, 10}, {0, 10, 0}, {-100, -10, -10}}, {0, 1, 2});
    EXPECT_FALSE(q.Pick(200, 150, {}, CullNone).Hit());
}

TEST(Picking, FacesTheDeviceCullsAreNotPicked)
{
    Rig r;
    const int32_t back = r.AddQuad(20, -12, 12, -12, 12);
    // The nearer quad wound the other way: counter-clockwise on the screen.
    const int32_t turned = r.AddMesh({{0, 10, 10}, {0, 10, -10}, {0, -10, -10}, {0, -10, 10}}, {2, 1, 0, 3, 2, 0});
    EXPECT_EQ(r.Pick(200, 150, {}, CullCcw).mesh, back);
    EXPECT_EQ(r.Pick(200, 150, {}, CullNone).mesh, turned);
    EXPECT_EQ(r.Pick(200, 150, {}, CullCw).mesh, turned);
}

TEST(Picking, IndicesAreThe32BitOnesTheMeshIsDrawnWith)
{
    Rig r;
    // 70000 points; the triangle uses 65536 to 65538. Cut to 16 bits they would name
    // points 0 to 2, a triangle somewhere else on the screen.
    std::vector<QVector3D> points(70000, QVector3D(0, 0, 0));
    points[0] = {0, 30, 30};
    points[1] = {0, 30, 20};
    points[2] = {0, 20, 20};
    points[65536] = {0, -10, 10};
    points[65537] = {0, 10, 0};
    points[65538] = {0, -10, -10};
    const int32_t m = r.AddMesh(points, {65536, 65537, 65538});
    EXPECT_EQ(r.Pick(200, 170).mesh, m);
    EXPECT_FALSE(r.Pick(110, 40).Hit()) << "inside the triangle of the cut indices";

    // A triangle that names a point the buffer lacks is dropped, as the device drops it.
    Rig q;
    q.AddMesh({{0, -10, 10}, {0, 10, 0}, {0, -10, -10}}, {0, 1, 3, 0, 1});
    EXPECT_FALSE(q.Pick(200, 170).Hit());
}

TEST(Picking, TheModelFrameMovesWhatIsPicked)
{
    Rig r;
    const int32_t m = r.AddQuad(0, -10, 10, -10, 10);
    r.model->SetPosition(r.root.get(), QVector3D(0, 0, -25));  // 100 pixels to the right
    EXPECT_FALSE(r.Pick(200, 150).Hit());
    EXPECT_EQ(r.Pick(300, 150).mesh, m);
    r.model->SetPosition(r.root.get(), QVector3D(-150, 0, 0));  // behind the camera
    EXPECT_FALSE(r.Pick(200, 150).Hit());
}

TEST(Picking, BoxRejectionNeverChangesTheAnswer)
{
    // Many small parts at many depths, some reaching behind the camera, some turned
    // away; every pixel of a coarse grid must give the same answer either way.
    Rig r;
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1 << 24);
    };
    for (int p = 0; p < 60; ++p) {
        const float x = -140 + next() * 240, y = -40 + next() * 80, z = -60 + next() * 120, s = 2 + next() * 20;
        std::vector<QVector3D> pts;
        std::vector<uint32_t> idx;
        for (int t = 0; t < 6; ++t) {
            const uint32_t b = uint32_t(pts.size());
            pts.push_back({x + (next() - 0.5f) * s, y + (next() - 0.5f) * s, z + (next() - 0.5f) * s});
            pts.push_back({x + (next() - 0.5f) * s, y + (next() - 0.5f) * s, z + (next() - 0.5f) * s});
            pts.push_back({x + (next() - 0.5f) * s, y + (next() - 0.5f) * s, z + (next() - 0.5f) * s});
            idx.insert(idx.end(), {b, b + 1, b + 2});
        }
        r.AddMesh(pts, idx);
    }
    const std::vector<PickBox> boxes = MeshBoxes(r.scene);
    int hits = 0;
    for (int y = 0; y < 300; y += 7)
        for (int x = 0; x < 400; x += 7)
            for (uint32_t cull : {uint32_t(CullCcw), uint32_t(CullNone)}) {
                const PickHit a = r.Pick(x, y, {}, cull, false);
                const PickHit b = r.Pick(x, y, {}, cull, true);
                const PickHit c = r.Pick(x, y, {}, cull, true, boxes);
                ASSERT_EQ(a.mesh, b.mesh) << x << "," << y;
                ASSERT_EQ(a.depth, b.depth) << x << "," << y;
                ASSERT_EQ(a.mesh, c.mesh) << x << "," << y;
                hits += a.Hit();
            }
    EXPECT_GT(hits, 100) << "the scene should cover a good part of the view";
}

TEST(Picking, EmptyAndBrokenMeshesGiveNoHit)
{
    Rig r;
    EXPECT_FALSE(r.Pick(200, 150).Hit());  // no mesh at all
    r.AddMesh({}, {0, 1, 2});                // no points
    const int32_t noBuffer = r.AddQuad(0, -10, 10, -10, 10);
    r.scene.meshTable[size_t(noBuffer)].vertexBuffer.reset();
    r.scene.drawOrder.push_back(99);  // an order entry outside the table
    const float nan = std::nanf(""), inf = INFINITY;
    // A triangle with a point that is not a number is drawn nowhere; the mesh's
    // other triangle still counts.
    const int32_t broken = r.AddMesh({{0, nan, 10}, {0, 10, 0}, {0, -10, -10}, {0, inf, 0}, {0, 30, 40},
                                      {0, 30, 30}, {0, 20, 30}},
                                     {0, 1, 2, 3, 1, 2, 4, 5, 6});
    for (bool box : {true, false})
        for (uint32_t cull : {uint32_t(CullCcw), uint32_t(CullNone)}) {
            for (int y : {150, 170, 185})
                EXPECT_FALSE(r.Pick(210, y, {}, cull, box).Hit()) << box << " " << cull << " " << y;
            EXPECT_EQ(r.Pick(75, 40, {}, cull, box).mesh, broken) << box << " " << cull;
        }
}

TEST(Picking, KeptBoxesFollowANewScene)
{
    PickBoxCache cache;
    Rig r;
    r.AddQuad(0, -10, 10, -10, 10);
    EXPECT_TRUE(cache.For(r.scene).empty()) << "no scene visual: nothing kept";
    auto visual = [] { return std::make_shared<UserVisual>(nullptr); };
    r.scene.meshTable[0].userVisual = visual();
    EXPECT_EQ(r.Pick(200, 150, {}, CullCcw, true, cache.For(r.scene)).mesh, 0);
    // The scene built again in the same place with the quad moved right: the boxes
    // kept for the old one must not hide it.
    for (int round = 0; round < 3; ++round) {
        ReleaseScene(r.scene);
        r.AddQuad(0, -10, 10, -60 - 10.0f * round, -40 - 10.0f * round);
        r.scene.meshTable[0].userVisual = visual();
        const int x = 200 + 200 + 40 * round;
        EXPECT_EQ(r.Pick(x, 150, {}, CullCcw, true, cache.For(r.scene)).mesh, 0) << round;
        EXPECT_FALSE(r.Pick(200, 150, {}, CullCcw, true, cache.For(r.scene)).Hit()) << round;
    }
}
