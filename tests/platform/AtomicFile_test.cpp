#include "platform/AtomicFile.h"
#include "support/TestProgramFolder.h"
#include "platform/DebugLog.h"
#include "platform/FileHash.h"
#include "platform/ProgramFolder.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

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
void Put(const std::filesystem::path& p, const std::string& bytes)
{
    std::ofstream(p, std::ios::binary) << bytes;
}

// What the read hook does to the file between its size and its bytes.
std::function<void(const std::filesystem::path&)> g_between;
void RunBetween(const std::filesystem::path& p)
{
    if (g_between)
        g_between(p);
}

long PeakKib()
{
    struct rusage ru{};
    ::getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}
}  // namespace

TEST(ReadWholeFile, RefusesWhatIsNotAFileOfFixedSize)
{
    TempDir dir;
    struct Case {
        const char* name;
        std::function<std::filesystem::path()> make;
        std::function<void(const std::filesystem::path&)> between;  // after the size is taken
        const char* reason;
    };
    const Case cases[] = {
        {"a link to /dev/zero",
         [&] {
             std::filesystem::create_symlink("/dev/zero", dir / "zero.bmp");
             return dir / "zero.bmp";
         },
         nullptr, "not a regular file"},
        {"a pipe with no writer",
         [&] {
             ::mkfifo((dir / "pipe.mdl").c_str(), 0600);
             return dir / "pipe.mdl";
         },
         nullptr, "not a regular file"},
        {"a folder",
         [&] {
             std::filesystem::create_directory(dir / "textures.bmp");
             return dir / "textures.bmp";
         },
         nullptr, "it is a folder"},
        {"a file that grows",
         [&] {
             Put(dir / "log.bmp", std::string(100000, 'a'));
             return dir / "log.bmp";
         },
         [](const std::filesystem::path& p) { std::ofstream(p, std::ios::binary | std::ios::app) << "more"; },
         "changed while it was read"},
        {"a file that shrinks",
         [&] {
             Put(dir / "cut.bmp", std::string(100000, 'a'));
             return dir / "cut.bmp";
         },
         [](const std::filesystem::path& p) { std::filesystem::resize_file(p, 5000); }, "changed while it was read"},
        {"a file over the limit (sparse)",
         [&] {
             const auto p = dir / "huge.dds";
             Put(p, "DDS ");
             std::filesystem::resize_file(p, kMaxWholeFileSize + 1);
             return p;
         },
         nullptr, "too large"},
        {"a missing file", [&] { return dir / "gone.pcx"; }, nullptr, "No such file"},
        {"a link to nothing",
         [&] {
             std::filesystem::create_symlink(dir / "nowhere", dir / "dangling.bmp");
             return dir / "dangling.bmp";
         },
         nullptr, "No such file"},
    };
    SetWholeFileReadHookForTests(RunBetween);
    const long before = PeakKib();
    for (const Case& c : cases) {
        const auto path = c.make();
        g_between = c.between;
        std::vector<uint8_t> out{1, 2, 3};
        const Result r = ReadWholeFile(path, out);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << c.name << ": " << r.error;
        EXPECT_NE(r.error.find(path.filename().string()), std::string::npos) << c.name << ": " << r.error;
        EXPECT_TRUE(out.empty()) << c.name;
        // A header read refuses what is no regular file as well (sizes are its caller's).
        if (!c.between && std::string(c.reason) != "too large") {
            uint64_t size = 1;
            const Result head = ReadFileStart(path, 74, out, size);
            EXPECT_FALSE(head.ok) << c.name;
            EXPECT_NE(head.error.find(c.reason), std::string::npos) << c.name << ": " << head.error;
            EXPECT_TRUE(out.empty()) << c.name;
        }
    }
    g_between = nullptr;
    SetWholeFileReadHookForTests(nullptr);
    // Nothing near the size of the sparse file or of /dev/zero was ever allocated.
    EXPECT_LT(PeakKib() - before, 64 * 1024);
}

TEST(ReadFileStart, GivesTheFirstBytesAndTheSize)
{
    TempDir dir;
    Put(dir / "a.bmp", "0123456789");
    std::vector<uint8_t> out;
    uint64_t size = 0;
    ASSERT_TRUE(ReadFileStart(dir / "a.bmp", 4, out, size));
    EXPECT_EQ(std::string(out.begin(), out.end()), "0123");
    EXPECT_EQ(size, 10u);
    ASSERT_TRUE(ReadFileStart(dir / "a.bmp", 74, out, size));  // a short file gives what it has
    EXPECT_EQ(out.size(), 10u);
}

