// Uncompressed DDS files as other writers make them: 24-bit, 32-bit, the 16-bit layouts,
// 8-bit luminance with and without alpha, with mipmaps or without, and the pitch field
// filled every way writers fill it. Read through the DDS reader and the texture-slot
// load; checked against Pillow where it decodes the layout, against pixels written down
// here where it does not.
#include "textures/Dds.h"

#include "fixtures/ImageFixtures.h"
#include "fixtures/ImageOracle.h"
#include "support/TempDir.h"
#include "platform/AtomicFile.h"
#include "textures/TextureSave.h"
#include "textures/TextureTable.h"

#include <gtest/gtest.h>

namespace {

constexpr int kW = 3, kH = 2;

std::vector<uint8_t> Slurp(const std::filesystem::path& p)
{
    std::vector<uint8_t> b;
    const Result read = ReadWholeFile(p, b);
    EXPECT_TRUE(read.ok) << p << ": " << read.error;
    return b;
}

// A DDS texture opened through the program's lookup (the newer layout, which writes
// DDS back as DDS), and Save All of it.
struct OpenedDds {
    TextureTable table;
    TextureSlot* slot = nullptr;
};

void OpenDds(OpenedDds& o, const std::filesystem::path& dir, const std::string& name)
{
    TextureLookup lookup;
    lookup.modelFolder = dir;
    lookup.fsxLayout = true;
    o.table.SetLookup(lookup);
    TextureRequest rq;
    rq.name = name;
    ASSERT_EQ(o.table.AddTexture(rq), 0);
    o.slot = o.table.Slot(0);
    ASSERT_FALSE(o.slot->Failed) << "the file did not open: " << o.slot->FailReason;
}

int SaveDds(OpenedDds& o)
{
    o.slot->Modified = true;
    TextureSaveSettings settings;
    settings.fsxLayout = true;
    return SaveAllTextures(o.table, nullptr, true, settings, {}).written;
}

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
    // Flags other writers set beside the masks: read by the masks and bit counts.
    {"L8 flagged luminance and RGB", 0x20040, 8, 0xFF, 0, 0, 0,
     {0x00, 0x80, 0xFF, 0x12, 0x34, 0x56},
     {0xFF000000, 0xFF808080, 0xFFFFFFFF, 0xFF121212, 0xFF343434, 0xFF565656}, true},
    {"L8 flagged RGB with three equal masks", 0x40, 8, 0xFF, 0xFF, 0xFF, 0,
     {0x00, 0x80, 0xFF, 0x12, 0x34, 0x56},
     {0xFF000000, 0xFF808080, 0xFFFFFFFF, 0xFF121212, 0xFF343434, 0xFF565656}, false},
    {"A8L8 flagged alpha", 0x20002, 16, 0xFF, 0, 0, 0xFF00,
     {0x80FF, 0xFF00, 0x0012, 0x7F34, 0x0156, 0xFEAB},
     {0x80FFFFFF, 0xFF000000, 0x00121212, 0x7F343434, 0x01565656, 0xFEABABAB}, false},
    {"R5G6B5 flagged luminance and RGB", 0x20040, 16, 0xF800, 0x07E0, 0x001F, 0,
     {0xFFFF, 0x8410, 0xF800, 0x07E0, 0x001F, 0x0821},
     {0xFFFFFFFF, 0xFF848284, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF080408}, false},
    {"A8", 0x2, 8, 0, 0, 0, 0xFF,
     {0x00, 0x80, 0xFF, 0x12, 0x34, 0x56},
     {0x00FFFFFF, 0x80FFFFFF, 0xFFFFFFFF, 0x12FFFFFF, 0x34FFFFFF, 0x56FFFFFF}, false},
    {"A8 flagged alpha pixels", 0x1, 8, 0, 0, 0, 0xFF,
     {0x00, 0x80, 0xFF, 0x12, 0x34, 0x56},
     {0x00FFFFFF, 0x80FFFFFF, 0xFFFFFFFF, 0x12FFFFFF, 0x34FFFFFF, 0x56FFFFFF}, false},
};

