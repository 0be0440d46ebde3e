// Opening, reloading and closing a variation, offscreen with a 3D system that draws
// nothing.

#include "OpenTestSupport.h"

#include "fixtures/BglAsm.h"
#include "fixtures/RiffWriter.h"
#include "model3d/CDecompilaMdl.h"
#include "platform/ShellOps.h"
#include "model3d/Scene.h"
#include "model3d/ViewSetting.h"
#include "textures/TextureTable.h"
#include "textures/ui/Cpainelimagens.h"
#include "shell/LoadingWnd.h"
#include "shell/core/CameraFit.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QStatusBar>

#include <fstream>

namespace {

using MainWindowOpenTest = OpenWindowTest;

TEST(CameraFit, DistancesAndZoomPositions)
{
    struct Case {
        float g, e0;
        float distance;
        int32_t cameraDistance;
        int position;
    };
    const Case cases[] = {
        {10, -4, -14.518379f, -72, -201},
        {40, -20, -60.073517f, -300, -200},
        // A tiny aircraft: five times its distance truncates to 0, and the zoom bar
        // would divide by it.
        {0.05f, 0, -0.062592f, -1, -62},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.g);
        const float x = CameraDistanceForExtent(c.g, c.e0);
        EXPECT_NEAR(x, c.distance, 1e-4);
        EXPECT_EQ(FittedCameraDistance(x), c.cameraDistance);
        EXPECT_EQ(ZoomPositionFor(x, c.cameraDistance), c.position);
    }
    // An aircraft whose distance comes out positive keeps the sign; zero never comes.
    EXPECT_EQ(FittedCameraDistance(0.1f), 1);
    EXPECT_EQ(FittedCameraDistance(0.0f), -1);
    // The zoom maps in double: no 32-bit product to overflow, no whole units.
    EXPECT_DOUBLE_EQ(CameraXForZoom(-201, -72), -14.472);
    EXPECT_DOUBLE_EQ(CameraXForZoom(1000, -3000000), 3000000.0);
    EXPECT_EQ(ZoomPositionFor(-3000000.0 * 2, -3000000), -1000);
}

TEST_F(MainWindowOpenTest, AClickOpensTheVariationFitsTheCameraAndNamesIt)
{
    QTreeWidgetItem* v = Variation("Tintora Aero Demo Prop", 0);
    ASSERT_TRUE(v);
    Click(v);
    ASSERT_TRUE(AircraftOpen) << (messages.boxes.empty() ? "" : messages.boxes[0].request.text);
    EXPECT_TRUE(messages.boxes.empty());
    EXPECT_EQ(window->windowTitle(), "Tintora - Tintora Aero Demo Prop " + v->text(0));
    for (QAction* a : {window->Save, window->MainClose, window->ToolButton6, window->SaveFile})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    ASSERT_TRUE(TextureThumbnails);
    EXPECT_GE(AircraftTextures.TextureCount(), 5);
    EXPECT_GT(Scene.MeshCount(), 0);
    EXPECT_EQ(JournalCount("AddVisual"), 1);
    // The camera of the one view (there is no active view) sits where the fit put it,
    // and the zoom bar follows it without moving it.
    const float x = Views().Camera(0)[0];
    EXPECT_LT(x, 0);
    EXPECT_NE(window->CameraDistance, 0);
    EXPECT_EQ(window->tbZoom->value(), ZoomPositionFor(x, window->CameraDistance));
    const auto& e = window->Extents;
    EXPECT_FLOAT_EQ(Views().Camera(0)[1], (e[2] + e[3]) * 0.5f);
    EXPECT_EQ(Config.LastModelFolder.back(), '/');
    EXPECT_EQ(SceneDrawSettings.selectedPart, -1);
}

