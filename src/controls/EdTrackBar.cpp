/*
 * Each mouse handler lets the slider handle the event first, then calls the owner's callback only
 * if one is set.
 */
#include "controls/EdTrackBar.h"

#include <QMouseEvent>

TEdTrackBar::TEdTrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}

void TEdTrackBar::mousePressEvent(QMouseEvent* e)
{
    QSlider::mousePressEvent(e);
    if (OnMouseDown)
        OnMouseDown(e);
}

void TEdTrackBar::mouseMoveEvent(QMouseEvent* e)
{
    QSlider::mouseMoveEvent(e);
    if (OnMouseMove)
        OnMouseMove(e);
}

void TEdTrackBar::mouseReleaseEvent(QMouseEvent* e)
{
    QSlider::mouseReleaseEvent(e);
    if (OnMouseUp)
        OnMouseUp(e);
}