const Layout& LayoutNamed(const char* name)
{
    for (const Layout& l : kLayouts)
        if (std::string(l.name) == name)
            return l;
    throw std::runtime_error(name);
}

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
            // Kept for the save as the 32-bit pixels it writes back.
            ASSERT_TRUE(p.stored);
            EXPECT_EQ(p.stored->format, SurfaceFormat::Argb32);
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
        {"palette missing", 0x20, 8, 0, 0, 0, 0, 64, "The DDS palette is truncated"},
        {"palette of 8-bit indices in 16-bit pixels", 0x20, 16, 0, 0, 0, 0, 2000,
         "DDS, palette of 8-bit indices in 16-bit pixels: not supported"},
        {"RGB without masks", 0x40, 16, 0, 0, 0, 0, 64, "DDS, 16-bit pixels without colour masks: not supported"},
        {"12 bits", 0x40, 12, 0xF00, 0xF0, 0xF, 0, 64, "DDS, uncompressed pixels of 12 bits: not supported"},
        {"masks beyond 16 bits", 0x40, 16, 0xFF0000, 0xFF00, 0xFF, 0, 64,
         "DDS, 16-bit pixels with masks beyond their bits: not supported"},
        {"luminance of 32 bits", 0x20000, 32, 0xFFFFFFFF, 0, 0, 0, 64, "DDS, 32-bit luminance: not supported"},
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
    std::vector<std::filesystem::path> files;
    std::vector<std::vector<uint8_t>> bytes;
    std::vector<std::string> names;
    for (const auto& l : kLayouts)
        for (const auto& v : kVariants) {
            if (!l.pillow || v.pitch == Variant::Padded)
                continue;  // Pillow reads rows tightly packed, as nearly every writer stores them
            names.push_back(std::string(l.name) + ", " + v.name);
            bytes.push_back(LayoutFile(l, v));
            files.push_back(dir / ("t" + std::to_string(files.size()) + ".dds"));
            ASSERT_TRUE(fixtures::WriteFile(files.back(), bytes.back()));
        }
    std::vector<fixtures::OracleImage> images;
    std::vector<std::string> errors;
    std::string why;
    ASSERT_TRUE(fixtures::OracleDecodeAll(fixtures::Oracle::Pillow, files, images, errors, &why)) << why;
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const fixtures::OracleImage& img = images[i];
        ASSERT_EQ(img.width, kW) << errors[i];
        ASSERT_EQ(img.height, kH);
        DxtPicture p;
        ASSERT_TRUE(ReadDds(bytes[i], p));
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

// ---- The extended header, premultiplied DXT, palettes: files as other writers make them ----

namespace {

using fixtures::FourCC;

// The DX10 header as converters fill it: FourCC flag alone, no bit count or masks.
fixtures::DdsRawSpec Dx10Spec(uint32_t dxgi, int w, int h)
{
    fixtures::DdsRawSpec s;
    s.width = w;
    s.height = h;
    s.flags = 0x81007;
    s.pixelFlags = 0x4;
    s.fourCC = FourCC("DX10");
    s.bitCount = 0;
    s.dxgi = dxgi;
    return s;
}

// The DX10 formats of uncompressed pixels, each read as the legacy layout of the same bytes.
struct Dx10Layout {
    uint32_t dxgi;
    const char* layout;
};
constexpr Dx10Layout kDx10Layouts[] = {
    {87, "A8R8G8B8"}, {90, "A8R8G8B8"}, {91, "A8R8G8B8"}, {88, "X8R8G8B8"}, {92, "X8R8G8B8"},
    {93, "X8R8G8B8"}, {28, "A8B8G8R8"}, {29, "A8B8G8R8"}, {27, "A8B8G8R8"}, {85, "R5G6B5"},
    {86, "A1R5G5B5"}, {115, "A4R4G4B4"}, {61, "L8"},      {65, "A8"},
};

std::vector<uint8_t> Dx10LayoutFile(const Dx10Layout& d, const Variant& v)
{
    const Layout& l = LayoutNamed(d.layout);
    fixtures::DdsRawSpec s = Dx10Spec(d.dxgi, kW, kH);
    const std::vector<uint8_t> legacy = LayoutFile(l, v);
    s.flags = v.flags;
    s.mipmaps = v.mipmaps;
    s.caps = v.mipmaps ? 0x401008 : 0x1000;
    s.pitch = legacy[20] | legacy[21] << 8 | legacy[22] << 16;
    s.data.assign(legacy.begin() + 128, legacy.end());
    return fixtures::BuildDdsRaw(s);
}

// A 4 x 4 DXT2 block: 4-bit alpha 8 (136) but for pixel 1 (0) and pixel 2 (4: 68), and
// the colour red 16 of 31 (132) stored multiplied by that alpha.
const uint8_t kDxt2Block[16] = {0x08, 0x84, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x00, 0x80, 0x00, 0x00, 0, 0, 0, 0};
// A DXT4 block: alpha 136 but for pixel 1 (0), the same colour.
const uint8_t kDxt4Block[16] = {136, 0, 0x08, 0, 0, 0, 0, 0, 0x00, 0x80, 0x00, 0x00, 0, 0, 0, 0};

}  // namespace

