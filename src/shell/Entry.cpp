#include "shell/Entry.h"

#include "platform/ProgramFolder.h"
#include "shell/Application.h"
#include "shell/core/Config.h"
#include "controls/ErrorBox.h"
#include "shell/FolderDetection.h"
#include "shell/Forms.h"
#include "controls/Messages.h"
#include "shell/Splash.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

namespace {

void TearDown()
{
    DestroyStartupForms();
    delete MainWindow;
    MainWindow = nullptr;
    FreeSplashWindow();
    ApplicationExceptionHandler = nullptr;
}

}  // namespace

int RunTintora(const StartupOptions& options)
{
    auto step = [&options](const std::string& s) {
        if (options.onStep)
            options.onStep(s);
    };
    // No display name: the platform would add it to every window's caption.
    QApplication::setApplicationName("tintora");
    qApp->setProperty("title", ApplicationTitle);
    qApp->setProperty("helpFile", ApplicationHelpFile);
    if (!ShellHooks.DetectSimulatorFolder)
        ShellHooks.DetectSimulatorFolder = [] { DetectSimulatorFolder(MainWindow); };

    int code = kExitOk;
    try {
        SplashWindow = new TSplashWindow;
        SplashWindow->LoadPicture(ProgramFolder::Resource("splash.bmp").string());
        SplashWindow->show();
        QCoreApplication::processEvents();
        step("splash");

        MainWindow = new TMainWindow(options.window);
        step("MainWindow");
        if (!MainWindow->FormCreate()) {
            code = TerminateRequested() ? TerminateCode() : kExit3dFailed;
            TearDown();
            return code;
        }
        CreateStartupForms(step);

        // Maximised; where no window manager maximises windows, it still fills the screen.
        if (QScreen* screen = QGuiApplication::primaryScreen())
            MainWindow->setGeometry(screen->availableGeometry());
        MainWindow->showMaximized();
        step("show");
        try {
            MainWindow->FormShow();
        } catch (...) {
            HandleApplicationException(std::current_exception());
        }
        if (!TerminateRequested()) {
            step("loop");
            code = QApplication::exec();
        }
        if (TerminateRequested())
            code = TerminateCode();
    } catch (...) {
        const std::string message = ExceptionMessage(std::current_exception());
        if (SplashWindow)
            SplashWindow->SendBehind();
        ErrorBox(ApplicationTitle, message);
        code = kExitStartFailed;
    }
    TearDown();
    return code;
}
