// The focusable panel and scroll box: the arrows reach the key-down handler and keep
// the focus (and the scroll position); Tab moves the focus on; Enter and Escape reach
// the dialog unless the handler consumes them.
#include "controls/QorPanel.h"
#include "controls/QorSCrollBox.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Counts the key presses that reach the dialog (passed on by its children).
class KeysReaching : public QObject {
public:
    // Returns false, so every event still reaches the dialog; key presses are only noted.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress)
            keys.push_back(static_cast<QKeyEvent*>(e)->key());
        return false;
    }
    std::vector<int> keys;
};

// A dialog with the control, an edit after it and a default OK button.
struct Form {
    // scrollBox picks a TQorSCrollBox, otherwise a TQorPanel; both report their key-down events to
    // Record.
    explicit Form(bool scrollBox)
    {
        // The filter sits on the dialog itself, so it sees only the key presses that the child
        // controls pass on.
        dialog.installEventFilter(&reaching);
        auto* layout = new QVBoxLayout(&dialog);
        if (scrollBox) {
            auto* b = new TQorSCrollBox;
            b->widget()->resize(100, 2000);  // something to scroll
            b->OnKeyDown = [this](int& key, Qt::KeyboardModifiers m) { Record(key, m); };
            box = b;
            // control is the widget under test; box stays null for the panel, so the scroll checks
            // are skipped for it.
            control = b;
        } else {
            auto* p = new TQorPanel;
            p->OnKeyDown = [this](int& key, Qt::KeyboardModifiers m) { Record(key, m); };
            control = p;
        }
        layout->addWidget(control);
        edit = new QLineEdit;
        layout->addWidget(edit);
        ok = new QPushButton("OK");
        // As the default button, OK is what Enter triggers once it reaches the dialog.
        ok->setDefault(true);
        layout->addWidget(ok);
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        dialog.resize(300, 300);
        dialog.show();
        // The window is made active and pending events are run, so the focus is on the control
        // before any key is sent.
        QApplication::setActiveWindow(&dialog);
        control->setFocus();
        QApplication::processEvents();
    }
    void Record(int& key, Qt::KeyboardModifiers m)
    {
        keys.push_back(key);
        if (m & Qt::ControlModifier)
            ctrl = true;
        // Setting the key to 0 tells the control it was consumed; -1 in consume matches none of
        // the keys the tests send.
        if (key == consume)
            key = 0;
    }
    KeysReaching reaching;
    QDialog dialog;
    QWidget* control = nullptr;
    TQorSCrollBox* box = nullptr;
    QLineEdit* edit = nullptr;
    QPushButton* ok = nullptr;
    std::vector<int> keys;
    bool ctrl = false;
    int consume = -1;
};

TEST(QorControls, ArrowsReachTheHandlerAndKeepTheFocus)
{
    // Both controls run the same checks, the panel first.
    for (bool scrollBox : {false, true}) {
        Form f(scrollBox);
        ASSERT_EQ(QApplication::focusWidget(), f.control) << scrollBox;
        // Arrows that could move the focus between widgets must each reach the handler instead,
        // with the focus left in place.
        for (int key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Right, Qt::Key_Up, Qt::Key_Left})
            QTest::keyClick(f.control, Qt::Key(key));
        EXPECT_EQ(f.keys, (std::vector<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Right, Qt::Key_Up, Qt::Key_Left}));
        EXPECT_EQ(QApplication::focusWidget(), f.control);
        EXPECT_TRUE(f.reaching.keys.empty());  // taken by the control
        if (f.box) {
            EXPECT_EQ(f.box->verticalScrollBar()->value(), 0);  // the arrows never scroll it
        }
        // Ctrl+G reaches the handler with the Control modifier and, not being a dialog key, leaves
        // the dialog's result at 0.
        QTest::keyClick(f.control, Qt::Key_G, Qt::ControlModifier);
        EXPECT_EQ(f.keys.back(), int(Qt::Key_G));
        EXPECT_TRUE(f.ctrl);
        EXPECT_EQ(f.dialog.result(), 0);

        // Tab is not taken by the control: the focus moves on to the edit that follows it in the
        // layout.
        QTest::keyClick(f.control, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), f.edit) << scrollBox;
    }
}

