#pragma once
// Numeric helpers shared by the whole program: rounding, truncation, saturating
// float-to-int conversion, checked 32-bit arithmetic, and the paint editor's geometry and
// colour functions.
//
// Modules that guard their arithmetic throw EIntOverflow ("Integer overflow") or
// ERangeError ("Range check error"); the application's handler treats both as fatal,
// except inside a model read, which catches them.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

class EIntOverflow : public std::runtime_error {
public:
    EIntOverflow() : std::runtime_error("Integer overflow") {}
};

class ERangeError : public std::runtime_error {
public:
    ERangeError() : std::runtime_error("Range check error") {}
};

// Float to int32 without undefined behaviour: NaN gives 0, values beyond the range
// give the nearest limit. The value is truncated toward zero first.
inline int32_t SaturatingInt(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// Truncation toward zero (saturating).
inline int32_t Trunc(double v) { return SaturatingInt(v); }

// Rounding to nearest with halves to even (saturating).
inline int32_t RoundHalfEven(double v)
{
    if (std::isnan(v))
        return 0;
    // Settled by hand rather than through the current rounding mode.
    double fl = std::floor(v);
    double diff = v - fl;
    double r;
    if (diff == 0.5)
        r = (std::fmod(fl, 2.0) == 0.0) ? fl : fl + 1.0;
    else
        r = (diff < 0.5) ? fl : fl + 1.0;
    return SaturatingInt(r);
}

// Checked 32-bit arithmetic: throws EIntOverflow when the exact result does not fit.
inline int32_t CheckedAdd(int32_t a, int32_t b)
{
    int32_t r;
    if (__builtin_add_overflow(a, b, &r))
        throw EIntOverflow();
    return r;
}

inline int32_t CheckedSub(int32_t a, int32_t b)
{
    int32_t r;
    if (__builtin_sub_overflow(a, b, &r))
        throw EIntOverflow();
    return r;
}

inline int32_t CheckedMul(int32_t a, int32_t b)
{
    int32_t r;
    if (__builtin_mul_overflow(a, b, &r))
        throw EIntOverflow();
    return r;
}

// Checked integer division: division by zero is an overflow, like the minimum by -1.
inline int32_t CheckedDiv(int32_t a, int32_t b)
{
    if (b == 0 || (a == std::numeric_limits<int32_t>::min() && b == -1))
        throw EIntOverflow();
    return a / b;
}

// Range check of an index or a narrowing store: throws ERangeError outside [lo, hi].
template <typename T>
inline T RangeChecked(T v, T lo, T hi)
{
    if (v < lo || v > hi)
        throw ERangeError();
    return v;
}

// Narrowing to a smaller integer type with a range check.
template <typename To, typename From>
inline To CheckedNarrow(From v)
{
    if (v < static_cast<From>(std::numeric_limits<To>::min()) ||
        v > static_cast<From>(std::numeric_limits<To>::max()))
        throw ERangeError();
    return static_cast<To>(v);
}

template <typename T>
inline T Clamp(T v, T lo, T hi) { return v < lo ? lo : (v > hi ? hi : v); }

// ---- Geometry and colour functions of the paint editor ----
// Points and rectangles in screen orientation (Y grows downwards); sums, differences and
// products are checked, rounded results go through RoundHalfEven.


struct TPoint {
    int32_t X = 0, Y = 0;
    bool operator==(const TPoint&) const = default;
};

struct TRect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const TRect&) const = default;
};

// Rounding to an int32 with a range check instead of saturation.
inline int32_t RoundChecked(double v)
{
    if (std::isnan(v) || v >= 2147483647.5 || v < -2147483648.5)
        throw ERangeError();
    return RoundHalfEven(v);
}

