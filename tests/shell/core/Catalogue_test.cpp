/*
 * Tests for the aircraft catalogue scan. Each fixture test builds a simulator folder of settings
 * files and directory links under a temporary folder, scans it with AircraftCatalogue, and checks
 * the tree through Dump and single entries through Find. In the tests, a true first constructor
 * flag gives the two-root newer layout and a true second flag writes the log file. SetUp points
 * the program folder into the temporary folder, so the log starts absent in each test. The free
 * tests check the section-number and UTF-8 helpers on their own.
 */
#include "shell/core/Catalogue.h"
#include "support/TestProgramFolder.h"

#include "fixtures/AircraftTree.h"
#include "platform/AtomicFile.h"
#include "platform/DebugLog.h"
#include "platform/ProgramFolder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <map>
#include <mutex>

namespace fs = std::filesystem;
using fixtures::CfgSection;
using fixtures::CfgText;
using fixtures::WriteFile;

namespace {

// "text" or "text(index)" per node, children in braces, for whole-tree comparisons.
std::string Dump(const std::vector<CatalogueNode>& nodes)
{
    // Builds the text by recursion, one level per pair of braces: a node "Piper Cub" with one
    // child "Default" of index 3 gives "Piper Cub{Default(3)}", and siblings are joined by one
    // space.
    std::string out;
    for (const auto& n : nodes) {
        if (!out.empty())
            out += " ";
        out += n.Text;
        // A node with a negative index, such as a root or an aircraft heading, prints its text
        // alone; only entries carry an index.
        if (n.Index >= 0)
            out += "(" + std::to_string(n.Index) + ")";
        if (!n.Children.empty())
            out += "{" + Dump(n.Children) + "}";
    }
    return out;
}

// Returns the first entry with exactly this title, or null when there is none, which the tests use
// to check that something was left out.
const CAircraftInfo* Find(const CatalogueResult& r, const std::string& title)
{
    for (const auto& e : r.List)
        if (e->Title == title)
            return e.get();
    return nullptr;
}

class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The log file is written in the program folder, so each test gets a fresh one inside its
        // own temporary folder.
        ProgramFolder::Override(dir / "prog");
        fs::create_directories(dir / "prog");
    }
    // Restores the shared test program folder, so later tests do not write into a folder that is
    // about to be deleted.
    void TearDown() override { UseTestProgramFolder(); }

    // An older-layout simulator with the cases of interest.
    fs::path OlderSimulator()
    {
        fs::path air = dir / "fs9" / "Aircraft";
        // Three stock variations give entries 5 to 7 in the walk, under the stock maker "Demo
        // Aircraft Co.".
        fixtures::WriteStockAircraft(air / "Jet", fixtures::MakeStockAircraft("Demo Jet", 3));
        // A tab in ui_variation cuts the text, so the tree shows "Blue". A section without
        // ui_variation, or with an empty one, shows as "Default". A missing manufacturer shows as
        // "Unspecified". The non-numeric "fltsim.x" is still listed.
        WriteFile(air / "beech" / "aircraft.cfg",
                  CfgText({{"fltsim.0", {{"title", "Baron Red"}, {"ui_type", "Baron 58"}, {"ui_variation", "Blue\tTail"}}},
                           {"fltsim.1", {{"title", "Baron Blue"}}},
                           {"fltsim.x", {{"title", "Baron X"}, {"ui_variation", ""}}}}));
        // The upper-case "FLTSIM.0" is still a variation. The manufacturer is cut at the tab to
        // "Piper". The untitled fltsim.2 is not listed but still raises the next number.
        WriteFile(air / "Cub" / "aircraft.cfg",
                  CfgText({{"FLTSIM.0", {{"title", "Cub"}, {"ui_manufacturer", "Piper\tInc"}}},
                           {"fltsim.2", {{"ui_variation", "untitled"}}},
                           {"General", {{"title", "not a variation"}}}}));
        // A sim.cfg beside an aircraft.cfg is read as a file of its own and gets its own node,
        // "Piper Cub sim".
        WriteFile(air / "Cub" / "sim.cfg", CfgText({{"fltsim.0", {{"title", "Cub sim"}, {"ui_manufacturer", "Piper"}}}}));
        // Its fltsim.0 has no title, so neither of its sections is listed, not even the titled
        // fltsim.1.
        WriteFile(air / "NoTitle" / "aircraft.cfg", CfgText({{"fltsim.0", {{"ui_type", "ghost"}}}, {"fltsim.1", {{"title", "t"}}}}));
        // The upper-case RECYCLED folder is never walked ("Binned" is absent). The mixed-case
        // Recycled folder below is walked to any depth, and its Aircraft.CFG is read despite the
        // case of its name.
        WriteFile(air / "RECYCLED" / "aircraft.cfg", CfgText({{"fltsim.0", {{"title", "Binned"}}}}));
        WriteFile(air / "Recycled" / "Deep" / "er" / "Aircraft.CFG",
                  CfgText({{"fltsim.0", {{"title", "Rescued"}, {"ui_manufacturer", "Zeta"}, {"ui_type", "Z"}}}}));
        // A link from deep inside back up to the aircraft folder: the scan must finish and still
        // list each of the nine entries once.
        fs::create_directory_symlink(air, air / "Recycled" / "loop");
        return dir / "fs9";
    }

    TempDir dir;
};

