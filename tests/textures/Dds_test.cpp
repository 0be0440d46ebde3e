/*
 * Checks the DDS writer's 128-byte header field by field, then checks that ReadDds accepts files
 * with other flags and caps values and uncompressed 32-bit layouts, that it refuses damaged
 * headers and short data, and that its output matches ImageMagick's decode. Test files come from
 * the fixtures builders BuildDdsFile and BuildDds32. Expected pixels come from DxtDecode on the
 * same block bytes or from the external decoder, so each reader case is compared against a decode
 * made outside ReadDds.
 */
#include "textures/Dds.h"

#include "fixtures/ImageFixtures.h"
#include "fixtures/ImageOracle.h"
#include "support/TempDir.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {
// Reads a little-endian 32-bit value with no bounds check, so off + 3 must lie inside b; for
// example, bytes 04 03 02 01 give 0x01020304. The top byte is widened to uint32_t before the
// 24-bit shift so it cannot shift into the sign bit of a promoted int.
uint32_t U32At(const std::vector<uint8_t>& b, size_t off)
{
    return b[off] | (b[off + 1] << 8) | (b[off + 2] << 16) | (static_cast<uint32_t>(b[off + 3]) << 24);
}
}  // namespace

TEST(DdsWrite, HeaderBytes)
{
    std::vector<uint8_t> blocks(32768, 0xAB);
    auto f = BuildDds(SurfaceFormat::Dxt1, 256, 128, blocks);
    ASSERT_EQ(f.size(), 128u + 32768u);
    EXPECT_EQ(std::memcmp(f.data(), "DDS ", 4), 0);
    EXPECT_EQ(U32At(f, 4), 124u);
    // 0x1007 is the standard caps, height, width and pixel-format flags, and nothing more: no
    // pitch, linear-size or mipmap-count flag.
    EXPECT_EQ(U32At(f, 8), 0x1007u);
    // The header stores height before width, so 128 comes before 256.
    EXPECT_EQ(U32At(f, 12), 128u);
    EXPECT_EQ(U32At(f, 16), 256u);
    for (size_t off = 20; off < 76; off += 4)
        EXPECT_EQ(U32At(f, off), 0u) << off;
    // The pixel-format block starts at 76 with its own size of 32, and flag 4 says a FourCC code
    // follows at 84.
    EXPECT_EQ(U32At(f, 76), 32u);
    EXPECT_EQ(U32At(f, 80), 4u);
    EXPECT_EQ(std::memcmp(f.data() + 84, "DXT1", 4), 0);
    for (size_t off = 88; off < 108; off += 4)
        EXPECT_EQ(U32At(f, off), 0u) << off;
    EXPECT_EQ(U32At(f, 108), 0x1800u);
    for (size_t off = 112; off < 128; off += 4)
        EXPECT_EQ(U32At(f, off), 0u) << off;
    // The block bytes follow the header unchanged.
    EXPECT_EQ(f[128], 0xAB);
}

// Files of other writers: mipmaps (top level only), cube-map caps, the caps values that
// the surface creation adapts, and uncompressed 32-bit pictures.
TEST(DdsRead, OtherWritersFiles)
{
    const int w = 8, h = 4;
    // Only the top level is decoded for the expected picture, so the 16 bytes appended after it
    // must be ignored by the reader whatever the mipmap flags say.
    auto top = fixtures::RandomDxtBlocks(8, 2, 21);
    std::vector<uint8_t> blocks = top;
    blocks.insert(blocks.end(), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});  // mip levels
    std::vector<uint32_t> expect(w * h);
    DxtDecode(SurfaceFormat::Dxt1, top.data(), w, h, reinterpret_cast<uint8_t*>(expect.data()), w * 4);

    struct Case {
        const char* name;
        uint32_t flags, caps, caps2, mips;
    } cases[] = {{"ours", 0x1007, 0x1800, 0, 0},
                 {"mipmaps", 0xA1007, 0x401008, 0, 3},
                 {"linear size", 0x81007, 0x1000, 0, 0},
                 {"caps 0x180A", 0x1007, 0x180A, 0, 0},
                 {"cube faces", 0x1007, 0x1008, 0xFE00, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::DdsSpec s;
        s.width = w;
        s.height = h;
        s.flags = c.flags;
        s.caps = c.caps;
        s.caps2 = c.caps2;
        s.mipmaps = c.mips;
        s.data = blocks;
        DxtPicture p;
        const Result r = ReadDds(fixtures::BuildDdsFile(s), p);
        ASSERT_TRUE(r) << r.error;
        EXPECT_EQ(p.kind, kKindDxt1);
        ASSERT_EQ(p.bitmap->width(), w);
        EXPECT_EQ(std::memcmp(p.bitmap->bits(), expect.data(), expect.size() * 4), 0);
    }

    // Uncompressed: A8R8G8B8 and Pillow's A8B8G8R8 order; X8R8G8B8 without alpha.
    auto pic = fixtures::NoisePicture(3, 2, 9);
    struct Raw {
        uint32_t r, g, b, a;
    } raws[] = {{0xFF0000, 0xFF00, 0xFF, 0xFF000000u}, {0xFF, 0xFF00, 0xFF0000, 0xFF000000u}, {0xFF0000, 0xFF00, 0xFF, 0}};
    for (const auto& r : raws) {
        DxtPicture p;
        const Result read = ReadDds(fixtures::BuildDds32(3, 2, pic, r.r, r.g, r.b, r.a), p);
        ASSERT_TRUE(read) << read.error;
        EXPECT_EQ(p.kind, kKind32Bit);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(p.bitmap->pixels32()[i], r.a ? pic[i] : (pic[i] | 0xFF000000u)) << i;
    }
}

