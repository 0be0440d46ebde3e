#pragma once
// Every message box of the program goes through here: questions, warnings, errors.
// Tests install a sink that records each box and answers it; otherwise a modal
// QMessageBox is shown. Before any box shows, BeforeModalMessage runs (the start-up
// uses it to send the splash window behind, so that it never hides a question).

#include <functional>
#include <string>

enum class MsgIcon { Warning, Error, Information, Confirmation };

enum MsgButtons : unsigned { mbOK = 1, mbCancel = 2, mbYes = 4, mbNo = 8 };

enum MsgResult : int { mrNone = 0, mrOK = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

struct MessageRequest {
    std::string caption;
    std::string text;
    MsgIcon icon = MsgIcon::Information;
    unsigned buttons = mbOK;
};

using MessageSink = std::function<int(const MessageRequest&)>;

// An empty sink restores the real message boxes.
void SetMessageSink(MessageSink sink);
extern std::function<void()> BeforeModalMessage;

// Shows the box (or hands it to the sink) and returns the button chosen.
int ShowMessage(const MessageRequest& request);

// A modal message dialog with the caption of its kind ("Warning", "Error",
// "Information", "Confirm").
int MessageDlg(const std::string& text, MsgIcon icon, unsigned buttons);
