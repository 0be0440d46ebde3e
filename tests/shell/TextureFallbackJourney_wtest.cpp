// Liveries that ship only a texture.cfg, as real aircraft of the newer layout do: the
// variation clicked in the tree opens with the textures of the folders it falls back
// to, and shows them in the thumbnails; a texture painted there is saved into the
// livery's own folder; a delete keeps every folder another variation falls back to,
// and every folder a variation may read when its model cannot be found.

#include "Journey.h"
#include "TreeMenuSupport.h"

#include "fixtures/AircraftTree.h"
#include "model3d/ui/SceneViews.h"
#include "platform/IniFile.h"
#include "shell/AircraftTree.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowTreeMenu.h"
#include "shell/VariationsCommands.h"
#include "shell/core/AircraftInfo.h"
#include "textures/Bmpdxt.h"
#include "textures/TextureTable.h"
#include "textures/ui/Cpainelimagens.h"

#include <QAction>
#include <QLabel>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace fs = std::filesystem;
using namespace journey;

namespace {

// The model's other textures, and the names it gives them.
const char* const kOthers[] = {"demo_fuselage_l.bmp", "demo_wings.bmp", "demo_tail.bmp", "demo_prop.bmp"};

std::string TextureCfg(const std::vector<std::string>& fallbacks)
{
    std::string text = "[fltsim]\r\n";
    for (size_t i = 0; i < fallbacks.size(); ++i)
        text += "fallback." + std::to_string(i + 1) + "=" + fallbacks[i] + "\r\n";
    return text;
}

// The livery folder emptied of its textures: it holds the texture.cfg alone.
void OnlyTextureCfg(const fs::path& livery, const std::vector<std::string>& fallbacks)
{
    fs::remove_all(livery);
    fixtures::WriteFile(livery / "texture.cfg", TextureCfg(fallbacks));
}

void CopyFile(const fs::path& from, const fs::path& to)
{
    fs::create_directories(to.parent_path());
    fs::copy_file(from, to);
}

// The open aircraft's slot read from a file of this name (any letter case), -1 for none.
int SlotOfFile(const std::string& fileName)
{
    for (int s = 0; s < AircraftTextures.TextureCount(); ++s) {
        const TextureSlot* slot = AircraftTextures.Slot(s);
        if (s != AircraftTextures.EnvSlot() && slot && !slot->Failed &&
            IniFile::EqualNoCase(fs::path(slot->ThumbName).filename().string(), fileName))
            return s;
    }
    return -1;
}

std::string ProgramLog(const Journey& j) { return fixtures::ReadFile(j.ProgramFile("tintora.dbg")); }

// The tree menu's Delete Variation on the variation titled `title`, the question answered
// Yes; the question's text (empty when none was asked).
std::string DeleteFromTree(Journey& j, const std::string& title)
{
    QTreeWidgetItem* node = TreeNodeWhere(j.Window(), [&](const CAircraftInfo& e) { return e.Title == title; });
    EXPECT_NE(node, nullptr) << title;
    if (!node)
        return {};
    j.Window().AExplorer->setCurrentItem(node);
    DeleteCurrentFromTree(j.Window(), j.Messages());
    std::string question;
    bool deleted = false;
    for (const RecordedMessage& m : j.TakeMessages()) {
        if (m.request.text.find(kDeleteQuestion) == 0)
            question = m.request.text;
        deleted = deleted || m.request.text.find(kDeletedText) == 0;
    }
    EXPECT_TRUE(deleted) << "deleting " << title;
    return question;
}

std::string Title(const fs::path& cfg, int n)
{
    const auto variations = fixtures::SimulatorVariations(cfg);
    return n < int(variations.size()) ? variations[size_t(n)].title : std::string();
}

// Every file below `root` with its bytes.
std::map<fs::path, std::string> Snapshot(const fs::path& root)
{
    std::map<fs::path, std::string> files;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file())
            files[e.path()] = fixtures::ReadFile(e.path());
    return files;
}

}  // namespace

