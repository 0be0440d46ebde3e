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

namespace {

// One 4 x 4 block of the edge table, its pixels row by row.
struct EdgeBlock {
    std::string name;
    std::vector<uint32_t> px;
};

// A block drawn from a pattern of 16 letters, 'a' to 'h' taking the colours in order.
EdgeBlock Drawn(const char* name, const char* pattern, std::initializer_list<uint32_t> colours)
{
    const std::vector<uint32_t> c(colours);
    EdgeBlock b{name, std::vector<uint32_t>(16)};
    for (int i = 0; i < 16; ++i)
        b.px[i] = c.at(static_cast<size_t>(pattern[i] - 'a'));
    return b;
}

// A block blending from one colour to another (alpha too) along (dx, dy), with fixed
// noise of up to +-`noise` on each channel.
EdgeBlock Ramp(const char* name, uint32_t from, uint32_t to, int dx, int dy, int noise)
{
    EdgeBlock b{name, std::vector<uint32_t>(16)};
    uint32_t seed = 12345;
    const int span = 3 * (std::abs(dx) + std::abs(dy));
    for (int i = 0; i < 16; ++i) {
        const int x = dx >= 0 ? i % 4 : 3 - i % 4, y = dy >= 0 ? i / 4 : 3 - i / 4;
        const int t = x * std::abs(dx) + y * std::abs(dy);
        int ch[4];
        for (int c = 0; c < 4; ++c) {
            seed = seed * 1103515245u + 12345u;
            const int n = noise ? static_cast<int>((seed >> 16) % (2 * noise + 1)) - noise : 0;
            const int v = Channel(from, c) + (Channel(to, c) - Channel(from, c)) * t / span + (c < 3 ? n : 0);
            ch[c] = std::clamp(v, 0, 255);
        }
        b.px[i] = Argb(ch[2], ch[1], ch[0], ch[3]);
    }
    return b;
}

// Colour, alpha and DXT1 transparency errors of one encoded block, decoded by
// libsquish. DXT1's transparent pixels are left out of the colour error (they show
// as transparent black whatever the colour); `wrongTransparency` counts the pixels whose
// transparency differs from an alpha below 128.
struct BlockError {
    int colour = 0, alpha = 0, wrongTransparency = 0;
};

BlockError SquishDecodedError(SurfaceFormat f, bool dxt1Alpha, const std::vector<uint32_t>& px, const uint8_t* block)
{
    const int flags = f == SurfaceFormat::Dxt1 ? squish::kDxt1 : squish::kDxt5;
    uint8_t out[64];
    squish::Decompress(out, block, flags);
    BlockError e;
    for (int i = 0; i < 16; ++i) {
        const bool clear = f == SurfaceFormat::Dxt1 && dxt1Alpha && Channel(px[i], 3) < 128;
        if (f == SurfaceFormat::Dxt1)
            e.wrongTransparency += (out[i * 4 + 3] == 0) != clear;
        if (!clear)
            for (int c = 0; c < 3; ++c) {
                const int d = out[i * 4 + c] - Channel(px[i], 2 - c);
                e.colour += d * d;
            }
        if (f == SurfaceFormat::Dxt5) {
            const int d = out[i * 4 + 3] - Channel(px[i], 3);
            e.alpha += d * d;
        }
    }
    return e;
}

}  // namespace

