// Uncompressed DDS files as other writers make them: 24-bit, 32-bit, the 16-bit layouts,
// 8-bit luminance with and without alpha, with mipmaps or without, and the pitch field
// filled every way writers fill it. Read through the DDS reader and the texture-slot
// load; checked against Pillow where it decodes the layout, against pixels written down
// here where it does not.
#include "textures/Dds.h"

#include "fixtures/ImageFixtures.h"
#include "fixtures/ImageOracle.h"
#include "support/TempDir.h"
#include "textures/TextureTable.h"

#include <gtest/gtest.h>

namespace {

constexpr int kW = 3, kH = 2;

// One layout: the six stored words of a 3 x 2 picture (top row first) and the pixels
// (0xAARRGGBB) they read as. Channels narrower than 8 bits widen with rounding
// (5 bits: 16 -> 132, 6 bits: 32 -> 130, 4 bits: x 17).
struct Layout {
    const char* name;
    uint32_t pixelFlags, bitCount, r, g, b, a;
    uint32_t words[6];
    uint32_t pixels[6];
    bool pillow;  // Pillow decodes this layout
};

const Layout kLayouts[] = {
    {"R8G8B8", 0x40, 24, 0xFF0000, 0xFF00, 0xFF, 0,
     {0x112233, 0xFFFFFF, 0x000000, 0xFF0000, 0x00FF00, 0x0000FF},
     {0xFF112233, 0xFFFFFFFF, 0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF}, true},
    {"A8R8G8B8", 0x41, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000,
     {0x80112233, 0xFFFFFFFF, 0x00000000, 0x7FFF0000, 0x0100FF00, 0xFE0000FF},
     {0x80112233, 0xFFFFFFFF, 0x00000000, 0x7FFF0000, 0x0100FF00, 0xFE0000FF}, true},
    {"X8R8G8B8", 0x40, 32, 0xFF0000, 0xFF00, 0xFF, 0,
     {0x80112233, 0x00FFFFFF, 0x12000000, 0x7FFF0000, 0x0100FF00, 0xFE0000FF},
     {0xFF112233, 0xFFFFFFFF, 0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF}, false},
    {"A8B8G8R8", 0x41, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000,
     {0x80332211, 0xFFFFFFFF, 0x00000000, 0x7F0000FF, 0x0100FF00, 0xFEFF0000},
     {0x80112233, 0xFFFFFFFF, 0x00000000, 0x7FFF0000, 0x0100FF00, 0xFE0000FF}, true},
    {"R5G6B5", 0x40, 16, 0xF800, 0x07E0, 0x001F, 0,
     {0xFFFF, 0x8410, 0xF800, 0x07E0, 0x001F, 0x0821},
     {0xFFFFFFFF, 0xFF848284, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF080408}, false},
    {"X1R5G5B5", 0x40, 16, 0x7C00, 0x03E0, 0x001F, 0,
     {0xFFFF, 0x4210, 0x7C00, 0x03E0, 0x001F, 0x8000},
     {0xFFFFFFFF, 0xFF848484, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF000000}, false},
    {"A1R5G5B5", 0x41, 16, 0x7C00, 0x03E0, 0x001F, 0x8000,
     {0xFFFF, 0x4210, 0xFC00, 0x03E0, 0x801F, 0x8000},
     {0xFFFFFFFF, 0x00848484, 0xFFFF0000, 0x0000FF00, 0xFF0000FF, 0xFF000000}, false},
    {"A4R4G4B4", 0x41, 16, 0x0F00, 0x00F0, 0x000F, 0xF000,
     {0xF0F0, 0x8421, 0x0FFF, 0x1234, 0xFFFF, 0x0000},
     {0xFF00FF00, 0x88442211, 0x00FFFFFF, 0x11223344, 0xFFFFFFFF, 0x00000000}, false},
    {"X4R4G4B4", 0x40, 16, 0x0F00, 0x00F0, 0x000F, 0,
     {0xF0F0, 0x8421, 0x0FFF, 0x1234, 0xFFFF, 0x0000},
     {0xFF00FF00, 0xFF442211, 0xFFFFFFFF, 0xFF223344, 0xFFFFFFFF, 0xFF000000}, false},
    {"R3G3B2", 0x40, 8, 0xE0, 0x1C, 0x03, 0,
     {0xFF, 0xE0, 0x1C, 0x03, 0x49, 0x00},
     {0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF494955, 0xFF000000}, false},
    {"L8", 0x20000, 8, 0xFF, 0, 0, 0,
     {0x00, 0x80, 0xFF, 0x12, 0x34, 0x56},
     {0xFF000000, 0xFF808080, 0xFFFFFFFF, 0xFF121212, 0xFF343434, 0xFF565656}, true},
    {"A8L8", 0x20001, 16, 0xFF, 0, 0, 0xFF00,
     {0x80FF, 0xFF00, 0x0012, 0x7F34, 0x0156, 0xFEAB},
     {0x80FFFFFF, 0xFF000000, 0x00121212, 0x7F343434, 0x01565656, 0xFEABABAB}, true},
    {"A4L4", 0x20001, 8, 0x0F, 0, 0, 0xF0,
     {0x8F, 0xF0, 0x01, 0x7A, 0xFF, 0x00},
     {0x88FFFFFF, 0xFF000000, 0x00111111, 0x77AAAAAA, 0xFFFFFFFF, 0x00000000}, false},
};

// How the header's size fields and levels are filled.
struct Variant {
    const char* name;
    uint32_t flags;
    enum { Tight, Zero, Linear, Wrong, Padded } pitch;
    uint32_t mipmaps;
};
constexpr Variant kVariants[] = {
    {"pitch", 0x100F, Variant::Tight, 0},
    {"pitch field 0, no flag", 0x1007, Variant::Zero, 0},
    {"pitch field 0 with the flag", 0x100F, Variant::Zero, 0},
    {"linear size", 0x81007, Variant::Linear, 0},
    {"pitch field wrong", 0x100F, Variant::Wrong, 0},
    {"mipmaps", 0xA100F, Variant::Tight, 2},
    {"mipmaps, linear size", 0xA1007, Variant::Linear, 2},
    {"rows padded to words", 0x100F, Variant::Padded, 0},
};

std::vector<uint8_t> LayoutFile(const Layout& l, const Variant& v, int w = kW, int h = kH)
{
    const size_t bpp = l.bitCount / 8, tight = bpp * w;
    const size_t padded = (tight + 3) / 4 * 4;
    const size_t pitch = v.pitch == Variant::Padded ? padded : tight;
    fixtures::DdsRawSpec s;
    s.width = w;
    s.height = h;
    s.flags = v.flags;
    s.mipmaps = v.mipmaps;
    s.pixelFlags = l.pixelFlags;
    s.bitCount = l.bitCount;
    s.rMask = l.r, s.gMask = l.g, s.bMask = l.b, s.aMask = l.a;
    switch (v.pitch) {
    case Variant::Tight: s.pitch = static_cast<uint32_t>(tight); break;
    case Variant::Zero: s.pitch = 0; break;
    case Variant::Linear: s.pitch = static_cast<uint32_t>(tight * h); break;
    case Variant::Wrong: s.pitch = 12345; break;
    case Variant::Padded: s.pitch = static_cast<uint32_t>(padded); break;
    }
    if (v.mipmaps)
        s.caps = 0x401008;
    s.data.assign(pitch * h, 0xEE);  // padding bytes that must not be read
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (size_t i = 0; i < bpp; ++i)
                s.data[y * pitch + x * bpp + i] = static_cast<uint8_t>(l.words[y * w + x] >> (8 * i));
    // The smaller levels: 1 x 1 (and what writers round to), junk for the reader.
    for (uint32_t m = 1; m < v.mipmaps + (v.mipmaps ? 1 : 0); ++m)
        s.data.insert(s.data.end(), bpp * 2, 0x5A);
    return fixtures::BuildDdsRaw(s);
}

std::vector<uint32_t> Pixels(const Surface& s)
{
    return {s.pixels32(), s.pixels32() + static_cast<size_t>(s.width()) * s.height()};
}

}  // namespace