// An aircraft that an add-on manager links in from its own folder: listed, and it opens
// with its textures like any other.
class LinkedAircraftTest : public OpenWindowTest {
protected:
    void PrepareSimulator() override
    {
        OpenWindowTest::PrepareSimulator();
        std::filesystem::rename(sim / "Aircraft" / "Demo Prop", addons / "Demo Prop");
        std::filesystem::create_directory_symlink(addons / "Demo Prop", sim / "Aircraft" / "Demo Prop");
    }
    TempDir addons;
};

TEST_F(LinkedAircraftTest, AnAircraftFolderThatIsALinkIsListedAndOpens)
{
    QTreeWidgetItem* v = Variation("Tintora Aero Demo Prop", 1);
    ASSERT_TRUE(v) << "the linked aircraft is listed";
    Click(v);
    ASSERT_TRUE(AircraftOpen) << (messages.boxes.empty() ? "" : messages.boxes[0].request.text);
    EXPECT_TRUE(messages.boxes.empty());
    int loaded = 0;
    for (int s = 0; s < AircraftTextures.TextureCount(); ++s)
        if (s != AircraftTextures.EnvSlot() && AircraftTextures.Slot(s) && !AircraftTextures.Slot(s)->Failed)
            ++loaded;
    EXPECT_EQ(loaded, 5);
    EXPECT_EQ(AircraftTextures.Lookup().currentTextureFolder, sim / "Aircraft" / "Demo Prop" / "texture.1");
}

TEST_F(MainWindowOpenTest, WhenAClickOpensAndWhenItDoesNot)
{
    QTreeWidgetItem* first = Variation("Tintora Aero Demo Prop", 0);
    QTreeWidgetItem* second = Variation("Tintora Aero Demo Prop", 1);
    OpenProp(0);
    const int opened = JournalCount("ResetModelFrames");

    // The open variation again: nothing.
    EXPECT_TRUE(window->AExplorerChanging(window->AExplorer, first));
    EXPECT_EQ(JournalCount("ResetModelFrames"), opened);
    // Reload reopens it, also from the Textures page.
    window->Tab->setCurrentIndex(1);
    window->miReloadAircraftClick();
    EXPECT_EQ(JournalCount("ResetModelFrames"), opened + 1);
    EXPECT_TRUE(AircraftOpen);
    // A click while the Textures page shows does nothing.
    EXPECT_TRUE(window->AExplorerChanging(window->AExplorer, second));
    EXPECT_EQ(JournalCount("ResetModelFrames"), opened + 1);
    window->Tab->setCurrentIndex(0);

    // Another variation with the same texture folder but another model opens.
    auto* entry = const_cast<CAircraftInfo*>(AircraftEntry(AircraftList.get(), AircraftIndexOf(second)));
    const auto* open = AircraftEntry(AircraftList.get(), AircraftIndexOf(first));
    entry->TextureFolder = open->TextureFolder;
    const auto model = std::filesystem::path(open->ModelFile).parent_path() / "copy.mdl";
    std::filesystem::copy_file(open->ModelFile, model);
    entry->ModelFile = model.string();
    EXPECT_TRUE(window->AExplorerChanging(window->AExplorer, second));
    EXPECT_EQ(JournalCount("ResetModelFrames"), opened + 2);
    EXPECT_EQ(window->CurrentModelFile, model.string());
    // The same model and folder as the open one: nothing.
    entry->ModelFile = open->ModelFile;
    EXPECT_TRUE(window->AExplorerChanging(window->AExplorer, first));
    EXPECT_EQ(JournalCount("ResetModelFrames"), opened + 3);
    EXPECT_TRUE(window->AExplorerChanging(window->AExplorer, second));
    EXPECT_EQ(JournalCount("ResetModelFrames"), opened + 3);

    // An aircraft node opens nothing; it enables Create New Variation (not while editing).
    QTreeWidgetItem* aircraft = Node("Tintora Aero Demo Prop");
    EXPECT_TRUE(window->AExplorerChanging(window->AExplorer, aircraft));
    EXPECT_TRUE(window->btCreateNewVariation->isEnabled());
    ASSERT_TRUE(SimulateEditing(*window, true));
    window->AExplorerChanging(window->AExplorer, aircraft);
    EXPECT_FALSE(window->btCreateNewVariation->isEnabled());
    ASSERT_TRUE(SimulateEditing(*window, false));
    window->AExplorerChanging(window->AExplorer, first);
    EXPECT_FALSE(window->btCreateNewVariation->isEnabled());
    EXPECT_EQ(JournalCount("ResetModelFrames"), opened + 3);
}