// Each livery folder holds a texture.cfg only: the textures come from where its
// fallbacks lead, in their order, then from the places read before; one that leads
// outside the simulator folder, or two liveries naming each other, are named in the log.
TEST(TextureFallbackJourney, TheLiveryOpensWithTheTexturesItFallsBackTo)
{
    TempDir outside;
    struct Row {
        std::string label;
        // Lays out the folders; the file each texture is read from, by file name.
        std::function<std::map<std::string, fs::path>(const fs::path& aircraft, const fs::path& sim)> arrange;
        std::string logged;  // a piece of the debug log's line about a fallback; empty for none
    };
    const std::vector<Row> rows = {
        {"one fallback",
         [](const fs::path& a, const fs::path&) {
             OnlyTextureCfg(a / "texture.1", {"..\\texture.common"});
             CopyFile(a / "texture" / "demo_fuselage.bmp", a / "Texture.Common" / "DEMO_FUSELAGE.BMP");
             return std::map<std::string, fs::path>{{"demo_fuselage.bmp", a / "Texture.Common" / "DEMO_FUSELAGE.BMP"},
                                                    {"demo_wings.bmp", a / "texture" / "demo_wings.bmp"}};
         },
         ""},
        {"two in order, the first lacking the fuselage",
         [](const fs::path& a, const fs::path&) {
             OnlyTextureCfg(a / "texture.1", {"..\\Texture.Interior1", "../TEXTURE.COMMON"});
             CopyFile(a / "texture" / "demo_wings.bmp", a / "texture.interior1" / "demo_wings.bmp");
             CopyFile(a / "texture" / "demo_fuselage.bmp", a / "texture.common" / "demo_fuselage.bmp");
             CopyFile(a / "texture" / "demo_wings.bmp", a / "texture.common" / "demo_wings.bmp");
             return std::map<std::string, fs::path>{{"demo_fuselage.bmp", a / "texture.common" / "demo_fuselage.bmp"},
                                                    {"demo_wings.bmp", a / "texture.interior1" / "demo_wings.bmp"},
                                                    {"demo_tail.bmp", a / "texture" / "demo_tail.bmp"}};
         },
         ""},
        {"another aircraft's folder",
         [](const fs::path& a, const fs::path&) {
             OnlyTextureCfg(a / "texture.1", {"..\\..\\Other Plane\\texture"});
             const fs::path other = a.parent_path() / "Other Plane" / "Texture";
             CopyFile(a / "texture" / "demo_fuselage.bmp", other / "demo_fuselage.bmp");
             return std::map<std::string, fs::path>{{"demo_fuselage.bmp", other / "demo_fuselage.bmp"}};
         },
         ""},
        {"one leading outside the simulator folder",
         [&outside](const fs::path& a, const fs::path&) {
             OnlyTextureCfg(a / "texture.1",
                            {"..\\..\\..\\..\\..\\" + outside.path().filename().string() + "\\texture"});
             CopyFile(a / "texture" / "demo_wings.bmp", outside.path() / "texture" / "demo_fuselage.bmp");
             return std::map<std::string, fs::path>{{"demo_fuselage.bmp", a / "texture" / "demo_fuselage.bmp"}};
         },
         "is not followed: it leads outside the simulator folder"},
        {"two liveries naming each other",
         [](const fs::path& a, const fs::path&) {
             OnlyTextureCfg(a / "texture.1", {"..\\texture.2"});
             fixtures::WriteFile(a / "texture.2" / "texture.cfg", TextureCfg({"..\\texture.1"}));
             CopyFile(a / "texture" / "demo_fuselage.bmp", a / "texture.2" / "demo_fuselage.bmp");
             return std::map<std::string, fs::path>{{"demo_fuselage.bmp", a / "texture.2" / "demo_fuselage.bmp"},
                                                    {"demo_tail.bmp", a / "texture" / "demo_tail.bmp"}};
         },
         "in a circle"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.label);
        JourneyCase c = DxtBmpCase("DXT1", kKindDxt1, true);
        std::map<std::string, fs::path> want;
        c.arrange = [&](const fs::path& a, const fs::path& sim) { want = r.arrange(a, sim); };
        Journey j(c);
        const fs::path own = j.TextureFolder(1);
        for (int open = 0; open < 2; ++open) {
            SCOPED_TRACE(open ? "opened again" : "opened");
            ASSERT_TRUE(j.OpenVariation(1));
            for (const RecordedMessage& m : j.TakeMessages())
                ADD_FAILURE() << m.request.text;
            for (const auto& [file, from] : want) {
                const int slot = SlotOfFile(file);
                ASSERT_GE(slot, 0) << file;
                EXPECT_EQ(AircraftTextures.Slot(slot)->ThumbName, from.string());
                // A save goes to the livery's own folder.
                EXPECT_EQ(fs::path(AircraftTextures.Slot(slot)->FileName).parent_path(), own);
                // The thumbnail shows that file, and says so.
                const CImagem* item = TextureThumbnails ? TextureThumbnails->ItemDaTextura(slot) : nullptr;
                ASSERT_NE(item, nullptr);
                EXPECT_EQ(item->name, from.string());
                const std::string tip = item->panel->toolTip().toStdString();
                EXPECT_EQ(tip.rfind(from.string(), 0), 0u) << tip;
                EXPECT_FALSE(item->failed);
            }
            j.CloseAircraft(mrNo);
            ASSERT_FALSE(AircraftOpen);
        }
        const std::string log = ProgramLog(j);
        if (r.logged.empty())
            EXPECT_EQ(log.find("texture.cfg"), std::string::npos) << log;
        else
            EXPECT_NE(log.find(r.logged), std::string::npos) << log;
    }
}