TEST(DdsUncompressed, EveryLayoutEveryWayItsHeaderIsFilled)
{
    for (const auto& l : kLayouts)
        for (const auto& v : kVariants) {
            SCOPED_TRACE(std::string(l.name) + ", " + v.name);
            DxtPicture p;
            const Result r = ReadDds(LayoutFile(l, v), p);
            ASSERT_TRUE(r) << r.error;
            EXPECT_EQ(p.kind, kKind32Bit);
            EXPECT_FALSE(p.stored);
            ASSERT_EQ(p.bitmap->width(), kW);
            ASSERT_EQ(p.bitmap->height(), kH);
            EXPECT_EQ(Pixels(*p.bitmap), std::vector<uint32_t>(l.pixels, l.pixels + 6));
        }
}

TEST(DdsUncompressed, OtherLayoutsAndShortDataAreRefused)
{
    struct Bad {
        const char* name;
        uint32_t pixelFlags, bitCount, r, g, b, a;
        size_t dataBytes;
        const char* reason;
    } cases[] = {
        {"palette", 0x20, 8, 0, 0, 0, 0, 64, "Unsupported DDS pixel format"},
        {"RGB without masks", 0x40, 16, 0, 0, 0, 0, 64, "Unsupported DDS pixel format"},
        {"12 bits", 0x40, 12, 0xF00, 0xF0, 0xF, 0, 64, "Unsupported DDS pixel format"},
        {"masks beyond 16 bits", 0x40, 16, 0xFF0000, 0xFF00, 0xFF, 0, 64, "Unsupported DDS pixel format"},
        {"luminance of 32 bits", 0x20000, 32, 0xFFFFFFFF, 0, 0, 0, 64, "Unsupported DDS pixel format"},
        {"RGB and luminance", 0x20040, 16, 0xF800, 0x07E0, 0x1F, 0, 64, "Unsupported DDS pixel format"},
        {"16-bit one byte short", 0x40, 16, 0xF800, 0x07E0, 0x1F, 0, 11, "The DDS data is truncated"},
        {"24-bit one byte short", 0x40, 24, 0xFF0000, 0xFF00, 0xFF, 0, 17, "The DDS data is truncated"},
        {"L8 one byte short", 0x20000, 8, 0xFF, 0, 0, 0, 5, "The DDS data is truncated"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::DdsRawSpec s;
        s.width = kW;
        s.height = kH;
        s.pixelFlags = c.pixelFlags;
        s.bitCount = c.bitCount;
        s.rMask = c.r, s.gMask = c.g, s.bMask = c.b, s.aMask = c.a;
        s.data.assign(c.dataBytes, 0);
        DxtPicture p;
        const Result r = ReadDds(fixtures::BuildDdsRaw(s), p);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error, c.reason);
    }
}

