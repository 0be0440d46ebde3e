#pragma once
// Helpers for the shell's tests: a message sink that records every box and answers
// it from a script, and a program folder of the test's own.

#include "platform/ProgramFolder.h"
#include "shell/Application.h"
#include "shell/Messages.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <deque>
#include <functional>
#include <string>
#include <vector>

struct RecordedMessage {
    MessageRequest request;
    std::vector<std::string> stateAtShow;  // what the test's probe reported when the box showed
};

class MessageRecorder {
public:
    MessageRecorder()
    {
        SetMessageSink([this](const MessageRequest& r) {
            RecordedMessage m{r, {}};
            if (probe)
                m.stateAtShow = probe();
            boxes.push_back(m);
            if (!answers.empty()) {
                int a = answers.front();
                answers.pop_front();
                return a;
            }
            if (r.buttons & mbOK)
                return int(mrOK);
            if (r.buttons & mbNo)
                return int(mrNo);
            return int(mrCancel);
        });
    }
    ~MessageRecorder() { SetMessageSink({}); }

    // The boxes whose text holds `part`.
    int Count(const std::string& part) const
    {
        int n = 0;
        for (const auto& b : boxes)
            if (b.request.text.find(part) != std::string::npos)
                ++n;
        return n;
    }

    std::vector<RecordedMessage> boxes;
    std::deque<int> answers;                         // answers in order; default OK / No / Cancel
    std::function<std::vector<std::string>()> probe;  // called as each box shows
};

// A fresh program folder for one test.
class ProgramFolderForTest {
public:
    ProgramFolderForTest() { ProgramFolder::Override(dir.path()); }
    ~ProgramFolderForTest() { ProgramFolder::Override({}); }
    std::filesystem::path File(const std::string& name) const { return dir.path() / name; }
    TempDir dir;
};

// Runs the event loop until `done` holds or the time is up; returns `done()`.
inline bool WaitFor(const std::function<bool()>& done, int milliseconds)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return done();
}