TEST_F(MainWindowOpenTest, AFailedOpenAfterAGoodOneLeavesTheWindowClosedAndTheTreeWhereItWas)
{
    QTreeWidgetItem* prop = Variation("Tintora Aero Demo Prop", 0);
    OpenProp(0);
    Click(Variation("Demo Aircraft Co. Demo Jet", 0));
    ASSERT_EQ(messages.boxes.size(), 1u);
    // The fixed text, and under it why (its model file is empty).
    const std::string& text = messages.boxes[0].request.text;
    EXPECT_EQ(text.rfind("Tintora cannot read or display this aircraft!\n", 0), 0u) << text;
    EXPECT_GT(text.size(), std::string("Tintora cannot read or display this aircraft!\n").size() + 5) << text;
    EXPECT_FALSE(AircraftOpen);
    EXPECT_EQ(window->AExplorer->currentItem(), prop);
    EXPECT_EQ(window->windowTitle(), "Tintora");
    for (QAction* a : {window->Save, window->MainClose, window->ToolButton6, window->SaveFile, window->btEdit})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    // Nothing of either aircraft stays loaded; the new panel is there, empty.
    EXPECT_EQ(AircraftTextures.TextureCount(), 0);
    EXPECT_EQ(Scene.MeshCount(), 0);
    EXPECT_FALSE(CurrentDoc);
    ASSERT_TRUE(TextureThumbnails);
    EXPECT_EQ(TextureThumbnails->Count(), 0);
    // The tree still shows the variation that was open; Reload opens it again.
    window->miReloadAircraftClick();
    EXPECT_TRUE(AircraftOpen);
    EXPECT_EQ(window->windowTitle(), "Tintora - Tintora Aero Demo Prop " + prop->text(0));
}

TEST_F(MainWindowOpenTest, CloseWithAModifiedTextureAsksAndOnlyYesWithASaveOrNoCloses)
{
    struct Case {
        std::vector<int> answers;
        bool open;
    };
    // Yes runs File > Save, whose own question is answered No here: nothing is saved and
    // the aircraft stays open.
    for (const Case& c : {Case{{mrCancel}, true}, Case{{mrYes, mrNo}, true}, Case{{mrNo}, false}}) {
        SCOPED_TRACE(c.answers.front());
        if (!AircraftOpen)
            OpenProp(0);
        AircraftTextures.Slot(0)->Modified = true;
        messages.boxes.clear();
        messages.answers.assign(c.answers.begin(), c.answers.end());
        window->CloseAircraft();
        ASSERT_EQ(messages.boxes.size(), c.answers.size());
        EXPECT_EQ(messages.boxes[0].request.text, "The aircraft was modified!\nWould you like to save the changes?");
        EXPECT_EQ(AircraftOpen, c.open);
        EXPECT_EQ(window->MainClose->isEnabled(), c.open);
        EXPECT_EQ(window->windowTitle().startsWith("Tintora - "), c.open);
        EXPECT_EQ(TextureThumbnails != nullptr, c.open);
    }
}

TEST_F(MainWindowOpenTest, ACancelledQuestionKeepsTheTreeOnTheOpenVariation)
{
    QTreeWidgetItem* first = Variation("Tintora Aero Demo Prop", 0);
    OpenProp(0);
    AircraftTextures.Slot(1)->Modified = true;
    messages.answers = {mrCancel};
    Click(Variation("Tintora Aero Demo Prop", 1));
    EXPECT_EQ(messages.Count("The aircraft was modified!"), 1);
    EXPECT_TRUE(AircraftOpen);
    EXPECT_EQ(window->AExplorer->currentItem(), first);
    EXPECT_TRUE(AircraftTextures.Slot(1)->Modified);
    // The main window's close asks the same, and stays while the answer is Cancel.
    messages.answers = {mrCancel};
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(AircraftOpen);
}

