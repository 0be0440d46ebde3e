#include "platform/RegionData.h"

#include "platform/ByteIO.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Block(std::vector<int32_t> fields)
{
    ByteWriter w;
    for (int32_t v : fields)
        w.i32(v);
    return w.buffer();
}

QRegion Rects(std::initializer_list<RasterRect> rs) { return BuildRegion(std::vector<RasterRect>(rs)); }

TEST(RegionData, WritesBandsByteForByte)
{
    struct Case {
        const char* name;
        QRegion region;
        std::vector<int32_t> fields;
    } cases[] = {
        {"10 x 5 rectangle", Rects({{0, 0, 10, 5}}), {32, 1, 1, 16, 0, 0, 10, 5, 0, 0, 10, 5}},
        {"L shape", Rects({{0, 0, 4, 2}, {0, 0, 2, 6}}),
         {32, 1, 2, 32, 0, 0, 4, 6, 0, 0, 4, 2, 0, 2, 2, 6}},
        {"stacked rectangles of one width", Rects({{3, 2, 8, 4}, {3, 4, 8, 9}}),
         {32, 1, 1, 16, 3, 2, 8, 9, 3, 2, 8, 9}},
        {"two rectangles of a band, given right first", Rects({{6, 0, 8, 1}, {0, 0, 2, 1}}),
         {32, 1, 2, 32, 0, 0, 8, 1, 0, 0, 2, 1, 6, 0, 8, 1}},
        {"touching rectangles of a band merge", Rects({{0, 0, 2, 1}, {2, 0, 5, 1}}),
         {32, 1, 1, 16, 0, 0, 5, 1, 0, 0, 5, 1}},
        {"empty region", QRegion(), {32, 1, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WriteRegionData(c.region), Block(c.fields));
        std::vector<RasterRect> back;
        ASSERT_TRUE(ReadRegionData(Block(c.fields), back).ok);
        EXPECT_EQ(BuildRegion(back), c.region);
    }
    EXPECT_EQ(WriteRegionData(Rects({{0, 0, 10, 5}})).size(), 48u);
}

TEST(RegionData, BuildsOverlappingRectanglesInCanonicalBands)
{
    // A plus sign of two overlapping bars, and a 5 x 4 block given as four 1-row runs.
    QRegion plus = Rects({{2, 0, 4, 6}, {0, 2, 6, 4}});
    EXPECT_EQ(RegionRects(plus), (std::vector<RasterRect>{{2, 0, 4, 2}, {0, 2, 6, 4}, {2, 4, 4, 6}}));
    EXPECT_EQ(plus, QRegion(2, 0, 2, 6).united(QRegion(0, 2, 6, 2)));
    QRegion block = Rects({{0, 3, 5, 4}, {0, 1, 5, 2}, {0, 0, 5, 1}, {0, 2, 5, 3}});
    EXPECT_EQ(block.rectCount(), 1);
    EXPECT_EQ(RegionBox(block), (RasterRect{0, 0, 5, 4}));
    // Reversed and empty rectangles add nothing.
    EXPECT_TRUE(Rects({{5, 5, 2, 8}, {1, 1, 1, 9}}).isEmpty());
    EXPECT_EQ(RegionBox(Region{}), (RasterRect{}));
}

TEST(RegionData, BuildsTallOverlappingRectanglesQuickly)
{
    // 20,000 rectangles that all overlap, each starting a row lower: a staircase whose
    // sweep would touch every rectangle in every band.
    std::vector<RasterRect> stairs;
    for (int32_t i = 0; i < 20000; ++i)
        stairs.push_back({i, i, i + 30000, 40000});
    const QRegion r = BuildRegion(stairs);
    EXPECT_EQ(RegionBox(r), (RasterRect{0, 0, 49999, 40000}));
    EXPECT_EQ(r.rectCount(), 20000);
    EXPECT_TRUE(r.contains(QPoint(19999, 39999)));
    EXPECT_FALSE(r.contains(QPoint(30000, 0)));
}

TEST(RegionData, RefusesMalformedBlocks)
{
    auto good = [](std::vector<int32_t> tail) {
        std::vector<int32_t> f{32, 1, 1, 16, 0, 0, 1, 1};
        f.insert(f.end(), tail.begin(), tail.end());
        return f;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
    } cases[] = {
        {"short header", std::vector<uint8_t>(31, 0)},
        {"header size 40", Block({40, 1, 0, 0, 0, 0, 0, 0})},
        {"type 2", Block({32, 2, 0, 0, 0, 0, 0, 0})},
        {"count beyond the data", Block({32, 1, 2, 32, 0, 0, 1, 1, 0, 0, 1, 1})},
        {"count that wraps in 32 bits", Block({32, 1, int32_t(0x10000001), 16, 0, 0, 1, 1, 0, 0, 1, 1})},
        {"byte size below 16 n", Block({32, 1, 1, 8, 0, 0, 1, 1, 0, 0, 1, 1})},
        {"byte size beyond the data", Block({32, 1, 1, 64, 0, 0, 1, 1, 0, 0, 1, 1})},
        {"reversed rectangle", Block(good({5, 0, 1, 1}))},
        {"coordinate beyond the limit", Block(good({0, 0, 1 << 28, 1}))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RasterRect> rects{{1, 2, 3, 4}};
        Result r = ReadRegionData(c.data, rects);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.empty());
        EXPECT_TRUE(rects.empty());
    }
}

TEST(RegionData, ReadsWhatRealWritersLeave)
{
    // Byte size 0, a stored box that disagrees with the rectangles, bytes after them and
    // an empty rectangle among them: all read, the box from the rectangles.
    std::vector<uint8_t> data = Block({32, 1, 3, 0, 0, 0, 1, 1, 4, 4, 9, 6, 7, 7, 7, 9, 0, 6, 9, 8, 77, 88});
    std::vector<RasterRect> rects;
    ASSERT_TRUE(ReadRegionData(data, rects).ok);
    EXPECT_EQ(rects.size(), 3u);
    EXPECT_EQ(RegionBox(BuildRegion(rects)), (RasterRect{0, 4, 9, 8}));
}

TEST(RegionData, ScalesEdgesByOneRoundingRule)
{
    const std::vector<RasterRect> pixel{{10, 10, 11, 11}};
    // Zoom 4 and grown: window pixels 40 to 44 inclusive.
    EXPECT_EQ(RegionBox(BuildRegionScaled(pixel, 4, 4, 0, 0, true)), (RasterRect{40, 40, 45, 45}));
    EXPECT_EQ(RegionBox(BuildRegionScaled(pixel, 1, 1, 7, -3)), (RasterRect{17, 7, 18, 8}));
    // Halves go to the even neighbour: 5 x 0.5 = 2.5 gives 2, 3 x 0.5 = 1.5 gives 2, so
    // (3, 5) scales to nothing and drops out, and neighbours keep sharing an edge.
    EXPECT_TRUE(BuildRegionScaled({{3, 0, 5, 2}}, 0.5, 0.5, 0, 0).isEmpty());
    QRegion halves = BuildRegionScaled({{0, 0, 3, 2}, {3, 0, 7, 2}}, 0.5, 0.5, 0, 0);
    EXPECT_EQ(RegionRects(halves), (std::vector<RasterRect>{{0, 0, 4, 1}}));
    // Twice the width doubles every rectangle's width.
    EXPECT_EQ(RegionRects(BuildRegionScaled({{1, 0, 3, 1}, {5, 0, 6, 1}}, 2, 1, 0, 0)),
              (std::vector<RasterRect>{{2, 0, 6, 1}, {10, 0, 12, 1}}));
}

TEST(RegionData, ScansRunsToTheLastColumn)
{
    Plane8 p;
    ASSERT_TRUE(p.Create(6, 3).ok);
    p.Fill(255);
    for (int32_t x : {0, 1, 4, 5})
        p.Put(x, 0, 0, PenMode::Copy);
    p.Put(5, 2, 0, PenMode::Copy);
    std::vector<RasterRect> runs;
    RasterRect box{6, 3, -6, -3};
    ScanRuns<uint8_t>(p, 0, 6, 3, runs, box);
    EXPECT_EQ(runs, (std::vector<RasterRect>{{0, 0, 2, 1}, {4, 0, 6, 1}, {5, 2, 6, 3}}));
    EXPECT_EQ(box, (RasterRect{0, 0, 6, 3}));
    runs.clear();
    ScanRuns<uint8_t>(p, 0, 5, 1, runs, box);  // an extent narrower than the plane
    EXPECT_EQ(runs, (std::vector<RasterRect>{{0, 0, 2, 1}, {4, 0, 5, 1}}));
}

}  // namespace
