#pragma once
// Starts the OpenGL 3D system on a test's panel as the program does: a device of the
// panel's size, every camera at (-100, 0, 0) looking along +x, every model frame at
// the scene's origin. A failed start is a test failure.
#include "model3d/ui/Visual3d.h"

#include <QWidget>
#include <gtest/gtest.h>

inline bool StartGlViews(CInterfaceVisual3d& v3d, QWidget& panel, uint32_t background)
{
    bool hw = true;
    const int e = v3d.Init3DSystem(hw, background, &panel, "");
    EXPECT_EQ(e, 0) << Visual3dErrorText(e);
    if (e)
        return false;
    v3d.RecreateDevice(panel.width(), panel.height(), hw);
    v3d.SetCameraPosition(-100, 0, 0, nullptr);
    v3d.SetCameraOrientation(0, 0, 0, 0, 1, 0, nullptr);
    v3d.SetModelPosition(0, 0, 0);
    return true;
}