TEST_F(CatalogueTest, OlderLayoutTreeTextsLevelsAndSort)
{
    // Roots and children are ordered by text, not by walk index. "Demo Aircraft Co. Demo Jet"
    // comes first with indices 5 to 7, and its children run Blue Sky(7), Demo Air(5), Tintora
    // Express(6).
    CatalogueResult r = AircraftCatalogue(false, false).Scan(OlderSimulator());
    // Walk order (indices): beech, Cub (aircraft.cfg, sim.cfg), Jet, NoTitle, Recycled.
    EXPECT_EQ(Dump(r.Roots),
              "Demo Aircraft Co. Demo Jet{Blue Sky(7) Demo Air(5) Tintora Express(6)} "
              "Piper Cub{Default(3)} Piper Cub sim{Default(4)} "
              "Unspecified Baron 58{Blue(0) Default(1) Default(2)} "
              "Zeta Z{Default(8)}");
    // Three jet, three Baron, Cub, Cub sim and Rescued make nine; every entry gets the text of its
    // tree node.
    ASSERT_EQ(r.List.size(), 9u);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(r.List[static_cast<size_t>(i)]->NodeText.empty(), false);
}

TEST_F(CatalogueTest, EntriesCarryPathsNumbersAndKeys)
{
    fs::path sim = OlderSimulator();
    CatalogueResult r = AircraftCatalogue(false, false).Scan(sim);
    fs::path jet = sim / "Aircraft" / "Jet";

    const CAircraftInfo* e = Find(r, "Demo Jet 1");
    ASSERT_TRUE(e);
    // The section name comes back in upper case, as in "FLTSIM.1".
    EXPECT_EQ(e->Section, "FLTSIM.1");
    EXPECT_EQ(e->CfgFolder, jet.string() + "/");
    EXPECT_EQ(e->CfgFile, (jet / "aircraft.cfg").string());
    EXPECT_EQ(e->TextureFolder, (jet / "texture.1").string());
    EXPECT_EQ(e->ModelFile, (jet / "model" / "demojet.mdl").string());
    EXPECT_EQ(e->VcModelFile, "");  // never in the older layout
    // The next number is one above the highest section number in the file. Sections 0 to 2 give 3;
    // fltsim.0, fltsim.1 and fltsim.x (which counts as 0) give 2; Cub's fltsim.0 and fltsim.2 give
    // 3.
    EXPECT_EQ(e->NextNumber, 3);
    EXPECT_EQ(e->AtcId, "N101TA");
    EXPECT_EQ(e->AtcAirline, "Tintora Express");
    EXPECT_EQ(e->AtcFlightNumber, "1001");
    EXPECT_EQ(e->Description, "Demo livery 1 of the Demo Jet.");
    EXPECT_EQ(e->NodeText, "Demo Aircraft Co. Demo Jet");
    // Keys keep the section's lines as key=value in file order, an empty value included.
    ASSERT_GE(e->Keys.size(), 3u);
    EXPECT_EQ(e->Keys[0], "title=Demo Jet 1");
    EXPECT_EQ(e->Keys[2], "model=");
    EXPECT_TRUE(e->Usable());
    // Variation 0 uses the plain texture folder, while variation 1 uses texture.1.
    EXPECT_EQ(Find(r, "Demo Jet 0")->TextureFolder, (jet / "texture").string());

    // fltsim.0, fltsim.1 and fltsim.x: the next number is 2 for each.
    for (const char* t : {"Baron Red", "Baron Blue", "Baron X"})
        EXPECT_EQ(Find(r, t)->NextNumber, 2) << t;
    // An untitled fltsim.2 still counts; [General] is no variation.
    EXPECT_EQ(Find(r, "Cub")->NextNumber, 3);
    EXPECT_FALSE(Find(r, "not a variation"));
    // No model.cfg: the model path ends in a separator and ".mdl".
    EXPECT_EQ(Find(r, "Cub")->ModelFile, (sim / "Aircraft" / "Cub" / "model" / ".mdl").string());
    EXPECT_EQ(Find(r, "Cub sim")->CfgFile, (sim / "Aircraft" / "Cub" / "sim.cfg").string());
    EXPECT_FALSE(Find(r, "Binned"));
    EXPECT_FALSE(Find(r, "t"));  // fltsim.0 without a title: the whole file adds nothing
}

