#pragma once
// Help: HTML pages in the help/ folder beside the executable, shown in a help window
// of our own. Widgets carry their help context in the "helpContext" property; F1
// opens the page of the focused control's context.

#include <QDialog>

#include <functional>
#include <string>

class QMenu;
class QPoint;
class QRect;
class QSize;
class QPushButton;
class QTextBrowser;
class QUrl;
class QWidget;

inline constexpr const char* kHelpContentsPage = "001_1_Welcome.htm";

// The page of a help context (1 to 36); empty when the context has none.
std::string HelpTopicPage(int context);

// The paint editor's Image menu and its items.
inline constexpr int kEditorImageMenuContext = 103;
// The page of a part of the paint editor that has one of its own (its Image menu);
// empty for the others, which open the editor's current page.
std::string EditorPartPage(int context);

// The page F1 opens: the page of an editor part that has its own, else the paint
// editor's current page when it has one, else the page of the context; empty for none
// (nothing opens).
std::string HelpPageForF1(int context, const std::string& editorPage);

// The context of a widget: its own, else that of the nearest parent that has one.
int HelpContextOf(const QWidget* w);

// The context of an open menu: its highlighted item's, else the menu's own.
int HelpContextOfMenu(const QMenu* menu);

// The folder of the pages.
std::string HelpFolder();

// The paint editor's current page; empty when it has none (or there is no editor).
std::string EditorHelpPage();

// Opens the page of a context (1 to 36); nothing for a context without one.
void OpenHelpContext(int context);

class THelpWindow : public QDialog {
    Q_OBJECT
public:
    explicit THelpWindow(QWidget* parent = nullptr);
    // False when the page is not in the help folder.
    bool ShowPage(const std::string& page);
    // Shows a page and makes it the one Home comes back to.
    bool OpenAt(const std::string& page);
    QPushButton* BackButton = nullptr;
    QPushButton* ForwardButton = nullptr;
    QPushButton* HomeButton = nullptr;
    QPushButton* ContentsButton = nullptr;
    QTextBrowser* Browser = nullptr;

private:
    std::string home_;
};

// Where a window of `window` frame size goes beside a dialog's frame on a screen's
// free area: to its right, else its left, below, above, the first with room; when none
// has room, on the side with the most, kept on the screen.
QPoint BesidePoint(const QRect& dialog, const QSize& window, const QRect& screen);
// Moves a top-level window there beside a shown dialog, on the dialog's screen.
void PlaceBeside(QWidget* window, const QWidget* dialog);

// Opens a page; tests replace the launcher. Default: the one help window. Opened from
// a modal dialog, the help window becomes that dialog's and first shows beside it.
extern std::function<void(const std::string& page)> HelpLauncher;
void OpenHelpPage(const std::string& page);

// F1 for the whole program: installed once on the application.
void InstallHelpKey();

// Help > Visit the website: the product's page in the desktop's browser. Tests replace
// the launcher; default: QDesktopServices.
inline constexpr const char* kProductWebPage = "https://www.vantorel.com/tintora/";
extern std::function<void(const QUrl&)> UrlLauncher;
void OpenProductWebPage();

class TMainWindow;
// Help > Contents, the main window's help contexts and F1.
void WireHelp(TMainWindow* w);
