#include "shell/MainWindowTreeMenu.h"

#include "shell/MainWindow.h"
#include "shell/ShellTestSupport.h"
#include "shell/core/Config.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

TEST(TreeMenu, EnableTableSetsEveryItemInBothLayouts)
{
    using Row = std::array<bool, tmTreeItemCount>;
    //          create properties delete reload refresh expand
    EXPECT_EQ(TreeMenuEnables(true, 0), (Row{false, false, false, false, false, true}));
    EXPECT_EQ(TreeMenuEnables(true, 1), (Row{true, false, false, false, true, true}));
    EXPECT_EQ(TreeMenuEnables(true, 2), (Row{false, true, true, true, false, false}));
    EXPECT_EQ(TreeMenuEnables(false, 0), (Row{true, false, false, false, true, true}));
    EXPECT_EQ(TreeMenuEnables(false, 1), (Row{false, true, true, true, true, false}));
}

namespace {

class TreeMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Config = DefaultConfig();
        Config.FsxLayout = 1;
        TreeMenuPresenter = [this](QMenu*, const QPoint&) { ++shown; };
        window = std::make_unique<TMainWindow>(MainWindowOptions{0, 0});
        tree = window->AExplorer;
        tree->clear();
        root = new QTreeWidgetItem(tree, QStringList{"Airplanes"});
        aircraft = new QTreeWidgetItem(root, QStringList{"Jet"});
        variation = new QTreeWidgetItem(aircraft, QStringList{"Blue"});
        window->resize(800, 600);
        window->show();
        tree->expandAll();
        tree->collapseItem(aircraft);
    }
    void TearDown() override
    {
        window.reset();
        TreeMenuPresenter = nullptr;
    }
    QPoint At(QTreeWidgetItem* n) { return tree->visualItemRect(n).center(); }
    std::vector<bool> States()
    {
        std::vector<bool> s;
        const TTreeMenu& m = window->TreeMenu();
        for (QAction* a : {m.miCreateNewVariation, m.miProperties, m.miDeleteVariation, m.miReloadAircraft,
                           m.RefreshList1, m.ExpandTree})
            s.push_back(a->isEnabled());
        return s;
    }

    ProgramFolderForTest program;
    MessageRecorder boxes;
    std::unique_ptr<TMainWindow> window;
    QTreeWidget* tree = nullptr;
    QTreeWidgetItem *root = nullptr, *aircraft = nullptr, *variation = nullptr;
    int shown = 0;
};

}  // namespace

TEST_F(TreeMenuTest, RightClickSelectsTheNodeAndShowsItsItems)
{
    window->AExplorerMouseDown(Qt::RightButton, At(aircraft));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(tree->currentItem(), aircraft);
    EXPECT_EQ(States(), (std::vector<bool>{true, false, false, false, true, true}));
    EXPECT_EQ(window->TreeMenu().ExpandTree->text(), "E&xpand");

    window->TreeMenu().ExpandTree->trigger();  // with all its children
    EXPECT_TRUE(aircraft->isExpanded());
    window->AExplorerMouseDown(Qt::RightButton, At(variation));
    EXPECT_EQ(States(), (std::vector<bool>{false, true, true, true, false, false}));
    EXPECT_FALSE(window->TreeMenu().miEditTexturePart->isEnabled());

    window->AExplorerMouseDown(Qt::RightButton, At(aircraft));
    EXPECT_EQ(window->TreeMenu().ExpandTree->text(), "Co&llapse");

    // Empty space, the left button, or while a texture is edited: no menu.
    shown = 0;
    window->AExplorerMouseDown(Qt::RightButton, QPoint(5, tree->viewport()->height() - 3));
    window->AExplorerMouseDown(Qt::LeftButton, At(root));
    ASSERT_TRUE(SimulateEditing(*window, true));
    window->AExplorerMouseDown(Qt::RightButton, At(root));
    EXPECT_EQ(shown, 0);
}

TEST_F(TreeMenuTest, LayoutSwitchLeavesNoStaleState)
{
    window->AExplorerMouseDown(Qt::RightButton, At(root));  // newer layout, top: Refresh List off
    EXPECT_FALSE(window->TreeMenu().RefreshList1->isEnabled());
    Config.FsxLayout = 0;
    window->AExplorerMouseDown(Qt::RightButton, At(aircraft));
    EXPECT_TRUE(window->TreeMenu().RefreshList1->isEnabled());
}

TEST_F(TreeMenuTest, MenuKeyAndShortcutsWorkOnTheSelectedNode)
{
    tree->setCurrentItem(variation);
    tree->setFocus();
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(0, 0), tree->mapToGlobal(QPoint(0, 0)));
    QApplication::sendEvent(tree, &key);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(tree->currentItem(), variation);
    // A right click reaches the viewport as a context-menu request of the mouse.
    QContextMenuEvent click(QContextMenuEvent::Mouse, At(root), tree->viewport()->mapToGlobal(At(root)));
    QApplication::sendEvent(tree->viewport(), &click);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(tree->currentItem(), root);

    // The tree carries the menu's shortcuts while it has the focus.
    QList<QAction*> own = tree->actions();
    EXPECT_TRUE(own.contains(window->TreeMenu().miProperties));
    EXPECT_TRUE(own.contains(window->TreeMenu().miReloadAircraft));
    EXPECT_TRUE(own.contains(window->TreeMenu().RefreshList1));
    EXPECT_EQ(window->TreeMenu().miProperties->shortcut(), QKeySequence(Qt::Key_F8));
    EXPECT_EQ(window->TreeMenu().miProperties->shortcutContext(), Qt::WidgetWithChildrenShortcut);
    // F8's state follows the selected node, also without the menu.
    tree->setCurrentItem(aircraft);
    EXPECT_FALSE(window->TreeMenu().miProperties->isEnabled());
    tree->setCurrentItem(variation);
    EXPECT_TRUE(window->TreeMenu().miProperties->isEnabled());
}

// While a texture is out in the editor the tree's commands rest (their shortcuts with
// them), and so do Day and Night; a node chosen meanwhile gives its items their states
// once the edit is over.
TEST_F(TreeMenuTest, WhileATextureIsOutTheCommandsItForbidsRest)
{
    tree->setCurrentItem(aircraft);
    ASSERT_TRUE(window->TreeMenu().RefreshList1->isEnabled());
    ASSERT_TRUE(window->TreeMenu().ExpandTree->isEnabled());
    ASSERT_TRUE(SimulateEditing(*window, true));
    const std::vector<bool> resting(6, false);
    EXPECT_EQ(States(), resting);
    for (QAction* a : {window->tbDay, window->tbNight, window->btCreateNewVariation})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    window->TreeMenu().ExpandTree->trigger();
    EXPECT_FALSE(aircraft->isExpanded());
    tree->setCurrentItem(variation);
    EXPECT_EQ(States(), resting);

    ASSERT_TRUE(SimulateEditing(*window, false));
    EXPECT_EQ(States(), (std::vector<bool>{false, true, true, true, false, false}));
    EXPECT_TRUE(window->tbDay->isEnabled());
    EXPECT_TRUE(window->tbNight->isEnabled());
}
