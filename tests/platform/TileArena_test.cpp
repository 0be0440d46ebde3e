#include "platform/Memory.h"
#include "platform/TileArena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace {

struct Block {
    uint8_t* p;
    size_t bytes;
};

// Fills every block with a pattern of its own, then checks each still holds it: blocks
// that overlapped, or lay outside memory the arena took, would not.
void FillAndCheck(const std::vector<Block>& blocks)
{
    for (size_t i = 0; i < blocks.size(); ++i)
        std::memset(blocks[i].p, int(i * 7 + 1) & 0xFF, blocks[i].bytes);
    for (size_t i = 0; i < blocks.size(); ++i) {
        const uint8_t want = uint8_t(i * 7 + 1);
        for (size_t k = 0; k < blocks[i].bytes; k += 61)
            ASSERT_EQ(blocks[i].p[k], want) << "block " << i << " byte " << k;
        ASSERT_EQ(blocks[i].p[blocks[i].bytes - 1], want) << "block " << i;
    }
}

TEST(TileArena, BlocksOfEverySizeAreDistinctAndComeBackForTheNextAsker)
{
    const TileArenaFigures start = TileArenaNow();
    // Each size a tile can have, from a 1 x 1 alpha tile to a whole colour tile, many times
    // over: more than one 2 MiB page of each.
    std::vector<Block> blocks;
    for (size_t bytes : {size_t(1), size_t(64), size_t(65), size_t(4096), size_t(64 * 17 * 4), size_t(16384)})
        for (int n = 0; n < 300; ++n) {
            auto* p = static_cast<uint8_t*>(TileArenaAllocate(bytes));
            ASSERT_NE(p, nullptr) << bytes;
            EXPECT_TRUE(TileArenaOwns(p));
            blocks.push_back({p, bytes});
        }
    FillAndCheck(blocks);
    const TileArenaFigures full = TileArenaNow();
    EXPECT_EQ(full.blocksInUse - start.blocksInUse, blocks.size());
    for (const Block& b : blocks)
        TileArenaFree(b.p);
    EXPECT_EQ(TileArenaNow().blocksInUse, start.blocksInUse);
    // The same again takes no page beyond those it had.
    std::vector<Block> again;
    for (const Block& b : blocks)
        again.push_back({static_cast<uint8_t*>(TileArenaAllocate(b.bytes)), b.bytes});
    EXPECT_EQ(TileArenaNow().pagesTaken, full.pagesTaken);
    FillAndCheck(again);
    for (const Block& b : again)
        TileArenaFree(b.p);
    // Nothing larger than a tile, and nothing of no size, is the arena's.
    EXPECT_EQ(TileArenaAllocate(kTileArenaLargestBlock + 1), nullptr);
    EXPECT_EQ(TileArenaAllocate(0), nullptr);
}

TEST(TileArena, EmptyPagesBeyondTheKeptAmountGoBackAndCanBeTakenAgain)
{
    const TileArenaFigures start = TileArenaNow();
    const size_t count = (kTileArenaKeptEmptyBytes + (size_t(16) << 20)) / kTileArenaLargestBlock;
    std::vector<Block> blocks;
    for (size_t n = 0; n < count; ++n)
        blocks.push_back({static_cast<uint8_t*>(TileArenaAllocate(kTileArenaLargestBlock)), kTileArenaLargestBlock});
    ASSERT_NE(blocks.back().p, nullptr);
    for (const Block& b : blocks)
        TileArenaFree(b.p);
    const TileArenaFigures freed = TileArenaNow();
    EXPECT_EQ(freed.blocksInUse, start.blocksInUse);
    EXPECT_LE(freed.pagesKeptEmpty * kHugePageBytes, kTileArenaKeptEmptyBytes);
    if (start.blocksInUse == 0) {
        EXPECT_EQ(freed.pagesTaken, freed.pagesKeptEmpty) << "every page beyond those kept went back";
    }
    // Pages given back are taken again, and hold what is written to them.
    blocks.clear();
    for (size_t n = 0; n < count; ++n)
        blocks.push_back({static_cast<uint8_t*>(TileArenaAllocate(kTileArenaLargestBlock)), kTileArenaLargestBlock});
    FillAndCheck(blocks);
    for (const Block& b : blocks)
        TileArenaFree(b.p);
}

TEST(TileArena, PixelStoresComeFromItOnlyInAScopeAndAnyThreadFreesThem)
{
    void* outside = AllocatePixelMemory(4096);
    void* inside;
    void* large;
    {
        const TileArenaScope scope;
        inside = AllocatePixelMemory(4096);
        large = AllocatePixelMemory(kTileArenaLargestBlock + 1);
    }
    EXPECT_FALSE(TileArenaOwns(outside));
    EXPECT_TRUE(TileArenaOwns(inside));
    EXPECT_FALSE(TileArenaOwns(large));
    EXPECT_FALSE(TileArenaScope::Active());
    std::memset(inside, 0x5A, 4096);
    const size_t inUse = TileArenaNow().blocksInUse;
    std::thread([&] {
        EXPECT_FALSE(TileArenaScope::Active());
        FreePixelMemory(inside, 4096);
        FreePixelMemory(outside, 4096);
        FreePixelMemory(large, kTileArenaLargestBlock + 1);
    }).join();
    EXPECT_EQ(TileArenaNow().blocksInUse, inUse - 1);
}

}  // namespace
