#include "shell/Help.h"

#include "editor/ui/Eg_ldimg.h"
#include "editor/ui/Eg_tela.h"
#include "platform/ProgramFolder.h"
#include "shell/MainWindow.h"

#include <QAction>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QScrollArea>
#include <QToolBar>
#include <QTreeWidget>

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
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

std::string EditorPartPage(int context)
{
    switch (context) {
    case kEditorImageMenuContext: return "ed_imagem.htm";
    default: return {};
    }
}

std::string HelpPageForF1(int context, const std::string& editorPage)
{
    // A part of the editor with a page of its own opens that page, whatever the tool.
    if (std::string own = EditorPartPage(context); !own.empty())
        return own;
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

std::string EditorHelpPage()
{
    // The Load Image window keeps its own page (its tool's) while it has the keyboard.
    if (const auto* load = qobject_cast<const TEdLoadImage*>(QApplication::activeWindow()))
        return load->HelpEntrada;
    return Editor ? Editor->HelpEntrada : std::string();
}

void OpenHelpContext(int context)
{
    std::string page = context >= 1 && context <= 36 ? HelpTopicPage(context) : std::string();
    if (!page.empty())
        OpenHelpPage(page);
}

int HelpContextOfMenu(const QMenu* menu)
{
    if (const QAction* a = menu->activeAction()) {
        bool ok = false;
        int c = a->property("helpContext").toInt(&ok);
        if (ok && c > 0)
            return c;
    }
    return HelpContextOf(menu);
}

namespace {
// Goes with the dialog it was made a window of, should that dialog be deleted.
QPointer<THelpWindow> TheHelpWindow;

void OpenF1Page(int context)
{
    std::string page = HelpPageForF1(context, EditorHelpPage());
    if (!page.empty())
        OpenHelpPage(page);
}

class HelpKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(e)->key() != Qt::Key_F1 ||
            static_cast<QKeyEvent*>(e)->isAutoRepeat())
            return false;
        // An open menu has the keyboard: the page of its item or of the menu.
        if (auto* menu = qobject_cast<QMenu*>(o)) {
            OpenF1Page(HelpContextOfMenu(menu));
            return true;
        }
        QWidget* focus = QApplication::focusWidget();
        if (!focus || o != focus)
            return false;  // the focused widget's own event, once
        // A floating tool bar's window: that bar's page, whatever the editor shows.
        if (auto* form = qobject_cast<TMyCustomDockForm*>(focus->window())) {
            if (form->bar())
                OpenHelpContext(form->bar()->property("helpContext").toInt());
            return true;
        }
        OpenF1Page(HelpContextOf(focus));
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
    auto* buttons = new QHBoxLayout;
    auto button = [&](QPushButton*& b, const char* name, const char* text) {
        b = new QPushButton(text);
        b->setObjectName(name);
        b->setAutoDefault(false);
        buttons->addWidget(b);
    };
    button(BackButton, "BackButton", "&Back");
    button(ForwardButton, "ForwardButton", "&Forward");
    button(HomeButton, "HomeButton", "&Home");
    button(ContentsButton, "ContentsButton", "&Contents");
    buttons->addStretch(1);
    layout->addLayout(buttons);
    Browser = new QTextBrowser;
    Browser->setObjectName("Browser");
    Browser->setOpenLinks(true);
    Browser->setOpenExternalLinks(false);
    layout->addWidget(Browser);

    BackButton->setEnabled(false);
    ForwardButton->setEnabled(false);
    connect(BackButton, &QPushButton::clicked, Browser, &QTextBrowser::backward);
    connect(ForwardButton, &QPushButton::clicked, Browser, &QTextBrowser::forward);
    connect(Browser, &QTextBrowser::backwardAvailable, BackButton, &QPushButton::setEnabled);
    connect(Browser, &QTextBrowser::forwardAvailable, ForwardButton, &QPushButton::setEnabled);
    // Home: the page the help was opened at; Contents: the table of contents.
    connect(HomeButton, &QPushButton::clicked, this, [this] {
        if (!home_.empty())
            ShowPage(home_);
    });
    connect(ContentsButton, &QPushButton::clicked, this, [this] { ShowPage(kHelpContentsPage); });
}

