#include "shell/core/Variations.h"

#include "fixtures/AircraftTree.h"
#include "platform/AtomicFile.h"
#include "shell/core/Catalogue.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using fixtures::ReadFile;
using fixtures::WriteFile;

namespace {

class VariationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        jet = dir / "fs9" / "Aircraft" / "Jet";
        fixtures::WriteStockAircraft(jet, fixtures::MakeStockAircraft("Jet", 3));
        WriteFile(jet / "texture.1" / "sub" / "panel.bmp", fixtures::TinyBmp(2, 2, 1, 2, 3));
        Rescan();
    }
    void Rescan() { scan = AircraftCatalogue(false, false).Scan(dir / "fs9"); }
    const CAircraftInfo& Entry(const std::string& title)
    {
        for (const auto& e : scan.List)
            if (e->Title == title)
                return *e;
        throw std::runtime_error("no entry " + title);
    }
    static VariationFields Fields()
    {
        return {"Jet Gold", "Gold", "N999G", "Gold Air", "77", "First line\nSecond line"};
    }

    TempDir dir;
    fs::path jet;
    CatalogueResult scan;
};

TEST_F(VariationsTest, CreateAppendsOneSectionAndCopiesTheTextures)
{
    const std::string before = ReadFile(jet / "aircraft.cfg");
    const CAircraftInfo& src = Entry("Jet 1");
    VariationResult r = CreateVariation(src, Fields());
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.number, 3);

    std::string expected = before + "\r\n[fltsim.3]\r\n";
    for (const std::string& kv : src.Keys) {
        std::string key = kv.substr(0, kv.find('='));
        if (key == "title")
            expected += "title=Jet Gold\r\n";
        else if (key == "texture")
            expected += "texture=3\r\n";
        else if (key == "ui_variation")
            expected += "ui_variation=Gold\r\n";
        else if (key == "atc_id")
            expected += "atc_id=N999G\r\n";
        else if (key == "atc_airline")
            expected += "atc_airline=Gold Air\r\n";
        else if (key == "atc_flight_number")
            expected += "atc_flight_number=77\r\n";
        else if (key == "description")
            expected += "description=First line\\nSecond line\r\n";
        else
            expected += kv + "\r\n";
    }
    EXPECT_EQ(ReadFile(jet / "aircraft.cfg"), expected);

    for (const char* f : {"fuselage_t.bmp", "wings_t.bmp", "sub/panel.bmp"})
        EXPECT_EQ(ReadFile(jet / "texture.3" / f), ReadFile(jet / "texture.1" / f)) << f;

    Rescan();
    const CAircraftInfo& made = Entry("Jet Gold");
    EXPECT_EQ(made.TextureFolder, (jet / "texture.3").string());
    EXPECT_EQ(ValueToDescription(made.Description), "First line\nSecond line");
    EXPECT_EQ(made.NextNumber, 4);
}

TEST_F(VariationsTest, CreateNeverLandsOnAnExistingFolderOrSection)
{
    fs::create_directories(jet / "TEXTURE.3");
    WriteFile(jet / "TEXTURE.3" / "theirs.bmp", "mine");
    fs::create_symlink("nowhere", jet / "texture.4");
    std::string cfg = ReadFile(jet / "aircraft.cfg") + "[fltsim.5]\r\ntitle=\r\n";
    WriteFile(jet / "aircraft.cfg", cfg);
    VariationResult r = CreateVariation(Entry("Jet 0"), Fields());
    ASSERT_TRUE(r.ok) << r.error;
    // The next number of the run fltsim.0 ... fltsim.2; the first folder name nothing has.
    EXPECT_EQ(r.number, 3);
    EXPECT_EQ(ReadFile(jet / "TEXTURE.3" / "theirs.bmp"), "mine");
    EXPECT_EQ(fs::path(r.folder).filename(), "texture.5");
    EXPECT_TRUE(fs::exists(jet / "texture.5" / "fuselage_t.bmp"));
    EXPECT_NE(ReadFile(jet / "aircraft.cfg").find("[fltsim.3]\r\ntitle=Jet Gold\r\n"), std::string::npos);
    EXPECT_NE(ReadFile(jet / "aircraft.cfg").find("texture=5\r\n"), std::string::npos);
}

