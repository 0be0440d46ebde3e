// Opening a variation with the program's own 3D system on a real display (Xvfb): the
// aircraft shows with its textures, Night changes the picture, and a resize makes the
// device anew with the aircraft still drawn.

#include "OpenTestSupport.h"

#include "model3d/ui/Visual3d.h"
#include "shell/Help.h"
#include "textures/TextureTable.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

namespace {

class MainWindowOpenGlTest : public OpenWindowTest {
protected:
    void Install3d() override { SetVisual3dFactory({}); }

    QImage Shown() const { return ShownView(*window); }
};

TEST_F(MainWindowOpenGlTest, TheOpenedAircraftShowsWithItsTexturesAndNightChangesIt)
{
    window->resize(1000, 700);
    Spin(400);
    const QImage empty = Shown();
    ASSERT_FALSE(empty.isNull());
    EXPECT_EQ(RedPixels(empty), 0);

    OpenProp();
    const QImage day = Shown();
    const int red = RedPixels(day);
    EXPECT_GT(red, day.width() * day.height() / 50) << "the aircraft is not in the view";

    window->tbNight->trigger();
    const QImage night = Shown();
    EXPECT_NE(night, day);
    EXPECT_LT(RedPixels(night), red);
    window->tbDay->trigger();
    EXPECT_EQ(RedPixels(Shown()), red);

    // A new size: a new device once the sizes settle, the aircraft still there.
    window->resize(900, 650);
    Spin(600);
    EXPECT_TRUE(AircraftOpen);
    EXPECT_GT(RedPixels(Shown()), 0);
}

// A click in the 3D view takes the keyboard there: F1 then opens the main window's page,
// not that of the tree that had the keyboard before.
TEST_F(MainWindowOpenGlTest, F1AfterAClickInTheViewOpensTheViewsPage)
{
    window->resize(1000, 700);
    OpenProp();
    Spin(200);
    window->activateWindow();
    // The display makes the window active in its own time (later on a loaded machine).
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->AExplorer->setFocus();
    QApplication::processEvents();
    std::vector<std::string> opened;
    HelpLauncher = [&](const std::string& p) { opened.push_back(p); };
    // A corner, away from the aircraft, clicked where the window shows it (the view's
    // own window lies over it).
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, window->Painel1()->mapTo(window.get(), QPoint(5, 5)));
    QApplication::processEvents();
    ASSERT_TRUE(QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    HelpLauncher = nullptr;
    EXPECT_EQ(opened, std::vector<std::string>{"012_1_Basic Layout and operation.htm"});
}

// Close with a modified texture on screen: the question shows over the window with the
// aircraft; Cancel keeps it open, No closes it. With TINTORA_SHOTS set, the screen is
// saved there while the question shows.
TEST_F(MainWindowOpenGlTest, CloseWithAModifiedTextureAsksAndCancelKeepsItOpen)
{
    window->resize(1000, 700);
    OpenProp();
    AircraftTextures.Slot(0)->Modified = true;
    SetMessageSink({});  // the real message boxes
    QString asked;
    auto answer = [&](QMessageBox::StandardButton button, const char* shot) {
        QTimer::singleShot(300, [&asked, button, shot] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            asked = box->text();
            if (const char* dir = std::getenv("TINTORA_SHOTS"))
                QGuiApplication::primaryScreen()->grabWindow(0).save(QString(dir) + "/" + shot);
            box->button(button)->click();
        });
    };
    answer(QMessageBox::Cancel, "h12-close-question.png");
    window->CloseAircraft();
    EXPECT_EQ(asked, "The aircraft was modified!\nWould you like to save the changes?");
    EXPECT_TRUE(AircraftOpen);
    EXPECT_TRUE(AircraftTextures.Slot(0)->Modified);
    asked.clear();
    answer(QMessageBox::No, "h12-close-question-no.png");
    window->CloseAircraft();
    EXPECT_FALSE(asked.isEmpty());
    EXPECT_FALSE(AircraftOpen);
    EXPECT_EQ(window->windowTitle(), "Tintora");
}

}  // namespace
