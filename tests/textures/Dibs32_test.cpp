/*
 * Tests TDIB, the BMP reader and writer, covering the 20-byte FS70 block, the byte layout of the
 * three written kinds, save failures, and each header kind and bit depth the reader takes. The
 * reader cases also cover the FS70 block, gaps before the pixels, top-down rows, palette bounds
 * and refusal of damaged files. Input files are built from BmpSpec by fixtures::BuildBmp and
 * loaded through Load. Written pictures are checked byte for byte or read back again, and the last
 * tests compare them with Pillow and ImageMagick decodes.
 */
#include "textures/Dibs32.h"

#include "fixtures/BmpHeaderCheck.h"
#include "fixtures/ImageFixtures.h"
#include "fixtures/ImageOracle.h"
#include "platform/ByteIO.h"
#include "support/TempDir.h"

#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>

using fixtures::BmpSpec;
using fixtures::BuildBmp;
using fixtures::U32At;

namespace {

// Uses EXPECT rather than ASSERT, so a failed load is reported but the test goes on with whatever
// state the TDIB is left in.
TDIB Load(const std::vector<uint8_t>& bytes)
{
    TDIB d;
    const Result r = d.LoadFromMemory(bytes);
    EXPECT_TRUE(r) << r.error;
    return d;
}

}  // namespace

TEST(DibFS70, BlockLayout)
{
    // The block is the "FS70" tag, four zero bytes, the value little-endian at offset 8, then 0,
    // 0, 8, 0 and four zero bytes. A fresh TDIB holds the block for value 0.
    auto b = MakeFS70Block(0x01020304);
    const uint8_t expect[20] = {'F', 'S', '7', '0', 0, 0, 0, 0, 4, 3, 2, 1, 0, 0, 8, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(b.data(), expect, 20), 0);
    TDIB fresh;
    EXPECT_EQ(fresh.FS70Block, MakeFS70Block(0));
}

// The three written layouts, byte for byte.
TEST(DibWrite, ThirtyTwoBitWithBlockHasOffset74)
{
    // 256 * 256 * 4 = 262144 pixel bytes; the offset 74 is a 14-byte file header, a 40-byte info
    // header and the 20-byte block.
    std::vector<uint8_t> rows(256 * 256 * 4, 0x5A);
    TDIB d;
    d.SetFS70Value(1024);
    // The last argument asks for the FS70 block, whose value comes from the earlier
    // SetFS70Value(1024) and lands at offset 54.
    ASSERT_TRUE(d.NovaImagem(256, 256, 32, false, 0, nullptr, rows.data(), true));
    auto f = d.WriteStream();
    ASSERT_EQ(f.size(), 74u + 262144u);
    fixtures::ExpectBmpHeaders(f, {.fileSize = 74 + 262144,
                                   .pixelOffset = 74,
                                   .width = 256,
                                   .height = 256,
                                   .bitsPerPixel = 32,
                                   .compression = 0,
                                   .imageSize = 262144});
    auto block = MakeFS70Block(1024);
    EXPECT_EQ(std::memcmp(f.data() + 54, block.data(), 20), 0);
    EXPECT_EQ(f[74], 0x5A);
}

TEST(DibWrite, EightBitPaletteHasOffset1078AndSwapsRedBlue)
{
    // The caller's table is R, G, B, A per entry, and the file must hold B, G, R, A, so entry 0 is
    // written as 30, 20, 10, 40.
    std::vector<uint8_t> table(256 * 4, 0);
    table[0] = 10;
    table[1] = 20;
    table[2] = 30;
    table[3] = 40;  // given as R, G, B, A
    // Three 8-bit pixels pad to a 4-byte row, two rows give 8 bytes, and the offset is 54 + 256 *
    // 4 = 1078.
    std::vector<uint8_t> rows(4 * 2, 7);
    TDIB d;
    ASSERT_TRUE(d.NovaImagem(3, 2, 8, false, 256, table.data(), rows.data(), false));
    auto f = d.WriteStream();
    EXPECT_EQ(U32At(f, 10), 1078u);
    EXPECT_EQ(U32At(f, 2), 1078u + 8u);
    EXPECT_EQ(U32At(f, 46), 256u);  // colours used
    EXPECT_EQ(U32At(f, 50), 256u);  // colours important
    EXPECT_EQ(f[54], 30);
    EXPECT_EQ(f[55], 20);
    EXPECT_EQ(f[56], 10);
    EXPECT_EQ(f[57], 40);
}

