// Painting and saving as the painter does it, in the running program: the variation
// clicked in the tree, the texture handed to the editor by its menu command, a stroke
// of mouse events, File > Save by its menu item, Ctrl+S or the File bar, the aircraft
// closed and opened again, the texture read back by the program's lookup and reader.
#include "Journey.h"

#include "editor/ui/Eg_tela.h"
#include "model3d/filezeltan.h"
#include "model3d/ui/SceneViews.h"
#include "platform/AtomicFile.h"
#include "shell/MainWindow.h"
#include "shell/core/Config.h"
#include "textures/TextureFormatKind.h"
#include "textures/TextureTable.h"

#include <QAction>
#include <QTimer>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace journey;

namespace {

std::vector<uint8_t> Bytes(const fs::path& p)
{
    std::vector<uint8_t> out;
    EXPECT_TRUE(ReadWholeFile(p, out).ok);
    return out;
}

}  // namespace

TEST(SaveJourney, PaintedDxtTexturesReadBackWhereTheyWerePainted)
{
    struct Row {
        JourneyCase c;
        SaveBy how;
    };
    const Row rows[] = {
        {DxtBmpCase("DXT1 in the BMP container", kKindDxt1, true), SaveBy::Menu},
        {DxtBmpCase("DXT5 in the BMP container", kKindDxt5, true), SaveBy::CtrlS},
        {DxtBmpCase("DXT3 in the BMP container", kKindDxt3, true), SaveBy::FileBarButton},
        {DxtBmpCase("DXT1 in the BMP container", kKindDxt1, false), SaveBy::FileBarButton},
        {DxtBmpCase("DXT5 in the BMP container", kKindDxt5, false), SaveBy::Menu},
        {DxtBmpCase("DXT3 in the BMP container", kKindDxt3, false), SaveBy::CtrlS},
    };
    for (const Row& r : rows)
        RunPaintSaveReopen(r.c, r.how);
}

TEST(SaveJourney, TheSaveCommandsFollowTheOpenAircraft)
{
    Journey j(DxtBmpCase("DXT1", kKindDxt1, true));
    TMainWindow& w = j.Window();
    for (QAction* a : {w.Save, w.SaveFile})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    ASSERT_TRUE(j.OpenVariation(0));
    for (QAction* a : {w.Save, w.SaveFile})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    // Declined at its question, a save writes nothing.
    ASSERT_TRUE(j.EditFuselage());
    j.Scribble(2, 20, 1, 4);
    j.CloseEditor();
    const std::vector<uint8_t> before = Bytes(j.TextureFile());
    j.Save(SaveBy::Menu, false);
    EXPECT_EQ(Bytes(j.TextureFile()), before);
    EXPECT_TRUE(AircraftTextures.AnyTextureModified());
    j.CloseAircraft(mrNo);
    EXPECT_FALSE(AircraftOpen);
    for (QAction* a : {w.Save, w.SaveFile})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_EQ(Bytes(j.TextureFile()), before);
}

