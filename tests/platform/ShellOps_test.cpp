#include "platform/ShellOps.h"

#include "platform/AtomicFile.h"

#include "support/AsUnprivilegedUser.h"
#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

void Write(const fs::path& p, const std::string& s)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << s;
}

std::string Read(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

TEST(ShellOps, CopiesFilesAndSubfoldersReplacingOldFiles)
{
    TempDir dir;
    Write(dir / "src/a.bmp", "AAA");
    Write(dir / "src/sub/deep/b.dds", std::string("B\0B", 3));
    fs::create_directory_symlink("sub", dir / "src/link");
    Write(dir / "dst/a.bmp", "old");
    Write(dir / "dst/keep.txt", "k");

    const Result copied = ShellOps::CopyFolderContents(dir / "src", dir / "dst");
    ASSERT_TRUE(copied) << copied.error;
    EXPECT_EQ(Read(dir / "dst/a.bmp"), "AAA");
    EXPECT_EQ(Read(dir / "dst/sub/deep/b.dds"), std::string("B\0B", 3));
    EXPECT_EQ(Read(dir / "dst/keep.txt"), "k");
    EXPECT_TRUE(fs::is_symlink(dir / "dst/link"));
    EXPECT_EQ(fs::read_symlink(dir / "dst/link"), "sub");
}

// A folder filled under a temporary name takes its own name only where nothing has it:
// not even an empty folder is replaced.
TEST(ShellOps, TemporaryFolderIsRenamedWithoutReplacingAnything)
{
    TempDir dir;
    std::string err;
    const fs::path made = ShellOps::MakeTemporaryFolder(dir / "texture.3", &err);
    ASSERT_FALSE(made.empty()) << err;
    EXPECT_TRUE(IsTemporaryFileName(made.filename().string())) << made;
    Write(made / "a.bmp", "A");
    fs::create_directories(dir / "texture.3");
    EXPECT_FALSE(ShellOps::RenameFolder(made, dir / "texture.3", &err));
    EXPECT_TRUE(fs::is_empty(dir / "texture.3"));
    EXPECT_EQ(Read(made / "a.bmp"), "A");
    ASSERT_TRUE(ShellOps::RenameFolder(made, dir / "texture.4", &err)) << err;
    EXPECT_EQ(Read(dir / "texture.4/a.bmp"), "A");
    EXPECT_FALSE(fs::exists(made));
    for (const std::string& name : {TemporaryNameFor(dir / "a.bmp"), TemporaryNameFor(dir / "texture.3")})
        EXPECT_TRUE(IsTemporaryFileName(name)) << name;
    for (const char* name : {"a.bmp.0123abcd.tmp", ".a.bmp.0123ABCD.tmp", "..0123abcd.tmp", ".a.bmp.0123abc.tmp", ".a.tmp"})
        EXPECT_FALSE(IsTemporaryFileName(name)) << name;
}

TEST(ShellOps, CopyFailuresAreReported)
{
    TempDir dir;
    fs::create_directories(dir / "dst");
    const Result missing = ShellOps::CopyFolderContents(dir / "missing", dir / "dst");
    EXPECT_FALSE(missing);
    EXPECT_NE(missing.error.find("missing"), std::string::npos);
    Write(dir / "src/a.bmp", "A");
    EXPECT_FALSE(ShellOps::CopyFolderContents(dir / "src", dir / "nodst"));
    SimulateWriteFailureForTests(true);
    EXPECT_FALSE(ShellOps::CopyFolderContents(dir / "src", dir / "dst"));
    SimulateWriteFailureForTests(false);
    EXPECT_FALSE(fs::exists(dir / "dst/a.bmp"));
    // A file the user may not read (for root too: run as another user).
    EXPECT_EQ(AsUnprivilegedUser(dir.path(),
                                 [&]() -> std::string {
                                     fs::permissions(dir / "src/a.bmp", fs::perms::none);
                                     if (ShellOps::CopyFolderContents(dir / "src", dir / "dst"))
                                         return "a file the user may not read was copied";
                                     fs::permissions(dir / "src/a.bmp", fs::perms::owner_all);
                                     if (const Result r = ShellOps::CopyFolderContents(dir / "src", dir / "dst"); !r)
                                         return "the file made readable again was not copied: " + r.error;
                                     return {};
                                 }),
              "");
}

TEST(ShellOps, DeletesAFolderButNotWhatLinksPointTo)
{
    TempDir dir;
    Write(dir / "keep/precious.bmp", "P");
    Write(dir / "victim/sub/x.bmp", "X");
    fs::create_directory_symlink(dir / "keep", dir / "victim/sub/link");
    const Result deleted = ShellOps::DeleteFolder(dir / "victim");
    ASSERT_TRUE(deleted) << deleted.error;
    EXPECT_FALSE(fs::exists(dir / "victim"));
    EXPECT_EQ(Read(dir / "keep/precious.bmp"), "P");
    EXPECT_TRUE(ShellOps::DeleteFolder(dir / "victim"));  // already gone
    Write(dir / "file", "f");
    EXPECT_FALSE(ShellOps::DeleteFolder(dir / "file"));
    EXPECT_TRUE(fs::exists(dir / "file"));
}

// Every file below a folder with its bytes.
std::map<std::string, std::string> Tree(const fs::path& folder)
{
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file() && !e.is_symlink())
            out[fs::relative(e.path(), folder).string()] = Read(e.path());
    return out;
}

