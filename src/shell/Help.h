#pragma once
// Help: HTML pages in the help/ folder beside the executable, shown in a help window
// of our own. Widgets carry their help context in the "helpContext" property; F1
// opens the page of the focused control's context.

#include <QDialog>

#include <functional>
#include <string>

class QTextBrowser;
class QWidget;

inline constexpr const char* kHelpContentsPage = "001_1_Welcome.htm";

// The page of a help context (1 to 36); empty when the context has none.
std::string HelpTopicPage(int context);

// The page F1 opens: the paint editor's current page when it has one, else the page
// of the context; empty for none (nothing opens).
std::string HelpPageForF1(int context, const std::string& editorPage);

// The context of a widget: its own, else that of the nearest parent that has one.
int HelpContextOf(const QWidget* w);

// The folder of the pages.
std::string HelpFolder();

class THelpWindow : public QDialog {
    Q_OBJECT
public:
    explicit THelpWindow(QWidget* parent = nullptr);
    // False when the page is not in the help folder.
    bool ShowPage(const std::string& page);
    QTextBrowser* Browser = nullptr;
};

// Opens a page; tests replace the launcher. Default: the one help window.
extern std::function<void(const std::string& page)> HelpLauncher;
void OpenHelpPage(const std::string& page);

// F1 for the whole program: installed once on the application.
void InstallHelpKey();

class TMainWindow;
// Help > Contents, the main window's help contexts and F1.
void WireHelp(TMainWindow* w);
