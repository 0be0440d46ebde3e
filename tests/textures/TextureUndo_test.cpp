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
    EXPECT_EQ(undo.Entry(0).Surfaces[0]->pixels32()[0], 0x10000001u);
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
