// BMP files as paint programs and converters write them: every info header size, the
// bit-field layouts with and without an alpha mask, bottom-up and top-down, and RLE8 /
// RLE4 with deltas; read through the texture loader and the texture-slot load, and
// checked against Pillow where it decodes the layout, against pixels written down here
// where it does not.
#include "textures/Cbitmapestendido.h"

#include "fixtures/ImageFixtures.h"
#include "fixtures/ImageOracle.h"
#include "SaveBack.h"
#include "support/TempDir.h"
#include "textures/Dibs32.h"
#include "textures/TextureTable.h"

#include <cstring>
#include <gtest/gtest.h>

using fixtures::BmpSpec;
using fixtures::BuildBmp;

namespace {

// Stored rows of a picture of raw pixel words given top-down.
std::vector<uint8_t> RowsOfWords(const std::vector<uint32_t>& words, int w, int h, int bpp, bool topDown)
{
    const size_t rb = fixtures::BmpRowBytes(w, bpp);
    std::vector<uint8_t> rows(rb * h, 0);
    for (int y = 0; y < h; ++y) {
        uint8_t* d = rows.data() + static_cast<size_t>(topDown ? y : h - 1 - y) * rb;
        for (int x = 0; x < w; ++x)
            for (int i = 0; i < bpp / 8; ++i)
                d[x * (bpp / 8) + i] = static_cast<uint8_t>(words[static_cast<size_t>(y) * w + x] >> (8 * i));
    }
    return rows;
}

// The ways a bit-field file is headed: where its masks are and whether it gives alpha.
struct HeaderForm {
    const char* name;
    uint32_t headerSize;
    uint32_t compression;
    bool alphaField;
};
constexpr HeaderForm kHeaderForms[] = {
    {"40-byte, bit fields", 40, 3, false}, {"40-byte, alpha bit fields", 40, 6, true},
    {"52-byte", 52, 3, false},             {"56-byte", 56, 3, true},
    {"108-byte", 108, 3, true},            {"124-byte", 124, 3, true},
};

// One bit-field layout, 2 x 2 pixels (top row first): the words as stored and the
// pixels (0xAARRGGBB) they read as, with the header's alpha mask and without one.
struct Layout {
    const char* name;
    uint16_t bpp;
    uint32_t r, g, b, a;
    uint32_t words[4];
    uint32_t withAlpha[4];
    uint32_t withoutAlpha[4];
    TextureFormatKind kind;
};

// 5- and 6-bit channels widen by 8 and 4 (white 5-6-5 is 248, 252, 248), 4-bit ones by
// 17, 1- and 2-bit ones to 255 and 85 steps; channels wider than 8 bits keep their top 8.
// Without an alpha field, 4-4-4-4 and 32-bit layouts take alpha from the bits outside
// the colour masks and the other 16-bit layouts are opaque.
const Layout kLayouts[] = {
    {"R5G6B5", 16, 0xF800, 0x07E0, 0x001F, 0,
     {0xFFFF, 0xF800, 0x07E0, 0x8410},
     {0xFFF8FCF8, 0xFFF80000, 0xFF00FC00, 0xFF808080},
     {0xFFF8FCF8, 0xFFF80000, 0xFF00FC00, 0xFF808080}, kKind16Bit565},
    {"B5G6R5", 16, 0x001F, 0x07E0, 0xF800, 0,
     {0x001F, 0xF800, 0x07E0, 0x0001},
     {0xFFF80000, 0xFF0000F8, 0xFF00FC00, 0xFF080000},
     {0xFFF80000, 0xFF0000F8, 0xFF00FC00, 0xFF080000}, kKind16Bit565},
    {"X1R5G5B5", 16, 0x7C00, 0x03E0, 0x001F, 0,
     {0x7FFF, 0x7C00, 0x03E0, 0x801F},
     {0xFFF8F8F8, 0xFFF80000, 0xFF00F800, 0xFF0000F8},
     {0xFFF8F8F8, 0xFFF80000, 0xFF00F800, 0xFF0000F8}, kKind16Bit565},
    {"A1R5G5B5", 16, 0x7C00, 0x03E0, 0x001F, 0x8000,
     {0xFFFF, 0x7C00, 0x83E0, 0x001F},
     {0xFFF8F8F8, 0x00F80000, 0xFF00F800, 0x000000F8},
     {0xFFF8F8F8, 0xFFF80000, 0xFF00F800, 0xFF0000F8}, kKind16Bit565},
    {"A4R4G4B4", 16, 0x0F00, 0x00F0, 0x000F, 0xF000,
     {0xF0F0, 0x8421, 0x0FFF, 0x1234},
     {0xFF00FF00, 0x88442211, 0x00FFFFFF, 0x11223344},
     {0xFF00FF00, 0x88442211, 0x00FFFFFF, 0x11223344}, kKind16Bit4444},
    {"X4R4G4B4", 16, 0x0F00, 0x00F0, 0x000F, 0,
     {0xF0F0, 0x8421, 0x0FFF, 0x1234},
     {0xFF00FF00, 0xFF442211, 0xFFFFFFFF, 0xFF223344},
     {0xFF00FF00, 0x88442211, 0x00FFFFFF, 0x11223344}, kKind16Bit4444},
    {"A8R8G8B8", 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000,
     {0x80112233, 0xFF000000, 0x00FFFFFF, 0x7F102030},
     {0x80112233, 0xFF000000, 0x00FFFFFF, 0x7F102030},
     {0x80112233, 0xFF000000, 0x00FFFFFF, 0x7F102030}, kKind32Bit},
    {"X8R8G8B8", 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0,
     {0x80112233, 0xFF000000, 0x01FFFFFF, 0x7F102030},
     {0xFF112233, 0xFF000000, 0xFFFFFFFF, 0xFF102030},
     {0x80112233, 0xFF000000, 0x01FFFFFF, 0x7F102030}, kKind32Bit},
    {"A8B8G8R8", 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000,
     {0x80332211, 0xFF0000FF, 0x40FF0000, 0x01000000},
     {0x80112233, 0xFFFF0000, 0x400000FF, 0x01000000},
     {0x80112233, 0xFFFF0000, 0x400000FF, 0x01000000}, kKind32Bit},
    {"R8G8B8A8", 32, 0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF,
     {0x11223380, 0xFF0000FF, 0x0000FF40, 0x00000001},
     {0x80112233, 0xFFFF0000, 0x400000FF, 0x01000000},
     {0x80112233, 0xFFFF0000, 0x400000FF, 0x01000000}, kKind32Bit},
    {"A2R10G10B10", 32, 0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000,
     {0xFFF80001, 0x500FF080, 0x00000000, 0x3FFFFFFF},
     {0xFFFF8000, 0x5540FF20, 0x00000000, 0x00FFFFFF},
     {0xFFFF8000, 0x5540FF20, 0x00000000, 0x00FFFFFF}, kKind32Bit},
};

std::vector<uint8_t> LayoutFile(const Layout& l, const HeaderForm& f, bool topDown, bool fs70)
{
    BmpSpec s;
    s.headerSize = f.headerSize;
    s.compression = f.compression;
    s.width = 2;
    s.height = 2;
    s.bpp = l.bpp;
    s.masks = {l.r, l.g, l.b};
    s.alphaMask = l.a;
    s.topDown = topDown;
    s.fs70 = fs70;
    s.fs70Value = 1024;
    s.rows = RowsOfWords({l.words, l.words + 4}, 2, 2, l.bpp, topDown);
    return BuildBmp(s);
}

std::vector<uint32_t> Pixels(const Surface& s)
{
    return {s.pixels32(), s.pixels32() + static_cast<size_t>(s.width()) * s.height()};
}

// The loader's pixels for a BMP file's bytes, mode 0 (32-bit alpha read).
struct Loaded {
    Result result;
    std::vector<uint32_t> pixels;
    TextureFormatKind kind = kKind32Bit;
    bool hasAlpha = false;
    bool hasFS70 = false;
    uint32_t fs70 = 0;
};
Loaded LoadBmp(const std::vector<uint8_t>& bytes, int32_t mode = 0)
{
    CBitmapEstendido l;
    Loaded out;
    out.result = l.CarregaDados("t.bmp", bytes, mode);
    if (out.result)
        out.pixels = Pixels(*l.Bitmap);
    out.kind = l.Kind;
    out.hasAlpha = l.HasAlpha;
    out.hasFS70 = l.HasFS70;
    out.fs70 = l.FS70Value;
    return out;
}

// Palette entries blue | green << 8 | red << 16, all different.
std::vector<uint32_t> TestPalette(int n)
{
    std::vector<uint32_t> p(n);
    for (int i = 0; i < n; ++i)
        p[i] = static_cast<uint32_t>((i * 7) & 0xFF) | (static_cast<uint32_t>(255 - i) << 8) |
               (static_cast<uint32_t>(i) << 16);
    return p;
}

// An RLE file of the given encoded data; indices read top-down from `bottomUp` rows.
struct RleCase {
    const char* name;
    int bpp, width, height;
    std::vector<uint8_t> data;
    std::vector<std::vector<uint8_t>> bottomUp;  // expected indices, bottom row first
    bool pillowSafe;  // no deltas and no odd RLE4 literal (Pillow misreads both)
};

std::vector<uint8_t> RleFile(const RleCase& c, bool fs70 = false)
{
    BmpSpec s;
    s.width = c.width;
    s.height = c.height;
    s.bpp = static_cast<uint16_t>(c.bpp);
    s.compression = c.bpp == 8 ? 1 : 2;
    s.palette = TestPalette(1 << c.bpp);
    s.rows = c.data;
    s.fs70 = fs70;
    s.fs70Value = 256;
    return BuildBmp(s);
}

std::vector<RleCase> RleCases()
{
    return {
        {"RLE8 runs, literals, end of line",
         8, 6, 4,
         {3, 5, 0, 3, 10, 20, 30, 0, 0, 0,          // run of 3, literal of 3 (padded)
          2, 7, 0, 4, 8, 9, 10, 11, 0, 0,           // run of 2, literal of 4
          0, 6, 1, 2, 3, 4, 5, 6, 0, 0,             // literal of 6
          6, 200, 0, 0, 0, 1},                      // run of 6, end of line, end of bitmap
         {{5, 5, 5, 10, 20, 30}, {7, 7, 8, 9, 10, 11}, {1, 2, 3, 4, 5, 6}, {200, 200, 200, 200, 200, 200}},
         true},
        {"RLE8 deltas, early end of line and of bitmap",
         8, 6, 4,
         {2, 7, 0, 2, 2, 0, 2, 9, 0, 0,             // 7 7, delta right 2, 9 9
          1, 4, 0, 0,                               // 4, early end of line
          1, 3, 0, 2, 1, 1,                         // 3, delta right 1 and up 1
          1, 5, 0, 1},                              // 5, early end of bitmap
         {{7, 7, 0, 0, 9, 9}, {4, 0, 0, 0, 0, 0}, {3, 0, 0, 0, 0, 0}, {0, 0, 5, 0, 0, 0}},
         false},
        {"RLE4 runs and even literals",
         4, 7, 3,
         {7, 0x12, 0, 0,                            // 1 2 1 2 1 2 1
          0, 4, 0x34, 0x56, 3, 0x7F, 0, 0,          // literal 3 4 5 6, run 7 F 7
          0, 6, 0x9A, 0xBC, 0xDE, 0, 1, 0x44, 0, 1},  // literal of 6 (padded), run of 1
         {{1, 2, 1, 2, 1, 2, 1}, {3, 4, 5, 6, 7, 15, 7}, {9, 10, 11, 12, 13, 14, 4}},
         true},
        {"RLE4 odd literal and delta",
         4, 7, 3,
         {0, 5, 0x9A, 0xBC, 0xD0, 0,                // literal of 5 (3 bytes, padded)
          0, 2, 1, 1,                               // delta right 1, up 1: (6, 1)
          1, 0x30,                                  // 3
          0, 0, 0, 2, 5, 0, 2, 0xEF, 0, 1},         // end of line, delta right 5, E F, end
         {{9, 10, 11, 12, 13, 0, 0}, {0, 0, 0, 0, 0, 0, 3}, {0, 0, 0, 0, 0, 14, 15}},
         false},
    };
}

std::vector<uint32_t> ExpectedRlePixels(const RleCase& c)
{
    const auto pal = TestPalette(1 << c.bpp);
    std::vector<uint32_t> px;
    for (int y = c.height - 1; y >= 0; --y)
        for (uint8_t i : c.bottomUp[y])
            px.push_back(pal[i] | 0xFF000000u);
    return px;
}

// The OS/2 2.x headers, written field by field as OS/2 programs leave them: the 16-byte
// one (the 40-byte header's first fields, the rest taken as 0) and the 64-byte one (the
// 40-byte header and the OS/2 fields after it), each with 4-byte colour entries. Each
// comes with the same picture under a 40-byte header, which it must read like.
struct Os2File {
    std::string name;
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> windows;
};

std::vector<Os2File> Os2Files()
{
    auto spec = [](uint16_t bpp, int w, int h, int colours) {
        BmpSpec s;
        s.width = w;
        s.height = h;
        s.bpp = bpp;
        s.palette = TestPalette(colours);
        s.rows.resize(fixtures::BmpRowBytes(w, bpp) * size_t(h));
        for (size_t i = 0; i < s.rows.size(); ++i)
            s.rows[i] = uint8_t(i * 29 + 3);
        return s;
    };
    auto rle = [](const RleCase& c) {
        BmpSpec s;
        s.width = c.width, s.height = c.height, s.bpp = uint16_t(c.bpp), s.compression = c.bpp == 8 ? 1 : 2;
        s.palette = TestPalette(1 << c.bpp), s.rows = c.data;
        return s;
    };
    BmpSpec nine = spec(8, 6, 2, 9);
    nine.colorsUsed = 9;
    for (uint8_t& b : nine.rows)
        b %= 9;
    const struct {
        const char* name;
        BmpSpec spec;
        bool shortForm;  // also under a 16-byte header, which has no compression or colour count
    } cases[] = {
        {"1 bit, 13 wide", spec(1, 13, 3, 2), true},
        {"4 bits, 5 wide", spec(4, 5, 4, 16), true},
        {"8 bits, 256 colours", spec(8, 7, 3, 256), true},
        {"8 bits, 9 colours used", nine, false},
        {"24 bits, rows padded", spec(24, 3, 5, 0), true},
        {"RLE8", rle(RleCases()[0]), false},
        {"RLE4", rle(RleCases()[2]), false},
    };
    std::vector<Os2File> out;
    for (const auto& c : cases) {
        const std::vector<uint8_t> windows = BuildBmp(c.spec);
        BmpSpec os2 = c.spec;
        os2.headerSize = 64;
        out.push_back({std::string("OS/2 ") + c.name + ", 64-byte header", BuildBmp(os2), windows});
        if (c.shortForm) {
            os2.headerSize = 16;
            out.push_back({std::string("OS/2 ") + c.name + ", 16-byte header", BuildBmp(os2), windows});
        }
    }
    return out;
}

bool SkipWithoutPillow()
{
    return !fixtures::PillowAvailable();
}

}  // namespace

