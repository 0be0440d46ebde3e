// The editor's palette files and default palette: the default table run by run, the
// 1600-byte file of a fresh palette, loads of short, empty, odd-sized and huge files, the
// kind byte kept as read, and what a failed load or save leaves behind.
#include "platform/PaletteFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// The bytes are written exactly, with no text-mode translation.
void Write(const std::filesystem::path& p, const std::vector<uint8_t>& bytes)
{
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The whole file is read as bytes; a file that cannot be opened gives an empty vector.
std::vector<uint8_t> Read(const std::filesystem::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// Builds an opaque entry of normal kind, the form every coloured entry of the default table takes.
TEntradaCorP Rgb(int r, int g, int b) { return {uint8_t(r), uint8_t(g), uint8_t(b), 255, tcNormal}; }

TEST(PaletteFile, DefaultTableRunByRun)
{
    const std::vector<TEntradaCorP> d = DefaultPaletteEntries(320);
    ASSERT_EQ(d.size(), 320u);
    struct Case { int i; TEntradaCorP e; };
    // The cases sit on both sides of each run boundary: red to yellow, yellow to green, green to
    // cyan, cyan to blue, blue to magenta, then a grey ramp from white down to black, a short
    // rising grey run after black and a final empty entry.
    const Case cases[] = {
        {0, Rgb(255, 0, 0)},     {1, Rgb(255, 6, 0)},     {28, Rgb(255, 182, 0)},  {29, Rgb(255, 188, 0)},
        {30, Rgb(255, 194, 0)},  {39, Rgb(255, 253, 0)},  {40, Rgb(251, 255, 0)},  {57, Rgb(140, 255, 0)},
        {58, Rgb(134, 255, 0)},  {63, Rgb(102, 255, 0)},  {64, Rgb(95, 255, 0)},   {77, Rgb(11, 255, 0)},
        {78, Rgb(4, 255, 0)},    {79, Rgb(0, 255, 2)},    {88, Rgb(0, 255, 61)},   {89, Rgb(0, 255, 67)},
        {118, Rgb(0, 255, 255)}, {119, Rgb(0, 249, 255)}, {126, Rgb(0, 203, 255)}, {127, Rgb(0, 197, 255)},
        {128, Rgb(0, 190, 255)}, {147, Rgb(0, 67, 255)},  {148, Rgb(0, 61, 255)},  {157, Rgb(0, 2, 255)},
        {158, Rgb(4, 0, 255)},   {177, Rgb(128, 0, 255)}, {178, Rgb(134, 0, 255)}, {191, Rgb(218, 0, 255)},
        {192, Rgb(225, 0, 255)}, {196, Rgb(251, 0, 255)}, {197, Rgb(255, 255, 255)}, {200, Rgb(249, 249, 249)},
        {201, Rgb(246, 246, 246)}, {206, Rgb(236, 236, 236)}, {225, Rgb(194, 194, 194)}, {231, Rgb(182, 182, 182)},
        {232, Rgb(179, 179, 179)}, {255, Rgb(130, 130, 130)}, {256, Rgb(128, 128, 128)}, {261, Rgb(117, 117, 117)},
        {285, Rgb(65, 65, 65)},  {286, Rgb(63, 63, 63)},  {315, Rgb(0, 0, 0)},     {316, Rgb(2, 2, 2)},
        {318, Rgb(6, 6, 6)},     {319, kEntradaVazia},
    };
    for (const Case& c : cases)
        EXPECT_EQ(d[size_t(c.i)], c.e) << "entry " << c.i;
    // A shorter request cuts the table, and a longer one (400) pads it with kEntradaVazia.
    EXPECT_EQ(DefaultPaletteEntries(10).size(), 10u);
    EXPECT_TRUE(DefaultPaletteEntries(0).empty());
    EXPECT_EQ(DefaultPaletteEntries(400)[350], kEntradaVazia);
}

TEST(PaletteFile, FreshSaveAndReloadRoundTrip)
{
    TempDir dir;
    const std::vector<TEntradaCorP> d = DefaultPaletteEntries(320);
    ASSERT_TRUE(SavePaletteFile(dir / "EDITOR.LVP", d));
    const std::vector<uint8_t> bytes = Read(dir / "EDITOR.LVP");
    // 320 entries of 5 bytes each make 1600 bytes. Each entry is written as four colour bytes and
    // then its kind byte, as the red first entry shows, and the empty last entry comes out as five
    // zeros.
    ASSERT_EQ(bytes.size(), 1600u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 5), (std::vector<uint8_t>{0xFF, 0, 0, 0xFF, 0}));
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 5, bytes.end()), std::vector<uint8_t>(5, 0));
    // The target is filled with a different colour first, so the equality proves the load
    // overwrote every entry.
    std::vector<TEntradaCorP> back(320, Rgb(1, 2, 3));
    ASSERT_TRUE(LoadPaletteFile(dir / "EDITOR.LVP", back));
    EXPECT_EQ(back, d);
}

TEST(PaletteFile, LoadsOfOddSizes)
{
    TempDir dir;
    const std::vector<TEntradaCorP> base = DefaultPaletteEntries(320);
    struct Case { const char* name; size_t size; size_t replaced; };
    // A trailing partial entry is ignored; a longer file fills the palette and no more.
    const Case cases[] = {{"twelve.lvp", 12, 2}, {"empty.LVP", 0, 0}, {"long.Lvp", 1603, 320}, {"four.lvp", 4, 0}};
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes(c.size);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(i * 7 + 1);
        Write(dir / c.name, bytes);
        std::vector<TEntradaCorP> e = base;
        ASSERT_TRUE(LoadPaletteFile(dir / c.name, e)) << c.name;
        for (size_t i = 0; i < e.size(); ++i) {
            if (i < c.replaced) {
                const uint8_t* p = bytes.data() + 5 * i;
                EXPECT_EQ(e[i], (TEntradaCorP{p[0], p[1], p[2], p[3], TTipoCor(p[4])})) << c.name << " " << i;
            } else {
                EXPECT_EQ(e[i], base[i]) << c.name << " " << i;
            }
        }
    }
}