TEST_F(MainWindowOpenTest, TheViewItemsWriteAndWarnOnlyWhenTheyChange)
{
    // Start-up ticks neither item when the file holds neither mode.
    window->ViewModes().miExterno->trigger();
    EXPECT_TRUE(window->ViewModes().miExterno->isChecked());
    EXPECT_FALSE(window->ViewModes().miVCockpit->isChecked());
    EXPECT_EQ(Config.ViewMode, kViewExternal);
    EXPECT_TRUE(messages.boxes.empty());
    const auto cfg = folder.File("tintora.cfg");
    std::filesystem::last_write_time(cfg, std::filesystem::file_time_type{});
    window->ViewModes().miExterno->trigger();  // already ticked: nothing, and no file written
    EXPECT_TRUE(window->ViewModes().miExterno->isChecked());
    EXPECT_EQ(std::filesystem::last_write_time(cfg), std::filesystem::file_time_type{});

    OpenProp(0);
    window->ViewModes().miVCockpit->trigger();
    EXPECT_EQ(Config.ViewMode, kViewVirtualCockpit);
    EXPECT_FALSE(window->ViewModes().miExterno->isChecked());
    EXPECT_EQ(messages.Count("You must reload the aircraft to see the virtual cockpit."), 1);
    EXPECT_NE(std::filesystem::last_write_time(cfg), std::filesystem::file_time_type{});
    // The older layout has no cockpit model: Reload opens the exterior model again.
    window->miReloadAircraftClick();
    EXPECT_TRUE(AircraftOpen);
    window->ViewModes().miExterno->trigger();
    EXPECT_EQ(messages.Count("You must reload the aircraft to see the external view."), 1);
}

}  // namespace

