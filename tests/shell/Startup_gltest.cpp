// The program started as a new user would, with the real 3D system on Xvfb: a tool
// bar dragged out of its row floats, and after a restart it floats at the same place.
#include "shell/Entry.h"

#include "shell/Artwork.h"
#include "shell/core/Config.h"
#include "ShellTestSupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

void SendMouse(QWidget* w, QEvent::Type type, const QPoint& global, Qt::MouseButtons buttons)
{
    const QPoint local = w->mapFromGlobal(global);
    QMouseEvent e(type, QPointF(local), QPointF(global),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Drags a docked bar by its handle to a point of the screen and lets it go there.
void DragBarTo(QToolBar* bar, const QPoint& target)
{
    // The handle lies at the left end of a horizontal bar.
    const QPoint start = bar->mapToGlobal(QPoint(8, bar->height() / 2));
    SendMouse(bar, QEvent::MouseButtonPress, start, Qt::LeftButton);
    for (int i = 1; i <= 20; ++i) {
        SendMouse(bar, QEvent::MouseMove, start + (target - start) * i / 20, Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    SendMouse(bar, QEvent::MouseButtonRelease, target, Qt::NoButton);
}

// A program folder with the splash picture, and the start's options.
class Startup : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(MakeSplashPicture().save(QString::fromStdString(folder.File("splash.bmp").string()), "BMP"));
        ResetTerminateRequest();
        options.window = MainWindowOptions{0, 0};
    }
    ProgramFolderForTest folder;
    MessageRecorder messages;
    StartupOptions options;
};

TEST_F(Startup, FloatedBarComesBackInItsPlaceAfterARestart)
{
    QRect floated;
    options.onStep = [&](const std::string& s) {
        if (s != "loop")
            return;
        QTimer::singleShot(300, [&] {
            QToolBar* zoom = MainWindow->ZoomBar;
            const QRect area = MainWindow->BaseJanelas->geometry();
            DragBarTo(zoom, MainWindow->mapToGlobal(area.center()));
            WaitFor([] { return MainWindow->Docking().Form(kZoomBar) != nullptr; }, 2000);
            if (TMyCustomDockForm* host = MainWindow->Docking().Form(kZoomBar))
                floated = QRect(host->pos(), host->size());
            MainWindow->close();
        });
    };
    messages.answers = {mrOK, mrNo};
    EXPECT_EQ(RunTintora(options), kExitOk);
    ASSERT_TRUE(floated.isValid());
    EXPECT_EQ(Config.Toolbars[kZoomBar].DockSite, kDockFloating);

    // Second run: the bar floats where it was.
    ResetTerminateRequest();
    QRect restored;
    bool visible = false;
    options.onStep = [&](const std::string& s) {
        if (s != "loop")
            return;
        QTimer::singleShot(100, [&] {
            if (TMyCustomDockForm* host = MainWindow->Docking().Form(kZoomBar)) {
                restored = QRect(host->pos(), host->size());
                visible = host->isVisible() && host->bar() == MainWindow->ZoomBar;
            }
            MainWindow->close();
        });
    };
    messages.answers = {mrNo};
    EXPECT_EQ(RunTintora(options), kExitOk);
    EXPECT_TRUE(visible);
    EXPECT_EQ(restored, floated);
    // Only the folder question was asked: the settings were taken from the file.
    EXPECT_EQ(messages.Count("Configuration file invalid"), 1);
}

}  // namespace

// The caption the desktop shows is the window's own, with nothing added to it.
TEST_F(Startup, TheCaptionTheDesktopShowsIsExactlyTheWindowsCaption)
{
    const QString caption = "Tintora - Tintora Aero Demo Prop Demo Air";
    QString shown;
    options.onStep = [&](const std::string& s) {
        if (s != "loop")
            return;
        QTimer::singleShot(100, [&] {
            MainWindow->setWindowTitle(caption);
            QCoreApplication::processEvents();
            QProcess xprop;
            xprop.start("xprop", {"-id", QString::number(MainWindow->winId()), "-notype", "_NET_WM_NAME", "WM_NAME"});
            if (xprop.waitForFinished(5000))
                shown = QString::fromUtf8(xprop.readAllStandardOutput());
            MainWindow->close();
        });
    };
    messages.answers = {mrOK, mrNo};
    EXPECT_EQ(RunTintora(options), kExitOk);
    EXPECT_TRUE(shown.contains("_NET_WM_NAME = \"" + caption + "\"\n")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("WM_NAME = \"" + caption + "\"\n")) << shown.toStdString();
}
