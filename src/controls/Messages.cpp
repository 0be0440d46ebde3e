/*
 * Routes every message request through ShowMessage. It first runs BeforeModalMessage, then hands
 * the request to the installed sink if there is one. Otherwise ShowBox builds a modal QMessageBox
 * and maps the MsgButtons bits to standard buttons and the chosen button back to a MsgResult.
 */
#include "controls/Messages.h"

#include <QApplication>
#include <QMessageBox>

std::function<void()> BeforeModalMessage;

namespace {
// A function-local static, so the sink exists on first use whatever the order of static
// initialisation.
MessageSink& Sink()
{
    static MessageSink sink;
    return sink;
}

int ShowBox(const MessageRequest& r)
{
    QMessageBox box;
    box.setWindowTitle(QString::fromStdString(r.caption));
    // Plain text, so markup-like characters in a message show as typed.
    box.setTextFormat(Qt::PlainText);
    QString text = QString::fromStdString(r.text);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    box.setText(text);
    switch (r.icon) {
    case MsgIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case MsgIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MsgIcon::Confirmation: box.setIcon(QMessageBox::Question); break;
    }
    QMessageBox::StandardButtons buttons;
    if (r.buttons & mbYes)
        buttons |= QMessageBox::Yes;
    if (r.buttons & mbNo)
        buttons |= QMessageBox::No;
    if (r.buttons & mbOK)
        buttons |= QMessageBox::Ok;
    if (r.buttons & mbCancel)
        buttons |= QMessageBox::Cancel;
    // A request with no known button bit still gets OK, so the box can be answered.
    if (!buttons)
        buttons = QMessageBox::Ok;
    box.setStandardButtons(buttons);
    switch (box.exec()) {
    case QMessageBox::Yes: return mrYes;
    case QMessageBox::No: return mrNo;
    case QMessageBox::Ok: return mrOK;
    case QMessageBox::Cancel: return mrCancel;
    default:
        // Closed with Escape or the close box: the button that cancels.
        if (r.buttons & mbCancel)
            return mrCancel;
        // Cancel outranks No, and OK is the fallback. A Yes/No box closed this way answers mrNo.
        if (r.buttons & mbNo)
            return mrNo;
        return mrOK;
    }
}
}  // namespace

void SetMessageSink(MessageSink sink) { Sink() = std::move(sink); }

int ShowMessage(const MessageRequest& request)
{
    // Runs before the sink too, so tests see its effect.
    if (BeforeModalMessage)
        BeforeModalMessage();
    if (Sink())
        return Sink()(request);
    return ShowBox(request);
}

int MessageDlg(const std::string& text, MsgIcon icon, unsigned buttons)
{
    const char* caption = "Information";
    switch (icon) {
    case MsgIcon::Warning: caption = "Warning"; break;
    case MsgIcon::Error: caption = "Error"; break;
    case MsgIcon::Information: caption = "Information"; break;
    case MsgIcon::Confirmation: caption = "Confirm"; break;
    }
    return ShowMessage({caption, text, icon, buttons});
}