TEST(ReadWholeFile, ReadsRegularFilesExactly)
{
    TempDir dir;
    std::string bytes(3 * 65536 + 7, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 131) ^ (i >> 9));
    Put(dir / "Livery.BMP", bytes);
    Put(dir / "empty.cfg", "");
    std::filesystem::create_symlink("Livery.BMP", dir / "link.bmp");

    for (const char* name : {"Livery.BMP", "link.bmp", "empty.cfg"}) {
        std::vector<uint8_t> out{9};
        ASSERT_TRUE(ReadWholeFile(dir / name, out)) << name;
        const std::string want = std::string(name) == "empty.cfg" ? std::string() : bytes;
        EXPECT_EQ(std::string(out.begin(), out.end()), want) << name;
    }

    // A limit of the caller's own: the file of exactly that size is read, one byte over is not.
    std::vector<uint8_t> out;
    EXPECT_TRUE(ReadWholeFile(dir / "Livery.BMP", out, bytes.size()));
    const Result over = ReadWholeFile(dir / "Livery.BMP", out, bytes.size() - 1);
    EXPECT_FALSE(over);
    EXPECT_NE(over.error.find("too large"), std::string::npos) << over.error;
}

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

TEST(AtomicFile, ReplacedFileKeepsItsBitsWhateverTheCreationMask)
{
    TempDir dir;
    const mode_t mask = ::umask(022);
    for (mode_t mode : {0666u, 0755u, 0640u}) {
        const auto p = dir / ("f" + std::to_string(mode));
        Put(p, "old");
        ASSERT_EQ(::chmod(p.c_str(), mode), 0);
        ASSERT_TRUE(WriteFileAtomically(p, std::string("new")));
        struct stat st{};
        ::stat(p.c_str(), &st);
        EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
    }
    ::umask(mask);
}

// What may not be replaced is refused before anything is written: a file the user made
// read-only (refused by its bits, so also when the tests run as the superuser), a
// folder, a pipe, a device. It stays as it was and no temporary file is left.
TEST(AtomicFile, RefusesTargetsThatMayNotBeReplaced)
{
    TempDir dir;
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        const char* reason;
    };
    const Case cases[] = {
        {"ro.bmp",
         [](const std::filesystem::path& p) {
             Put(p, "old");
             ::chmod(p.c_str(), 0444);
         },
         "the file is read-only"},
        {"none.bmp",
         [](const std::filesystem::path& p) {
             Put(p, "old");
             ::chmod(p.c_str(), 0);
         },
         "the file is read-only"},
        {"folder.bmp", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }, "it is a folder"},
        {"pipe.bmp", [](const std::filesystem::path& p) { ::mkfifo(p.c_str(), 0666); }, "not a regular file"},
        {"null.bmp", [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/null", p); },
         "not a regular file"},
    };
    for (const Case& c : cases) {
        const auto p = dir / c.name;
        c.make(p);
        struct stat before{};
        ASSERT_EQ(::stat(p.c_str(), &before), 0) << c.name;
        const WriteResult r = WriteFileAtomically(p, std::string("new"));
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << c.name << ": " << r.error;
        EXPECT_NE(r.error.find(c.name), std::string::npos) << r.error;
        struct stat after{};
        ASSERT_EQ(::stat(p.c_str(), &after), 0) << c.name;
        EXPECT_EQ(after.st_mode, before.st_mode) << c.name;
        EXPECT_EQ(after.st_ino, before.st_ino) << c.name << " was replaced";
        if (S_ISREG(after.st_mode)) {
            ::chmod(p.c_str(), 0600);
            EXPECT_EQ(Slurp(p), "old") << c.name;
        }
    }
    EXPECT_EQ(FilesIn(dir.path()), std::size(cases));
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
    // Told by the names the user knows, never the temporary file's.
    EXPECT_EQ(r.error, "Cannot write \"" + (dir / "no/such/file").string() + "\": the folder \"" +
                           (dir / "no/such").string() + "\" does not exist");
}

// What a caller keeps of a write tells later whether the file still holds it, however
// the bytes came in pieces.
TEST(AtomicFile, TheHashOfAWriteIsTheHashOfTheFileItWrote)
{
    TempDir dir;
    std::vector<uint8_t> bytes(1000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7 + 3);
    const std::span<const uint8_t> all(bytes);
    const std::span<const uint8_t> pieces[] = {all.subspan(0, 5), all.subspan(5, 0), all.subspan(5, 59),
                                               all.subspan(64, 900), all.subspan(964)};
    ASSERT_TRUE(WriteFileAtomically(dir / "t.bmp", pieces));
    const uint64_t written = LastWrittenFileHash();
    std::vector<uint8_t> back;
    ASSERT_TRUE(ReadWholeFile(dir / "t.bmp", back));
    EXPECT_EQ(written, FileBytesHashOf(back));
    // One byte more, one byte other, or a zero byte added give another hash.
    std::vector<uint8_t> other = bytes;
    other[500] ^= 1;
    std::vector<uint8_t> longer = bytes;
    longer.push_back(0);
    for (const auto& v : {other, longer, std::vector<uint8_t>(bytes.begin(), bytes.end() - 1)})
        EXPECT_NE(FileBytesHashOf(v), written);
}

