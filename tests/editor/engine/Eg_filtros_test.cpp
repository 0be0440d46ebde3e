/*
 * Tests the brightness and contrast filter and the light filter of TFiltros on small in-memory
 * pictures. A Picture stores each pixel as b, g, r, a bytes and hands out a TImagem32 view (data,
 * width, height, row stride), which the filters change in place. The tests check exact channel
 * values against worked numbers, that alpha is never touched, the per-row progress reports and the
 * handling of empty pictures. The last test compares every pixel of a full light list with
 * PlainLight, a direct per-pixel statement of the light rule.
 */
#include "editor/engine/Eg_filtros.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// A w x h picture of 32-bit rows held in a byte vector, every pixel (b, g, r, a).
struct Picture {
    int32_t w, h;
    std::vector<uint8_t> px;
    // The buffer size is computed in size_t, so the product w x h x 4 is not done in 32-bit int.
    Picture(int32_t w_, int32_t h_, uint8_t b, uint8_t g, uint8_t r, uint8_t a) : w(w_), h(h_), px(size_t(w_) * h_ * 4)
    {
        for (size_t i = 0; i < px.size(); i += 4)
            px[i] = b, px[i + 1] = g, px[i + 2] = r, px[i + 3] = a;
    }
    // The stride is w x 4 bytes, so rows are packed with no padding between them.
    TImagem32 View() { return {px.data(), w, h, ptrdiff_t(w) * 4}; }
    const uint8_t* At(int32_t x, int32_t y) const { return px.data() + (size_t(y) * w + x) * 4; }
};

// Runs the filter on one grey pixel with alpha 77, checks that blue and green agree and that alpha
// is kept, and returns the blue result.
uint8_t OneChannel(uint8_t v, TParametrosBC p)
{
    Picture pic(1, 1, v, v, v, 77);
    TFiltros f;
    f.AplicaBrilhoContraste(pic.View(), p);
    EXPECT_EQ(pic.px[0], pic.px[1]);
    EXPECT_EQ(pic.px[3], 77);
    return pic.px[0];
}

TEST(BrilhoContraste, Table)
{
    struct Case {
        uint8_t v;
        int32_t B, C, I;
        uint8_t out;
    } cases[] = {
        {100, 10, 0, 0, 126},    // 125.5 goes to the even neighbour
        {200, 0, 50, 0, 236},    // 236.5
        {50, 0, 50, 0, 12},
        {100, 0, 50, 20, 104},   // C' = 60, 103.8
        {255, 0, 0, -50, 128},
        {10, -100, 0, 0, 0},
        {255, 100, 100, 100, 255},
        {0, 0, 0, 0, 0},
        {173, 0, 0, 0, 173},
    };
    // All three channel flags are on, and a failure prints the input and the parameters.
    for (const Case& c : cases)
        EXPECT_EQ(OneChannel(c.v, {c.B, c.C, c.I, true, true, true}), c.out)
            << int(c.v) << " B=" << c.B << " C=" << c.C << " I=" << c.I;
}

TEST(BrilhoContraste, ChannelsAlphaProgressAndEmptyPictures)
{
    Picture pic(3, 4, 10, 20, 30, 40);
    TFiltros f;
    std::vector<int32_t> progress;
    f.OnProgresso = [&](int32_t p) { progress.push_back(p); };
    // Only the first flag is set, and only red (byte 2) changes: 30 + 127.5 = 157.5 rounds to 158,
    // while blue, green and alpha keep 10, 20 and 40.
    f.AplicaBrilhoContraste(pic.View(), {50, 0, 0, true, false, false});
    for (int32_t i = 0; i < 12; ++i)
        EXPECT_EQ(std::vector<uint8_t>(pic.px.begin() + i * 4, pic.px.begin() + i * 4 + 4),
                  (std::vector<uint8_t>{10, 20, 158, 40}));
    // After each row, the last one short of 100.
    EXPECT_EQ(progress, (std::vector<int32_t>{0, 25, 50, 75}));
    // Percentual keeps the last value reported.
    EXPECT_EQ(f.Percentual, 75);

    // Zero everywhere leaves every byte.
    Picture all(16, 16, 0, 0, 0, 0);
    // i x 37 truncated to a byte varies every channel, alpha included.
    for (size_t i = 0; i < all.px.size(); ++i)
        all.px[i] = uint8_t(i * 37);
    const auto before = all.px;
    f.AplicaBrilhoContraste(all.View(), {});
    EXPECT_EQ(all.px, before);

    progress.clear();
    // A null buffer with width 0, and a picture of height 0, both return before any progress is
    // reported.
    f.AplicaBrilhoContraste({nullptr, 0, 5, 0}, {20, 0, 0});
    f.AplicaBrilhoContraste({pic.px.data(), 3, 0, 12}, {20, 0, 0});
    EXPECT_TRUE(progress.empty());
}

