// The picture file an outside editor works on: written and read back exactly, for a
// group of ten 2048-pixel textures too, and taken back only when whole and of the
// edited size.
#include "editor/ui/Eg_troca.h"

#include "support/TempDir.h"
#include "textures/Dibs32.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

namespace {

Plane32 Colour(int32_t w, int32_t h)
{
    Plane32 p;
    EXPECT_TRUE(p.Create(w, h).ok);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            p.Row(y)[x] = (uint32_t(x * 7 + y) & 0xFF) | ((uint32_t(y * 3) << 8) & 0xFF00) |
                          ((uint32_t(x ^ y) << 16) & 0xFF0000);
    return p;
}

Plane8 Alpha(int32_t w, int32_t h)
{
    Plane8 p;
    EXPECT_TRUE(p.Create(w, h).ok);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            p.Row(y)[x] = uint8_t(x * 5 + y * 11);
    return p;
}

TEST(ExchangeFile, TenWideTexturesGoOutAndComeBackExactly)
{
    TempDir dir;
    // Ten 2048-pixel textures side by side; a few rows are enough to pass the bound on
    // width (the benchmark takes whole textures).
    const int32_t w = 10 * 2048, h = 64;
    const Plane32 cor = Colour(w, h);
    const Plane8 alfa = Alpha(w, h);
    struct Case {
        TFormatoTroca formato;
        bool alpha;
        int bits;
    };
    for (const Case& c : {Case{TFormatoTroca::Rgb24, false, 24}, Case{TFormatoTroca::Rgb24, true, 24},
                          Case{TFormatoTroca::Proprio, false, 32}, Case{TFormatoTroca::Proprio, true, 8}}) {
        SCOPED_TRACE(c.bits);
        SCOPED_TRACE(c.alpha);
        const auto file = dir / "_LVT.bmp";
        ASSERT_TRUE(GravaBitmapTroca(file, c.alpha ? nullptr : &cor, c.alpha ? &alfa : nullptr, c.formato).ok);
        TDIB dib;
        ASSERT_TRUE(dib.LoadFromFile(file, DibLimits{w, h}).ok);
        EXPECT_EQ(dib.GetBitDepth(), c.bits);
        // Another program sees an ordinary picture: the grey of the alpha, opaque colour.
        const uint32_t px = dib.ToBgra32()[size_t(5) * size_t(w) + 20000];
        if (c.alpha)
            EXPECT_EQ(px, 0xFF000000u | uint32_t(alfa.Row(5)[20000]) * 0x010101u);
        else
            EXPECT_EQ(px, 0xFF000000u | cor.Row(5)[20000]);
        Plane32 cor2;
        Plane8 alfa2;
        ASSERT_TRUE(cor2.Create(w, h).ok && alfa2.Create(w, h).ok);
        const Result r = LeBitmapTroca(file, c.alpha ? nullptr : &cor2, c.alpha ? &alfa2 : nullptr);
        ASSERT_TRUE(r.ok) << r.error;
        if (c.alpha)
            EXPECT_TRUE(alfa2 == alfa);
        else
            EXPECT_TRUE(cor2 == cor);
    }
}

TEST(ExchangeFile, AlphaTakesTheNearestGreyOfAColourPicture)
{
    TempDir dir;
    // Red, green, blue sums 61, 62 and 765: means 20.33, 20.67 and 255.
    const uint32_t px[3] = {0x001F140A, 0x0020140A, 0x00FFFFFF};
    Plane32 cor;
    ASSERT_TRUE(cor.Create(3, 1).ok);
    for (int i = 0; i < 3; ++i)
        cor.Row(0)[i] = px[i];
    ASSERT_TRUE(GravaBitmapTroca(dir / "p.bmp", &cor, nullptr, TFormatoTroca::Rgb24).ok);
    Plane8 alfa;
    ASSERT_TRUE(alfa.Create(3, 1).ok);
    ASSERT_TRUE(LeBitmapTroca(dir / "p.bmp", nullptr, &alfa).ok);
    EXPECT_EQ(alfa.Row(0)[0], 20);
    EXPECT_EQ(alfa.Row(0)[1], 21);
    EXPECT_EQ(alfa.Row(0)[2], 255);
}

// What editors save: the info header in its longer forms, with masks in the header for a
// 32-bit bit-field picture, and rows stored top-down.
TEST(ExchangeFile, LongerHeadersOfOtherEditorsAreRead)
{
    TempDir dir;
    const Plane32 cor = Colour(5, 3);
    ASSERT_TRUE(GravaBitmapTroca(dir / "a.bmp", &cor, nullptr, TFormatoTroca::Rgb24).ok);
    std::vector<uint8_t> plain;
    ASSERT_TRUE(ReadWholeFile(dir / "a.bmp", plain).ok);
    auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
        for (size_t i = 0; i < 4; ++i)
            b[at + i] = uint8_t(v >> (8 * i));
    };
    // A 24-bit file with a header of `size` bytes (the extra fields zero).
    auto longer = [&](uint32_t size) {
        std::vector<uint8_t> f(plain.begin(), plain.begin() + 54);
        f.resize(14 + size, 0);
        f.insert(f.end(), plain.begin() + 54, plain.end());
        put32(f, 14, size);
        put32(f, 10, 14 + size);
        return f;
    };
    // 32-bit bit fields (blue, green, red, alpha from the low byte), masks in a 108-byte
    // header, rows top-down.
    std::vector<uint8_t> fields(14 + 108, 0);
    fields[0] = 'B', fields[1] = 'M';
    put32(fields, 10, 14 + 108);
    put32(fields, 14, 108);
    put32(fields, 18, 5);
    put32(fields, 22, uint32_t(-3));
    fields[26] = 1, fields[28] = 32;
    put32(fields, 30, 3);
    put32(fields, 54, 0x00FF0000), put32(fields, 58, 0x0000FF00), put32(fields, 62, 0x000000FF);
    put32(fields, 66, 0xFF000000);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x) {
            const uint32_t v = cor.Row(y)[x];
            fields.insert(fields.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), 0x80});
        }
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    for (const Case& c : {Case{"124-byte header", longer(124)}, Case{"56-byte header", longer(56)},
                          Case{"108-byte header, bit fields, top-down", fields}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFileAtomically(dir / "b.bmp", c.bytes).ok);
        Plane32 back = Colour(5, 3);
        back.Fill(0);
        const Result r = LeBitmapTroca(dir / "b.bmp", &back, nullptr);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_TRUE(back == cor);
    }
}