// The names of the program's own temporary files carry check digits: every name it
// makes is its own, and a name anyone else writes (a user's folder, an older build's
// form, one digit changed) is not.
TEST(AtomicFile, TemporaryNamesAreRecognisedExactly)
{
    const std::string longName(230, 'n');
    for (const char* target : {"t.bmp", "aircraft.cfg", "texture.1", "x", "Caf\xC3\xA9 \xE2\x82\xAC.bmp"}) {
        const std::string made = TemporaryNameFor(std::filesystem::path("/a/b") / target);
        EXPECT_TRUE(IsTemporaryFileName(made)) << made;
        EXPECT_EQ(made.rfind(std::string(".") + target + ".tintora-", 0), 0u) << made;
        EXPECT_FALSE(IsOlderTemporaryName(made)) << made;
        for (size_t at : {made.size() - 5, made.size() - 13, size_t(1)}) {  // a check digit, a random one, the name
            std::string other = made;
            other[at] = other[at] == '0' ? '1' : '0';
            EXPECT_FALSE(IsTemporaryFileName(other)) << other;
        }
        for (const std::string& other : {made + "~", made.substr(1), made.substr(0, made.size() - 4) + ".TMP"})
            EXPECT_FALSE(IsTemporaryFileName(other)) << other;
    }
    const std::string made = TemporaryNameFor(longName);
    EXPECT_LE(made.size(), 255u);
    EXPECT_TRUE(IsTemporaryFileName(made));
    // A user's names, and the form older builds wrote, which tells nothing.
    for (const char* name : {".backup.20261218.tmp", ".t.bmp.0badc0de.tmp", ".x.tintora-0123456789abcdef.tmp",
                             ".x.tintora-0123456789ABCDEF.tmp", ".tintora-0123456789abcdef.tmp"})
        EXPECT_FALSE(IsTemporaryFileName(name)) << name;
    std::string target;
    EXPECT_TRUE(IsOlderTemporaryName(".texture.3.0badc0de.tmp", &target));
    EXPECT_EQ(target, "texture.3");
    for (const char* name : {".t.bmp.0BADC0DE.tmp", ".t.bmp.0badc0d.tmp", "t.bmp.0badc0de.tmp", "..0badc0de.tmp",
                             ".t.bmp_0badc0de.tmp"})
        EXPECT_FALSE(IsOlderTemporaryName(name)) << name;
}

// What an unfinished write of the program left goes; a user's file or folder whose
// name only looks like one stays with everything in it, and so does what an older
// build left under its own form, which nothing tells apart from the user's.
TEST(AtomicFile, OnlyTheProgramsOwnTemporaryFilesAreRemoved)
{
    TempDir dir;
    const std::filesystem::path ours = dir / TemporaryNameFor(dir / "a.bmp");
    const std::filesystem::path oursFolder = dir / TemporaryNameFor(dir / "texture.4");
    Put(ours, "half a picture");
    std::filesystem::create_directories(oursFolder / "sub");
    Put(oursFolder / "sub" / "b.bmp", "half a copy");
    std::filesystem::create_directories(dir / ".backup.20261218.tmp");
    Put(dir / ".backup.20261218.tmp" / "fuselage.bmp", "the user's texture");
    Put(dir / ".notes.0badc0de.tmp", "the user's notes");
    Put(dir / ".x.tintora-0123456789abcdef.tmp", "another program's");

    std::vector<std::filesystem::path> removed = RemoveStaleTemporaryFiles(dir.path());
    std::sort(removed.begin(), removed.end());
    std::vector<std::filesystem::path> expected = {ours, oursFolder};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(removed, expected);
    EXPECT_EQ(Slurp(dir / ".backup.20261218.tmp" / "fuselage.bmp"), "the user's texture");
    EXPECT_EQ(Slurp(dir / ".notes.0badc0de.tmp"), "the user's notes");
    EXPECT_EQ(Slurp(dir / ".x.tintora-0123456789abcdef.tmp"), "another program's");
    EXPECT_EQ(FilesIn(dir.path()), 3u);
}

// A disk with no room left: a write fails as the full disk makes it fail, and leaves
// the old file and nothing else; the room a test gives back lets it through.
TEST(AtomicFile, AFullDiskRefusesTheWrite)
{
    TempDir dir;
    const auto p = dir / "a.cfg";
    ASSERT_TRUE(WriteFileAtomically(p, std::string("old")));
    SimulateFreeRoomForTests(2);
    EXPECT_EQ(FreeRoomFor(dir.path()).bytes, 2u);
    const WriteResult r = WriteFileAtomically(p, std::string("new"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "Cannot write \"" + p.string() + "\": " + std::strerror(ENOSPC));
    EXPECT_EQ(Slurp(p), "old");
    EXPECT_EQ(FilesIn(dir.path()), 1u);
    SimulateFreeRoomForTests(3);
    EXPECT_TRUE(WriteFileAtomically(p, std::string("new")));
    SimulateFreeRoomForTests(-1);
    EXPECT_EQ(Slurp(p), "new");
    EXPECT_GT(FreeRoomFor(dir.path()).bytes, 0u);
    EXPECT_GT(FreeRoomFor(dir.path()).block, 0u);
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
    UseTestProgramFolder();
}
