#pragma once
// Sends a mouse event to the drawing area's viewport at a point of its display image.

#include "editor/ui/Eg_area.h"

#include <QApplication>
#include <QMouseEvent>

#include <vector>

inline void SendAreaMouse(TCanvasScrollBox& a, QEvent::Type t, QPoint image, Qt::MouseButton b,
                          Qt::MouseButtons held)
{
    const QPoint at = image + QPoint(a.Vista().PosicaoImagem.X, a.Vista().PosicaoImagem.Y);
    QMouseEvent e(t, at, a.viewport()->mapToGlobal(at), b, held, Qt::NoModifier);
    QApplication::sendEvent(a.viewport(), &e);
}

// A drag with `button` held (the left one unless told) along the points (image
// coordinates), with the hover that installs the tool's steps first.
inline void DragAreaMouse(TCanvasScrollBox& a, const std::vector<QPoint>& path,
                          Qt::MouseButton button = Qt::LeftButton)
{
    SendAreaMouse(a, QEvent::MouseMove, path.front(), Qt::NoButton, Qt::NoButton);
    SendAreaMouse(a, QEvent::MouseButtonPress, path.front(), button, button);
    for (size_t i = 1; i < path.size(); ++i)
        SendAreaMouse(a, QEvent::MouseMove, path[i], Qt::NoButton, button);
    SendAreaMouse(a, QEvent::MouseButtonRelease, path.back(), button, Qt::NoButton);
}
