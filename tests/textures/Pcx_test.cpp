#include "textures/Pcx.h"

#include "fixtures/ImageFixtures.h"
#include "fixtures/ImageOracle.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using fixtures::PcxSpec;

namespace {

PcxSpec TwoByTwo256()
{
    PcxSpec s;
    s.bpp = 8;
    s.planes = 1;
    s.xmax = 1;
    s.ymax = 1;
    s.bytesPerLine = 2;
    s.lines = {{1, 2}, {3, 255}};
    for (int i = 0; i < 256; ++i) {
        s.palette[i * 3] = static_cast<uint8_t>(255 - i);
        s.palette[i * 3 + 1] = static_cast<uint8_t>(i);
        s.palette[i * 3 + 2] = static_cast<uint8_t>(i * 3);
    }
    return s;
}

PcxPicture Load(const std::vector<uint8_t>& bytes)
{
    PcxPicture p;
    const Result r = Pcx::LoadFromMemory(bytes, p);
    EXPECT_TRUE(r) << r.error;
    return p;
}

uint32_t Px(const PcxPicture& p, int x, int y) { return p.bitmap->pixels32()[y * p.bitmap->width() + x]; }

}  // namespace

TEST(PcxRead, TwoByTwo256ColoursKeepSixBits)
{
    auto p = Load(fixtures::BuildPcx(TwoByTwo256()));
    ASSERT_EQ(p.bitmap->width(), 2);
    ASSERT_EQ(p.bitmap->height(), 2);
    // Entry i: (255 - i, i, 3i) with the two low bits cleared.
    auto expect = [](int i) {
        return 0xFF000000u | (static_cast<uint32_t>((255 - i) & 0xFC) << 16) | (static_cast<uint32_t>(i & 0xFC) << 8) |
               static_cast<uint32_t>((i * 3 & 0xFF) & 0xFC);
    };
    EXPECT_EQ(Px(p, 0, 0), expect(1));
    EXPECT_EQ(Px(p, 1, 0), expect(2));
    EXPECT_EQ(Px(p, 0, 1), expect(3));
    EXPECT_EQ(Px(p, 1, 1), expect(255));
    EXPECT_EQ(Px(p, 0, 0) >> 16 & 0xFF, 252u);  // 254 becomes 252
}

TEST(PcxRead, RunsAndLiterals)
{
    PcxSpec s = TwoByTwo256();
    s.xmax = 3;
    s.ymax = 1;
    s.bytesPerLine = 4;
    s.encode = false;
    // 0xC3 0x7F gives three 0x7F; a run of two 0x05 crosses into row 2; then literals.
    s.rle = {0xC3, 0x7F, 0xC2, 0x05, 0x10, 0x20, 0x30};
    auto p = Load(fixtures::BuildPcx(s));
    auto idx = [&](int x, int y) { return (Px(p, x, y) >> 8) & 0xFF; };  // green = index & 0xFC
    EXPECT_EQ(idx(0, 0), 0x7Cu);
    EXPECT_EQ(idx(2, 0), 0x7Cu);
    EXPECT_EQ(idx(3, 0), 0x04u);
    EXPECT_EQ(idx(0, 1), 0x04u);
    EXPECT_EQ(idx(1, 1), 0x10u);
    EXPECT_EQ(idx(3, 1), 0x30u);
}