TEST(DdsDx10, UncompressedFormatsReadAsTheirLayouts)
{
    for (const Dx10Layout& d : kDx10Layouts)
        for (const Variant& v : kVariants) {
            SCOPED_TRACE(std::string(d.layout) + " as DXGI " + std::to_string(d.dxgi) + ", " + v.name);
            DxtPicture p;
            const Result r = ReadDds(Dx10LayoutFile(d, v), p);
            ASSERT_TRUE(r) << r.error;
            EXPECT_EQ(p.kind, kKind32Bit);
            const Layout& l = LayoutNamed(d.layout);
            EXPECT_EQ(Pixels(*p.bitmap), std::vector<uint32_t>(l.pixels, l.pixels + 6));
        }
}

// The three DXT kinds in the extended header, UNORM, sRGB and typeless, with the header
// filled as converters fill it; each decodes as Pillow decodes the same blocks in the
// legacy header (Pillow reads R8G8B8A8 in the extended header itself).
TEST(DdsOracle, ExtendedHeaderFilesMatchPillow)
{
    if (!fixtures::PillowAvailable())
        GTEST_SKIP() << "Pillow (/usr/bin/python3) is not installed";
    constexpr int w = 16, h = 12;
    const std::vector<uint32_t> pic = fixtures::PhotoLikePicture(w, h, 9);
    struct Bc {
        uint32_t dxgi;
        SurfaceFormat format;
        const char* fourCC;
    } bcs[] = {{70, SurfaceFormat::Dxt1, "DXT1"}, {71, SurfaceFormat::Dxt1, "DXT1"}, {72, SurfaceFormat::Dxt1, "DXT1"},
               {73, SurfaceFormat::Dxt3, "DXT3"}, {74, SurfaceFormat::Dxt3, "DXT3"}, {75, SurfaceFormat::Dxt3, "DXT3"},
               {76, SurfaceFormat::Dxt5, "DXT5"}, {77, SurfaceFormat::Dxt5, "DXT5"}, {78, SurfaceFormat::Dxt5, "DXT5"}};
    TempDir dir;
    std::vector<std::filesystem::path> files;
    std::vector<std::vector<uint8_t>> ours;
    for (const Bc& b : bcs) {
        std::vector<uint8_t> blocks(DxtLinearSize(b.format, w, h));
        DxtEncode(b.format, reinterpret_cast<const uint8_t*>(pic.data()), w, h, w * 4, blocks.data(), DefaultDxtOptions());
        fixtures::DdsRawSpec s = Dx10Spec(b.dxgi, w, h);
        s.pitch = uint32_t(blocks.size());
        s.miscFlags2 = b.dxgi == 72 ? 1 : 0;  // alpha mode "straight", as some converters say
        s.data = blocks;
        ours.push_back(fixtures::BuildDdsRaw(s));
        fixtures::DdsRawSpec twin = s;
        twin.fourCC = FourCC(b.fourCC);
        files.push_back(dir / ("twin" + std::to_string(b.dxgi) + ".dds"));
        ASSERT_TRUE(fixtures::WriteFile(files.back(), fixtures::BuildDdsRaw(twin)));
    }
    for (uint32_t dxgi : {27u, 28u, 29u}) {
        fixtures::DdsRawSpec s = Dx10Spec(dxgi, w, h);
        s.flags = 0x100F;
        s.pitch = w * 4;
        for (uint32_t p : pic)  // red, green, blue, alpha bytes
            s.data.insert(s.data.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)});
        ours.push_back(fixtures::BuildDdsRaw(s));
        files.push_back(dir / ("rgba" + std::to_string(dxgi) + ".dds"));
        ASSERT_TRUE(fixtures::WriteFile(files.back(), ours.back()));
    }
    std::vector<fixtures::OracleImage> images;
    std::vector<std::string> errors;
    std::string why;
    ASSERT_TRUE(fixtures::OracleDecodeAll(fixtures::Oracle::Pillow, files, images, errors, &why)) << why;
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].filename().string());
        ASSERT_EQ(images[i].width, w) << errors[i];
        DxtPicture p;
        const Result r = ReadDds(ours[i], p);
        ASSERT_TRUE(r) << r.error;
        int off = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t a = p.bitmap->pixels32()[y * w + x], b = images[i].Pixel(x, y);
                for (int k = 0; k < 32; k += 8)
                    off += std::abs(int((a >> k) & 255) - int((b >> k) & 255)) > 1;
            }
        EXPECT_EQ(off, 0);
    }
}

