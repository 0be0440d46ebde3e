#include "controls/EdSpinEdit.h"

#include "controls/ErrorBox.h"
#include "platform/Numbers.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <charconv>
#include <limits>

std::function<void()> TEdSpinEdit::Beep = [] { QApplication::beep(); };

std::function<void(std::exception_ptr)> TEdTimerSpeedButton::RepeatFailed = [](std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        ErrorBox("Error", ex.what());
    } catch (...) {
        ErrorBox("Error", "Unknown exception");
    }
};

// ---- the repeating button ----

TEdTimerSpeedButton::TEdTimerSpeedButton(QWidget* parent) : QToolButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAutoRaise(false);
}

bool TEdTimerSpeedButton::Repeating() const { return timer_ && timer_->isActive(); }

void TEdTimerSpeedButton::Step()
{
    if (OnStep)
        OnStep();
}

void TEdTimerSpeedButton::mousePressEvent(QMouseEvent* e)
{
    QToolButton::mousePressEvent(e);
    if (e->button() != Qt::LeftButton)
        return;
    Step();
    if (!AllowRepeat)
        return;
    if (!timer_) {
        timer_ = new QTimer(this);
        connect(timer_, &QTimer::timeout, this, [this] {
            timer_->setInterval(kRepeatInterval);
            if (!isDown()) {
                timer_->stop();
                return;
            }
            try {
                Step();
            } catch (...) {
                timer_->stop();
                if (RepeatFailed)
                    RepeatFailed(std::current_exception());
            }
        });
    }
    timer_->setInterval(kFirstDelay);
    timer_->start();
}

void TEdTimerSpeedButton::mouseReleaseEvent(QMouseEvent* e)
{
    if (timer_)
        timer_->stop();
    // The step was taken on press: the release clicks nothing more.
    const bool blocked = blockSignals(true);
    QToolButton::mouseReleaseEvent(e);
    blockSignals(blocked);
}

// ---- the spin edit ----

TEdSpinEdit::TEdSpinEdit(QWidget* parent) : QLineEdit(parent)
{
    up_ = new TEdTimerSpeedButton(this);
    up_->setObjectName("UpButton");
    up_->setArrowType(Qt::UpArrow);
    down_ = new TEdTimerSpeedButton(this);
    down_->setObjectName("DownButton");
    down_->setArrowType(Qt::DownArrow);
    up_->OnStep = [this] { UpClick(); };
    down_->OnStep = [this] { DownClick(); };
    setText("0");
    resize(121, 21);
}

int32_t TEdSpinEdit::CheckValue(int32_t v) const
{
    return MinValue == MaxValue ? v : Clamp(v, MinValue, MaxValue);
}

int32_t TEdSpinEdit::GetValue() const
{
    const std::string t = text().toStdString();
    if (t.empty() || t == "-" || t == "+")
        return 0;
    const char* first = t.data();
    const char* last = t.data() + t.size();
    // A leading '+' is a sign the number may carry.
    if (*first == '+' && last - first > 1 && first[1] != '-' && first[1] != '+')
        ++first;
    int32_t v = 0;
    const auto [end, ec] = std::from_chars(first, last, v);
    if (ec != std::errc() || end != last)
        return MinValue;
    return CheckValue(v);
}

void TEdSpinEdit::SetValue(int32_t v) { setText(QString::number(CheckValue(v))); }

bool TEdSpinEdit::IsValidChar(QChar c) const
{
    const char16_t u = c.unicode();
    const QString t = text();
    const bool signed_ = t.contains('-') || t.contains('+');
    bool ok = (u >= '0' && u <= '9') || (!signed_ && (u == '+' || u == '-'));
    if (u < 32 && u != 13)
        ok = true;
    if (!EditorEnabled && (u > 31 || u == 8))
        ok = false;
    return ok;
}

void TEdSpinEdit::Step(int64_t delta)
{
    if (isReadOnly()) {
        if (Beep)
            Beep();
        return;
    }
    const int64_t v = std::clamp<int64_t>(int64_t(GetValue()) + delta, std::numeric_limits<int32_t>::min(),
                                          std::numeric_limits<int32_t>::max());
    SetValue(int32_t(v));
}

void TEdSpinEdit::UpClick() { Step(Increment); }
void TEdSpinEdit::DownClick() { Step(-int64_t(Increment)); }

void TEdSpinEdit::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Up) {
        UpClick();
        return;
    }
    if (e->key() == Qt::Key_Down) {
        DownClick();
        return;
    }
    if (e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut)) {
        if (EditingAllowed())
            QLineEdit::keyPressEvent(e);
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    if ((e->key() == Qt::Key_Delete) && !EditorEnabled) {
        if (Beep)
            Beep();
        return;
    }
    const QString t = e->text();
    if (!t.isEmpty() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        for (QChar c : t)
            if (!IsValidChar(c)) {
                if (Beep)
                    Beep();
                return;
            }
    }
    QLineEdit::keyPressEvent(e);
}

void TEdSpinEdit::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    if (AutoSelect && !(QApplication::mouseButtons() & Qt::LeftButton))
        selectAll();
}

void TEdSpinEdit::focusOutEvent(QFocusEvent* e)
{
    SetValue(GetValue());
    QLineEdit::focusOutEvent(e);
}

void TEdSpinEdit::resizeEvent(QResizeEvent* e)
{
    QLineEdit::resizeEvent(e);
    const int bw = 15, h = height();
    const int upH = h / 2 + 1;
    up_->setGeometry(width() - bw - 1, 0, bw, upH);
    down_->setGeometry(width() - bw - 1, upH - 1, bw, h - upH + 1);
    setTextMargins(0, 0, bw + 2, 0);
}

void TEdSpinEdit::contextMenuEvent(QContextMenuEvent* e)
{
    QMenu* menu = createStandardContextMenu();
    if (!EditingAllowed())
        for (QAction* a : menu->actions())
            if (a->text().contains("Paste") || a->text().contains("Cu&t") || a->text().contains("Cut"))
                a->setEnabled(false);
    menu->exec(e->globalPos());
    delete menu;
}

void TEdSpinEdit::dropEvent(QDropEvent* e)
{
    if (EditingAllowed())
        QLineEdit::dropEvent(e);
}
