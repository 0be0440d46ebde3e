// A texture file that another program rewrites while the aircraft is open (the painter
// touching up the paint kit elsewhere): File > Save asks before it replaces it, No keeps
// both the file and the paint; a texture that is not being painted is offered for
// loading again; the program's own saves ask nothing. And what an unfinished save left
// (its temporary file) is gone when the aircraft opens.
#include "Journey.h"

#include "fixtures/ImageFixtures.h"
#include "platform/AtomicFile.h"
#include "model3d/ui/SceneViews.h"
#include "shell/MainWindow.h"
#include "shell/TextureFileWatch.h"
#include "textures/TextureFormatKind.h"
#include "textures/TextureTable.h"
#include "textures/ui/Cpainelimagens.h"

#include <QAction>
#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>

namespace fs = std::filesystem;
using namespace journey;

namespace {

std::vector<uint8_t> Bytes(const fs::path& p)
{
    std::vector<uint8_t> out;
    EXPECT_TRUE(ReadWholeFile(p, out).ok) << p;
    return out;
}

void Settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// What the other program paints: a square of its own colour over most of the picture.
std::vector<uint32_t> TheirPicture(int side)
{
    std::vector<uint32_t> p = StartPicture(side);
    for (int y = 4; y < side - 4; ++y)
        for (int x = 4; x < side - 4; ++x)
            p[size_t(y) * size_t(side) + size_t(x)] = 0xFF10C040u;
    return p;
}

// The other program's save: the file rewritten where it is, or written anew and
// renamed over it (as many programs save).
void WriteAsAnotherProgram(const fs::path& file, const std::vector<uint8_t>& bytes, bool byRename)
{
    const fs::path target = byRename ? fs::path(file.string() + ".new") : file;
    {
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    if (byRename)
        fs::rename(target, file);
}

struct Rewrite {
    const char* label;
    int side;      // 64 keeps the file's size, 32 changes it
    bool byRename;
};
const Rewrite kRewrites[] = {{"the same size, in place", kSide, false}, {"another size, by a rename", 32, true}};

}  // namespace

TEST(TextureDiskChanges, SaveAsksBeforeReplacingAFileAnotherProgramChanged)
{
    for (const Rewrite& rw : kRewrites)
        for (const bool replace : {false, true}) {
            SCOPED_TRACE(std::string(rw.label) + (replace ? ", answered Yes" : ", answered No"));
            Journey j(DxtBmpCase("DXT1", kKindDxt1, true));
            ASSERT_TRUE(j.OpenVariation(0));
            const Picture before = j.Shown();
            ASSERT_TRUE(j.EditFuselage());
            j.Scribble(2, 20, 1, 5);
            const Picture painted = j.Shown();
            j.CloseEditor();
            const fs::path file = j.TextureFile();
            const std::vector<uint8_t> theirs = j.Case().build(TheirPicture(rw.side), rw.side, j.Case().newer);
            WriteAsAnotherProgram(file, theirs, rw.byRename);
            j.TakeMessages();

            j.Messages().answers = {mrYes, replace ? mrYes : mrNo};
            j.Window().Save->trigger();
            Settle();
            std::vector<RecordedMessage> shown = j.TakeMessages();
            ASSERT_EQ(shown.size(), 2u) << "the save question, then the one about the other program";
            EXPECT_EQ(shown[1].request.text, file.string() + " was changed by another program since it was opened. "
                                                             "Replace it with the picture painted here?");
            EXPECT_EQ(shown[1].request.buttons, unsigned(mbYes | mbNo));

            if (!replace) {
                EXPECT_EQ(Bytes(file), theirs) << "their file stays";
                EXPECT_TRUE(AircraftTextures.AnyTextureModified());
                EXPECT_EQ(j.Shown().pixels, painted.pixels) << "and so does the paint";
                // The close asks about the paint; No leaves their file as they saved it.
                j.CloseAircraft(mrNo);
                ASSERT_FALSE(AircraftOpen);
                EXPECT_EQ(Bytes(file), theirs);
                continue;
            }
            EXPECT_NE(Bytes(file), theirs);
            EXPECT_FALSE(AircraftTextures.AnyTextureModified());
            // The program's own save is no other program's change: the next save asks
            // only its own question, and nothing is offered for loading again.
            ASSERT_TRUE(j.EditFuselage());
            j.Scribble(30, 50, 40, 44);
            const Picture paintedAgain = j.Shown();
            j.CloseEditor();
            j.Save(SaveBy::Menu);
            TextureFileWatchOf(j.Window()).CheckNow();
            ASSERT_EQ(j.TakeMessages().size(), 1u);
            j.CloseAircraft(mrNo);
            ASSERT_TRUE(j.OpenVariation(0));
            const PaintCheck check = ComparePaint(before, paintedAgain, j.Shown(), j.Case().tolerance);
            EXPECT_GT(check.painted, 40);
            EXPECT_EQ(check.paintedKept, check.painted) << check.firstFault;
            EXPECT_EQ(check.unpaintedFar, 0) << check.firstFault;
            EXPECT_EQ(j.Shown().width, kSide);
        }
}

TEST(TextureDiskChanges, ATextureChangedOnDiskIsOfferedForLoadingAgain)
{
    for (const Rewrite& rw : kRewrites)
        for (const bool reload : {false, true}) {
            SCOPED_TRACE(std::string(rw.label) + (reload ? ", answered Yes" : ", answered No"));
            Journey j(DxtBmpCase("DXT1", kKindDxt1, true));
            ASSERT_TRUE(j.OpenVariation(0));
            const Picture before = j.Shown();
            const fs::path file = j.TextureFile();
            j.TakeMessages();
            j.Messages().answers = {reload ? mrYes : mrNo};
            WriteAsAnotherProgram(file, j.Case().build(TheirPicture(rw.side), rw.side, j.Case().newer), rw.byRename);
            // The watch sees the change once the file system is quiet.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !j.Messages().boxes.empty(); }, 10000));
            std::vector<RecordedMessage> shown = j.TakeMessages();
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].request.text, file.string() + " was changed by another program since it was opened. "
                                                             "Load it again? The picture shown here is replaced by "
                                                             "the one in the file.");
            const Picture now = j.Shown();
            if (reload) {
                EXPECT_EQ(now.width, rw.side);
                EXPECT_EQ(now.pixels, j.ReadThroughLookup().pixels) << "the picture is the file's";
                EXPECT_NE(now.pixels, before.pixels);
            } else {
                EXPECT_EQ(now.pixels, before.pixels);
            }
            EXPECT_FALSE(AircraftTextures.AnyTextureModified());
            // That change is offered once.
            TextureFileWatchOf(j.Window()).CheckNow();
            EXPECT_TRUE(j.TakeMessages().empty());