TEST(DibWrite, SixteenBitBitFieldsHasOffset66)
{
    ByteWriter masks;
    masks.u32(0xF800);
    masks.u32(0x07E0);
    masks.u32(0x001F);
    std::vector<uint8_t> rows(4 * 1, 0xFF);
    TDIB d;
    // The three 4-byte masks follow the 40-byte header, so the pixels start at 54 + 12 = 66, and
    // compression 3 at offset 30 marks bit fields.
    ASSERT_TRUE(d.NovaImagem(2, 1, 16, true, 3, masks.buffer().data(), rows.data(), false));
    auto f = d.WriteStream();
    EXPECT_EQ(U32At(f, 10), 66u);
    EXPECT_EQ(U32At(f, 30), 3u);
    EXPECT_EQ(U32At(f, 54), 0xF800u);
    EXPECT_EQ(U32At(f, 58), 0x07E0u);
    EXPECT_EQ(U32At(f, 62), 0x001Fu);
    // Reading it back gives the same file.
    TDIB back = Load(f);
    EXPECT_TRUE(back.BitFields);
    EXPECT_EQ(back.Mask(1), 0x07E0u);
    // A read-back must give the exact same bytes, masks and bit-fields flag included.
    EXPECT_EQ(back.WriteStream(), f);
}

TEST(DibWrite, EmptyPictureWritesNothingAndFails)
{
    TempDir dir;
    TDIB d;
    // An empty TDIB writes zero bytes, and saving it fails without creating the file.
    EXPECT_TRUE(d.WriteStream().empty());
    EXPECT_FALSE(d.SaveToFile(dir / "x.bmp"));
    EXPECT_FALSE(std::filesystem::exists(dir / "x.bmp"));
}

TEST(DibWrite, FailedSaveKeepsTheOldFile)
{
    TempDir dir;
    auto path = dir / "tex.bmp";
    ASSERT_TRUE(fixtures::WriteFile(path, {'o', 'l', 'd'}));
    std::vector<uint8_t> rows(4, 1);
    TDIB d;
    ASSERT_TRUE(d.NovaImagem(1, 1, 32, false, 0, nullptr, rows.data(), true));
    // The simulated failure is a switch that stays set, so it is cleared before the next save; the
    // failed save must leave the old three bytes in place.
    SimulateWriteFailureForTests(true);
    EXPECT_FALSE(d.SaveToFile(path));
    SimulateWriteFailureForTests(false);
    std::vector<uint8_t> now;
    ASSERT_TRUE(ReadWholeFile(path, now));
    EXPECT_EQ(now, (std::vector<uint8_t>{'o', 'l', 'd'}));
    ASSERT_TRUE(d.SaveToFile(path));
    ASSERT_TRUE(ReadWholeFile(path, now));
    // Once the switch is off, the same TDIB's save replaces the old file with exactly
    // WriteStream's bytes.
    EXPECT_EQ(now, d.WriteStream());
}

