#pragma once
// Starts the OpenGL 3D system on a test's panel as the program does: a device of the
// panel's size, every camera at (-100, 0, 0) looking along +x, every model frame at
// the scene's origin, the panel shown on the display. A failed start is a test
// failure.
#include "model3d/ui/Janela3d.h"
#include "model3d/ui/ViewSurface.h"
#include "model3d/ui/Visual3d.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

inline bool StartGlViews(CInterfaceVisual3d& v3d, QWidget& panel, uint32_t background)
{
    bool hw = true;
    const int e = v3d.Init3DSystem(hw, background, &panel, "");
    EXPECT_EQ(e, 0) << Visual3dErrorText(e);
    if (e)
        return false;
    panel.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&panel));
    v3d.RecreateDevice(panel.width(), panel.height(), hw);
    v3d.SetCameraPosition(-100, 0, 0, nullptr);
    v3d.SetCameraOrientation(0, 0, 0, 0, 1, 0, nullptr);
    v3d.SetModelPosition(0, 0, 0);
    return true;
}

// What a view's framebuffer holds after a frame of the view (its own pixels).
inline QImage ViewPicture(const CJanela3d& view)
{
    ViewSurface* s = view.SurfaceWindow();
    return s ? s->Grab().convertToFormat(QImage::Format_RGB32) : QImage();
}

// What the display shows over a widget (a view's native window included), read back
// from the screen.
inline QImage OnScreen(const QWidget& w)
{
    QCoreApplication::processEvents();
    const QPoint at = w.mapTo(w.window(), QPoint(0, 0));
    return w.window()
        ->screen()
        ->grabWindow(w.window()->winId(), at.x(), at.y(), w.width(), w.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The 3D area in device pixels: every view's picture at its place, black between.
inline QImage AreaPicture(const CInterfaceVisual3d& v3d)
{
    auto device = v3d.Device();
    QImage area(device ? device->Width() : 1, device ? device->Height() : 1, QImage::Format_RGB32);
    area.fill(Qt::black);
    QPainter p(&area);
    for (int i = 0; i < v3d.ViewCount(); ++i) {
        const render3d::Viewport* vp = v3d.View(i)->Viewport();
        p.drawImage(QPoint(vp->X(), vp->Y()), ViewPicture(*v3d.View(i)));
    }
    return area;
}
