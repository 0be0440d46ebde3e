#pragma once
// The application object and the program's exception policy. An exception that
// leaves an event handler reaches TintoraApplication::notify, which hands it to the
// application's exception handler: a file that could not be created is reported
// under "Error" and the program goes on; anything else is reported under
// "Fatal ERROR" and ends the program with kExitFatal.

#include <QApplication>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>

// Exit codes of the program.
enum ExitCode : int {
    kExitOk = 0,
    kExitStartFailed = 1,  // the start could not complete (a missing splash picture ...)
    kExit3dFailed = 2,     // the 3D system refused to start
    kExitFatal = 3,        // a fatal error ended the program
};

// A file could not be created; survivable.
class EFCreateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TintoraApplication : public QApplication {
public:
    TintoraApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The application's title ("TINTORA - ...") and help file name.
extern const char* const ApplicationTitle;
extern const char* const ApplicationHelpFile;

// The text of the fatal error box for an exception message.
std::string FatalErrorText(const std::string& message);

// The message of an exception: what() for a std::exception, else "Unknown exception".
std::string ExceptionMessage(std::exception_ptr e);

// The exception handler installed by the main window (AppException); until it is
// installed, an exception is shown under the application's title and the program
// goes on. Pass the current exception (std::current_exception()).
extern std::function<void(std::exception_ptr)> ApplicationExceptionHandler;
void HandleApplicationException(std::exception_ptr e);

// The main window's handler: "Error" for EFCreateError, "Fatal ERROR" and the end of
// the program for anything else.
void AppException(std::exception_ptr e);

// Tells the application to end with the given code: the event loops stop, and a
// start-up that is still running stops at its next step.
void RequestTerminate(int exitCode);
bool TerminateRequested();
int TerminateCode();
void ResetTerminateRequest();  // for tests