// FltsimNumber reads the number that ends the section name, whatever precedes it, and keeps a
// minus sign: "XFLTSIM.7" gives 7 and "FLTSIM.-3" gives -3.
TEST(CatalogueNumbers, SectionNumbers)
{
    struct Case {
        const char* section;
        int32_t number;
    };
    // No digits at the end, a trailing space, or a value beyond 32 bits (99999999999) all give 0.
    const Case cases[] = {{"FLTSIM.12", 12}, {"FLTSIM.0", 0}, {"FLTSIM.X", 0},     {"FLTSIM", 0},
                          {"FLTSIM.", 0},    {"FLTSIM.-3", -3}, {"FLTSIM.99999999999", 0}, {"XFLTSIM.7", 7},
                          {"FLTSIM_5", 5},   {"FLTSIM.5 ", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(FltsimNumber(c.section), c.number) << c.section;
}

// In the newer layout, folder names are matched whatever their case ("simobjects", "AIRPLANES"),
// and the roots are always shown as "Airplanes" and "Rotorcraft".
TEST_F(CatalogueTest, NewerLayoutTwoRootsAndCockpitModels)
{
    fs::path sim = dir / "fsx";
    auto jet = fixtures::MakeStockAircraft("FSX Jet", 2);
    fixtures::WriteStockAircraft(sim / "simobjects" / "AIRPLANES" / "Jet", jet);
    auto heli = fixtures::MakeStockAircraft("Heli", 1);
    heli.manufacturer = "Rotor Works";
    heli.type = "H1";
    fixtures::WriteStockAircraft(sim / "simobjects" / "rotorcraft" / "H1", heli);

    // The heli's entry index 2 follows the jet's two, so Airplanes is walked before Rotorcraft.
    CatalogueResult r = AircraftCatalogue(true, false).Scan(sim);
    EXPECT_EQ(Dump(r.Roots), "Airplanes{Demo Aircraft Co. Demo Jet{Demo Air(0) Tintora Express(1)}} "
                             "Rotorcraft{Rotor Works H1{Demo Air(2)}}");
    const CAircraftInfo* e = Find(r, "FSX Jet 1");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->VcModelFile, (sim / "simobjects" / "AIRPLANES" / "Jet" / "model" / "demojet_interior.mdl").string());

    // A missing simulator folder: the two roots, nothing else.
    EXPECT_EQ(Dump(AircraftCatalogue(true, false).Scan(dir / "none").Roots), "Airplanes Rotorcraft");
    // The older layout has no fixed roots, so a missing folder gives an empty tree.
    EXPECT_EQ(Dump(AircraftCatalogue(false, false).Scan(dir / "none").Roots), "");
}

// In the newer layout a model.cfg may name the exterior model and not the cockpit's,
// or neither: what the entry's model paths lack is told by the name that is missing.
TEST_F(CatalogueTest, WhatAModelCfgLacksInTheNewerLayout)
{
    // Each case rewrites model.cfg and rescans. ModelFileNamingProblem returns empty for a path
    // that names a file, and otherwise a sentence naming the folder and the missing [models]
    // value.
    const fs::path sim = dir / "fsx", jet = sim / "SimObjects" / "Airplanes" / "Jet", model = jet / "model";
    fixtures::WriteStockAircraft(jet, fixtures::MakeStockAircraft("FSX Jet", 1));
    const std::string in = "The model.cfg in \"" + model.string() + "\" names no model file: its [models] section has ";
    struct Case {
        std::vector<std::pair<std::string, std::string>> models;
        std::string exterior, cockpit;  // what each path lacks
    } cases[] = {
        {{{"normal", "demojet"}}, "", in + "no interior= value (the virtual cockpit's model)"},
        {{{"interior", "demojet_interior"}}, in + "no normal= value", ""},
        {{}, in + "neither a normal= nor an interior= value", in + "neither a normal= nor an interior= value"},
    };
    for (const Case& c : cases) {
        fixtures::WriteFile(model / "model.cfg", CfgText({{"models", c.models}}));
        const CatalogueResult r = AircraftCatalogue(true, false).Scan(sim);
        ASSERT_EQ(r.List.size(), 1u);
        // The exterior path fails only when normal= is missing, and the cockpit path only when
        // interior= is missing.
        EXPECT_EQ(ModelFileNamingProblem(r.List[0]->ModelFile, true), c.exterior) << r.List[0]->ModelFile;
        EXPECT_EQ(ModelFileNamingProblem(r.List[0]->VcModelFile, true), c.cockpit) << r.List[0]->VcModelFile;
    }
}

// A texture or model value that climbs out of the aircraft folder or names a drive still lets the
// entry be listed. Its path is emptied and its safe flag cleared, and only a bad model makes the
// entry unusable.
TEST_F(CatalogueTest, HostileNamesMakeTheEntryUnusable)
{
    fs::path air = dir / "fs9" / "Aircraft";
    WriteFile(dir / "fs9" / "precious" / "keep.bmp", "P");
    WriteFile(air / "Evil" / "aircraft.cfg",
              CfgText({{"fltsim.0", {{"title", "ok"}, {"texture", "Blue"}}},
                       {"fltsim.1", {{"title", "climb"}, {"texture", "\\..\\..\\precious"}}},
                       {"fltsim.2", {{"title", "dots"}, {"texture", ".\\..\\.."}}},
                       {"fltsim.3", {{"title", "root"}, {"texture", "x\\..\\..\\..\\precious"}}},
                       {"fltsim.4", {{"title", "drive"}, {"model", "C:\\Windows"}}},
                       {"fltsim.5", {{"title", "model"}, {"model", "\\..\\.."}}},
                       {"fltsim.6", {{"title", "name"}, {"model", "x"}}}}));
    // Section "name" names the model folder "model.x" plainly, but that folder's model.cfg climbs
    // out, so the model is refused all the same.
    WriteFile(air / "Evil" / "model.x" / "model.cfg", CfgText({{"models", {{"normal", "..\\..\\..\\precious\\k"}}}}));
    fs::create_directories(air / "Evil" / "texture.Blue");
    fs::create_directory_symlink(dir / "fs9" / "precious", air / "Evil" / "texture.link");
    // A texture folder that is a link out of the aircraft folder is refused, just like a climbing
    // name.
    WriteFile(air / "Evil2" / "aircraft.cfg", CfgText({{"fltsim.0", {{"title", "link"}, {"texture", "link"}}}}));
    fs::create_directory_symlink(dir / "fs9" / "precious", air / "Evil2" / "texture.link");

    CatalogueResult r = AircraftCatalogue(false, false).Scan(dir / "fs9");
    // The seven Evil sections and Evil2's one section make eight.
    ASSERT_EQ(r.List.size(), 8u);  // every titled section is listed
    EXPECT_TRUE(Find(r, "ok")->Usable());
    EXPECT_EQ(Find(r, "ok")->TextureFolder, (air / "Evil" / "texture.Blue").string());
    for (const char* t : {"climb", "dots", "root"}) {
        EXPECT_FALSE(Find(r, t)->TextureFolderSafe) << t;
        EXPECT_TRUE(Find(r, t)->TextureFolder.empty()) << t;
    }
    for (const char* t : {"drive", "model", "name"}) {
        EXPECT_FALSE(Find(r, t)->ModelSafe) << t;
        EXPECT_TRUE(Find(r, t)->ModelFile.empty()) << t;
        EXPECT_FALSE(Find(r, t)->Usable()) << t;
    }
    EXPECT_FALSE(Find(r, "link")->TextureFolderSafe);
}

TEST_F(CatalogueTest, TextureFolderLinkedBackToTheAircraftFolderIsRefused)
{
    const fs::path air = dir / "fs9" / "Aircraft";
    WriteFile(air / "Loop" / "aircraft.cfg", CfgText({{"fltsim.0", {{"title", "self"}, {"texture", "self"}}},
                                                      {"fltsim.1", {{"title", "up"}, {"texture", "up"}}},
                                                      {"fltsim.2", {{"title", "inner"}, {"texture", "inner"}}}}));
    // Links to the aircraft's own folder and to its parent are refused, because the texture folder
    // would hold the aircraft itself; a link to a folder inside the aircraft is kept.
    fs::create_directory_symlink(air / "Loop", air / "Loop" / "texture.self");
    fs::create_directory_symlink(air, air / "Loop" / "texture.up");
    fs::create_directories(air / "Loop" / "real");
    fs::create_directory_symlink(air / "Loop" / "real", air / "Loop" / "texture.inner");

    CatalogueResult r = AircraftCatalogue(false, false).Scan(dir / "fs9");
    EXPECT_FALSE(Find(r, "self")->TextureFolderSafe);
    EXPECT_FALSE(Find(r, "up")->TextureFolderSafe);
    EXPECT_TRUE(Find(r, "inner")->TextureFolderSafe);  // a link to a folder inside stays usable
    EXPECT_EQ(Find(r, "inner")->TextureFolder, (air / "Loop" / "texture.inner").string());
}

// Add-on managers link aircraft in from a folder of their own. The linked aircraft is
// listed, its names stay confined to the folder the link leads to, and links that lead
// back into what is walked already (a second link to it, a link to a sibling, a link to
// a folder that holds the simulator) list nothing twice and walk no loop. The link to
// the folder that holds the simulator comes first by name: the aircraft is listed
// under the way that reaches it first, through that link.
TEST_F(CatalogueTest, LinkedAircraftFoldersAreListedOnce)
{
    const fs::path air = dir / "fs9" / "Aircraft", store = dir / "addons";
    auto glider = fixtures::MakeStockAircraft("Glider", 2);
    glider.type = "Glider";
    fixtures::WriteStockAircraft(store / "Glider", glider);
    fixtures::WriteStockAircraft(air / "Jet", fixtures::MakeStockAircraft("Jet", 1));
    // Appends a third section whose texture.out links to a folder outside the linked aircraft.
    WriteFile(store / "Glider" / "aircraft.cfg", fixtures::ReadFile(store / "Glider" / "aircraft.cfg") +
                                                     CfgText({{"fltsim.2", {{"title", "out"}, {"texture", "out"}}}}));
    WriteFile(dir / "secret" / "keep.bmp", "S");
    fs::create_directory_symlink(dir / "secret", store / "Glider" / "texture.out");
    // A link from the aircraft folder to itself, which the walk must not follow forever.
    fs::create_directory_symlink(store / "Glider", store / "Glider" / "self");
    fs::create_directory_symlink(store / "Glider", air / "Glider");
    fs::create_directory_symlink(store / "Glider", air / "Glider again");
    fs::create_directory_symlink(air / "Jet", air / "Jet link");
    // Names are ordered ignoring case here, so "everything" comes before "Glider" and its way to
    // addons/Glider is the one used.
    fs::create_directory_symlink(dir.path(), air / "everything");

    CatalogueResult r = AircraftCatalogue(false, false).Scan(dir / "fs9");
    // Glider's entries take 0 to 2 through the "everything" link, and Jet gets 3. The "Glider",
    // "Glider again" and "Jet link" links add nothing.
    EXPECT_EQ(Dump(r.Roots), "Demo Aircraft Co. Demo Jet{Demo Air(3)} "
                             "Demo Aircraft Co. Glider{Default(2) Demo Air(0) Tintora Express(1)}");
    const CAircraftInfo* e = Find(r, "Glider 1");
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->Usable());
    const fs::path reached = air / "everything" / "addons" / "Glider";
    EXPECT_EQ(e->CfgFile, (reached / "aircraft.cfg").string());
    EXPECT_EQ(e->TextureFolder, (reached / "texture.1").string());
    EXPECT_EQ(e->ModelFile, (reached / "model" / "demojet.mdl").string());
    EXPECT_FALSE(Find(r, "out")->TextureFolderSafe) << "a folder outside the linked aircraft";
}

