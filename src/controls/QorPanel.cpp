/*
 * Shared key routing for the focus-taking containers, plus a panel that passes its key and mouse
 * events to optional callbacks. Arrow keys are always taken. Any other key is taken only when the
 * handler sets it to 0.
 */
#include "controls/QorPanel.h"

#include <QKeyEvent>
#include <QMouseEvent>

bool IsArrowKey(int key)
{
    return key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down;
}

void RouteQorKey(QKeyEvent* e, const QorKeyHandler& handler)
{
    // The handler gets this local copy, so setting it to 0 changes only the accept decision below,
    // not the event.
    int key = e->key();
    const bool arrow = IsArrowKey(key);
    if (handler)
        handler(key, e->modifiers());
    if (arrow || key == 0)
        e->accept();
    else
        e->ignore();
}

TQorPanel::TQorPanel(QWidget* parent) : QFrame(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);  // opaque
}

void TQorPanel::keyPressEvent(QKeyEvent* e) { RouteQorKey(e, OnKeyDown); }

void TQorPanel::keyReleaseEvent(QKeyEvent* e) { RouteQorKey(e, OnKeyUp); }

void TQorPanel::mousePressEvent(QMouseEvent* e)
{
    if (OnMouseDown)
        OnMouseDown(this, e->button(), e->position().toPoint().x(), e->position().toPoint().y());
    QFrame::mousePressEvent(e);
}

void TQorPanel::mouseReleaseEvent(QMouseEvent* e)
{
    // A click counts only for a left-button release inside the panel, so dragging off before
    // releasing cancels it.
    if (OnClick && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        OnClick();
    QFrame::mouseReleaseEvent(e);
}