TEST(QorControls, EnterAndEscapeReachTheDialogUnlessConsumed)
{
    for (bool scrollBox : {false, true}) {
        {
            Form f(scrollBox);
            // A consumed Return leaves the dialog open and never reaches it.
            f.consume = Qt::Key_Return;
            QTest::keyClick(f.control, Qt::Key_Return);
            EXPECT_TRUE(f.dialog.isVisible());
            EXPECT_EQ(f.keys, std::vector<int>{Qt::Key_Return});
            EXPECT_TRUE(f.reaching.keys.empty());
        }
        {
            Form f(scrollBox);
            // An unconsumed Return passes the handler first and then reaches the dialog, where the
            // default OK button accepts it.
            QTest::keyClick(f.control, Qt::Key_Return);
            EXPECT_FALSE(f.dialog.isVisible());
            EXPECT_EQ(f.dialog.result(), QDialog::Accepted) << scrollBox;
            EXPECT_EQ(f.keys, std::vector<int>{Qt::Key_Return});
            EXPECT_EQ(f.reaching.keys, std::vector<int>{Qt::Key_Return});
        }
        {
            Form f(scrollBox);
            // Escape reaches the dialog, which rejects and hides.
            QTest::keyClick(f.control, Qt::Key_Escape);
            EXPECT_EQ(f.dialog.result(), QDialog::Rejected) << scrollBox;
            EXPECT_FALSE(f.dialog.isVisible());
        }
    }
}

TEST(QorSCrollBox, ContentsMouseAndResize)
{
    TQorSCrollBox box;
    // The defaults are 185 x 41, a single border, strong focus and no horizontal bar.
    EXPECT_EQ(box.size(), QSize(185, 41));
    EXPECT_TRUE(box.BorderSingle());
    EXPECT_EQ(box.focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(box.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    ASSERT_NE(box.widget(), nullptr);
    // Of maps the inner content widget back to its box and gives null for any other widget.
    EXPECT_EQ(TQorSCrollBox::Of(box.widget()), &box);
    QWidget stranger;
    EXPECT_EQ(TQorSCrollBox::Of(&stranger), nullptr);
    box.SetBorderSingle(false);
    EXPECT_FALSE(box.BorderSingle());
    // Without the border the frame width drops to 0.
    EXPECT_EQ(box.frameWidth(), 0);
    box.SetBorderSingle(true);

    int resizes = 0, innerWidthSeen = -1, clicks = 0;
    std::vector<std::tuple<QWidget*, Qt::MouseButton, QPoint>> presses;
    box.OnResize = [&] {
        ++resizes;
        // Reading the inner width inside the handler shows that the content was resized before
        // OnResize runs.
        innerWidthSeen = box.widget()->width();
    };
    box.OnClick = [&] { ++clicks; };
    box.OnMouseDown = [&](QWidget* s, Qt::MouseButton b, int x, int y) { presses.emplace_back(s, b, QPoint(x, y)); };
    box.resize(300, 200);
    box.show();
    QApplication::processEvents();
    EXPECT_GE(resizes, 1);
    EXPECT_EQ(innerWidthSeen, box.ContentWidth());  // the handler sees the new width
    // For a box 300 wide, the content width is 300 less both frame sides and the vertical bar's
    // hinted width, so it already leaves room for the bar.
    EXPECT_EQ(box.ContentWidth(), 300 - 2 * box.frameWidth() - box.verticalScrollBar()->sizeHint().width());

    box.SetContentHeight(1000);
    QApplication::processEvents();
    EXPECT_EQ(box.widget()->height(), 1000);
    // Content taller than the box brings the bar, and because room for it was already left, the
    // content width does not change.
    EXPECT_EQ(box.widget()->width(), box.ContentWidth());  // the bar came: the width stays
    EXPECT_GT(box.verticalScrollBar()->maximum(), 0);

    // A press on the empty area: the box is the sender, the point in its coordinates.
    QTest::mouseClick(box.widget(), Qt::RightButton, {}, QPoint(20, 30));
    // A right press and a left press at the same point: both give a mouse-down, but only the left
    // one gives a click.
    QTest::mouseClick(box.widget(), Qt::LeftButton, {}, QPoint(20, 30));
    ASSERT_EQ(presses.size(), 2u);
    EXPECT_EQ(std::get<0>(presses[0]), &box);
    EXPECT_EQ(std::get<1>(presses[0]), Qt::RightButton);
    // The point is mapped from the content widget into the box's own coordinates.
    EXPECT_EQ(std::get<2>(presses[0]), box.widget()->mapTo(&box, QPoint(20, 30)));
    EXPECT_EQ(clicks, 1);
}

}  // namespace
