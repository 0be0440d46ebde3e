/*
 * Holds the program-wide pick and fills it from a view. SelectedPart aliases the drawing's
 * selected part, while the picked frame and visual are weak pointers that lapse once their owners
 * go. PickAt clears the pick and runs PickTriangle against the view's model frame, viewport and
 * the scene's meshes. It then writes the mesh index into SelectedPart and, on a hit, records the
 * visual and the model frame through SetPick.
 */
#include "model3d/ui/Pick3d.h"

#include "model3d/Picking.h"
#include "model3d/Scene.h"
#include "model3d/ui/Janela3d.h"
#include "platform/render3d/Device.h"

int32_t& SelectedPart = SceneDrawSettings.selectedPart;
std::weak_ptr<render3d::Frame> PickedFrame;
std::weak_ptr<render3d::UserVisual> PickedVisual;

render3d::Frame* GetPickedFrame() { return PickedFrame.lock().get(); }

render3d::UserVisual* GetPickedVisual() { return PickedVisual.lock().get(); }

void ClearPick()
{
    PickedFrame.reset();
    PickedVisual.reset();
}

void SetPick(const std::shared_ptr<render3d::UserVisual>& visual, render3d::Frame* frame)
{
    // Clearing first means that a null frame leaves no frame from an earlier pick behind.
    ClearPick();
    PickedVisual = visual;
    // A frame not owned by a shared_ptr yields an empty weak pointer, so no frame is then picked.
    if (frame)
        PickedFrame = frame->weak_from_this();
}

bool PickTriangle(const CJanela3d& view, const SceneData& scene, const DrawSettings& settings, int x, int y,
                  std::shared_ptr<render3d::UserVisual>& visual, int32_t& mesh)
{
    visual.reset();
    mesh = -1;
    const render3d::Frame* model = view.ModelFrame();
    const render3d::Viewport* viewport = view.Viewport();
    if (!model || !viewport || scene.MeshCount() == 0)
        return false;
    PickView pv;
    pv.modelToScreen = ModelToScreen(*model, *viewport);
    // The device's cull mode goes to the pick with the transform; without a device the PickView
    // default stays.
    if (auto device = viewport->GetDevice())
        pv.cull = device->GetRenderState(render3d::RenderState::CullMode);
    // The parts' boxes are measured once a scene, at its first pick.
    static PickBoxCache boxes;
    const PickHit hit = PickMeshes(scene, settings, pv, x, y, boxes.For(scene));
    if (!hit.Hit())
        return false;
    // Every hit reports the first mesh's visual, whichever mesh was hit.
    visual = scene.meshTable[0].userVisual;
    mesh = hit.mesh;
    return true;
}

bool PickAt(CJanela3d* view, int x, int y)
{
    ClearPick();
    std::shared_ptr<render3d::UserVisual> visual;
    int32_t mesh = -1;
    // The filter is read before SelectedPart, which it depends on, changes.
    const DrawSettings settings = SceneDrawSettings;
    const bool hit = view && PickTriangle(*view, Scene, settings, x, y, visual, mesh);
    // Written on a hit and on a miss alike, so a miss leaves -1.
    SelectedPart = mesh;
    if (hit)
        SetPick(visual, view->ModelFrame());
    return hit;
}
