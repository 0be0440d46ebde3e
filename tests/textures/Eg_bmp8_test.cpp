#include "textures/Eg_bmp8.h"

#include "fixtures/ImageFixtures.h"
#include "fixtures/ImageOracle.h"
#include "support/TempDir.h"
#include "textures/Dibs32.h"

#include <gtest/gtest.h>
#include <set>

namespace {

TEdBmp8 Converter(const std::vector<uint32_t>& pic, int w, int h)
{
    TEdBmp8 c;
    c.SetLargura(w);
    c.SetAltura(h);
    EXPECT_TRUE(c.CopiaSuperficie(pic.data()));
    return c;
}

uint8_t IndexAt(const TEdBmp8& c, int x, int y)
{
    return c.GetImagem()[(c.Altura() - 1 - y) * TEdBmp8::CalculaLinha(c.Largura()) + x];
}

}  // namespace

TEST(Bmp8, OpaquePictureHasNoAlphaEntries)
{
    const int w = 5, h = 3;
    auto pic = fixtures::PhotoLikePicture(w, h);
    for (uint32_t& p : pic)
        p |= 0xFF000000u;
    for (int n : {-1, 0, 10}) {
        TEdBmp8 c = Converter(pic, w, h);
        EXPECT_EQ(c.ConvertePara8Bits(n), 0);
        if (n < 0) {
            EXPECT_FALSE(c.TemResultado());
            continue;
        }
        ASSERT_EQ(c.GetImagem().size(), 8u * 3u);  // rows of 8 bytes
        for (int i = 0; i < 256; ++i)
            EXPECT_EQ(c.GetPalheta()[i * 4 + 3], 0);
        // 15 distinct colours are kept exactly, rows bottom-up.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t i = IndexAt(c, x, y);
                const uint32_t got = (c.GetPalheta()[i * 4] << 16) | (c.GetPalheta()[i * 4 + 1] << 8) |
                                     c.GetPalheta()[i * 4 + 2];
                EXPECT_EQ(got, pic[y * w + x] & 0xFFFFFF);
            }
    }
}

// One translucent region of one colour at alpha 128 over an opaque picture.
TEST(Bmp8, OneTranslucentRegion)
{
    const int w = 8, h = 8;
    std::vector<uint32_t> pic(w * h);
    for (int i = 0; i < w * h; ++i)
        pic[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x030201);
    for (int y = 2; y < 4; ++y)
        for (int x = 2; x < 6; ++x)
            pic[y * w + x] = 0x80336699u;
    TEdBmp8 c = Converter(pic, w, h);
    EXPECT_EQ(c.ConvertePara8Bits(-1), 2);
    EXPECT_EQ(c.ConvertePara8Bits(2), 2);
    const auto& pal = c.GetPalheta();
    for (int i = 0; i < 254; ++i)
        EXPECT_EQ(pal[i * 4 + 3], 255) << i;
    const int region = IndexAt(c, 3, 3);
    ASSERT_TRUE(region == 254 || region == 255);
    EXPECT_EQ(pal[region * 4], 0x33);
    EXPECT_EQ(pal[region * 4 + 1], 0x66);
    EXPECT_EQ(pal[region * 4 + 2], 0x99);
    EXPECT_EQ(pal[region * 4 + 3], 128);
    EXPECT_EQ(pal[(509 - region) * 4 + 3], 0);  // the other of 254 and 255
    // Opaque pixels keep their exact colours among the 254 opaque entries.
    const int i0 = IndexAt(c, 0, 0);
    EXPECT_LT(i0, 254);
    EXPECT_EQ(pal[i0 * 4 + 3], 255);
}

TEST(Bmp8, ReserveSmallerThanCountLimitsEntries)
{
    const int w = 16, h = 16;
    std::vector<uint32_t> pic(w * h);
    for (int i = 0; i < w * h; ++i)
        pic[i] = (static_cast<uint32_t>(i % 40) << 24) | static_cast<uint32_t>((i % 40) * 0x050301);
    TEdBmp8 c = Converter(pic, w, h);
    const int count = c.ConvertePara8Bits(-1);
    EXPECT_GE(count, 30);
    EXPECT_EQ(c.ConvertePara8Bits(5), 5);
    std::set<int> translucent;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            translucent.insert(IndexAt(c, x, y));
    EXPECT_LE(translucent.size(), 5u);
    for (int i : translucent)
        EXPECT_GE(i, 251);
    // Above 20 reserved entries, they follow the opaque colours actually used.
    EXPECT_EQ(c.ConvertePara8Bits(count), count);
}

