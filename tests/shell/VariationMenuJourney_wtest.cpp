// The variation commands from the aircraft tree's menu, as the user gives them, on
// settings files as real aircraft have them, each ending where the user looks: every
// file and folder of the aircraft compared byte for byte, aircraft.cfg read back as the
// simulators read it, the tree, and the message shown.

#include "TreeMenuSupport.h"
#include "fixtures/AircraftTree.h"
#include "model3d/ui/Visual3dStandIn.h"
#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "shell/AircraftTree.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowTreeMenu.h"
#include "shell/VariationDialog.h"
#include "shell/VariationsCommands.h"
#include "shell/core/Config.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

namespace fs = std::filesystem;
using fixtures::ReadFile;
using fixtures::WriteFile;

namespace {

std::map<std::string, std::string> Tree(const fs::path& folder) { return fixtures::EverythingBelow(folder); }

// The tree without `folder` and what it holds.
std::map<std::string, std::string> Without(std::map<std::string, std::string> tree, const std::string& folder)
{
    std::erase_if(tree, [&](const auto& f) { return f.first == folder || f.first.starts_with(folder + "/"); });
    return tree;
}

// The variations as the simulators read them: title and texture folder name, in number order.
std::vector<std::string> SimulatorsRead(const fs::path& cfg)
{
    std::vector<std::string> out;
    for (const fixtures::SimulatorVariation& v : fixtures::SimulatorVariations(cfg))
        out.push_back(v.title + " in " + (v.textureFolder.empty() ? "nothing" : v.textureFolder.filename().string()));
    return out;
}

std::string Section(const std::string& name, const std::string& title, const std::string& texture)
{
    return "[" + name + "]\r\n" + (title.empty() ? std::string() : "title=" + title + "\r\n") +
           "ui_manufacturer=Tintora\r\nui_type=Glider\r\n" + (title.empty() ? "" : "ui_variation=" + title + "\r\n") +
           "texture=" + texture + "\r\n\r\n";
}

class VariationMenuTest : public TreeWindowTest {
protected:
    void TearDown() override
    {
        TreeWindowTest::TearDown();
        SimulateFreeRoomForTests(-1);
        SimulateWriteFailureForTests(false);
        SetFileStepHookForTests(nullptr);
    }
    // An aircraft folder: the settings file and a texture folder of its own for every
    // `texture` value it names, each holding a texture of its own colour.
    fs::path Plane(const std::string& name, const std::string& cfg, const std::vector<std::string>& folders)
    {
        const fs::path plane = sim / "Aircraft" / name;
        WriteFile(plane / "aircraft.cfg", cfg);
        uint8_t colour = 10;
        for (const std::string& f : folders)
            WriteFile(plane / f / "fuselage.bmp", fixtures::TinyBmp(8, 8, colour += 20, 40, 90));
        return plane;
    }
    void Rescan() { window->TreeMenu().RefreshList1->trigger(); }
    QTreeWidgetItem* AircraftNode(const fs::path& cfg) const
    {
        for (int n = 0; n < window->AExplorer->topLevelItemCount(); ++n) {
            QTreeWidgetItem* a = window->AExplorer->topLevelItem(n);
            for (int v = 0; v < a->childCount(); ++v)
                if (const CAircraftInfo* e = AircraftEntry(AircraftList.get(), AircraftIndexOf(a->child(v)));
                    e && e->CfgFile == cfg.string())
                    return a;
        }
        return nullptr;
    }
    QStringList Children(const fs::path& cfg) const
    {
        QStringList out;
        if (QTreeWidgetItem* a = AircraftNode(cfg))
            for (int i = 0; i < a->childCount(); ++i)
                out << a->child(i)->text(0);
        return out;
    }
    // Selects the variation's node. These aircraft have no model, so the selection is
    // made with the Textures page showing, where it opens nothing.
    bool Select(const fs::path& cfg, const QString& variation)
    {
        window->Tab->setCurrentWidget(window->TabTextures);
        QTreeWidgetItem* a = AircraftNode(cfg);
        for (int i = 0; a && i < a->childCount(); ++i)
            if (a->child(i)->text(0) == variation) {
                window->AExplorer->setCurrentItem(a->child(i));
                return true;
            }
        return false;
    }
    // The tree menu's Delete Variation on the variation, the question answered Yes; the
    // texts of the messages shown.
    std::vector<std::string> DeleteFromTree(const fs::path& cfg, const QString& variation)
    {
        EXPECT_TRUE(Select(cfg, variation)) << variation.toStdString();
        DeleteCurrentFromTree(*window, messages);
        std::vector<std::string> shown;
        for (const RecordedMessage& m : messages.boxes)
            shown.push_back(m.request.text);
        return shown;
    }
    // Runs `inDialog` on the variation dialog each time the tree menu's `action` shows
    // it (the n-th showing gets n), which then ends as `inDialog` leaves it (a dialog
    // still open is cancelled). The number of showings.
    int WithDialog(QAction* action, std::function<void(TNewVariationDlg&, int)> inDialog)
    {
        struct State {
            std::function<void(TNewVariationDlg&, int)> each;
            std::function<void()> answer;
            int showings = 0;
        };
        auto state = std::make_shared<State>();
        state->each = std::move(inDialog);
        state->answer = [weak = std::weak_ptr<State>(state)] {
            const auto s = weak.lock();
            auto* d = qobject_cast<TNewVariationDlg*>(QApplication::activeModalWidget());
            if (!s || !d)
                return;  // no dialog (any more)
            const int n = s->showings++;
            QTimer::singleShot(0, s->answer);  // for a showing after this one
            s->each(*d, n);
            if (d->isVisible())
                d->reject();
        };
        QTimer::singleShot(0, state->answer);
        action->trigger();
        return state->showings;
    }
};

// Deletes on files with a copied section, a gap in the numbers and sections whose names
// the simulators never read: each variation the simulators read stays read, under the
// same number or another, and nothing they did not read becomes read but a section
// beyond a gap.
TEST_F(VariationMenuTest, DeletesKeepWhatTheSimulatorsReadOfEveryOtherVariation)
{
    struct Case {
        const char* what;
        std::string cfg;
        std::vector<std::string> folders;
        QString deleted;
        std::string gone;  // the folder that goes with it
        std::string after;
        std::vector<std::string> read;
        QStringList listed;
    };
    const std::string a = Section("fltsim.0", "A", "a"), b = Section("fltsim.1", "B", "1"),
                      c = Section("fltsim.2", "C", "2");
    const std::string dOld = "[fltsim.3]   ; kept from an older version\r\ntitle=D old\r\ntexture=old\r\n\r\n";
    const std::vector<Case> cases = {
        {"the last number of the run used twice",
         a + b + c + Section("fltsim.3", "D", "3") + dOld, {"texture.a", "texture.1", "texture.2", "texture.3", "texture.old"},
         "B", "texture.1",
         a + Section("fltsim.1", "C", "2") + Section("fltsim.2", "D", "3") +
             "[fltsim.2]   ; kept from an older version\r\ntitle=D old\r\ntexture=old\r\n\r\n",
         {"A in texture.a", "C in texture.2", "D in texture.3"}, {"A", "C", "D"}},
        {"a gap after an untitled section",
         a + Section("fltsim.1", "", "1") + Section("fltsim.3", "T", "3"), {"texture.a", "texture.1", "texture.3"}, "A",
         "texture.a", Section("fltsim.1", "", "1") + Section("fltsim.0", "T", "3"),
         {"T in texture.3", " in texture.1"}, {"T"}},
        {"a section numbered 01", a + b + Section("fltsim.01", "X", "x"), {"texture.a", "texture.1", "texture.x"}, "A",
         "texture.a", Section("fltsim.0", "B", "1") + Section("fltsim.01", "X", "x"),
         {"B in texture.1"}, {"B", "X"}},
        {"a section named x, the first deleted", a + Section("fltsim.x", "X", "x"), {"texture.a", "texture.x"}, "A",
         "texture.a", Section("fltsim.x", "X", "x"), {}, {}},
    };
    std::vector<fs::path> cfgs;
    for (size_t i = 0; i < cases.size(); ++i)
        cfgs.push_back(Plane("Plane " + std::to_string(i), cases[i].cfg, cases[i].folders) / "aircraft.cfg");
    Rescan();
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& k = cases[i];
        SCOPED_TRACE(k.what);
        const fs::path plane = cfgs[i].parent_path();
        auto expected = Without(Tree(plane), k.gone);
        expected["aircraft.cfg"] = k.after;
        const std::vector<std::string> shown = DeleteFromTree(cfgs[i], k.deleted);
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[0].rfind(kDeleteQuestion, 0), 0u) << shown[0];
        EXPECT_EQ(shown[1], kDeletedText);
        EXPECT_EQ(Tree(plane), expected);
        EXPECT_EQ(SimulatorsRead(cfgs[i]), k.read);
        EXPECT_EQ(Children(cfgs[i]), k.listed);
    }
}

