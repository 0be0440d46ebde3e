#pragma once
// TEdSpinEdit: an edit box that takes only an integer (with an optional sign), clamps
// it to a range, and carries a pair of small up/down buttons that repeat while held
// (one step on press, again after 400 ms, then every 100 ms until release). The up and
// down arrow keys step too. Stepping saturates at the 32-bit limits.

#include <QLineEdit>
#include <QToolButton>

#include <cstdint>
#include <exception>
#include <functional>

class QTimer;

// A button that repeats its step while it is held down.
class TEdTimerSpeedButton : public QToolButton {
    Q_OBJECT
public:
    explicit TEdTimerSpeedButton(QWidget* parent = nullptr);
    bool AllowRepeat = true;
    static constexpr int kFirstDelay = 400;
    static constexpr int kRepeatInterval = 100;
    // The step: on press, and at each repeat while held.
    std::function<void()> OnStep;
    bool Repeating() const;
    // Where an exception of a repeated step goes: a timer's slot must not let one
    // travel on, so the repeat stops and hands it here. The program installs its
    // exception handler; until then an error box shows the exception's message.
    static std::function<void(std::exception_ptr)> RepeatFailed;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void Step();
    QTimer* timer_ = nullptr;
};

class TEdSpinEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TEdSpinEdit(QWidget* parent = nullptr);

    int32_t MinValue = 0;
    int32_t MaxValue = 0;  // equal to MinValue: no clamping
    int32_t Increment = 1;
    bool EditorEnabled = true;
    bool AutoSelect = true;

    // The value the text gives: 0 for "", "-" or "+"; MinValue for text that is no
    // 32-bit number; else the number clamped.
    int32_t GetValue() const;
    // Shows CheckValue(v).
    void SetValue(int32_t v);
    int32_t Value() const { return GetValue(); }
    int32_t CheckValue(int32_t v) const;
    bool IsValidChar(QChar c) const;

    void UpClick();
    void DownClick();

    TEdTimerSpeedButton* UpButton() const { return up_; }
    TEdTimerSpeedButton* DownButton() const { return down_; }

    // The beep of a refused key or a step on a read-only edit; tests replace it.
    static std::function<void()> Beep;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void Step(int64_t delta);
    bool EditingAllowed() const { return !isReadOnly() && EditorEnabled; }
    TEdTimerSpeedButton* up_;
    TEdTimerSpeedButton* down_;
};
