#include "shell/Help.h"

#include "editor/ui/Eg_area.h"
#include "editor/ui/Eg_ldimg.h"
#include "editor/ui/Eg_tela.h"
#include "model3d/ui/Visual3dStandIn.h"
#include "platform/ProgramFolder.h"
#include "shell/MainWindow.h"
#include "shell/OptionsCfg.h"
#include "shell/ShellTestSupport.h"
#include "shell/VariationDialog.h"
#include "shell/core/Config.h"
#include "textures/ui/CTextureInfo.h"
#include "textures/ui/Fmconvtext.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {
// The pages as the build puts them beside the executable.
fs::path BuiltHelp() { return ProgramFolder::ExecutableFolder().parent_path() / "bin" / "help"; }

std::string Read(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
}  // namespace

TEST(Help, TopicTableAndF1Choice)
{
    EXPECT_EQ(HelpTopicPage(27), "015_2_aircraft tab.htm");
    EXPECT_EQ(HelpTopicPage(35), "016_2_file toolbar.htm");
    for (int empty : {0, 5, 11, 15, 23, 25, 28, 30, 34, 37, -1})
        EXPECT_EQ(HelpTopicPage(empty), "") << empty;
    EXPECT_EQ(HelpPageForF1(27, ""), "015_2_aircraft tab.htm");
    EXPECT_EQ(HelpPageForF1(27, "ed_lapis.htm"), "ed_lapis.htm");
    EXPECT_EQ(HelpPageForF1(5, ""), "");
}

TEST(Help, EveryPageNamedExistsAndEveryLinkResolves)
{
    ASSERT_TRUE(fs::is_directory(BuiltHelp())) << BuiltHelp();
    std::set<std::string> named = {kHelpContentsPage, "ed_interface.htm", EditorPartPage(kEditorImageMenuContext)};
    for (int c = 1; c <= 36; ++c)
        if (!HelpTopicPage(c).empty())
            named.insert(HelpTopicPage(c));
    for (const std::string& p : named)
        EXPECT_TRUE(fs::is_regular_file(BuiltHelp() / p)) << p;

    QRegularExpression href("href=\"([^\"#]*)");
    int links = 0;
    for (const auto& e : fs::directory_iterator(BuiltHelp())) {
        if (e.path().extension() != ".htm")
            continue;
        QString text = QString::fromStdString(Read(e.path()));
        EXPECT_TRUE(text.contains("<title>")) << e.path();
        for (auto m = href.globalMatch(text); m.hasNext();) {
            QString target = QUrl::fromPercentEncoding(m.next().captured(1).toUtf8());
            ++links;
            EXPECT_TRUE(fs::is_regular_file(BuiltHelp() / target.toStdString())) << e.path() << " -> " << target.toStdString();
        }
    }
    EXPECT_GT(links, 40);
}

TEST(Help, F1OpensTheFocusedControlsPageAndContentsTheWelcomePage)
{
    ProgramFolderForTest program;
    Config = DefaultConfig();
    std::vector<std::string> opened;
    HelpLauncher = [&](const std::string& p) { opened.push_back(p); };
    {
        TMainWindow window(MainWindowOptions{0, 0});
        window.show();
        window.activateWindow();
        window.AExplorer->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), window.AExplorer);
        QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QApplication::sendEvent(window.AExplorer, &f1);
        EXPECT_EQ(opened, std::vector<std::string>{"015_2_aircraft tab.htm"});

        window.Contents->trigger();
        EXPECT_EQ(opened.back(), kHelpContentsPage);

        // A page of the options dialog: the context follows the page shown.
        TOptionsScreen d;
        d.show();
        d.TabCtrl->setCurrentIndex(2);
        d.activateWindow();
        d.TabCtrl->currentWidget()->setFocus();
        QApplication::processEvents();
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        QApplication::sendEvent(focus, &f1);
        EXPECT_EQ(opened.back(), "040_4_color_configurations.htm") << HelpContextOf(focus);
    }
    HelpLauncher = nullptr;
}

TEST(Help, TheHelpWindowShowsAPageByName)
{
    ProgramFolderForTest program;
    fs::copy(BuiltHelp(), program.dir / "help");
    THelpWindow w;
    EXPECT_FALSE(w.ShowPage("no such page.htm"));
    ASSERT_TRUE(w.ShowPage(kHelpContentsPage));
    EXPECT_TRUE(w.Browser->toPlainText().contains("TINTORA"));
    ASSERT_TRUE(w.ShowPage("015_2_aircraft tab.htm"));
    EXPECT_EQ(w.Browser->documentTitle(), "The Aircraft page");
}

