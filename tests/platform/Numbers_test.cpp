/*
 * Checks the numeric helpers and the editor's geometry, colour and vector routines. RoundHalfEven
 * and Trunc turn doubles into int32 values that saturate at the limits, with NaN giving zero. The
 * Checked functions throw EIntOverflow or ERangeError, each with a fixed message text. The
 * rectangle, point, angle, text and colour functions are each pinned by tables of inputs and
 * expected results, and the local V3 struct gives the vector templates a three-float type to work
 * on.
 */
#include "platform/Numbers.h"

#include <gtest/gtest.h>
#include <limits>
#include <tuple>

TEST(Numbers, RoundHalfEven)
{
    // Ties go to the even neighbour (2.5 gives 2, 764.5 gives 764, 765.5 gives 766), values just
    // off a tie round normally, and magnitudes such as 1e12 clamp to INT32_MAX or INT32_MIN.
    struct Case { double in; int32_t out; } cases[] = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2},
        {0.49999999, 0}, {0.50000001, 1}, {764.5, 764}, {765.5, 766}, {156.8, 157}, {78.5, 78},
        {1e12, INT32_MAX}, {-1e12, INT32_MIN},
    };
    for (auto c : cases)
        EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
}

TEST(Numbers, TruncAndSaturation)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Trunc drops the fraction toward zero. 2147483647.0 is exactly INT32_MAX and 2147483648.0 is
    // one past it, so the cases straddle each limit; infinities clamp and NaN gives 0.
    struct Case { double in; int32_t out; } cases[] = {
        {1.9, 1}, {-1.9, -1}, {0.0, 0}, {2147483646.9, 2147483646}, {2147483647.0, INT32_MAX},
        {2147483648.0, INT32_MAX}, {-2147483648.0, INT32_MIN}, {-2147483649.0, INT32_MIN},
        {inf, INT32_MAX}, {-inf, INT32_MIN}, {nan, 0},
    };
    for (auto c : cases)
        EXPECT_EQ(Trunc(c.in), c.out) << c.in;
    EXPECT_EQ(RoundHalfEven(nan), 0);
    EXPECT_EQ(RoundHalfEven(inf), INT32_MAX);
}

TEST(Numbers, CheckedArithmeticLimits)
{
    EXPECT_EQ(CheckedAdd(INT32_MAX - 1, 1), INT32_MAX);
    EXPECT_THROW(CheckedAdd(INT32_MAX, 1), EIntOverflow);
    EXPECT_EQ(CheckedSub(INT32_MIN + 1, 1), INT32_MIN);
    EXPECT_THROW(CheckedSub(INT32_MIN, 1), EIntOverflow);
    // 46340 squared is 2147395600, the largest square within int32; 46341 squared is 2147488281,
    // which passes INT32_MAX (2147483647).
    EXPECT_EQ(CheckedMul(46340, 46340), 2147395600);
    EXPECT_THROW(CheckedMul(46341, 46341), EIntOverflow);
    // INT32_MIN multiplied or divided by -1 would be 2147483648, which has no int32 form; division
    // by zero throws the same EIntOverflow and not ERangeError.
    EXPECT_THROW(CheckedMul(INT32_MIN, -1), EIntOverflow);
    EXPECT_THROW(CheckedDiv(INT32_MIN, -1), EIntOverflow);
    EXPECT_THROW(CheckedDiv(1, 0), EIntOverflow);
    // -7 / 2 gives -3, so division truncates toward zero as C++ integer division does.
    EXPECT_EQ(CheckedDiv(-7, 2), -3);

    // Both ends of the range are inclusive.
    EXPECT_EQ(RangeChecked(5, 0, 5), 5);
    EXPECT_THROW(RangeChecked(6, 0, 5), ERangeError);
    EXPECT_THROW(RangeChecked(-1, 0, 5), ERangeError);
    EXPECT_EQ(CheckedNarrow<uint8_t>(255), 255);
    EXPECT_THROW(CheckedNarrow<uint8_t>(256), ERangeError);
    EXPECT_THROW(CheckedNarrow<int16_t>(-32769), ERangeError);
}

