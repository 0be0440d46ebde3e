#pragma once
// Containers that take the keyboard focus and keep the arrow keys for themselves: the
// arrows go to the control's key-down handler and never move the focus or scroll;
// Tab still moves the focus, and Enter and Escape still reach the dialog (its default
// and cancel buttons) unless the handler consumes them.
//
// TQorPanel: a panel (the texture order dialog's thumbnails sit on one).

#include <QFrame>
#include <functional>

class QKeyEvent;
class QMouseEvent;

// A key-down handler: the key (a Qt::Key) and the modifiers of the event. Setting the
// key to 0 consumes it, so it goes no further.
using QorKeyHandler = std::function<void(int& key, Qt::KeyboardModifiers modifiers)>;
// A mouse press: the widget pressed (the control, or a child that passes the press
// on), the button and the point in that widget.
using QorMouseHandler = std::function<void(QWidget* sender, Qt::MouseButton button, int x, int y)>;

bool IsArrowKey(int key);

// The key routing both controls share, for presses and releases alike. Arrows: the
// handler runs and the event is taken. Other keys: the handler runs; a consumed key is
// taken, any other goes on to the parent (the dialog's Enter and Escape).
void RouteQorKey(QKeyEvent* e, const QorKeyHandler& handler);

class TQorPanel : public QFrame {
    Q_OBJECT
public:
    explicit TQorPanel(QWidget* parent = nullptr);

    QorKeyHandler OnKeyDown;
    QorKeyHandler OnKeyUp;
    QorMouseHandler OnMouseDown;
    std::function<void()> OnClick;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
};