// Premultiplied DXT2 and DXT4: the colour divided by the alpha, rounded, where the alpha
// is above 0 (132 x 255 / 136 = 247.5 gives 248; 132 over 68 is clamped to 255).
TEST(DdsPremultiplied, ColourIsDividedByAlpha)
{
    struct Case {
        const char* fourCC;
        const uint8_t* block;
        TextureFormatKind kind;
        uint32_t p0, p1, p2;
    } cases[] = {{"DXT2", kDxt2Block, kKindDxt3, 0x88F80000u, 0x00840000u, 0x44FF0000u},
                 {"DXT4", kDxt4Block, kKindDxt5, 0x88F80000u, 0x00840000u, 0x88F80000u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fourCC);
        fixtures::DdsRawSpec s;
        s.flags = 0x81007;
        s.pitch = 16;
        s.pixelFlags = 0x4;
        s.fourCC = FourCC(c.fourCC);
        s.bitCount = 0;
        s.data.assign(c.block, c.block + 16);
        DxtPicture p;
        const Result r = ReadDds(fixtures::BuildDdsRaw(s), p);
        ASSERT_TRUE(r) << r.error;
        EXPECT_EQ(p.kind, c.kind);
        const uint32_t* px = p.bitmap->pixels32();
        EXPECT_EQ(px[0], c.p0);
        EXPECT_EQ(px[1], c.p1);
        EXPECT_EQ(px[2], c.p2);
        EXPECT_EQ(px[15], 0x88F80000u);
        ASSERT_TRUE(p.stored);
        EXPECT_TRUE(p.stored->premultiplied);
    }
}

// A painted save of DXT2 stores the colour multiplied by the alpha again, under its own
// FourCC, and reads back as painted.
TEST(DdsPremultiplied, PaintedColourIsStoredMultiplied)
{
    TempDir dir;
    fixtures::DdsRawSpec s;
    s.flags = 0x81007;
    s.pitch = 16;
    s.pixelFlags = 0x4;
    s.fourCC = FourCC("DXT2");
    s.bitCount = 0;
    s.data.assign(kDxt2Block, kDxt2Block + 16);
    ASSERT_TRUE(fixtures::WriteFile(dir / "glass.dds", fixtures::BuildDdsRaw(s)));
    OpenedDds o;
    OpenDds(o, dir.path(), "glass.dds");
    ASSERT_NE(o.slot, nullptr);
    std::fill_n(o.slot->SystemSurface->pixels32(), 16, 0x88FF0000u);  // red at alpha 136
    ASSERT_EQ(SaveDds(o), 1);

    const std::vector<uint8_t> file = Slurp(dir / "glass.dds");
    ASSERT_EQ(file.size(), 128u + 16u);
    EXPECT_EQ(std::string(file.begin() + 84, file.begin() + 88), "DXT2");
    uint32_t raw[16];
    DxtDecode(SurfaceFormat::Dxt3, file.data() + 128, 4, 4, reinterpret_cast<uint8_t*>(raw), 16);
    EXPECT_NEAR(int((raw[5] >> 16) & 255), 136, 8) << "the stored colour is red times the alpha";
    DxtPicture p;
    ASSERT_TRUE(ReadDds(file, p));
    EXPECT_GE(int((p.bitmap->pixels32()[5] >> 16) & 255), 240);
    EXPECT_EQ(p.bitmap->pixels32()[5] >> 24, 0x88u);
}