namespace {

// A started main window (no splash) whose F1 pages are recorded.
class HelpKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Visual3dStandIn::Install({});
        Config = DefaultConfig();
        HelpLauncher = [this](const std::string& p) { opened.push_back(p); };
        window = std::make_unique<TMainWindow>(MainWindowOptions{0, 0});
        ASSERT_TRUE(window->FormCreate());
        window->show();
        Focus(window->AExplorer);
    }
    void TearDown() override
    {
        delete Editor;
        Editor = nullptr;
        window.reset();
        HelpLauncher = nullptr;
        SetVisual3dFactory({});
    }
    static void Focus(QWidget* w)
    {
        QApplication::setActiveWindow(w->window());
        w->window()->activateWindow();
        w->setFocus();
        QApplication::processEvents();
    }
    // F1 as the keyboard gives it: to the focused widget.
    std::string F1()
    {
        opened.clear();
        QWidget* target = QApplication::focusWidget();
        if (!target)
            target = QApplication::activeWindow();
        if (!target)
            return "(nothing to type into)";
        QTest::keyClick(target, Qt::Key_F1);
        return opened.empty() ? std::string() : opened.back();
    }

    ProgramFolderForTest program;
    MessageRecorder messages;
    std::unique_ptr<TMainWindow> window;
    std::vector<std::string> opened;
};

}  // namespace

TEST_F(HelpKeysTest, F1InThePaintEditorOpensTheChosenToolsPageAlsoFromTheMainWindow)
{
    Editor = new TEditor(window.get());
    window->WireEditor(*Editor);
    Editor->show();
    QApplication::processEvents();
    auto* pencil = Editor->findChild<QAbstractButton*>("BtPencil");
    ASSERT_TRUE(pencil);
    QTest::mouseClick(pencil, Qt::LeftButton);
    Focus(Editor->EdArea);
    ASSERT_TRUE(Editor->isAncestorOf(QApplication::focusWidget()));
    EXPECT_EQ(F1(), "ed_lapis.htm");
    // The editor's open Image menu has a page of its own, whatever the tool; its File
    // menu has none and opens the tool's.
    for (auto [menu, page] : {std::pair{Editor->MnImage, "ed_imagem.htm"}, {Editor->MnFile, "ed_lapis.htm"}}) {
        menu->popup(Editor->mapToGlobal(QPoint(10, 10)));
        QApplication::processEvents();
        opened.clear();
        QTest::keyClick(menu, Qt::Key_F1);
        EXPECT_EQ(opened, std::vector<std::string>{page}) << menu->objectName().toStdString();
        menu->hide();
    }
    // The editor's page comes first wherever else F1 is pressed, while the editor is open.
    Focus(window->AExplorer);
    EXPECT_EQ(F1(), "ed_lapis.htm");
    Editor->close();
    QApplication::processEvents();
    Focus(window->AExplorer);
    EXPECT_EQ(F1(), "015_2_aircraft tab.htm");
}

TEST_F(HelpKeysTest, TheEditBarsHelpButtonOpensTheContentsAndTheWebsiteItemTheBrowser)
{
    QWidget* button = window->EditBar->widgetForAction(window->btHelp);
    ASSERT_TRUE(button && button->isEnabled());
    opened.clear();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(opened, std::vector<std::string>{kHelpContentsPage});

    std::vector<QUrl> urls;
    UrlLauncher = [&](const QUrl& u) { urls.push_back(u); };
    window->miVisiteSite->trigger();
    UrlLauncher = nullptr;
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(urls[0].toString().toStdString(), kProductWebPage);
}