TEST(PaletteFile, UnknownKindByteSurvivesLoadAndSave)
{
    TempDir dir;
    // The first entry's kind byte is 7, outside the named kinds; the second's is 2, which is
    // expected to read as tcTransp.
    Write(dir / "k.lvp", {10, 20, 30, 40, 7, 1, 2, 3, 4, 2});
    std::vector<TEntradaCorP> e(320, kEntradaVazia);
    ASSERT_TRUE(LoadPaletteFile(dir / "k.lvp", e));
    EXPECT_EQ(uint8_t(e[0].Tipo), 7);
    EXPECT_EQ(e[1].Tipo, tcTransp);
    ASSERT_TRUE(SavePaletteFile(dir / "k2.lvp", e));
    const std::vector<uint8_t> b = Read(dir / "k2.lvp");
    // Byte 4 is the first entry's kind byte in the saved file.
    EXPECT_EQ(b[4], 7);
}

TEST(PaletteFile, HugeFileIsReadLikeAPaletteSizedOne)
{
    TempDir dir;
    const auto path = dir / "huge.lvp";
    {
        std::vector<uint8_t> head(1600, 0x42);
        Write(path, head);
        // resize_file pads with zero bytes up to 100 MiB. Only the leading 1600 bytes hold 0x42,
        // so all entries matching 0x42 shows that just the start of the file fills the 320
        // entries.
        std::filesystem::resize_file(path, 100ull * 1024 * 1024);
    }
    std::vector<TEntradaCorP> e(320, kEntradaVazia);
    ASSERT_TRUE(LoadPaletteFile(path, e));
    for (const TEntradaCorP& x : e)
        EXPECT_EQ(x, (TEntradaCorP{0x42, 0x42, 0x42, 0x42, TTipoCor(0x42)}));
}

TEST(PaletteFile, WhatCannotBeReadLeavesTheEntries)
{
    TempDir dir;
    // Each name fails in a different way: a directory, a named pipe, a missing file and a file
    // with no permissions. Opening a pipe for reading normally waits for a writer, so the load is
    // also expected not to hang on it.
    std::filesystem::create_directory(dir / "folder.lvp");
    ASSERT_EQ(::mkfifo((dir / "fifo.lvp").c_str(), 0600), 0);
    Write(dir / "locked.lvp", std::vector<uint8_t>(1600, 9));
    std::filesystem::permissions(dir / "locked.lvp", std::filesystem::perms::none);
    // Root ignores permission bits, so for root the locked file would load; it is skipped then.
    const bool root = ::geteuid() == 0;
    const std::vector<TEntradaCorP> base = DefaultPaletteEntries(320);
    for (const char* name : {"folder.lvp", "fifo.lvp", "missing.lvp", "locked.lvp"}) {
        if (root && std::string(name) == "locked.lvp")
            continue;
        std::vector<TEntradaCorP> e = base;
        const Result r = LoadPaletteFile(dir / name, e);
        EXPECT_FALSE(r) << name;
        EXPECT_FALSE(r.error.empty()) << name;
        EXPECT_EQ(e, base) << name;
    }
}

TEST(PaletteFile, FailedSaveKeepsTheOldFile)
{
    TempDir dir;
    // A disk that takes no more than 100 bytes of a file (which holds for root too): the
    // 1600-byte save fails and the old file stays as it was.
    {
        Write(dir / "EDITOR.LVP", {9, 8, 7, 6, 5});
        struct rlimit antes;
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &antes), 0);
        // Writing past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default; ignoring it
        // makes the write fail with an error instead.
        void (*sinal)(int) = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit pouco = antes;
        pouco.rlim_cur = 100;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &pouco), 0);
        const Result r = SavePaletteFile(dir / "EDITOR.LVP", DefaultPaletteEntries(320));
        ::setrlimit(RLIMIT_FSIZE, &antes);
        // The limit and the handler are restored before the checks, so later writes in the test
        // process are not capped.
        std::signal(SIGXFSZ, sinal);
        EXPECT_FALSE(r);
        EXPECT_FALSE(r.error.empty());
        // The old five bytes survive, so the save must not have truncated the target in place.
        EXPECT_EQ(Read(dir / "EDITOR.LVP"), (std::vector<uint8_t>{9, 8, 7, 6, 5}));
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // no temporary left
    }
    // A folder in the file's place is no file to replace.
    std::filesystem::create_directory(dir / "folder.lvp");
    EXPECT_FALSE(SavePaletteFile(dir / "folder.lvp", DefaultPaletteEntries(320)));
}

TEST(PaletteFile, SaveIntoAReadOnlyFolderKeepsTheOldFile)
{
    TempDir dir;
    const auto sub = dir / "ro";
    std::filesystem::create_directory(sub);
    Write(sub / "EDITOR.LVP", {1, 2, 3, 4, 5});
    // With read and execute but no write, the folder can be listed and its file opened, but no
    // entry can be created, renamed or removed in it.
    std::filesystem::permissions(sub, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes anywhere";
    const Result r = SavePaletteFile(sub / "EDITOR.LVP", DefaultPaletteEntries(320));
    EXPECT_FALSE(r);
    EXPECT_EQ(Read(sub / "EDITOR.LVP"), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
}

}  // namespace