// A save that fails while the editor holds the edit: the user is told why, the file
// stays as it was, and neither the edit nor the question at the close is lost; once the
// file may be written again, the next save writes the edit.
TEST(SaveJourney, AFailedSaveWithTheEditorOpenLosesNothing)
{
    Journey j(DxtBmpCase("DXT1", kKindDxt1, true));
    ASSERT_TRUE(j.OpenVariation(0));
    const Picture before = j.Shown();
    ASSERT_TRUE(j.EditFuselage());
    j.Scribble(2, 21, 1, 6);
    const Picture painted = j.Shown();
    const fs::path file = j.TextureFile();
    const std::vector<uint8_t> old = Bytes(file);
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);  // made read-only (also for the superuser)
    j.TakeMessages();

    j.Save(SaveBy::Menu);
    std::vector<RecordedMessage> shown = j.TakeMessages();
    ASSERT_EQ(shown.size(), 2u);  // the question, then the failure
    const std::string& text = shown[1].request.text;
    EXPECT_EQ(shown[1].request.icon, MsgIcon::Error);
    const std::string partText =
        "Could not save texture file " + file.string() + ".\nPlease, check if this file is using the read only attribute.";
    EXPECT_EQ(text.rfind(partText + "\n", 0), 0u) << text;
    EXPECT_NE(text.find("read-only", partText.size()), std::string::npos) << "the reason follows: " << text;
    EXPECT_EQ(Bytes(file), old);
    EXPECT_TRUE(EditingTexture) << "the editor stays open";

    // The close asks; Yes tries the save again, which fails again: the aircraft stays.
    j.Messages().answers = {mrYes, mrYes};
    j.Window().MainClose->trigger();
    shown = j.TakeMessages();
    ASSERT_GE(shown.size(), 1u);
    EXPECT_EQ(shown[0].request.text, "The aircraft was modified!\nWould you like to save the changes?");
    EXPECT_TRUE(AircraftOpen);
    EXPECT_TRUE(EditingTexture);
    EXPECT_EQ(Bytes(file), old);
    // Cancel keeps it as well, and the close still asks after that.
    j.CloseAircraft(mrCancel);
    EXPECT_EQ(j.TakeMessages().size(), 1u);
    ASSERT_TRUE(AircraftOpen);
    EXPECT_EQ(j.Shown().pixels, painted.pixels) << "the edit is still there";

    // The editor closed, the file writable again: the close asks, and Yes saves the edit.
    j.CloseEditor();
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    j.Messages().answers = {mrYes, mrYes};
    j.Window().MainClose->trigger();
    shown = j.TakeMessages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_FALSE(AircraftOpen);
    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u) << "the saved file keeps its permissions";

    ASSERT_TRUE(j.OpenVariation(0));
    const PaintCheck check = ComparePaint(before, painted, j.Shown(), j.Case().tolerance);
    EXPECT_GT(check.painted, 40);
    EXPECT_EQ(check.paintedKept, check.painted) << check.firstFault;
    EXPECT_EQ(check.unpaintedChanged, 0) << check.firstFault;
}

// An autosave that cannot write the texture open in the editor says why and leaves the
// edit changed: the close asks about it.
TEST(SaveJourney, AFailedAutosaveLeavesTheEditToSave)
{
    Journey j(DxtBmpCase("DXT5", kKindDxt5, false));
    ASSERT_TRUE(j.OpenVariation(0));
    ASSERT_TRUE(j.EditFuselage());
    j.Scribble(2, 21, 1, 6);
    const fs::path file = j.TextureFile();
    const std::vector<uint8_t> old = Bytes(file);
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    j.TakeMessages();

    Config.AutoSave = 1;
    Config.AutoSaveMinutes = 1;
    j.Window().StartAutoSave();
    ASSERT_NE(j.Window().AutoSaveTimerObject(), nullptr);
    j.Window().AutoSaveTimerObject()->setInterval(20);  // the next tick without a minute's wait
    ASSERT_TRUE(WaitFor([&] { return !j.Messages().boxes.empty(); }, 5000));
    j.Window().StopAutoSave();
    for (const RecordedMessage& m : j.TakeMessages()) {
        EXPECT_EQ(m.request.text.rfind("Could not save texture file " + file.string(), 0), 0u) << m.request.text;
        EXPECT_NE(m.request.text.find("\nCannot replace"), std::string::npos) << m.request.text;
    }
    EXPECT_EQ(Bytes(file), old);

    j.CloseAircraft(mrCancel);
    const std::vector<RecordedMessage> shown = j.TakeMessages();
    ASSERT_EQ(shown.size(), 1u) << "the close asks";
    EXPECT_EQ(shown[0].request.text, "The aircraft was modified!\nWould you like to save the changes?");
    EXPECT_TRUE(AircraftOpen);
}
