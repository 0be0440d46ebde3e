/*
 * Tests CBitmapEstendido, which picks a reader from the file name's extension, in any letter case.
 * It turns BMP (8, 16, 24 and 32 bits, and DXT containers), DDS, PCX, JPEG and raw 8-bit files
 * into a 32-bit Bitmap, and reports Kind, HasAlpha, the FS70 block and LoadMode. The helpers build
 * each input in memory through the fixtures, so CarregaDados can be fed any bytes under any name.
 * The tests cover the name rules and the pixel conversion of each format. They check that a loader
 * reused after a failed load keeps nothing from earlier files. They also cover DXT save and load
 * in both row orders, a JPEG compared with Pillow, and a transparent pixel kept through read, blit
 * and write.
 */
#include "textures/Cbitmapestendido.h"

#include "fixtures/ImageFixtures.h"
#include "fixtures/ImageOracle.h"
#include "support/TempDir.h"
#include "textures/Bmpdxt.h"
#include "textures/Dds.h"
#include "textures/Eg_comv.h"
#include "textures/Jpeg.h"

#include <cstring>
#include <gtest/gtest.h>

using fixtures::BmpSpec;

namespace {

// A 3x2 24-bit BMP; a later test expects these six colours back, opaque and in the same order.
std::vector<uint8_t> Bmp24()
{
    BmpSpec s;
    s.width = 3;
    s.height = 2;
    s.bpp = 24;
    s.rows = fixtures::RowsFromPicture({0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F, 0x101112}, 3, 2, 24);
    return fixtures::BuildBmp(s);
}

// A 2x1 32-bit BMP whose two pixels carry alpha in their top byte, with an FS70 block holding
// value only when fs70 is set.
std::vector<uint8_t> Bmp32(bool fs70, uint32_t value, uint32_t alpha)
{
    BmpSpec s;
    s.width = 2;
    s.height = 1;
    s.bpp = 32;
    s.fs70 = fs70;
    s.fs70Value = value;
    s.rows = fixtures::RowsFromPicture({(alpha << 24) | 0xC86432, (alpha << 24) | 0x010203}, 2, 1, 32);
    return fixtures::BuildBmp(s);
}

// A one-row 16-bit BMP with one pixel per entry of px. Compression 3 is BI_BITFIELDS, which makes
// the r, g and b masks count; 0 leaves the plain 5-5-5 layout.
std::vector<uint8_t> Bmp16(uint32_t r, uint32_t g, uint32_t b, bool bitFields, std::vector<uint16_t> px)
{
    BmpSpec s;
    s.width = static_cast<int>(px.size());
    s.height = 1;
    s.bpp = 16;
    s.compression = bitFields ? 3 : 0;
    s.masks = {r, g, b};
    s.rows.assign(fixtures::BmpRowBytes(s.width, 16), 0);
    for (size_t i = 0; i < px.size(); ++i) {
        // Each pixel is stored low byte first, as BMP words are.
        s.rows[2 * i] = static_cast<uint8_t>(px[i]);
        s.rows[2 * i + 1] = static_cast<uint8_t>(px[i] >> 8);
    }
    return fixtures::BuildBmp(s);
}

// A 2x1 8-bit BMP in which every palette entry is 0x00102030; with alphaByte, entry 1 gets a
// nonzero fourth byte, 0x80.
std::vector<uint8_t> Bmp8(bool alphaByte)
{
    BmpSpec s;
    s.width = 2;
    s.height = 1;
    s.bpp = 8;
    s.palette.assign(256, 0x00102030);
    if (alphaByte)
        s.palette[1] = 0x80405060;
    // Pixel 0 uses entry 0 and pixel 1 uses entry 1, then two padding bytes round the row up to
    // four.
    s.rows = {0, 1, 0, 0};
    return fixtures::BuildBmp(s);
}

std::vector<uint8_t> Pcx256()
{
    fixtures::PcxSpec s;
    s.lines = {{1, 2}, {3, 4}};
    return fixtures::BuildPcx(s);
}

// A flat grey 16x8 JPEG at quality 90.
std::vector<uint8_t> Jpeg()
{
    std::vector<uint32_t> pic(16 * 8, 0xFF808080u);
    std::vector<uint8_t> out;
    EXPECT_TRUE(EncodeJpeg(pic.data(), 16, 8, 16, 90, out));
    return out;
}

// 65536 bytes, read as a 256x256 raw picture; byte i is i % 128, and only the first byte is set by
// the caller.
std::vector<uint8_t> R8(uint8_t first)
{
    std::vector<uint8_t> r(65536);
    for (size_t i = 0; i < r.size(); ++i)
        r[i] = static_cast<uint8_t>(i % 128);
    r[0] = first;
    return r;
}

// A 4x4 container of zeroed blocks with FS70 1024, in DXT1, DXT3 or DXT5 as in the container
// tests.
std::vector<uint8_t> DxtBmp(SurfaceFormat f)
{
    TBmpDXT c;
    c.Width = 4;
    c.Height = 4;
    if (f == SurfaceFormat::Dxt5)
        c.SetDXT5();
    else
        c.SetDXT1(f == SurfaceFormat::Dxt1);
    c.FS70Value = 1024;
    c.Dados().assign(DxtLinearSize(f, 4, 4), 0);
    return c.Arquivo();
}

std::vector<uint8_t> Dds(SurfaceFormat f)
{
    return BuildDds(f, 4, 4, std::vector<uint8_t>(DxtLinearSize(f, 4, 4), 0));
}

}  // namespace

