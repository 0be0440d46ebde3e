// The program's application object: exceptions that leave an event handler. Runs its
// own application object on Qt's offscreen platform.
#include "shell/Application.h"

#include "model3d/ui/Visual3dStandIn.h"
#include "shell/Artwork.h"
#include "shell/Entry.h"
#include "ShellTestSupport.h"

#include <QTimer>
#include <clocale>
#include <gtest/gtest.h>

namespace {

// Throws when it receives a QEvent::User: a file-creation error if fileError is set, and a
// runtime_error otherwise. Every other event goes to QObject::event.
class Thrower : public QObject {
public:
    bool fileError = false;
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User) {
            if (fileError)
                throw EFCreateError("Cannot create file \"/ro/tex.bmp\"");
            throw std::runtime_error("Integer overflow");
        }
        return QObject::event(e);
    }
};

// Builds one application object on the first call and reuses it in every test. argc and argv are
// static because the application keeps references to them for its lifetime.
TintoraApplication& App()
{
    static int argc = 1;
    static char name[] = "t";
    static char* argv[] = {name, nullptr};
    static TintoraApplication* app = [] {
        // The platform is read when the application is constructed, so it has to be set before.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* a = new TintoraApplication(argc, argv);
        // Constructing the application can set the locale from the environment, so numeric
        // formatting is put back to C for the number text the tests compare.
        std::setlocale(LC_NUMERIC, "C");
        return a;
    }();
    return *app;
}

TEST(TintoraApplication, ExceptionLeavingAHandlerIsShownAndEndsTheProgram)
{
    App();
    MessageRecorder rec;
    ResetTerminateRequest();
    ApplicationExceptionHandler = AppException;
    Thrower t;
    QEvent e(QEvent::User);
    // The application catches the exception in its event dispatch and hands it to the installed
    // handler, so sendEvent itself returns normally.
    EXPECT_NO_THROW(QCoreApplication::sendEvent(&t, &e));
    // Clearing the hook keeps later tests on the no-handler path.
    ApplicationExceptionHandler = nullptr;
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].request.caption, "Fatal ERROR");
    EXPECT_EQ(rec.boxes[0].request.text,
              "Integer overflow. The program will be terminated.\nPlease, send this screen to Vantorel for "
              "support.\r\n");
    EXPECT_EQ(TerminateCode(), kExitFatal);
    // The fatal case leaves a termination request set, and it is cleared here so that later tests
    // start without it.
    ResetTerminateRequest();
}

TEST(TintoraApplication, FileNotCreatedLetsTheProgramGoOn)
{
    App();
    MessageRecorder rec;
    ResetTerminateRequest();
    ApplicationExceptionHandler = AppException;
    Thrower t;
    t.fileError = true;
    QEvent e(QEvent::User);
    QCoreApplication::sendEvent(&t, &e);
    ApplicationExceptionHandler = nullptr;
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].request.caption, "Error");
    EXPECT_FALSE(TerminateRequested());
}

TEST(TintoraApplication, BeforeTheMainWindowHooksItAnExceptionIsShownUnderTheTitle)
{
    App();
    MessageRecorder rec;
    ResetTerminateRequest();
    Thrower t;
    QEvent e(QEvent::User);
    QCoreApplication::sendEvent(&t, &e);
    ASSERT_EQ(rec.boxes.size(), 1u);
    // With no handler installed, the box carries the application title and only the exception
    // text, and the program is not asked to end.
    EXPECT_EQ(rec.boxes[0].request.caption, ApplicationTitle);
    EXPECT_EQ(rec.boxes[0].request.text, "Integer overflow\r\n");
    EXPECT_FALSE(TerminateRequested());
}

TEST(TintoraApplication, FatalErrorInTheMessageLoopEndsTheProgramWithItsCode)
{
    App();
    ProgramFolderForTest folder;
    ASSERT_TRUE(MakeSplashPicture().save(QString::fromStdString(folder.File("splash.bmp").string()), "BMP"));
    MessageRecorder rec;
    // These are the answers the recorder gives to the message boxes shown during the run.
    rec.answers = {mrOK, mrNo};
    ResetTerminateRequest();
    Visual3dStandIn::Install({});
    Thrower t;
    StartupOptions options;
    options.window = MainWindowOptions{0, 0};
    // The startup reports each step by name. On the "loop" step the throwing event is posted, so
    // the running message loop delivers it instead of it being sent directly.
    options.onStep = [&t](const std::string& s) {
        if (s == "loop")
            QCoreApplication::postEvent(&t, new QEvent(QEvent::User));
    };
    const int code = RunTintora(options);
    SetVisual3dFactory({});
    EXPECT_EQ(code, kExitFatal);
    ASSERT_FALSE(rec.boxes.empty());
    EXPECT_EQ(rec.boxes.back().request.caption, "Fatal ERROR");
    // The program ended without its close: the settings were not written again.
    ResetTerminateRequest();
}

}  // namespace

TEST(AppException, FileNotCreatedIsReportedAndTheProgramGoesOn)
{
    MessageRecorder rec;
    ResetTerminateRequest();
    // Called directly with a file-creation error, it shows an "Error" box with the message and a
    // line break, and does not end the program.
    AppException(std::make_exception_ptr(EFCreateError("Cannot create file \"x.bmp\"")));
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].request.caption, "Error");
    EXPECT_EQ(rec.boxes[0].request.text, "Cannot create file \"x.bmp\"\r\n");
    EXPECT_FALSE(TerminateRequested());
}

TEST(AppException, AnyOtherExceptionIsFatal)
{
    MessageRecorder rec;
    ResetTerminateRequest();
    AppException(std::make_exception_ptr(std::runtime_error("Range check error at 100%")));
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].request.caption, "Fatal ERROR");
    EXPECT_EQ(rec.boxes[0].request.text,
              "Range check error at 100%. The program will be terminated.\nPlease, send this screen to Vantorel for "
              "support.\r\n");
    EXPECT_EQ(rec.boxes[0].request.icon, MsgIcon::Error);
    EXPECT_TRUE(TerminateRequested());
    EXPECT_EQ(TerminateCode(), kExitFatal);
    ResetTerminateRequest();
}

TEST(AppException, ExceptionOfUnknownTypeIsFatalToo)
{
    MessageRecorder rec;
    ResetTerminateRequest();
    // An int is not a std::exception and carries no message, yet it still ends the program with
    // the fatal code.
    AppException(std::make_exception_ptr(42));
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].request.caption, "Fatal ERROR");
    EXPECT_EQ(TerminateCode(), kExitFatal);
    ResetTerminateRequest();
}