// A linked add-on folder that holds a folder another link leads to: whichever link
// comes first by name, every aircraft below either is listed once, under the way the
// walk reaches it first, and what the other way leads to is walked but for that.
TEST_F(CatalogueTest, NestedLinkedFoldersListEveryAircraftOnceInEitherOrder)
{
    // Every aircraft in a case is read through the link whose name sorts first among the ways that
    // reach it.
    const fs::path air = dir / "fs9" / "Aircraft", pack = dir / "addons" / "pack", other = dir / "other";
    auto write = [](const fs::path& folder, const std::string& title) {
        auto a = fixtures::MakeStockAircraft(title, 1);
        a.type = title;
        a.texturesPerVariation = 1;
        fixtures::WriteStockAircraft(folder, a);
    };
    write(air / "Jet", "Jet");
    write(pack / "Cub", "Cub");
    write(pack / "Glider", "Glider");
    write(pack / "deeper" / "Trainer", "Trainer");
    write(other / "Heli", "Heli");
    fs::create_directory_symlink(other / "Heli", pack / "Heli");  // a link inside the linked folder
    struct Case {
        const char* packLink;  // the link to the whole folder
        const char* cubLink;   // a link to an aircraft inside it
        const char* trainerLink;  // a link to a folder inside it that holds an aircraft
        const char* heliLink;  // a link to where a link inside it leads
        // The folder each aircraft is read from, below the aircraft folder.
        const char *cub, *glider, *trainer, *heli;
    };
    // First case: "Addons" sorts before every other link, so all of pack comes through it. Second:
    // "Zz addons" sorts last, so only Glider needs it. Third: "Mm addons" comes after Cub and Heli
    // but before "Zz deeper", so Trainer is read through it.
    const Case cases[] = {
        {"Addons", "Cub", "Deeper", "Heli", "Addons/Cub", "Addons/Glider", "Addons/deeper/Trainer", "Addons/Heli"},
        {"Zz addons", "Cub", "Deeper", "Heli", "Cub", "Zz addons/Glider", "Deeper/Trainer", "Heli"},
        {"Mm addons", "Cub", "Zz deeper", "Heli", "Cub", "Mm addons/Glider", "Mm addons/deeper/Trainer", "Heli"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.packLink + std::string(" / ") + c.trainerLink);
        // Clears the previous case's links; the real Jet folder stays.
        for (const auto& e : fs::directory_iterator(air))
            if (e.is_symlink())
                fs::remove(e.path());
        fs::create_directory_symlink(pack, air / c.packLink);
        fs::create_directory_symlink(pack / "Cub", air / c.cubLink);
        fs::create_directory_symlink(pack / "deeper", air / c.trainerLink);
        fs::create_directory_symlink(other / "Heli", air / c.heliLink);

        // The five aircraft appear once each in every case, whatever folder they were read from.
        CatalogueResult r = AircraftCatalogue(false, false).Scan(dir / "fs9");
        std::string listed;
        for (const CatalogueNode& n : r.Roots)
            listed += n.Text + ";";
        EXPECT_EQ(listed, "Demo Aircraft Co. Cub;Demo Aircraft Co. Glider;Demo Aircraft Co. Heli;"
                          "Demo Aircraft Co. Jet;Demo Aircraft Co. Trainer;");
        EXPECT_EQ(r.List.size(), 5u);
        const std::pair<const char*, const char*> from[] = {
            {"Cub 0", c.cub}, {"Glider 0", c.glider}, {"Trainer 0", c.trainer}, {"Heli 0", c.heli}, {"Jet 0", "Jet"}};
        for (const auto& [title, folder] : from) {
            const CAircraftInfo* e = Find(r, title);
            ASSERT_TRUE(e) << title;
            EXPECT_EQ(e->CfgFile, (air / folder / "aircraft.cfg").string()) << title;
            EXPECT_EQ(e->TextureFolder, (air / folder / "texture").string()) << title;
        }
    }
}