// Every header kind the reader takes.
TEST(DibRead, HeaderKinds)
{
    // A core header of 8 bits reads with a 256-entry 4-byte colour table.
    BmpSpec core;
    core.headerSize = 12;
    core.width = 2;
    core.height = 1;
    core.bpp = 8;
    for (int i = 0; i < 256; ++i)
        core.palette.push_back(static_cast<uint32_t>(i) | (static_cast<uint32_t>(255 - i) << 16));
    core.rows = {5, 250, 0, 0};
    TDIB c = Load(BuildBmp(core));
    EXPECT_EQ(c.GetColorTableSize(), 256);
    EXPECT_EQ(c.ColorEntry(5), 0x00FA0005u);
    auto px = c.ToBgra32();
    // ToBgra32 sets alpha to 0xFF for palette pixels, even though the table entries hold 0 there.
    EXPECT_EQ(px[0], 0xFFFA0005u);
    EXPECT_EQ(px[1], 0xFF0500FAu);
    // Widened header in the stored picture: size 40, compression 0, colours used 256.
    auto f = c.WriteStream();
    EXPECT_EQ(U32At(f, 14), 40u);
    EXPECT_EQ(U32At(f, 46), 256u);
    // 14 + 40 + 1024 = 1078: the core header is stored as a 40-byte header with a 256-entry,
    // 4-byte table.
    EXPECT_EQ(U32At(f, 10), 14u + 40u + 1024u);

    // 1, 4, 24 and 32 bits with the 40-byte header.
    BmpSpec mono;
    mono.width = 9;
    mono.height = 1;
    mono.bpp = 1;
    mono.palette = {0x00000000, 0x00FFFFFF};
    // Nine 1-bit pixels take 2 bytes, padded to 4; 0x80 sets the first pixel of each byte, so
    // pixels 0 and 8 use entry 1, white.
    mono.rows = {0x80, 0x80, 0, 0};  // pixels 0 and 8 set
    auto m = Load(BuildBmp(mono)).ToBgra32();
    EXPECT_EQ(m[0], 0xFFFFFFFFu);
    EXPECT_EQ(m[1], 0xFF000000u);
    EXPECT_EQ(m[8], 0xFFFFFFFFu);

    BmpSpec four;
    four.width = 3;
    four.height = 1;
    four.bpp = 4;
    for (int i = 0; i < 16; ++i)
        four.palette.push_back(static_cast<uint32_t>(i * 16));
    // The high nibble is the left pixel: 0x12 gives indices 1 and 2, and 0xF0 gives 15; entry i is
    // i * 16 in the blue byte.
    four.rows = {0x12, 0xF0, 0, 0};
    auto p4 = Load(BuildBmp(four)).ToBgra32();
    EXPECT_EQ(p4[0], 0xFF000010u);
    EXPECT_EQ(p4[1], 0xFF000020u);
    EXPECT_EQ(p4[2], 0xFF0000F0u);

    // 24 bits, 3 pixels wide: rows padded to 12 bytes.
    BmpSpec rgb;
    rgb.width = 3;
    rgb.height = 2;
    rgb.bpp = 24;
    std::vector<uint32_t> pic = {0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F, 0x101112};
    rgb.rows = fixtures::RowsFromPicture(pic, 3, 2, 24);
    auto p24 = Load(BuildBmp(rgb)).ToBgra32();
    for (size_t i = 0; i < pic.size(); ++i)
        EXPECT_EQ(p24[i], pic[i] | 0xFF000000u);

    // 16 bits with bit fields 5-6-5 and without (5-5-5).
    BmpSpec bf;
    bf.width = 1;
    bf.height = 1;
    bf.bpp = 16;
    bf.compression = 3;
    bf.masks = {0xF800, 0x07E0, 0x001F};
    // 0xFFFF in 5-6-5 is 31, 63, 31; the expected 0xF8, 0xFC, 0xF8 means each field is shifted up
    // without its top bits repeated into the low bits.
    bf.rows = {0xFF, 0xFF, 0, 0};
    TDIB b16 = Load(BuildBmp(bf));
    EXPECT_TRUE(b16.BitFields);
    EXPECT_EQ(b16.ToBgra32()[0], 0xFFF8FCF8u);
    bf.compression = 0;
    // Little-endian 0x7C00 has only the five red bits set in 5-5-5, which gives red 0xF8.
    bf.rows = {0x00, 0x7C, 0, 0};  // pure red in 5-5-5
    EXPECT_EQ(Load(BuildBmp(bf)).ToBgra32()[0], 0xFFF80000u);
}

TEST(DibRead, FS70BlockFoundBeforeThePixels)
{
    BmpSpec s;
    s.width = 1;
    s.height = 1;
    s.bpp = 32;
    s.fs70 = true;
    s.fs70Value = 512;
    s.rows = {1, 2, 3, 4};
    TDIB d = Load(BuildBmp(s));
    EXPECT_TRUE(d.HasFS70);
    EXPECT_EQ(d.FS70Value(), 512u);
    // The file's own block bytes are kept (20 at offset 4, as real files have).
    EXPECT_EQ(d.FS70Block[4], 20);
    EXPECT_EQ(d.GetBits()[0], 1);
    // Without the block.
    s.fs70 = false;
    TDIB n = Load(BuildBmp(s));
    EXPECT_FALSE(n.HasFS70);
    // Without a block in the file, the TDIB holds the value-0 block, the same as a fresh one.
    EXPECT_EQ(n.FS70Block, MakeFS70Block(0));
}

