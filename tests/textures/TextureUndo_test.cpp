// The main window's undo of texture edits, on tables of memory surfaces: the ten-step
// limit, what a step restores, and the copies that could not be made.
#include "textures/TextureUndo.h"

#include "FileTextureTable.h"

#include <gtest/gtest.h>

namespace {

// File textures of 8 x 8 (slot i filled with 0xFF000000 + i, every even one translucent)
// and the environment picture in the last slot.
struct UndoTable : FileTextureTable {
    explicit UndoTable(int files) : FileTextureTable(files, 0xFF000000u, "T%d.BMP")
    {
        for (int i = 0; i < files; ++i)
            table.Slot(i)->HasAlpha = i % 2 == 0;
    }
    uint32_t Pixel(int slot, int at = 0) { return table.Slot(slot)->SystemSurface->pixels32()[at]; }
    void Paint(int slot, uint32_t v)
    {
        Surface& s = *table.Slot(slot)->SystemSurface;
        std::fill(s.pixels32(), s.pixels32() + 64, v);
    }
};

}  // namespace

TEST(TextureUndo, ElevenStepsKeepTheLastTenAndPopNewestFirst)
{
    UndoTable t(1);
    TextureUndo undo;
    for (uint32_t step = 0; step < 11; ++step) {
        t.Paint(0, 0x10000000u + step);  // the pixels before edit `step`
        undo.Push(TakeUndoEntry(t.table, {0}));
    }
    ASSERT_EQ(undo.Count(), kUndoSteps);
    // The first step's copy went; the oldest held is the second.
    EXPECT_EQ(undo.Entry(0).Surfaces[0]->Pixel(0, 0), 0x10000001u);
    for (uint32_t step = 10; step >= 1; --step) {
        t.table.Slot(0)->Modified = false;
        EXPECT_EQ(undo.Pop(t.table), std::vector<int>{0});
        EXPECT_EQ(t.Pixel(0), 0x10000000u + step);
        EXPECT_TRUE(t.table.Slot(0)->Modified) << "an undo the save would skip is lost on close";
    }
    EXPECT_TRUE(undo.Empty());
    EXPECT_TRUE(undo.Pop(t.table).empty());
    EXPECT_EQ(t.Pixel(0), 0x10000001u);
}

TEST(TextureUndo, AGroupComesBackWithItsTranslucentFlags)
{
    UndoTable t(4);
    TextureUndo undo;
    undo.Push(TakeUndoEntry(t.table, {2, 0, 3}));
    for (int s = 0; s < 4; ++s) {
        t.Paint(s, 0x80FFFFFFu);
        t.table.Slot(s)->HasAlpha = s % 2 != 0;
        t.table.Slot(s)->Modified = false;
    }
    EXPECT_EQ(undo.Pop(t.table), (std::vector<int>{2, 0, 3}));
    // Listed slots: pixels, flag and the modified mark; slot 1 was not in the step.
    struct Row {
        int slot;
        uint32_t pixel;
        bool hasAlpha, modified;
    };
    for (const Row& r : {Row{0, 0xFF000000u, true, true}, Row{1, 0x80FFFFFFu, true, false},
                         Row{2, 0xFF000002u, true, true}, Row{3, 0xFF000003u, false, true}}) {
        EXPECT_EQ(t.Pixel(r.slot), r.pixel) << r.slot;
        EXPECT_EQ(t.table.Slot(r.slot)->HasAlpha, r.hasAlpha) << r.slot;
        EXPECT_EQ(t.table.Slot(r.slot)->Modified, r.modified) << r.slot;
    }
}

TEST(TextureUndo, CopiesThatCouldNotBeMadeAreSkipped)
{
    // Slot 1 loses its surface before the step is taken, slot 2 changes size after it,
    // slot 7 is no slot: only slot 0 comes back.
    UndoTable t(3);
    t.table.Slot(1)->SystemSurface.reset();
    TextureUndo undo;
    undo.Push(TakeUndoEntry(t.table, {0, 1, 2, 7}));
    const TextureUndoEntry& e = undo.Entry(0);
    EXPECT_EQ(e.Count, 4);
    EXPECT_NE(e.Surfaces[0], nullptr);
    EXPECT_EQ(e.Surfaces[1], nullptr);
    EXPECT_EQ(e.Surfaces[3], nullptr);
    t.Paint(0, 0x12345678u);
    t.table.Slot(2)->SystemSurface = Surface::Create(SurfaceFormat::Argb32, 16, 16);
    EXPECT_EQ(undo.Pop(t.table), std::vector<int>{0});
    EXPECT_EQ(t.Pixel(0), 0xFF000000u);
    EXPECT_FALSE(t.table.Slot(2)->Modified);
}