TEST_F(VariationsTest, FailedCreateLeavesEverythingAsItWas)
{
    const std::string before = ReadFile(jet / "aircraft.cfg");
    // The source's textures are gone.
    CAircraftInfo gone = Entry("Jet 2");
    fs::remove_all(jet / "texture.2");
    VariationResult r = CreateVariation(gone, Fields());
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
    // A copy that fails half-way.
    SimulateWriteFailureForTests(true);
    r = CreateVariation(Entry("Jet 1"), Fields());
    SimulateWriteFailureForTests(false);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("could not be copied"), std::string::npos);
    EXPECT_EQ(ReadFile(jet / "aircraft.cfg"), before);
    EXPECT_FALSE(fs::exists(jet / "texture.3"));
    for (const auto& e : fs::directory_iterator(jet))
        EXPECT_FALSE(e.path().filename().string().starts_with(".")) << "the half copy is gone: " << e.path();
    // A source whose folder leads outside.
    CAircraftInfo unsafe = Entry("Jet 1");
    unsafe.TextureFolderSafe = false;
    EXPECT_FALSE(CreateVariation(unsafe, Fields()).ok);
    EXPECT_EQ(ReadFile(jet / "aircraft.cfg"), before);
}

TEST_F(VariationsTest, PropertiesChangeOnlyTheSixLines)
{
    const std::string before = ReadFile(jet / "aircraft.cfg");
    VariationResult r = SaveVariationProperties(Entry("Jet 1"), Fields());
    ASSERT_TRUE(r.ok) << r.error;
    std::string expected = before;
    auto swap = [&](const std::string& from, const std::string& to) {
        size_t at = expected.find(from, expected.find("[fltsim.1]"));
        ASSERT_NE(at, std::string::npos) << from;
        expected.replace(at, from.size(), to);
    };
    swap("title=Jet 1\r\n", "title=Jet Gold\r\n");
    swap("ui_variation=Tintora Express\r\n", "ui_variation=Gold\r\n");
    swap("atc_id=N101TA\r\n", "atc_id=N999G\r\n");
    swap("atc_airline=Tintora Express\r\n", "atc_airline=Gold Air\r\n");
    swap("atc_flight_number=1001\r\n", "atc_flight_number=77\r\n");
    swap("description=Demo livery 1 of the Jet.\r\n", "description=First line\\nSecond line\r\n");
    EXPECT_EQ(ReadFile(jet / "aircraft.cfg"), expected);
}

TEST_F(VariationsTest, DeleteErasesTheSectionAndItsFolder)
{
    const std::string before = ReadFile(jet / "aircraft.cfg");
    VariationResult r = DeleteVariation(Entry("Jet 1"));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.note.empty());
    size_t from = before.find("[fltsim.1]"), to = before.find("[fltsim.2]");
    // The later section takes the freed number; its folder keeps its name.
    std::string expected = before.substr(0, from) + before.substr(to);
    expected.replace(expected.find("[fltsim.2]"), 10, "[fltsim.1]");
    EXPECT_EQ(ReadFile(jet / "aircraft.cfg"), expected);
    EXPECT_FALSE(fs::exists(jet / "texture.1"));
    EXPECT_TRUE(fs::exists(jet / "texture.2"));
    // The renumbered variation is still found, with its own folder.
    Rescan();
    EXPECT_EQ(Entry("Jet 2").Section, "FLTSIM.1");
    EXPECT_EQ(fs::path(Entry("Jet 2").TextureFolder).filename(), "texture.2");
}