TEST(DibRead, PaddingBeforePixelsIsSkipped)
{
    BmpSpec s;
    s.width = 2;
    s.height = 1;
    s.bpp = 8;
    s.palette = std::vector<uint32_t>(256, 0x00102030);
    // Eight spare bytes sit between the colour table and the pixels, and the reader must start at
    // the file's pixel offset.
    s.gap = 8;
    s.rows = {9, 9, 0, 0};
    TDIB d = Load(BuildBmp(s));
    EXPECT_EQ(d.GetBits()[0], 9);
    EXPECT_EQ(d.GetColorTableSize(), 256);
    // The stored picture holds no padding: written back, the pixels follow the table.
    EXPECT_EQ(U32At(d.WriteStream(), 10), 1078u);
}

TEST(DibRead, TopDownFileReadsTheRightWayUp)
{
    std::vector<uint32_t> pic = {0x00AA0000, 0x0000BB00};  // 1 x 2: top red-ish, bottom green-ish
    BmpSpec s;
    s.width = 1;
    s.height = 2;
    s.bpp = 32;
    s.topDown = true;
    // Rows are stored as B, G, R, A, top row first; ToBgra32 also returns the top row first,
    // giving 0x00AA0000 and then 0x0000BB00 in the low 24 bits.
    s.rows = {0x00, 0x00, 0xAA, 0x00, 0x00, 0xBB, 0x00, 0x00};  // top row first
    auto px = Load(BuildBmp(s)).ToBgra32();
    EXPECT_EQ(px[0] & 0xFFFFFF, pic[0]);
    EXPECT_EQ(px[1] & 0xFFFFFF, pic[1]);
}

TEST(DibRead, PaletteBeyondTheTableReadsZero)
{
    BmpSpec s;
    s.width = 4;
    s.height = 1;
    s.bpp = 8;
    s.colorsUsed = 2;
    s.palette = {0x80112233, 0x80445566};
    // The FS70 block follows the two-entry table, so entries 2 and up must not be read from its
    // bytes.
    s.fs70 = true;  // bytes behind the table that a careless reader would take
    s.rows = {0, 1, 2, 200};
    TDIB d = Load(BuildBmp(s));
    EXPECT_EQ(d.GetColorTableSize(), 2);
    // Entries keep their stored fourth byte, here 0x80, and any index outside the table, negative
    // included, reads 0.
    EXPECT_EQ(d.ColorEntry(1), 0x80445566u);
    EXPECT_EQ(d.ColorEntry(2), 0u);
    EXPECT_EQ(d.ColorEntry(200), 0u);
    EXPECT_EQ(d.ColorEntry(-1), 0u);
    // A colours-used count beyond the depth is bounded by it.
    BmpSpec big;
    big.width = 1;
    big.height = 1;
    big.bpp = 4;
    big.colorsUsed = 1000;
    big.palette = std::vector<uint32_t>(16, 0x00010101);
    // 4 bits allow 2^4 = 16 entries, so a colours-used count of 1000 is cut to 16.
    EXPECT_EQ(Load(BuildBmp(big)).GetColorTableSize(), 16);
}