// A folder being filled under its temporary name is held by its command: the removal
// of stale temporaries leaves it alone until the hold ends, and takes a folder of that
// name form that nobody holds (a command killed half-way) with all it holds. What only
// looks like one (a link) and the user's own folders stay.
TEST(ShellOps, StaleTemporaryFoldersGoHeldOnesStay)
{
    TempDir dir;
    std::string err;
    ShellOps::FolderHold hold;
    const fs::path filling = ShellOps::MakeTemporaryFolder(dir / "texture.3", &err, &hold);
    ASSERT_FALSE(filling.empty()) << err;
    ASSERT_EQ(hold.state(), ShellOps::FolderHold::State::Held);
    Write(filling / "sub/a.bmp", "A");
    const fs::path killed = dir / TemporaryNameFor(dir / "texture.4");
    Write(killed / "sub/deep/b.bmp", "B");
    Write(dir / "keep/c.bmp", "C");
    const fs::path link = dir / TemporaryNameFor(dir / "texture.5");
    fs::create_directory_symlink(dir / "keep", link);
    Write(dir / "texture.6/d.bmp", "D");

    EXPECT_EQ(RemoveStaleTemporaryFiles(dir.path()), std::vector<fs::path>{killed});
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_EQ(Read(filling / "sub/a.bmp"), "A");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Read(dir / "keep/c.bmp"), "C");
    EXPECT_EQ(Read(dir / "texture.6/d.bmp"), "D");
    // Another command cannot take the hold either.
    EXPECT_EQ(ShellOps::FolderHold::Take(filling).state(), ShellOps::FolderHold::State::HeldElsewhere);

    hold.Release();
    EXPECT_EQ(RemoveStaleTemporaryFiles(dir.path()), std::vector<fs::path>{filling});
    EXPECT_FALSE(fs::exists(filling));
}

// At every step of a discard the folder is whole under its own name, or gone from it.
const fs::path* g_discarded = nullptr;
const std::map<std::string, std::string>* g_whole = nullptr;
int g_halfSeen = 0, g_steps = 0;

void CheckDiscardStep(const char*)
{
    ++g_steps;
    if (fs::exists(*g_discarded) && Tree(*g_discarded) != *g_whole)
        ++g_halfSeen;
}

