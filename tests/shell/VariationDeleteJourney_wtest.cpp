// Deleting a variation through the tree's menu, as the user does it, on the demo aircraft
// in both layouts: the base variation reads its textures from the plain "texture"
// folder, and the repaint ships only its fuselage, taking every other texture from that
// folder through the lookup. Whichever variation goes, the one left opens again with
// every texture found.

#include "Journey.h"
#include "TreeMenuSupport.h"

#include "fixtures/AircraftTree.h"
#include "model3d/ui/SceneViews.h"
#include "shell/AircraftTree.h"
#include "shell/MainWindow.h"
#include "shell/VariationsCommands.h"
#include "shell/core/AircraftInfo.h"
#include "textures/Bmpdxt.h"
#include "textures/TextureTable.h"

#include <QAction>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>

namespace fs = std::filesystem;
using journey::Journey;

namespace {

const char* const kShared[] = {"demo_fuselage_l.bmp", "demo_wings.bmp", "demo_tail.bmp", "demo_prop.bmp"};

journey::JourneyCase RepaintOfTheFuselageOnly(bool newer)
{
    journey::JourneyCase c = journey::DxtBmpCase("DXT1", kKindDxt1, newer);
    c.arrange = [](const fs::path& aircraft, const fs::path&) {
        for (const char* name : kShared)
            fs::remove(aircraft / "texture.1" / name);
    };
    return c;
}

QTreeWidgetItem* NodeOfSection(TMainWindow& w, const std::string& section)
{
    return TreeNodeWhere(w, [&](const CAircraftInfo& e) { return e.Section == section; });
}

// The tree menu's Delete Variation on the node of `section`, the question answered Yes;
// the messages it showed.
std::vector<RecordedMessage> DeleteFromTree(Journey& j, const std::string& section)
{
    QTreeWidgetItem* node = NodeOfSection(j.Window(), section);
    EXPECT_NE(node, nullptr) << section;
    if (!node)
        return {};
    j.Window().AExplorer->setCurrentItem(node);
    DeleteCurrentFromTree(j.Window(), j.Messages());
    return j.TakeMessages();
}

std::string Question(const std::vector<RecordedMessage>& shown)
{
    for (const RecordedMessage& m : shown)
        if (m.request.text.find(kDeleteQuestion) == 0)
            return m.request.text;
    ADD_FAILURE() << "no delete question";
    return {};
}

bool Told(const std::vector<RecordedMessage>& shown, const std::string& text)
{
    return std::any_of(shown.begin(), shown.end(),
                       [&](const RecordedMessage& m) { return m.request.text.find(text) == 0; });
}

bool SameFolder(const fs::path& a, const fs::path& b)
{
    std::error_code ec;
    return fs::equivalent(a, b, ec);
}

// The textures of the open aircraft, slot by slot: the file the lookup found and read,
// or empty for one that was not.
std::vector<fs::path> OpenTextures()
{
    std::vector<fs::path> found;
    for (int s = 0; s < AircraftTextures.TextureCount(); ++s) {
        const TextureSlot* slot = AircraftTextures.Slot(s);
        if (s != AircraftTextures.EnvSlot() && slot)
            found.push_back(slot->Failed ? fs::path() : fs::path(slot->FileName));
    }
    return found;
}

int Found(const std::vector<fs::path>& files)
{
    return int(std::count_if(files.begin(), files.end(), [](const fs::path& f) { return !f.empty(); }));
}

TEST(VariationDeleteJourney, TheBaseFolderStaysWhileTheRepaintReadsFromIt)
{
    for (const bool newer : {true, false}) {
        SCOPED_TRACE(newer ? "newer layout" : "older layout");
        Journey j(RepaintOfTheFuselageOnly(newer));
        const fs::path base = j.TextureFolder(0), repaint = j.TextureFolder(1);
        const auto baseFiles = fixtures::FilesBelow(base);
        const std::string kept = AircraftEntry(AircraftList.get(), AircraftIndexOf(NodeOfSection(j.Window(), "FLTSIM.1")))->Title;
        // The repaint as it opens before the delete: the five textures of its model found.
        ASSERT_TRUE(j.OpenVariation(1));
        const std::vector<fs::path> before = OpenTextures();
        ASSERT_EQ(Found(before), 5);
        j.CloseAircraft(mrNo);

        // [fltsim.0] reads everything from "texture"; the repaint reads four of its five
        // textures from there too.
        const std::vector<RecordedMessage> shown = DeleteFromTree(j, "FLTSIM.0");
        const std::string question = Question(shown);
        EXPECT_NE(question.find("Its texture folder \"" + base.string() + "\" stays"), std::string::npos) << question;
        EXPECT_NE(question.find("\"" + kept + "\""), std::string::npos) << question;
        EXPECT_TRUE(Told(shown, kDeletedText));
        EXPECT_EQ(fixtures::FilesBelow(base), baseFiles) << "the base folder stays byte for byte";
        const auto left = fixtures::SimulatorVariations(j.AircraftFolder() / "aircraft.cfg");
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left[0].title, kept);

        // The repaint, opened again, finds every texture: its own and the base folder's.
        ASSERT_TRUE(j.OpenVariation(0));
        EXPECT_EQ(OpenTextures(), before) << "every texture from the same file";
        // The model's names of the shared textures (the propeller's is ".dds", its file ".bmp").
        for (const char* name : {"demo_fuselage_L.bmp", "demo_wings.bmp", "demo_tail.bmp", "demo_prop.dds"})
            EXPECT_TRUE(SameFolder(FindTexture(AircraftTextures.Lookup(), name).parent_path(), base)) << name;
        EXPECT_TRUE(SameFolder(j.FoundFile().parent_path(), repaint));
        for (const RecordedMessage& m : j.TakeMessages())
            EXPECT_EQ(m.request.text.find("not found"), std::string::npos) << m.request.text;
    }
}

TEST(VariationDeleteJourney, TheRepaintsOwnFolderGoesAndTheBaseFolderStays)
{
    Journey j(RepaintOfTheFuselageOnly(true));
    const fs::path base = j.TextureFolder(0), repaint = j.TextureFolder(1);
    const auto baseFiles = fixtures::FilesBelow(base);
    const std::vector<RecordedMessage> shown = DeleteFromTree(j, "FLTSIM.1");
    const std::string question = Question(shown);
    EXPECT_NE(question.find("Its texture folder \"" + repaint.string() + "\" is deleted with it."), std::string::npos)
        << question;
    EXPECT_TRUE(Told(shown, kDeletedText));
    EXPECT_FALSE(fs::exists(repaint));
    EXPECT_EQ(fixtures::FilesBelow(base), baseFiles);
    ASSERT_TRUE(j.OpenVariation(0));
    EXPECT_EQ(Found(OpenTextures()), 5);
}

}  // namespace
