#include "model3d/Picking.h"

#include "platform/render3d/Frames.h"
#include "platform/render3d/Viewport.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace render3d;

namespace {

// One projected point. x and y are moved half a pixel up and left, so that testing the
// whole-numbered pixel (x, y) tests the pixel's centre, where the drawing samples it.
struct ScreenPoint {
    float x, y, z, w;
};

// The point lies inside the triangle or on one of its edges. Edges count as inside, so
// a pixel centre on the diagonal that two triangles of one part share hits that part
// instead of falling through both to whatever lies behind.
bool InsideOrOnEdge(float x, float y, const ScreenPoint& a, const ScreenPoint& b, const ScreenPoint& c)
{
    const auto side = [x, y](const ScreenPoint& p, const ScreenPoint& q) {
        return (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x);
    };
    const float d1 = side(a, b), d2 = side(b, c), d3 = side(c, a);
    const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
    const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
    return !(negative && positive);
}

// A projected box never reaches exactly where its corners say: a margin for rounding.
constexpr float kBoxMargin = 1.0f;

// Whether a hit of depth d on mesh m beats the best so far: nearer, or as near and
// earlier in the table (so the order in which meshes are scanned never matters).
bool Beats(float d, int32_t m, const PickHit& best)
{
    return d < best.depth || (d == best.depth && best.mesh >= 0 && m < best.mesh);
}

// The box of the points a triangle can be drawn with: points that are not numbers
// are left out (their triangles are never hit).
PickBox BoxOf(const Vertex* v, uint32_t n)
{
    PickBox b;
    for (uint32_t i = 0; i < n; ++i) {
        const float p[3] = {v[i].x, v[i].y, v[i].z};
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]))
            continue;
        for (int k = 0; k < 3; ++k) {
            b.lo[k] = b.empty ? p[k] : std::min(b.lo[k], p[k]);
            b.hi[k] = b.empty ? p[k] : std::max(b.hi[k], p[k]);
        }
        b.empty = false;
    }
    return b;
}

// False when no triangle of the mesh can be hit: every point at or behind the camera,
// every point no nearer than the best hit, or the point outside the projected box.
bool BoxMayHold(const PickBox& box, const Matrix& m, float px, float py, float bestDepth)
{
    if (box.empty)
        return false;
    const float* lo = box.lo;
    const float* hi = box.hi;
    // w is affine in the position, so its least value over the box is at a corner;
    // while every corner is in front, the projected box lies within its corners'
    // projections.
    float minW = kPickFarDepth * 2, minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool allInFront = true, first = true;
    for (int c = 0; c < 8; ++c) {
        const QVector3D p(c & 1 ? hi[0] : lo[0], c & 2 ? hi[1] : lo[1], c & 4 ? hi[2] : lo[2]);
        const QVector4D s = Vec3Transform(p, m);
        minW = std::min(minW, s.w());
        if (!(s.w() > 0.0f)) {  // at or behind the camera
            allInFront = false;
            continue;
        }
        const float x = s.x() / s.w(), y = s.y() / s.w();
        if (first) {
            minX = maxX = x;
            minY = maxY = y;
            first = false;
        } else {
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    if (first || minW > bestDepth)
        return false;  // all behind, or nothing nearer than the best
    if (!allInFront)
        return true;  // the box reaches behind the camera: no bound on screen
    return px >= minX - kBoxMargin && px <= maxX + kBoxMargin && py >= minY - kBoxMargin &&
           py <= maxY + kBoxMargin;
}

class MeshScan {
public:
    MeshScan(const PickView& view, int x, int y) : view_(view), x_(x), y_(y) {}

    void Scan(const d3dMeshEntry& e, int32_t m, const PickBox* box, PickHit& best)
    {
        const uint32_t n = e.vertexBuffer->Count();
        const Vertex* v = e.vertexBuffer->Read();
        const Matrix& t = view_.modelToScreen;
        if (view_.rejectByBox &&
            !BoxMayHold(box ? *box : BoxOf(v, n), t, float(x_) + 0.5f, float(y_) + 0.5f, best.depth))
            return;
        points_.resize(n);
        for (uint32_t i = 0; i < n; ++i) {
            const QVector4D s = Vec3Transform(QVector3D(v[i].x, v[i].y, v[i].z), t);
            ScreenPoint& p = points_[i];
            p.w = s.w();
            if (p.w > 0.0f) {
                p.x = s.x() / p.w - 0.5f;
                p.y = s.y() / p.w - 0.5f;
                p.z = s.z() / p.w;
                if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.w))
                    p.w = 0.0f;  // drawn nowhere: treated as a point behind the camera
            }
        }
        const float fx = float(x_), fy = float(y_);
        const std::vector<uint32_t>& idx = e.indices;
        for (size_t k = 0; k + 3 <= idx.size(); k += 3) {
            const uint32_t i0 = idx[k], i1 = idx[k + 1], i2 = idx[k + 2];
            if (i0 >= n || i1 >= n || i2 >= n)
                continue;
            const ScreenPoint& a = points_[i0];
            const ScreenPoint& b = points_[i1];
            const ScreenPoint& c = points_[i2];
            if (!(a.w > 0.0f && b.w > 0.0f && c.w > 0.0f))
                continue;
            // Outside the triangle's bounds the even-odd test cannot answer inside.
            if (fx < std::min({a.x, b.x, c.x}) || fx > std::max({a.x, b.x, c.x}) || fy < std::min({a.y, b.y, c.y}) ||
                fy > std::max({a.y, b.y, c.y}))
                continue;
            const float depth = (a.w + b.w + c.w) / 3.0f;
            if (!Beats(depth, m, best))
                continue;
            // Screen y runs down: a positive cross product is a clockwise face.
            const float cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
            if ((view_.cull == CullCcw && cross < 0.0f) || (view_.cull == CullCw && cross > 0.0f))
                continue;
            if (cross != 0.0f && InsideOrOnEdge(fx, fy, a, b, c)) {
                best.mesh = m;
                best.depth = depth;
            }
        }
    }

private:
    const PickView& view_;
    int x_, y_;
    std::vector<ScreenPoint> points_;
};

}  // namespace