// A texture read from a fallback folder, painted and saved, becomes the livery's own
// file; the fallback's file, which other liveries read too, keeps every byte.
TEST(TextureFallbackJourney, ASaveOfAFallbackTextureGoesIntoTheLiverysOwnFolder)
{
    JourneyCase c = DxtBmpCase("DXT1", kKindDxt1, true);
    c.arrange = [](const fs::path& a, const fs::path&) {
        OnlyTextureCfg(a / "texture.1", {"..\\texture.common"});
        CopyFile(a / "texture" / "demo_fuselage.bmp", a / "texture.common" / "demo_fuselage.bmp");
    };
    Journey j(c);
    const fs::path own = j.TextureFolder(1), common = j.AircraftFolder() / "texture.common" / "demo_fuselage.bmp";
    ASSERT_TRUE(j.OpenVariation(1));
    ASSERT_EQ(j.FoundFile(), common);
    const Picture before = j.Shown();
    ASSERT_TRUE(j.EditFuselage());
    j.Scribble(2, 21, 1, 6);
    const Picture painted = j.Shown();
    j.CloseEditor();
    const auto disk = Snapshot(j.Simulator());

    j.Save(SaveBy::Menu);
    const std::vector<RecordedMessage> shown = j.TakeMessages();
    ASSERT_EQ(shown.size(), 1u) << "the question only";
    EXPECT_NE(shown[0].request.text.find("written to the folder \"" + own.string() + "\""), std::string::npos)
        << shown[0].request.text;
    const auto after = Snapshot(j.Simulator());
    const fs::path saved = own / "Demo_Fuselage.bmp";
    std::set<fs::path> changed;
    for (const auto& [p, bytes] : after)
        if (!disk.count(p) || disk.at(p) != bytes)
            changed.insert(p);
    EXPECT_EQ(changed, std::set<fs::path>{saved}) << "the livery's new file and nothing else";
    EXPECT_EQ(after.at(common), disk.at(common)) << "the fallback's file keeps every byte";

    // Closed and opened again: the livery's own file comes first, with the paint.
    j.CloseAircraft(mrCancel);
    ASSERT_TRUE(j.OpenVariation(1));
    EXPECT_EQ(j.FoundFile(), saved);
    const PaintCheck check = ComparePaint(before, painted, j.Shown(), j.Case().tolerance);
    EXPECT_GT(check.painted, 40);
    EXPECT_EQ(check.paintedKept, check.painted) << check.firstFault;
    EXPECT_EQ(check.unpaintedChanged, 0) << check.firstFault;
    const int wings = SlotOfFile("demo_wings.bmp");
    ASSERT_GE(wings, 0);
    EXPECT_EQ(AircraftTextures.Slot(wings)->ThumbName, (j.TextureFolder(0) / "demo_wings.bmp").string());
}

