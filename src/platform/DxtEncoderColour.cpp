// The colour half of a DXT block: two 5-6-5 end points and a 2-bit index per pixel.
//
// The block's distinct colours are fitted, each weighted by its pixels; every
// candidate is judged by the palette the decoder makes of it. Each layout the block
// may take (four colours; for DXT1 also three colours and transparent) is fitted on
// its own, in named steps:
//  1. the principal axis of the colours;
//  2. the cluster search along it (DxtEncoderSplits.cpp), or where it finds nothing
//     the axis fit: the colours at both ends of the axis as end points, refined by
//     least squares on the chosen indices;
//  3. single steps of each channel of each end point, while the error falls.
// DXT1's three-colour layout is fitted fully only for blocks of few colours, blocks
// with transparent pixels, and blocks whose axis fit in that layout comes near the
// four-colour result. The layout with the smaller error is kept.

#include "platform/DxtEncoderColour.h"
#include "platform/DxtEncoderParts.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>

namespace dxt {
namespace {

// ---------------------------------------------------------------------------------
// The 5-6-5 grid and the decoder's palettes.

constexpr int Distance(int a, int b) { return a > b ? a - b : b - a; }

// For every 8-bit value, the 5-bit and 6-bit steps whose expansions come nearest.
struct Grid {
    uint8_t nearest5[256];
    uint8_t nearest6[256];
};

constexpr Grid MakeGrid()
{
    Grid g{};
    for (int v = 0; v < 256; ++v) {
        int b5 = 0, b6 = 0;
        for (int q = 1; q < 32; ++q)
            if (Distance(Expand5(q), v) < Distance(Expand5(b5), v))
                b5 = q;
        for (int q = 1; q < 64; ++q)
            if (Distance(Expand6(q), v) < Distance(Expand6(b6), v))
                b6 = q;
        g.nearest5[v] = static_cast<uint8_t>(b5);
        g.nearest6[v] = static_cast<uint8_t>(b6);
    }
    return g;
}

constexpr Grid kGrid = MakeGrid();

inline int ToByte(float v) { return !(v > 0.f) ? 0 : v >= 255.f ? 255 : static_cast<int>(v + 0.5f); }

// The 5-6-5 colour nearest to a colour of three channels in 0..255.
inline uint16_t Quantize(const float c[3])
{
    return Pack(kGrid.nearest5[ToByte(c[0])], kGrid.nearest6[ToByte(c[1])], kGrid.nearest5[ToByte(c[2])]);
}

inline void Unpack(uint16_t c, int e[3])
{
    e[0] = Expand5(c >> 11);
    e[1] = Expand6((c >> 5) & 63);
    e[2] = Expand5(c & 31);
}

// The colours that the decoder gives a block's indices: four colours, or in DXT1's
// three-colour layout (c0 <= c1) three, the fourth index being transparent.
struct Palette {
    float p[4][3];
    int entries;
};

Palette MakePalette(uint16_t c0, uint16_t c1, bool dxt1)
{
    int e0[3], e1[3];
    Unpack(c0, e0);
    Unpack(c1, e1);
    Palette pal;
    const bool four = !dxt1 || c0 > c1;
    for (int ch = 0; ch < 3; ++ch) {
        pal.p[0][ch] = static_cast<float>(e0[ch]);
        pal.p[1][ch] = static_cast<float>(e1[ch]);
        pal.p[2][ch] = static_cast<float>(four ? (2 * e0[ch] + e1[ch]) / 3 : (e0[ch] + e1[ch]) / 2);
        pal.p[3][ch] = static_cast<float>(four ? (e0[ch] + 2 * e1[ch]) / 3 : (e0[ch] + e1[ch]) / 2);
    }
    pal.entries = four ? 4 : 3;
    return pal;
}

// ---------------------------------------------------------------------------------
// The error of a fit.

// The squared error of the colours against the palette, each at its nearest entry
// (whose number goes to idx).
float Measure(const Colours& cs, const Palette& pal, uint8_t idx[16])
{
    F4 total = {0, 0, 0, 0};
    for (int j = 0; j < cs.n; j += 4) {
        const F4 r = Load4(cs.c[0] + j), g = Load4(cs.c[1] + j), b = Load4(cs.c[2] + j);
        F4 best = {INFINITY, INFINITY, INFINITY, INFINITY};
        I4 bi = {0, 0, 0, 0};
        for (int k = 0; k < pal.entries; ++k) {
            const F4 dr = r - pal.p[k][0], dg = g - pal.p[k][1], db = b - pal.p[k][2];
            const F4 d = dr * dr + dg * dg + db * db;
            const I4 nearer = d < best;
            best = nearer ? d : best;
            bi = nearer ? I4{k, k, k, k} : bi;
        }
        total += best * Load4(cs.w + j);
        for (int i = 0; i < 4; ++i)
            idx[j + i] = static_cast<uint8_t>(bi[i]);
    }
    return Sum4(total);
}

void Evaluate(const Colours& cs, ColourFit& fit, bool dxt1, uint8_t idx[16])
{
    fit.error = Measure(cs, MakePalette(fit.c0, fit.c1, dxt1), idx);
}

// Keeps `f` (with its indices) when it beats `best`.
void KeepBetter(ColourFit& best, uint8_t idx[16], const ColourFit& f, const uint8_t fidx[16])
{
    if (f.error < best.error) {
        best = f;
        std::memcpy(idx, fidx, 16);
    }
}

// ---------------------------------------------------------------------------------
// The axis fit, and its refinement by least squares on the chosen indices.

// The share of c0 in the colour of each index.
constexpr float kWeightFour[4] = {1.f, 0.f, 2.f / 3.f, 1.f / 3.f};
constexpr float kWeightThree[4] = {1.f, 0.f, 0.5f, 0.5f};

// The end points that fit the colours best, by least squares, for the given indices;
// false when the indices do not determine two end points (all the same share).
bool LeastSquares(const Colours& cs, const uint8_t idx[16], bool threeLayout, float a[3], float b[3])
{
    const float* share = threeLayout ? kWeightThree : kWeightFour;
    float aa = 0, bb = 0, ab = 0, ax[3] = {0, 0, 0}, bx[3] = {0, 0, 0};
    for (int i = 0; i < cs.n; ++i) {
        const float al = share[idx[i]], be = 1.f - al, w = cs.w[i];
        aa += w * al * al;
        bb += w * be * be;
        ab += w * al * be;
        for (int ch = 0; ch < 3; ++ch) {
            ax[ch] += w * al * cs.c[ch][i];
            bx[ch] += w * be * cs.c[ch][i];
        }
    }
    const float det = aa * bb - ab * ab;
    if (det < 1e-3f)
        return false;
    const float inv = 1.f / det;
    for (int ch = 0; ch < 3; ++ch) {
        a[ch] = (ax[ch] * bb - bx[ch] * ab) * inv;
        b[ch] = (bx[ch] * aa - ax[ch] * ab) * inv;
    }
    return true;
}

constexpr int kRefineSteps = 4;

// Least squares on the indices and back to the nearest entries, while the error falls.
void Refine(const Colours& cs, ColourFit& fit, uint8_t idx[16], bool three, bool dxt1)
{
    for (int step = 0; step < kRefineSteps && fit.error > 0; ++step) {
        float a[3], b[3];
        if (!LeastSquares(cs, idx, dxt1 && fit.c0 <= fit.c1, a, b))
            return;
        ColourFit next = Ordered(Quantize(a), Quantize(b), three);
        if (next.c0 == fit.c0 && next.c1 == fit.c1)
            return;
        uint8_t nidx[16];
        Evaluate(cs, next, dxt1, nidx);
        if (next.error >= fit.error)
            return;
        fit = next;
        std::memcpy(idx, nidx, 16);
    }
}

// The colours at both ends of the axis as end points, then refined.
ColourFit AxisFit(const Colours& cs, const float axis[3], bool three, bool dxt1, uint8_t idx[16])
{
    int lo = 0, hi = 0;
    float plo = Project(cs, 0, axis), phi = plo;
    for (int i = 1; i < cs.n; ++i) {
        const float p = Project(cs, i, axis);
        if (p < plo)
            plo = p, lo = i;
        if (p > phi)
            phi = p, hi = i;
    }
    const float a[3] = {cs.c[0][hi], cs.c[1][hi], cs.c[2][hi]}, b[3] = {cs.c[0][lo], cs.c[1][lo], cs.c[2][lo]};
    ColourFit fit = Ordered(Quantize(a), Quantize(b), three);
    Evaluate(cs, fit, dxt1, idx);
    Refine(cs, fit, idx, three, dxt1);
    return fit;
}

// ---------------------------------------------------------------------------------
// Single steps of each channel of each end point.

// Each colour's squared distance to every palette entry, channel by channel, so that a
// step of one channel re-measures that channel alone.
struct EntryDistances {
    F4 part[3][4][4];    // [channel][entry][group of four colours]
    F4 others[3][4][4];  // [channel][entry][group]: the distance in the other two channels
};

// The palette's values in one channel for the expanded end points e0 and e1. The
// three-colour layout repeats its third value as the fourth: its transparent entry
// takes none of the colours fitted.
inline void ChannelEntries(int e0, int e1, bool three, float p[4])
{
    p[0] = static_cast<float>(e0);
    p[1] = static_cast<float>(e1);
    p[2] = static_cast<float>(three ? (e0 + e1) / 2 : (2 * e0 + e1) / 3);
    p[3] = three ? p[2] : static_cast<float>((e0 + 2 * e1) / 3);
}

void ChannelDistances(const Colours& cs, int ch, const float p[4], EntryDistances& d)
{
    for (int j = 0; j < cs.n; j += 4) {
        const F4 x = Load4(cs.c[ch] + j);
        for (int k = 0; k < 4; ++k) {
            const F4 diff = x - p[k];
            d.part[ch][k][j / 4] = diff * diff;
        }
    }
}

void OtherDistances(const Colours& cs, EntryDistances& d)
{
    for (int j = 0; j < cs.n; j += 4)
        for (int k = 0; k < 4; ++k) {
            const int g = j / 4;
            d.others[0][k][g] = d.part[1][k][g] + d.part[2][k][g];
            d.others[1][k][g] = d.part[0][k][g] + d.part[2][k][g];
            d.others[2][k][g] = d.part[0][k][g] + d.part[1][k][g];
        }
}

inline F4 Min(F4 a, F4 b) { return a < b ? a : b; }

// The error with channel `ch` of the palette replaced by `p`, or some value above
// `limit` when it is above.
float StepError(const Colours& cs, const EntryDistances& d, int ch, const float p[4], float limit)
{
    const F4 zero = {0, 0, 0, 0};
    const F4 p0 = zero + p[0], p1 = zero + p[1], p2 = zero + p[2], p3 = zero + p[3];
    const F4(&others)[4][4] = d.others[ch];
    F4 total = zero;
    for (int j = 0; j < cs.n; j += 4) {
        const int g = j / 4;
        const F4 x = Load4(cs.c[ch] + j);
        const F4 d0 = x - p0, d1 = x - p1, d2 = x - p2, d3 = x - p3;
        const F4 best = Min(Min(others[0][g] + d0 * d0, others[1][g] + d1 * d1),
                            Min(others[2][g] + d2 * d2, others[3][g] + d3 * d3));
        total += best * Load4(cs.w + j);
        if (j == 4 && Sum4(total) > limit)
            break;
    }
    return Sum4(total);
}

// The error of the palette whose distances `d` holds.
float DistancesError(const Colours& cs, const EntryDistances& d)
{
    F4 total = {0, 0, 0, 0};
    for (int j = 0; j < cs.n; j += 4) {
        const int g = j / 4;
        F4 best = {INFINITY, INFINITY, INFINITY, INFINITY};
        for (int k = 0; k < 4; ++k) {
            const F4 t = d.others[0][k][g] + d.part[0][k][g];
            best = t < best ? t : best;
        }
        total += best * Load4(cs.w + j);
    }
    return Sum4(total);
}

// Measures the fit (whose error may be unknown), then moves single channels of its end
// points one step up or down while that lowers the error, for at most `rounds` rounds
// over all twelve moves. Indices are not kept: the
// caller chooses them at the end.
void StepEndPoints(const Colours& cs, ColourFit& fit, bool three, int rounds)
{
    static constexpr struct {
        int shift, max;
    } kChannels[3] = {{11, 31}, {5, 63}, {0, 31}};
    auto expand = [](int ch, int q) { return ch == 1 ? Expand6(q) : Expand5(q); };
    int q[2][3];
    float p[3][4];
    EntryDistances d;
    for (int ch = 0; ch < 3; ++ch) {
        q[0][ch] = (fit.c0 >> kChannels[ch].shift) & kChannels[ch].max;
        q[1][ch] = (fit.c1 >> kChannels[ch].shift) & kChannels[ch].max;
        ChannelEntries(expand(ch, q[0][ch]), expand(ch, q[1][ch]), three, p[ch]);
        ChannelDistances(cs, ch, p[ch], d);
    }
    OtherDistances(cs, d);
    fit.error = DistancesError(cs, d);
    for (int r = 0; r < rounds && fit.error > 0; ++r) {
        bool better = false;
        for (int end = 0; end < 2; ++end)
            for (int ch = 0; ch < 3; ++ch)
                for (int dir = -1; dir <= 1; dir += 2) {
                    const int moved = q[end][ch] + dir;
                    if (moved < 0 || moved > kChannels[ch].max)
                        continue;
                    float pc[4];
                    ChannelEntries(expand(ch, end == 0 ? moved : q[0][ch]), expand(ch, end == 1 ? moved : q[1][ch]),
                                   three, pc);
                    const float e = StepError(cs, d, ch, pc, fit.error);
                    if (e < fit.error) {
                        fit.error = e;
                        q[end][ch] = moved;
                        std::memcpy(p[ch], pc, sizeof pc);
                        ChannelDistances(cs, ch, p[ch], d);
                        OtherDistances(cs, d);
                        better = true;
                    }
                }
        if (!better)
            break;
    }
    const float error = fit.error;
    fit = Ordered(Pack(q[0][0], q[0][1], q[0][2]), Pack(q[1][0], q[1][1], q[1][2]), three);
    fit.error = error;
}

// ---------------------------------------------------------------------------------
// Blocks of one colour.

// For one colour, the end point pairs whose third-way (four colours) and half-way
// (three colours) points come nearest it, per channel of 5 and of 6 bits.
struct SingleColourTables {
    uint8_t four[2][256][2];
    uint8_t three[2][256][2];
};

const SingleColourTables& SingleColour()
{
    static const SingleColourTables tables = [] {
        SingleColourTables t{};
        for (int bits = 0; bits < 2; ++bits) {
            const int steps = bits == 0 ? 32 : 64;
            auto expand = [bits](int q) { return bits == 0 ? Expand5(q) : Expand6(q); };
            for (int v = 0; v < 256; ++v) {
                int bestFour = INT_MAX, bestThree = INT_MAX;
                for (int q0 = 0; q0 < steps; ++q0)
                    for (int q1 = 0; q1 < steps; ++q1) {
                        const int e0 = expand(q0), e1 = expand(q1);
                        const int dFour = Distance((2 * e0 + e1) / 3, v), dThree = Distance((e0 + e1) / 2, v);
                        if (dFour < bestFour) {
                            bestFour = dFour;
                            t.four[bits][v][0] = static_cast<uint8_t>(q0);
                            t.four[bits][v][1] = static_cast<uint8_t>(q1);
                        }
                        if (dThree < bestThree) {
                            bestThree = dThree;
                            t.three[bits][v][0] = static_cast<uint8_t>(q0);
                            t.three[bits][v][1] = static_cast<uint8_t>(q1);
                        }
                    }
            }
        }
        return t;
    }();
    return tables;
}

// The best end points for colours that are all the first one, in one layout.
ColourFit SingleColourFit(const Colours& cs, bool three, bool dxt1, uint8_t idx[16])
{
    const auto& t = SingleColour();
    const auto& pair = three ? t.three : t.four;
    const int r = static_cast<int>(cs.c[0][0]), g = static_cast<int>(cs.c[1][0]), b = static_cast<int>(cs.c[2][0]);
    ColourFit fit = Ordered(Pack(pair[0][r][0], pair[1][g][0], pair[0][b][0]),
                            Pack(pair[0][r][1], pair[1][g][1], pair[0][b][1]), three);
    Evaluate(cs, fit, dxt1, idx);
    return fit;
}

// ---------------------------------------------------------------------------------
// The whole colour half.

// Rounds of single steps of the end points.
constexpr int kStepRounds = 3;
// DXT1's three-colour layout of an opaque block gets the cluster search and the
// single steps only when its error after the axis fit is within this factor of the
// four-colour layout's best.
constexpr float kThreeNear = 1.05f;

// Colours whose spread lies along their axis by less than this share (a third: alike
// in every direction) have the four-colour layout searched along the grey axis too.
constexpr float kWeakAxis = 0.4f;
constexpr float kGreyAxis[3] = {0.57735027f, 0.57735027f, 0.57735027f};

// A layout fitted from the axis: the cluster search's end points, or where it finds
// none the axis fit's, then single steps.
ColourFit FitLayout(const Colours& cs, const Colours* pixels, const float axis[3], bool three, bool dxt1)
{
    ColourFit fit;
    if (!ClusterSearch(cs, pixels, axis, three, fit)) {
        uint8_t idx[16];
        fit = AxisFit(cs, axis, three, dxt1, idx);
    }
    StepEndPoints(cs, fit, three, kStepRounds);
    return fit;
}

ColourFit FitColours(const Colours& cs, const Colours* pixels, bool dxt1, bool anyTransparent)
{
    // DXT1 holds transparent pixels only in its three-colour layout; opaque blocks try
    // both layouts, and the three-colour one never gives them its transparent entry.
    const bool tryFour = !anyTransparent, tryThree = dxt1;
    ColourFit best;
    if (cs.n == 0)
        return best;
    uint8_t idx[16], fidx[16];
    float axis[3], share = 1;
    const bool hasAxis = cs.n > 1 && PrincipalAxis(cs, axis, &share);
    if (!hasAxis) {
        if (tryFour)
            KeepBetter(best, idx, SingleColourFit(cs, false, dxt1, fidx), fidx);
        if (tryThree)
            KeepBetter(best, idx, SingleColourFit(cs, true, dxt1, fidx), fidx);
        if (cs.n > 1)  // colours too close for an axis: the first one's fit, refined
            Refine(cs, best, idx, dxt1 && best.c0 <= best.c1, dxt1);
        return best;
    }
    if (tryFour) {
        best = FitLayout(cs, pixels, axis, false, dxt1);
        // Colours that spread in every direction (no line holds them): their order along
        // the grey axis can give other runs than the order along their own axis.
        if (best.error > 0 && share < kWeakAxis) {
            const ColourFit f = FitLayout(cs, pixels, kGreyAxis, false, dxt1);
            if (f.error < best.error)
                best = f;
        }
    }
    if (tryThree && best.error > 0) {
        // The three-colour layout of an opaque block of many colours is searched only
        // when its axis fit comes near the four-colour layout.
        ColourFit f = AxisFit(cs, axis, true, dxt1, fidx);
        if (!tryFour || cs.n <= kEverySplitUpTo || f.error < best.error * kThreeNear) {
            const ColourFit searched = FitLayout(cs, pixels, axis, true, dxt1);
            if (searched.error < f.error)
                f = searched;
        }
        if (f.error < best.error)
            best = f;
    }
    return best;
}

// For each of 16 keys, the mask of the keys equal to it (its own bit among them).
void SameKeys(const int32_t key[16], uint32_t same[16])
{
    I4 k[4];
    std::memcpy(k, key, sizeof k);
    for (int i = 0; i < 16; ++i) {
        const I4 b = I4{0, 0, 0, 0} + key[i];
        uint32_t m = 0;
        for (int g = 0; g < 4; ++g) {
#if defined(__SSE__)
            m |= static_cast<uint32_t>(__builtin_ia32_movmskps(reinterpret_cast<F4>(k[g] == b))) << (4 * g);
#else
            const I4 eq = k[g] == b;
            for (int l = 0; l < 4; ++l)
                m |= (eq[l] ? 1u : 0u) << (4 * g + l);
#endif
        }
        same[i] = m;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------
// The colours and their axis.

Colours GatherColours(const uint8_t rgba[64], unsigned mask, bool transparentBelow128, unsigned* transparent,
                      uint8_t slot[16], Colours* pixels)
{
    // Each pixel as red, green and blue bytes, or -1 when it is not fitted.
    int32_t key[16];
    unsigned fitted = 0;
    *transparent = 0;
    for (int g = 0; g < 4; ++g) {
        I4 px;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&px, rgba + 16 * g, sizeof px);
        } else {
            for (int l = 0; l < 4; ++l) {
                const uint8_t* p = rgba + 16 * g + 4 * l;
                px[l] = static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24));
            }
        }
        const I4 bit = I4{1, 2, 4, 8} << (4 * g);
        const I4 inside = (bit & static_cast<int32_t>(mask)) != 0;
        const I4 clear = transparentBelow128 ? ((px >> 24) & 0xFF) < 128 : I4{0, 0, 0, 0};
        const I4 k = (inside & ~clear) != 0 ? px & 0xFFFFFF : I4{-1, -1, -1, -1};
        std::memcpy(key + 4 * g, &k, sizeof k);
        const I4 t = bit & inside & clear, f = bit & inside & ~clear;
        *transparent |= static_cast<unsigned>(t[0] | t[1] | t[2] | t[3]);
        fitted |= static_cast<unsigned>(f[0] | f[1] | f[2] | f[3]);
    }
    const bool allFitted = fitted == 0xFFFF;
    // The 16 pixels, each of weight 1.
    auto sixteen = [&key](Colours& all) {
        all.n = 16;
        for (int g = 0; g < 4; ++g) {
            I4 k;
            std::memcpy(&k, key + 4 * g, sizeof k);
            for (int ch = 0; ch < 3; ++ch) {
                const F4 v = __builtin_convertvector(k >> (8 * ch) & 0xFF, F4);
                std::memcpy(all.c[ch] + 4 * g, &v, sizeof v);
            }
            const F4 one = {1, 1, 1, 1};
            std::memcpy(all.w + 4 * g, &one, sizeof one);
        }
    };
    uint32_t same[16];
    SameKeys(key, same);
    bool allDistinct = allFitted;
    for (int i = 0; i < 16; ++i)
        allDistinct &= same[i] == 1u << i;
    Colours cs;
    pixels->n = 0;
    if (allDistinct) {
        sixteen(cs);
        for (int i = 0; i < 16; ++i)
            slot[i] = static_cast<uint8_t>(i);
        return cs;
    }
    if (allFitted)
        sixteen(*pixels);
    // Each colour in the next slot at its first pixel.
    cs.n = 0;
    for (int i = 0; i < 16; ++i) {
        if (key[i] < 0) {
            slot[i] = 255;
            continue;
        }
        const int leader = __builtin_ctz(same[i]);
        if (leader == i) {
            const int s = cs.n++;
            for (int ch = 0; ch < 3; ++ch)
                cs.c[ch][s] = static_cast<float>((key[i] >> (8 * ch)) & 0xFF);
            cs.w[s] = 0.f;
            slot[i] = static_cast<uint8_t>(s);
        } else {
            slot[i] = slot[leader];
        }
        cs.w[slot[i]] += 1.f;
    }
    for (int s = cs.n; s < 16; ++s) {
        for (int ch = 0; ch < 3; ++ch)
            cs.c[ch][s] = cs.n > 0 ? cs.c[ch][0] : 0.f;
        cs.w[s] = 0.f;
    }
    return cs;
}

