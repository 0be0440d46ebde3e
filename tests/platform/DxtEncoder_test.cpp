#include "platform/DxtEncoder.h"

#include "fixtures/ImageFixtures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <squish.h>
#include <string>
#include <vector>

namespace {

const SurfaceFormat kFormats[] = {SurfaceFormat::Dxt1, SurfaceFormat::Dxt3, SurfaceFormat::Dxt5};

const char* Name(SurfaceFormat f)
{
    return f == SurfaceFormat::Dxt1 ? "DXT1" : f == SurfaceFormat::Dxt3 ? "DXT3" : "DXT5";
}

inline uint32_t Argb(int r, int g, int b, int a)
{
    return static_cast<uint32_t>(b) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(r) << 16) |
           (static_cast<uint32_t>(a) << 24);
}

inline int Channel(uint32_t p, int c) { return static_cast<int>((p >> (8 * c)) & 0xFF); }

std::vector<uint8_t> Encode(SurfaceFormat f, const std::vector<uint32_t>& pic, int w, int h, bool dxt1Alpha = true)
{
    std::vector<uint8_t> blocks(DxtLinearSize(f, w, h));
    DxtEncodeOptions o;
    o.dxt1Alpha = dxt1Alpha;
    DxtEncode(f, reinterpret_cast<const uint8_t*>(pic.data()), w, h, static_cast<size_t>(w) * 4, blocks.data(), o);
    return blocks;
}

std::vector<uint32_t> Decode(SurfaceFormat f, const std::vector<uint8_t>& blocks, int w, int h)
{
    std::vector<uint32_t> out(static_cast<size_t>(w) * h);
    DxtDecode(f, blocks.data(), w, h, reinterpret_cast<uint8_t*>(out.data()), static_cast<size_t>(w) * 4);
    return out;
}

struct Error {
    int maxColour = 0, maxAlpha = 0;
    double colourSquares = 0, alphaSquares = 0;
};

Error Compare(const std::vector<uint32_t>& want, const std::vector<uint32_t>& got)
{
    Error e;
    for (size_t i = 0; i < want.size(); ++i) {
        for (int c = 0; c < 3; ++c) {
            const int d = std::abs(Channel(want[i], c) - Channel(got[i], c));
            e.maxColour = std::max(e.maxColour, d);
            e.colourSquares += d * d;
        }
        const int d = std::abs(Channel(want[i], 3) - Channel(got[i], 3));
        e.maxAlpha = std::max(e.maxAlpha, d);
        e.alphaSquares += d * d;
    }
    return e;
}

// The picture as red, green, blue, alpha bytes (libsquish's order), opaque if asked.
std::vector<uint8_t> SquishBytes(const std::vector<uint32_t>& pic, bool opaque)
{
    std::vector<uint8_t> rgba(pic.size() * 4);
    for (size_t i = 0; i < pic.size(); ++i) {
        rgba[i * 4] = static_cast<uint8_t>(pic[i] >> 16);
        rgba[i * 4 + 1] = static_cast<uint8_t>(pic[i] >> 8);
        rgba[i * 4 + 2] = static_cast<uint8_t>(pic[i]);
        rgba[i * 4 + 3] = opaque ? 255 : static_cast<uint8_t>(pic[i] >> 24);
    }
    return rgba;
}

inline uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

// Fixed pictures through every format: the largest channel error stays within what
// the format's steps allow for each kind of picture.
TEST(DxtEncoder, RoundTripErrorBounds)
{
    const int w = 16, h = 16;
    struct Case {
        const char* name;
        std::vector<uint32_t> pic;
        int maxColour;  // largest colour channel error
        int maxAlpha;   // largest alpha error in DXT5 (DXT3: 8, half its step; DXT1: one bit, exact)
    };
    std::vector<Case> cases;
    // One colour that 5-6-5 holds exactly, and one it does not: the interpolated
    // entries come within a step's third.
    cases.push_back({"solid exact", std::vector<uint32_t>(w * h, Argb(255, 0, 255, 255)), 0, 0});
    cases.push_back({"solid between steps", std::vector<uint32_t>(w * h, Argb(99, 201, 13, 200)), 2, 0});
    {
        // Along one line in colour space, mostly across and slightly down.
        std::vector<uint32_t> pic(w * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int t = x * 15 + y;
                pic[y * w + x] = Argb(t, 255 - t, t / 2, 255);
            }
        cases.push_back({"gradient", pic, 8, 0});
    }
    {
        std::vector<uint32_t> pic(w * h);
        for (int i = 0; i < w * h; ++i)
            pic[i] = (i / w + i % w) % 3 == 0 ? Argb(20, 50, 150, 255) : Argb(245, 245, 242, 255);
        cases.push_back({"two colours", pic, 4, 0});
    }
    {
        std::vector<uint32_t> pic(w * h);
        for (int i = 0; i < w * h; ++i)
            pic[i] = Argb(128, 64, 32, i);
        cases.push_back({"alpha ramp", pic, 4, 4});
    }
    {
        std::vector<uint32_t> pic(w * h);
        for (int i = 0; i < w * h; ++i)
            pic[i] = ((i * 7) % 5 == 0) ? Argb(0, 0, 0, 0) : Argb(200, 100, 50, 255);
        cases.push_back({"one-bit alpha", pic, 4, 0});
    }
    for (const auto& c : cases)
        for (SurfaceFormat f : kFormats) {
            SCOPED_TRACE(std::string(c.name) + " " + Name(f));
            const auto back = Decode(f, Encode(f, c.pic, w, h), w, h);
            // DXT1 keeps one bit of alpha and shows transparent pixels as transparent
            // black: compare against the picture as DXT1 holds it.
            auto want = c.pic;
            if (f == SurfaceFormat::Dxt1)
                for (uint32_t& p : want)
                    p = (p >> 24) < 128 ? 0u : p | 0xFF000000u;
            const Error e = Compare(want, back);
            EXPECT_LE(e.maxColour, c.maxColour);
            const int maxAlpha = f == SurfaceFormat::Dxt1 ? 0 : f == SurfaceFormat::Dxt3 ? 8 : c.maxAlpha;
            EXPECT_LE(e.maxAlpha, maxAlpha);
        }
}