// Every bit-field layout in every header form, bottom-up and top-down, with and without
// the FS70 block before the pixels: the loader's pixels, kind and alpha flag.
TEST(BmpBitFields, EveryLayoutInEveryHeader)
{
    for (const auto& l : kLayouts)
        for (const auto& f : kHeaderForms)
            for (bool topDown : {false, true})
                for (bool fs70 : {false, true}) {
                    SCOPED_TRACE(std::string(l.name) + ", " + f.name + (topDown ? ", top-down" : ", bottom-up") +
                                 (fs70 ? ", FS70" : ""));
                    const Loaded got = LoadBmp(LayoutFile(l, f, topDown, fs70));
                    ASSERT_TRUE(got.result) << got.result.error;
                    const uint32_t* want = f.alphaField ? l.withAlpha : l.withoutAlpha;
                    ASSERT_EQ(got.pixels.size(), 4u);
                    for (int i = 0; i < 4; ++i)
                        EXPECT_EQ(got.pixels[i], want[i]) << std::hex << "pixel " << i << " word " << l.words[i];
                    EXPECT_EQ(got.kind, l.kind);
                    bool alpha = false;
                    for (int i = 0; i < 4; ++i)
                        alpha = alpha || (want[i] >> 24) != 0xFF;
                    if (l.bpp == 16) {
                        EXPECT_EQ(got.hasAlpha, alpha || (l.kind == kKind16Bit4444 && !f.alphaField));
                    }
                    EXPECT_EQ(got.hasFS70, fs70);
                    EXPECT_EQ(got.fs70, fs70 ? 1024u : 0u);
                }
}