// The simulators stop at the first missing fltsim number: a deletion moves the run of
// sections after it down by one, and changes no other byte of the file.
TEST(VariationNumbers, DeleteKeepsTheNumbersConsecutive)
{
    struct Case {
        const char* what;
        std::string file;
        std::string erase;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"middle", "[fltsim.0]\r\ntitle=A\r\n\r\n[fltsim.1]\r\ntitle=B\r\n\r\n[fltsim.2]\r\ntitle=C\r\n\r\n[General]\r\nx=1\r\n",
         "FLTSIM.1", "[fltsim.0]\r\ntitle=A\r\n\r\n[fltsim.1]\r\ntitle=C\r\n\r\n[General]\r\nx=1\r\n"},
        {"first, other case, LF ends", "[General]\nx=1\n[FLTSIM.0]\ntitle=A\n[Fltsim.1]\ntitle=B\n; note\n[fltsim.2] ; tail\ntitle=C",
         "FLTSIM.0", "[General]\nx=1\n[Fltsim.0]\ntitle=B\n; note\n[fltsim.1] ; tail\ntitle=C"},
        {"last", "[fltsim.0]\ntitle=A\n[fltsim.1]\ntitle=B\n", "FLTSIM.1", "[fltsim.0]\ntitle=A\n"},
        {"a gap already there stays", "[fltsim.0]\ntitle=A\n[fltsim.1]\ntitle=B\n[fltsim.3]\ntitle=D\n", "FLTSIM.0",
         "[fltsim.0]\ntitle=B\n[fltsim.3]\ntitle=D\n"},
        {"sections interleaved", "[fltsim.2]\ntitle=C\n[fltsim.0]\ntitle=A\n[fltsim.1]\ntitle=B\n", "FLTSIM.0",
         "[fltsim.1]\ntitle=C\n[fltsim.0]\ntitle=B\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        fs::path plane = dir / "Plane";
        WriteFile(plane / "aircraft.cfg", c.file);
        CAircraftInfo e;
        e.Section = c.erase;
        e.CfgFile = (plane / "aircraft.cfg").string();
        VariationResult r = DeleteVariation(e);
        ASSERT_TRUE(r.ok) << c.what << ": " << r.error;
        EXPECT_EQ(ReadFile(plane / "aircraft.cfg"), c.expected) << c.what;
    }
}

TEST_F(VariationsTest, DeletingTheFirstVariationKeepsTheAircraftListed)
{
    ASSERT_TRUE(DeleteVariation(Entry("Jet 0")).ok);
    Rescan();
    EXPECT_EQ(Entry("Jet 1").Section, "FLTSIM.0");
    EXPECT_EQ(Entry("Jet 2").Section, "FLTSIM.1");
}

// A settings file that cannot be written keeps the variation whole: its section and
// its texture folder.
TEST_F(VariationsTest, AFailedSettingsWriteDeletesNoFolder)
{
    const std::string before = ReadFile(jet / "aircraft.cfg");
    const CAircraftInfo e = Entry("Jet 1");
    SimulateWriteFailureForTests(true);
    VariationResult r = DeleteVariation(e);
    SimulateWriteFailureForTests(false);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("The settings file could not be written"), std::string::npos) << r.error;
    EXPECT_EQ(ReadFile(jet / "aircraft.cfg"), before);
    EXPECT_TRUE(fs::exists(jet / "texture.1" / "sub" / "panel.bmp"));
}

TEST_F(VariationsTest, DeleteKeepsAFolderAnotherVariationUses)
{
    // fltsim.3 without a texture key shares the plain "texture" folder with fltsim.0.
    WriteFile(jet / "aircraft.cfg", ReadFile(jet / "aircraft.cfg") + "\r\n[fltsim.3]\r\ntitle=Shared\r\n");
    Rescan();
    VariationResult r = DeleteVariation(Entry("Shared"));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_FALSE(r.note.empty());
    EXPECT_TRUE(fs::exists(jet / "texture" / "fuselage_t.bmp"));
    EXPECT_EQ(ReadFile(jet / "aircraft.cfg").find("Shared"), std::string::npos);
}