// A picture encodes to the same bytes whole, on one thread or many, and block by block
// (each 4 x 4 block, or the part of one at the picture's edges, handed over alone with
// the picture's pitch), whether its blocks repeat (paint) or not (a photograph); a
// block's bytes do not change when its neighbours do.
TEST(DxtEncoder, DeterministicAndBlockByBlock)
{
    const int w = 70, h = 131;  // edge blocks of two and three columns and rows; two bands of rows
    const size_t pitch = static_cast<size_t>(w) * 4;
    const int bw = (w + 3) / 4, bh = (h + 3) / 4;
    const std::pair<const char*, std::vector<uint32_t>> pictures[] = {
        {"photograph", fixtures::PhotoLikePicture(w, h, 5)}, {"livery", fixtures::LiveryLikePicture(w, h)}};
    for (const auto& [picture, pic] : pictures) {
        for (SurfaceFormat f : kFormats) {
            SCOPED_TRACE(std::string(picture) + " " + Name(f));
            const size_t bb = DxtBlockBytes(f);
            const auto whole = Encode(f, pic, w, h);
            EXPECT_EQ(Encode(f, pic, w, h), whole);
            std::vector<uint8_t> threaded(whole.size()), single(whole.size());
            const auto* px = reinterpret_cast<const uint8_t*>(pic.data());
            DxtEncodePicture(f, px, w, h, pitch, single.data(), true, 1);
            DxtEncodePicture(f, px, w, h, pitch, threaded.data(), true, 4);
            EXPECT_EQ(single, whole);
            EXPECT_EQ(threaded, whole);
            std::vector<uint8_t> blockwise(whole.size());
            for (int by = 0; by < bh; ++by)
                for (int bx = 0; bx < bw; ++bx)
                    DxtEncode(f, px + static_cast<size_t>(4 * by) * pitch + static_cast<size_t>(4 * bx) * 4,
                              std::min(4, w - 4 * bx), std::min(4, h - 4 * by), pitch,
                              blockwise.data() + (static_cast<size_t>(by) * bw + bx) * bb, DefaultDxtOptions());
            EXPECT_EQ(blockwise, whole);
            // Paint a rectangle over blocks (2..4, 3..5): only those blocks change.
            auto painted = pic;
            for (int y = 13; y < 22; ++y)
                for (int x = 9; x < 19; ++x)
                    painted[y * w + x] = Argb(10, 220, 30, 90);
            const auto after = Encode(f, painted, w, h);
            for (int by = 0; by < bh; ++by)
                for (int bx = 0; bx < bw; ++bx) {
                    const bool touched = bx >= 2 && bx <= 4 && by >= 3 && by <= 5;
                    const size_t at = (static_cast<size_t>(by) * bw + bx) * bb;
                    const bool same = std::memcmp(after.data() + at, whole.data() + at, bb) == 0;
                    EXPECT_EQ(same, !touched) << "block " << bx << "," << by;
                }
        }
    }
}