constexpr int kPowerSteps = 8;
constexpr float kSettled = 1e-4f;

// By power iteration on the colours' covariance.
bool PrincipalAxis(const Colours& cs, float axis[3], float* share)
{
    F4 sw = {0, 0, 0, 0}, sr = sw, sg = sw, sb = sw;
    for (int j = 0; j < cs.n; j += 4) {
        const F4 w = Load4(cs.w + j);
        sw += w;
        sr += w * Load4(cs.c[0] + j);
        sg += w * Load4(cs.c[1] + j);
        sb += w * Load4(cs.c[2] + j);
    }
    const float weight = Sum4(sw), mr = Sum4(sr) / weight, mg = Sum4(sg) / weight, mb = Sum4(sb) / weight;
    F4 rr = {0, 0, 0, 0}, rg = rr, rb = rr, gg = rr, gb = rr, bb = rr;
    for (int j = 0; j < cs.n; j += 4) {
        const F4 w = Load4(cs.w + j);
        const F4 r = Load4(cs.c[0] + j) - mr, g = Load4(cs.c[1] + j) - mg, b = Load4(cs.c[2] + j) - mb;
        const F4 wr = w * r, wg = w * g;
        rr += wr * r;
        rg += wr * g;
        rb += wr * b;
        gg += wg * g;
        gb += wg * b;
        bb += w * b * b;
    }
    const float cov[6] = {Sum4(rr), Sum4(rg), Sum4(rb), Sum4(gg), Sum4(gb), Sum4(bb)};
    // Start from the row of the channel that spreads most.
    float v[3];
    if (cov[0] >= cov[3] && cov[0] >= cov[5]) {
        v[0] = cov[0], v[1] = cov[1], v[2] = cov[2];
    } else if (cov[3] >= cov[5]) {
        v[0] = cov[1], v[1] = cov[3], v[2] = cov[4];
    } else {
        v[0] = cov[2], v[1] = cov[4], v[2] = cov[5];
    }
    // Until the direction settles (colours that lie near a line settle at once).
    float last[3] = {0, 0, 0};
    for (int it = 0; it < kPowerSteps; ++it) {
        const float m = std::max({std::fabs(v[0]), std::fabs(v[1]), std::fabs(v[2])});
        if (m < 1e-3f)
            return false;
        const float inv = 1.f / m, x = v[0] * inv, y = v[1] * inv, z = v[2] * inv;
        v[0] = cov[0] * x + cov[1] * y + cov[2] * z;
        v[1] = cov[1] * x + cov[3] * y + cov[4] * z;
        v[2] = cov[2] * x + cov[4] * y + cov[5] * z;
        if (std::fabs(x - last[0]) + std::fabs(y - last[1]) + std::fabs(z - last[2]) < kSettled)
            break;
        last[0] = x, last[1] = y, last[2] = z;
    }
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len < 1e-6f)
        return false;
    // Pointing towards the lighter end, so that the order along it does not depend on
    // the sign the iteration ends with.
    const float sign = v[0] + v[1] + v[2] < 0 ? -1.f : 1.f;
    for (int ch = 0; ch < 3; ++ch)
        axis[ch] = sign * v[ch] / len;
    if (share) {
        const float a = axis[0], b = axis[1], c = axis[2], trace = cov[0] + cov[3] + cov[5];
        const float along = cov[0] * a * a + cov[3] * b * b + cov[5] * c * c +
                            2 * (cov[1] * a * b + cov[2] * a * c + cov[4] * b * c);
        *share = trace > 0 ? along / trace : 1.f;
    }
    return true;
}

}  // namespace dxt

