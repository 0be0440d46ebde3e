#include "shell/Application.h"

#include "controls/EdSpinEdit.h"
#include "controls/ErrorBox.h"
#include "platform/Processors.h"

#include <QThreadPool>

const char* const ApplicationTitle = "TINTORA - livery painter for simulator aircraft";
const char* const ApplicationHelpFile = "tintora.hlp";

std::function<void(std::exception_ptr)> ApplicationExceptionHandler;

namespace {
bool g_terminate = false;
int g_terminateCode = kExitOk;
}  // namespace

std::string ExceptionMessage(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ex.what();
    } catch (...) {
        return "Unknown exception";
    }
}

TintoraApplication::TintoraApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // Qt's own image conversions and scaling share out their rows on this pool.
    QThreadPool::globalInstance()->setMaxThreadCount(UsableProcessors());
    // A spin button's repeat runs in a timer's slot, which must not throw: it hands its
    // exception to the same handler as every other event.
    TEdTimerSpeedButton::RepeatFailed = HandleApplicationException;
}

bool TintoraApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleApplicationException(std::current_exception());
        return false;
    }
}

std::string FatalErrorText(const std::string& message)
{
    return message + ". The program will be terminated.\nPlease, send this screen to Vantorel for support.";
}

void HandleApplicationException(std::exception_ptr e)
{
    if (ApplicationExceptionHandler) {
        ApplicationExceptionHandler(e);
        return;
    }
    ErrorBox(ApplicationTitle, ExceptionMessage(e));
}

void AppException(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const EFCreateError& ex) {
        ErrorBox("Error", ex.what());
        return;
    } catch (...) {
    }
    ErrorBox("Fatal ERROR", FatalErrorText(ExceptionMessage(e)));
    RequestTerminate(kExitFatal);
}

void RequestTerminate(int exitCode)
{
    if (!g_terminate) {
        g_terminate = true;
        g_terminateCode = exitCode;
    }
    if (QCoreApplication::instance())
        QCoreApplication::exit(g_terminateCode);
}

bool TerminateRequested() { return g_terminate; }
int TerminateCode() { return g_terminateCode; }

void ResetTerminateRequest()
{
    g_terminate = false;
    g_terminateCode = kExitOk;
}
