// Textures that do not load: each is named once, with its reason, in one message and in
// the debug log; its slot keeps its place; the rest of the list loads. Memory that
// cannot be had at any step of a load (reading, decoding, the working surface, the
// mipmap levels, the undo copies) fails that texture alone and ends nothing.
#include "fixtures/ImageFixtures.h"
#include "fixtures/TextureRequests.h"
#include "support/TestProgramFolder.h"
#include "platform/Memory.h"
#include "platform/ProgramFolder.h"
#include "support/TempDir.h"
#include "textures/Bmpdxt.h"
#include "textures/TextureTable.h"
#include "textures/TextureUndo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>

// ---- allocations that fail on demand ----
// While armed, every allocation of at least g_minBytes counts, and the one numbered
// g_failAt (from 1) throws std::bad_alloc, as a full memory would.
namespace {
std::atomic<bool> g_armed{false};
std::atomic<size_t> g_minBytes{192 * 1024};
std::atomic<int> g_counted{0};
std::atomic<int> g_failAt{0};

struct Armed {
    Armed(int failAt, size_t minBytes)
    {
        g_counted = 0;
        g_failAt = failAt;
        g_minBytes = minBytes;
        g_armed = true;
    }
    ~Armed() { g_armed = false; }
};
}  // namespace

void* operator new(size_t n)
{
    if (g_armed.load(std::memory_order_relaxed) && n >= g_minBytes.load(std::memory_order_relaxed) &&
        ++g_counted == g_failAt.load())
        throw std::bad_alloc();
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

std::vector<uint32_t> Picture(int w, int h, uint32_t seed)
{
    std::vector<uint32_t> p(size_t(w) * size_t(h));
    for (size_t i = 0; i < p.size(); ++i)
        p[i] = 0xFF000000u | uint32_t((i + seed) * 2654435761u >> 8);
    return p;
}

std::vector<uint8_t> Bmp32(int w, int h, const std::vector<uint32_t>& picture)
{
    fixtures::BmpSpec s;
    s.width = w;
    s.height = h;
    s.bpp = 32;
    s.rows = fixtures::RowsFromPicture(picture, w, h, 32);
    return fixtures::BuildBmp(s);
}

std::vector<uint8_t> Dxt5File(const std::filesystem::path& at, int side)
{
    auto s = Surface::Create(SurfaceFormat::Argb32, side, side);
    const std::vector<uint32_t> p = Picture(side, side, 5);
    std::copy(p.begin(), p.end(), s->pixels32());
    EXPECT_TRUE(WriteDxtTexture(at, kKindDxt5, *s, 1024, false));
    std::ifstream in(at, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

bool SamePixels(const TextureSlot& s, const std::vector<uint32_t>& want)
{
    return s.SystemSurface && s.SystemSurface->linearSize() == want.size() * 4 &&
           std::equal(want.begin(), want.end(), s.SystemSurface->pixels32());
}

std::string Slurp(const std::filesystem::path& p)
{
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

TEST(TextureLoadFailure, EveryTextureThatDoesNotLoadIsNamedOnceWithItsReason)
{
    TempDir dir;
    TempDir programFolder;
    ProgramFolder::Override(programFolder.path());
    const std::vector<uint32_t> good = Picture(8, 8, 1);
    fixtures::WriteFile(dir / "Good.bmp", Bmp32(8, 8, good));
    std::vector<uint8_t> noise(700);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = uint8_t(i * 7919u >> 3);
    fixtures::WriteFile(dir / "DAMAGED.BMP", noise);
    std::vector<uint8_t> cut = Bmp32(16, 16, Picture(16, 16, 2));
    cut.resize(cut.size() / 2);
    fixtures::WriteFile(dir / "cut.bmp", cut);
    std::vector<uint8_t> dxt = Dxt5File(dir / "tmp.bmp", 16);
    dxt.resize(dxt.size() - 20);
    fixtures::WriteFile(dir / "cutdxt.bmp", dxt);
    std::filesystem::remove(dir / "tmp.bmp");

    TextureTable table;
    TextureLookup lookup;
    lookup.modelFolder = dir.path();
    table.SetLookup(lookup);
    // The model names them in its own letter case; the message names the files.
    const std::vector<int> placed =
        table.AddTextures(fixtures::TextureRequests({"good.bmp", "damaged.bmp", "CUT.BMP", "missing.bmp", "cutdxt.bmp", "good.bmp"}));
    EXPECT_EQ(placed, (std::vector<int>{0, -1, -1, -1, -1, 5}));
    EXPECT_TRUE(SamePixels(*table.Slot(0), good));
    EXPECT_TRUE(SamePixels(*table.Slot(5), good));

    struct Row {
        int slot;
        const char* name;
    };
    const Row failed[] = {{1, "DAMAGED.BMP"}, {2, "cut.bmp"}, {3, "missing.bmp"}, {4, "cutdxt.bmp"}};
    ASSERT_EQ(table.Failures().size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const TextureSlot& s = *table.Slot(failed[i].slot);
        EXPECT_TRUE(s.Failed);
        EXPECT_FALSE(s.SystemSurface);
        EXPECT_FALSE(s.FailReason.empty()) << failed[i].name;
        EXPECT_EQ(table.Failures()[i].name, failed[i].name);
        EXPECT_EQ(table.Failures()[i].reason, s.FailReason);
    }
    EXPECT_EQ(table.Slot(3)->FailReason, "File not found");
    EXPECT_NE(table.Slot(1)->FailReason, table.Slot(3)->FailReason);
    // A file that was found keeps its path for the information dialog.
    EXPECT_EQ(std::filesystem::path(table.Slot(1)->FileName).filename(), "DAMAGED.BMP");

    const std::vector<std::string> messages = table.TakeMessages();
    ASSERT_EQ(messages.size(), 1u) << "one message, not one per file";
    const std::string log = Slurp(programFolder / "tintora.dbg");
    for (const Row& r : failed) {
        const std::string line = std::string(r.name) + ": " + table.Slot(r.slot)->FailReason;
        EXPECT_NE(messages[0].find(line), std::string::npos) << messages[0];
        EXPECT_NE(log.find(line), std::string::npos) << log;
    }
    EXPECT_EQ(messages[0].find("Good.bmp"), std::string::npos);
    EXPECT_TRUE(table.TakeMessages().empty()) << "told once";
    UseTestProgramFolder();
}

// Each allocation of a big texture's load fails in turn: that texture is listed as "Not
// enough memory", the small ones beside it load whole, and the next open works.
TEST(TextureLoadFailure, MemoryThatCannotBeHadFailsOnlyThatTexture)
{
    TempDir dir;
    const std::vector<uint32_t> a = Picture(8, 8, 3), c = Picture(8, 4, 4);
    fixtures::WriteFile(dir / "a.bmp", Bmp32(8, 8, a));
    fixtures::WriteFile(dir / "c.bmp", Bmp32(8, 4, c));
    Dxt5File(dir / "dxt.bmp", 512);
    fixtures::WriteFile(dir / "odd.bmp", Bmp32(300, 300, Picture(300, 300, 6)));  // stretched to 256 x 256
    TextureLookup lookup;
    lookup.modelFolder = dir.path();

    for (const char* big : {"dxt.bmp", "odd.bmp"}) {
        SCOPED_TRACE(big);
        const std::vector<TextureRequest> list = fixtures::TextureRequests({"a.bmp", big, "c.bmp"});
        int steps = 0;
        {
            TextureTable table;
            table.SetLookup(lookup);
            Armed count(0, 192 * 1024);
            EXPECT_EQ(table.AddTextures(list), (std::vector<int>{0, 1, 2}));
            steps = g_counted;
        }
        // The file, the decoded picture, the surface or stretch, the first mipmap level.
        EXPECT_GE(steps, 3);
        for (int k = 1; k <= steps; ++k) {
            SCOPED_TRACE(k);
            TextureTable table;
            table.SetLookup(lookup);
            std::vector<int> placed;
            {
                Armed fail(k, 192 * 1024);
                placed = table.AddTextures(list);
            }
            EXPECT_EQ(placed, (std::vector<int>{0, -1, 2}));
            EXPECT_TRUE(IsNotEnoughMemory(table.Slot(1)->FailReason)) << table.Slot(1)->FailReason;
            EXPECT_FALSE(table.Slot(1)->SystemSurface);
            EXPECT_FALSE(table.Slot(1)->D3DTexture);
            EXPECT_TRUE(SamePixels(*table.Slot(0), a));
            EXPECT_TRUE(SamePixels(*table.Slot(2), c));
            const std::vector<std::string> messages = table.TakeMessages();
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_NE(messages[0].find(std::string(big) + ": Not enough memory"), std::string::npos) << messages[0];
        }
    }

    // The undo copies: a tile that cannot be had leaves that texture's copy out, and
    // the undo restores the others.
    TextureTable table;
    table.SetLookup(lookup);
    ASSERT_EQ(table.AddTextures(fixtures::TextureRequests({"a.bmp", "dxt.bmp", "c.bmp"})), (std::vector<int>{0, 1, 2}));
    TextureUndoEntry e;
    {
        Armed fail(5, 16 * 1024);  // only the big texture's tiles are that large
        e = TakeUndoEntry(table, {0, 1, 2});
    }
    EXPECT_TRUE(e.Surfaces[0]);
    EXPECT_FALSE(e.Surfaces[1]);
    EXPECT_TRUE(e.Surfaces[2]);
    for (int s : {0, 2})
        std::fill(table.Slot(s)->SystemSurface->pixels32(), table.Slot(s)->SystemSurface->pixels32() + 32, 0u);
    TextureUndo undo;
    undo.Push(std::move(e));
    EXPECT_EQ(undo.Pop(table), (std::vector<int>{0, 2}));
    EXPECT_TRUE(SamePixels(*table.Slot(0), a));
    EXPECT_TRUE(SamePixels(*table.Slot(2), c));
}