// Ten 2048-pixel textures side by side form one row; the last pixel is reached too.
TEST(Filtros, NoRowLimit)
{
    // 20480 is 10 x 2048, and pixel (20479, 1) is the last pixel in the buffer.
    Picture wide(20480, 2, 100, 100, 100, 9);
    TFiltros f;
    f.AplicaBrilhoContraste(wide.View(), {10, 0, 0});
    EXPECT_EQ(wide.At(20479, 1)[2], 126);
    TLuz global = LuzGlobal();
    global.Brilho = 50;
    // The global ambient light at Brilho 50 halves each channel. The last argument is the width
    // that the omni reach is based on.
    f.AplicaLuzes(wide.View(), &global, 1, wide.w);
    EXPECT_EQ(wide.At(20479, 1)[0], 63);  // 126 at half
    EXPECT_EQ(wide.At(20479, 1)[3], 9);
}

// Builds the global light from LuzGlobal with the given Brilho percentage.
TLuz Global(int32_t brilho)
{
    TLuz l = LuzGlobal();
    l.Brilho = brilho;
    return l;
}

TEST(Luzes, GlobalAmbient)
{
    struct Case {
        int32_t brilho;
        uint8_t in, out;
    } cases[] = {
        {100, 0, 0}, {100, 1, 1}, {100, 77, 77}, {100, 128, 128}, {100, 255, 255},
        {50, 255, 128}, {50, 1, 1}, {50, 3, 2},
        {0, 200, 0}, {400, 100, 255},
    };
    for (const Case& c : cases) {
        // Two pixels wide, and the same width is passed to AplicaLuzes.
        Picture pic(2, 1, c.in, c.in, c.in, 33);
        TFiltros f;
        const TLuz l = Global(c.brilho);
        f.AplicaLuzes(pic.View(), &l, 1, 2);
        EXPECT_EQ(pic.px[0], c.out) << c.brilho << "% of " << int(c.in);
        EXPECT_EQ(pic.px[2], c.out);
        EXPECT_EQ(pic.px[3], 33);
    }
}

TEST(Luzes, OmniReach)
{
    // White, Brilho 100, Altitude 101 (factor 1), Raio 100 on a 256-wide picture: reach 128.
    TLuz luzes[2] = {Global(0), {}};
    luzes[1].Modelo = lmOmni;
    luzes[1].Vermelho = luzes[1].Verde = luzes[1].Azul = 255;
    luzes[1].X = 0, luzes[1].Y = 0;
    luzes[1].Altitude = 101, luzes[1].Brilho = 100, luzes[1].Raio = 100;
    Picture pic(256, 1, 255, 255, 255, 255);
    TFiltros f;
    // By PlainLight, the reach is Round(256 / 2 x 100 / 100) = 128, so r2 = 16384, and a pixel at
    // squared distance d2 gets 255 - d2 x 255 / r2 by integer division. At x = 64, 4096 x 255 /
    // 16384 = 63 gives 192. At x = 128 the term is 0, and beyond the reach nothing is added.
    f.AplicaLuzes(pic.View(), luzes, 2, 256);
    EXPECT_EQ(pic.At(0, 0)[0], 255);
    EXPECT_EQ(pic.At(64, 0)[0], 192);  // t = 63
    EXPECT_EQ(pic.At(127, 0)[1], 4);  // t = 251
    EXPECT_EQ(pic.At(128, 0)[2], 0);
    EXPECT_EQ(pic.At(200, 0)[2], 0);

    // No reach at all lights the light's own pixel only.
    luzes[1].Raio = 0;
    luzes[1].X = 5;
    Picture small(10, 1, 255, 255, 255, 255);
    f.AplicaLuzes(small.View(), luzes, 2, 10);
    for (int32_t x = 0; x < 10; ++x)
        EXPECT_EQ(small.At(x, 0)[0], x == 5 ? 255 : 0) << x;
}

