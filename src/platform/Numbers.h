#pragma once
// Numeric helpers shared by the whole program: rounding, truncation, saturating
// float-to-int conversion and checked 32-bit arithmetic.
//
// Modules that guard their arithmetic throw EIntOverflow ("Integer overflow") or
// ERangeError ("Range check error"); the application's handler treats both as fatal,
// except inside a model read, which catches them.

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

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