bool THelpWindow::OpenAt(const std::string& page)
{
    if (!ShowPage(page))
        return false;
    home_ = page;
    return true;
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

QPoint BesidePoint(const QRect& dialog, const QSize& window, const QRect& screen)
{
    const auto within = [&](int v, int low, int size, int room) { return std::max(low, std::min(v, low + room - size)); };
    const int y = within(dialog.top(), screen.top(), window.height(), screen.height());
    const int x = within(dialog.left(), screen.left(), window.width(), screen.width());
    const QPoint sides[] = {{dialog.right() + 1, y},
                            {dialog.left() - window.width(), y},
                            {x, dialog.bottom() + 1},
                            {x, dialog.top() - window.height()}};
    for (const QPoint& p : sides)
        if (screen.contains(QRect(p, window)))
            return p;
    // No side has room: the side with the most, the window kept on the screen.
    const int right = screen.right() - dialog.right(), left = dialog.left() - screen.left();
    const int wanted = right >= left ? dialog.right() + 1 : dialog.left() - window.width();
    return {within(wanted, screen.left(), window.width(), screen.width()), y};
}

void PlaceBeside(QWidget* window, const QWidget* dialog)
{
    const QRect frame = dialog->frameGeometry(), inner = dialog->geometry();
    // A window not shown yet has no frame: it will have the dialog's.
    const QSize size = window->isVisible()
                           ? window->frameGeometry().size()
                           : window->size().grownBy(QMargins(inner.left() - frame.left(), inner.top() - frame.top(),
                                                             frame.right() - inner.right(),
                                                             frame.bottom() - inner.bottom()));
    const QScreen* screen = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen();
    if (screen)
        window->move(BesidePoint(frame, size, screen->availableGeometry()));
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
        static bool hooked = false;
        if (!hooked) {
            hooked = true;
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { delete TheHelpWindow.data(); });
        }
    }
    // A modal dialog blocks every window but its own: opened from one, the help window
    // becomes a window of that dialog so that it can be read, scrolled and closed;
    // opened with none, it is a window of its own again.
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == TheHelpWindow)
        modal = nullptr;
    const bool shown = TheHelpWindow->isVisible();
    const bool moved = TheHelpWindow->parentWidget() != modal;
    if (moved) {
        const QRect where = TheHelpWindow->geometry();
        TheHelpWindow->setParent(modal, Qt::Window);
        if (shown)
            TheHelpWindow->setGeometry(where);
    }
    // Beside the dialog, not over it; where the user put it once it is there, it stays.
    if (modal && (moved || !shown))
        PlaceBeside(TheHelpWindow, modal);
    TheHelpWindow->OpenAt(page);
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

std::function<void(const QUrl&)> UrlLauncher;

void OpenProductWebPage()
{
    const QUrl url(QString::fromLatin1(kProductWebPage));
    if (UrlLauncher)
        UrlLauncher(url);
    else
        QDesktopServices::openUrl(url);
}

void WireHelp(TMainWindow* w)
{
    InstallHelpKey();
    auto contents = [] { OpenHelpPage(kHelpContentsPage); };
    QObject::connect(w->Contents, &QAction::triggered, w, contents);
    QObject::connect(w->btHelp, &QAction::triggered, w, contents);
    QObject::connect(w->miVisiteSite, &QAction::triggered, w, &OpenProductWebPage);

    const std::pair<QObject*, int> contexts[] = {
        {w, 10},
        {w->AExplorer, 27},
        {w->PainelTexturas, 1},
        {w->MainMenu, 36},
        {w->MenuBar, 36},
        {w->File1, 3},
        {w->Edit, 4},
        {w->Renderer().MainRender, 6},
        {w->Show, 7},
        {w->ViewModes().N3DWindows1, 7},
        {w->MainOptions, 8},
        {w->Help1, 9},
        {w->FileBar, 35},
        {w->TreeMenu().PopupMenu, 27},
        {w->TreeMenu().miCreateNewVariation, 2},
        {w->TreeMenu().miProperties, 2},
        {w->EditBar, 26},
        {w->ZoomBar, 32},
        {w->tbZoom, 32},
        {w->EnvironmentBar, 33},
        {w->AmbientLightBar, 33},
        {w->DirectionalLightBar, 33},
        {w->TexturesMenu().GroupTexture, 21},
        {w->TexturesMenu().UngroupTexture, 21},
        {w->TexturesMenu().UngroupAll, 21},
        {w->TexturesMenu().SetOrder1, 21},
        {w->TexturesMenu().Info1, 22},
        {w->TexturesMenu().PopupPainelText, 1},
    };
    for (const auto& [o, c] : contexts)
        if (o)
            o->setProperty("helpContext", c);
}