// A paint program's indexed DDS: 8-bit indices with 256 palette entries, or 4-bit ones
// (first pixel in the high half of the byte) with 16, each entry red, green, blue and a
// fourth byte that is the alpha where some entry has one, else the picture is opaque.
TEST(DdsPalette, IndicesReadThroughThePaletteAfterTheHeader)
{
    struct Case {
        const char* name;
        uint32_t pixelFlags, bitCount;
        size_t entries;
        bool alpha;
        std::vector<uint8_t> rows;  // 3 x 2
        uint32_t pixels[6];
    } cases[] = {
        {"8-bit, opaque", 0x20, 8, 256, false, {1, 2, 3, 255, 0, 7},
         {0xFF0A1421, 0xFF141E2B, 0xFF1E2835, 0xFFFAFBFC, 0xFF000A17, 0xFF46505D}},
        {"8-bit, fourth bytes alpha", 0x20, 8, 256, true, {1, 2, 3, 255, 0, 7},
         {0x010A1421, 0x02141E2B, 0x031E2835, 0xFFFAFBFC, 0x00000A17, 0x0746505D}},
        {"4-bit, bit count 4", 0x8, 4, 16, false, {0x12, 0x30, 0xF0, 0x70},
         {0xFF0A1421, 0xFF141E2B, 0xFF1E2835, 0xFF96A0AD, 0xFF000A17, 0xFF46505D}},
        {"4-bit, bit count 0", 0x8, 0, 16, true, {0x12, 0x30, 0xF0, 0x70},
         {0x010A1421, 0x02141E2B, 0x031E2835, 0x0F96A0AD, 0x00000A17, 0x0746505D}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::DdsRawSpec s;
        s.width = kW;
        s.height = kH;
        s.pixelFlags = c.pixelFlags;
        s.bitCount = c.bitCount;
        for (size_t i = 0; i < c.entries; ++i) {
            // Entry i: red 10 i, green 10 i + 10, blue 10 i + 23; entry 255 (250, 251, 252).
            const uint8_t r = uint8_t(i == 255 ? 250 : 10 * i), g = uint8_t(i == 255 ? 251 : 10 * i + 10),
                          b = uint8_t(i == 255 ? 252 : 10 * i + 23);
            s.palette.insert(s.palette.end(), {r, g, b, uint8_t(c.alpha ? (i == 255 ? 255 : i) : 0)});
        }
        s.data = c.rows;
        DxtPicture p;
        const Result r = ReadDds(fixtures::BuildDdsRaw(s), p);
        ASSERT_TRUE(r) << r.error;
        EXPECT_EQ(Pixels(*p.bitmap), std::vector<uint32_t>(c.pixels, c.pixels + 6));
    }
}

// What is refused says what the file is and what is missing.
TEST(DdsRefused, TheReasonNamesTheFormat)
{
    struct Case {
        const char* name;
        uint32_t fourCC, dxgi;
        const char* reason;
    } cases[] = {
        {"BC7", FourCC("DX10"), 98, "DDS, DX10 header, BC7 (DXGI 98): not supported"},
        {"BC6H", FourCC("DX10"), 95, "DDS, DX10 header, BC6H_UF16 (DXGI 95): not supported"},
        {"BC5", FourCC("DX10"), 83, "DDS, DX10 header, BC5 (DXGI 83): not supported"},
        {"float", FourCC("DX10"), 2, "DDS, DX10 header, R32G32B32A32_FLOAT (DXGI 2): not supported"},
        {"beyond the table", FourCC("DX10"), 200, "DDS, DX10 header, DXGI format 200: not supported"},
        {"ATI2", FourCC("ATI2"), 0, "DDS, FourCC \"ATI2\": not supported"},
        {"format number", 113, 0, "DDS, format number 113: not supported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::DdsRawSpec s = Dx10Spec(c.dxgi, 4, 4);
        s.fourCC = c.fourCC;
        s.data.assign(64, 0);
        DxtPicture p;
        const Result r = ReadDds(fixtures::BuildDdsRaw(s), p);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error, c.reason);
    }
    fixtures::DdsRawSpec cut = Dx10Spec(71, 4, 4);
    std::vector<uint8_t> file = fixtures::BuildDdsRaw(cut);
    file.resize(140);
    DxtPicture p;
    EXPECT_EQ(ReadDds(file, p).error, "The DDS extended header is truncated");
}

// ---- Saved back as they were ----

namespace {

constexpr int kSide = 16;

constexpr uint32_t kWhite = 0xFFFFFFFFu;  // exact in every layout below

// A file as a writer leaves it: its header fields, and how its data is laid out.
struct Written {
    const char* name;
    fixtures::DdsRawSpec spec;  // the header; the data is made to fit
    SurfaceFormat dxt;          // DXT data, or Argb32 for uncompressed pixels
    int bits;                   // uncompressed: bits a pixel
    int levels, faces;          // as stored (a volume: faces = its slices, one level)
    bool volume = false;
};

fixtures::DdsRawSpec Header(uint32_t flags, uint32_t mips, uint32_t caps = 0x1000)
{
    fixtures::DdsRawSpec s;
    s.width = s.height = kSide;
    s.flags = flags;
    s.mipmaps = mips;
    s.caps = caps;
    return s;
}

fixtures::DdsRawSpec Dx10(uint32_t dxgi, uint32_t flags, uint32_t mips, uint32_t arraySize = 1, uint32_t misc = 0,
                          uint32_t misc2 = 0)
{
    fixtures::DdsRawSpec s = Header(flags, mips, mips > 1 ? 0x401008 : 0x1000);
    s.pixelFlags = 0x4;
    s.fourCC = FourCC("DX10");
    s.bitCount = 0;
    s.dxgi = dxgi;
    s.arraySize = arraySize;
    s.miscFlag = misc;
    s.miscFlags2 = misc2;
    return s;
}

fixtures::DdsRawSpec Legacy(uint32_t pixelFlags, uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a,
                            uint32_t flags, uint32_t mips)
{
    fixtures::DdsRawSpec s = Header(flags, mips, mips > 1 ? 0x401008 : 0x1000);
    s.pixelFlags = pixelFlags;
    s.bitCount = bits;
    s.rMask = r, s.gMask = g, s.bMask = b, s.aMask = a;
    return s;
}

std::vector<Written> Writers()
{
    auto premultiplied = [](const char* fourCC) {
        fixtures::DdsRawSpec s = Header(0xA1007, 5, 0x401008);
        s.pixelFlags = 0x4;
        s.fourCC = FourCC(fourCC);
        s.bitCount = 0;
        return s;
    };
    fixtures::DdsRawSpec cube = Dx10(71, 0xA1007, 5, 1, 0x4);
    cube.caps2 = 0xFE00;
    fixtures::DdsRawSpec volume = Dx10(87, 0x80100F, 1);
    volume.dimension = 4;
    volume.depth = 2;
    fixtures::DdsRawSpec p8 = Legacy(0x20, 8, 0, 0, 0, 0, 0x100F, 0);
    fixtures::DdsRawSpec p4 = Legacy(0x8, 4, 0, 0, 0, 0, 0x1007, 0);
    return {
        {"a converter's BC1, linear size, every level", Dx10(71, 0xA1007, 5), SurfaceFormat::Dxt1, 0, 5, 1},
        {"BC3 sRGB, straight alpha, no level count", Dx10(78, 0x1007, 0, 1, 0, 1), SurfaceFormat::Dxt5, 0, 1, 1},
        {"BC2 typeless, level count 1", Dx10(73, 0x21007, 1), SurfaceFormat::Dxt3, 0, 1, 1},
        {"BC3 array of two", Dx10(77, 0xA1007, 5, 2), SurfaceFormat::Dxt5, 0, 5, 2},
        {"BC1 cube map", cube, SurfaceFormat::Dxt1, 0, 5, 6},
        {"B8G8R8A8 volume of two slices", volume, SurfaceFormat::Argb32, 32, 1, 2, true},
        {"B5G6R5 with levels, pitch", Dx10(85, 0x2100F, 5), SurfaceFormat::Argb32, 16, 5, 1},
        {"B4G4R4A4", Dx10(115, 0x100F, 0), SurfaceFormat::Argb32, 16, 1, 1},
        {"R8G8B8A8 sRGB", Dx10(29, 0x100F, 0), SurfaceFormat::Argb32, 32, 1, 1},
        {"R8", Dx10(61, 0x1007, 0), SurfaceFormat::Argb32, 8, 1, 1},
        {"A8", Dx10(65, 0x1007, 0), SurfaceFormat::Argb32, 8, 1, 1},
        {"DXT2", premultiplied("DXT2"), SurfaceFormat::Dxt3, 0, 5, 1},
        {"DXT4", premultiplied("DXT4"), SurfaceFormat::Dxt5, 0, 5, 1},
        {"L8 flagged luminance and RGB", Legacy(0x20040, 8, 0xFF, 0, 0, 0, 0x100F, 0), SurfaceFormat::Argb32, 8, 1, 1},
        {"A8L8 with levels", Legacy(0x20001, 16, 0xFF, 0, 0, 0xFF00, 0x2100F, 5), SurfaceFormat::Argb32, 16, 5, 1},
        {"A8 alpha only", Legacy(0x2, 8, 0, 0, 0, 0xFF, 0x1007, 0), SurfaceFormat::Argb32, 8, 1, 1},
        {"X8R8G8B8", Legacy(0x40, 32, 0xFF0000, 0xFF00, 0xFF, 0, 0x100F, 0), SurfaceFormat::Argb32, 32, 1, 1},
        {"a paint program's 8-bit indexed", p8, SurfaceFormat::Argb32, 8, 1, 1},
        {"4-bit indexed", p4, SurfaceFormat::Argb32, 4, 1, 1},
    };
}

size_t LevelSize(const Written& c, int l)
{
    const int s = std::max(1, kSide >> l);
    return c.dxt != SurfaceFormat::Argb32 ? DxtLinearSize(c.dxt, s, s) : (size_t(s) * size_t(c.bits) + 7) / 8 * size_t(s);
}

// Random bytes are a valid picture in every layout: the save must keep them as they are.
std::vector<uint8_t> FileOf(const Written& c)
{
    fixtures::DdsRawSpec s = c.spec;
    uint32_t seed = 12345;
    auto next = [&] { return uint8_t((seed = seed * 1103515245u + 12345u) >> 16); };
    if (s.pixelFlags & 0x28) {
        const size_t n = (s.pixelFlags & 0x20) ? 256 : 16;
        for (size_t i = 0; i < n; ++i)
            s.palette.insert(s.palette.end(), {next(), next(), next(), 0});
        std::fill_n(s.palette.begin() + 4 * 7, 3, 0xFF);  // entry 7: white
        for (size_t i = 0; i < n; ++i)
            if (s.palette[i * 4] == 0xFF && s.palette[i * 4 + 1] == 0xFF && s.palette[i * 4 + 2] == 0xFF && i != 7)
                s.palette[i * 4] = 0xFE;
    }
    for (int f = 0; f < c.faces; ++f)
        for (int l = 0; l < c.levels; ++l)
            for (size_t i = 0; i < LevelSize(c, l); ++i)
                s.data.push_back(next());
    if (c.dxt == SurfaceFormat::Dxt1)  // four-colour blocks, as an opaque texture has
        for (size_t i = 0; i + 8 <= s.data.size(); i += 8) {
            s.data[i + 1] |= 0x80;
            s.data[i + 3] &= 0x7F;
        }
    return fixtures::BuildDdsRaw(s);
}

// The bytes of level l of the first face that the 4 x 4 stroke at the top-left corner
// reaches: block (0, 0).
bool Reached(const Written& c, int l, size_t offset)
{
    const int s = std::max(1, kSide >> l);
    if (c.dxt != SurfaceFormat::Argb32)
        return offset < DxtBlockBytes(c.dxt);
    // The pixels of block (0, 0): painted on the top level, made again below it.
    const size_t row = (size_t(s) * size_t(c.bits) + 7) / 8;
    const int n = std::min(4, s);
    return offset / row < size_t(n) && offset % row < (size_t(n) * size_t(c.bits) + 7) / 8;
}

}  // namespace

// Each writer's file opens through the program's lookup, saves back unpainted byte for
// byte, and painted with only the stroke's blocks (and pixels) changed, the header as
// it was, in every level; the rest of an array, cube map or volume stays as it was.
TEST(DdsSavedBack, EveryWritersFileKeepsItsHeaderAndUnpaintedBytes)
{
    for (const Written& c : Writers()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::vector<uint8_t> original = FileOf(c);
        const size_t header = original.size() - [&] {
            size_t n = 0;
            for (int f = 0; f < c.faces; ++f)
                for (int l = 0; l < c.levels; ++l)
                    n += LevelSize(c, l);
            return n;
        }();
        ASSERT_TRUE(fixtures::WriteFile(dir / "Wing.dds", original));
        OpenedDds o;
        OpenDds(o, dir.path(), "WING.dds");
        ASSERT_NE(o.slot, nullptr);
        TextureSlot& slot = *o.slot;
        EXPECT_EQ(slot.Kind, c.dxt == SurfaceFormat::Argb32 ? kKind32Bit : DxtKindOfFormat(c.dxt));
        const std::vector<uint32_t> was = Pixels(*slot.SystemSurface);

        ASSERT_EQ(SaveDds(o), 1);
        EXPECT_EQ(Slurp(dir / "Wing.dds"), original) << "an unpainted save changed the file";

        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                slot.SystemSurface->pixels32()[y * kSide + x] = kWhite;
        ASSERT_EQ(SaveDds(o), 1);
        const std::vector<uint8_t> painted = Slurp(dir / "Wing.dds");
        ASSERT_EQ(painted.size(), original.size());
        EXPECT_TRUE(std::equal(original.begin(), original.begin() + std::ptrdiff_t(header), painted.begin()))
            << "the header changed";
        size_t at = header, outside = 0, inside = 0;
        for (int f = 0; f < c.faces; ++f)
            for (int l = 0; l < c.levels; ++l) {
                for (size_t i = 0; i < LevelSize(c, l); ++i) {
                    const bool changed = painted[at + i] != original[at + i];
                    if (f == 0 && Reached(c, l, i))
                        inside += changed;
                    else
                        outside += changed;
                }
                at += LevelSize(c, l);
            }
        EXPECT_EQ(outside, 0u) << "bytes the stroke did not reach changed";
        EXPECT_GT(inside, 0u) << "the stroke was not written";

        OpenedDds again;
        OpenDds(again, dir.path(), "WING.dds");
        ASSERT_NE(again.slot, nullptr);
        const std::vector<uint32_t> now = Pixels(*again.slot->SystemSurface);
        int wrong = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const uint32_t want = x < 4 && y < 4 ? kWhite : was[size_t(y * kSide + x)];
                wrong += now[size_t(y * kSide + x)] != want;
            }
        EXPECT_EQ(wrong, 0) << "the picture read back is not the one painted";
    }
}

