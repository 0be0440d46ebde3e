// The program's own 3D system. Until the OpenGL system is in place the program runs
// with the stand-in, which starts and draws nothing.
#include "model3d/Visual3dStandIn.h"

std::unique_ptr<Visual3dInterface> CreateDefaultVisual3d() { return std::make_unique<Visual3dStandIn>(); }