// Uncompressed files in the longer headers (converters write 124-byte headers by
// default), and the masks a 32-bit file's alpha mask of 0 and load mode leave.
TEST(BmpHeaders, LongerHeadersReadLikeTheFortyByteOne)
{
    const auto pal = TestPalette(256);
    for (uint32_t size : {40u, 52u, 56u, 108u, 124u})
        for (int bpp : {1, 4, 8, 24, 32}) {
            SCOPED_TRACE(std::to_string(size) + "-byte header, " + std::to_string(bpp) + " bits");
            BmpSpec s;
            s.headerSize = size;
            s.width = 5;
            s.height = 3;
            s.bpp = static_cast<uint16_t>(bpp);
            if (bpp <= 8)
                s.palette.assign(pal.begin(), pal.begin() + (1 << bpp));
            s.rows.resize(fixtures::BmpRowBytes(5, bpp) * 3);
            for (size_t i = 0; i < s.rows.size(); ++i)
                s.rows[i] = static_cast<uint8_t>(i * 37 + 11);
            BmpSpec forty = s;
            forty.headerSize = 40;
            const Loaded got = LoadBmp(BuildBmp(s)), want = LoadBmp(BuildBmp(forty));
            ASSERT_TRUE(got.result) << got.result.error;
            ASSERT_TRUE(want.result) << want.result.error;
            EXPECT_EQ(got.pixels, want.pixels);
            EXPECT_EQ(got.kind, want.kind);
        }
}

