#pragma once
// Which drawn part lies under a point of a view: the nearest triangle, among the
// meshes the drawing shows, whose projection holds the point.
//
// Pure geometry over the scene's meshes: the caller gives the transform from model
// coordinates to the view's homogeneous screen coordinates (see ModelToScreen) and a
// device pixel. Nothing here knows a widget or a view.

#include "model3d/Scene.h"
#include "platform/render3d/Math.h"
#include "platform/render3d/States.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace render3d {
class Frame;
class Viewport;
}  // namespace render3d

// The depth a pick starts from: a triangle whose mean depth is not below it is never
// hit.
constexpr float kPickFarDepth = 100000.0f;

struct PickHit {
    int32_t mesh = -1;           // meshTable index, -1 for none
    float depth = kPickFarDepth;  // mean w of the hit triangle's three points
    bool Hit() const { return mesh >= 0; }
};

// How the view is seen.
struct PickView {
    // Model coordinates to homogeneous screen coordinates (x, y, z, w): x / w and
    // y / w are device pixels, y down, w the distance along the camera's axis.
    render3d::Matrix modelToScreen = render3d::Matrix::Identity();
    // The faces the device culls (its cull-mode state): a culled face is not drawn,
    // so it is not picked.
    uint32_t cull = render3d::CullCcw;
    // Skip a part at once when its box, projected, does not hold the point. Only the
    // time changes, never the answer (the benchmark turns it off to compare).
    bool rejectByBox = true;
};

// The box of one mesh's points in model coordinates.
struct PickBox {
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    bool empty = true;  // no points
};
std::vector<PickBox> MeshBoxes(const SceneData& scene);

// The boxes of the scene last asked for, kept while the scene is the same: the
// scene's one visual (the first mesh's) names it, since every scene build makes a
// new one. The points of a built mesh never move, so the boxes hold as long as the
// scene does. A scene without that visual gets no boxes (PickMeshes then measures
// every mesh it tests).
class PickBoxCache {
public:
    std::span<const PickBox> For(const SceneData& scene);

private:
    std::weak_ptr<render3d::UserVisual> visual_;  // held, so no later visual can look the same
    const SceneData* scene_ = nullptr;
    std::vector<PickBox> boxes_;
};

// Through the model frame into its scene, then through the viewport.
render3d::Matrix ModelToScreen(const render3d::Frame& model, const render3d::Viewport& viewport);

// The nearest triangle under device pixel (x, y): the pixel's centre lies inside the
// projected triangle (even-odd rule) and the mean w of its three points is the
// smallest, the first mesh in table order on a tie. Every triangle of the indices
// the mesh is drawn with counts, except:
//   - meshes the drawing does not show (not in the drawing order, or hidden by Only
//     Selected Part in `settings`) and line meshes;
//   - triangles that name a vertex the buffer does not have (the device drops them);
//   - triangles with a point at or behind the camera (w not above zero);
//   - faces that the cull mode removes.
// boxes: MeshBoxes of the scene, or empty to measure each mesh as it is tested.
PickHit PickMeshes(const SceneData& scene, const DrawSettings& settings, const PickView& view, int x, int y,
                   std::span<const PickBox> boxes = {});
