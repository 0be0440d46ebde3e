#pragma once
// Answers the program's one message service in tests: every box is recorded with its
// caption, text, icon and buttons, and answered from a script (by default OK, else
// No, else Cancel).

#include "controls/Messages.h"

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