// The palette rules of the older versions: 6-bit store, version 2's components below
// 4 times 85, version 3's default palette, and the 16-colour widening (c + 1) x 4 - 1.
TEST(PcxRead, SixteenColourPaletteRules)
{
    PcxSpec s;
    s.bpp = 1;
    s.planes = 4;
    s.xmax = 7;
    s.ymax = 0;
    s.bytesPerLine = 1;
    s.palette256 = false;
    // Pixel x has colour index x (planes hold bit p of the index) and pixel 7 index 15.
    uint8_t planes[4] = {0, 0, 0, 0};
    for (int x = 0; x < 8; ++x) {
        int v = x == 7 ? 15 : x;
        for (int p = 0; p < 4; ++p)
            if ((v >> p) & 1)
                planes[p] |= static_cast<uint8_t>(0x80 >> x);
    }
    s.lines = {{planes[0], planes[1], planes[2], planes[3]}};
    for (int i = 0; i < 48; ++i)
        s.headerPalette[i] = static_cast<uint8_t>(i < 3 ? 3 : i * 5);
    struct Case {
        int version;
        uint32_t index0, index1;
    } cases[] = {
        {5, 0xFF030303u, 0xFF0F1B1Bu},  // 3 >> 2 = 0 -> 3; (15, 20, 25) -> 15|3, 23|3 ... widened
        {2, 0xFFFFFFFFu, 0xFF0F1B1Bu},  // 3 * 85 = 255 -> 63 -> 255
        {3, 0xFF030303u, 0xFF030383u},  // default palette: (0,0,0) and (0,0,32)
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        s.version = static_cast<uint8_t>(c.version);
        auto p = Load(fixtures::BuildPcx(s));
        EXPECT_EQ(Px(p, 0, 0), c.index0);
        if (c.version != 3) {
            // Entry 1: bytes (15, 20, 25) -> 6-bit (3, 5, 6) -> (15, 23, 27).
            EXPECT_EQ(Px(p, 1, 0), 0xFF0F171Bu);
        } else {
            EXPECT_EQ(Px(p, 1, 0), c.index1);
            EXPECT_EQ(Px(p, 7, 0), 0xFFFFFFFFu);
        }
    }
}

