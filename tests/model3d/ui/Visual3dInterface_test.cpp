/*
 * Checks the message text for each start code from 0 to 9, with an empty text outside that range.
 * Also checks the factory switch: CreateVisual3d uses the factory that Install put in place until
 * SetVisual3dFactory({}) removes it. Visual3dStandIn writes each Init3DSystem call and its own
 * destruction to one shared journal.
 */
#include "model3d/ui/Visual3dStandIn.h"

#include <gtest/gtest.h>

TEST(Visual3dErrorText, EveryStartErrorHasItsText)
{
    struct Case { int n; const char* text; };
    const Case cases[] = {
        {0, "Execution OK!"},
        {1, "This application requires DirectX version 7 or above."},
        {2, "Failed to create Direct3DRM object."},
        {3, "Failed to create IDirect3DRM3 object."},
        {4, "Failed to create IDirectDraw object."},
        {5, "Failed to create primary surface."},
        {6, "Failed to create Clipper object."},
        {7, "Video memory is too low. Try to decrease the resolution and run again."},
        {8, "Failed to create back buffer."},
        {9, "There is no 3D Device suitable to run the program. Check your available video memory (10 MB free at "
            "least) or video mode (16 bits/pixel at least)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Visual3dErrorText(c.n), c.text) << c.n;
    // Codes past 9 or below 0 give an empty string.
    EXPECT_EQ(Visual3dErrorText(10), "");
    EXPECT_EQ(Visual3dErrorText(-1), "");
}

TEST(Visual3dFactory, InstalledFactoryIsUsedUntilRemoved)
{
    // The journal is shared, so it is cleared first to keep entries from other tests from shifting
    // the indices checked below.
    Visual3dStandIn::Journal().clear();
    Visual3dStandIn::Install({.initError = 7, .hardwareDevice = true});
    {
        auto v = CreateVisual3d();
        bool hw = true;
        // Init3DSystem returns the initError given to Install.
        EXPECT_EQ(v->Init3DSystem(hw, 0x917546, nullptr, ""), 7);
    }
    SetVisual3dFactory({});
    {
        // Without a factory the program's own system is made.
        auto v = CreateVisual3d();
        EXPECT_EQ(dynamic_cast<Visual3dStandIn*>(v.get()), nullptr);
    }
    ASSERT_GE(Visual3dStandIn::Journal().size(), 2u);
    EXPECT_EQ(Visual3dStandIn::Journal()[0], "Init3DSystem hw=1 bg=0x917546 pic=");
    EXPECT_EQ(Visual3dStandIn::Journal()[1], "~Visual3d");
}

TEST(Visual3dStandIn, SoftwareOnlyDeviceClearsTheHardwareFlag)
{
    // With hardwareDevice false, Init3DSystem succeeds but sets the caller's hardware flag to
    // false.
    Visual3dStandIn v({.initError = 0, .hardwareDevice = false});
    bool hw = true;
    EXPECT_EQ(v.Init3DSystem(hw, 0, nullptr, ""), 0);
    EXPECT_FALSE(hw);
}