TEST(TextureNames, ExtensionsInAnyLetterCase)
{
    struct Case {
        const char* name;
        bool ok;
    } cases[] = {{"wing.bmp", true},   {"WING.BMP", true},  {"wing.Bmp", true}, {"tex.r8", true},
                 {"tex.R8", true},     {"a.jpeg", true},    {"a.JPG", true},     {"a.dds", true},
                 {"a.pcx", true},      {"x.0af", true},     {"x.24AF", true},    {"x.25af", false},
                 {"x.5Af", true},     {"wing.tga", false}, {"bmp", false},      {"a.bmp.old", true}};
    // By these cases, "af" extensions pass with a leading 0, 5 or 24 but not 25, a bare "bmp"
    // fails, and "a.bmp.old" passes.
    for (const auto& c : cases)
        EXPECT_EQ(IsTextureFileName(c.name), c.ok) << c.name;
    // Mixed case picks the same reader as either plain case.
    EXPECT_EQ(TextureReaderOf("Fuse_T.Dds"), TextureReader::Dds);
    EXPECT_EQ(TextureReaderOf("Wing.Pcx"), TextureReader::Pcx);
    EXPECT_EQ(TextureReaderOf("Photo.Jpeg"), TextureReader::Jpeg);
    EXPECT_EQ(TextureReaderOf("T0.Bmp"), TextureReader::Bmp);
}

