#include "platform/Raster.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <set>
#include <string>
#include <utility>

namespace {

template <typename T>
class RasterPlanes : public ::testing::Test {
protected:
    using P = RasterPlane<T>;
    static constexpr T kBlack = 0;
    static constexpr T kWhite = P::kValueMask;
    // A value whose bytes differ (on the colour plane: blue 0x33, green 0x22, red 0x11).
    static constexpr T kMid = sizeof(T) == 4 ? T(0x112233) : T(0x5A);

    static P Make(int32_t w, int32_t h, T fill)
    {
        P p;
        EXPECT_TRUE(p.Create(w, h).ok);
        p.Fill(fill);
        return p;
    }
    // A plane of varied content, so a not-xor round trip is not trivially true.
    static P Pattern(int32_t w, int32_t h)
    {
        P p = Make(w, h, 0);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                p.Put(x, y, T(uint32_t(x * 37 + y * 101) * 0x010203u), PenMode::Copy);
        return p;
    }
    static std::set<std::pair<int, int>> Changed(const P& a, const P& b)
    {
        std::set<std::pair<int, int>> out;
        for (int32_t y = 0; y < a.Height(); ++y)
            for (int32_t x = 0; x < a.Width(); ++x)
                if (a.Get(x, y) != b.Get(x, y))
                    out.insert({x, y});
        return out;
    }
};

using PlaneTypes = ::testing::Types<uint32_t, uint8_t>;
TYPED_TEST_SUITE(RasterPlanes, PlaneTypes);

TYPED_TEST(RasterPlanes, SizesAreCheckedBeforeAllocating)
{
    typename TestFixture::P p;
    EXPECT_FALSE(p.Create(-1, 10).ok);
    EXPECT_FALSE(p.Create(70000, 1).ok);
    EXPECT_FALSE(p.Create(65536, 65536).ok);
    EXPECT_FALSE(p.Reshape(-1, 10).ok);
    EXPECT_FALSE(p.Reshape(65536, 65536).ok);
    EXPECT_TRUE(p.Create(20480, 2).ok);  // a row of ten 2048-pixel textures
    EXPECT_EQ(p.Width(), 20480);
    EXPECT_TRUE(p.Create(0, 0).ok);
    EXPECT_TRUE(p.Empty());
}

// The allocation a test makes fail: its reason starts with the memory text, the plane
// keeps its size and pixels, the ones after it are had again, and empty planes do not count.
TYPED_TEST(RasterPlanes, AFailedAllocationLeavesThePlaneAsItWas)
{
    typename TestFixture::P p;
    ASSERT_TRUE(p.Create(3, 2).ok);
    p.Fill(7);
    const typename TestFixture::P before = p;
    FailPlaneAllocation(2);
    typename TestFixture::P other;
    EXPECT_TRUE(other.Create(0, 0).ok);
    EXPECT_TRUE(other.Create(1, 1).ok);
    const Result r = p.Create(40, 30);
    EXPECT_EQ(r.error, "Not enough memory for a picture of 40 x 30");
    EXPECT_TRUE(p == before);
    EXPECT_TRUE(p.Create(40, 30).ok);
    EXPECT_EQ(p.Width(), 40);
    FailPlaneAllocation(0);
}

TYPED_TEST(RasterPlanes, LinesLeaveOutTheirLastPointAndChainWithoutSharing)
{
    using T = TypeParam;
    auto base = TestFixture::Make(20, 20, TestFixture::kWhite);
    // P = Q draws nothing.
    auto p = base;
    p.State.PenColour = TestFixture::kBlack;
    DrawLine(p, 5, 5, 5, 5);
    EXPECT_EQ(p, base);

    // A horizontal line of 9 pixels: the end is excluded.
    DrawLine(p, 1, 1, 10, 1);
    auto c = TestFixture::Changed(base, p);
    EXPECT_EQ(c.size(), 9u);
    EXPECT_FALSE(c.count({10, 1}));
    EXPECT_TRUE(c.count({1, 1}));

    // Chained segments in not-xor: a pixel drawn twice would come back, so each changed
    // pixel differing proves no pixel is shared; the count equals the sum of the lengths.
    auto q = base;
    q.State.Mode = PenMode::NotXor;
    q.State.PenColour = TestFixture::kBlack;
    struct Pt { int x, y; } pts[] = {{2, 2}, {15, 7}, {17, 17}, {5, 15}, {3, 9}, {3, 4}};
    size_t expected = 0;
    for (size_t i = 0; i + 1 < std::size(pts); ++i) {
        DrawLine(q, pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y);
        expected += size_t(std::max(std::abs(pts[i + 1].x - pts[i].x), std::abs(pts[i + 1].y - pts[i].y)));
    }
    EXPECT_EQ(TestFixture::Changed(base, q).size(), expected);
    for (auto xy : TestFixture::Changed(base, q))
        EXPECT_EQ(q.Get(xy.first, xy.second), T(0)) << xy.first << "," << xy.second;
}

TYPED_TEST(RasterPlanes, NotXorTwiceRestoresEveryFigure)
{
    using T = TypeParam;
    const auto base = TestFixture::Pattern(40, 30);
    struct Figure { const char* name; std::function<void(RasterPlane<T>&)> draw; };
    const Figure figures[] = {
        {"line", [](auto& p) { DrawLine(p, 1, 2, 37, 25); }},
        {"wide line", [](auto& p) { p.State.PenWidth = 7; DrawLine(p, 3, 3, 30, 20); }},
        {"wide point", [](auto& p) { p.State.PenWidth = 32; DrawLine(p, 20, 15, 20, 15); }},
        {"rectangle", [](auto& p) { DrawRectangle(p, {3, 4, 30, 20}); }},
        {"wide rectangle", [](auto& p) { p.State.PenWidth = 3; DrawRectangle(p, {30, 20, 3, 4}); }},
        {"ellipse", [](auto& p) { DrawEllipse(p, {0, 0, 40, 30}); }},
        {"round rectangle", [](auto& p) { DrawRoundRect(p, {2, 2, 35, 28}, 12, 9); }},
        {"arc", [](auto& p) { DrawArc(p, {5, 5, 35, 25}, 20, 25, 35, 15); }},
        {"region", [](auto& p) { FillRegion(p, QRegion(2, 2, 10, 10) + QRegion(8, 8, 20, 5)); }},
        {"flood", [](auto& p) { FloodFillSurface(p, 0, 0, p.Get(0, 0)); }},
    };
    for (T pen : {TestFixture::kBlack, TestFixture::kMid})
        for (const auto& f : figures) {
            auto p = base;
            p.State.Mode = PenMode::NotXor;
            p.State.PenColour = pen;
            p.State.BrushColour = TestFixture::kMid;
            f.draw(p);
            EXPECT_NE(p, base) << f.name;
            f.draw(p);
            EXPECT_EQ(p, base) << f.name;
        }
}

TYPED_TEST(RasterPlanes, NotXorBlackPenInvertsWhiteBrushKeeps)
{
    using T = TypeParam;
    const auto base = TestFixture::Pattern(12, 12);
    auto p = base;
    p.State.Mode = PenMode::NotXor;
    p.State.PenColour = TestFixture::kBlack;
    p.State.BrushColour = TestFixture::kWhite;
    DrawRectangle(p, {1, 1, 11, 11});
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 12; ++x) {
            bool edge = (x == 1 || x == 10 || y == 1 || y == 10) && x >= 1 && x <= 10 && y >= 1 && y <= 10;
            T want = edge ? T(~base.Get(x, y) & TestFixture::P::kValueMask) : base.Get(x, y);
            EXPECT_EQ(p.Get(x, y), want) << x << "," << y;
        }
}

