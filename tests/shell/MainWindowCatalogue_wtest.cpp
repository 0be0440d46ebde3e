/*
 * Tests, through the main window's tree menu, how the aircraft list is refreshed and how
 * variations are created and deleted. Each test writes aircraft folders, triggers Refresh List so
 * the tree picks them up, then drives Create New Variation or Delete Variation. It checks the
 * tree's child nodes, the message boxes recorded, the bytes of aircraft.cfg (compared with how the
 * simulator reads it) and the texture folders on disk. Answers for dialogs and message boxes are
 * queued before a menu action is triggered, because the action runs modally and returns only once
 * they are answered.
 */
#include "shell/MainWindowCatalogue.h"

#include "TreeMenuSupport.h"
#include "fixtures/AircraftTree.h"
#include "platform/AtomicFile.h"
#include "model3d/ui/Visual3dStandIn.h"
#include "shell/AircraftTree.h"
#include "shell/core/Config.h"
#include "shell/MainWindow.h"
#include "shell/VariationDialog.h"
#include "shell/VariationsCommands.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>

namespace fs = std::filesystem;

namespace {

class MainWindowCatalogueTest : public TreeWindowTest {
protected:
    void WriteAircraft() override
    {
        // The stock aircraft of two variations sits under the simulator folder; the tests that
        // need more aircraft write them under dir / "fs9" / "Aircraft" before refreshing.
        jet = sim / "Aircraft" / "Jet";
        fixtures::WriteStockAircraft(jet, fixtures::MakeStockAircraft("Jet", 2));
    }
    // Child i of the first top-level node, so it relies on the refresh having listed at least one
    // aircraft.
    QTreeWidgetItem* Variation(int i) { return window->AExplorer->topLevelItem(0)->child(i); }
    QTreeWidgetItem* Node(const QString& text) const
    {
        // The search is exact and recursive, so it finds aircraft and variation nodes alike; when
        // several nodes share the text, the first one found is returned.
        const auto found = window->AExplorer->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    QStringList Children(const QString& aircraft) const
    {
        // An aircraft that is not in the tree gives an empty list, which the tests then compare
        // against the expected titles.
        QStringList out;
        if (QTreeWidgetItem* a = Node(aircraft))
            for (int i = 0; i < a->childCount(); ++i)
                out << a->child(i)->text(0);
        return out;
    }
    // The tree menu's Create New Variation on the aircraft node: the dialog is filled
    // in with `title` and `name` and its OK clicked (a dialog that stays open after its
    // error is cancelled), the question answered Yes.
    void CreateFromTree(const QString& aircraft, const QString& title, const QString& name)
    {
        window->AExplorer->setCurrentItem(Node(aircraft));
        // The action below blocks in the dialog's modal loop, so the filling-in is queued with a
        // zero timer; it runs inside that loop and finds the dialog as the active modal widget.
        // Rejecting a dialog still visible after OK ends that loop when the input was refused.
        QTimer::singleShot(0, [=] {
            auto* d = qobject_cast<TNewVariationDlg*>(QApplication::activeModalWidget());
            ASSERT_TRUE(d);
            d->ebTitle->setText(title);
            d->ebName->setText(name);
            d->BtOK->click();
            if (d->isVisible())
                d->reject();
        });
        // Yes answers the question, and OK answers the box that follows it.
        messages.answers = {mrYes, mrOK};
        window->TreeMenu().miCreateNewVariation->trigger();
    }
    // The tree menu's Delete Variation on a variation node, answered Yes.
    void DeleteFromTree(const QString& aircraft, const QString& variation)
    {
        QTreeWidgetItem* a = Node(aircraft);
        ASSERT_TRUE(a) << aircraft.toStdString();
        // Selects the child whose text matches; the assertion after the loop confirms a match was
        // actually selected before the delete is triggered.
        for (int i = 0; i < a->childCount(); ++i)
            if (a->child(i)->text(0) == variation)
                window->AExplorer->setCurrentItem(a->child(i));
        ASSERT_EQ(window->AExplorer->currentItem()->text(0), variation);
        DeleteCurrentFromTree(*window, messages);
    }

    fs::path jet;
};

TEST_F(MainWindowCatalogueTest, RefreshListRescans)
{
    // The stock jet gives one aircraft node, named from its manufacturer and type, with one child
    // per variation.
    window->TreeMenu().RefreshList1->trigger();
    ASSERT_EQ(window->AExplorer->topLevelItemCount(), 1);
    EXPECT_EQ(window->AExplorer->topLevelItem(0)->text(0), "Demo Aircraft Co. Demo Jet");
    EXPECT_EQ(window->AExplorer->topLevelItem(0)->childCount(), 2);
}

TEST_F(MainWindowCatalogueTest, DeleteClosesTheOpenAircraftFirst)
{
    window->TreeMenu().RefreshList1->trigger();
    window->AExplorer->setCurrentItem(Variation(1));  // Tintora Express: texture.1
    // Marks the aircraft as open and makes the editor report changed textures, so deleting has to
    // close the aircraft first and is asked about the changes.
    AircraftOpen = true;
    window->Saving().EditorTexturesChanged = [] { return true; };

    // The close of the open aircraft asks about its changes; Cancel keeps it open, and
    // nothing is deleted.
    messages.answers = {mrYes, mrCancel};
    window->TreeMenu().miDeleteVariation->trigger();
    EXPECT_EQ(messages.Count("The aircraft was modified!"), 1);
    EXPECT_TRUE(AircraftOpen);
    EXPECT_TRUE(fs::exists(jet / "texture.1"));
    EXPECT_EQ(window->AExplorer->topLevelItem(0)->childCount(), 2);

    // Second attempt with nothing open and no changes reported. Save is enabled beforehand so the
    // test can see the delete turn it off.
    AircraftOpen = false;
    window->Saving().EditorTexturesChanged = nullptr;
    window->Save->setEnabled(true);
    messages.answers = {mrYes};
    window->TreeMenu().miDeleteVariation->trigger();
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
    window->TreeMenu().RefreshList1->trigger();
    QTreeWidgetItem* first = Variation(0);
    const QString kept = Variation(1)->text(0);
    window->AExplorer->setCurrentItem(first);
    messages.answers = {mrYes};
    // Only Yes is queued, as nothing is open and no change question is asked.
    window->TreeMenu().miDeleteVariation->trigger();
    EXPECT_EQ(messages.Count("Variation deleted."), 1);
    ASSERT_EQ(window->AExplorer->topLevelItemCount(), 1);
    ASSERT_EQ(window->AExplorer->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(Variation(0)->text(0), kept);
    // The remaining variation's section is renumbered to fltsim.0, and no fltsim.1 is left behind,
    // so the run still starts at zero.
    const std::string cfg = fixtures::ReadFile(jet / "aircraft.cfg");
    EXPECT_NE(cfg.find("[fltsim.0]"), std::string::npos);
    EXPECT_EQ(cfg.find("[fltsim.1]"), std::string::npos);
}

// A new variation is one the simulator shows: its section is the next after the run
// fltsim.0, fltsim.1 ..., and its folder takes a name nothing of the aircraft has.
// What was there before (folders left over, files, other liveries) stays byte for byte.
TEST_F(MainWindowCatalogueTest, CreateMakesAVariationTheSimulatorShowsAndOverwritesNothing)
{
    using fixtures::WriteFile;
    // `section` is the index of the new variation among those the simulator reads, and `folder` is
    // the name its texture folder must take.
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> prepare;  // on a stock aircraft of two variations
        int section;
        const char* folder;
    };
    // Worked case: with TEXTURE.2 and Texture.3 present, names are compared without regard to
    // letter case, so texture.2 and texture.3 count as taken and the copy goes to texture.4. In
    // the gap case, fltsim.3 lies beyond the break in the run, so the new section is number 2, and
    // its folder is texture.2 because texture.3 already exists.
    const Case cases[] = {
        {"a folder left over", [](const fs::path& p) { WriteFile(p / "texture.2" / "old.bmp", "left over"); }, 2,
         "texture.3"},
        {"folders in other letter case",
         [](const fs::path& p) {
             WriteFile(p / "TEXTURE.2" / "a.bmp", "A");
             WriteFile(p / "Texture.3" / "b.bmp", "B");
         },
         2, "texture.4"},
        {"a file of that name", [](const fs::path& p) { WriteFile(p / "texture.2", "not a folder"); }, 2, "texture.3"},
        {"texture values off the section numbers",
         [](const fs::path& p) {
             std::string cfg = fixtures::ReadFile(p / "aircraft.cfg");
             // Swaps the nine characters "texture=1" for "texture=2", so fltsim.1 names a folder
             // number that differs from its section number.
             cfg.replace(cfg.find("texture=1"), 9, "texture=2");
             WriteFile(p / "aircraft.cfg", cfg);
             fs::rename(p / "texture.1", p / "texture.2");
         },
         2, "texture.3"},
        {"a texture folder named but not installed",
         [](const fs::path& p) {
             std::string cfg = fixtures::ReadFile(p / "aircraft.cfg");
             cfg.replace(cfg.find("texture=1"), 9, "texture=2");
             WriteFile(p / "aircraft.cfg", cfg);
         },
         2, "texture.3"},
        {"a gap in the numbers",
         [](const fs::path& p) {
             WriteFile(p / "aircraft.cfg",
                       fixtures::ReadFile(p / "aircraft.cfg") + "\r\n[fltsim.3]\r\ntitle=Beyond\r\nui_variation=Zulu\r\ntexture=3\r\n");
             fs::create_directories(p / "texture.3");
         },
         2, "texture.2"},
        {"a write cut short in the source folder",
         [](const fs::path& p) { WriteFile(p / "texture" / TemporaryNameFor("fuselage_t.bmp"), "half a picture"); }, 2,
         "texture.2"},
    };
    // Each case gets its own aircraft, with manufacturer "Case" and type i, so its tree node reads
    // "Case i" and no two cases share a node.
    fs::path air = dir / "fs9" / "Aircraft";
    for (size_t i = 0; i < std::size(cases); ++i) {
        auto a = fixtures::MakeStockAircraft("Case " + std::to_string(i), 2);
        a.manufacturer = "Case";
        a.type = std::to_string(i);
        fixtures::WriteStockAircraft(air / ("Case " + std::to_string(i)), a);
        cases[i].prepare(air / ("Case " + std::to_string(i)));
    }
    // One refresh after all the aircraft are written lists every case together with the jet.
    window->TreeMenu().RefreshList1->trigger();

    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const fs::path plane = air / ("Case " + std::to_string(i)), cfg = plane / "aircraft.cfg";
        const auto before = fixtures::FilesBelow(plane);
        const QString node = "Case " + QString::number(i);
        // Clearing the recorded boxes makes each Count below see only this case's messages.
        messages.boxes.clear();
        CreateFromTree(node, "Fresh " + QString::number(i), "Fresh");
        ASSERT_EQ(messages.Count(kCreatedText), 1);

        const auto seen = fixtures::SimulatorVariations(cfg);
        // The simulator must read at least section + 1 variations, or the new one was not reached
        // through an unbroken run.
        ASSERT_GT(int(seen.size()), c.section);
        const fixtures::SimulatorVariation& made = seen[size_t(c.section)];
        EXPECT_EQ(made.title, "Fresh " + std::to_string(i));
        ASSERT_FALSE(made.textureFolder.empty());
        EXPECT_EQ(made.textureFolder.filename(), c.folder);
        // The copy holds the source's textures (the first listed is fltsim.0), and nothing else.
        const fs::path source = seen[0].textureFolder;
        auto expected = fixtures::FilesBelow(source);
        // Entries ending in .tmp are left out of the expected copy, so a half-written file in the
        // source folder must not be carried over.
        std::erase_if(expected, [](const auto& f) { return f.first.ends_with(".tmp"); });
        EXPECT_EQ(fixtures::FilesBelow(made.textureFolder), expected);
        // Every file that was there is as it was, and no temporary folder is left.
        const auto after = fixtures::FilesBelow(plane);
        for (const auto& f : before) {
            // aircraft.cfg is left out because the create rewrites it; every other entry that
            // FilesBelow listed before must still be among those after.
            if (f.first != "aircraft.cfg") {
                EXPECT_NE(std::find(after.begin(), after.end(), f), after.end()) << f.first;
            }
        }
        // No entry whose name starts with a dot may remain in the aircraft folder once the create
        // is done.
        for (const auto& e : fs::directory_iterator(plane))
            EXPECT_FALSE(e.path().filename().string().starts_with(".")) << e.path();
        EXPECT_TRUE(Children(node).contains("Fresh")) << "the tree lists it";
    }
}

// The settings file gives titles back without their quotes: a title of only a pair of
// quotes would be an empty one, never listed.
TEST_F(MainWindowCatalogueTest, QuotesAroundNothingAreNoTitle)
{
    window->TreeMenu().RefreshList1->trigger();
    const std::string cfg = fixtures::ReadFile(jet / "aircraft.cfg");
    // Titles of two double quotes, two single quotes, and quotes around spaces; the settings file
    // gives each of them back as an empty title.
    for (const char* title : {"\"\"", "''", "\"  \""}) {
        SCOPED_TRACE(title);
        messages.boxes.clear();
        CreateFromTree("Demo Aircraft Co. Demo Jet", title, "Quoted");
        EXPECT_EQ(messages.Count("You must enter a variation title!"), 1);
        EXPECT_EQ(messages.Count(kCreatedText), 0);
        // A refused create must leave the file byte for byte unchanged.
        EXPECT_EQ(fixtures::ReadFile(jet / "aircraft.cfg"), cfg);
    }
}

// After a delete every titled variation is still shown, by the tree and by the
// simulator, and the file keeps every byte the delete did not concern.
TEST_F(MainWindowCatalogueTest, DeleteKeepsEveryTitledVariationAndTheFilesBytes)
{
    using fixtures::WriteFile;
    // An empty `after` means the case checks only what is shown and skips the byte comparison.
    struct Case {
        const char* what;
        std::string cfg;
        const char* deleted;  // the variation's tree text
        std::vector<std::string> shown;
        std::string after;  // the file's bytes after the delete, when that is the point
    };
    // The UTF-8 byte order mark, which a rewrite must keep in front of the first section.
    const std::string bom = "\xEF\xBB\xBF";
    // The byte order mark case traces the renumbering: A in fltsim.0 is deleted, B's section
    // becomes fltsim.0, and the [General] section with its UTF-8 bytes follows unchanged. The
    // UTF-16 case deletes B and expects the rest of the file still in UTF-16.
    const std::vector<Case> cases = {
        {"the next section has no title",
         "[fltsim.0]\r\ntitle=A\r\nui_manufacturer=M\r\nui_type=Untitled next\r\nui_variation=A\r\n\r\n"
         "[fltsim.1]\r\nui_variation=placeholder\r\ntexture=1\r\n\r\n"
         "[fltsim.2]\r\ntitle=B\r\nui_manufacturer=M\r\nui_type=Untitled next\r\nui_variation=B\r\ntexture=2\r\n\r\n"
         "[fltsim.3]\r\ntitle=C\r\nui_manufacturer=M\r\nui_type=Untitled next\r\nui_variation=C\r\ntexture=3\r\n",
         "A", {"B", "C"}, ""},
        {"no section follows in the run",
         "[fltsim.0]\r\ntitle=A\r\nui_manufacturer=M\r\nui_type=Gap\r\nui_variation=A\r\n\r\n"
         "[fltsim.2]\r\ntitle=B\r\nui_manufacturer=M\r\nui_type=Gap\r\nui_variation=B\r\ntexture=2\r\n",
         "A", {"B"}, ""},
        {"a byte order mark",
         bom + "[fltsim.0]\r\ntitle=A\r\nui_manufacturer=M\r\nui_type=Marked\r\nui_variation=A\r\n\r\n"
               "[fltsim.1]\r\ntitle=B\r\nui_manufacturer=M\r\nui_type=Marked\r\nui_variation=B\r\ntexture=1\r\n\r\n"
               "[General]\r\natc_type=\xC3\x89LAN\r\n",
         "A", {"B"},
         bom + "[fltsim.0]\r\ntitle=B\r\nui_manufacturer=M\r\nui_type=Marked\r\nui_variation=B\r\ntexture=1\r\n\r\n"
               "[General]\r\natc_type=\xC3\x89LAN\r\n"},
        {"UTF-16",
         fixtures::Utf16LeFile("[fltsim.0]\r\ntitle=A\r\nui_manufacturer=M\r\nui_type=Wide\r\nui_variation=A\r\n\r\n"
                               "[fltsim.1]\r\ntitle=B\r\nui_manufacturer=M\r\nui_type=Wide\r\nui_variation=B\r\n"
                               "texture=1\r\n"),
         "B", {"A"},
         fixtures::Utf16LeFile("[fltsim.0]\r\ntitle=A\r\nui_manufacturer=M\r\nui_type=Wide\r\nui_variation=A\r\n")},
    };
    fs::path air = dir / "fs9" / "Aircraft";
    for (size_t i = 0; i < cases.size(); ++i) {
        const fs::path plane = air / ("Plane " + std::to_string(i));
        WriteFile(plane / "aircraft.cfg", cases[i].cfg);
        // Every plane gets all four texture folders, whether or not its file names them, so a
        // delete cannot fail on a missing folder.
        for (const char* t : {"texture", "texture.1", "texture.2", "texture.3"})
            WriteFile(plane / t / "fuselage.bmp", fixtures::TinyBmp(4, 4, 10, 20, 30));
    }
    window->TreeMenu().RefreshList1->trigger();
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const fs::path cfg = air / ("Plane " + std::to_string(i)) / "aircraft.cfg";
        QTreeWidgetItem* a = nullptr;
        // The aircraft node is found by the path of the settings file behind its variations, not
        // by its text, which comes from the file's own values.
        for (int n = 0; n < window->AExplorer->topLevelItemCount(); ++n)
            for (int v = 0; v < window->AExplorer->topLevelItem(n)->childCount(); ++v)
                if (AircraftEntry(AircraftList.get(), AircraftIndexOf(window->AExplorer->topLevelItem(n)->child(v)))
                        ->CfgFile == cfg.string())
                    a = window->AExplorer->topLevelItem(n);
        ASSERT_TRUE(a) << "listed before the delete";
        const QString node = a->text(0);
        messages.boxes.clear();
        DeleteFromTree(node, c.deleted);
        EXPECT_EQ(messages.Count(kDeletedText), 1);
        EXPECT_EQ(fixtures::ShownTitles(cfg), c.shown) << "as the simulator shows it";
        QStringList expected;
        for (const std::string& t : c.shown)
            expected << QString::fromStdString(t);
        EXPECT_EQ(Children(node), expected) << "as the tree shows it";
        if (!c.after.empty()) {
            EXPECT_EQ(fixtures::ReadFile(cfg), c.after);
        }
    }
}