// The reader chosen by the name, and what each reports.
TEST(ExtendedLoader, ReaderChoiceAndKinds)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t mode;
        bool ok;
        TextureFormatKind kind;
        bool alpha;
    } cases[] = {
        {"wing.bmp", Bmp24(), 0, true, kKind32Bit, false},
        {"wing.bmp", Bmp8(false), 0, true, kKind8Bit, false},
        {"wing.bmp", Bmp8(true), 0, true, kKind8BitAlpha, true},
        {"wing.bmp", Bmp16(0xF800, 0x07E0, 0x001F, true, {0xFFFF}), 0, true, kKind16Bit565, false},
        {"wing.bmp", Bmp16(0x0F00, 0x00F0, 0x000F, true, {0x1FFF}), 0, true, kKind16Bit4444, true},
        {"wing.bmp", Bmp16(0, 0, 0, false, {0x7FFF}), 0, true, kKind16Bit555, false},
        {"wing.bmp", Bmp32(false, 0, 7), 0, true, kKind32Bit, true},
        {"wing.bmp", Bmp32(false, 0, 7), -1, true, kKind32Bit, false},
        {"wing.bmp", Bmp32(true, 256, 7), 0, true, kKind32Bit, false},
        {"wing.bmp", Bmp32(true, 512, 7), 0, true, kKind32Bit, true},
        {"wing.bmp", Bmp32(true, 1024, 7), 0, true, kKind32Bit, true},
        {"wing.bmp", DxtBmp(SurfaceFormat::Dxt1), 0, true, kKindDxt1, true},
        {"wing.bmp", DxtBmp(SurfaceFormat::Dxt3), 0, true, kKindDxt3, true},
        {"wing.bmp", DxtBmp(SurfaceFormat::Dxt5), 0, true, kKindDxt5, true},
        {"wing.dds", Dds(SurfaceFormat::Dxt1), 0, true, kKindDxt1, true},
        {"wing.DDS", Dds(SurfaceFormat::Dxt5), 0, true, kKindDxt5, true},
        {"wing.dds.bmp", Dds(SurfaceFormat::Dxt3), 0, true, kKindDxt3, true},
        {"wing.dds", fixtures::BuildDds32(1, 1, {0x11223344}, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u), 0, true,
         kKind32Bit, true},
        {"wing.pcx", Pcx256(), 0, true, kKind8Bit, false},
        {"wing.jpg.pcx", Pcx256(), 0, true, kKind8Bit, false},
        {"wing.jpg", Jpeg(), 0, true, kKind32Bit, false},
        {"wing.JPEG", Jpeg(), 0, true, kKind32Bit, false},
        {"Wing.Bmp", Bmp24(), 0, true, kKind32Bit, false},
        {"Fuse.Dds", Dds(SurfaceFormat::Dxt5), 0, true, kKindDxt5, true},
        {"tex.r8", R8('B'), 0, true, kKind8Bit, false},
        {"tex.5af", R8(0), 0, true, kKind8Bit, false},
        {"tex.5af", Bmp24(), 0, true, kKind32Bit, false},
        // Refusals keep a kind too.
        {"wing.bmp", R8(0), 0, false, kKind32Bit, false},
        {"wing.pcx", Bmp24(), 0, false, kKind8Bit, false},
        {"wing.jpg", Bmp24(), 0, false, kKind32Bit, false},
        {"wing.dds", Bmp24(), 0, false, kKind32Bit, false},
        {"tex.r8", std::vector<uint8_t>(100, 1), 0, false, kKind8Bit, false},
    };
    // n numbers the cases in the trace, so a failure names its row.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(n++) + " " + c.name);
        CBitmapEstendido l;
        // Kind is set out of range beforehand, so each case shows that the load, refused ones
        // included, sets Kind itself.
        l.Kind = static_cast<TextureFormatKind>(99);
        // The name picks the reader: R8 bytes named .bmp, or a BMP named .pcx, .jpg or .dds, is
        // refused, while under .5af both raw bytes and a BMP load. Mode -1 turns off alpha for a
        // 32-bit file without FS70; with FS70, 256 turns alpha off, and 512 or 1024 keeps it.
        const Result r = l.CarregaDados(c.name, c.bytes, c.mode);
        EXPECT_EQ(r.ok, c.ok) << r.error;
        EXPECT_EQ(l.Kind, c.kind);
        // On a refusal, the message is not empty and no Bitmap is left.
        if (!c.ok) {
            EXPECT_FALSE(r.error.empty());
            EXPECT_EQ(l.Bitmap, nullptr);
            continue;
        }
        EXPECT_EQ(l.HasAlpha, c.alpha);
        ASSERT_NE(l.Bitmap, nullptr);
    }
}