// Blocks where the cluster search matters (edges between flat colours as liveries
// have them, several colours across an edge, gradients, alpha edges, DXT1 one-bit
// alpha): each block's error, decoded by libsquish, is no more than libsquish's
// iterative cluster fit leaves, in DXT1 (opaque, and with one-bit alpha for blocks
// that have transparent pixels) and DXT5 (colour and alpha).
TEST(DxtEncoder, EdgeBlocksNoWorseThanIterativeClusterFit)
{
    const uint32_t white = Argb(245, 245, 242, 255), blue = Argb(20, 50, 150, 255), red = Argb(200, 30, 40, 255),
                   panel = Argb(150, 150, 150, 255), dark = Argb(30, 35, 45, 255), yellow = Argb(250, 200, 20, 255),
                   green = Argb(30, 140, 60, 255), black = Argb(0, 0, 0, 255);
    auto withAlpha = [](uint32_t c, int a) { return (c & 0x00FFFFFFu) | static_cast<uint32_t>(a) << 24; };
    std::vector<EdgeBlock> blocks = {
        // Flat-colour livery edges.
        Drawn("panel line", "aaaabbbbaaaaaaaa", {white, panel}),
        Drawn("panel lines crossing", "abaabbbbabaaabaa", {white, panel}),
        Drawn("cheat line edge", "aaaaaaaabbbbbbbb", {white, blue}),
        Drawn("tail band edge, vertical", "aabbaabbaabbaabb", {white, red}),
        Drawn("diagonal edge", "abbbaabbaaabaaaa", {blue, white}),
        Drawn("one pixel of lettering", "aaaaabaaaaaaaaaa", {white, blue}),
        Drawn("lettering stroke", "abbaabbaabbaabba", {white, blue}),
        Drawn("window", "aaaaabbaabbaaaaa", {white, dark}),
        Drawn("black on yellow", "aabbaabbaabbaabb", {yellow, black}),
        // Several colours across an edge.
        Drawn("cheat line meets tail band", "aaaabbbbccccbbbb", {white, blue, red}),
        Drawn("three stripes", "aaaabbbbbbbbcccc", {blue, red, white}),
        Drawn("four quadrants", "aabbaabbccddccdd", {white, blue, red, yellow}),
        Drawn("panel line across the cheat line", "aabaaabaccbcccbc", {white, panel, blue}),
        Drawn("anti-aliased edge", "aabcabcdbcddcddd", {white, Argb(180, 190, 210, 255), Argb(90, 110, 180, 255), blue}),
        Drawn("two colours and a highlight", "aabbaabbaabbaadb", {green, yellow, white, red}),
        // Gradients.
        Ramp("grey ramp", Argb(0, 0, 0, 255), Argb(255, 255, 255, 255), 1, 0, 0),
        Ramp("colour ramp", Argb(20, 50, 150, 255), Argb(245, 200, 40, 255), 1, 1, 0),
        Ramp("shallow ramp", Argb(120, 120, 125, 255), Argb(140, 135, 150, 255), 0, 1, 0),
        Ramp("noisy ramp", Argb(60, 90, 30, 255), Argb(200, 150, 90, 255), 2, 1, 6),
        Ramp("noisy flat", Argb(128, 128, 128, 255), Argb(128, 128, 128, 255), 1, 0, 10),
        // Alpha edges (DXT5's alpha half).
        Drawn("alpha edge 0 / 255", "aabbaabbaabbaabb", {withAlpha(white, 0), white}),
        Drawn("dull window", "aaaaabbaabbaaaaa", {white, withAlpha(dark, 40)}),
        Drawn("alpha edge with a band", "abcdabcdabcdabcd",
              {withAlpha(white, 0), withAlpha(white, 90), withAlpha(white, 170), white}),
        Ramp("alpha ramp", withAlpha(red, 10), withAlpha(red, 240), 1, 0, 0),
        Ramp("alpha ramp to 0 and 255", withAlpha(blue, 0), blue, 1, 1, 0),
        Drawn("alpha near the ends", "abcdabcdabcdabcd",
              {withAlpha(white, 2), withAlpha(white, 30), withAlpha(white, 230), withAlpha(white, 253)}),
        // DXT1 one-bit alpha: transparent pixels beside colour edges.
        Drawn("transparent half, colour edge", "aaaaaaaabbccbbcc", {withAlpha(black, 0), white, blue}),
        Drawn("scattered holes", "abcbbcbaacbccbab", {withAlpha(white, 0), red, white}),
        Drawn("alpha at the threshold", "abababababababab", {withAlpha(green, 127), withAlpha(yellow, 128)}),
        Drawn("hole in a ramp", "abcdbcdecdefdeaf",
              {withAlpha(white, 0), Argb(40, 40, 40, 255), Argb(80, 80, 80, 255), Argb(120, 120, 120, 255),
               Argb(160, 160, 160, 255), Argb(200, 200, 200, 255)}),
    };
    struct Target {
        SurfaceFormat f;
        bool dxt1Alpha;
    };
    for (const auto& b : blocks) {
        bool transparent = false, translucent = false;
        for (uint32_t p : b.px) {
            transparent |= Channel(p, 3) < 128;
            translucent |= Channel(p, 3) != 255;
        }
        std::vector<Target> targets = {{SurfaceFormat::Dxt1, false}, {SurfaceFormat::Dxt5, false}};
        if (transparent)
            targets.push_back({SurfaceFormat::Dxt1, true});
        for (const Target& t : targets) {
            SCOPED_TRACE(b.name + " " + Name(t.f) + (t.dxt1Alpha ? " with one-bit alpha" : ""));
            auto px = b.px;
            if (t.f == SurfaceFormat::Dxt1 && !t.dxt1Alpha)
                for (uint32_t& p : px)
                    p |= 0xFF000000u;
            const auto ours = Encode(t.f, px, 4, 4, t.dxt1Alpha);
            const auto rgba = SquishBytes(px, false);
            uint8_t theirs[16];
            squish::Compress(rgba.data(), theirs,
                             (t.f == SurfaceFormat::Dxt1 ? squish::kDxt1 : squish::kDxt5) |
                                 squish::kColourIterativeClusterFit);
            const BlockError e = SquishDecodedError(t.f, t.dxt1Alpha, px, ours.data());
            const BlockError ref = SquishDecodedError(t.f, t.dxt1Alpha, px, theirs);
            EXPECT_LE(e.colour, ref.colour);
            if (translucent && t.f == SurfaceFormat::Dxt5) {
                EXPECT_LE(e.alpha, ref.alpha);
            }
            EXPECT_EQ(e.wrongTransparency, 0);
        }
    }
}