namespace {

std::string FileText(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The jet's model, given bytes.
std::filesystem::path JetModel(const std::filesystem::path& sim) { return sim / "Aircraft" / "Demo Jet" / "model" / "demojet.mdl"; }

}  // namespace

// A model that cannot be read says why under the fixed text; the tree stays.
TEST_F(MainWindowOpenTest, ARefusedModelSaysWhyUnderTheMessage)
{
    BglAsm lines;
    lines.Perspective().VertexList({{0, 0, 0, 0, 1, 0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0}}).DrawLineList(0, 2, {0, 1});
    lines.End();
    RiffWriter cut;
    cut.BeginForm("MDLX").RawHeader("MDLD", 0x7FFFFFFF);
    const std::pair<std::vector<uint8_t>, std::string> cases[] = {
        {BglRiffModel(lines.Code()), "The drawing code builds no part with a triangle (the walk ended at 000056)"},
        {cut.Take(), "No part with a triangle: chunk \"MDLD\" at offset 12: its 2147483647 bytes run past the end of "
                     "the file at 20"},
    };
    for (const auto& [bytes, why] : cases) {
        messages.boxes.clear();
        ASSERT_TRUE(fixtures::WriteFile(JetModel(sim.path()), bytes));
        Click(Variation("Demo Aircraft Co. Demo Jet", 0));
        ASSERT_EQ(messages.boxes.size(), 1u) << why;
        EXPECT_EQ(messages.boxes[0].request.text, "Tintora cannot read or display this aircraft!\n" + why);
        EXPECT_FALSE(AircraftOpen);
    }
}

// A model that opens without some of its drawing (a polygon naming a point never
// written, called code ended by an opcode of unknown length) says so in one line in
// the wait window and the log, with the counts; the listing of its drawing code goes
// to the program's folder, never to the aircraft's.
TEST_F(MainWindowOpenTest, AModelOpenedWithProblemsSaysSoAndItsListingGoesToTheProgramFolder)
{
    BglAsm a;
    a.Perspective().SurfaceColor(0xF004).Points(0, {{0, 0, 0}, {100, 0, 0}, {0, 0, 100}});
    a.Poly({0, 32767, 0}, 0, {0, 1, 2});
    a.Poly({0, 32767, 0}, 0, {0, 1, 9});  // point 9 was never written
    a.Call("sub").End();
    a.Label("sub").Op(0x90).W(0).Return();
    ASSERT_TRUE(fixtures::WriteFile(JetModel(sim.path()), BglRiffModel(a.Code())));
    std::filesystem::remove(folder.File("demojet.OUT"));
    TLoadingWndZeltan wait;
    LoadingWndZeltan = &wait;
    struct Reset {
        ~Reset() { LoadingWndZeltan = nullptr; }
    } reset;
    Click(Variation("Demo Aircraft Co. Demo Jet", 0));
    ASSERT_TRUE(AircraftOpen);
    EXPECT_TRUE(messages.boxes.empty());
    const std::string line = "The model opened without some of its drawing: 1 polygon, 1 drawing path cut short";
    EXPECT_EQ(LoadingWndZeltan->Note().toStdString(), line);
    // The wait window closes with the open; the window's status line keeps the note.
    const auto note = [&] {
        const QLabel* l = window->findChild<QLabel*>(QStringLiteral("ModelNote"));
        return l && window->statusBar()->isVisibleTo(window.get()) ? l->text().toStdString() : std::string();
    };
    EXPECT_FALSE(wait.isVisible());
    EXPECT_EQ(note(), line);
    const std::string log = FileText(folder.File("tintora.dbg"));
    EXPECT_NE(log.find(line + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("): 1 polygon refused (the first in the instruction at 000032); a walk ended at the opcode 90 "
                       "of unknown length at "),
              std::string::npos)
        << log;

    const std::string listing = FileText(folder.File("demojet.OUT"));
    EXPECT_EQ(listing.rfind("000000 : \tPerspective\n", 0), 0u) << listing;
    EXPECT_NE(listing.find("\tPoly( m 0 32767 0 0.000000   0 1 9 )\n"), std::string::npos) << listing;
    for (const auto& f : std::filesystem::recursive_directory_iterator(sim.path()))
        EXPECT_NE(f.path().extension(), ".OUT") << f.path();

    // The next open of a model without problems shows no line; an MDLX model writes no
    // listing and leaves the older one's where it is.
    Click(Variation("Tintora Aero Demo Prop", 0));
    ASSERT_TRUE(AircraftOpen);
    EXPECT_EQ(LoadingWndZeltan->Note(), QString());
    EXPECT_EQ(note(), "");
    EXPECT_EQ(FileText(folder.File("demojet.OUT")), listing);
}

// A Create or Delete stopped half way leaves its folder marked unfinished: the next open
// of the aircraft removes one that no variation uses and keeps (unmarked) one in use.
TEST_F(MainWindowOpenTest, TheOpenRemovesAFolderAStoppedCommandLeft)
{
    namespace fs = std::filesystem;
    const fs::path aircraft = sim.path() / "Aircraft" / "Demo Prop";
    const fs::path stray = aircraft / "texture.7";
    fs::create_directories(stray);
    fixtures::WriteFile(stray / "demo_tail.bmp", fixtures::TinyBmp(8, 8, 1, 2, 3));
    ASSERT_TRUE(ShellOps::MarkFolderUnfinished(stray, "texture.7"));
    ASSERT_TRUE(ShellOps::MarkFolderUnfinished(aircraft / "texture.1", "texture.1"));
    OpenProp();
    EXPECT_FALSE(fs::exists(stray));
    EXPECT_TRUE(fs::exists(aircraft / "texture.1" / "demo_tail.bmp"));
    EXPECT_FALSE(ShellOps::IsFolderMarkedUnfinished(aircraft / "texture.1"));
}