// The section a copy stands behind cannot go: the copy would be read in its place.
// The user is told which section it is before anything is asked, and nothing changes.
TEST_F(VariationMenuTest, TheSectionACopyStandsBehindIsRefusedWithItsName)
{
    const std::string cfgText = Section("fltsim.0", "A", "a") + Section("fltsim.1", "B", "1") +
                                "[FLTSIM.1]\r\ntitle=B old\r\ntexture=old\r\n";
    const fs::path cfg = Plane("Twice", cfgText, {"texture.a", "texture.1", "texture.old"}) / "aircraft.cfg";
    Rescan();
    const auto before = Tree(cfg.parent_path());
    const std::vector<std::string> shown = DeleteFromTree(cfg, "B");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "This variation cannot be deleted: the settings file holds the section [fltsim.1] more than "
                        "once. The simulators read the first, this variation; with it deleted they would read the "
                        "next one in its place. Nothing was changed.");
    EXPECT_EQ(Tree(cfg.parent_path()), before);
}

// Room comes back as the deleted folder's files go.
void GiveRoomBack(const char* step)
{
    if (std::string_view(step) == "delete: entry removed")
        SimulateFreeRoomForTests(1 << 20);
}

// A user deletes a variation to make room on a full disk: the delete needs no room of
// its own. Where deleting would make none (the folder stays for another variation),
// the user is told and nothing changes.
TEST_F(VariationMenuTest, ADeleteOnAFullDiskMakesItsOwnRoom)
{
    const fs::path jet = sim / "Aircraft" / "Jet", cfg = jet / "aircraft.cfg";
    fixtures::WriteStockAircraft(jet, fixtures::MakeStockAircraft("Jet", 3));
    WriteFile(jet / "texture.1" / "panel" / "gauges.bmp", fixtures::TinyBmp(64, 64, 5, 6, 7));
    // fltsim.3 without a texture key shares the plain folder with fltsim.0.
    WriteFile(cfg, ReadFile(cfg) + "\r\n[fltsim.3]\r\ntitle=Shared\r\nui_variation=Shared\r\n");
    Rescan();
    const std::string before = ReadFile(cfg);
    auto expected = Without(Tree(jet), "texture.1");
    // As any delete of it: its section erased, the two after it one number down.
    std::string after = before.substr(0, before.find("[fltsim.1]")) + before.substr(before.find("[fltsim.2]"));
    after.replace(after.find("[fltsim.2]"), 10, "[fltsim.1]");
    after.replace(after.find("[fltsim.3]"), 10, "[fltsim.2]");
    expected["aircraft.cfg"] = after;

    SimulateFreeRoomForTests(0);
    SetFileStepHookForTests(GiveRoomBack);
    std::vector<std::string> shown = DeleteFromTree(cfg, "Tintora Express");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], kDeletedText);
    EXPECT_EQ(Tree(jet), expected);
    EXPECT_EQ(SimulatorsRead(cfg), (std::vector<std::string>{"Jet 0 in texture", "Jet 2 in texture.2", "Shared in texture"}));

    SimulateFreeRoomForTests(0);
    const auto kept = Tree(jet);
    shown = DeleteFromTree(cfg, "Shared");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], "There is not enough room on the disk to write the settings file \"" + cfg.string() +
                            "\". Nothing was changed.");
    EXPECT_EQ(Tree(jet), kept);
    EXPECT_EQ(Children(cfg), (QStringList{"Blue Sky", "Demo Air", "Shared"}));
}