            // A texture in the editor is not offered: its paint stays, and its save asks.
            ASSERT_TRUE(j.EditFuselage());
            j.Scribble(2, 20, 1, 5);
            WriteAsAnotherProgram(file, j.Case().build(StartPicture(kSide), kSide, j.Case().newer), !rw.byRename);
            TextureFileWatchOf(j.Window()).CheckNow();
            EXPECT_TRUE(j.TakeMessages().empty());
            j.CloseEditor();
            TextureFileWatchOf(j.Window()).CheckNow();
            EXPECT_TRUE(j.TakeMessages().empty()) << "painted and not saved: not offered";
            j.CloseAircraft(mrNo);
        }
}

// A texture file that is a link into the simulator folder (a paint kit kept apart from
// the aircraft): a change to the file it names is offered, and Yes loads that file, not
// a file of that name from another of the aircraft's folders.
TEST(TextureDiskChanges, ALinkedTextureIsLoadedAgainFromTheFileItNames)
{
    JourneyCase c = DxtBmpCase("DXT1", kKindDxt1, true);
    c.arrange = [](const fs::path& a, const fs::path& sim) {
        fs::create_directories(sim / "Paint Kits");
        fs::rename(a / "texture.1" / "demo_fuselage.bmp", sim / "Paint Kits" / "fuselage.bmp");
        fs::create_symlink(sim / "Paint Kits" / "fuselage.bmp", a / "texture.1" / "demo_fuselage.bmp");
    };
    Journey j(c);
    ASSERT_TRUE(j.OpenVariation(1));
    const Picture before = j.Shown();
    j.TakeMessages();
    j.Messages().answers = {mrYes};
    WriteAsAnotherProgram(j.Simulator() / "Paint Kits" / "fuselage.bmp",
                          j.Case().build(TheirPicture(kSide), kSide, j.Case().newer), false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !j.Messages().boxes.empty(); }, 10000));
    const std::vector<RecordedMessage> shown = j.TakeMessages();
    ASSERT_EQ(shown.size(), 1u) << shown.back().request.text;
    EXPECT_NE(shown[0].request.text.find(" was changed by another program"), std::string::npos) << shown[0].request.text;
    const Picture now = j.Shown();
    EXPECT_EQ(now.pixels, j.ReadThroughLookup().pixels) << "the picture is the paint kit's";
    EXPECT_NE(now.pixels, before.pixels) << "not the base folder's file of that name";
    EXPECT_EQ(fs::read_symlink(j.TextureFile(1)), j.Simulator() / "Paint Kits" / "fuselage.bmp");
    j.CloseAircraft(mrNo);
}

