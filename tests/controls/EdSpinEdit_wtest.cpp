// The spin edit: what the text gives, what typing is taken, clamping when the focus
// leaves, the arrows, the read-only beep, saturation at the 32-bit limits, and the
// buttons' repeat while held.
#include "controls/EdSpinEdit.h"
#include "controls/EdTrackBar.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <limits>
#include <stdexcept>
#include <string>

namespace {

struct SpinTest : ::testing::Test {
    SpinTest()
    {
        TEdSpinEdit::Beep = [this] { ++beeps; };
        spin.resize(80, 22);
        spin.show();
        spin.setFocus();
    }
    ~SpinTest() override { TEdSpinEdit::Beep = [] { QApplication::beep(); }; }
    void Type(const QString& text)
    {
        spin.setText("");
        QTest::keyClicks(&spin, text);
    }
    int beeps = 0;
    TEdSpinEdit spin;
};

}  // namespace

TEST_F(SpinTest, ValueOfTheText)
{
    spin.MinValue = 0;
    spin.MaxValue = 100;
    const std::pair<const char*, int32_t> cases[] = {
        {"", 0},  {"-", 0},   {"+", 0},     {"42", 42}, {"150", 100}, {"-5", 0},
        {"12-", 0}, {"+7", 7}, {"99999999999", 0},
    };
    for (const auto& [text, value] : cases) {
        spin.setText(text);
        EXPECT_EQ(spin.GetValue(), value) << text;
    }
    // Equal limits switch clamping off.
    spin.MinValue = spin.MaxValue = 0;
    spin.setText("-123456");
    EXPECT_EQ(spin.GetValue(), -123456);
    spin.MinValue = 10;
    spin.MaxValue = 20;
    spin.setText("12-");
    EXPECT_EQ(spin.GetValue(), 10);
}

TEST_F(SpinTest, TypingTakesDigitsAndOneSign)
{
    Type("-1-2+3x");
    EXPECT_EQ(spin.text(), "-123");
    EXPECT_EQ(beeps, 3);
    Type("4+5");
    EXPECT_EQ(spin.text(), "4+5");  // the sign may stand anywhere: the value is then MinValue
    spin.EditorEnabled = false;
    beeps = 0;
    spin.setText("7");
    spin.end(false);
    QTest::keyClick(&spin, Qt::Key_8);
    QTest::keyClick(&spin, Qt::Key_Backspace);
    EXPECT_EQ(spin.text(), "7");
    EXPECT_EQ(beeps, 2);
    QTest::keyClick(&spin, Qt::Key_Up);  // the arrows still step
    EXPECT_EQ(spin.text(), "8");
}

TEST_F(SpinTest, LeavingClampsAndArrowsStep)
{
    spin.MinValue = 0;
    spin.MaxValue = 100;
    QLineEdit other;
    other.show();
    Type("150");
    other.setFocus();
    QApplication::processEvents();
    EXPECT_EQ(spin.text(), "100");
    spin.setFocus();
    spin.Increment = 7;
    QTest::keyClick(&spin, Qt::Key_Down);
    EXPECT_EQ(spin.text(), "93");
    QTest::keyClick(&spin, Qt::Key_Up);
    QTest::keyClick(&spin, Qt::Key_Up);
    EXPECT_EQ(spin.text(), "100");
}

TEST_F(SpinTest, ReadOnlyOnlyBeeps)
{
    spin.SetValue(5);
    spin.setReadOnly(true);
    QTest::keyClick(&spin, Qt::Key_Up);
    QTest::mouseClick(spin.UpButton(), Qt::LeftButton);
    QTest::mouseClick(spin.DownButton(), Qt::LeftButton);
    EXPECT_EQ(spin.text(), "5");
    EXPECT_EQ(beeps, 3);
}

TEST_F(SpinTest, SteppingSaturatesAtTheLimits)
{
    spin.setText("2147483647");
    spin.UpClick();
    EXPECT_EQ(spin.GetValue(), std::numeric_limits<int32_t>::max());
    spin.setText("-2147483648");
    spin.Increment = std::numeric_limits<int32_t>::max();
    spin.DownClick();
    EXPECT_EQ(spin.GetValue(), std::numeric_limits<int32_t>::min());
    spin.Increment = std::numeric_limits<int32_t>::min();
    spin.setText("5");
    spin.DownClick();  // 5 - (-2^31) is beyond the top
    EXPECT_EQ(spin.GetValue(), std::numeric_limits<int32_t>::max());
}

// One step on press, the next after 400 ms, then one every 100 ms, none on release.
TEST_F(SpinTest, HeldButtonRepeats)
{
    // The delays are read from the button's timer rather than measured, so a busy
    // machine cannot make the test fail.
    spin.SetValue(0);
    QTest::mousePress(spin.UpButton(), Qt::LeftButton);
    EXPECT_EQ(spin.GetValue(), 1);
    auto* timer = spin.UpButton()->findChild<QTimer*>();
    ASSERT_TRUE(timer);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), TEdTimerSpeedButton::kFirstDelay);
    const auto reaches = [this](int32_t v) { return QTest::qWaitFor([&] { return spin.GetValue() >= v; }, 10000); };
    ASSERT_TRUE(reaches(2));
    EXPECT_EQ(timer->interval(), TEdTimerSpeedButton::kRepeatInterval);
    ASSERT_TRUE(reaches(3));
    QTest::mouseRelease(spin.UpButton(), Qt::LeftButton);
    const int32_t held = spin.GetValue();
    EXPECT_FALSE(timer->isActive());
    EXPECT_FALSE(spin.UpButton()->Repeating());
    QTest::qWait(150);
    EXPECT_EQ(spin.GetValue(), held);
}

// A step that throws while the button repeats stops the repeat and goes to the program's
// exception handler; it never leaves the timer's slot.
TEST(SpeedButton, AThrowingRepeatStopsAndGoesToTheHandler)
{
    TEdTimerSpeedButton button;
    int steps = 0;
    button.OnStep = [&] {
        if (++steps > 1)
            throw std::range_error("Range check error");
    };
    std::string caught;
    const auto installed = TEdTimerSpeedButton::RepeatFailed;
    TEdTimerSpeedButton::RepeatFailed = [&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            caught = x.what();
        }
    };
    button.resize(20, 20);
    button.show();
    QTest::mousePress(&button, Qt::LeftButton);
    auto* timer = button.findChild<QTimer*>();
    ASSERT_TRUE(timer);
    timer->start(0);  // the repeat now rather than after the first delay
    EXPECT_TRUE(QTest::qWaitFor([&] { return !caught.empty(); }, 10000));
    EXPECT_EQ(caught, "Range check error");
    EXPECT_EQ(steps, 2);
    EXPECT_FALSE(button.Repeating());
    QTest::mouseRelease(&button, Qt::LeftButton);
    TEdTimerSpeedButton::RepeatFailed = installed;
}

TEST(TrackBar, TellsItsMouseEvents)
{
    TEdTrackBar bar;
    bar.resize(200, 24);
    bar.show();
    int down = 0, up = 0;
    bar.OnMouseDown = [&](QMouseEvent*) { ++down; };
    bar.OnMouseUp = [&](QMouseEvent*) { ++up; };
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(100, 12));
    EXPECT_EQ(down, 1);
    EXPECT_EQ(up, 1);
}
