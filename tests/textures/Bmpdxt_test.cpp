/*
 * Tests the DXT texture container, a BMP-shaped file whose 74-byte header carries a DXT FourCC and
 * an FS70 block ahead of raw DXT blocks. WriteDxtTexture writes it, ReadDxtBmp parses it, and
 * TBmpDXT builds it directly. The helpers turn pixel vectors into Argb32 surfaces, read files back
 * and assemble containers from given data, so each test can compare exact bytes or decoded pixels.
 * The bool given to both reader and writer picks the row order, and the tests check both orders
 * against a whole-picture decode and against Pillow. Other tests cover damaged headers, truncated
 * files, a simulated write failure, and a .dds extension that skips the container.
 */
#include "textures/Bmpdxt.h"

#include "fixtures/BmpHeaderCheck.h"
#include "fixtures/ImageFixtures.h"
#include "fixtures/ImageOracle.h"
#include "support/TempDir.h"
#include "textures/Dds.h"

#include <cstring>
#include <gtest/gtest.h>

using fixtures::U32At;

namespace {

// Copies pic.size() pixels in one run from the surface's first byte, so pic is expected to hold
// w*h pixels, row after row.
std::unique_ptr<Surface> SurfaceOf(const std::vector<uint32_t>& pic, int w, int h)
{
    auto s = Surface::Create(SurfaceFormat::Argb32, w, h);
    std::memcpy(s->bits(), pic.data(), pic.size() * 4);
    return s;
}

// A read failure is only an expectation failure, so the test goes on with the vector as
// ReadWholeFile left it; callers assert on the size where it matters.
std::vector<uint8_t> Slurp(const std::filesystem::path& p)
{
    std::vector<uint8_t> b;
    const Result read = ReadWholeFile(p, b);
    EXPECT_TRUE(read) << read.error;
    return b;
}

// A container around given data, header fields as the writer sets them.
std::vector<uint8_t> Container(int w, int h, SurfaceFormat f, const std::vector<uint8_t>& data, uint32_t fs70)
{
    TBmpDXT c;
    c.Width = w;
    c.Height = h;
    // Dxt5 goes through SetDXT5, and every other format goes through SetDXT1, with true only for
    // Dxt1; that false case is how these tests ask for Dxt3.
    if (f == SurfaceFormat::Dxt5)
        c.SetDXT5();
    else
        c.SetDXT1(f == SurfaceFormat::Dxt1);
    c.FS70Value = fs70;
    c.Dados() = data;
    return c.Arquivo();
}

}  // namespace

// A 256x256 DXT1 picture is 64x64 blocks of 8 bytes, 32768 bytes, behind 74 header bytes: the
// usual 54 of a BMP plus 20 for the FS70 block.
TEST(DxtBmpWrite, Dxt1ContainerBytes)
{
    TempDir dir;
    auto src = SurfaceOf(fixtures::LiveryLikePicture(256, 256), 256, 256);
    auto path = dir / "tex.bmp";
    const Result written = WriteDxtTexture(path, kKindDxt1, *src, 512, false);
    ASSERT_TRUE(written) << written.error;
    auto f = Slurp(path);
    ASSERT_EQ(f.size(), 74u + 32768u);
    fixtures::ExpectBmpHeaders(f, {.fileSize = 74 + 32768,
                                   .pixelOffset = 74,
                                   .width = 256,
                                   .height = 256,
                                   .bitsPerPixel = 16,
                                   .compression = fixtures::FourCCValue("DXT1"),
                                   .imageSize = 32768});
    // Bytes 54 to 73 hold the tag, the word 20, the 512 passed to the writer, and eight zero
    // bytes.
    EXPECT_EQ(std::memcmp(f.data() + 54, "FS70", 4), 0);
    EXPECT_EQ(U32At(f, 58), 20u);
    EXPECT_EQ(U32At(f, 62), 512u);
    for (size_t off = 66; off < 74; ++off)
        EXPECT_EQ(f[off], 0);
}