namespace {

// A block given as 16 pixels of red, green, blue, alpha bytes ("rrggbbaa" each).
std::vector<uint8_t> RgbaBlock(std::initializer_list<const char*> pixels)
{
    std::vector<uint8_t> rgba;
    for (const char* p : pixels)
        for (int c = 0; c < 4; ++c)
            rgba.push_back(static_cast<uint8_t>(std::stoi(std::string(p + 2 * c, 2), nullptr, 16)));
    return rgba;
}

}  // namespace

// Blocks a search over random blocks found the encoder fitting far worse than
// libsquish's cluster fit: colours spread in every direction (corners of the colour
// cube, random colours), three alpha values that the six-value layout's fifths hold and
// the eight-value layout's sevenths do not, and alpha in a block the picture covers
// only in part. Each, in DXT1 and DXT5, stays within 10 % of the cluster fit's error
// over the pixels inside the picture, colour and alpha, both decoded by libsquish.
TEST(DxtEncoder, RandomSearchBlocksWithinTenPercentOfClusterFit)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> rgba;
        unsigned mask;
    };
    const std::vector<Case> cases = {
        {"cube corners",
         RgbaBlock({"00000000", "000000ff", "00000000", "00ffffff", "ffffffff", "ffffffff", "ffff0000", "00ffffff",
                    "ff0000ff", "ff000000", "00ff00ff", "00ffffff", "ff0000ff", "ffffff00", "ffffffff", "ff0000ff"}),
         0xFFFF},
        {"cube corners, opaque",
         RgbaBlock({"ff0000ff", "00ff00ff", "00ffffff", "0000ffff", "ff0000ff", "00ffffff", "000000ff", "ffffffff",
                    "0000ffff", "ff00ffff", "ffffffff", "000000ff", "000000ff", "ff0000ff", "ffffffff", "00ffffff"}),
         0xFFFF},
        {"three levels a channel",
         RgbaBlock({"7ffefeff", "000000ff", "00fefeff", "7f007fff", "fefefeff", "7ffe7fff", "fe007fff", "7f7ffeff",
                    "00007fff", "007f00ff", "007f00ff", "fe007fff", "fe7f00ff", "00fefeff", "007f7fff", "7f7f00ff"}),
         0xFFFF},
        {"random colours",
         RgbaBlock({"a5b7b74c", "033025ce", "c05c8ad3", "6db2618c", "cdcf20e3", "3e297878", "b1fbe793", "d19d6a69",
                    "aca305db", "664fbccc", "7ec53e1e", "1cb92501", "e3fec9b1", "3dc552dc", "050afc87", "bb619793"}),
         0xFFFF},
        {"three alpha values",
         RgbaBlock({"808080f6", "80808009", "808080f6", "80808039", "80808039", "808080f6", "808080f6", "80808039",
                    "808080f6", "80808009", "80808009", "80808009", "808080f6", "80808009", "80808039", "80808009"}),
         0xFFFF},
        {"alpha, half the block inside the picture",
         RgbaBlock({"4080c00b", "4080c092", "4080c01d", "4080c0c1", "4080c07b", "4080c0a8", "4080c075", "4080c03f",
                    "4080c09f", "4080c01e", "4080c09e", "4080c0ff", "4080c01b", "4080c02f", "4080c02d", "4080c099"}),
         0x6559},
    };
    for (const Case& c : cases) {
        for (const SurfaceFormat f : {SurfaceFormat::Dxt1, SurfaceFormat::Dxt5}) {
            SCOPED_TRACE(std::string(c.name) + " " + Name(f));
            std::vector<uint8_t> in = c.rgba;
            if (f == SurfaceFormat::Dxt1)
                for (int i = 0; i < 16; ++i)
                    in[size_t(i) * 4 + 3] = 255;
            const int flags = f == SurfaceFormat::Dxt1 ? squish::kDxt1 : squish::kDxt5;
            uint8_t ours[16], theirs[16];
            DxtEncodeBlock(f, in.data(), c.mask, false, ours);
            squish::CompressMasked(in.data(), static_cast<int>(c.mask), theirs, flags | squish::kColourClusterFit);
            auto error = [&](const uint8_t* block, int channelFrom, int channelTo) {
                uint8_t out[64];
                squish::Decompress(out, block, flags);
                long e = 0;
                for (int i = 0; i < 16; ++i)
                    if ((c.mask >> i) & 1)
                        for (int ch = channelFrom; ch < channelTo; ++ch) {
                            const int d = out[i * 4 + ch] - in[size_t(i) * 4 + size_t(ch)];
                            e += d * d;
                        }
                return e;
            };
            EXPECT_LE(error(ours, 0, 3), error(theirs, 0, 3) * 1.1) << "colour";
            if (f == SurfaceFormat::Dxt5) {
                EXPECT_LE(error(ours, 3, 4), error(theirs, 3, 4) * 1.1) << "alpha";
            }
        }
    }
}