TYPED_TEST(RasterPlanes, BoxesLeaveOutRightAndBottom)
{
    auto p = TestFixture::Make(10, 10, TestFixture::kWhite);
    p.State.PenColour = TestFixture::kBlack;
    p.State.BrushColour = TestFixture::kMid;
    DrawRectangle(p, {2, 3, 6, 8});
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x) {
            bool in = x >= 2 && x < 6 && y >= 3 && y < 8;
            bool edge = in && (x == 2 || x == 5 || y == 3 || y == 7);
            auto want = edge ? TestFixture::kBlack : in ? TestFixture::kMid : TestFixture::kWhite;
            EXPECT_EQ(p.Get(x, y), want) << x << "," << y;
        }
    // An ellipse stays inside the same box, touching each side; a clear brush keeps the inside.
    auto e = TestFixture::Make(10, 10, TestFixture::kWhite);
    e.State.Brush = BrushStyle::Clear;
    DrawEllipse(e, {2, 3, 7, 8});
    int32_t minX = 99, maxX = -1, minY = 99, maxY = -1;
    for (auto xy : TestFixture::Changed(TestFixture::Make(10, 10, TestFixture::kWhite), e)) {
        minX = std::min(minX, xy.first), maxX = std::max(maxX, xy.first);
        minY = std::min(minY, xy.second), maxY = std::max(maxY, xy.second);
    }
    EXPECT_EQ(std::make_tuple(minX, minY, maxX, maxY), std::make_tuple(2, 3, 6, 7));
    EXPECT_EQ(e.Get(4, 5), TestFixture::kWhite);
}