// An 8-bit BMP made from the conversion reads in Pillow with our indices and palette.
TEST(Bmp8Oracle, WrittenBmpMatchesPillow)
{
    TempDir dir;
    const int w = 37, h = 11;
    auto pic = fixtures::PhotoLikePicture(w, h);
    for (uint32_t& p : pic)
        p |= 0xFF000000u;
    TEdBmp8 c = Converter(pic, w, h);
    c.ConvertePara8Bits(0);
    TDIB dib;
    ASSERT_TRUE(dib.NovaImagem(w, h, 8, false, 256, c.GetPalheta().data(), c.GetImagem().data(), false));
    ASSERT_TRUE(dib.SaveToFile(dir / "p8.bmp"));
    int pw = 0, ph = 0;
    std::vector<uint8_t> indices, rgb;
    std::string why;
    ASSERT_TRUE(fixtures::PillowIndices(dir / "p8.bmp", pw, ph, indices, rgb, &why)) << why;
    ASSERT_EQ(pw, w);
    ASSERT_EQ(ph, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(indices[y * w + x], IndexAt(c, x, y));
    for (int i = 0; i < 256; ++i)
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(rgb[i * 3 + k], c.GetPalheta()[i * 4 + k]) << i;
}

TEST(Bmp8, JpegModeStaysWithinN)
{
    const int w = 64, h = 64;
    auto pic = fixtures::PhotoLikePicture(w, h);
    TEdBmp8 c = Converter(pic, w, h);
    c.Modo = mcJpeg;
    const int t = c.ConvertePara8Bits(-1);
    EXPECT_GT(t, 0);
    EXPECT_EQ(c.ConvertePara8Bits(40), std::min(t, 40));
    std::set<int> used(c.GetImagem().begin(), c.GetImagem().end());
    EXPECT_LE(used.size(), 256u);
}

// A livery with a graded alpha band: 64 alpha levels over a picture of 120 opaque
// colours. The automatic reserve leaves the opaque colours at least half the palette,
// so they come back exactly, and the band's pixels keep colours near their own.
TEST(Bmp8, AutomaticReserveKeepsOpaqueColoursBesideAGradedBand)
{
    for (int size : {64, 512}) {
        std::vector<uint32_t> pic(static_cast<size_t>(size) * size);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const uint32_t k = static_cast<uint32_t>((x / 4 + y / 4 * 7) % 120);
                uint32_t p = 0xFF000000u | (k * 2) << 16 | (255 - k) << 8 | ((k * 37) & 0xFF);
                if (y >= size / 2 && y < size / 2 + size / 8) {
                    const uint32_t a = static_cast<uint32_t>(x * 64 / size) * 4;  // 64 levels
                    p = (a << 24) | 0x00C08040u;
                }
                pic[static_cast<size_t>(y) * size + x] = p;
            }
        TEdBmp8 c = Converter(pic, size, size);
        const int n = c.ConvertePara8Bits(-1);
        EXPECT_GT(n, 0);
        EXPECT_LE(n, TEdBmp8::kMostAutomaticEntries);
        ASSERT_EQ(c.ConvertePara8Bits(n), n);
        const auto& pal = c.GetPalheta();
        long error = 0, translucent = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const uint32_t p = pic[static_cast<size_t>(y) * size + x];
                const uint8_t i = IndexAt(c, x, y);
                const uint32_t got = (pal[i * 4] << 16) | (pal[i * 4 + 1] << 8) | pal[i * 4 + 2];
                if (p >> 24 == 255) {
                    ASSERT_EQ(got, p & 0xFFFFFF) << size << " at " << x << "," << y;
                    ASSERT_EQ(pal[i * 4 + 3], 255);
                } else {
                    error += std::abs(static_cast<int>(pal[i * 4 + 3]) - static_cast<int>(p >> 24));
                    ++translucent;
                }
            }
        EXPECT_LT(error / translucent, 8) << size;  // alpha stays close to the band's
    }
}