// In the newer layout both roots are theirs before either is walked: a link in one to
// an aircraft of the other lists it once, under its own root, and a root that is
// the other root again lists nothing twice.
TEST_F(CatalogueTest, LinksBetweenTheTwoRootsListAnAircraftUnderItsOwnRoot)
{
    const fs::path sim = dir / "fsx", planes = sim / "SimObjects" / "Airplanes";
    auto jet = fixtures::MakeStockAircraft("Jet", 1);
    jet.texturesPerVariation = 1;
    fixtures::WriteStockAircraft(planes / "Jet", jet);
    auto heli = fixtures::MakeStockAircraft("Heli", 1);
    heli.type = "Heli";
    heli.texturesPerVariation = 1;
    fixtures::WriteStockAircraft(sim / "SimObjects" / "Rotorcraft" / "Heli", heli);
    // The heli reached from Airplanes stays under Rotorcraft with index 1, because both roots are
    // claimed before the walk starts.
    fs::create_directory_symlink(sim / "SimObjects" / "Rotorcraft" / "Heli", planes / "A heli");
    EXPECT_EQ(Dump(AircraftCatalogue(true, false).Scan(sim).Roots),
              "Airplanes{Demo Aircraft Co. Demo Jet{Demo Air(0)}} Rotorcraft{Demo Aircraft Co. Heli{Demo Air(1)}}");

    // Swaps the real Rotorcraft folder for a link to Airplanes, so the second root leads only to
    // what the first already holds.
    fs::rename(sim / "SimObjects" / "Rotorcraft", dir / "rotorcraft");
    fs::create_directory_symlink(planes, sim / "SimObjects" / "Rotorcraft");
    EXPECT_EQ(Dump(AircraftCatalogue(true, false).Scan(sim).Roots),
              "Airplanes{Demo Aircraft Co. Demo Jet{Demo Air(0)}} Rotorcraft");
}