TEST(ExtendedLoader, PixelConversions)
{
    CBitmapEstendido l;
    // 5-6-5 white is (248, 252, 248); 4-4-4-4 alpha from the top four bits.
    ASSERT_TRUE(l.CarregaDados("a.bmp", Bmp16(0xF800, 0x07E0, 0x001F, true, {0xFFFF}), 0));
    // 0xFFFF gives 31<<3 = 248 for red and blue and 63<<2 = 252 for green, with the low bits left
    // at zero.
    EXPECT_EQ(l.Bitmap->pixels32()[0], 0xFFF8FCF8u);
    // Each 4-bit field spreads to 8 bits by multiplying by 17: 0x0FFF is transparent white, 0x1000
    // has alpha 1*17 = 17, and 0xF123 gives 0xFF112233.
    ASSERT_TRUE(l.CarregaDados("a.bmp", Bmp16(0x0F00, 0x00F0, 0x000F, true, {0x0FFF, 0x1000, 0xF123}), 0));
    EXPECT_EQ(l.Bitmap->pixels32()[0], 0x00FFFFFFu);
    EXPECT_EQ(l.Bitmap->pixels32()[1] >> 24, 17u);
    EXPECT_EQ(l.Bitmap->pixels32()[2], 0xFF112233u);
    // 32 bits: alpha kept or opaque; a transparent pixel keeps its colour.
    ASSERT_TRUE(l.CarregaDados("a.bmp", Bmp32(true, 1024, 0), 0));
    EXPECT_EQ(l.Bitmap->pixels32()[0], 0x00C86432u);
    EXPECT_TRUE(l.HasFS70);
    EXPECT_EQ(l.FS70Value, 1024u);
    // FS70 256 makes the same pixel opaque and sets LoadMode to 1.
    ASSERT_TRUE(l.CarregaDados("a.bmp", Bmp32(true, 256, 0), 0));
    EXPECT_EQ(l.Bitmap->pixels32()[0], 0xFFC86432u);
    EXPECT_EQ(l.LoadMode, 1);
    // 8 bits with a fourth palette byte: every pixel takes its entry's fourth byte.
    ASSERT_TRUE(l.CarregaDados("a.bmp", Bmp8(true), 0));
    EXPECT_EQ(l.Bitmap->pixels32()[0], 0x00102030u);
    EXPECT_EQ(l.Bitmap->pixels32()[1], 0x80405060u);
    ASSERT_TRUE(l.CarregaDados("a.bmp", Bmp8(false), 0));
    EXPECT_EQ(l.Bitmap->pixels32()[0], 0xFF102030u);
    // Raw 8-bit: through the aircraft palette, the file's first row at the bottom.
    auto r8 = R8(0);
    // Byte 255*256+3 lies in the file's last row, which lands on top as pixel 3.
    r8[255 * 256 + 3] = 116;  // top row, x = 3
    ASSERT_TRUE(l.CarregaDados("t.r8", r8, 0));
    EXPECT_EQ(l.Bitmap->pixels32()[3], 0xFFFF0000u);
    // File byte 10 is 10 % 128 = 10 and lies in the bottom bitmap row, so that pixel shows palette
    // entry 10.
    EXPECT_EQ(l.Bitmap->pixels32()[255 * 256 + 10], AircraftPalettePixels()[10]);
    // A zero mask fails the load, and the picture held before does not stand in for it.
    ASSERT_TRUE(l.CarregaDados("a.bmp", Bmp24(), 0));
    EXPECT_FALSE(l.CarregaDados("a.bmp", Bmp16(0, 0x07E0, 0x001F, true, {1}), 0));
    EXPECT_EQ(l.Bitmap, nullptr);
}

