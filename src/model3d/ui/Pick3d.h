#pragma once
// Picking in the 3D views: the part under a point of a view becomes the selected
// part, the view's model frame the frame a drag turns or moves, and the scene's
// visual the picked visual.
//
// One GUI thread; the state below is program-wide.

#include "platform/render3d/Frames.h"

#include <cstdint>
#include <memory>

class CJanela3d;
struct SceneData;
struct DrawSettings;

// The MeshTable index of the picked part, -1 for none. It is the drawing's own
// selected part (SceneDrawSettings), so Only Selected Part shows what was picked.
extern int32_t& SelectedPart;
// The model frame of the view of the last successful pick and the visual that drew
// the scene then; none after ClearPick, and none once the frame or the visual is
// gone (a view deleted, the model taken out, the scene released).
extern std::weak_ptr<render3d::Frame> PickedFrame;
extern std::weak_ptr<render3d::UserVisual> PickedVisual;

render3d::Frame* GetPickedFrame();
render3d::UserVisual* GetPickedVisual();
void ClearPick();
void SetPick(const std::shared_ptr<render3d::UserVisual>& visual, render3d::Frame* frame);

// The nearest part the drawing shows under device pixel (x, y) of the view (the
// mouse position in the view plus the viewport's x and y), seen through the view's
// model frame, camera and viewport. On a hit: true, the scene's one visual (the
// first mesh's) and the mesh index; otherwise false, no visual and -1.
bool PickTriangle(const CJanela3d& view, const SceneData& scene, const DrawSettings& settings, int x, int y,
                  std::shared_ptr<render3d::UserVisual>& visual, int32_t& mesh);

// Picks in the program's scene at device pixel (x, y) of the view: clears the pick,
// sets SelectedPart (-1 on a miss) and, on a hit, picks the visual and the view's
// model frame. The view is the one the mouse is in, so every view picks in its own
// frame. Returns whether a part was hit; without a view nothing is.
bool PickAt(CJanela3d* view, int x, int y);