// A file of another layout whose sides are not powers of two is written at the rounded
// size in its own layout, with the whole chain of that size; one saved in another
// format keeps its extended header with the new format in it.
TEST(DdsSavedBack, OwnHeaderAtTheRoundedSizeAndInAnotherFormat)
{
    {
        TempDir dir;
        fixtures::DdsRawSpec s = Legacy(0x20040, 8, 0xFF, 0, 0, 0, 0x2100F, 3);  // 8-bit grey, 6 x 6, 3 levels
        s.width = s.height = 6;
        s.pitch = 6;
        s.data.assign(36 + 9 + 1, 0x40);
        ASSERT_TRUE(fixtures::WriteFile(dir / "grey.dds", fixtures::BuildDdsRaw(s)));
        OpenedDds o;
        OpenDds(o, dir.path(), "grey.dds");
        ASSERT_NE(o.slot, nullptr);
        ASSERT_EQ(o.slot->Width, 8);
        o.slot->SystemSurface->pixels32()[0] = kWhite;
        ASSERT_EQ(SaveDds(o), 1);
        const std::vector<uint8_t> file = Slurp(dir / "grey.dds");
        ASSERT_EQ(file.size(), 128u + 64 + 16 + 4 + 1) << "8 x 8 with every level, one byte a pixel";
        EXPECT_EQ(file[12], 8);  // height
        EXPECT_EQ(file[16], 8);  // width
        EXPECT_EQ(file[20], 8);  // pitch
        EXPECT_EQ(file[28], 4);  // levels
        EXPECT_EQ(file[88], 8);  // bit count: still 8-bit grey
        EXPECT_EQ(file[128], 0xFF);
        EXPECT_EQ(file[129], 0x40);
        OpenedDds again;
        OpenDds(again, dir.path(), "grey.dds");
        ASSERT_NE(again.slot, nullptr);
        EXPECT_EQ(again.slot->SystemSurface->pixels32()[1], 0xFF404040u);
    }
    {
        TempDir dir;
        fixtures::DdsRawSpec s = Dx10(78, 0x81007, 0, 1, 0, 1);  // BC3 sRGB, straight alpha
        s.data = fixtures::RandomDxtBlocks(16, 16, 5);
        ASSERT_TRUE(fixtures::WriteFile(dir / "sky.dds", fixtures::BuildDdsRaw(s)));
        OpenedDds o;
        OpenDds(o, dir.path(), "sky.dds");
        ASSERT_NE(o.slot, nullptr);
        o.slot->Modified = true;
        TextureSaveSettings settings;
        settings.fsxLayout = true;
        settings.savingFormat = 1;  // DXT1 for every texture
        TextureSaveHooks hooks;
        hooks.ask = [](SaveQuestion, int) { return false; };  // DXT1's one-bit alpha: No, write it so
        ASSERT_EQ(SaveAllTextures(o.table, nullptr, false, settings, hooks).written, 1);
        const std::vector<uint8_t> file = Slurp(dir / "sky.dds");
        ASSERT_EQ(file.size(), 148u + 16 * 8);
        EXPECT_EQ(std::string(file.begin() + 84, file.begin() + 88), "DX10");
        EXPECT_EQ(file[128], 72) << "BC1, still sRGB";
        EXPECT_EQ(file[140], 1) << "the array size stays";
        EXPECT_EQ(file[144], 1) << "the alpha mode stays";
        EXPECT_EQ(file[20] | file[21] << 8, 128) << "the linear size of the new format";
        OpenedDds again;
        OpenDds(again, dir.path(), "sky.dds");
        ASSERT_NE(again.slot, nullptr);
        EXPECT_EQ(again.slot->Kind, kKindDxt1);
    }
}