using namespace dxt;

void EncodeColourHalf(const uint8_t rgba[64], unsigned mask, bool dxt1, bool transparentBelow128, uint8_t* dest)
{
    unsigned transparent = 0;
    uint8_t slot[16];
    Colours pixels;
    const Colours cs = GatherColours(rgba, mask, dxt1 && transparentBelow128, &transparent, slot, &pixels);
    const ColourFit best = FitColours(cs, pixels.n == 16 ? &pixels : nullptr, dxt1, transparent != 0);
    // Indices: transparent pixels take the transparent entry, the others their
    // colour's nearest entry (pixels beyond the picture their own nearest).
    const Palette pal = MakePalette(best.c0, best.c1, dxt1);
    uint8_t idx[16], nearest[16];
    Measure(cs, pal, nearest);
    if (mask != 0xFFFF) {
        Colours all;
        all.n = 16;
        for (int i = 0; i < 16; ++i) {
            for (int ch = 0; ch < 3; ++ch)
                all.c[ch][i] = rgba[i * 4 + ch];
            all.w[i] = 1.f;
        }
        Measure(all, pal, idx);
    }
    uint32_t bits = 0;
    for (int i = 0; i < 16; ++i) {
        const int index = (transparent >> i) & 1 ? 3 : slot[i] != 255 ? nearest[slot[i]] : idx[i];
        bits |= static_cast<uint32_t>(index) << (2 * i);
    }
    dest[0] = static_cast<uint8_t>(best.c0);
    dest[1] = static_cast<uint8_t>(best.c0 >> 8);
    dest[2] = static_cast<uint8_t>(best.c1);
    dest[3] = static_cast<uint8_t>(best.c1 >> 8);
    for (int i = 0; i < 4; ++i)
        dest[4 + i] = static_cast<uint8_t>(bits >> (8 * i));
}