// A real aircraft.cfg with a section name used twice: the simulators read the first
// [fltsim.2] and never the copy after it. Deleting another variation keeps every line
// of the copy where it is, never lets the simulators read it, and writes no section
// name of the program's own; deleting the variation the copy stands behind is refused,
// as the copy would take its place.
TEST_F(MainWindowCatalogueTest, DeleteWithASectionNameUsedTwice)
{
    using fixtures::WriteFile;
    // The texture line is left out when `texture` is empty, as fltsim.0 has none.
    auto section = [](const std::string& name, const std::string& title, const std::string& texture) {
        return "[" + name + "]\r\ntitle=" + title + "\r\nui_manufacturer=M\r\nui_type=Twice\r\nui_variation=" + title +
               (texture.empty() ? std::string() : "\r\ntexture=" + texture) + "\r\n\r\n";
    };
    // The copy is in capitals, carries a trailing comment and has spaces around "=", so it only
    // counts as a second [fltsim.2] when section names are compared without regard to case or
    // trailing text.
    const std::string a = section("fltsim.0", "A", ""), b = section("fltsim.1", "B", "1"), c = section("fltsim.2", "C", "2"),
                      d = section("fltsim.3", "D", "3"),
                      copy = "[FLTSIM.2]   // kept from an older version\r\ntitle = C old\r\nui_variation=C old\r\n"
                             "texture=old\r\n\r\n",
                      general = "[General]\r\natc_type=GLIDER\r\n";
    const fs::path plane = dir / "fs9" / "Aircraft" / "Twice", cfg = plane / "aircraft.cfg";
    WriteFile(cfg, a + b + c + copy + d + general);
    for (const char* t : {"texture", "texture.1", "texture.2", "texture.old", "texture.3"})
        WriteFile(plane / t / "fuselage.bmp", fixtures::TinyBmp(4, 4, 10, 20, 30));
    window->TreeMenu().RefreshList1->trigger();
    ASSERT_EQ(Children("M Twice"), (QStringList{"A", "B", "C", "D"}));

    // Deleting B renumbers D from fltsim.3 to fltsim.1, and the copy stays where it was, after the
    // real fltsim.2.
    DeleteFromTree("M Twice", "B");
    EXPECT_EQ(messages.Count(kDeletedText), 1);
    std::string dAsOne = d;
    dAsOne.replace(dAsOne.find("[fltsim.3]"), 10, "[fltsim.1]");
    EXPECT_EQ(fixtures::ReadFile(cfg), a + c + copy + dAsOne + general);
    std::vector<std::string> read;
    for (const auto& v : fixtures::SimulatorVariations(cfg))
        read.push_back(v.title);
    // The simulator reads the sections by number, fltsim.0, 1, 2: A, then D, then C; the copy
    // still comes after the first fltsim.2 and is never read.
    EXPECT_EQ(read, (std::vector<std::string>{"A", "D", "C"})) << "as the simulator reads it";
    EXPECT_EQ(Children("M Twice"), (QStringList{"A", "C", "D"}));
    EXPECT_FALSE(fs::exists(plane / "texture.1"));
    // Only the deleted variation's folder is removed; the folder the copy names stays.
    EXPECT_TRUE(fs::exists(plane / "texture.old" / "fuselage.bmp"));

    const std::string before = fixtures::ReadFile(cfg);
    messages.boxes.clear();
    // Deleting C would leave the copy as the only fltsim.2, so the delete is refused before any
    // question, and nothing changes.
    DeleteFromTree("M Twice", "C");
    EXPECT_EQ(messages.Count(kDeleteQuestion), 0) << "refused before anything is asked";
    EXPECT_EQ(messages.Count("[fltsim.2] more than once"), 1);
    EXPECT_EQ(messages.Count(kDeletedText), 0);
    EXPECT_EQ(fixtures::ReadFile(cfg), before);
    EXPECT_TRUE(fs::exists(plane / "texture.2" / "fuselage.bmp"));
    EXPECT_EQ(Children("M Twice"), (QStringList{"A", "C", "D"}));
}