TEST_F(VariationsTest, FailedDeleteKeepsTheSection)
{
    const std::string before = ReadFile(jet / "aircraft.cfg");
    CAircraftInfo unsafe = Entry("Jet 2");
    unsafe.TextureFolderSafe = false;
    EXPECT_FALSE(DeleteVariation(unsafe).ok);
    EXPECT_TRUE(fs::exists(jet / "texture.2"));
    // A texture "folder" that is a file cannot be deleted as a folder.
    fs::remove_all(jet / "texture.2");
    WriteFile(jet / "texture.2", "not a folder");
    VariationResult r = DeleteVariation(Entry("Jet 2"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(ReadFile(jet / "aircraft.cfg"), before);
    // The section vanished since the scan.
    CAircraftInfo stale = Entry("Jet 2");
    stale.Section = "FLTSIM.9";
    EXPECT_FALSE(DeleteVariation(stale).ok);
    EXPECT_FALSE(SaveVariationProperties(stale, Fields()).ok);
    EXPECT_EQ(ReadFile(jet / "aircraft.cfg"), before);
}

TEST_F(VariationsTest, HostileFolderNamesAreNeverTouched)
{
    fixtures::WriteFile(dir / "fs9" / "precious" / "keep.bmp", "P");
    fs::path evil = dir / "fs9" / "Aircraft" / "Evil";
    WriteFile(evil / "aircraft.cfg", fixtures::CfgText({{"fltsim.0", {{"title", "climb"}, {"texture", "\\..\\..\\precious"}}},
                                                        {"fltsim.1", {{"title", "fine"}}}}));
    fs::create_directories(evil / "texture");
    Rescan();
    const std::string before = ReadFile(evil / "aircraft.cfg");
    EXPECT_FALSE(Entry("climb").TextureFolderSafe);
    EXPECT_FALSE(DeleteVariation(Entry("climb")).ok);
    EXPECT_FALSE(CreateVariation(Entry("climb"), Fields()).ok);
    // The file turned hostile after the scan: the file as it is now decides.
    CAircraftInfo fine = Entry("fine");
    WriteFile(evil / "aircraft.cfg", fixtures::CfgText({{"fltsim.0", {{"title", "climb"}}},
                                                        {"fltsim.1", {{"title", "fine"}, {"texture", "\\..\\..\\precious"}}}}));
    const std::string turned = ReadFile(evil / "aircraft.cfg");
    EXPECT_FALSE(DeleteVariation(fine).ok);
    EXPECT_EQ(ReadFile(evil / "aircraft.cfg"), turned);
    EXPECT_EQ(ReadFile(dir / "fs9" / "precious" / "keep.bmp"), "P");
    EXPECT_TRUE(fs::exists(evil / "texture"));
}

TEST_F(VariationsTest, CommandsWriteTheFileTheAircraftWasReadFrom)
{
    fs::path cub = dir / "fs9" / "Aircraft" / "Cub";
    WriteFile(cub / "sim.cfg", fixtures::CfgText({{"fltsim.0", {{"title", "Cub"}}}}));
    fs::create_directories(cub / "texture");
    Rescan();
    VariationResult r = CreateVariation(Entry("Cub"), Fields());
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_FALSE(fs::exists(cub / "aircraft.cfg"));
    EXPECT_NE(ReadFile(cub / "sim.cfg").find("[fltsim.1]\r\n"), std::string::npos);
}

TEST(VariationInput, ChecksInOrder)
{
    struct Case {
        int mode;
        const char* title;
        const char* name;
        const char* error;
    };
    const std::vector<std::string> listed = {"Jet 0", "Jet 1"};
    const Case cases[] = {
        {0, "", "", kNeedTitle},           {0, "   ", "x", kNeedTitle},       {1, " \t ", "x", kNeedTitle},
        {0, " Jet 9", "x", ""},            {0, " Jet 1 ", "x", kDuplicateTitle},           {0, "Jet 1", "", kDuplicateTitle}, {0, "jet 1", "", kNeedName},
        {0, "jet 1", "n", ""},             {1, "Jet 1", "n", ""},             {1, "Jet 1", "", kNeedName},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckVariationInput(c.mode, c.title, c.name, listed), c.error) << c.mode << c.title << c.name;
}

TEST(VariationInput, DescriptionLineBreaks)
{
    EXPECT_EQ(DescriptionToValue("a\r\nb\nc\rd"), "a\\nb\\nc\\nd");
    EXPECT_EQ(ValueToDescription("a\\nb"), "a\nb");
}

}  // namespace