TEST(PcxRead, MonoAndTrueColour)
{
    PcxSpec mono;
    mono.bpp = 1;
    mono.planes = 1;
    mono.xmax = 9;
    mono.ymax = 0;
    mono.bytesPerLine = 2;
    mono.palette256 = false;
    mono.headerPalette.fill(0x55);  // ignored for mono
    mono.lines = {{0x80, 0x40}};
    auto m = Load(fixtures::BuildPcx(mono));
    EXPECT_EQ(Px(m, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(Px(m, 1, 0), 0xFF000000u);
    EXPECT_EQ(Px(m, 9, 0), 0xFFFFFFFFu);

    PcxSpec rgb;
    rgb.bpp = 8;
    rgb.planes = 3;
    rgb.xmax = 2;  // 3 wide, lines padded to 4
    rgb.ymax = 0;
    rgb.bytesPerLine = 4;
    rgb.palette256 = false;
    rgb.lines = {{10, 20, 30, 0, 40, 50, 60, 0, 70, 80, 90, 0}};
    auto t = Load(fixtures::BuildPcx(rgb));
    EXPECT_EQ(Px(t, 0, 0), 0xFF0A2846u);
    EXPECT_EQ(Px(t, 2, 0), 0xFF1E3C5Au);
}

TEST(PcxRead, RefusesDamagedFiles)
{
    auto good = TwoByTwo256();
    std::vector<std::pair<const char*, std::vector<uint8_t>>> cases;
    auto with = [&](const char* name, auto change) {
        PcxSpec s = good;
        change(s);
        cases.emplace_back(name, fixtures::BuildPcx(s));
    };
    with("manufacturer 9", [](PcxSpec& s) { s.manufacturer = 9; });
    with("2 bits", [](PcxSpec& s) { s.bpp = 2; });
    with("4 bits one plane", [](PcxSpec& s) { s.bpp = 4; });
    with("24 bits per plane", [](PcxSpec& s) { s.bpp = 24; });
    with("8 bits 2 planes", [](PcxSpec& s) { s.planes = 2; s.lines = {{1, 2, 3, 4}, {1, 2, 3, 4}}; });
    with("too wide", [](PcxSpec& s) { s.xmax = 21846; });
    with("xmax below xmin", [](PcxSpec& s) { s.xmin = 5; s.xmax = 2; });
    with("bytes per line too short", [](PcxSpec& s) { s.bytesPerLine = 1; s.lines = {{1}, {2}}; });
    with("rows missing", [](PcxSpec& s) { s.lines = {{1, 2}}; });
    with("no palette", [](PcxSpec& s) { s.palette256 = false; });
    auto file = fixtures::BuildPcx(good);
    cases.emplace_back("header cut", std::vector<uint8_t>(file.begin(), file.begin() + 100));
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        PcxPicture p;
        const Result r = Pcx::LoadFromMemory(bytes, p);
        EXPECT_FALSE(r);
        EXPECT_FALSE(r.error.empty());
        EXPECT_EQ(p.bitmap, nullptr);
    }
    PcxPicture p;
    EXPECT_EQ(Pcx::LoadFromMemory(cases[0].second, p).error, "Not a PCX file, or header read error.");
    EXPECT_EQ(Pcx::LoadFromMemory(cases[1].second, p).error, "Not a valid PCX file!");
    // Wider bytes per line than the picture: the extra bytes are skipped.
    PcxSpec wide = good;
    wide.bytesPerLine = 6;
    wide.lines = {{1, 2, 9, 9, 9, 9}, {3, 255, 9, 9, 9, 9}};
    auto w = Load(fixtures::BuildPcx(wide));
    EXPECT_EQ((Px(w, 1, 1) >> 8) & 0xFF, 252u);
}

// Pixels against Pillow where both read the file the same way; where the palette
// rules differ, ours is Pillow's with the low bits as the rules give them.
TEST(PcxOracle, MatchesPillow)
{
    TempDir dir;
    const int w = 13, h = 7;
    auto pic = fixtures::NoisePicture(w, h, 4);
    PcxSpec p256 = TwoByTwo256();
    p256.xmax = w - 1;
    p256.ymax = h - 1;
    p256.bytesPerLine = 14;
    p256.lines.clear();
    for (int y = 0; y < h; ++y) {
        std::vector<uint8_t> line(14, 0);
        for (int x = 0; x < w; ++x)
            line[x] = static_cast<uint8_t>(y < 3 ? pic[y * w + x] : (x < 6 ? 200 : 201));  // runs too
        p256.lines.push_back(line);
    }
    PcxSpec rgb = p256;
    rgb.planes = 3;
    rgb.palette256 = false;
    for (int y = 0; y < h; ++y) {
        std::vector<uint8_t> line(42, 0);
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                line[c * 14 + x] = static_cast<uint8_t>(pic[y * w + x] >> (8 * (2 - c)));
        rgb.lines[y] = line;
    }
    PcxSpec p16;
    p16.bpp = 1;
    p16.planes = 4;
    p16.xmax = w - 1;
    p16.ymax = h - 1;
    p16.bytesPerLine = 2;
    p16.palette256 = false;
    for (int i = 0; i < 48; ++i)
        p16.headerPalette[i] = static_cast<uint8_t>(i * 37);
    for (int y = 0; y < h; ++y) {
        std::vector<uint8_t> line(8, 0);
        for (int x = 0; x < w; ++x) {
            int v = static_cast<int>(pic[y * w + x] & 15);
            for (int p = 0; p < 4; ++p)
                if ((v >> p) & 1)
                    line[p * 2 + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
        p16.lines.push_back(line);
    }
    PcxSpec mono = p16;
    mono.planes = 1;
    for (auto& line : mono.lines)
        line.resize(2);
    struct Case {
        const char* name;
        PcxSpec spec;
        uint32_t mask, orBits;
    } cases[] = {{"256", p256, 0xFCFCFC, 0},
                 {"rgb", rgb, 0xFFFFFF, 0},
                 {"16", p16, 0xFFFFFF, 0x030303},
                 {"mono", mono, 0xFFFFFF, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto path = dir / (std::string(c.name) + ".pcx");
        auto bytes = fixtures::BuildPcx(c.spec);
        ASSERT_TRUE(fixtures::WriteFile(path, bytes));
        auto ours = Load(bytes);
        fixtures::OracleImage img;
        std::string why;
        ASSERT_TRUE(fixtures::OracleDecode(fixtures::Oracle::Pillow, path, img, &why)) << why;
        ASSERT_EQ(img.width, w);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(Px(ours, x, y) & 0xFFFFFF, ((img.Pixel(x, y) & c.mask) | c.orBits) & 0xFFFFFF)
                    << x << "," << y;
    }
}