// The variation whose folder another livery falls back to is deleted: its section goes,
// its folder stays with every byte, and the question names the livery that reads it.
TEST(TextureFallbackJourney, ADeleteKeepsTheFolderAnotherLiveryFallsBackTo)
{
    struct Row {
        std::string label;
        // Lays out the folders; the folder the livery falls back to.
        std::function<fs::path(const fs::path& aircraft)> arrange;
        int deleted;  // the section number of the variation deleted, in the kept folder's aircraft
    };
    const std::vector<Row> rows = {
        {"a third variation of the same aircraft owns texture.common",
         [](const fs::path& a) {
             OnlyTextureCfg(a / "texture.1", {"..\\texture.common"});
             for (const char* f : {"demo_fuselage.bmp", "demo_wings.bmp", "demo_tail.bmp", "demo_prop.bmp",
                                   "demo_fuselage_l.bmp"})
                 CopyFile(a / "texture" / f, a / "Texture.Common" / f);
             std::string cfg = fixtures::ReadFile(a / "aircraft.cfg");
             cfg += "\r\n" + fixtures::CfgText({{"fltsim.2",
                                                 {{"title", "Demo Prop Common"},
                                                  {"sim", "demoprop"},
                                                  {"model", ""},
                                                  {"texture", "Common"},
                                                  {"ui_manufacturer", "Tintora Aero"},
                                                  {"ui_type", "Demo Prop"},
                                                  {"ui_variation", "Common"}}}});
             fixtures::WriteFile(a / "aircraft.cfg", cfg);
             return a / "Texture.Common";
         },
         2},
        {"the base folder of another aircraft",
         [](const fs::path& a) {
             const fs::path other = a.parent_path() / "Other Plane";
             fs::copy(a, other, fs::copy_options::recursive);
             std::string cfg = fixtures::ReadFile(other / "aircraft.cfg");
             for (size_t at = cfg.find("Demo Prop"); at != std::string::npos; at = cfg.find("Demo Prop", at))
                 cfg.replace(at, 9, "Other Plane");
             fixtures::WriteFile(other / "aircraft.cfg", cfg);
             OnlyTextureCfg(a / "texture.1", {"..\\..\\Other Plane\\texture"});
             return other / "texture";
         },
         0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.label);
        JourneyCase c = DxtBmpCase("DXT1", kKindDxt1, true);
        fs::path kept;
        c.arrange = [&](const fs::path& a, const fs::path&) { kept = r.arrange(a); };
        Journey j(c);
        const std::string reader = Title(j.AircraftFolder() / "aircraft.cfg", 1);
        const fs::path cfg = kept.parent_path() / "aircraft.cfg";
        const std::string deleted = Title(cfg, r.deleted);
        const auto files = fixtures::FilesBelow(kept);
        ASSERT_FALSE(files.empty());

        const std::string question = DeleteFromTree(j, deleted);
        EXPECT_NE(question.find("Its texture folder \"" + kept.string() + "\" stays"), std::string::npos) << question;
        EXPECT_NE(question.find("\"" + reader + "\""), std::string::npos) << question;
        EXPECT_EQ(fixtures::FilesBelow(kept), files) << "the folder stays byte for byte";
        for (const auto& v : fixtures::SimulatorVariations(cfg))
            EXPECT_NE(v.title, deleted) << "the section is gone";

        // The livery still opens with its textures from there.
        ASSERT_TRUE(j.OpenVariation(1));
        EXPECT_EQ(fs::path(AircraftTextures.Slot(SlotOfFile("demo_fuselage.bmp"))->ThumbName).parent_path(), kept);
        for (const RecordedMessage& m : j.TakeMessages())
            ADD_FAILURE() << m.request.text;
    }
}