TEST(Numbers, ExceptionTexts)
{
    // FAIL is reached only if no exception is thrown; catching std::exception requires both
    // exception types to derive from it.
    try {
        CheckedAdd(INT32_MAX, 1);
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Integer overflow");
    }
    try {
        RangeChecked(10, 0, 1);
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Range check error");
    }
}

namespace {
struct V3 {
    float x = 0, y = 0, z = 0;
};
}  // namespace

TEST(EditorGeometry, RectanglesAndPoints)
{
    // A point on the far corner counts as inside: (5,5) lies in {0,0,5,5} while (6,5) does not.
    EXPECT_TRUE(DentroDoRetangulo({5, 5}, {0, 0, 5, 5}));
    EXPECT_FALSE(DentroDoRetangulo({6, 5}, {0, 0, 5, 5}));
    EXPECT_FALSE(DentroDoRetangulo({-1, 0}, {0, 0, 5, 5}));
    // The expected centres fit start + (end - start) / 2 with truncation: {-5,-5,0,0} gives -5 + 2
    // = -3, while {0,0,-5,-5} gives 0 + (-2) = -2. Equal spans in opposite order thus give
    // different centres.
    struct Axis { TRect r; TPoint c; } axes[] = {
        {{0, 0, 5, 5}, {2, 2}}, {{0, 0, -5, -5}, {-2, -2}}, {{-5, -5, 0, 0}, {-3, -3}}, {{1, 1, 1, 1}, {1, 1}},
    };
    for (auto a : axes)
        EXPECT_EQ(EixoRetangulo(a.r), a.c) << a.r.Left << "," << a.r.Right;
    EXPECT_EQ(NormalizaRetangulo({5, 8, 1, 2}), (TRect{1, 2, 5, 8}));
    // The top-left corner is subtracted from both corners, which leaves the width and height.
    EXPECT_EQ(MoveRetanguloPara00({3, 4, 10, 20}), (TRect{0, 0, 7, 16}));
    EXPECT_EQ(SomaRetangulos({0, 0, 0, 0}, {5, 5, 10, 10}), (TRect{0, 0, 10, 10}));  // no case for empty
    // The four halves round to 0, 2, 2 and 4, which is round-half-even.
    EXPECT_EQ(MultiplicaRetangulo({1, 3, 5, 7}, 0.5f), (TRect{0, 2, 2, 4}));           // 0.5, 1.5, 2.5, 3.5
    EXPECT_EQ(CriaRetangulo({10, 10}, 3), (TRect{7, 7, 13, 13}));
    // The offset is the second point minus the first, axis by axis.
    EXPECT_EQ(CalculaDeslocamento({1, 2}, {4, 0}), (TPoint{3, -2}));
    EXPECT_EQ(SubtraiRetangulo(DeslocaRetangulo({1, 2, 3, 4}, 5, 6), 5, 6), (TRect{1, 2, 3, 4}));
    EXPECT_EQ(NaFaixa(300, 0, 255), 255);
    EXPECT_EQ(NaFaixa(-1, 0, 255), 0);
    // The result is the absolute difference of the two values.
    EXPECT_EQ(RetornaDistancia(-3, 4), 7);
    EXPECT_THROW(DeslocaPonto({INT32_MAX, 0}, 1, 0), EIntOverflow);
    // Points far apart: the squares no longer fit 32 bits but the distance is exact.
    EXPECT_DOUBLE_EQ(DistanciaEntreDoisPontos({0, 0}, {30000, 40000}), 50000.0);
    EXPECT_DOUBLE_EQ(DistanciaEntreDoisPontos({-2000000000, 0}, {2000000000, 0}), 4e9);
}

