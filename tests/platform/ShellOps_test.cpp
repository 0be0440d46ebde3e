#include "platform/ShellOps.h"

#include "platform/AtomicFile.h"

#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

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
    for (const char* name : {".a.bmp.0123abcd.tmp", ".texture.3.ffffffff.tmp"})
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
    if (::geteuid() != 0) {
        fs::permissions(dir / "src/a.bmp", fs::perms::none);
        EXPECT_FALSE(ShellOps::CopyFolderContents(dir / "src", dir / "dst"));
        fs::permissions(dir / "src/a.bmp", fs::perms::owner_all);
    }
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

}  // namespace