// With elevation 0, tan 0 = 0 gives an aim straight down, so the pixel under the light has cosine
// 1.
TLuz SpotAbove(int32_t x, int32_t y)
{
    TLuz s = LuzPadrao();
    s.X = x, s.Y = y;
    s.Brilho = 100, s.Raio = 100, s.Elevacao = 0;
    return s;
}

TEST(Luzes, SpotStraightAbove)
{
    // Since the cosine is 1, s = 1 for every exponent, negative ones included. The 39 is the Raio
    // term, 100 / 255 x 100 = 39.2.
    for (int32_t penumbra : {0, 20, 100, -7}) {
        TLuz luzes[2] = {Global(0), SpotAbove(2, 1)};
        luzes[1].Penumbra = penumbra;
        Picture pic(5, 3, 100, 100, 100, 200);
        TFiltros f;
        f.AplicaLuzes(pic.View(), luzes, 2, 5);
        EXPECT_EQ(pic.At(2, 1)[0], 139) << penumbra;  // 100 + 39
        EXPECT_EQ(pic.At(2, 1)[3], 200);
    }
}

// PlainLight caps Elevacao at 89, and the filter must agree: 90 and 120 give the same pixels as
// 89.
TEST(Luzes, ElevationNinetyActsAsEightyNine)
{
    Picture a(64, 64, 120, 130, 140, 255), b = a;
    TLuz luzes[2] = {Global(20), SpotAbove(10, 30)};
    luzes[1].Elevacao = 90;
    TFiltros f;
    f.AplicaLuzes(a.View(), luzes, 2, 64);
    luzes[1].Elevacao = 89;
    f.AplicaLuzes(b.View(), luzes, 2, 64);
    EXPECT_EQ(a.px, b.px);
    luzes[1].Elevacao = 120;
    Picture c(64, 64, 120, 130, 140, 255);
    f.AplicaLuzes(c.View(), luzes, 2, 64);
    EXPECT_EQ(c.px, b.px);
}

// Any exponent keeps every channel in range, also the ones that would overflow a term.
TEST(Luzes, PenumbraExtremesStayInRange)
{
    // INT_MIN is written as -2147483647 - 1 because 2147483648 does not fit an int literal.
    for (int32_t penumbra : {-1000, 1000, -2147483647 - 1, 2147483647}) {
        for (int32_t abertura : {60, 180, 360}) {
            TLuz luzes[2] = {Global(0), LuzPadrao()};
            luzes[1].Penumbra = penumbra, luzes[1].Abertura = abertura;
            Picture pic(64, 64, 0, 0, 0, 11);
            // Red is 255 everywhere, and blue and green come from the low bits of the index, so
            // pixel (0, 0) has blue 0.
            for (size_t i = 0; i < pic.px.size(); i += 4)
                pic.px[i] = uint8_t(i), pic.px[i + 1] = uint8_t(i >> 4), pic.px[i + 2] = 255;
            TFiltros f;
            f.AplicaLuzes(pic.View(), luzes, 2, 64);
            for (size_t i = 3; i < pic.px.size(); i += 4)
                ASSERT_EQ(pic.px[i], 11);
            if (penumbra == -1000 && abertura == 360) {
                // Every pixel lies in the cone and s is far beyond any sum: red saturates,
                // a black channel stays black (0 times an infinite s is no light).
                EXPECT_EQ(pic.At(63, 0)[2], 255);
                EXPECT_EQ(pic.At(0, 0)[0], 0);
            }
        }
    }
}