TYPED_TEST(RasterPlanes, FloodFillStaysInsideNeverLeaksDiagonally)
{
    // An ellipse outline, filled from its centre.
    auto p = TestFixture::Make(30, 30, TestFixture::kWhite);
    p.State.PenColour = TestFixture::kBlack;
    p.State.Brush = BrushStyle::Clear;
    DrawEllipse(p, {3, 3, 27, 24});
    auto outline = p;
    p.State.BrushColour = TestFixture::kMid;
    FloodFillSurface(p, 15, 13, TestFixture::kWhite);
    EXPECT_EQ(p.Get(0, 0), TestFixture::kWhite);
    EXPECT_EQ(p.Get(15, 13), TestFixture::kMid);
    for (auto xy : TestFixture::Changed(outline, p))
        EXPECT_TRUE(xy.first > 3 && xy.first < 26 && xy.second > 3 && xy.second < 23);

    // Two areas touching only at corners: a diagonal step is no connection.
    auto d = TestFixture::Make(4, 4, TestFixture::kWhite);
    d.Put(1, 0, 0, PenMode::Copy), d.Put(0, 1, 0, PenMode::Copy);  // (0,0) is walled off
    d.State.BrushColour = TestFixture::kMid;
    FloodFillSurface(d, 3, 3, TestFixture::kWhite);
    EXPECT_EQ(d.Get(0, 0), TestFixture::kWhite);
    EXPECT_EQ(d.Get(1, 1), TestFixture::kMid);

    // A seed not on the surface colour, and a brush equal to it, change nothing.
    auto same = outline;
    same.State.BrushColour = TestFixture::kWhite;
    FloodFillSurface(same, 15, 13, TestFixture::kWhite);
    FloodFillSurface(same, 3, 13, TestFixture::kWhite);
    EXPECT_EQ(same, outline);
}

TYPED_TEST(RasterPlanes, StretchFollowsTheCentreSampleRule)
{
    auto src = TestFixture::Pattern(6, 4);
    // x1 is the identity.
    auto id = TestFixture::Make(6, 4, 0);
    StretchNearest(src, {0, 0, 6, 4}, id, {0, 0, 6, 4});
    EXPECT_EQ(id, src);
    // x4: each source pixel becomes a 4 x 4 block.
    auto up = TestFixture::Make(24, 16, 0);
    StretchNearest(src, {0, 0, 6, 4}, up, {0, 0, 24, 16});
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 24; ++x)
            ASSERT_EQ(up.Get(x, y), src.Get(x / 4, y / 4)) << x << "," << y;
    // /2: destination pixel i samples source 2i + 1.
    auto down = TestFixture::Make(3, 2, 0);
    StretchNearest(src, {0, 0, 6, 4}, down, {0, 0, 3, 2});
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x)
            EXPECT_EQ(down.Get(x, y), src.Get(2 * x + 1, 2 * y + 1));
    // A source box past the plane reads its last column instead of outside memory.
    auto clamp = TestFixture::Make(4, 1, 0);
    StretchNearest(src, {4, 0, 8, 1}, clamp, {0, 0, 4, 1});
    EXPECT_EQ(clamp.Get(3, 0), src.Get(5, 0));
}