TEST(DxtBmpWrite, FS70ValuesPerKind)
{
    TempDir dir;
    auto src = SurfaceOf(fixtures::NoisePicture(8, 8), 8, 8);
    struct Case {
        TextureFormatKind kind;
        const char* fourcc;
        uint32_t written;
        size_t dataSize;
    } cases[] = {{kKindDxt1, "DXT1", 777, 32}, {kKindDxt3, "DXT3", 777, 64}, {kKindDxt5, "DXT5", 0, 64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fourcc);
        auto path = dir / (std::string(c.fourcc) + ".bmp");
        ASSERT_TRUE(WriteDxtTexture(path, c.kind, *src, 777, true));
        auto f = Slurp(path);
        // Offset 30 is the header's compression field, which holds the FourCC, and offset 34 is
        // its image size.
        EXPECT_EQ(std::memcmp(f.data() + 30, c.fourcc, 4), 0);
        EXPECT_EQ(U32At(f, 62), c.written);
        EXPECT_EQ(U32At(f, 34), c.dataSize);
        DxtPicture p;
        // Reading back top-down must report the kind and FS70 value that were written, with
        // hasFS70 set.
        ASSERT_TRUE(ReadDxtBmp(f, true, p));
        EXPECT_EQ(p.kind, c.kind);
        EXPECT_EQ(p.fs70Value, c.written);
        EXPECT_TRUE(p.hasFS70);
    }
    // The writer refuses a 32-bit kind, which has no DXT form, and gives a message.
    const Result refused = WriteDxtTexture(dir / "x.bmp", kKind32Bit, *src, 0, true);
    EXPECT_FALSE(refused);
    EXPECT_FALSE(refused.error.empty());
}