// The colour search's reach, pinned: on photograph-like pictures of 128 x 128 the
// encoder's colour error stays at least 0.005 dB below libsquish's iterative cluster
// fit (it comes 0.008 to 0.016 dB below). A search that tries fewer splits for blocks
// of 16 colours, or fewer orders, falls to the iterative fit's level or under it.
TEST(DxtEncoder, PhotoColourStaysAboveIterativeClusterFit)
{
    const int w = 128, h = 128;
    for (const int seed : {3, 7}) {
        const auto pic = fixtures::PhotoLikePicture(w, h, seed);
        for (SurfaceFormat f : {SurfaceFormat::Dxt1, SurfaceFormat::Dxt5}) {
            SCOPED_TRACE(std::string(Name(f)) + ", seed " + std::to_string(seed));
            auto want = pic;
            if (f == SurfaceFormat::Dxt1)
                for (uint32_t& p : want)
                    p |= 0xFF000000u;
            const auto ours = Compare(want, Decode(f, Encode(f, want, w, h, false), w, h));
            std::vector<uint8_t> ref(DxtLinearSize(f, w, h));
            const auto refIn = SquishBytes(want, false);
            squish::CompressImage(refIn.data(), w, h, w * 4, ref.data(),
                                  (f == SurfaceFormat::Dxt1 ? squish::kDxt1 : squish::kDxt5) |
                                      squish::kColourIterativeClusterFit);
            const auto theirs = Compare(want, Decode(f, ref, w, h));
            EXPECT_LE(ours.colourSquares, theirs.colourSquares * std::pow(10.0, -0.0005));
        }
    }
}