// A box of a larger plane turned by quarters, written in uneven bands of rows: each
// pixel is the one the turn brings there (clockwise, destination (x, y) shows the box's
// (y, h - 1 - x)), for one-pixel, odd and tile-crossing sizes.
TYPED_TEST(RasterPlanes, QuarterTurnsInBandsBringEachPixelWhereTheTurnPutsIt)
{
    using T = TypeParam;
    for (auto [w, h] : {std::pair{1, 1}, {3, 1}, {1, 3}, {5, 7}, {67, 130}, {131, 66}}) {
        const auto fonte = TestFixture::Pattern(w + 9, h + 5);
        const RasterRect box{2, 3, 2 + w, 3 + h};
        auto em = [&](int32_t x, int32_t y) { return fonte.Get(box.Left + x, box.Top + y); };
        for (int32_t q : {0, 1, 2, 3, -1, 5}) {
            SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + ", " + std::to_string(q) + " quarters");
            const int32_t k = ((q % 4) + 4) % 4;
            const int32_t dw = k % 2 ? h : w, dh = k % 2 ? w : h;
            typename TestFixture::P d;
            ASSERT_TRUE(d.Reshape(dw, dh).ok);
            d.Fill(TestFixture::kMid);
            for (auto [a, b] : {std::pair{0, 5}, {5, 37}, {37, dh}})
                TurnQuarters(fonte, box, q, d, a, b);
            int errados = 0;
            for (int32_t y = 0; y < dh; ++y)
                for (int32_t x = 0; x < dw; ++x) {
                    const T esperado = k == 0   ? em(x, y)
                                       : k == 1 ? em(y, h - 1 - x)
                                       : k == 2 ? em(w - 1 - x, h - 1 - y)
                                                : em(w - 1 - y, x);
                    errados += d.Get(x, y) != esperado;
                }
            EXPECT_EQ(errados, 0);
        }
    }
}

TYPED_TEST(RasterPlanes, LShapedRegionFillAndClip)
{
    const QRegion l = QRegion(2, 2, 3, 8) + QRegion(2, 7, 8, 3);  // columns 2-4 rows 2-9, then rows 7-9
    auto in = [](int32_t x, int32_t y) { return (x >= 2 && x < 5 && y >= 2 && y < 10) || (x >= 2 && x < 10 && y >= 7 && y < 10); };
    auto p = TestFixture::Make(12, 12, TestFixture::kWhite);
    p.State.BrushColour = TestFixture::kMid;
    FillRegion(p, l.translated(0, 0) + QRegion(11, 11, 5, 5));  // the second piece runs off the plane
    auto src = TestFixture::Pattern(12, 12);
    auto dst = TestFixture::Make(12, 12, TestFixture::kBlack);
    CopyUnderRegion(src, dst, l);
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 12; ++x) {
            bool inside = in(x, y) || (x == 11 && y == 11);
            EXPECT_EQ(p.Get(x, y), inside ? TestFixture::kMid : TestFixture::kWhite) << x << "," << y;
            EXPECT_EQ(dst.Get(x, y), in(x, y) ? src.Get(x, y) : TestFixture::kBlack) << x << "," << y;
        }
}