TEST_F(CatalogueTest, LogLinesOnlyWhenAsked)
{
    fs::path sim = dir / "fs9";
    fixtures::WriteStockAircraft(sim / "Aircraft" / "Jet", fixtures::MakeStockAircraft("Jet", 1));
    std::string cfg = (sim / "Aircraft" / "Jet" / "aircraft.cfg").string();
    EXPECT_EQ(AircraftCatalogue(false, false).Scan(sim).List.size(), 1u);
    // Without the log flag no log file is created at all.
    EXPECT_FALSE(fs::exists(ProgramFolder::File("tintora.dbg")));
    EXPECT_EQ(AircraftCatalogue(false, true).Scan(sim).List.size(), 1u);
    // Each file gets a "Loading" line before its read and a "Loaded" line after it, with two
    // spaces after each arrow.
    EXPECT_EQ(fixtures::ReadFile(ProgramFolder::File("tintora.dbg")), "Loading ->  " + cfg + "\nLoaded  ->  " + cfg + "\n");
}

// What the log held when each settings file's read began (the threads read side by side).
std::mutex g_readsMutex;
// Keyed by file path; the += keeps every snapshot if a file is read twice.
std::map<std::string, std::string> g_logAtRead;

// Installed as the whole-file read hook. It reads the log as the read begins, and may run on
// several scan threads at once, so only the map update is under the lock.
void NoteLogAtRead(const fs::path& path)
{
    const std::string name = path.filename().string();
    // Only settings files count, so any other file the read hook sees leaves the map alone.
    if (name != "aircraft.cfg" && name != "sim.cfg")
        return;
    const std::string log = fixtures::ReadFile(ProgramFolder::File("tintora.dbg"));
    std::lock_guard lock(g_readsMutex);
    g_logAtRead[path.string()] += log;
}