// The lights of a full list on a picture large enough to be lit on several threads, with
// an odd width, against the rule worked out pixel by pixel and light by light: every
// kind, cones narrow, wide and beyond a half space, exponents by squaring and beyond.
uint8_t PlainLight(const uint8_t* px, int32_t x, int32_t y, const std::vector<TLuz>& luzes, int32_t largura, int c)
{
    // v holds red, green and blue in the range 0 to 1, and canal maps the byte index c into that
    // order.
    const float v[3] = {px[2] / 255.0f, px[1] / 255.0f, px[0] / 255.0f};
    const int canal = 2 - c;  // c: 0 blue, 1 green, 2 red
    const float ch = v[canal];
    // The sum is clamped to 0..255 after each term, so a later term adds to the clamped value, not
    // to the raw total.
    int32_t soma = 0;
    auto soma1 = [&](double t) {
        // A NaN term counts as 0 and a huge or infinite one is clipped to ±512 before rounding. A
        // black channel times an infinite s gives NaN and so adds nothing.
        t = std::isnan(t) ? 0 : std::clamp(t, -512.0, 512.0);
        soma = std::clamp(soma + RoundHalfEven(t), 0, 255);
    };
    for (const TLuz& l : luzes) {
        const uint8_t cor[3] = {l.Vermelho, l.Verde, l.Azul};
        // k is the light's colour for this channel times Brilho / 100, rounded to float.
        float k = float(cor[canal] * (l.Brilho / 100.0));
        if (l.Modelo == lmAmbiente) {
            soma1(double(ch) * k);
        } else if (l.Modelo == lmOmni) {
            // Altitude 101 gives a factor of 1 and 201 gives 0.
            k = float(k * ((201 - l.Altitude) / 100.0));
            // largura / 2 is an integer division done before the scaling.
            const int64_t raio = RoundHalfEven(double(largura / 2) * l.Raio / 100);
            const int64_t r2 = std::max<int64_t>(raio * raio, 1);
            // The 64-bit products keep far-off light positions from overflowing.
            const int64_t d2 = int64_t(x - l.X) * (x - l.X) + int64_t(y - l.Y) * (y - l.Y);
            if (d2 <= r2)
                soma1(double(ch) * k * double(float(255 - d2 * 255 / r2) / 255.0f));
        } else {
            const double rad = std::acos(-1.0) / 180;
            // The cap at 89 keeps tan finite. L is the horizontal offset of the aim at the light's
            // height, Direcao - 90 turns that offset, and the aim points down at z = -100 before
            // it is normalised.
            const int32_t e = std::min(l.Elevacao, 89);
            const double L = std::tan(e * rad) * l.Altitude, giro = (l.Direcao - 90) * rad;
            const TPonto3D d = VecNormalize3D(TPonto3D{float(std::cos(giro) * L), float(std::sin(giro) * L), -100.0f});
            // The vector runs from the light, raised by Altitude, to the pixel. A zero length
            // gives a zero direction and thus cosine 0.
            const TPonto3D w{float(x) - float(l.X), float(y) - float(l.Y), 0.0f - float(l.Altitude)};
            const float len = float(std::sqrt(double(w.x) * w.x + double(w.y) * w.y + double(w.z) * w.z));
            const TPonto3D n = len == 0 ? TPonto3D{} : TPonto3D{w.x * (1.0f / len), w.y * (1.0f / len), w.z * (1.0f / len)};
            const float cosseno = VecDot3D(n, d);
            // A pixel is outside the cone when its cosine is below cos(Abertura / 2). Abertura 360
            // gives cos 180 = -1, which puts every pixel inside.
            if (std::cos((l.Abertura / 2) * rad) > cosseno)
                continue;
            // fabs keeps the base non-negative for cones wider than a half space, where the cosine
            // turns negative.
            const double s = std::pow(double(std::fabs(cosseno)), double(l.Penumbra));
            // The colour term and the Raio term are rounded and clamped one after the other.
            soma1(double(ch) * k * s);
            soma1(double(ch) * float(l.Raio) * s);
        }
    }
    return uint8_t(soma);
}

