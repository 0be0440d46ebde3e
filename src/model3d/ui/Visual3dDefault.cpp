// The program's own 3D system, on the OpenGL layer.
#include "model3d/ui/Visual3d.h"

std::unique_ptr<Visual3dInterface> CreateDefaultVisual3d() { return std::make_unique<CInterfaceVisual3d>(); }
