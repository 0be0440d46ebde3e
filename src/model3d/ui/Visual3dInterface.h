#pragma once
// The 3D system as the rest of the program sees it.
//
// What an implementation must do:
// - Init3DSystem starts the system on the 3D area panel: it makes one view of every
//   enabled child widget of the panel (in child order; disabled children are hidden),
//   returns 0 on success or one of the error numbers of Visual3dErrorText, and on
//   return sets `hardware` to whether a hardware device is in use. After a failure
//   the caller deletes the object at once; the destructor must cope with a system
//   that started halfway.
// - Every other operation is harmless before a successful start and after a failed
//   device re-creation (it then does nothing).
// - The view events below are raised from the views' mouse and drag handling; an
//   unset event is skipped. Nothing is raised from inside the destructor.
// - The destructor releases the views and everything the system made, and leaves the
//   panel's children as they were given.
// The main window owns the one instance and publishes it in `Visual3d` (null when the
// start failed and after the main window closed). CreateVisual3d makes the instance;
// tests install a factory of their own (see Visual3dStandIn.h).

#include "platform/PaletteEntry.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QObject;
class QWidget;
class CJanela3d;  // one view; defined by the implementation
namespace render3d {
class UserVisual;
}

// The 3D system's 8-bit palette (used for raw 8-bit textures) is a Palette256.

// A mouse message of a view, in the view's own pixel coordinates.
struct ViewMouseMessage {
    int x = 0;
    int y = 0;
    bool leftButton = false;
    bool rightButton = false;
    bool middleButton = false;
    bool shift = false;
    bool ctrl = false;
};

struct Visual3dEvents {
    std::function<void(CJanela3d*, const ViewMouseMessage&)> OnLeftDown, OnRightDown, OnLeftUp, OnRightUp,
        OnLeftDblClick, OnRightDblClick, OnMouseMove;
    std::function<void(CJanela3d*)> OnActiveView;
    // Returns whether the dragged object may be dropped at (x, y) of the view.
    std::function<bool(CJanela3d*, QObject* sender, QObject* source, int x, int y, int state)> OnDragOver;
    std::function<void(CJanela3d*, QObject* sender, QObject* source, int x, int y)> OnDragDrop;
};

class Visual3dInterface {
public:
    virtual ~Visual3dInterface() = default;

    // Start on `basePanel`; `hardware` in: wanted, out: in use. Returns an error number.
    virtual int Init3DSystem(bool& hardware, uint32_t backgroundColor, QWidget* basePanel,
                             const std::string& backgroundPicture) = 0;
    // Rebuilds the device for a new size or device kind and lays the views out again;
    // a width or height below 1 changes nothing.
    virtual void RecreateDevice(int width, int height, bool hardware) = 0;
    virtual void SetDither(bool on) = 0;
    virtual void SetTextureQuality(int quality) = 0;
    virtual void SetPalette(const Palette256& palette) = 0;

    // Views: rebuilt from the panel's enabled children, or all deleted.
    virtual void CreateViews() = 0;
    virtual void DeleteViews() = 0;
    virtual CJanela3d* ActiveView() const = 0;  // null with fewer than two views or none chosen

    // `view` null means every view.
    virtual void SetCameraPosition(float x, float y, float z, CJanela3d* view) = 0;
    virtual void SetCameraOrientation(float dirX, float dirY, float dirZ, float upX, float upY, float upZ,
                                      CJanela3d* view) = 0;
    // Levels 0 to just below 1.
    virtual void SetAmbientLight(float level) = 0;
    virtual void SetDirectionalLight(float level) = 0;
    virtual void SetBackgroundColor(uint8_t red, uint8_t green, uint8_t blue) = 0;
    // An empty text removes the overlay; with onlyWhileRotating it shows only while
    // the model turns.
    virtual void SetOverlayText(int x, int y, const std::string& text, bool onlyWhileRotating) = 0;
    // Renders every view once, now.
    virtual void RenderAll() = 0;
    // Marks every view out of date and returns: the views are drawn from the event
    // loop, at most once a display frame, one frame for every request made before it
    // (a frame drawn by RenderAll meanwhile answers them too).
    virtual void RequestRender() { RenderAll(); }

    // Used by the scene, the picking and the view commands; a system without views
    // does nothing (the defaults).
    virtual void SetBackgroundBitmap(const std::string& /*path*/) {}
    virtual void SetActiveView(CJanela3d* /*view*/) {}
    virtual CJanela3d* CurrentView() const { return nullptr; }  // the view of the last button release
    virtual int ViewCount() const { return 0; }
    virtual CJanela3d* View(int /*index*/) const { return nullptr; }
    // The camera position of a view as last set; false for no view.
    virtual bool CameraPosition(const CJanela3d* /*view*/, float& /*x*/, float& /*y*/, float& /*z*/) const
    {
        return false;
    }
    // The active view, else the current one, else the first: with a single view there
    // is no active view, and that view is meant.
    CJanela3d* ActiveOrFirstView() const
    {
        if (CJanela3d* v = ActiveView())
            return v;
        if (CJanela3d* v = CurrentView())
            return v;
        return View(0);
    }
    // Model frames of every view: position, rotation per time step relative to the
    // scene, the one visual that draws the model, taken out, created anew.
    virtual void SetModelPosition(float /*x*/, float /*y*/, float /*z*/) {}
    // The model frame of one view (every view for null).
    virtual void SetViewModelPosition(CJanela3d* /*view*/, float /*x*/, float /*y*/, float /*z*/) {}
    virtual void SetRotation(float /*axisX*/, float /*axisY*/, float /*axisZ*/, float /*angle*/) {}
    virtual void AddVisual(const std::shared_ptr<render3d::UserVisual>& /*visual*/) {}
    virtual void RemoveModel() {}
    virtual void ResetModelFrames() {}

    Visual3dEvents events;
};

// The instance owned by the main window; null when there is none.
extern Visual3dInterface* Visual3d;

// Text of an error number of Init3DSystem ("Execution OK!" for 0).
std::string Visual3dErrorText(int error);

// Makes the 3D system through the installed factory, or the program's own when none is.
using Visual3dFactory = std::function<std::unique_ptr<Visual3dInterface>()>;
std::unique_ptr<Visual3dInterface> CreateVisual3d();
void SetVisual3dFactory(Visual3dFactory factory);  // an empty factory restores the default
// The program's own 3D system (defined in Visual3dDefault.cpp).
std::unique_ptr<Visual3dInterface> CreateDefaultVisual3d();