// Damaged and unsupported files: each is refused with a reason, and a picture already
// held stays as it was.
TEST(DibRead, RefusesDamagedFiles)
{
    BmpSpec good;
    good.width = 2;
    good.height = 2;
    good.bpp = 24;
    auto ok = BuildBmp(good);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    auto with = [&](const char* name, auto change) {
        BmpSpec s = good;
        change(s);
        cases.push_back({name, BuildBmp(s)});
    };
    with("not BM", [](BmpSpec& s) { s.type1 = 'X'; });
    with("OS/2 Huffman 1D", [](BmpSpec& s) { s.headerSize = 64; s.bpp = 1; s.compression = 3; });
    with("RLE8 at 24 bits", [](BmpSpec& s) { s.compression = 1; });
    // The RLE8 run of 3 pixels overflows the 2-pixel row.
    with("RLE8 run past the row", [](BmpSpec& s) {
        s.bpp = 8;
        s.compression = 1;
        s.palette.assign(256, 0);
        s.rows = {3, 1, 0, 1};
    });
    with("JPEG compression", [](BmpSpec& s) { s.compression = 4; });
    with("bit fields at 24 bits", [](BmpSpec& s) { s.compression = 3; });
    with("2 bits per pixel", [](BmpSpec& s) { s.bpp = 2; });
    with("width 0", [](BmpSpec& s) { s.width = 0; s.rows = {0}; });
    with("width 16385", [](BmpSpec& s) { s.width = 16385; s.rows = {0}; });
    with("height 100000", [](BmpSpec& s) { s.height = 100000; s.rows = {0}; });
    with("negative width", [](BmpSpec& s) { s.width = -5; s.rows = {0}; });
    // Neither side exceeds the 16384 used here, one below the 16385 case, so this case tests the
    // combined size of 16384 * 16384 * 4 bytes.
    with("huge both", [](BmpSpec& s) { s.width = 16384; s.height = 16384; s.bpp = 32; s.rows = {0}; });
    cases.push_back({"truncated rows", std::vector<uint8_t>(ok.begin(), ok.end() - 1)});
    // 20 bytes is the file header plus 6 bytes of the info header.
    cases.push_back({"header only", std::vector<uint8_t>(ok.begin(), ok.begin() + 20)});
    auto badOffset = ok;
    // Byte 10 is the low byte of the pixel offset; 10 points inside the 14-byte file header.
    badOffset[10] = 10;  // pixel offset inside the file header
    cases.push_back({"offset 10", badOffset});
    auto pastEnd = ok;
    // Byte 12 is the offset's third byte, so 0x10 adds 0x100000 to it, far beyond this small file.
    pastEnd[12] = 0x10;  // offset far beyond the end
    cases.push_back({"offset past the end", pastEnd});

    TDIB held = Load(ok);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = held.LoadFromMemory(c.bytes);
        EXPECT_FALSE(r);
        EXPECT_FALSE(r.error.empty());
        // Each failed load must leave the 2 x 2 picture already held.
        EXPECT_EQ(held.GetWidth(), 2);
    }
    TDIB d;
    const Result r = d.LoadFromMemory(cases[0].bytes);
    ASSERT_FALSE(r);
    // A fresh TDIB gets this exact reason for a file whose type is not BM.
    EXPECT_EQ(r.error, "Invalid bitmap");
}

TEST(DibRead, MissingFileFails)
{
    TempDir dir;
    TDIB d;
    const Result r = d.LoadFromFile(dir / "none.bmp");
    EXPECT_FALSE(r);
    EXPECT_FALSE(r.error.empty());
}