TEST_F(HelpKeysTest, F1OpensThePageOfEachPlaceThatHasOne)
{
    // A floating bar's window: the bar's page, on the window and on its slider; the
    // editor's page does not take part there.
    Editor = new TEditor(window.get());
    Editor->HelpEntrada = "ed_lapis.htm";
    window->Docking().FloatToolbar(kZoomBar, QRect(200, 200, 260, 40));
    TMyCustomDockForm* form = window->Docking().Form(kZoomBar);
    ASSERT_TRUE(form);
    Focus(form);
    EXPECT_EQ(F1(), "016_4_zoom toolbar.htm");
    Focus(window->tbZoom);
    ASSERT_EQ(QApplication::focusWidget(), window->tbZoom);
    EXPECT_EQ(F1(), "016_4_zoom toolbar.htm");
    Editor->HelpEntrada.clear();

    // The main window's own places.
    const std::pair<QWidget*, const char*> places[] = {
        {window->PainelTexturas, "015_1_textures_tab.htm"},
        {window->AmbientLightBar, "016_5_environment toolbar.htm"},
    };
    window->Tab->setCurrentIndex(1);
    for (const auto& [w, page] : places) {
        Focus(w);
        EXPECT_EQ(F1(), page) << w->objectName().toStdString();
    }

    // An open menu: its page.
    window->File1->popup(window->mapToGlobal(QPoint(10, 10)));
    QApplication::processEvents();
    opened.clear();
    QTest::keyClick(window->File1, Qt::Key_F1);
    EXPECT_EQ(opened, std::vector<std::string>{"014_2_file.htm"});
    window->File1->hide();

    // The dialogs.
    TNewVariationDlg variation(window.get());
    variation.show();
    Focus(variation.findChildren<QLineEdit*>().value(0));
    EXPECT_EQ(F1(), "050_3_creating_a_new_variation.htm");
    variation.hide();
    TTextureInfo info(window.get());
    info.show();
    Focus(&info);
    EXPECT_EQ(F1(), "022_1_Viewing Texture Information.htm");
}

// F1 on the pop-up menus, the dialogs that come from the editor and the texture save,
// and the 3D area: each opens the page of what it is.
TEST_F(HelpKeysTest, F1OnThePopUpMenusTheEditorsDialogsAndTheViewsOpensTheirPage)
{
    // An open pop-up menu, with nothing highlighted and with an item highlighted.
    const auto onMenu = [&](QMenu* menu, QAction* highlighted) {
        menu->popup(window->mapToGlobal(QPoint(40, 40)));
        QApplication::processEvents();
        if (highlighted)
            menu->setActiveAction(highlighted);
        opened.clear();
        QTest::keyClick(menu, Qt::Key_F1);
        menu->hide();
        QApplication::processEvents();
        return opened.empty() ? std::string() : opened.back();
    };
    // The tree's menu is told on the Aircraft page; walked with the arrow keys, each item
    // opens its own page where it has one.
    const TTreeMenu& tree = window->TreeMenu();
    QMenu* treeMenu = tree.PopupMenu;
    EXPECT_EQ(onMenu(treeMenu, nullptr), "015_2_aircraft tab.htm");
    const std::string aircraft = "015_2_aircraft tab.htm", variation = "050_3_creating_a_new_variation.htm";
    const std::map<QAction*, std::string> pages = {
        {tree.miReloadAircraft, aircraft}, {tree.miCreateNewVariation, variation}, {tree.miDeleteVariation, aircraft},
        {tree.miProperties, variation},    {tree.RefreshList1, aircraft},          {tree.ExpandTree, aircraft},
        {tree.miEditTexturePart, aircraft}};
    for (QAction* item : treeMenu->actions())
        item->setEnabled(true);
    treeMenu->popup(window->mapToGlobal(QPoint(40, 40)));
    QApplication::processEvents();
    std::set<QAction*> visited;
    for (size_t step = 0; step < pages.size(); ++step) {
        QTest::keyClick(treeMenu, Qt::Key_Down);
        QAction* item = treeMenu->activeAction();
        ASSERT_TRUE(pages.count(item)) << step;
        opened.clear();
        QTest::keyClick(treeMenu, Qt::Key_F1);
        EXPECT_EQ(opened, std::vector<std::string>{pages.at(item)}) << item->text().toStdString();
        visited.insert(item);
    }
    EXPECT_EQ(visited.size(), pages.size());
    treeMenu->hide();
    QApplication::processEvents();
    EXPECT_EQ(onMenu(window->TexturesMenu().PopupPainelText, nullptr), "015_1_textures_tab.htm");
    EXPECT_EQ(onMenu(window->TexturesMenu().PopupPainelText, window->TexturesMenu().GroupTexture), "023_1_Grouping For Editing.htm");
    EXPECT_EQ(onMenu(window->TexturesMenu().PopupPainelText, window->TexturesMenu().Info1), "022_1_Viewing Texture Information.htm");

    // The 3D area: the main window's page.
    Focus(window->Painel1());
    EXPECT_EQ(F1(), "012_1_Basic Layout and operation.htm");

    // The format dialog of a save: the page on the formats a texture is saved in.
    TFmConvTexture format(window.get());
    format.show();
    Focus(&format);
    EXPECT_EQ(F1(), "040_3_texture_configurations.htm");
    format.hide();

    // The editor's Colors dialog, shown modally from a swatch, and the Load Image window.
    Editor = new TEditor(window.get());
    window->WireEditor(*Editor);
    Editor->show();
    QApplication::processEvents();
    const std::string editorPage = Editor->HelpEntrada;
    ASSERT_EQ(editorPage, "ed_lapis.htm");
    std::string inColors;
    QTimer::singleShot(0, [&] {
        QWidget* d = QApplication::activeModalWidget();
        if (!d)
            return;
        Focus(d);
        inColors = F1();
        static_cast<QDialog*>(d)->reject();
    });
    QTest::mouseDClick(Editor->PnCorFrente, Qt::LeftButton);
    EXPECT_EQ(inColors, "ed_selecao_cores.htm");
    EXPECT_EQ(Editor->HelpEntrada, editorPage) << "the editor's page is back after the dialog";

    // The Load Image window has its tool's page, whatever the editor's tool.
    TEdLoadImage load(Editor);
    load.show();
    Focus(&load);
    EXPECT_EQ(F1(), "ed_interface.htm");
    QTest::mouseClick(load.BtZoom, Qt::LeftButton);
    Focus(&load);
    EXPECT_EQ(F1(), "ed_zoom.htm");
    load.hide();
}