// A scan that stops inside a read (a hang, a crash) leaves the log naming the file:
// each settings file's "Loading" line is in the log file before its read begins, and
// its "Loaded" line follows the read.
TEST_F(CatalogueTest, TheLogNamesEachSettingsFileBeforeItIsRead)
{
    // Twenty-four aircraft in five groups, every fourth one a sim.cfg, plus one linked aircraft,
    // make 25 scanned files.
    const fs::path air = dir / "fs9" / "Aircraft";
    for (int i = 0; i < 24; ++i) {
        auto a = fixtures::MakeStockAircraft("Plane " + std::to_string(i), 1);
        a.texturesPerVariation = 1;
        a.cfgName = i % 4 == 3 ? "sim.cfg" : "aircraft.cfg";
        fixtures::WriteStockAircraft(air / ("group " + std::to_string(i % 5)) / ("P" + std::to_string(i)), a);
    }
    fixtures::WriteStockAircraft(dir / "addons" / "Linked", fixtures::MakeStockAircraft("Linked", 1));
    fs::create_directory_symlink(dir / "addons" / "Linked", air / "group 2" / "linked");

    g_logAtRead.clear();
    // The hook stays installed for the scan and for the single read that follows.
    SetWholeFileReadHookForTests(NoteLogAtRead);
    AircraftCatalogue catalogue(false, true);
    CatalogueResult r = catalogue.Scan(dir / "fs9");
    const fs::path single = dir / "addons" / "Linked" / "aircraft.cfg";
    // A single read outside any scan, with a null entry, must log the same way.
    catalogue.ReadAircraftCfg(nullptr, single);
    SetWholeFileReadHookForTests(nullptr);

    EXPECT_EQ(r.List.size(), 25u);
    // 26 paths: the scan's 25 and the single file.
    ASSERT_EQ(g_logAtRead.size(), 26u);  // the scan's 25 files and the single one
    const std::string log = fixtures::ReadFile(ProgramFolder::File("tintora.dbg"));
    for (const auto& [file, logThen] : g_logAtRead) {
        SCOPED_TRACE(file);
        const std::string loading = "Loading ->  " + file + "\n", loaded = "Loaded  ->  " + file + "\n";
        // The single read comes last, so its two lines end the final log with nothing between
        // them.
        if (file == single.string()) {
            EXPECT_EQ(logThen.substr(logThen.size() - loading.size()), loading) << "read alone, after the scan";
            EXPECT_EQ(log.substr(log.size() - loading.size() - loaded.size()), loading + loaded);
            continue;
        }
        // A scanned file's own "Loading" line was already written when its read began, and its
        // "Loaded" line was not; the final log has them in that order.
        EXPECT_NE(logThen.find(loading), std::string::npos);
        EXPECT_EQ(logThen.find(loaded), std::string::npos);
        ASSERT_NE(log.find(loading), std::string::npos);
        EXPECT_GT(log.find(loaded), log.find(loading));
    }
}

// Rescanning the same folders three times must give the same tree text.
TEST_F(CatalogueTest, SameOrderOnEveryRun)
{
    fs::path sim = OlderSimulator();
    std::string first = Dump(AircraftCatalogue(false, false).Scan(sim).Roots);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Dump(AircraftCatalogue(false, false).Scan(sim).Roots), first);
}