// One loader, three files: a good one, a damaged one, another good one. Each load
// reports its own file only.
TEST(ExtendedLoader, NothingOfAnEarlierLoadSurvives)
{
    CBitmapEstendido l;
    // An FS70 value other than 512 or 1024 turns the alpha of a 32-bit file off.
    ASSERT_TRUE(l.CarregaDados("first.bmp", Bmp32(true, 256, 7), 0));
    EXPECT_TRUE(l.HasFS70);
    EXPECT_EQ(l.FS70Value, 256u);
    EXPECT_EQ(l.LoadMode, 1);
    // A good load also fills Dib, which the failed load must empty.
    ASSERT_FALSE(l.Dib.Empty());

    // Damaged: the bitmap reads, but a zero colour mask makes it unusable.
    const Result damaged = l.CarregaDados("second.bmp", Bmp16(0, 0x07E0, 0x001F, true, {1}), 0);
    EXPECT_FALSE(damaged);
    // The exact message is checked. Kind still reports this file's 5-6-5 kind, while Bitmap, Dib,
    // the FS70 fields and LoadMode are all cleared.
    EXPECT_EQ(damaged.error, "A colour mask of the bitmap is empty");
    EXPECT_EQ(l.Bitmap, nullptr);
    EXPECT_TRUE(l.Dib.Empty());
    EXPECT_EQ(l.Kind, kKind16Bit565);
    EXPECT_FALSE(l.HasFS70);
    EXPECT_EQ(l.FS70Value, 0u);
    EXPECT_EQ(l.LoadMode, 0);

    // Another good file, without an FS70 block: none of the first file's block, mode or
    // picture, and nothing of the damaged one.
    ASSERT_TRUE(l.CarregaDados("third.bmp", Bmp24(), 0));
    EXPECT_EQ(l.Kind, kKind32Bit);
    EXPECT_FALSE(l.HasFS70);
    EXPECT_EQ(l.FS70Value, 0u);
    EXPECT_EQ(l.LoadMode, 0);
    EXPECT_FALSE(l.HasAlpha);
    ASSERT_NE(l.Bitmap, nullptr);
    ASSERT_EQ(l.Bitmap->width(), 3);
    ASSERT_EQ(l.Bitmap->height(), 2);
    // A 24-bit file loads opaque, and each colour keeps its 0xRRGGBB value.
    const uint32_t want[6] = {0xFF010203u, 0xFF040506u, 0xFF070809u, 0xFF0A0B0Cu, 0xFF0D0E0Fu, 0xFF101112u};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(l.Bitmap->pixels32()[i], want[i]) << i;
    // Dib holds the file as read, still at 24 bits.
    EXPECT_EQ(l.Dib.GetWidth(), 3);
    EXPECT_EQ(l.Dib.GetBitDepth(), 24);
}

TEST(ExtendedLoader, FilesAndDxtRoundTrip)
{
    TempDir dir;
    CBitmapEstendido l;
    // A missing file fails, and so does a name without a texture extension.
    EXPECT_FALSE(l.Carrega(dir / "missing.bmp", 0));
    EXPECT_FALSE(l.Carrega(dir / "name.txt", 0));
    const int w = 8, h = 4;
    auto src = Surface::Create(SurfaceFormat::Argb32, w, h);
    // Rows 0-1 are red and rows 2-3 blue, so each 4x4 block holds just the two colours that DXT1's
    // two endpoints carry; the test expects them back bit for bit.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            src->pixels32()[y * w + x] = y < 2 ? 0xFFFF0000u : 0xFF0000FFu;
    for (bool topDown : {false, true})
        for (const char* name : {"t.bmp", "t.dds"}) {
            SCOPED_TRACE(std::string(name) + (topDown ? " top-down" : ""));
            CBitmapEstendido s;
            // Saved and loaded with the same row flag, each file must give the source back, both
            // in the container and in DDS.
            const Result saved = s.SalvaDXT(dir / name, kKindDxt1, w, h, *src, 512, topDown);
            ASSERT_TRUE(saved) << saved.error;
            CBitmapEstendido r;
            const Result loaded = r.Carrega(dir / name, 0, topDown);
            ASSERT_TRUE(loaded) << loaded.error;
            EXPECT_EQ(r.Kind, kKindDxt1);
            EXPECT_EQ(std::memcmp(r.Bitmap->bits(), src->bits(), w * h * 4), 0);
        }
    CBitmapEstendido s;
    // A width of 9 matches neither the 8-pixel source nor a multiple of 4, and the save is
    // refused.
    EXPECT_FALSE(s.SalvaDXT(dir / "x.bmp", kKindDxt1, w + 1, h, *src, 0));
}