TEST(EditorGeometry, AnglesAndTurns)
{
    const TPoint c{100, 100};
    // Y grows downward, so angles run clockwise on screen: a point below the centre is at 90
    // degrees and a point above it at 270. Results stay within 0 to 359.
    struct Case { TPoint p; int32_t deg; } cases[] = {
        {{100, 100}, 0}, {{100, 90}, 270}, {{100, 110}, 90}, {{110, 110}, 45}, {{110, 100}, 0},
        {{90, 100}, 180}, {{90, 110}, 135}, {{90, 90}, 225}, {{110, 90}, 315},
        {{1000, 99}, 0},  // 359.94 rounds to 360, which is 0
    };
    for (auto k : cases)
        EXPECT_EQ(RetornaGrau(c, k.p), k.deg) << k.p.X << "," << k.p.Y;

    // A positive angle turns (10,0) toward +Y, which is downward on screen.
    EXPECT_EQ(RotacionaPonto({0, 0}, {10, 0}, 90), (TPoint{0, 10}));
    EXPECT_EQ(RotacionaPonto({0, 0}, {10, 0}, -90), (TPoint{0, -10}));
    // The clockwise rule: a point straight above the centre lands at (cx + r cos, cy + r sin).
    EXPECT_EQ(RotacionaPontoHorario({50, 50}, {50, 40}, 0), (TPoint{60, 50}));
    // With 90 degrees the same point lands 10 below the centre.
    EXPECT_EQ(RotacionaPontoHorario({50, 50}, {50, 40}, 90), (TPoint{50, 60}));

    TPoint out[4];
    // The expected corners match turning each corner about the centre (5,2) with (x, y) becoming
    // (-y, x). Corner (0,0) is (-5,-2) from the centre; it becomes (2,-5) and lands at (7,-3).
    RotacionaRetangulo({0, 0, 10, 4}, 90, {}, true, out);
    EXPECT_EQ(out[0], (TPoint{7, -3}));
    EXPECT_EQ(out[2], (TPoint{3, 7}));

    // Angles outside 0 to 359 give a zero offset.
    for (int32_t bad : {360, -1, 1000})
        EXPECT_EQ(DeslocamentoAposRotacao(nullptr, {3, 4, 10, 20}, bad), (TPoint{0, 0})) << bad;
    EXPECT_EQ(DeslocamentoAposRotacao(nullptr, {3, 4, 10, 20}, 0), (TPoint{3, 4}));
    // The rotated corners are (7,-3), (7,7), (3,7) and (3,-3), so (3,-3) is their smallest x and
    // y.
    EXPECT_EQ(DeslocamentoAposRotacao(nullptr, {0, 0, 10, 4}, 90), (TPoint{3, -3}));
    const TPoint corners[4] = {{0, 0}, {10, 0}, {10, 4}, {0, 4}};
    // Turning the 10 by 4 corners 180 degrees about (5,2) gives back the same set of corners, so
    // the smallest x and y stay (0,0).
    EXPECT_EQ(DeslocamentoAposRotacao(corners, {}, 180), (TPoint{0, 0}));
}

TEST(EditorGeometry, SegmentIntersection)
{
    // The result is 0 when the segments do not meet, 1 for a single shared point and 2 for
    // overlapping collinear segments.
    struct Case { TPoint a, b, c, d; int32_t want; } cases[] = {
        {{0, 0}, {2, 0}, {2, 0}, {2, 2}, 1},   // touching ends
        {{0, 0}, {4, 0}, {2, 0}, {6, 0}, 2},   // parallel, overlapping
        {{0, 0}, {4, 0}, {0, 1}, {4, 1}, 0},   // parallel, apart
        {{0, 0}, {4, 4}, {0, 4}, {4, 0}, 1},   // crossing
        {{0, 0}, {1, 1}, {3, 0}, {2, 1}, 0},   // boxes apart
        {{4, 4}, {0, 0}, {4, 0}, {0, 4}, 1},   // reversed
    };
    for (auto k : cases)
        EXPECT_EQ(InterseccaoLinhas(k.a, k.b, k.c, k.d), k.want) << k.a.X << "," << k.c.X;
}