TEST(ExchangeFile, ACutOrResizedFileChangesNothing)
{
    TempDir dir;
    const Plane32 cor = Colour(30, 20);
    const auto file = dir / "_LVT.bmp";
    ASSERT_TRUE(GravaBitmapTroca(file, &cor, nullptr, TFormatoTroca::Rgb24).ok);
    std::vector<uint8_t> whole;
    ASSERT_TRUE(ReadWholeFile(file, whole).ok);
    const Plane32 other = Colour(31, 20);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> resized;
    ASSERT_TRUE(GravaBitmapTroca(dir / "o.bmp", &other, nullptr, TFormatoTroca::Rgb24).ok);
    ASSERT_TRUE(ReadWholeFile(dir / "o.bmp", resized).ok);
    for (const Case& c : {Case{"cut", {whole.begin(), whole.end() - 100}}, Case{"empty", {}},
                          Case{"another size", resized}, Case{"not a picture", {'B', 'M', 1, 2, 3}}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFileAtomically(file, c.bytes).ok);
        Plane32 target = Colour(30, 20);
        target.Row(0)[0] = 0x123456;
        const Plane32 before = target;
        EXPECT_FALSE(LeBitmapTroca(file, &target, nullptr).ok);
        EXPECT_TRUE(target == before);
    }
}

}  // namespace