// RLE8 and RLE4: runs, literals (padded to whole words), deltas, early ends of lines
// and of the bitmap; skipped pixels are index 0. The FS70 block before the data is found.
TEST(BmpRle, DecodesRunsLiteralsAndDeltas)
{
    for (const auto& c : RleCases())
        for (bool fs70 : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (fs70 ? ", FS70" : ""));
            const Loaded got = LoadBmp(RleFile(c, fs70));
            ASSERT_TRUE(got.result) << got.result.error;
            EXPECT_EQ(got.pixels, ExpectedRlePixels(c));
            EXPECT_EQ(got.kind, kKind8Bit);
            EXPECT_EQ(got.hasFS70, fs70);
            EXPECT_EQ(got.fs70, fs70 ? 256u : 0u);
            TDIB d;
            ASSERT_TRUE(d.LoadFromMemory(RleFile(c, fs70)));
            EXPECT_EQ(d.GetCompression(), 0u);  // kept as uncompressed rows
            EXPECT_EQ(d.GetBitDepth(), c.bpp);
        }
}

// Runs that would write outside the picture, and data cut short, are refused with a
// reason; a picture the reader already held stays as it was.
TEST(BmpRle, RunsBeyondThePictureAreRefused)
{
    struct Bad {
        const char* name;
        int bpp;
        std::vector<uint8_t> data;
        const char* reason;
    } cases[] = {
        {"RLE8 run past the row", 8, {7, 1, 0, 1}, "goes past the end of row 0"},
        {"RLE8 run past the row after others", 8, {4, 1, 3, 2, 0, 1}, "goes past the end of row 0"},
        {"RLE8 literal past the row", 8, {3, 1, 0, 4, 1, 2, 3, 4, 0, 1}, "goes past the end of row 0"},
        {"RLE8 run after the last row", 8, {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1}, "past its last row"},
        {"RLE8 delta past the row", 8, {0, 2, 7, 0, 0, 1}, "delta"},
        {"RLE8 delta past the picture", 8, {0, 2, 0, 5, 0, 1}, "delta"},
        {"RLE8 literal cut short", 8, {0, 6, 1, 2, 3}, "ends before the picture does"},
        {"RLE8 delta cut short", 8, {0, 2, 1}, "ends before the picture does"},
        {"RLE8 no end and rows missing", 8, {6, 1, 0, 0}, "ends before the picture does"},
        {"RLE4 run past the row", 4, {7, 0x11, 0, 1}, "goes past the end of row 0"},
        {"RLE4 literal past the row", 4, {2, 0x11, 0, 5, 0x12, 0x34, 0x50, 0, 0, 1}, "goes past the end of row 0"},
    };
    BmpSpec good;
    good.width = 2;
    good.height = 2;
    TDIB held;
    ASSERT_TRUE(held.LoadFromMemory(BuildBmp(good)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RleCase rc{c.name, c.bpp, 6, 4, c.data, {}, false};
        const auto file = RleFile(rc);
        const Result r = held.LoadFromMemory(file);
        ASSERT_FALSE(r);
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
        EXPECT_EQ(held.GetWidth(), 2);
        const Loaded l = LoadBmp(file);
        EXPECT_FALSE(l.result);
        EXPECT_EQ(l.result.error, r.error);
    }
}

// Headers and compressions still refused, each with its reason.
TEST(BmpHeaders, UnsupportedFormsAreNamed)
{
    auto spec = [](uint32_t headerSize, uint16_t bpp, uint32_t compression) {
        BmpSpec s;
        s.headerSize = headerSize;
        s.bpp = bpp;
        s.compression = compression;
        return s;
    };
    struct Bad {
        const char* name;
        BmpSpec spec;
        const char* reason;
    } cases[] = {
        {"unknown header", spec(44, 24, 0), "BMP with a header of 44 bytes: not supported"},
        {"2 bits", spec(40, 2, 0), "BMP of 2 bits per pixel: not supported"},
        {"RLE8 at 4 bits", spec(40, 4, 1), "BMP of 4 bits per pixel, RLE8 compression: not supported"},
        {"RLE4 at 8 bits", spec(40, 8, 2), "BMP of 8 bits per pixel, RLE4 compression: not supported"},
        {"bit fields at 24 bits", spec(40, 24, 3), "BMP of 24 bits per pixel, bit fields: not supported"},
        {"JPEG inside", spec(40, 24, 4), "BMP of 24 bits per pixel, JPEG compression: not supported"},
        {"PNG inside", spec(124, 32, 5), "BMP of 32 bits per pixel, PNG compression: not supported"},
        {"OS/2 2.x Huffman 1D", spec(64, 1, 3),
         "BMP of 1 bit per pixel, OS/2 2.x header, Huffman 1D compression: not supported"},
        {"OS/2 2.x RLE24", spec(64, 24, 4), "BMP of 24 bits per pixel, OS/2 2.x header, RLE24 compression: not supported"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Loaded l = LoadBmp(BuildBmp(c.spec));
        ASSERT_FALSE(l.result);
        EXPECT_EQ(l.result.error, c.reason);
    }
    // A 124-byte header cut short by the end of the file.
    auto cut = BuildBmp(spec(124, 32, 0));
    cut.resize(14 + 100);
    EXPECT_EQ(LoadBmp(cut).result.error, "The bitmap header is incomplete");
    // Masks announced after a 40-byte header but missing.
    auto noMasks = BuildBmp(spec(40, 16, 3));
    noMasks.resize(14 + 40 + 6);
    EXPECT_FALSE(LoadBmp(noMasks).result);
}

// Pillow decodes the same files to the same pixels: 16-bit channels agree in their top
// bits (this reader widens 5 bits by 8, Pillow by replication), the rest exactly.
TEST(BmpOracle, BitFieldsAndRleMatchPillow)
{
    if (SkipWithoutPillow())
        GTEST_SKIP() << "Pillow (/usr/bin/python3) is not installed";
    TempDir dir;
    struct Check {
        std::string name;
        std::vector<uint8_t> file;
        uint32_t compared;  // the bits both decoders agree on
        bool alpha;
        std::vector<uint8_t> decoded{};  // what Pillow decodes in its place; empty: the file
    };
    std::vector<Check> checks;
    // Pillow reads bit fields only in 40-, 108- and 124-byte headers and these layouts.
    for (const char* name : {"R5G6B5", "X1R5G5B5", "A8R8G8B8", "X8R8G8B8", "A8B8G8R8", "R8G8B8A8"})
        for (const auto& f : kHeaderForms) {
            if (f.compression != 3 || (f.headerSize != 40 && f.headerSize != 108 && f.headerSize != 124))
                continue;
            const Layout* l = nullptr;
            for (const auto& x : kLayouts)
                if (std::string(x.name) == name)
                    l = &x;
            if (f.headerSize == 40 && l->a)
                continue;  // a 40-byte header cannot say where alpha is
            for (bool topDown : {false, true})
                checks.push_back({std::string(name) + ", " + f.name + (topDown ? ", top-down" : ""),
                                  LayoutFile(*l, f, topDown, false),
                                  l->bpp == 32 ? 0xFFFFFFFFu : l->g == 0x07E0 ? 0xFFF8FCF8u : 0xFFF8F8F8u,
                                  f.alphaField});
        }
    for (const auto& c : RleCases())
        if (c.pillowSafe)
            checks.push_back({c.name, RleFile(c), 0xFFFFFFFFu, false});
    // Pillow reads the 64-byte OS/2 header itself; the 16-byte one must read as its
    // picture does under a 40-byte header.
    for (const Os2File& f : Os2Files())
        checks.push_back({f.name, f.bytes, 0xFFFFFFFFu, false,
                          f.name.find("16-byte") != std::string::npos ? f.windows : f.bytes});

    std::vector<std::filesystem::path> paths;
    for (const auto& c : checks) {
        paths.push_back(dir / ("t" + std::to_string(paths.size()) + ".bmp"));
        ASSERT_TRUE(fixtures::WriteFile(paths.back(), c.decoded.empty() ? c.file : c.decoded));
    }
    std::vector<fixtures::OracleImage> decoded;
    std::vector<std::string> whyNot;
    std::string error;
    ASSERT_TRUE(fixtures::OracleDecodeAll(fixtures::Oracle::Pillow, paths, decoded, whyNot, &error)) << error;
    for (size_t i = 0; i < checks.size(); ++i) {
        const Check& c = checks[i];
        SCOPED_TRACE(c.name);
        const fixtures::OracleImage& img = decoded[i];
        ASSERT_GT(img.width, 0) << whyNot[i];
        const Loaded got = LoadBmp(c.file);
        ASSERT_TRUE(got.result) << got.result.error;
        ASSERT_EQ(got.pixels.size(), static_cast<size_t>(img.width) * img.height);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                uint32_t want = img.Pixel(x, y), have = got.pixels[static_cast<size_t>(y) * img.width + x];
                want &= c.compared;
                have &= c.compared;
                if (!c.alpha)
                    want |= 0xFF000000u, have |= 0xFF000000u;
                EXPECT_EQ(have, want) << std::hex << "at " << x << ", " << y;
            }
    }
}

// The texture-slot load takes these files as it takes any other: the slot's surface
// holds the pixels.
TEST(BmpFormats, LoadIntoATextureSlot)
{
    TempDir dir;
    const Layout& argb = kLayouts[6];
    const Layout& a4 = kLayouts[4];
    const RleCase rle{"RLE8 8 x 4", 8, 8, 4, {8, 3, 0, 0, 0, 2, 2, 1, 4, 9, 0, 1},
                      {std::vector<uint8_t>(8, 3), std::vector<uint8_t>(8, 0), {0, 0, 9, 9, 9, 9, 0, 0},
                       std::vector<uint8_t>(8, 0)},
                      false};
    struct File {
        const char* name;
        std::vector<uint8_t> bytes;
        std::vector<uint32_t> pixels;
        int width;
        TextureFormatKind kind;
    } files[] = {
        {"argb.bmp", LayoutFile(argb, kHeaderForms[5], false, false), {argb.withAlpha, argb.withAlpha + 4}, 2,
         kKind32Bit},
        {"A4R4G4B4.BMP", LayoutFile(a4, kHeaderForms[4], true, true), {a4.withAlpha, a4.withAlpha + 4}, 2,
         kKind16Bit4444},
        {"rle.bmp", RleFile(rle), ExpectedRlePixels(rle), 8, kKind8Bit},
    };
    TextureLookup lookup;
    lookup.modelFolder = dir.path();
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        ASSERT_TRUE(fixtures::WriteFile(dir / f.name, f.bytes));
        TextureRequest rq;
        rq.name = f.name;
        TextureSlot slot;
        const Result r = LoadTexture(lookup, rq, slot);
        ASSERT_TRUE(r) << r.error;
        EXPECT_EQ(slot.Kind, f.kind);
        ASSERT_TRUE(slot.SystemSurface);
        ASSERT_EQ(slot.SystemSurface->width(), f.width);
        EXPECT_EQ(Pixels(*slot.SystemSurface), f.pixels);
    }
}


// The OS/2 files saved back unpainted through the program's lookup read back the same.
TEST(BmpOs2Headers, SaveBackUnchangedThroughTheLookup)
{
    for (const Os2File& f : Os2Files()) {
        SCOPED_TRACE(f.name);
        const Loaded windows = LoadBmp(f.windows);
        const Loaded got = LoadBmp(f.bytes);
        ASSERT_TRUE(got.result) << got.result.error;
        EXPECT_EQ(got.pixels, windows.pixels);
        TempDir tex;
        ASSERT_TRUE(fixtures::WriteFile(tex / "Spinner.bmp", f.bytes));
        const SavedBack back = SaveBackThroughLookup(tex.path(), "Spinner.bmp", "SPINNER.BMP");
        ASSERT_TRUE(back.error.empty()) << back.error;
        EXPECT_EQ(back.again, back.first) << "the save changed the picture";
        EXPECT_EQ(back.againKind, back.firstKind);
    }
}