// A real glider's section has no ui_variation and no ATC keys. Properties saved as
// they show leave the file byte for byte; one field changed writes that key alone; the
// tree's stand-in for the missing name is never written, not by Create either.
TEST_F(VariationMenuTest, PropertiesWriteOnlyWhatTheUserChanged)
{
    const std::string cfgText =
        "[fltsim.0]\r\ntitle=Tintora Glider\r\nsim=glider\r\nmodel=\r\npanel=\r\nsound=\r\ntexture=\r\n"
        "ui_manufacturer=Tintora\r\nui_type=Glider\r\ndescription=A training glider. ; made by hand\r\n\r\n"
        "[General]\r\natc_type=GLIDER\r\n";
    const fs::path glider = Plane("Glider", cfgText, {"texture"}), cfg = glider / "aircraft.cfg";
    Rescan();
    const auto before = Tree(glider);
    ASSERT_TRUE(Select(cfg, "Default"));

    messages.answers = {mrYes, mrOK};
    EXPECT_EQ(WithDialog(window->TreeMenu().miProperties,
                         [](TNewVariationDlg& d, int) {
                             EXPECT_EQ(d.ebName->text(), "Default");
                             EXPECT_EQ(d.ebATCID->text(), "");
                             d.BtOK->click();
                         }),
              1);
    EXPECT_EQ(messages.Count(kSavedText), 1);
    EXPECT_EQ(Tree(glider), before) << "saved with nothing changed";

    ASSERT_TRUE(Select(cfg, "Default"));
    messages.answers = {mrYes, mrOK};
    EXPECT_EQ(WithDialog(window->TreeMenu().miProperties,
                         [](TNewVariationDlg& d, int) {
                             d.ebATCID->setText("D-1234");
                             d.BtOK->click();
                         }),
              1);
    EXPECT_EQ(messages.Count(kSavedText), 2);
    auto expected = before;
    std::string changed = cfgText;
    changed.insert(changed.find("\r\n\r\n[General]") + 2, "atc_id=D-1234\r\n");
    expected["aircraft.cfg"] = changed;
    EXPECT_EQ(Tree(glider), expected);
    EXPECT_EQ(Children(cfg), (QStringList{"Default"}));

    // A new variation from it, its name left as shown: the section gets no name.
    QTreeWidgetItem* aircraft = AircraftNode(cfg);
    ASSERT_TRUE(aircraft);
    window->AExplorer->setCurrentItem(aircraft);
    messages.answers = {mrYes, mrOK};
    EXPECT_EQ(WithDialog(window->TreeMenu().miCreateNewVariation,
                         [](TNewVariationDlg& d, int) {
                             d.ebTitle->setText("Tintora Glider Red");
                             d.BtOK->click();
                         }),
              1);
    EXPECT_EQ(messages.Count(kCreatedText), 1);
    const IniFile ini = IniFile::FromBytes(ReadFile(cfg));
    EXPECT_EQ(ini.ReadString("fltsim.1", "title"), "Tintora Glider Red");
    EXPECT_FALSE(ini.HasKey("fltsim.1", "ui_variation"));
    EXPECT_EQ(ini.ReadString("fltsim.1", "atc_id"), "D-1234");
}