inline TPoint CalculaDeslocamento(TPoint a, TPoint b) { return {CheckedSub(b.X, a.X), CheckedSub(b.Y, a.Y)}; }
inline TRect CriaRetangulo(TPoint p, int32_t d)
{
    return {CheckedSub(p.X, d), CheckedSub(p.Y, d), CheckedAdd(p.X, d), CheckedAdd(p.Y, d)};
}
// The right and bottom edges count as inside.
inline bool DentroDoRetangulo(TPoint p, TRect r)
{
    return r.Left <= p.X && p.X <= r.Right && r.Top <= p.Y && p.Y <= r.Bottom;
}
// The differences are taken in 64 bits and squared as doubles, so no pair of points
// overflows.
inline double DistanciaEntreDoisPontos(TPoint a, TPoint b)
{
    const double dx = double(int64_t(a.X) - b.X), dy = double(int64_t(a.Y) - b.Y);
    return std::sqrt(dx * dx + dy * dy);
}
inline TPoint DeslocaPonto(TPoint p, int32_t dx, int32_t dy) { return {CheckedAdd(p.X, dx), CheckedAdd(p.Y, dy)}; }
inline TRect DeslocaRetangulo(TRect r, int32_t dx, int32_t dy)
{
    return {CheckedAdd(r.Left, dx), CheckedAdd(r.Top, dy), CheckedAdd(r.Right, dx), CheckedAdd(r.Bottom, dy)};
}
inline TRect SubtraiRetangulo(TRect r, int32_t dx, int32_t dy)
{
    return {CheckedSub(r.Left, dx), CheckedSub(r.Top, dy), CheckedSub(r.Right, dx), CheckedSub(r.Bottom, dy)};
}
// The centre, each half truncated toward zero.
inline TPoint EixoRetangulo(TRect r)
{
    return {CheckedAdd(r.Left, CheckedSub(r.Right, r.Left) / 2), CheckedAdd(r.Top, CheckedSub(r.Bottom, r.Top) / 2)};
}
inline TRect NormalizaRetangulo(TRect r)
{
    return {std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right), std::max(r.Top, r.Bottom)};
}
inline TRect MoveRetanguloPara00(TRect r) { return {0, 0, CheckedSub(r.Right, r.Left), CheckedSub(r.Bottom, r.Top)}; }
inline TRect MultiplicaRetangulo(TRect r, float f)
{
    return {RoundChecked(double(r.Left) * double(f)), RoundChecked(double(r.Top) * double(f)),
            RoundChecked(double(r.Right) * double(f)), RoundChecked(double(r.Bottom) * double(f))};
}
inline TRect SomaRetangulos(TRect a, TRect b)
{
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
}
inline int32_t RetornaDistancia(int32_t a, int32_t b)
{
    const int32_t d = CheckedSub(a, b);
    return d < 0 ? CheckedSub(0, d) : d;
}
inline int32_t Maximo(int32_t a, int32_t b) { return a > b ? a : b; }
inline int32_t Minimo(int32_t a, int32_t b) { return a < b ? a : b; }
inline int32_t NaFaixa(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

namespace numbers_detail {
constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = 57.29577951308232;
inline TPoint Turn(TPoint c, TPoint p, double s, double k)
{
    const double dx = double(p.X) - c.X, dy = double(p.Y) - c.Y;
    return {RoundChecked(dx * k - dy * s + c.X), RoundChecked(dx * s + dy * k + c.Y)};
}
}  // namespace numbers_detail

// The direction of P seen from C in whole degrees: 0 right, 90 down, 180 left, 270 up.
inline int32_t RetornaGrau(TPoint c, TPoint p)
{
    using numbers_detail::kDeg;
    const double dx = double(p.X) - c.X, dy = double(p.Y) - c.Y;
    int32_t g = 0;
    if (dx == 0 && dy < 0)
        g = 270;
    else if (dx == 0 && dy > 0)
        g = 90;
    else if (dx > 0 && dy >= 0)
        g = RoundChecked(std::atan(dy / dx) * kDeg);
    else if (dx < 0 && dy > 0)
        g = RoundChecked(180 - std::atan(dy / std::fabs(dx)) * kDeg);
    else if (dx < 0 && dy <= 0)
        g = RoundChecked(std::atan(dy / dx) * kDeg + 180);
    else if (dx > 0 && dy < 0)
        g = RoundChecked(360 - std::atan(std::fabs(dy) / dx) * kDeg);
    return g == 360 ? 0 : g;
}

// Exact for the quarter turns (+90, -90) it is used with; it is not a general rotation.
inline TPoint RotacionaPonto(TPoint c, TPoint p, int32_t graus)
{
    const double t = graus * numbers_detail::kPi / 180, s = std::sin(t), k = std::cos(t);
    const double dx = double(p.X) - c.X, dy = double(p.Y) - c.Y;
    return {RoundChecked(dx * k - dy * s + c.X), RoundChecked(dx * s - dy * k + c.Y)};
}

inline TPoint RotacionaPontoHorario(TPoint c, TPoint p, int32_t graus)
{
    const double t = graus * numbers_detail::kPi / 180, s = std::sin(t), k = std::cos(t);
    const double dx = double(p.X) - c.X, dy = double(p.Y) - c.Y;
    return {RoundChecked(dx * s - dy * k + c.X), RoundChecked(dx * k - dy * s + c.Y)};
}

// The corners (Left, Top), (Right, Top), (Right, Bottom), (Left, Bottom) turned about C
// (or about the rectangle's own centre when ownCentre is set); a positive angle turns
// clockwise on the screen.
inline void RotacionaRetangulo(TRect r, int32_t graus, TPoint c, bool ownCentre, TPoint out[4])
{
    if (ownCentre)
        c = EixoRetangulo(r);
    const double t = graus * numbers_detail::kPi / 180, s = std::sin(t), k = std::cos(t);
    const TPoint corners[4] = {{r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}};
    for (int i = 0; i < 4; ++i)
        out[i] = numbers_detail::Turn(c, corners[i], s, k);
}

// The top-left corner of the box around the turned figure; (0, 0) for angles outside 0..359.
inline TPoint DeslocamentoAposRotacao(const TPoint* corners, TRect r, int32_t graus)
{
    if (graus < 0 || graus > 359)
        return {0, 0};
    TPoint in[4];
    TPoint c;
    if (corners) {
        TRect box{corners[0].X, corners[0].Y, corners[0].X, corners[0].Y};
        for (int i = 0; i < 4; ++i) {
            in[i] = corners[i];
            box = {std::min(box.Left, in[i].X), std::min(box.Top, in[i].Y), std::max(box.Right, in[i].X),
                   std::max(box.Bottom, in[i].Y)};
        }
        c = EixoRetangulo(box);
    } else {
        in[0] = {r.Left, r.Top}, in[1] = {r.Right, r.Top}, in[2] = {r.Right, r.Bottom}, in[3] = {r.Left, r.Bottom};
        c = EixoRetangulo(r);
    }
    const double t = graus * numbers_detail::kPi / 180, s = std::sin(t), k = std::cos(t);
    TPoint o[4];
    for (int i = 0; i < 4; ++i)
        o[i] = numbers_detail::Turn(c, in[i], s, k);
    if (graus < 90)
        return {o[3].X, o[0].Y};
    if (graus < 180)
        return {o[2].X, o[3].Y};
    if (graus < 270)
        return {o[1].X, o[2].Y};
    return {o[0].X, o[1].Y};
}

// 0: no common point; 1: the segments cross or touch; 2: parallel and overlapping.
inline int32_t InterseccaoLinhas(TPoint p1, TPoint p2, TPoint p3, TPoint p4)
{
    auto axisApart = [](int32_t a1, int32_t a2, int32_t a3, int32_t a4) {
        const int32_t A = CheckedSub(a2, a1), B = CheckedSub(a3, a4);
        const int32_t lo = A < 0 ? a2 : a1, hi = A < 0 ? a1 : a2;
        return B > 0 ? (hi < a4 || a3 < lo) : (hi < a3 || a4 < lo);
    };
    if (axisApart(p1.X, p2.X, p3.X, p4.X) || axisApart(p1.Y, p2.Y, p3.Y, p4.Y))
        return 0;
    const int32_t Ax = CheckedSub(p2.X, p1.X), Bx = CheckedSub(p3.X, p4.X);
    const int32_t Ay = CheckedSub(p2.Y, p1.Y), By = CheckedSub(p3.Y, p4.Y);
    const int32_t Cx = CheckedSub(p1.X, p3.X), Cy = CheckedSub(p1.Y, p3.Y);
    const int32_t d = CheckedSub(CheckedMul(By, Cx), CheckedMul(Bx, Cy));
    const int32_t f = CheckedSub(CheckedMul(Ay, Bx), CheckedMul(Ax, By));
    if (f > 0 ? (d < 0 || d > f) : (d > 0 || d < f))
        return 0;
    const int32_t e = CheckedSub(CheckedMul(Ax, Cy), CheckedMul(Ay, Cx));
    if (f > 0 ? (e < 0 || e > f) : (e > 0 || e < f))
        return 0;
    return f == 0 ? 2 : 1;
}

// Exactly four characters: cut to four, or padded with '0' after the sign.
inline std::string InteiroParaString4(int32_t n)
{
    std::string s = std::to_string(n);
    if (s.size() > 4)
        return s.substr(0, 4);
    const size_t at = s[0] == '-' ? 1 : 0;
    s.insert(at, 4 - s.size(), '0');
    return s;
}

// Colour values hold red in the low byte; the fourth byte is the alpha where there is one.
inline uint8_t RetornaValorR(uint32_t c) { return uint8_t(c & 0xFF); }
inline uint8_t RetornaValorG(uint32_t c) { return uint8_t((c >> 8) & 0xFF); }
inline uint8_t RetornaValorB(uint32_t c) { return uint8_t((c >> 16) & 0xFF); }
inline uint8_t RetornaValorA(uint32_t c) { return uint8_t(c >> 24); }
// Unsigned, so an alpha of 128 and above is a value, not an overflow.
inline uint32_t RGBA(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}
// A plain colour (red low) as a 32-bit row pixel (blue low), top byte 0.
inline uint32_t RetornaRGB(uint32_t c)
{
    return uint32_t(RetornaValorR(c)) << 16 | uint32_t(RetornaValorG(c)) << 8 | RetornaValorB(c);
}

struct THSV {
    uint16_t H = 0, S = 0, V = 0;
    bool operator==(const THSV&) const = default;
};

// Hue 0..359 (a hue rounding to 360 is 0), saturation and brightness 0..100.
inline THSV RGBParaHSV(uint8_t r, uint8_t g, uint8_t b)
{
    const double R = r, G = g, B = b;
    const double mx = std::max({R, G, B}), mn = std::min({R, G, B}), delta = mx - mn;
    THSV out;
    out.V = uint16_t(RoundHalfEven(mx / 255 * 100));
    if (delta == 0)
        return out;
    out.S = uint16_t(RoundHalfEven(delta / mx * 100));
    double h = R == mx ? (G - B) / delta : G == mx ? (B - R) / delta + 2 : (R - G) / delta + 4;
    h *= 60;
    if (h < 0)
        h += 360;
    const int32_t hue = RoundHalfEven(h);
    out.H = uint16_t(hue == 360 ? 0 : hue);
    return out;
}

// 3D vectors of 32-bit floats: any type with float members x, y, z.
template <typename V>
inline V Ponto3D(float x, float y, float z)
{
    V v;
    v.x = x, v.y = y, v.z = z;
    return v;
}
template <typename V>
inline V VecSub3D(const V& a, const V& b)
{
    return Ponto3D<V>(a.x - b.x, a.y - b.y, a.z - b.z);
}
template <typename V>
inline float VecLen3D(const V& a)
{
    const long double x = a.x, y = a.y, z = a.z;
    return float(std::sqrt(x * x + y * y + z * z));
}
template <typename V>
inline V VecNormalize3D(const V& a)
{
    const float len = VecLen3D(a);
    if (len == 0)
        return Ponto3D<V>(0, 0, 0);
    const float k = 1.0f / len;
    return Ponto3D<V>(a.x * k, a.y * k, a.z * k);
}
template <typename V>
inline float VecDot3D(const V& a, const V& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