// Our files opened by Pillow and ImageMagick show the pixels we wrote.
TEST(DibOracle, WrittenFilesDecodeIndependently)
{
    TempDir dir;
    const int w = 5, h = 3;
    auto pic = fixtures::NoisePicture(w, h, 5);

    // 32-bit with the FS70 block (colour channels; the fourth byte is ours).
    TDIB d32;
    auto rows32 = fixtures::RowsFromPicture(pic, w, h, 32);
    ASSERT_TRUE(d32.NovaImagem(w, h, 32, false, 0, nullptr, rows32.data(), true));
    ASSERT_TRUE(d32.SaveToFile(dir / "p32.bmp"));
    // 8-bit with a palette.
    std::vector<uint8_t> table(256 * 4);
    for (int i = 0; i < 256; ++i) {
        table[i * 4] = static_cast<uint8_t>(i);
        table[i * 4 + 1] = static_cast<uint8_t>(255 - i);
        table[i * 4 + 2] = static_cast<uint8_t>(i * 7);
        table[i * 4 + 3] = 0;
    }
    std::vector<uint8_t> rows8(fixtures::BmpRowBytes(w, 8) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            rows8[(h - 1 - y) * fixtures::BmpRowBytes(w, 8) + x] = static_cast<uint8_t>(pic[y * w + x]);
    TDIB d8;
    ASSERT_TRUE(d8.NovaImagem(w, h, 8, false, 256, table.data(), rows8.data(), false));
    ASSERT_TRUE(d8.SaveToFile(dir / "p8.bmp"));
    // 16-bit 5-6-5 with bit fields.
    ByteWriter masks;
    masks.u32(0xF800);
    masks.u32(0x07E0);
    masks.u32(0x001F);
    std::vector<uint8_t> rows16(fixtures::BmpRowBytes(w, 16) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The low 16 bits of each noise value are taken as a 5-6-5 pixel and stored
            // little-endian.
            uint16_t v = static_cast<uint16_t>(pic[y * w + x]);
            rows16[(h - 1 - y) * fixtures::BmpRowBytes(w, 16) + 2 * x] = static_cast<uint8_t>(v);
            rows16[(h - 1 - y) * fixtures::BmpRowBytes(w, 16) + 2 * x + 1] = static_cast<uint8_t>(v >> 8);
        }
    TDIB d16;
    ASSERT_TRUE(d16.NovaImagem(w, h, 16, true, 3, masks.buffer().data(), rows16.data(), false));
    ASSERT_TRUE(d16.SaveToFile(dir / "p16.bmp"));

    for (auto oracle : {fixtures::Oracle::Pillow, fixtures::Oracle::ImageMagick}) {
        SCOPED_TRACE(fixtures::OracleName(oracle));
        std::vector<fixtures::OracleImage> decoded;
        std::vector<std::string> whyNot;
        std::string error;
        ASSERT_TRUE(fixtures::OracleDecodeAll(oracle, {dir / "p32.bmp", dir / "p8.bmp", dir / "p16.bmp"}, decoded,
                                              whyNot, &error))
            << error;
        const fixtures::OracleImage* img = &decoded[0];
        // A width of 0 means that file did not decode, and whyNot holds the decoder's reason.
        ASSERT_GT(img->width, 0) << whyNot[0];
        ASSERT_EQ(img->width, w);
        ASSERT_EQ(img->height, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                EXPECT_EQ(img->Pixel(x, y) & 0xFFFFFF, pic[y * w + x] & 0xFFFFFF);

        img = &decoded[1];
        ASSERT_GT(img->width, 0) << whyNot[1];
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t i = static_cast<uint8_t>(pic[y * w + x]);
                // The table was given as R, G, B, so byte 2 is blue, byte 1 is green and byte 0 is
                // red in the expected 0xRRGGBB value.
                uint32_t expect = static_cast<uint32_t>(table[i * 4 + 2]) | (table[i * 4 + 1] << 8) |
                                  (static_cast<uint32_t>(table[i * 4]) << 16);
                EXPECT_EQ(img->Pixel(x, y) & 0xFFFFFF, expect);
            }

        // 16 bits: the independent decoders widen 5 and 6 bits differently; the top
        // bits agree.
        img = &decoded[2];
        ASSERT_GT(img->width, 0) << whyNot[2];
        auto ours = d16.ToBgra32();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                EXPECT_EQ(img->Pixel(x, y) & 0xF8FCF8, ours[y * w + x] & 0xF8FCF8);
    }
}

// A file written by Pillow reads with its pixels.
TEST(DibOracle, ReadsFilesOfAnotherWriter)
{
    TempDir dir;
    auto path = dir / "pil.bmp";
    const std::string script =
        "import sys\n"
        "from PIL import Image\n"
        "im = Image.new('RGB', (3, 2))\n"
        "im.putdata([(255,0,0),(0,255,0),(0,0,255),(10,20,30),(40,50,60),(70,80,90)])\n"
        "im.save(sys.argv[1])\n";
    std::string why;
    ASSERT_TRUE(fixtures::RunPython(script, {path.string()}, &why)) << why;
    TDIB d;
    const Result r = d.LoadFromFile(path);
    ASSERT_TRUE(r) << r.error;
    auto px = d.ToBgra32();
    // Pillow writes these colours as 24-bit rows, and the reader adds alpha 0xFF; for example,
    // (10, 20, 30) reads as 0xFF0A141E.
    const uint32_t expect[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF0A141E, 0xFF28323C, 0xFF46505A};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(px[i], expect[i]) << i;
}