// The DDS branch is chosen by the extension in any case; its rows are never mirrored.
TEST(DxtBmpWrite, DdsByExtension)
{
    TempDir dir;
    const int w = 8, h = 8;
    auto pic = fixtures::LiveryLikePicture(w, h);
    auto src = SurfaceOf(pic, w, h);
    for (const char* name : {"a.dds", "b.DDS", "c.Dds"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(WriteDxtTexture(dir / name, kKindDxt5, *src, 0, false));
        auto f = Slurp(dir / name);
        ASSERT_EQ(f.size(), 128u + 64u);
        EXPECT_EQ(std::memcmp(f.data(), "DDS ", 4), 0);
        DxtPicture p;
        ASSERT_TRUE(ReadDds(f, p));
        auto direct = Surface::Create(SurfaceFormat::Dxt5, w, h);
        ASSERT_TRUE(direct->Blt(*src));
        // Comparing with a direct Dxt5 blit of the same source checks the payload byte for byte,
        // whatever the letter case of the extension.
        EXPECT_EQ(std::memcmp(f.data() + 128, direct->bits(), 64), 0);
    }
}

// Row order: the container is bottom-up for older models, top-down for the newer ones.
// Read and written back, each keeps its row order.
TEST(DxtBmpRows, FlipForOlderModelsOnly)
{
    const int w = 8, h = 8;
    // Top half red, bottom half blue: exact in every DXT format.
    std::vector<uint32_t> pic(w * h);
    // The colour change falls on row 4, a block boundary, so each 4x4 block holds a single colour.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pic[y * w + x] = y < 4 ? 0xFFFF0000u : 0xFF0000FFu;
    auto src = SurfaceOf(pic, w, h);
    auto blocks = Surface::Create(SurfaceFormat::Dxt3, w, h);
    ASSERT_TRUE(blocks->Blt(*src));
    std::vector<uint8_t> data(blocks->bits(), blocks->bits() + blocks->linearSize());
    // The data is encoded from a surface with red on top, so the container's first block row is
    // red.
    auto file = Container(w, h, SurfaceFormat::Dxt3, data, 1024);

    DxtPicture older, newer;
    // Read as an older model (false), the data's first block row goes to the bottom, so pixel 0 is
    // blue; read top-down (true), it stays on top as red.
    ASSERT_TRUE(ReadDxtBmp(file, false, older));
    ASSERT_TRUE(ReadDxtBmp(file, true, newer));
    EXPECT_EQ(newer.bitmap->pixels32()[0], 0xFFFF0000u);
    EXPECT_EQ(older.bitmap->pixels32()[0], 0xFF0000FFu);

    TempDir dir;
    for (bool topDown : {false, true}) {
        SCOPED_TRACE(topDown);
        DxtPicture& p = topDown ? newer : older;
        auto path = dir / (topDown ? "new.bmp" : "old.bmp");
        // Each picture is written with the flag it was read with, so the two flips cancel and
        // everything after byte 74 must equal the original blocks.
        ASSERT_TRUE(WriteDxtTexture(path, kKindDxt3, *p.bitmap, 1024, topDown));
        auto again = Slurp(path);
        EXPECT_EQ(std::vector<uint8_t>(again.begin() + 74, again.end()), data);
    }
}

// The container's payload behind a DDS header decodes with Pillow to our picture,
// flipped for the older models.
TEST(DxtBmpOracle, PayloadDecodesIndependently)
{
    TempDir dir;
    const int w = 16, h = 8;
    auto src = SurfaceOf(fixtures::PhotoLikePicture(w, h), w, h);
    const TextureFormatKind kinds[] = {kKindDxt1, kKindDxt3, kKindDxt5};
    std::vector<DxtPicture> ours(std::size(kinds));
    std::vector<std::filesystem::path> dds;
    for (size_t i = 0; i < std::size(kinds); ++i) {
        SCOPED_TRACE(kinds[i]);
        auto path = dir / "t.bmp";
        // Written and read back bottom-up, ours[i] has the source's orientation, while the payload
        // holds its rows in reverse.
        ASSERT_TRUE(WriteDxtTexture(path, kinds[i], *src, 0, false));
        auto file = Slurp(path);
        ASSERT_TRUE(ReadDxtBmp(file, false, ours[i]));
        dds.push_back(dir / ("t" + std::to_string(i) + ".dds"));
        // BuildDds wraps the payload, everything after byte 74, in a DDS header of the matching
        // format.
        ASSERT_TRUE(fixtures::WriteFile(dds.back(), BuildDds(DxtFormatOfKind(kinds[i]), w, h,
                                                             std::span<const uint8_t>(file.data() + 74,
                                                                                      file.size() - 74))));
    }
    std::vector<fixtures::OracleImage> decoded;
    std::vector<std::string> whyNot;
    std::string error;
    // One oracle call decodes all three files; whyNot[i] explains any entry left with zero width.
    ASSERT_TRUE(fixtures::OracleDecodeAll(fixtures::Oracle::Pillow, dds, decoded, whyNot, &error)) << error;
    for (size_t i = 0; i < std::size(kinds); ++i) {
        SCOPED_TRACE(kinds[i]);
        const fixtures::OracleImage& img = decoded[i];
        ASSERT_GT(img.width, 0) << whyNot[i];
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(img.Pixel(x, h - 1 - y), ours[i].bitmap->pixels32()[y * w + x]) << x << "," << y;
    }
}

TEST(DxtBmpRead, RefusesDamagedContainers)
{
    const int w = 8, h = 8;
    std::vector<uint8_t> data(32, 0x55);
    // 8x8 DXT1 needs 32 bytes, so the good file is 74 + 32 = 106 bytes, and every patch starts
    // from a file that reads.
    auto good = Container(w, h, SurfaceFormat::Dxt1, data, 256);
    DxtPicture p;
    ASSERT_TRUE(ReadDxtBmp(good, false, p));

    struct Case {
        const char* name;
        size_t offset;
        uint32_t value;
    } patches[] = {
        {"file size one more", 2, 74 + 32 + 1},
        {"file size one less", 2, 74 + 32 - 1},
        {"data offset 75", 10, 75},
        {"header size 108", 14, 108},
        {"width 0", 18, 0},
        {"height negative", 22, 0xFFFFFFF8u},
        {"width 16385", 18, 16385},
        {"FourCC DXT2", 30, 0x32545844},
        {"FourCC DXT4", 30, 0x34545844},
    };
    for (const auto& c : patches) {
        SCOPED_TRACE(c.name);
        // Each case patches a fresh copy of the good file, so only one field is wrong at a time.
        auto bad = good;
        // Writes the value low byte first over the four bytes at the offset, as the header stores
        // it; 0xFFFFFFF8 therefore reads as a height of -8.
        for (int i = 0; i < 4; ++i)
            bad[c.offset + i] = static_cast<uint8_t>(c.value >> (8 * i));
        const Result r = ReadDxtBmp(bad, false, p);
        EXPECT_FALSE(r);
        EXPECT_FALSE(r.error.empty());
    }
    // Image size 0 (with a matching file size).
    auto empty = Container(w, h, SurfaceFormat::Dxt1, {}, 0);
    EXPECT_FALSE(ReadDxtBmp(empty, false, p));
    // Data shorter than the picture needs, though the header agrees with itself.
    auto shortData = Container(w, h, SurfaceFormat::Dxt1, std::vector<uint8_t>(24), 0);
    EXPECT_FALSE(ReadDxtBmp(shortData, false, p));
    // The file ends before its data does.
    EXPECT_FALSE(ReadDxtBmp(std::vector<uint8_t>(good.begin(), good.end() - 1), false, p));
    // 50 bytes stops short even of the 54 bytes of BMP headers.
    EXPECT_FALSE(ReadDxtBmp(std::vector<uint8_t>(good.begin(), good.begin() + 50), false, p));
    // A plain BMP is not a container.
    fixtures::BmpSpec bmp;
    EXPECT_FALSE(ReadDxtBmp(fixtures::BuildBmp(bmp), false, p));
}

TEST(DxtBmpFile, LoadFromFileAndFailedWriteKeepsOldFile)
{
    TempDir dir;
    auto path = dir / "tex.bmp";
    auto good = Container(4, 4, SurfaceFormat::Dxt5, std::vector<uint8_t>(16, 0x11), 0);
    ASSERT_TRUE(fixtures::WriteFile(path, good));
    // Headers load first and then the data from the named file; 4x4 DXT5 is one 16-byte block.
    TBmpDXT c;
    c.SetNomeArquivo(path);
    EXPECT_TRUE(c.ArquivoExiste());
    const Result headers = c.CarregaCabs();
    ASSERT_TRUE(headers) << headers.error;
    const Result data = c.Carrega();
    ASSERT_TRUE(data) << data.error;
    EXPECT_EQ(c.Dados().size(), 16u);
    EXPECT_EQ(c.Format(), SurfaceFormat::Dxt5);
    // A missing file fails the existence check and both loads.
    TBmpDXT missing;
    missing.SetNomeArquivo(dir / "none.bmp");
    EXPECT_FALSE(missing.ArquivoExiste());
    EXPECT_FALSE(missing.CarregaCabs());
    EXPECT_FALSE(missing.Carrega());

    auto src = SurfaceOf(fixtures::NoisePicture(4, 4), 4, 4);
    // The failure switch is on for this one write only and is turned off at once; the old file
    // must still hold the good container, byte for byte.
    SimulateWriteFailureForTests(true);
    const Result failed = WriteDxtTexture(path, kKindDxt1, *src, 256, false);
    SimulateWriteFailureForTests(false);
    EXPECT_FALSE(failed);
    EXPECT_FALSE(failed.error.empty());
    EXPECT_EQ(Slurp(path), good);
    // A folder that cannot be written.
    EXPECT_FALSE(WriteDxtTexture(dir / "no" / "such" / "x.dds", kKindDxt1, *src, 256, false));
}

// A picture large enough to be decoded in pieces, of a height that ends inside a row of
// blocks: every row lands where a decode of the whole in one go (and a flip) puts it.
TEST(DxtBmpRead, ALargePictureDecodesAsAWholeDecodeDoes)
{
    // 2046 rows are 511 full block rows plus 2, so the last row of blocks covers only two picture
    // rows.
    constexpr int w = 1024, h = 2046;
    std::vector<uint8_t> data(DxtLinearSize(SurfaceFormat::Dxt5, w, h));
    // A fixed-seed generator fills the blocks with varied but repeatable bytes.
    uint32_t x = 12345;
    for (uint8_t& b : data)
        b = uint8_t((x = x * 1103515245u + 12345u) >> 16);
    const auto file = Container(w, h, SurfaceFormat::Dxt5, data, 0);
    std::vector<uint8_t> whole(size_t(w) * h * 4);
    // The reference is a single DxtDecode of the whole picture, with a tight pitch of w*4.
    DxtDecode(SurfaceFormat::Dxt5, data.data(), w, h, whole.data(), size_t(w) * 4);
    for (bool topDown : {true, false}) {
        SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
        std::vector<uint8_t> want = whole;
        // The bottom-up read must equal the reference with its rows reversed.
        if (!topDown)
            FlipRows32(want.data(), w, h, size_t(w) * 4);
        DxtPicture p;
        const Result r = ReadDxtBmp(file, topDown, p);
        ASSERT_TRUE(r) << r.error;
        ASSERT_EQ(p.bitmap->width(), w);
        ASSERT_EQ(p.bitmap->height(), h);
        // Rows are compared at the bitmap's own pitch rather than w*4.
        for (int y = 0; y < h; ++y)
            ASSERT_EQ(std::memcmp(p.bitmap->bits() + size_t(y) * p.bitmap->pitch(), want.data() + size_t(y) * w * 4,
                                  size_t(w) * 4),
                      0)
                << "row " << y;
        // In both orders, the stored blocks keep the file's data unchanged.
        EXPECT_EQ(p.stored->blocks, data);
    }
}
