#include "shell/Help.h"

#include "platform/ProgramFolder.h"
#include "shell/MainWindow.h"

#include <QAction>
#include <QMenuBar>
#include <QScrollArea>
#include <QToolBar>
#include <QTreeWidget>

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include <filesystem>

std::function<void(const std::string&)> HelpLauncher;

std::string HelpTopicPage(int context)
{
    switch (context) {
    case 1: return "015_1_textures_tab.htm";
    case 2: return "050_3_creating_a_new_variation.htm";
    case 3: return "014_2_file.htm";
    case 4: return "014_3_edit.htm";
    case 6: return "014_4_renderer.htm";
    case 7: return "014_5_view.htm";
    case 8: return "014_6_tools.htm";
    case 9: return "014_7_help.htm";
    case 10: return "012_1_Basic Layout and operation.htm";
    case 16: return "034_2_configuring.htm";
    case 17: return "040_2_general_configurations.htm";
    case 18: return "040_3_texture_configurations.htm";
    case 19: return "040_4_color_configurations.htm";
    case 20: return "040_5_texture_editor_configurations.htm";
    case 21: return "023_1_Grouping For Editing.htm";
    case 22: return "022_1_Viewing Texture Information.htm";
    case 26: return "016_3_Edit toolbar.htm";
    case 27: return "015_2_aircraft tab.htm";
    case 31: return "016_2_file toolbar.htm";
    case 32: return "016_4_zoom toolbar.htm";
    case 33: return "016_5_environment toolbar.htm";
    case 35: return "016_2_file toolbar.htm";
    case 36: return "menus.htm";
    default: return {};
    }
}

std::string HelpPageForF1(int context, const std::string& editorPage)
{
    if (!editorPage.empty())
        return editorPage;
    return HelpTopicPage(context);
}

int HelpContextOf(const QWidget* w)
{
    for (; w; w = w->parentWidget()) {
        bool ok = false;
        int c = w->property("helpContext").toInt(&ok);
        if (ok && c > 0)
            return c;
    }
    return 0;
}

std::string HelpFolder() { return ProgramFolder::Resource("help").string(); }

namespace {
THelpWindow* TheHelpWindow = nullptr;

class HelpKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(e)->key() != Qt::Key_F1 ||
            static_cast<QKeyEvent*>(e)->isAutoRepeat())
            return false;
        QWidget* focus = QApplication::focusWidget();
        if (!focus || o != focus)
            return false;  // the focused widget's own event, once
        std::string page = HelpPageForF1(HelpContextOf(focus), std::string());
        if (!page.empty())
            OpenHelpPage(page);
        return true;
    }
};
}  // namespace

THelpWindow::THelpWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName("HelpWindow");
    setWindowTitle("TINTORA Help");
    resize(640, 520);
    auto* layout = new QVBoxLayout(this);
    Browser = new QTextBrowser;
    Browser->setObjectName("Browser");
    Browser->setOpenLinks(true);
    Browser->setOpenExternalLinks(false);
    layout->addWidget(Browser);
}

bool THelpWindow::ShowPage(const std::string& page)
{
    std::filesystem::path file = std::filesystem::path(HelpFolder()) / page;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return false;
    Browser->setSearchPaths({QString::fromStdString(HelpFolder())});
    Browser->setSource(QUrl::fromLocalFile(QString::fromStdString(file.string())));
    return true;
}

void OpenHelpPage(const std::string& page)
{
    if (HelpLauncher) {
        HelpLauncher(page);
        return;
    }
    if (!TheHelpWindow) {
        TheHelpWindow = new THelpWindow;
        TheHelpWindow->setAttribute(Qt::WA_DeleteOnClose, false);
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
            delete TheHelpWindow;
            TheHelpWindow = nullptr;
        });
    }
    TheHelpWindow->ShowPage(page);
    TheHelpWindow->show();
    TheHelpWindow->raise();
}

void InstallHelpKey()
{
    static HelpKeyFilter* filter = nullptr;
    if (!filter) {
        filter = new HelpKeyFilter(qApp);
        qApp->installEventFilter(filter);
    }
}

void WireHelp(TMainWindow* w)
{
    InstallHelpKey();
    QObject::connect(w->Contents, &QAction::triggered, w, [] { OpenHelpPage(kHelpContentsPage); });
    w->setProperty("helpContext", 10);
    w->AExplorer->setProperty("helpContext", 27);
    w->PainelTexturas->setProperty("helpContext", 1);
    w->MainMenu->setProperty("helpContext", 36);
}
