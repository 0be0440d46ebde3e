#include "shell/MainWindowCatalogue.h"

#include "ShellTestSupport.h"
#include "fixtures/AircraftTree.h"
#include "model3d/ui/Visual3dStandIn.h"
#include "shell/AircraftTree.h"
#include "shell/core/Config.h"
#include "shell/MainWindow.h"

#include <QAction>
#include <QMenu>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class MainWindowCatalogueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ShellHooks = {};
        AircraftOpen = false;
        Visual3dStandIn::Install({});
        Config = DefaultConfig();
        jet = dir / "fs9" / "Aircraft" / "Jet";
        fixtures::WriteStockAircraft(jet, fixtures::MakeStockAircraft("Jet", 2));
        Config.FsPath = (dir / "fs9").string();
        window = std::make_unique<TMainWindow>(MainWindowOptions{0, 0});
    }
    void TearDown() override
    {
        window.reset();
        SetVisual3dFactory({});
        ShellHooks = {};
        AircraftOpen = false;
        FreeAircraftList();
    }
    QTreeWidgetItem* Variation(int i) { return window->AExplorer->topLevelItem(0)->child(i); }

    ProgramFolderForTest folder;
    MessageRecorder messages;
    TempDir dir;
    fs::path jet;
    std::unique_ptr<TMainWindow> window;
};

TEST_F(MainWindowCatalogueTest, RefreshListRescans)
{
    window->RefreshList1->trigger();
    ASSERT_EQ(window->AExplorer->topLevelItemCount(), 1);
    EXPECT_EQ(window->AExplorer->topLevelItem(0)->text(0), "Demo Aircraft Co. Demo Jet");
    EXPECT_EQ(window->AExplorer->topLevelItem(0)->childCount(), 2);
}

TEST_F(MainWindowCatalogueTest, DeleteClosesTheOpenAircraftFirst)
{
    window->RefreshList1->trigger();
    window->AExplorer->setCurrentItem(Variation(1));  // Tintora Express: texture.1
    AircraftOpen = true;
    window->EditorTexturesChanged = [] { return true; };

    // The close of the open aircraft asks about its changes; Cancel keeps it open, and
    // nothing is deleted.
    messages.answers = {mrYes, mrCancel};
    window->miDeleteVariation->trigger();
    EXPECT_EQ(messages.Count("The aircraft was modified!"), 1);
    EXPECT_TRUE(AircraftOpen);
    EXPECT_TRUE(fs::exists(jet / "texture.1"));
    EXPECT_EQ(window->AExplorer->topLevelItem(0)->childCount(), 2);

    AircraftOpen = false;
    window->EditorTexturesChanged = nullptr;
    window->Save->setEnabled(true);
    messages.answers = {mrYes};
    window->miDeleteVariation->trigger();
    EXPECT_FALSE(fs::exists(jet / "texture.1"));
    EXPECT_EQ(messages.Count("Variation deleted."), 1);
    EXPECT_EQ(window->windowTitle(), "Tintora");
    EXPECT_FALSE(window->Save->isEnabled());
    EXPECT_EQ(window->AExplorer->topLevelItem(0)->childCount(), 1);
}

// Deleting the first variation through the tree menu: the next one takes its number,
// so the aircraft stays in the tree (and in the simulator, which stops at a gap).
TEST_F(MainWindowCatalogueTest, DeletingTheFirstVariationKeepsTheAircraft)
{
    window->RefreshList1->trigger();
    QTreeWidgetItem* first = Variation(0);
    const QString kept = Variation(1)->text(0);
    window->AExplorer->setCurrentItem(first);
    messages.answers = {mrYes};
    window->miDeleteVariation->trigger();
    EXPECT_EQ(messages.Count("Variation deleted."), 1);
    ASSERT_EQ(window->AExplorer->topLevelItemCount(), 1);
    ASSERT_EQ(window->AExplorer->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(Variation(0)->text(0), kept);
    const std::string cfg = fixtures::ReadFile(jet / "aircraft.cfg");
    EXPECT_NE(cfg.find("[fltsim.0]"), std::string::npos);
    EXPECT_EQ(cfg.find("[fltsim.1]"), std::string::npos);
}

}  // namespace