// When what a variation reads cannot be known (its model cannot be found, or a settings
// file of the aircraft cannot be read), a delete keeps every folder it may read: the
// default variation goes, the base "texture" folder stays for the repaint.
TEST(TextureFallbackJourney, ADeleteKeepsTheBaseFolderWhenTheRepaintsModelCannotBeFound)
{
    struct Row {
        std::string label;
        bool newer = true;
        std::function<void(const fs::path& aircraft)> arrange;
        bool repaintNamed = true;  // the question names the repaint (else the settings file)
    };
    const std::vector<Row> rows = {
        {"no model.cfg", true, [](const fs::path& a) { fs::remove(a / "model" / "model.cfg"); }},
        {"no model.cfg, older layout", false, [](const fs::path& a) { fs::remove(a / "model" / "model.cfg"); }},
        {"a model.cfg naming no model", true,
         [](const fs::path& a) { fixtures::WriteFile(a / "model" / "model.cfg", "[models]\r\n"); }},
        {"a model.cfg naming another aircraft's model", true,
         [](const fs::path& a) {
             fixtures::WriteFile(a / "model" / "model.cfg",
                                 "[models]\r\nnormal=..\\..\\Other Plane\\model\\demoprop\r\n");
         }},
        {"the model file missing", true, [](const fs::path& a) { fs::remove(a / "model" / "demoprop.mdl"); }},
        {"the model file damaged", true,
         [](const fs::path& a) { fixtures::WriteFile(a / "model" / "demoprop.mdl", "RIFF\x40\0\0\0MDLXjunk"); }},
        {"a second settings file that cannot be read", true,
         [](const fs::path& a) {
             // The repaint has every texture of its own; the file left beside is too
             // large to read.
             for (const char* f : kOthers)
                 CopyFile(a / "texture" / f, a / "texture.1" / f);
             fixtures::WriteFile(a / "sim.cfg", "");
             fs::resize_file(a / "sim.cfg", (uint64_t{2} << 30) + 1);
         },
         false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.label);
        JourneyCase c = DxtBmpCase("DXT1", kKindDxt1, r.newer);
        c.arrange = [&](const fs::path& a, const fs::path&) {
            // The repaint ships only its fuselage.
            for (const char* f : kOthers)
                fs::remove(a / "texture.1" / f);
            r.arrange(a);
        };
        Journey j(c);
        const fs::path base = j.TextureFolder(0), cfg = j.AircraftFolder() / "aircraft.cfg";
        const std::string repaint = Title(cfg, 1);
        const auto files = fixtures::FilesBelow(base);

        const std::string question = DeleteFromTree(j, Title(cfg, 0));
        EXPECT_NE(question.find("Its texture folder \"" + base.string() + "\" stays"), std::string::npos) << question;
        const std::string named = r.repaintNamed ? "\"" + repaint + "\"" : (j.AircraftFolder() / "sim.cfg").string();
        EXPECT_NE(question.find(named), std::string::npos) << question;
        EXPECT_EQ(fixtures::FilesBelow(base), files) << "the base folder stays byte for byte";
        const auto left = fixtures::SimulatorVariations(cfg);
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left[0].title, repaint);
    }
}
