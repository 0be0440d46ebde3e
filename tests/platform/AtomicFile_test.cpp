#include "platform/AtomicFile.h"
#include "platform/DebugLog.h"
#include "platform/ProgramFolder.h"
#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
std::string Slurp(const std::filesystem::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

size_t FilesIn(const std::filesystem::path& d)
{
    size_t n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(d))
        ++n;
    return n;
}
}  // namespace

TEST(AtomicFile, ReplacesAndKeepsPermissions)
{
    TempDir dir;
    auto p = dir / "a.cfg";
    ASSERT_TRUE(WriteFileAtomically(p, std::string("old")));
    ::chmod(p.c_str(), 0600);
    ASSERT_TRUE(WriteFileAtomically(p, std::string("new contents")));
    EXPECT_EQ(Slurp(p), "new contents");
    struct stat st;
    ::stat(p.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(FilesIn(dir.path()), 1u);  // no temporary left behind
}

TEST(AtomicFile, FailedWriteKeepsOldFile)
{
    TempDir dir;
    auto p = dir / "a.cfg";
    ASSERT_TRUE(WriteFileAtomically(p, std::string("old")));
    SimulateWriteFailureForTests(true);
    WriteResult r = WriteFileAtomically(p, std::string("new"));
    SimulateWriteFailureForTests(false);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("a.cfg"), std::string::npos);
    EXPECT_EQ(Slurp(p), "old");
    EXPECT_EQ(FilesIn(dir.path()), 1u);
}

TEST(AtomicFile, UnwritableFolderIsReported)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    TempDir dir;
    auto p = dir / "a.cfg";
    ASSERT_TRUE(WriteFileAtomically(p, std::string("old")));
    ::chmod(dir.path().c_str(), 0500);
    WriteResult r = WriteFileAtomically(p, std::string("new"));
    ::chmod(dir.path().c_str(), 0700);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(Slurp(p), "old");
}

TEST(AtomicFile, MissingFolderIsReported)
{
    TempDir dir;
    WriteResult r = WriteFileAtomically(dir / "no/such/file", std::string("x"));
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
}

TEST(DebugLog, WritersInterleaveInCallOrder)
{
    TempDir dir;
    ProgramFolder::Override(dir.path());
    DebugLog::Reset();
    DebugLog::Line("Ponto 1");
    DebugLog::Lines({"scan a", "scan b"});
    DebugLog::Printf("Ponto %d %.2f", 2, 1.5);
    DebugLog::Line("scan c");
    EXPECT_EQ(Slurp(dir / "tintora.dbg"), "Ponto 1\nscan a\nscan b\nPonto 2 1.50\nscan c\n");
    DebugLog::Reset();
    EXPECT_FALSE(std::filesystem::exists(dir / "tintora.dbg"));
    ProgramFolder::Override({});
}
