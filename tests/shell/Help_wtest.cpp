#include "shell/Help.h"

#include "platform/ProgramFolder.h"
#include "shell/MainWindow.h"
#include "shell/OptionsCfg.h"
#include "shell/ShellTestSupport.h"
#include "shell/core/Config.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QUrl>
#include <gtest/gtest.h>

#include <fstream>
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
    std::set<std::string> named = {kHelpContentsPage, "ed_interface.htm"};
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