// DXT1's three-colour layout serves opaque blocks whose colours sit at two ends and
// their midpoint, and never gives an opaque pixel the transparent entry, whether the
// picture keeps one-bit alpha or not; near-black pixels stay opaque too.
TEST(DxtEncoder, ThreeColourLayoutKeepsOpaquePixelsOpaque)
{
    const int w = 32, h = 32;
    std::vector<uint32_t> pic(w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int block = (y / 4) * (w / 4) + x / 4, i = (y % 4) * 4 + x % 4;
            const int v = (i * 5 + block) % 3;
            // Ends and midpoint of a line; every fourth block has near-black pixels.
            int r = v == 0 ? 16 : v == 1 ? 240 : 128, g = v == 0 ? 200 : v == 1 ? 40 : 120, b = 60;
            if (block % 4 == 0 && i % 5 == 0)
                r = g = b = 3;
            pic[y * w + x] = Argb(r, g, b, 255);
        }
    for (bool dxt1Alpha : {true, false}) {
        SCOPED_TRACE(dxt1Alpha ? "one-bit alpha kept" : "alpha ignored");
        const auto blocks = Encode(SurfaceFormat::Dxt1, pic, w, h, dxt1Alpha);
        int threeColour = 0;
        for (size_t b = 0; b < blocks.size() / 8; ++b)
            threeColour += Le16(blocks.data() + b * 8) <= Le16(blocks.data() + b * 8 + 2);
        EXPECT_GT(threeColour, 0) << "no block took the three-colour layout";
        const auto back = Decode(SurfaceFormat::Dxt1, blocks, w, h);
        for (size_t i = 0; i < back.size(); ++i)
            ASSERT_EQ(back[i] >> 24, 255u) << "pixel " << i;
        // The layout was chosen because it is better: no worse than four colours alone
        // would be on these blocks (libsquish's cluster fit, which tries both, as the
        // reference).
        const auto rgba = SquishBytes(pic, true);
        std::vector<uint8_t> ref(blocks.size());
        squish::CompressImage(rgba.data(), w, h, w * 4, ref.data(), squish::kDxt1 | squish::kColourClusterFit);
        auto refBack = Decode(SurfaceFormat::Dxt1, ref, w, h);
        EXPECT_LE(Compare(pic, back).colourSquares, Compare(pic, refBack).colourSquares);
    }
}

// DXT5 alpha: a block with 0 and 255 beside a narrow band of other values takes the
// six-value layout, which holds 0 and 255 exactly and spends its six values on the
// band; a block spread evenly without them takes the eight-value layout.
TEST(DxtEncoder, Dxt5AlphaLayouts)
{
    struct Case {
        const char* name;
        int values[16];
        bool sixValues;
        int maxError;
    } cases[] = {
        {"0 and 255 with a band", {0, 255, 100, 110, 120, 130, 140, 0, 255, 105, 115, 125, 135, 0, 255, 100}, true, 4},
        {"0 and 255 with one value", {0, 255, 77, 77, 0, 255, 77, 77, 0, 255, 77, 77, 0, 255, 77, 77}, true, 0},
        {"even spread", {10, 40, 70, 100, 130, 160, 190, 220, 10, 40, 70, 100, 130, 160, 190, 220}, false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> pic(16);
        for (int i = 0; i < 16; ++i)
            pic[i] = Argb(90, 90, 90, c.values[i]);
        const auto blocks = Encode(SurfaceFormat::Dxt5, pic, 4, 4);
        EXPECT_EQ(blocks[0] <= blocks[1], c.sixValues) << int(blocks[0]) << " " << int(blocks[1]);
        const auto back = Decode(SurfaceFormat::Dxt5, blocks, 4, 4);
        for (int i = 0; i < 16; ++i) {
            const int a = static_cast<int>(back[i] >> 24);
            if (c.values[i] == 0 || c.values[i] == 255) {
                EXPECT_EQ(a, c.values[i]) << i;
            }
            EXPECT_LE(std::abs(a - c.values[i]), c.maxError) << i;
        }
    }
}

// On a photograph-like picture the default encoder's colour comes within 0.1 dB of
// libsquish's cluster fit or better, and its DXT5 alpha no worse than libsquish's.
TEST(DxtEncoder, QualityBesideClusterFit)
{
    const int w = 64, h = 64;
    const auto pic = fixtures::PhotoLikePicture(w, h, 3);
    for (SurfaceFormat f : {SurfaceFormat::Dxt1, SurfaceFormat::Dxt5}) {
        SCOPED_TRACE(Name(f));
        auto want = pic;
        if (f == SurfaceFormat::Dxt1)
            for (uint32_t& p : want)
                p |= 0xFF000000u;
        const auto ours = Compare(want, Decode(f, Encode(f, want, w, h, false), w, h));
        std::vector<uint8_t> ref(DxtLinearSize(f, w, h));
        const auto refIn = SquishBytes(pic, f == SurfaceFormat::Dxt1);
        squish::CompressImage(refIn.data(), w, h, w * 4, ref.data(),
                              (f == SurfaceFormat::Dxt1 ? squish::kDxt1 : squish::kDxt5) | squish::kColourClusterFit);
        const auto theirs = Compare(want, Decode(f, ref, w, h));
        // 0.1 dB is a factor of 10^0.01 in squared error.
        EXPECT_LE(ours.colourSquares, theirs.colourSquares * std::pow(10.0, 0.01));
        if (f == SurfaceFormat::Dxt5) {
            EXPECT_LE(ours.alphaSquares, theirs.alphaSquares);
        }
    }
}