// The help window that F1 opens from a modal dialog can be used while the dialog stays
// open: its buttons answer the mouse, and it closes; the dialog goes on.
TEST_F(HelpKeysTest, TheHelpWindowOpenedFromAModalDialogCanBeUsedAndClosed)
{
    fs::copy(BuiltHelp(), program.dir / "help");
    HelpLauncher = nullptr;
    const auto helpWindow = [] {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* h = qobject_cast<THelpWindow*>(w); h && h->isVisible())
                return h;
        return static_cast<THelpWindow*>(nullptr);
    };
    TOptionsScreen options(window.get());
    std::string shown, afterContents;
    bool closed = false, dialogStillOpen = false;
    QTimer::singleShot(0, [&] {
        Focus(options.edFsPath);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        QApplication::processEvents();
        THelpWindow* help = helpWindow();
        if (!help) {
            options.reject();
            return;
        }
        shown = help->Browser->documentTitle().toStdString();
        // Through the window system, as a real click comes, so that a blocked window drops it.
        QTest::mouseClick(help->windowHandle(), Qt::LeftButton, {},
                          help->ContentsButton->mapTo(help, help->ContentsButton->rect().center()));
        QApplication::processEvents();
        afterContents = help->Browser->documentTitle().toStdString();
        QTest::keyClick(help->windowHandle(), Qt::Key_Escape);  // a dialog's own close key
        QApplication::processEvents();
        closed = !help->isVisible();
        dialogStillOpen = options.isVisible();
        options.reject();
    });
    options.exec();
    EXPECT_EQ(shown, "Options: General");
    EXPECT_EQ(afterContents, "Welcome") << "the help window answers the mouse";
    EXPECT_TRUE(closed);
    EXPECT_TRUE(dialogStillOpen);

    // Opened again with no dialog open, it is a window of its own.
    OpenHelpPage(kHelpContentsPage);
    THelpWindow* help = helpWindow();
    ASSERT_TRUE(help);
    EXPECT_TRUE(help->isWindow());
    EXPECT_EQ(help->parentWidget(), nullptr);
    help->close();
}