// A JPEG decodes as Pillow decodes it (the same libjpeg, the same settings).
TEST(ExtendedLoaderOracle, JpegMatchesPillow)
{
    TempDir dir;
    // The odd sizes, 33x17, leave partial 8x8 and 16x16 JPEG blocks at the right and bottom edges.
    const int w = 33, h = 17;
    auto pic = fixtures::PhotoLikePicture(w, h);
    std::vector<uint8_t> jpeg;
    ASSERT_TRUE(EncodeJpeg(pic.data(), w, h, w, 85, jpeg));
    auto path = dir / "p.jpg";
    ASSERT_TRUE(fixtures::WriteFile(path, jpeg));
    CBitmapEstendido l;
    const Result loaded = l.Carrega(path, 0);
    ASSERT_TRUE(loaded) << loaded.error;
    fixtures::OracleImage img;
    std::string why;
    ASSERT_TRUE(fixtures::OracleDecode(fixtures::Oracle::Pillow, path, img, &why)) << why;
    int worst = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                // Compares the low three bytes of each pixel, its colour channels, and keeps the
                // largest difference; at most 1 is allowed.
                int a = (l.Bitmap->pixels32()[y * w + x] >> (8 * c)) & 0xFF, b = (img.Pixel(x, y) >> (8 * c)) & 0xFF;
                worst = std::max(worst, std::abs(a - b));
            }
    EXPECT_LE(worst, 1);
}

// A fully transparent pixel keeps its colour bit for bit: read from a 32-bit BMP, copied
// through a surface blit, written back as a 32-bit BMP.
TEST(ExtendedLoader, TransparentPixelSurvivesReadBlitAndWrite)
{
    const auto file = Bmp32(true, 1024, 0);
    CBitmapEstendido l;
    // Alpha 0 under FS70 1024 keeps alpha, so the pixel is fully transparent yet still carries
    // colour C86432.
    ASSERT_TRUE(l.CarregaDados("t.bmp", file, 0));
    auto surface = Surface::Create(SurfaceFormat::Argb32, l.Bitmap->width(), l.Bitmap->height());
    ASSERT_TRUE(surface->Blt(*l.Bitmap));
    const int w = surface->width(), h = surface->height();
    std::vector<uint8_t> rows(static_cast<size_t>(w) * h * 4);
    // Rows are copied in reverse, h-1-y, into the bottom-up order that a BMP stores.
    for (int y = 0; y < h; ++y)
        std::memcpy(rows.data() + static_cast<size_t>(h - 1 - y) * w * 4, surface->bits() + y * surface->pitch(), w * 4);
    TDIB out;
    out.SetFS70Value(1024);
    // With FS70 1024 and 32 bits, the written file must match the source in size and in its last
    // w*h*4 bytes, the pixels.
    ASSERT_TRUE(out.NovaImagem(w, h, 32, false, 0, nullptr, rows.data(), true));
    const auto written = out.WriteStream();
    ASSERT_EQ(written.size(), file.size());
    EXPECT_TRUE(std::equal(written.end() - w * h * 4, written.end(), file.end() - w * h * 4));
    // Pixels start at byte 74, after the FS70 block. The first pixel, 0x00C86432, is stored as 32
    // 64 C8 00, so byte 74 is 0x32 and byte 77, its alpha, is 0.
    EXPECT_EQ(written[74], 0x32);
    EXPECT_EQ(written[77], 0x00);
}