Matrix ModelToScreen(const Frame& model, const Viewport& viewport)
{
    return model.WorldTransform() * viewport.ViewMatrix() * viewport.ScreenProjection();
}

std::vector<PickBox> MeshBoxes(const SceneData& scene)
{
    std::vector<PickBox> boxes;
    boxes.reserve(scene.meshTable.size());
    for (const d3dMeshEntry& e : scene.meshTable)
        boxes.push_back(e.vertexBuffer ? BoxOf(e.vertexBuffer->Read(), e.vertexBuffer->Count()) : PickBox{});
    return boxes;
}

std::span<const PickBox> PickBoxCache::For(const SceneData& scene)
{
    const std::shared_ptr<UserVisual> visual = scene.MeshCount() > 0 ? scene.meshTable[0].userVisual : nullptr;
    if (!visual) {
        visual_.reset();
        scene_ = nullptr;
        boxes_.clear();
        return {};
    }
    const bool same = scene_ == &scene && !visual_.owner_before(visual) && !visual.owner_before(visual_) &&
                      boxes_.size() == scene.meshTable.size();
    if (!same) {
        boxes_ = MeshBoxes(scene);
        visual_ = visual;
        scene_ = &scene;
    }
    return boxes_;
}

PickHit PickMeshes(const SceneData& scene, const DrawSettings& settings, const PickView& view, int x, int y,
                   std::span<const PickBox> boxes)
{
    const bool haveBoxes = boxes.size() == scene.meshTable.size();
    const int32_t count = scene.MeshCount();
    std::vector<uint8_t> shown(size_t(std::max(count, 0)), 0);
    for (int32_t m : scene.drawOrder)
        if (m >= 0 && m < count && MeshShown(settings, m))
            shown[size_t(m)] = 1;
    PickHit best;
    MeshScan scan(view, x, y);
    for (int32_t m = 0; m < count; ++m) {
        const d3dMeshEntry& e = scene.meshTable[size_t(m)];
        if (shown[size_t(m)] && !e.lines && e.vertexBuffer)
            scan.Scan(e, m, haveBoxes ? &boxes[size_t(m)] : nullptr, best);
    }
    return best;
}
