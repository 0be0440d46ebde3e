/*
 * Publishes the one 3D system pointer, turns Init3DSystem error numbers into texts, and makes the
 * 3D system through a replaceable factory. CreateVisual3d calls the installed factory when it is
 * set and falls back to the program's own system otherwise.
 */
#include "model3d/ui/Visual3dInterface.h"

Visual3dInterface* Visual3d = nullptr;

std::string Visual3dErrorText(int error)
{
    switch (error) {
    case 0: return "Execution OK!";
    case 1: return "This application requires DirectX version 7 or above.";
    case 2: return "Failed to create Direct3DRM object.";
    case 3: return "Failed to create IDirect3DRM3 object.";
    case 4: return "Failed to create IDirectDraw object.";
    case 5: return "Failed to create primary surface.";
    case 6: return "Failed to create Clipper object.";
    case 7: return "Video memory is too low. Try to decrease the resolution and run again.";
    case 8: return "Failed to create back buffer.";
    case 9:
        return "There is no 3D Device suitable to run the program. Check your available video memory (10 MB free "
               "at least) or video mode (16 bits/pixel at least)";
    // Any number outside 0 to 9 gives an empty text.
    default: return "";
    }
}

namespace {
Visual3dFactory& InstalledFactory()
{
    // A local static, so the factory exists on first use, whichever of these functions runs first.
    static Visual3dFactory f;
    return f;
}
}  // namespace

std::unique_ptr<Visual3dInterface> CreateVisual3d()
{
    if (InstalledFactory())
        return InstalledFactory()();
    return CreateDefaultVisual3d();
}

void SetVisual3dFactory(Visual3dFactory factory) { InstalledFactory() = std::move(factory); }