TEST(TextureUndo, TheCopyIsTakenAtTheHandOverNotAtThePush)
{
    // The link takes the copies when textures go out and pushes them at the close.
    UndoTable t(1);
    TextureUndoEntry e = TakeUndoEntry(t.table, {0});
    t.Paint(0, 0xFFABCDEFu);
    TextureUndo undo;
    undo.Push(std::move(e));
    undo.Pop(t.table);
    EXPECT_EQ(t.Pixel(0), 0xFF000000u);
}

// Copies are kept in tiles: a copy shares every tile that did not change since the
// slot's newest copy, and each copy restores exactly the pixels it was taken from,
// edge tiles included.
TEST(TextureUndo, StepsShareTheTilesThatDidNotChangeAndRestoreExactly)
{
    // 130 x 70: tiles of 64 x 64 with a thin right column and bottom row.
    auto surface = Surface::Create(SurfaceFormat::Argb32, 130, 70);
    uint32_t* px = surface->pixels32();
    for (int i = 0; i < 130 * 70; ++i)
        px[i] = uint32_t(i) * 2654435761u;
    const std::vector<uint32_t> first(px, px + 130 * 70);
    const auto a = TileSnapshot::Take(*surface, nullptr);
    px[69 * 130 + 129] ^= 1u;  // the bottom-right corner tile (2 x 6 pixels)
    px[10 * 130 + 70] ^= 1u;   // the middle tile of the top row
    const std::vector<uint32_t> second(px, px + 130 * 70);
    const auto b = TileSnapshot::Take(*surface, a.get());
    ASSERT_EQ(a->Tiles().size(), 6u);
    for (size_t t = 0; t < 6; ++t)
        EXPECT_EQ(a->Tiles()[t] == b->Tiles()[t], t != 1 && t != 5) << "tile " << t;
    EXPECT_EQ(b->Pixel(129, 69), second[69 * 130 + 129]);
    ASSERT_TRUE(a->CopyTo(*surface));
    EXPECT_EQ(std::vector<uint32_t>(px, px + 130 * 70), first);
    ASSERT_TRUE(b->CopyTo(*surface));
    EXPECT_EQ(std::vector<uint32_t>(px, px + 130 * 70), second);
    // A copy of another size shares nothing and restores only a surface of its size.
    auto other = Surface::Create(SurfaceFormat::Argb32, 64, 64);
    EXPECT_EQ(TileSnapshot::Take(*other, a.get())->Tiles().size(), 1u);
    EXPECT_FALSE(a->CopyTo(*other));

    // Through the stack: ten steps of a group of three, each painting one tile of one
    // texture, hold the three pictures once plus the ten painted tiles.
    struct Group {
        TempDir dir;
        TextureTable table;
    } g;
    TextureLookup lookup;
    lookup.modelFolder = g.dir.path();
    g.table.SetLookup(lookup);
    for (int i = 0; i < 3; ++i) {
        const std::string name = "big" + std::to_string(i) + ".bmp";
        fixtures::BmpSpec s;
        s.width = s.height = 256;
        s.bpp = 32;
        s.rows = fixtures::RowsFromPicture(std::vector<uint32_t>(256 * 256, 0xFF000000u + uint32_t(i)), 256, 256, 32);
        fixtures::WriteFile(g.dir / name, fixtures::BuildBmp(s));
        TextureRequest rq;
        rq.name = name;
        rq.listIndex = i;
        g.table.AddTexture(rq);
    }
    TextureUndo undo;
    std::vector<std::vector<std::vector<uint32_t>>> states;
    for (int step = 0; step < kUndoSteps; ++step) {
        std::vector<std::vector<uint32_t>> now;
        for (int s = 0; s < 3; ++s) {
            const uint32_t* p = g.table.Slot(s)->SystemSurface->pixels32();
            now.emplace_back(p, p + 256 * 256);
        }
        states.push_back(now);
        TextureUndoEntry e = TakeUndoEntry(g.table, {0, 1, 2}, &undo);
        uint32_t* p = g.table.Slot(step % 3)->SystemSurface->pixels32();
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                p[size_t(64 * (step % 4) + y) * 256 + size_t(64 * (step / 4) + x)] = 0xFF00FF00u + uint32_t(step);
        undo.Push(std::move(e));
    }
    EXPECT_EQ(undo.HeldBytes(), size_t(3 * 256 * 256 * 4 + (kUndoSteps - 1) * 64 * 64 * 4));
    for (int step = kUndoSteps - 1; step >= 0; --step) {
        undo.Pop(g.table);
        for (int s = 0; s < 3; ++s) {
            const uint32_t* p = g.table.Slot(s)->SystemSurface->pixels32();
            EXPECT_EQ(std::vector<uint32_t>(p, p + 256 * 256), states[size_t(step)][size_t(s)]) << step << " " << s;
        }
    }
}