TEST(DdsRead, RefusesDamagedFiles)
{
    fixtures::DdsSpec good;
    good.width = 8;
    good.height = 8;
    good.fourCC = "DXT5";
    good.data.assign(64, 0);
    DxtPicture p;
    // The unchanged base file must read first, so each refusal below comes from its single change;
    // 64 bytes is four 16-byte DXT5 blocks for 8 x 8, and "data short" leaves 63.
    ASSERT_TRUE(ReadDds(fixtures::BuildDdsFile(good), p));

    std::vector<std::pair<const char*, std::vector<uint8_t>>> cases;
    auto with = [&](const char* name, auto change) {
        fixtures::DdsSpec s = good;
        change(s);
        cases.emplace_back(name, fixtures::BuildDdsFile(s));
    };
    with("FourCC ATI2", [](fixtures::DdsSpec& s) { s.fourCC = "ATI2"; });
    with("width 0", [](fixtures::DdsSpec& s) { s.width = 0; });
    with("height 20000", [](fixtures::DdsSpec& s) { s.height = 20000; });
    with("header size 100", [](fixtures::DdsSpec& s) { s.headerSize = 100; });
    with("data short", [](fixtures::DdsSpec& s) { s.data.resize(63); });
    auto file = fixtures::BuildDdsFile(good);
    cases.emplace_back("magic", std::vector<uint8_t>{'D', 'D', 'X', ' ', 0, 0});
    // 100 bytes stops inside the 128-byte header.
    cases.emplace_back("header cut", std::vector<uint8_t>(file.begin(), file.begin() + 100));
    // Uncompressed: data short of the top level; 32-bit luminance is no format.
    auto rgb24 = fixtures::BuildDds32(2, 2, std::vector<uint32_t>(4), 0xFF0000, 0xFF00, 0xFF, 0);
    // Offset 88 is the pixel format's bit count; at 24 bits a 2 x 2 top level needs 12 bytes, and
    // only 11 follow the header.
    rgb24[88] = 24;
    cases.emplace_back("24-bit short", std::vector<uint8_t>(rgb24.begin(), rgb24.begin() + 128 + 11));
    auto luminance = rgb24;
    luminance[88] = 32;
    // Offset 80 holds the pixel-format flags; clearing the low byte and setting byte 82 to 0x02
    // gives the luminance value 0x20000.
    luminance[80] = 0x20000 & 0xFF;  // flags: neither FourCC nor RGB
    luminance[82] = 0x02;
    // Offsets 92 to 103 are the red, green and blue masks: red gets all 32 bits and green and blue
    // are cleared.
    std::fill(luminance.begin() + 92, luminance.begin() + 96, 0xFF);  // one 32-bit channel
    std::fill(luminance.begin() + 96, luminance.begin() + 104, 0);
    cases.emplace_back("luminance", luminance);
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const Result r = ReadDds(bytes, p);
        // Every case must fail with a non-empty reason, even though p is reused across reads.
        EXPECT_FALSE(r);
        EXPECT_FALSE(r.error.empty());
    }
}

// A DDS written by ImageMagick (mipmaps on) reads its top level as ImageMagick decodes it.
TEST(DdsOracle, ReadsImageMagickFiles)
{
    TempDir dir;
    auto png = dir / "in.png";
    std::string why;
    ASSERT_TRUE(fixtures::RunPython("import sys\n"
                                    "from PIL import Image\n"
                                    "im = Image.new('RGBA', (16, 8))\n"
                                    "im.putdata([((x*16)%256, (y*30)%256, 100, 40+x*10) for y in range(8) for x in range(16)])\n"
                                    "im.save(sys.argv[1])\n",
                                    {png.string()}, &why))
        << why;
    auto dds = dir / "im.dds";
    // Needs Python with PIL and the convert program; if either run fails, the test stops with its
    // message.
    ASSERT_TRUE(fixtures::RunProgram("convert", {png.string(), "-define", "dds:compression=dxt5", "DDS:" + dds.string()},
                                     &why))
        << why;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile(dds, bytes));
    DxtPicture p;
    const Result read = ReadDds(bytes, p);
    ASSERT_TRUE(read) << read.error;
    EXPECT_EQ(p.kind, kKindDxt5);
    fixtures::OracleImage img;
    ASSERT_TRUE(fixtures::OracleDecode(fixtures::Oracle::ImageMagick, dds, img, &why)) << why;
    ASSERT_EQ(img.width, 16);
    ASSERT_EQ(img.height, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(img.Pixel(x, y), p.bitmap->pixels32()[y * 16 + x]);
}
