/*
 * Checks the reduction of a picture to a palette of at most N colours plus one index per pixel.
 * CheckReduction states the shared properties and is run over photo-like and noise pictures for
 * several values of N. Further tests check that a picture with no more colours than N comes back
 * exactly, that the pitch argument skips the rest of each stored row, and that a zero width gives
 * an empty palette.
 */
#include "platform/Octree.h"

#include "fixtures/ImageFixtures.h"

#include <gtest/gtest.h>
#include <set>

namespace {

// The properties every reduction must have: at most N entries, every entry used, every
// index the nearest entry (the lower one on a tie).
void CheckReduction(const std::vector<uint32_t>& pic, int w, int h, int n, const ColourReduction& r)
{
    ASSERT_LE(r.palette.size(), static_cast<size_t>(n));
    // Even N = 1 must leave one entry.
    ASSERT_GE(r.palette.size(), 1u);
    ASSERT_EQ(r.indices.size(), pic.size());
    std::set<int> used(r.indices.begin(), r.indices.end());
    EXPECT_EQ(used.size(), r.palette.size()) << "palette not compact";
    for (int i = 0; i < w * h; ++i) {
        ASSERT_LT(r.indices[i], r.palette.size());
        // Pixels are masked with 0xFFFFFF before comparison, so the palette holds RGB without
        // alpha.
        ASSERT_EQ(r.indices[i], NearestColour(r.palette, pic[i] & 0xFFFFFF)) << "pixel " << i;
    }
}

}  // namespace

TEST(Octree, ReducesToAtMostNWithNearestIndices)
{
    const int w = 64, h = 48;
    auto photo = fixtures::PhotoLikePicture(w, h);
    auto noise = fixtures::NoisePicture(w, h);
    for (int n : {1, 2, 7, 16, 100, 255, 256}) {
        SCOPED_TRACE(n);
        CheckReduction(photo, w, h, n, ReduceColors(photo.data(), w, h, w, n));
        CheckReduction(noise, w, h, n, ReduceColors(noise.data(), w, h, w, n));
    }
}

TEST(Octree, ReproducesPicturesWithFewColoursExactly)
{
    const int w = 40, h = 30;
    for (int distinct : {1, 2, 17, 200, 256}) {
        SCOPED_TRACE(distinct);
        std::vector<uint32_t> pic(w * h);
        for (int i = 0; i < w * h; ++i)
            pic[i] = 0xAB000000u | static_cast<uint32_t>(((i * 7) % distinct) * 0x010305 + 0x102030);
        auto r = ReduceColors(pic.data(), w, h, w, distinct);
        ASSERT_EQ(r.palette.size(), static_cast<size_t>(distinct));
        for (int i = 0; i < w * h; ++i)
            ASSERT_EQ(r.palette[r.indices[i]], pic[i] & 0xFFFFFF);
    }
}

TEST(Octree, PitchAndTinyPictures)
{
    // A 2 x 2 window of a wider store.
    std::vector<uint32_t> store = {0xFF0000, 0x00FF00, 0xDEAD, 0x0000FF, 0xFFFFFF, 0xBEEF};
    // With width 2, height 2 and pitch 3, rows start at elements 0 and 3. The pixels are therefore
    // 0xFF0000, 0x00FF00, 0x0000FF and 0xFFFFFF, 0xDEAD and 0xBEEF are never read, and index 2 is
    // the first pixel of the second row.
    auto r = ReduceColors(store.data(), 2, 2, 3, 256);
    ASSERT_EQ(r.palette.size(), 4u);
    EXPECT_EQ(r.palette[r.indices[2]], 0x0000FFu);
    EXPECT_EQ(r.palette[r.indices[3]], 0xFFFFFFu);
    auto one = ReduceColors(store.data(), 1, 1, 1, 256);
    EXPECT_EQ(one.palette, std::vector<uint32_t>{0xFF0000});
    EXPECT_TRUE(ReduceColors(store.data(), 0, 1, 1, 256).palette.empty());
}