// The help window opened from a modal dialog shows beside it, on the side with room;
// when no side has room it still shows on the screen.
TEST_F(HelpKeysTest, TheHelpWindowFromAModalDialogOpensBesideIt)
{
    fs::copy(BuiltHelp(), program.dir / "help");
    HelpLauncher = nullptr;
    OpenHelpPage(kHelpContentsPage);
    THelpWindow* help = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* h = qobject_cast<THelpWindow*>(w))
            help = h;
    ASSERT_TRUE(help);
    help->resize(300, 200);
    help->close();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();

    QDialog dialog(window.get());
    dialog.setProperty("helpContext", 27);
    auto* field = new QLineEdit(&dialog);
    dialog.setWindowModality(Qt::ApplicationModal);
    const auto f1 = [&](const QRect& where) {
        help->close();
        dialog.setGeometry(where);
        dialog.show();
        Focus(field);
        QTest::keyClick(field, Qt::Key_F1);
        QApplication::processEvents();
        EXPECT_TRUE(help->isVisible());
        EXPECT_EQ(help->parentWidget(), &dialog);
        EXPECT_EQ(help->Browser->documentTitle(), "The Aircraft page");
        EXPECT_TRUE(screen.contains(help->frameGeometry())) << "on the screen";
        return help->frameGeometry();
    };
    const int narrow = screen.width() - help->width() - 40;  // no narrower than its buttons
    // Room on the right only, then on the left only, then below only.
    QRect shown = f1(QRect(screen.left() + 10, screen.top() + 30, narrow, 150));
    EXPECT_FALSE(shown.intersects(dialog.frameGeometry()));
    EXPECT_EQ(shown.left(), dialog.frameGeometry().right() + 1);
    shown = f1(QRect(screen.right() - narrow - 10, screen.top() + 30, narrow, 150));
    EXPECT_FALSE(shown.intersects(dialog.frameGeometry()));
    EXPECT_EQ(shown.right(), dialog.frameGeometry().left() - 1);
    shown = f1(QRect(screen.left() + 10, screen.top() + 10, screen.width() - 20, screen.height() - help->height() - 40));
    EXPECT_FALSE(shown.intersects(dialog.frameGeometry()));
    // Moved by the user while the dialog is open, it stays where it was put.
    help->move(help->pos() + QPoint(5, 5));
    const QPoint put = help->pos();
    QTest::keyClick(field, Qt::Key_F1);
    QApplication::processEvents();
    EXPECT_EQ(help->pos(), put);
    // No side has room: shown all the same, on the screen.
    f1(screen.adjusted(10, 10, -10, -10));
    help->close();
    dialog.hide();
}

// The title bar and the task bar show the program's icon, on the main window and on the
// windows it opens.
TEST_F(HelpKeysTest, TheWindowsShowTheProgramsIcon)
{
    for (const QIcon& icon : {window->windowIcon(), TEditor(window.get()).windowIcon()}) {
        ASSERT_FALSE(icon.isNull());
        const QImage picture = icon.pixmap(32, 32).toImage();
        ASSERT_EQ(picture.size(), QSize(32, 32));
        int drawn = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                drawn += qAlpha(picture.pixel(x, y)) > 0 ? 1 : 0;
        EXPECT_GT(drawn, 200) << "the picture is drawn, not empty";
    }
}

// Each page of the options dialog, chosen by a click on its tab, opens its own page,
// wherever the focus went.
TEST_F(HelpKeysTest, F1OnEachPageOfTheOptionsOpensThatPagesHelp)
{
    TOptionsScreen options(window.get());
    options.show();
    Focus(options.edFsPath);
    const char* const pages[] = {"040_2_general_configurations.htm", "040_3_texture_configurations.htm",
                                 "040_4_color_configurations.htm", "040_5_texture_editor_configurations.htm"};
    for (int page : {3, 1, 2, 0, 3}) {
        QTabBar* tabs = options.TabCtrl->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(page).center());
        QApplication::processEvents();
        ASSERT_EQ(options.TabCtrl->currentIndex(), page);
        EXPECT_EQ(F1(), pages[page]) << options.TabCtrl->tabText(page).toStdString() << ", the focus on "
                                     << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                                                     : "nothing");
    }
}

TEST(Help, TheHelpWindowGoesBackForwardHomeAndToTheContents)
{
    ProgramFolderForTest program;
    fs::copy(BuiltHelp(), program.dir / "help");
    THelpWindow w;
    ASSERT_TRUE(w.OpenAt("015_2_aircraft tab.htm"));
    EXPECT_FALSE(w.BackButton->isEnabled());
    ASSERT_TRUE(w.ShowPage("014_2_file.htm"));
    ASSERT_TRUE(w.BackButton->isEnabled());
    QTest::mouseClick(w.BackButton, Qt::LeftButton);
    EXPECT_EQ(w.Browser->documentTitle(), "The Aircraft page");
    ASSERT_TRUE(w.ForwardButton->isEnabled());
    QTest::mouseClick(w.ForwardButton, Qt::LeftButton);
    EXPECT_EQ(w.Browser->documentTitle(), "The File menu");
    QTest::mouseClick(w.ContentsButton, Qt::LeftButton);
    EXPECT_EQ(w.Browser->documentTitle(), "Welcome");
    QTest::mouseClick(w.HomeButton, Qt::LeftButton);
    EXPECT_EQ(w.Browser->documentTitle(), "The Aircraft page");
}
