/*
 * Scroll area with vertical scrolling only, whose inner widget is sized by hand: its width follows
 * the box on each resize and its height comes from SetContentHeight. Key and mouse events go to
 * the same callbacks as TQorPanel.
 */
#include "controls/QorSCrollBox.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

TQorSCrollBox::TQorSCrollBox(QWidget* parent) : QScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The area does not resize the inner widget itself, so SetContentHeight alone sets its size
    // and the scroll range.
    setWidgetResizable(false);
    SetBorderSingle(true);
    auto* inner = new QWidget;
    inner->setObjectName("contents");
    // Focus on the contents moves to the box, so the box's key routing gets the keys.
    inner->setFocusProxy(this);
    setWidget(inner);
    resize(185, 41);
    SetContentHeight(0);
}

TQorSCrollBox* TQorSCrollBox::Of(const QWidget* inner)
{
    if (!inner || !inner->parentWidget())
        return nullptr;
    // The inner widget's parent is the viewport, and the viewport's parent is the area. The
    // widget() check rejects other children of the viewport.
    auto* box = qobject_cast<TQorSCrollBox*>(inner->parentWidget()->parentWidget());
    return box && box->widget() == inner ? box : nullptr;
}

void TQorSCrollBox::SetBorderSingle(bool single)
{
    setFrameShape(single ? QFrame::StyledPanel : QFrame::NoFrame);
    setFrameShadow(QFrame::Sunken);
}

int TQorSCrollBox::ContentWidth() const
{
    // Takes away the bar's width even when the bar is hidden. Example: width 185, frame 2 and a
    // bar hint of 17 gives 185 - 4 - 17 = 164.
    return std::max(0, width() - 2 * frameWidth() - verticalScrollBar()->sizeHint().width());
}

void TQorSCrollBox::SetContentHeight(int height)
{
    widget()->resize(ContentWidth(), std::max(0, height));
}

void TQorSCrollBox::keyPressEvent(QKeyEvent* e) { RouteQorKey(e, OnKeyDown); }

void TQorSCrollBox::keyReleaseEvent(QKeyEvent* e) { RouteQorKey(e, OnKeyUp); }

void TQorSCrollBox::mousePressEvent(QMouseEvent* e)
{
    if (OnMouseDown) {
        // Maps from global coordinates so that presses passed on from the viewport still give x, y
        // in the box's own coordinates.
        const QPoint p = mapFromGlobal(e->globalPosition().toPoint());
        OnMouseDown(this, e->button(), p.x(), p.y());
    }
    e->accept();  // taken here, so that it does not come round again from the viewport
}

void TQorSCrollBox::mouseReleaseEvent(QMouseEvent* e)
{
    if (OnClick && e->button() == Qt::LeftButton && rect().contains(mapFromGlobal(e->globalPosition().toPoint())))
        OnClick();
    e->accept();
}

void TQorSCrollBox::resizeEvent(QResizeEvent* e)
{
    QScrollArea::resizeEvent(e);
    // Applies the new width while keeping the height, before OnResize runs.
    SetContentHeight(widget()->height());
    if (OnResize)
        OnResize();
}