TYPED_TEST(RasterPlanes, MaskTakesThePenAndStateRestores)
{
    auto p = TestFixture::Make(6, 3, TestFixture::kWhite);
    const uint8_t mask[] = {0, 127, 128, 255, 9, 9, /* row 2 */ 200, 0, 0, 0, 9, 9};
    p.State.PenColour = TestFixture::kMid;
    p.SaveState();
    p.State.PenColour = TestFixture::kBlack;
    p.State.Mode = PenMode::NotXor;
    p.RestoreState();
    EXPECT_EQ(p.State.PenColour, TestFixture::kMid);
    EXPECT_EQ(p.State.Mode, PenMode::Copy);
    ApplyMask(p, mask, 4, 2, 6, 3, 1);  // the part beyond the right edge is dropped
    EXPECT_EQ(TestFixture::Changed(TestFixture::Make(6, 3, TestFixture::kWhite), p),
              (std::set<std::pair<int, int>>{{5, 1}, {3, 2}}));
}

TEST(Raster, ColourWritesLeaveTheFourthByteZero)
{
    Plane32 p;
    ASSERT_TRUE(p.Create(4, 1).ok);
    p.State.PenColour = 0xFF123456;
    DrawPixel(p, 0, 0);
    p.State.Mode = PenMode::NotXor;
    p.State.PenColour = 0xFF000000;
    DrawPixel(p, 1, 0);
    p.State.BrushColour = 0xAA000000;
    FillRegion(p, QRegion(2, 0, 2, 1));
    const uint8_t want[] = {0x56, 0x34, 0x12, 0, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0};
    ASSERT_EQ(p.ByteCount(), sizeof want);
    EXPECT_EQ(std::vector<uint8_t>(p.Bytes(), p.Bytes() + 16), std::vector<uint8_t>(want, want + 16));
}

TEST(Raster, WideDotsHaveTheirSizes)
{
    // Width 2: a 2 x 2 block to the upper left of the point; width 3: a 3 x 3 block.
    for (auto [w, pixels, left, top] : {std::tuple{2, 4, 9, 9}, std::tuple{3, 9, 9, 9}}) {
        Plane8 p;
        ASSERT_TRUE(p.Create(20, 20).ok);
        p.State.PenColour = 255;
        p.State.PenWidth = w;
        DrawLine(p, 10, 10, 10, 10);
        int n = 0, minX = 99, minY = 99;
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 0; x < 20; ++x)
                if (p.Get(x, y)) {
                    ++n;
                    minX = std::min(minX, x);
                    minY = std::min(minY, y);
                }
        EXPECT_EQ(n, pixels) << w;
        EXPECT_EQ(minX, left) << w;
        EXPECT_EQ(minY, top) << w;
    }
}

}  // namespace

namespace {

TEST(Raster, QuarterArcAndRoundCorners)
{
    // The quarter from the bottom point to the right point, counter-clockwise: the lower
    // right quarter of the ellipse's outline, nothing inside.
    Plane8 a;
    ASSERT_TRUE(a.Create(21, 21).ok);
    a.State.PenColour = 255;
    DrawArc(a, {0, 0, 21, 21}, 10, 21, 21, 10);
    int n = 0;
    for (int32_t y = 0; y < 21; ++y)
        for (int32_t x = 0; x < 21; ++x)
            if (a.Get(x, y)) {
                ++n;
                EXPECT_TRUE(x >= 10 && y >= 10) << x << "," << y;
            }
    EXPECT_GT(n, 10);
    EXPECT_EQ(a.Get(10, 20), 255);  // the bottom point
    EXPECT_EQ(a.Get(20, 10), 255);  // the right point
    EXPECT_EQ(a.Get(15, 15), 0);

    // A rounded rectangle leaves its corners out; its straight edges are the box's.
    Plane8 r;
    ASSERT_TRUE(r.Create(20, 20).ok);
    r.State.PenColour = 255;
    r.State.BrushColour = 100;
    DrawRoundRect(r, {0, 0, 20, 20}, 8, 8);
    EXPECT_EQ(r.Get(0, 0), 0);
    EXPECT_EQ(r.Get(19, 19), 0);
    EXPECT_EQ(r.Get(10, 0), 255);
    EXPECT_EQ(r.Get(0, 10), 255);
    EXPECT_EQ(r.Get(10, 10), 100);
}

}  // namespace
