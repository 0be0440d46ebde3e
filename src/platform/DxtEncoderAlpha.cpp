// The alpha halves of DXT3 and DXT5 blocks.
//
// DXT3's explicit 4 bits are each pixel's nearest step. DXT5's interpolated alpha is
// fitted in its eight-value layout from the block's lowest and highest values, then
// refined: least squares on the chosen indices, and single steps of either end point,
// while the error falls. Its six-value layout (which also holds 0 and 255 exactly, and
// steps in fifths where the other steps in sevenths) is fitted the same way from the
// values between 0 and 255 where the block comes near 0 or 255, or where those end
// points already fit better unrefined than the eight-value layout refined; the better
// layout is kept.

#include "platform/DxtEncoderParts.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

inline int ToByte(float v) { return !(v > 0.f) ? 0 : v >= 255.f ? 255 : static_cast<int>(v + 0.5f); }

// The decoder's eight alpha values: a0 > a1 interpolates six between them, otherwise
// four, with 0 and 255 as the last two.
void AlphaCodes(int a0, int a1, int codes[8])
{
    codes[0] = a0;
    codes[1] = a1;
    if (a0 > a1) {
        for (int i = 1; i < 7; ++i)
            codes[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    } else {
        for (int i = 1; i < 5; ++i)
            codes[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        codes[6] = 0;
        codes[7] = 255;
    }
}

// The alpha of the pixels inside the picture in the first n of 16 slots; the other
// slots repeat the first value and are left out of every measure (weight 0).
struct AlphaValues {
    int n = 0;
    uint8_t a[16];
    uint8_t weight[16];  // 0xFF inside, 0 for the repeats
};

struct AlphaFit {
    int a0 = 0, a1 = 0;
    int error = INT_MAX;
};

typedef uint8_t U8x16 __attribute__((vector_size(16)));
typedef uint16_t U16x16 __attribute__((vector_size(32)));
typedef uint32_t U32x8 __attribute__((vector_size(32)));

inline U8x16 Splat(int v) { return U8x16{} + static_cast<uint8_t>(v); }
inline U8x16 Min(U8x16 x, U8x16 y) { return x < y ? x : y; }
inline U8x16 Max(U8x16 x, U8x16 y) { return x > y ? x : y; }

// The squared error of the values against the decoder's alpha values for (a0, a1),
// each at its nearest (whose number goes to idx when kIndices).
template <bool kIndices>
int MeasureAlpha(const AlphaValues& v, int a0, int a1, uint8_t* idx)
{
    int codes[8];
    AlphaCodes(a0, a1, codes);
    U8x16 a, w;
    std::memcpy(&a, v.a, 16);
    std::memcpy(&w, v.weight, 16);
    U8x16 best = Splat(255), bi = Splat(0);
    for (int k = 0; k < 8; ++k) {
        const U8x16 c = Splat(codes[k]);
        const U8x16 d = Max(a, c) - Min(a, c);
        if constexpr (kIndices) {
            const auto nearer = d < best;
            best = nearer ? d : best;
            bi = nearer ? Splat(k) : bi;
        } else {
            best = Min(best, d);
        }
    }
    // Squares in 16 bits (at most 255 x 255), summed in 32.
    const U16x16 wide = __builtin_convertvector(best & w, U16x16);
    U32x8 sq;
    const U16x16 squares = wide * wide;
    std::memcpy(&sq, &squares, sizeof sq);
    const U32x8 pairs = (sq & 0xFFFFu) + (sq >> 16);
    int total = 0;
    for (int i = 0; i < 8; ++i)
        total += static_cast<int>(pairs[i]);
    if constexpr (kIndices)
        std::memcpy(idx, &bi, 16);
    return total;
}

// A valid pair for the layout: a0 > a1 for eight values, a0 <= a1 for six.
bool AlphaPairFits(int a0, int a1, bool eight)
{
    return a0 >= 0 && a1 >= 0 && a0 <= 255 && a1 <= 255 && (eight ? a0 > a1 : a0 <= a1);
}

constexpr int kRefineSteps = 2;
constexpr int kStepRounds = 2;

// Least squares on the indices, while the error falls.
void RefineAlpha(const AlphaValues& v, AlphaFit& fit, uint8_t idx[16], bool eight)
{
    for (int step = 0; step < kRefineSteps && fit.error > 0; ++step) {
        // The share of a0 in each index's value (the fixed 0 and 255 take no part).
        float aa = 0, bb = 0, ab = 0, ax = 0, bx = 0;
        for (int i = 0; i < v.n; ++i) {
            const int k = idx[i];
            if (!eight && k >= 6)
                continue;
            const float al = k == 0 ? 1.f : k == 1 ? 0.f : eight ? (8 - k) / 7.f : (6 - k) / 5.f, be = 1.f - al;
            aa += al * al;
            bb += be * be;
            ab += al * be;
            ax += al * static_cast<float>(v.a[i]);
            bx += be * static_cast<float>(v.a[i]);
        }
        const float det = aa * bb - ab * ab;
        if (det < 1e-3f)
            return;
        const int n0 = ToByte((ax * bb - bx * ab) / det), n1 = ToByte((bx * aa - ax * ab) / det);
        if ((n0 == fit.a0 && n1 == fit.a1) || !AlphaPairFits(n0, n1, eight))
            return;
        uint8_t nidx[16];
        const int e = MeasureAlpha<true>(v, n0, n1, nidx);
        if (e >= fit.error)
            return;
        fit = {n0, n1, e};
        std::memcpy(idx, nidx, 16);
    }
}

// Single steps of either end point, while the error falls.
void StepAlpha(const AlphaValues& v, AlphaFit& fit, bool eight)
{
    static constexpr int kSteps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (int round = 0; round < kStepRounds && fit.error > 0; ++round) {
        bool better = false;
        for (const auto& s : kSteps) {
            const int n0 = fit.a0 + s[0], n1 = fit.a1 + s[1];
            if (!AlphaPairFits(n0, n1, eight))
                continue;
            const int e = MeasureAlpha<false>(v, n0, n1, nullptr);
            if (e < fit.error) {
                fit = {n0, n1, e};
                better = true;
            }
        }
        if (!better)
            return;
    }
}

// One layout from the end points (a0, a1), refined.
AlphaFit FitAlphaLayout(const AlphaValues& v, int a0, int a1, bool eight)
{
    AlphaFit fit;
    if (!AlphaPairFits(a0, a1, eight))
        return fit;
    uint8_t idx[16];
    fit = {a0, a1, MeasureAlpha<true>(v, a0, a1, idx)};
    RefineAlpha(v, fit, idx, eight);
    StepAlpha(v, fit, eight);
    return fit;
}

// Values this near 0 or 255 always have the six-value layout tried.
constexpr int kSixFrom = 4;

}  // namespace

void EncodeAlphaDxt5(const uint8_t rgba[64], unsigned mask, uint8_t* dest)
{
    AlphaValues v;
    int lo = 255, hi = 0, lo6 = 255, hi6 = 0;
    for (int i = 0; i < 16; ++i) {
        if (!((mask >> i) & 1))
            continue;
        const int a = rgba[i * 4 + 3];
        v.a[v.n] = static_cast<uint8_t>(a);
        v.weight[v.n++] = 0xFF;
        lo = std::min(lo, a);
        hi = std::max(hi, a);
        if (a != 0 && a != 255) {
            lo6 = std::min(lo6, a);
            hi6 = std::max(hi6, a);
        }
    }
    for (int i = v.n; i < 16; ++i) {
        v.a[i] = v.a[0];
        v.weight[i] = 0;
    }
    AlphaFit best;
    if (lo == hi) {
        best = {lo, lo, 0};  // one value: six-value layout, every index 0
    } else {
        best = FitAlphaLayout(v, hi, lo, true);
        // The six-value layout, where it may win: values near 0 or 255, which it holds
        // exactly, or steps in fifths that already fit better before any refinement.
        const int a0 = lo6 <= hi6 ? lo6 : 0, a1 = lo6 <= hi6 ? hi6 : 0;
        const bool near = lo <= kSixFrom || hi >= 255 - kSixFrom ||
                          (best.error > 0 && MeasureAlpha<false>(v, a0, a1, nullptr) < best.error);
        if (best.error > 0 && near) {
            const AlphaFit six = FitAlphaLayout(v, a0, a1, false);
            if (six.error < best.error)
                best = six;
        }
    }
    // Indices for every pixel, those beyond the picture too.
    AlphaValues all;
    std::memset(all.weight, 0xFF, 16);
    for (int i = 0; i < 16; ++i)
        all.a[i] = rgba[i * 4 + 3];
    uint8_t idx[16];
    MeasureAlpha<true>(all, best.a0, best.a1, idx);
    uint64_t bits = 0;
    for (int i = 0; i < 16; ++i)
        bits |= static_cast<uint64_t>(idx[i]) << (3 * i);
    dest[0] = static_cast<uint8_t>(best.a0);
    dest[1] = static_cast<uint8_t>(best.a1);
    for (int i = 0; i < 6; ++i)
        dest[2 + i] = static_cast<uint8_t>(bits >> (8 * i));
}

void EncodeAlphaDxt3(const uint8_t rgba[64], uint8_t* dest)
{
    for (int i = 0; i < 8; ++i) {
        const int lo = (rgba[(2 * i) * 4 + 3] + 8) / 17, hi = (rgba[(2 * i + 1) * 4 + 3] + 8) / 17;
        dest[i] = static_cast<uint8_t>(lo | (hi << 4));
    }
}