// A Create that fails brings the dialog back with what the user typed, to try again
// or cancel; nothing is changed on disk.
TEST_F(VariationMenuTest, AFailedCreateShowsTheTypedFieldsAgain)
{
    const fs::path jet = sim / "Aircraft" / "Jet", cfg = jet / "aircraft.cfg";
    fixtures::WriteStockAircraft(jet, fixtures::MakeStockAircraft("Jet", 2));
    Rescan();
    const auto before = Tree(jet);
    window->AExplorer->setCurrentItem(AircraftNode(cfg));
    const QStringList typed = {"Jet Gold", "Gold", "N999G", "Gold Air", "77", "Two\nlines"};
    std::vector<QStringList> seen;
    std::vector<QString> sources;
    SimulateWriteFailureForTests(true);  // the copy fails, as in a folder the user may not write
    messages.answers = {mrYes, mrOK};
    const int showings = WithDialog(window->TreeMenu().miCreateNewVariation, [&](TNewVariationDlg& d, int n) {
        if (n == 0) {
            d.cbSource->setCurrentIndex(1);
            d.ebTitle->setText(typed[0]);
            d.ebName->setText(typed[1]);
            d.ebATCID->setText(typed[2]);
            d.ebATCAirline->setText(typed[3]);
            d.ebATCFlightNumber->setText(typed[4]);
            d.meDescription->setPlainText(typed[5]);
            d.BtOK->click();
            return;
        }
        seen.push_back({d.ebTitle->text(), d.ebName->text(), d.ebATCID->text(), d.ebATCAirline->text(),
                        d.ebATCFlightNumber->text(), d.meDescription->toPlainText()});
        sources.push_back(d.cbSource->currentText());
        d.BtCancel->click();
    });
    SimulateWriteFailureForTests(false);
    EXPECT_EQ(showings, 2);
    ASSERT_EQ(seen.size(), 1u) << "the dialog came back once";
    EXPECT_EQ(seen[0], typed);
    EXPECT_EQ(sources[0], Children(cfg)[1]);
    ASSERT_EQ(messages.boxes.size(), 2u);
    EXPECT_EQ(messages.boxes[1].request.text.rfind("The textures could not be copied: ", 0), 0u)
        << messages.boxes[1].request.text;
    EXPECT_EQ(messages.Count(kCreatedText), 0);
    EXPECT_EQ(Tree(jet), before);
}

}  // namespace