// Pillow decodes the layouts it knows to the same pixels, exactly.
TEST(DdsOracle, UncompressedLayoutsMatchPillow)
{
    if (!fixtures::PillowAvailable())
        GTEST_SKIP() << "Pillow (/usr/bin/python3) is not installed";
    TempDir dir;
    for (const auto& l : kLayouts)
        for (const auto& v : kVariants) {
            if (!l.pillow || v.pitch == Variant::Padded)
                continue;  // Pillow reads rows tightly packed, as nearly every writer stores them
            SCOPED_TRACE(std::string(l.name) + ", " + v.name);
            const auto file = LayoutFile(l, v);
            const auto path = dir / "t.dds";
            ASSERT_TRUE(fixtures::WriteFile(path, file));
            fixtures::OracleImage img;
            std::string why;
            ASSERT_TRUE(fixtures::OracleDecode(fixtures::Oracle::Pillow, path, img, &why)) << why;
            DxtPicture p;
            ASSERT_TRUE(ReadDds(file, p));
            ASSERT_EQ(img.width, kW);
            ASSERT_EQ(img.height, kH);
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x)
                    EXPECT_EQ(p.bitmap->pixels32()[y * kW + x], img.Pixel(x, y)) << std::hex << x << ", " << y;
        }
}

// The texture-slot load reads them like any texture.
TEST(DdsUncompressed, LoadIntoATextureSlot)
{
    TempDir dir;
    TextureLookup lookup;
    lookup.modelFolder = dir.path();
    for (const auto& l : kLayouts) {
        SCOPED_TRACE(l.name);
        const std::string name = std::string(l.name) + ".dds";
        ASSERT_TRUE(fixtures::WriteFile(dir / name, LayoutFile(l, kVariants[5], 2, 2)));
        TextureRequest rq;
        rq.name = name;
        TextureSlot slot;
        const Result r = LoadTexture(lookup, rq, slot);
        ASSERT_TRUE(r) << r.error;
        ASSERT_TRUE(slot.SystemSurface);
        ASSERT_EQ(slot.SystemSurface->width(), 2);
        const auto px = Pixels(*slot.SystemSurface);
        EXPECT_EQ(px, (std::vector<uint32_t>{l.pixels[0], l.pixels[1], l.pixels[2], l.pixels[3]}));
        EXPECT_EQ(slot.Kind, kKind32Bit);
    }
}