// The folders are listed by several threads; the list, its numbers and the tree are
// the walk's own, the same on one processor as on all.
TEST_F(CatalogueTest, TheSameCatalogueOnOneProcessorAsOnAll)
{
    // Forty-eight aircraft in nested groups, mixing "Maker" and "maker", with SIM.CFG in upper
    // case for every fifth. Also added: two links to one add-on, a loop and a RECYCLED folder.
    const fs::path air = dir / "fs9" / "Aircraft", store = dir / "addons";
    for (int i = 0; i < 48; ++i) {
        auto a = fixtures::MakeStockAircraft("Plane " + std::to_string(i), 1 + i % 4);
        a.manufacturer = i % 3 ? "Maker" : "maker";
        a.type = "T" + std::to_string(i % 7);
        a.texturesPerVariation = 1;
        a.cfgName = i % 5 == 4 ? "SIM.CFG" : "aircraft.cfg";
        fixtures::WriteStockAircraft(air / ("group " + std::to_string(i % 6)) / ("deeper " + std::to_string(i % 2)) /
                                         ("P" + std::to_string(i)),
                                     a);
    }
    fixtures::WriteStockAircraft(store / "Linked", fixtures::MakeStockAircraft("Linked", 2));
    fs::create_directory_symlink(store / "Linked", air / "group 3" / "linked");
    fs::create_directory_symlink(store / "Linked", air / "group 1" / "linked again");
    fs::create_directory_symlink(air, air / "group 2" / "loop");
    WriteFile(air / "RECYCLED" / "aircraft.cfg", CfgText({{"fltsim.0", {{"title", "Binned"}}}}));

    // Flattens the tree and every entry field in list order, so any difference in order or
    // numbering changes the text.
    auto whole = [](const CatalogueResult& r) {
        std::string out = Dump(r.Roots);
        for (const auto& e : r.List) {
            out += "\n" + e->NodeText + "|" + e->Section + "|" + e->CfgFile + "|" + e->ModelFile + "|" +
                   e->TextureFolder + "|" + e->Variation + "|" + e->Title + "|" + std::to_string(e->NextNumber);
            for (const std::string& k : e->Keys)
                out += "|" + k;
        }
        return out;
    };
    // Finds the lowest processor in this process's affinity set, so the first scan runs on one
    // processor only.
    cpu_set_t all, one;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    CPU_ZERO(&one);
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &all)) {
            CPU_SET(c, &one);
            break;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const std::string alone = whole(AircraftCatalogue(false, false).Scan(dir / "fs9"));
    // Restores the full set before the five runs on all processors, each of which must match the
    // single-processor text.
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    // The linked add-on's entries are listed, and the RECYCLED folder is left out.
    EXPECT_NE(alone.find("Linked 1"), std::string::npos);
    EXPECT_EQ(alone.find("Binned"), std::string::npos);
    for (int run = 0; run < 5; ++run)
        EXPECT_EQ(whole(AircraftCatalogue(false, false).Scan(dir / "fs9")), alone) << run;
}

}  // namespace

// CfgTextIsUtf8 is true with a byte-order mark, or when the text holds a complete UTF-8 sequence
// and no stray high byte. Plain ASCII, empty text, a lone Windows-1252 byte, a mix of both, or a
// sequence cut short at the end all give false. In "1234567\xC3\xA9" the letter's bytes sit at
// offsets 7 and 8.
TEST(CfgTextEncoding, Utf8OnlyWhereTheFileAlreadyIs)
{
    struct Case {
        const char* what;
        std::string bytes;
        bool utf8;
    } cases[] = {
        {"ASCII only", "[fltsim.0]\r\ntitle=Jet\r\n", false},
        {"empty", "", false},
        {"byte-order mark", "\xEF\xBB\xBF[fltsim.0]\r\ntitle=Jet\r\n", true},
        {"a UTF-8 letter", "[fltsim.0]\r\ntitle=Caf\xC3\xA9\r\n", true},
        {"a Windows-1252 letter", "[fltsim.0]\r\ntitle=Caf\xE9\r\n", false},
        {"both", "title=Caf\xC3\xA9 \xE9\r\n", false},
        {"a UTF-8 letter across eight bytes", "1234567\xC3\xA9", true},
        {"a UTF-8 letter at the end", "[fltsim.0]\r\ntitle=1234567Caf\xC3\xA9", true},
        {"a Windows-1252 letter at the end", "[fltsim.0]\r\ntitle=1234567Caf\xE9", false},
        {"a UTF-8 letter cut short at the end", "[fltsim.0]\r\ntitle=12345678\xC3", false},
    };
    // The trace names the failing case in the output.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CfgTextIsUtf8(c.bytes), c.utf8);
    }
}