// A variation created and deleted again leaves the settings file as it was, byte for
// byte, in its own encoding.
TEST_F(MainWindowCatalogueTest, CreateThenDeleteGivesTheFileBack)
{
    // A second aircraft whose settings file is UTF-16, so the round trip is checked in both
    // encodings.
    const fs::path wide = dir / "fs9" / "Aircraft" / "Wide";
    auto stock = fixtures::MakeStockAircraft("Wide", 1);
    stock.type = "Wide";
    fixtures::WriteFile(wide / "aircraft.cfg", fixtures::Utf16LeFile(fixtures::StockAircraftCfg(stock)));
    fixtures::WriteFile(wide / "texture" / "fuselage_t.bmp", fixtures::TinyBmp(4, 4, 1, 2, 3));
    window->TreeMenu().RefreshList1->trigger();
    for (const fs::path& cfg : {jet / "aircraft.cfg", wide / "aircraft.cfg"}) {
        SCOPED_TRACE(cfg.string());
        const std::string before = fixtures::ReadFile(cfg);
        QString node;
        for (int n = 0; n < window->AExplorer->topLevelItemCount(); ++n) {
            QTreeWidgetItem* a = window->AExplorer->topLevelItem(n);
            // The aircraft node is found by the settings file behind its first variation.
            if (AircraftEntry(AircraftList.get(), AircraftIndexOf(a->child(0)))->CfgFile == cfg.string())
                node = a->text(0);
        }
        ASSERT_FALSE(node.isEmpty());
        const int count = int(Children(node).size());
        CreateFromTree(node, "Round Trip", "Round Trip");
        ASSERT_EQ(Children(node).size(), count + 1);
        const std::string made = fixtures::ReadFile(cfg);
        // FF FE opens a UTF-16 little-endian file; the created file must start with it exactly
        // when the original did.
        EXPECT_EQ(made.substr(0, 2) == "\xFF\xFE", before.substr(0, 2) == "\xFF\xFE") << "in its own encoding";
        EXPECT_EQ(fixtures::ShownTitles(cfg).size(), size_t(count + 1));
        DeleteFromTree(node, "Round Trip");
        // Creating and then deleting must give back the original bytes, with nothing added or
        // reordered.
        EXPECT_EQ(fixtures::ReadFile(cfg), before);
    }
}

}  // namespace