// A save killed before its rename leaves its temporary file (TemporaryNameFor) beside the file; the next
// open removes such files where the aircraft's saves write, and nothing else: not a
// name that only looks alike, not a link, not the file of a write still running.
TEST(TextureDiskChanges, TheTemporaryFilesOfUnfinishedSavesGoWhenTheAircraftOpens)
{
    Journey j(DxtBmpCase("DXT1", kKindDxt1, false));
    const fs::path textures = j.TextureFolder(0), aircraft = textures.parent_path();
    const std::vector<uint8_t> half(700, 0x5A);
    const fs::path stale[] = {textures / TemporaryNameFor("demo_fuselage.bmp"), aircraft / TemporaryNameFor("aircraft.cfg"),
                              j.TextureFolder(1) / TemporaryNameFor("demo_tail.bmp")};
    const fs::path kept[] = {textures / ".demo_fuselage.bmp.0BADC0DE.tmp", textures / ".demo_fuselage.bmp.0badc0d.tmp",
                             textures / "demo_fuselage.bmp.0badc0de.tmp", textures / ".0badc0de.tmp",
                             textures / ".demo_wings.bmp.0badc0de.tmp.bak"};
    for (const fs::path& p : stale)
        ASSERT_TRUE(fixtures::WriteFile(p, half));
    for (const fs::path& p : kept)
        ASSERT_TRUE(fixtures::WriteFile(p, half));
    // A link of such a name (to a file of the painter's), and the file of a write that
    // runs in another program (it holds its lock).
    const fs::path theirs = j.Simulator() / "notes.txt";
    ASSERT_TRUE(fixtures::WriteFile(theirs, half));
    const fs::path link = textures / TemporaryNameFor("demo_prop.bmp");
    fs::create_symlink(theirs, link);
    const fs::path running = textures / TemporaryNameFor("demo_wings.bmp");
    ASSERT_TRUE(fixtures::WriteFile(running, half));
    const int held = ::open(running.c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);  // a lock on an open file of its own, as another program's

    ASSERT_TRUE(j.OpenVariation(0));
    for (const fs::path& p : stale)
        EXPECT_FALSE(fs::exists(p)) << p;
    for (const fs::path& p : kept)
        EXPECT_TRUE(fs::exists(p)) << p;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Bytes(theirs), half);
    EXPECT_TRUE(fs::exists(running));
    ::close(held);
    EXPECT_TRUE(AircraftTextures.Slot(j.FuselageSlot()) && !AircraftTextures.Slot(j.FuselageSlot())->Failed);
}
