#pragma once
// A program the user chose, started with its path and an argument list (never through a
// shell, so a path with blanks stays one path). While it runs its exit code reads as
// kStillActive, as the Windows exit code of a running process does.
//
// Ending is always a request: AskToEnd sends the polite end signal and waits a moment.
// A program that does not end is left running: it may hold other unsaved documents of
// the user. Destroying a ChildProcess whose program still runs leaves it running too.

#include "platform/Result.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QProcess;

class ChildProcess {
public:
    static constexpr int kStillActive = 259;

    ChildProcess();
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts `program` with `arguments`; the program inherits the environment and the
    // current folder, gets no input and writes to our own output. A failure gives the
    // system's text. A program already started is released first.
    Result Start(const std::string& program, const std::vector<std::string>& arguments);

    bool Started() const { return process_ != nullptr; }
    bool Running() const;
    // kStillActive while running; the program's exit code once it ended (a program that
    // crashed or was signalled reads as 1); -1 when nothing was started.
    int ExitCode() const;
    int64_t ProcessId() const;

    // Asks the program to end and waits up to `waitMs` for it. True when it ended; else
    // it is released and keeps running.
    bool AskToEnd(int waitMs);
    // Forgets the program; when it still runs it goes on running.
    void Release();

private:
    QProcess* process_ = nullptr;
};
