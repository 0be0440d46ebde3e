// Loaded into the installed program by the install test (LD_PRELOAD), so that the test
// drives the very program a user starts from the menu. It answers the first start's
// messages (OK to the new settings file, No to choosing a simulator folder), waits until
// the main window takes input, chooses Help > Contents, writes what it saw to the file
// named by TINTORA_HOOK_REPORT, and closes the main window as the user would.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QMessageBox>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>

namespace {

enum class Stage { WaitForMainWindow, WaitForHelp, Closing };
Stage Now = Stage::WaitForMainWindow;

// Each line goes to the report at once: a start that fails still leaves what it showed.
void Say(const QString& line)
{
    QFile out(qEnvironmentVariable("TINTORA_HOOK_REPORT"));
    if (out.open(QIODevice::WriteOnly | QIODevice::Append))
        out.write((line + '\n').toUtf8());
}

template <class T>
T* VisibleTopLevel(const char* name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && (!name || w->objectName() == QLatin1String(name)))
            if (auto* t = qobject_cast<T*>(w))
                return t;
    return nullptr;
}

void Step()
{
    if (auto* box = VisibleTopLevel<QMessageBox>(nullptr)) {
        Say("message: " + box->text().replace('\n', ' '));
        QAbstractButton* answer = box->button(QMessageBox::No);
        if (!answer)
            answer = box->button(QMessageBox::Ok);
        if (answer)
            answer->click();
        return;
    }
    auto* main = VisibleTopLevel<QMainWindow>("MainWindow");
    if (!main)
        return;
    switch (Now) {
    case Stage::WaitForMainWindow: {
        // The menus take input once the splash has gone.
        auto* menus = main->findChild<QToolBar*>("MenuBar");
        auto* contents = main->findChild<QAction*>("Contents");
        if (!menus || !menus->isEnabled() || !contents || !contents->isEnabled() ||
            QApplication::activeModalWidget())
            return;
        Say("main window: " + main->windowTitle());
        contents->trigger();
        Now = Stage::WaitForHelp;
        return;
    }
    case Stage::WaitForHelp: {
        auto* help = VisibleTopLevel<QWidget>("HelpWindow");
        auto* browser = help ? help->findChild<QTextBrowser*>("Browser") : nullptr;
        if (!browser || browser->toPlainText().isEmpty())
            return;
        Say("help page: " + browser->source().toLocalFile());
        Say("help title: " + browser->documentTitle());
        Now = Stage::Closing;
        main->close();
        return;
    }
    case Stage::Closing:
        return;
    }
}

void Start()
{
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, &Step);
    poll->start(20);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { Say("quit"); });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(Start)
