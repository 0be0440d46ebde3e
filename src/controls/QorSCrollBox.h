#pragma once
// TQorSCrollBox: a scroll box that takes the keyboard focus and keeps the arrow keys
// for its key-down handler (they never scroll it nor move the focus; see QorPanel.h).
// It scrolls vertically only. Its contents sit on an inner widget (widget()), made
// with the box, which the box keeps as wide as the visible area with room left for
// the vertical scroll bar, so that the contents never change width when the bar comes
// and goes; the contents' height is set with SetContentHeight.

#include "controls/QorPanel.h"

#include <QScrollArea>

class TQorSCrollBox : public QScrollArea {
    Q_OBJECT
public:
    explicit TQorSCrollBox(QWidget* parent = nullptr);

    // The box whose inner widget `inner` is; null when it is none's.
    static TQorSCrollBox* Of(const QWidget* inner);

    // Single line border (true, the default) or none.
    void SetBorderSingle(bool single);
    bool BorderSingle() const { return frameShape() != QFrame::NoFrame; }

    // The width the contents have: the box's inside less the vertical scroll bar,
    // whether the bar shows or not (the inner widget's width once the box has its size).
    int ContentWidth() const;
    // The inner widget's height: what the contents need; the scroll range follows.
    void SetContentHeight(int height);

    QorKeyHandler OnKeyDown;
    QorKeyHandler OnKeyUp;
    // A press on the box (its empty area) or passed on by a child; x, y in `sender`.
    QorMouseHandler OnMouseDown;
    std::function<void()> OnClick;
    std::function<void()> OnResize;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
};
