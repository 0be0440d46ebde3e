// What the tree lists and what a click on it says, from the files an aircraft folder
// holds: add-on folders linked in one inside another, a model folder whose model.cfg
// is missing or names no model.

#include "OpenTestSupport.h"

#include "shell/MainWindowCatalogue.h"

#include <QAction>

#include <functional>

namespace fs = std::filesystem;

namespace {

using CatalogueJourneyTest = OpenWindowTest;

// Every node of the tree with its children, in the order shown.
std::string Shown(QTreeWidgetItem* item)
{
    std::string out = item->text(0).toStdString();
    if (item->childCount() > 0) {
        out += "{";
        for (int i = 0; i < item->childCount(); ++i)
            out += (i ? " " : "") + Shown(item->child(i));
        out += "}";
    }
    return out;
}

std::string ShownTree(QTreeWidget& tree)
{
    std::string out;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        out += (i ? " " : "") + Shown(tree.topLevelItem(i));
    return out;
}

// An add-on manager's folder holds the Demo Prop and a Cub; the simulator's aircraft
// folder links to the whole folder and to the Cub in it. Whichever link comes first
// by name, Refresh List shows each aircraft once, and the Demo Prop opens from the
// way the walk reached it.
TEST_F(CatalogueJourneyTest, AircraftOfNestedLinkedFoldersAreListedAndOpenInEitherOrder)
{
    const fs::path air = sim / "Aircraft";
    TempDir addons;
    const fs::path pack = addons / "pack";
    fs::create_directories(pack);
    fs::rename(air / "Demo Prop", pack / "Demo Prop");
    auto cub = fixtures::MakeStockAircraft("Cub", 1);
    cub.manufacturer = "Piper";
    cub.type = "Cub";
    fixtures::WriteStockAircraft(pack / "Cub", cub);

    struct Case {
        const char *packLink, *cubLink;
    };
    for (const Case& c : {Case{"Add-ons", "Cub"}, Case{"Zz add-ons", "Cub"}}) {
        SCOPED_TRACE(c.packLink);
        for (const auto& e : fs::directory_iterator(air))
            if (e.is_symlink())
                fs::remove(e.path());
        fs::create_directory_symlink(pack, air / c.packLink);
        fs::create_directory_symlink(pack / "Cub", air / c.cubLink);

        window->TreeMenu().RefreshList1->trigger();
        EXPECT_EQ(ShownTree(*window->AExplorer),
                  "Demo Aircraft Co. Demo Jet{Demo Air} Piper Cub{Demo Air} Tintora Aero Demo Prop{Demo Air Tintora "
                  "Express}");
        Click(Variation("Tintora Aero Demo Prop", 1));
        ASSERT_TRUE(AircraftOpen) << (messages.boxes.empty() ? "" : messages.boxes[0].request.text);
        EXPECT_EQ(AircraftTextures.Lookup().currentTextureFolder, air / c.packLink / "Demo Prop" / "texture.1");
        window->MainClose->trigger();
        ASSERT_FALSE(AircraftOpen);
    }
}

// A variation whose model folder has no model.cfg, or one that names no model, or whose
// `model` value names a folder that is not there: the click says so under the fixed text.
TEST_F(CatalogueJourneyTest, AModelThatModelCfgDoesNotNameSaysWhatIsMissing)
{
    const fs::path jet = sim / "Aircraft" / "Demo Jet", model = jet / "model";
    const std::string cfg = fixtures::ReadFile(jet / "aircraft.cfg");
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string says;
    };
    const Case cases[] = {
        {"no model.cfg", [&] { fs::remove(model / "model.cfg"); },
         "The model folder \"" + model.string() + "\" holds no model.cfg to name the model file"},
        {"no normal=",
         [&] { fixtures::WriteFile(model / "Model.CFG", fixtures::CfgText({{"models", {{"interior", "demojet"}}}})); },
         "The model.cfg in \"" + model.string() + "\" names no model file: its [models] section has no normal= value"},
        {"no model folder",
         [&] {
             std::string other = cfg;
             other.replace(other.find("\nmodel="), 7, "\nmodel=gone");
             fixtures::WriteFile(jet / "aircraft.cfg", other);
         },
         "The model folder \"" + (jet / "model.gone").string() +
             "\" does not exist: there is no model.cfg to name the model file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        window->TreeMenu().RefreshList1->trigger();
        messages.boxes.clear();
        Click(Variation("Demo Aircraft Co. Demo Jet", 0));
        ASSERT_EQ(messages.boxes.size(), 1u);
        EXPECT_EQ(messages.boxes[0].request.text, "Tintora cannot read or display this aircraft!\n" + c.says);
        EXPECT_FALSE(AircraftOpen);
        Click(Node("Demo Aircraft Co. Demo Jet"));
    }
}

}  // namespace