TEST(ShellOps, ADiscardedFolderIsNeverHalfDeletedUnderItsName)
{
    TempDir dir;
    const fs::path folder = dir / "texture.2";
    for (const char* f : {"a.bmp", "b.bmp", "sub/c.bmp", "sub/deep/d.bmp"})
        Write(folder / f, f);
    const auto whole = Tree(folder);
    g_discarded = &folder;
    g_whole = &whole;
    g_halfSeen = g_steps = 0;
    SetFileStepHookForTests(CheckDiscardStep);
    const Result r = ShellOps::DiscardFolder(folder);
    SetFileStepHookForTests(nullptr);
    ASSERT_TRUE(r) << r.error;
    EXPECT_GT(g_steps, 5);
    EXPECT_EQ(g_halfSeen, 0);
    EXPECT_TRUE(fs::is_empty(dir.path()));
    EXPECT_TRUE(ShellOps::DiscardFolder(folder)) << "a folder already gone";

    // A removal that fails half-way tells of the folder by its own name; what it left
    // lies under a temporary name, which a later removal of stale temporaries takes.
    // The folder that stops it is one the user may not write (for root too: run as
    // another user).
    Write(folder / "locked/e.bmp", "E");
    EXPECT_EQ(AsUnprivilegedUser(dir.path(),
                                 [&]() -> std::string {
                                     std::string wrong;
                                     auto expect = [&](bool holds, const std::string& what) {
                                         if (!holds)
                                             wrong += what + "\n";
                                     };
                                     fs::permissions(folder / "locked", fs::perms::owner_read | fs::perms::owner_exec);
                                     const Result failed = ShellOps::DiscardFolder(folder);
                                     expect(!failed, "a folder holding one the user may not write was discarded");
                                     expect(failed.error.find((folder / "locked").string()) != std::string::npos,
                                            "the reason does not name the locked folder: " + failed.error);
                                     expect(failed.error.find(".tmp") == std::string::npos,
                                            "the reason names a temporary: " + failed.error);
                                     expect(!fs::exists(folder), "the folder is still there under its own name");
                                     for (const auto& e : fs::directory_iterator(dir.path())) {
                                         expect(IsTemporaryFileName(e.path().filename().string()),
                                                "left under a name of its own: " + e.path().string());
                                         fs::permissions(e.path() / "locked", fs::perms::owner_all);
                                     }
                                     const size_t removed = RemoveStaleTemporaryFiles(dir.path()).size();
                                     expect(removed == 1, std::to_string(removed) + " stale temporaries removed");
                                     expect(fs::is_empty(dir.path()), "something is left");
                                     return wrong;
                                 }),
              "");
}

// The unfinished mark names the folder by the name its command gives it; a copy of the
// folder never takes the mark along, and a copy under another name is not marked.
TEST(ShellOps, TheUnfinishedMarkBelongsToItsFolder)
{
    TempDir dir;
    std::string err;
    const fs::path filling = ShellOps::MakeTemporaryFolder(dir / "texture.3", &err);
    ASSERT_TRUE(ShellOps::MarkFolderUnfinished(filling, "texture.3"));
    Write(filling / "a.bmp", "A");
    EXPECT_FALSE(ShellOps::IsFolderMarkedUnfinished(filling));
    ASSERT_TRUE(ShellOps::RenameFolder(filling, dir / "texture.3", &err)) << err;
    EXPECT_TRUE(ShellOps::IsFolderMarkedUnfinished(dir / "texture.3"));
    fs::create_directories(dir / "copy");
    ASSERT_TRUE(ShellOps::CopyFolderContents(dir / "texture.3", dir / "copy"));
    EXPECT_EQ(Tree(dir / "copy"), (std::map<std::string, std::string>{{"a.bmp", "A"}}));
    fs::copy(dir / "texture.3", dir / "texture.3 - Copy");
    EXPECT_FALSE(ShellOps::IsFolderMarkedUnfinished(dir / "texture.3 - Copy"));
    ASSERT_TRUE(ShellOps::ClearFolderUnfinished(dir / "texture.3"));
    EXPECT_FALSE(ShellOps::IsFolderMarkedUnfinished(dir / "texture.3"));
    EXPECT_TRUE(ShellOps::ClearFolderUnfinished(dir / "texture.3"));
    const Result missing = ShellOps::MarkFolderUnfinished(dir / "gone", "gone");
    EXPECT_FALSE(missing);
    EXPECT_NE(missing.error.find((dir / "gone").string()), std::string::npos) << missing.error;
    EXPECT_EQ(missing.error.find(ShellOps::kUnfinishedFolderMark), std::string::npos) << missing.error;
}

}  // namespace