TEST(EditorGeometry, FourCharacterNumbers)
{
    // The result is always four characters: positive numbers are zero-padded, a minus sign takes
    // the first place, and longer numbers keep only their leading digits (12345 gives "1234",
    // INT32_MIN gives "-214").
    struct Case { int32_t n; const char* s; } cases[] = {
        {7, "0007"}, {-5, "-005"}, {12345, "1234"}, {-1234, "-123"}, {0, "0000"}, {1234, "1234"},
        {12, "0012"}, {INT32_MIN, "-214"},
    };
    for (auto k : cases)
        EXPECT_EQ(InteiroParaString4(k.n), k.s) << k.n;
}

TEST(EditorGeometry, ColourPackingAndHsv)
{
    const uint32_t c = RGBA(0x11, 0x22, 0x33, 200);
    // Red sits in the low byte and alpha in the high byte, and 200 is 0xC8.
    EXPECT_EQ(c, 0xC8332211u);
    EXPECT_EQ(RetornaValorR(c), 0x11);
    EXPECT_EQ(RetornaValorG(c), 0x22);
    EXPECT_EQ(RetornaValorB(c), 0x33);
    EXPECT_EQ(RetornaValorA(c), 200);
    EXPECT_EQ(RGBA(255, 255, 255, 255), 0xFFFFFFFFu);
    // The red and blue bytes swap places.
    EXPECT_EQ(RetornaRGB(0x00332211), 0x00112233u);

    // Hue is in degrees and saturation and value are in rounded percent. For (10,20,30) the value
    // is 30/255, about 11.8, giving 12, and the saturation is 20/30, about 66.7, giving 67. Grey
    // and black have hue and saturation 0.
    struct Case { uint8_t r, g, b; THSV hsv; } cases[] = {
        {255, 0, 0, {0, 100, 100}},   {0, 0, 255, {240, 100, 100}}, {128, 128, 128, {0, 0, 50}},
        {10, 20, 30, {210, 67, 12}},  {120, 0, 1, {0, 100, 47}},    {0, 0, 0, {0, 0, 0}},
        {255, 255, 0, {60, 100, 100}}, {0, 255, 0, {120, 100, 100}},
    };
    for (auto k : cases)
        EXPECT_EQ(RGBParaHSV(k.r, k.g, k.b), k.hsv) << int(k.r) << "," << int(k.g) << "," << int(k.b);
}

TEST(EditorGeometry, Vectors)
{
    // (3,0,4) is divided by its length 5; the zero vector comes back as zeros.
    const V3 n = VecNormalize3D(Ponto3D<V3>(3, 0, 4));
    EXPECT_FLOAT_EQ(n.x, 0.6f);
    EXPECT_FLOAT_EQ(n.y, 0.0f);
    EXPECT_FLOAT_EQ(n.z, 0.8f);
    const V3 z = VecNormalize3D(V3{});
    EXPECT_EQ(std::make_tuple(z.x, z.y, z.z), std::make_tuple(0.f, 0.f, 0.f));
    // The length of (2,3,6) is 7 because 4 + 9 + 36 = 49; the difference vector is (4,4,4), and
    // its dot product with (1,2,3) is 4 + 8 + 12 = 24.
    EXPECT_FLOAT_EQ(VecLen3D(Ponto3D<V3>(2, 3, 6)), 7.0f);
    EXPECT_FLOAT_EQ(VecDot3D(Ponto3D<V3>(1, 2, 3), VecSub3D(Ponto3D<V3>(5, 5, 5), Ponto3D<V3>(1, 1, 1))), 24.0f);
}