TEST(Luzes, FullListAgreesWithThePlainRule)
{
    const int32_t w = 301, h = 333;
    std::vector<TLuz> luzes(kMaxLuzes);
    luzes[0] = Global(10);
    luzes[1] = LuzPadrao();
    luzes[1].Modelo = lmOmni, luzes[1].X = 150, luzes[1].Y = 100, luzes[1].Verde = 90, luzes[1].Brilho = 30;
    luzes[2] = LuzPadrao();
    luzes[2].Modelo = lmAmbiente, luzes[2].Brilho = 15, luzes[2].Azul = 40;
    const int32_t penumbras[] = {0, 1, 2, 3, 20, 64, 65, -1, -3, -64, -65, 100, 7, 13, 31, 5, 1000, -1000};
    for (int i = 3; i < kMaxLuzes; ++i) {
        TLuz& s = luzes[size_t(i)];
        s = LuzPadrao();
        s.X = 17 * i - 40, s.Y = 23 * i - 60;
        s.Direcao = 41 * i;
        s.Altitude = 1 + 11 * i;
        s.Abertura = 15 * i - 20;  // 25 to 280 degrees; negative and steep exponents on narrow ones
        if (s.Penumbra < 0 || s.Penumbra > 20)
            s.Abertura = 20 + i;
        s.Elevacao = 5 * i;
        s.Penumbra = penumbras[i - 3];
        s.Raio = i % 4, s.Brilho = 2 * i;
        s.Vermelho = uint8_t(13 * i), s.Azul = uint8_t(255 - 7 * i);
        // Negative exponents grow quickly away from the axis, so these lights get Brilho 1 and no
        // Raio term.
        if (s.Penumbra < 0)
            s.Brilho = 1, s.Raio = 0;
        if (std::abs(s.Penumbra) >= 64)
            s.Abertura = 6;
    }
    // Light 15 is wider than a half space with a flat exponent, and light 16 covers exactly a half
    // space.
    luzes[15].Abertura = 300, luzes[15].Penumbra = 0, luzes[16].Abertura = 180;
    Picture pic(w, h, 0, 0, 0, 0);
    for (size_t i = 0; i < pic.px.size(); ++i)
        pic.px[i] = uint8_t((i * 2654435761u) >> 13);
    const Picture before = pic;
    TFiltros f;
    std::vector<int32_t> progress;
    f.OnProgresso = [&](int32_t p) { progress.push_back(p); };
    f.AplicaLuzes(pic.View(), luzes.data(), kMaxLuzes, w);
    // All mismatches are counted, but only the first nine are reported.
    int diferentes = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* in = before.At(x, y);
            const uint8_t* out = pic.At(x, y);
            for (int c = 0; c < 3; ++c)
                if (out[c] != PlainLight(in, x, y, luzes, w, c) && ++diferentes < 10)
                    ADD_FAILURE() << "pixel " << x << "," << y << " channel " << c;
            ASSERT_EQ(out[3], in[3]);
        }
    EXPECT_EQ(diferentes, 0);
    // Most pixels are lit without saturating, so each light's term shows.
    int saturados = 0;
    // A blue byte counts as saturated when it is 0 or 255.
    for (size_t i = 0; i < pic.px.size(); i += 4)
        saturados += pic.px[i] == 255 || pic.px[i] == 0;
    EXPECT_LT(saturados, w * h / 5);
    // One report per row, in order, the last short of 100.
    ASSERT_EQ(progress.size(), size_t(h));
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 100);  // Round(332 x 100 / 333) = Round(99.7)
}

}  // namespace
