#include "platform/DxtEncoder.h"

#include "platform/Processors.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------
// The 5-6-5 grid and the decoder's palettes.

constexpr int Expand5(int q) { return (q << 3) | (q >> 2); }
constexpr int Expand6(int q) { return (q << 2) | (q >> 4); }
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

inline uint16_t Pack(int q5r, int q6g, int q5b) { return static_cast<uint16_t>((q5r << 11) | (q6g << 5) | q5b); }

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
// Colour fitting. Errors are sums of squared channel differences; they are whole
// numbers well within a float's exact range, so comparisons between them are exact.

// The colours a block's colour half is fitted to: the pixels inside the picture, less
// DXT1's transparent ones, in the first n of 16 slots; the other slots repeat the first
// pixel with weight 0, so that every measure runs over all 16.
struct Pixels {
    int n = 0;
    float c[3][16];
    float w[16];
};

// Two end points in block order, and the squared error of the colours they give.
struct ColourFit {
    uint16_t c0 = 0, c1 = 0;
    float error = INFINITY;
};

// The end points in the order that selects the layout: c0 > c1 for four colours (equal
// end points give one colour in either layout), c0 <= c1 for DXT1's three.
ColourFit Ordered(uint16_t a, uint16_t b, bool three)
{
    ColourFit f;
    f.c0 = three ? std::min(a, b) : std::max(a, b);
    f.c1 = three ? std::max(a, b) : std::min(a, b);
    return f;
}

// Four floats or four 32-bit integers at once (the compiler's vector types, which it
// maps to the processor's vector registers where there are any).
typedef float F4 __attribute__((vector_size(16)));
typedef int32_t I4 __attribute__((vector_size(16)));

inline F4 Load4(const float* p)
{
    F4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The squared error of the pixels against the palette, each at its nearest entry
// (whose number goes to idx).
float Measure(const Pixels& px, const Palette& pal, uint8_t idx[16])
{
    F4 total = {0, 0, 0, 0};
    for (int j = 0; j < 16; j += 4) {
        const F4 r = Load4(px.c[0] + j), g = Load4(px.c[1] + j), b = Load4(px.c[2] + j);
        F4 best = {INFINITY, INFINITY, INFINITY, INFINITY};
        I4 bi = {0, 0, 0, 0};
        for (int k = 0; k < pal.entries; ++k) {
            const F4 dr = r - pal.p[k][0], dg = g - pal.p[k][1], db = b - pal.p[k][2];
            const F4 d = dr * dr + dg * dg + db * db;
            const I4 nearer = d < best;
            best = nearer ? d : best;
            bi = nearer ? I4{k, k, k, k} : bi;
        }
        total += best * Load4(px.w + j);
        for (int i = 0; i < 4; ++i)
            idx[j + i] = static_cast<uint8_t>(bi[i]);
    }
    return (total[0] + total[1]) + (total[2] + total[3]);
}

void Evaluate(const Pixels& px, ColourFit& fit, bool dxt1, uint8_t idx[16])
{
    fit.error = Measure(px, MakePalette(fit.c0, fit.c1, dxt1), idx);
}

// The share of c0 in the colour of each index.
constexpr float kWeightFour[4] = {1.f, 0.f, 2.f / 3.f, 1.f / 3.f};
constexpr float kWeightThree[4] = {1.f, 0.f, 0.5f, 0.5f};

// The end points that fit the pixels best, by least squares, for the given indices;
// false when the indices do not determine two end points (all the same share).
bool LeastSquares(const Pixels& px, const uint8_t idx[16], bool threeLayout, float a[3], float b[3])
{
    const float* w = threeLayout ? kWeightThree : kWeightFour;
    float aa = 0, bb = 0, ab = 0, ax[3] = {0, 0, 0}, bx[3] = {0, 0, 0};
    for (int i = 0; i < px.n; ++i) {
        const float al = w[idx[i]], be = 1.f - al;
        aa += al * al;
        bb += be * be;
        ab += al * be;
        for (int ch = 0; ch < 3; ++ch) {
            ax[ch] += al * px.c[ch][i];
            bx[ch] += be * px.c[ch][i];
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
void Refine(const Pixels& px, ColourFit& fit, uint8_t idx[16], bool three, bool dxt1)
{
    for (int step = 0; step < kRefineSteps && fit.error > 0; ++step) {
        float a[3], b[3];
        if (!LeastSquares(px, idx, dxt1 && fit.c0 <= fit.c1, a, b))
            return;
        ColourFit next = Ordered(Quantize(a), Quantize(b), three);
        if (next.c0 == fit.c0 && next.c1 == fit.c1)
            return;
        uint8_t nidx[16];
        Evaluate(px, next, dxt1, nidx);
        if (next.error >= fit.error)
            return;
        fit = next;
        std::memcpy(idx, nidx, 16);
    }
}

// Moves single channels of the end points one step up or down while that lowers the
// error.
void Perturb(const Pixels& px, ColourFit& fit, uint8_t idx[16], bool three, bool dxt1, int rounds)
{
    static constexpr struct {
        int shift, max;
    } kChannels[3] = {{11, 31}, {5, 63}, {0, 31}};
    for (int r = 0; r < rounds && fit.error > 0; ++r) {
        bool better = false;
        for (int end = 0; end < 2; ++end)
            for (const auto& ch : kChannels)
                for (int dir = -1; dir <= 1; dir += 2) {
                    const uint16_t c = end == 0 ? fit.c0 : fit.c1;
                    const int q = ((c >> ch.shift) & ch.max) + dir;
                    if (q < 0 || q > ch.max)
                        continue;
                    const uint16_t moved = static_cast<uint16_t>((c & ~(ch.max << ch.shift)) | (q << ch.shift));
                    ColourFit next = Ordered(moved, end == 0 ? fit.c1 : fit.c0, three);
                    uint8_t nidx[16];
                    Evaluate(px, next, dxt1, nidx);
                    if (next.error < fit.error) {
                        fit = next;
                        std::memcpy(idx, nidx, 16);
                        better = true;
                    }
                }
        if (!better)
            return;
    }
}

// The principal axis of the pixels' colours (by power iteration on their covariance);
// false when the colours hardly spread.
bool PrincipalAxis(const Pixels& px, float axis[3])
{
    float mean[3] = {0, 0, 0};
    for (int i = 0; i < px.n; ++i)
        for (int ch = 0; ch < 3; ++ch)
            mean[ch] += px.c[ch][i];
    for (float& m : mean)
        m /= static_cast<float>(px.n);
    float cov[6] = {0, 0, 0, 0, 0, 0};  // rr rg rb gg gb bb
    for (int i = 0; i < px.n; ++i) {
        const float r = px.c[0][i] - mean[0], g = px.c[1][i] - mean[1], b = px.c[2][i] - mean[2];
        cov[0] += r * r;
        cov[1] += r * g;
        cov[2] += r * b;
        cov[3] += g * g;
        cov[4] += g * b;
        cov[5] += b * b;
    }
    // Start from the row of the channel that spreads most.
    float v[3];
    if (cov[0] >= cov[3] && cov[0] >= cov[5]) {
        v[0] = cov[0], v[1] = cov[1], v[2] = cov[2];
    } else if (cov[3] >= cov[5]) {
        v[0] = cov[1], v[1] = cov[3], v[2] = cov[4];
    } else {
        v[0] = cov[2], v[1] = cov[4], v[2] = cov[5];
    }
    for (int it = 0; it < 8; ++it) {
        const float m = std::max({std::fabs(v[0]), std::fabs(v[1]), std::fabs(v[2])});
        if (m < 1e-3f)
            return false;
        const float x = v[0] / m, y = v[1] / m, z = v[2] / m;
        v[0] = cov[0] * x + cov[1] * y + cov[2] * z;
        v[1] = cov[1] * x + cov[3] * y + cov[4] * z;
        v[2] = cov[2] * x + cov[4] * y + cov[5] * z;
    }
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len < 1e-6f)
        return false;
    for (int ch = 0; ch < 3; ++ch)
        axis[ch] = v[ch] / len;
    return true;
}

inline float Project(const Pixels& px, int i, const float axis[3])
{
    return px.c[0][i] * axis[0] + px.c[1][i] * axis[1] + px.c[2][i] * axis[2];
}

// The fast fit in one layout: the pixels at both ends of the axis as end points, then
// refined.
ColourFit AxisFit(const Pixels& px, const float axis[3], bool three, bool dxt1, uint8_t idx[16])
{
    int lo = 0, hi = 0;
    float plo = Project(px, 0, axis), phi = plo;
    for (int i = 1; i < px.n; ++i) {
        const float p = Project(px, i, axis);
        if (p < plo)
            plo = p, lo = i;
        if (p > phi)
            phi = p, hi = i;
    }
    const float a[3] = {px.c[0][hi], px.c[1][hi], px.c[2][hi]}, b[3] = {px.c[0][lo], px.c[1][lo], px.c[2][lo]};
    ColourFit fit = Ordered(Quantize(a), Quantize(b), three);
    Evaluate(px, fit, dxt1, idx);
    Refine(px, fit, idx, three, dxt1);
    return fit;
}

// The cluster fit in one layout: every split of the pixels, in their order along the
// axis, into runs that take the palette's entries from one end to the other; each
// split's end points by least squares, snapped to the grid, judged by their error; the
// best is refined as in the fast fit.
ColourFit ClusterFit(const Pixels& px, const float axis[3], bool three, bool dxt1, uint8_t idx[16])
{
    const int n = px.n;
    int order[16];
    float key[16];
    for (int i = 0; i < n; ++i) {
        order[i] = i;
        key[i] = Project(px, i, axis);
    }
    std::sort(order, order + n, [&](int x, int y) { return key[x] < key[y] || (key[x] == key[y] && x < y); });
    // Prefix sums of the colours in that order.
    float sum[17][3];
    sum[0][0] = sum[0][1] = sum[0][2] = 0;
    for (int i = 0; i < n; ++i)
        for (int ch = 0; ch < 3; ++ch)
            sum[i + 1][ch] = sum[i][ch] + px.c[ch][order[i]];

    auto snap5 = [](float v) { return static_cast<float>(Expand5(kGrid.nearest5[ToByte(v)])); };
    auto snap6 = [](float v) { return static_cast<float>(Expand6(kGrid.nearest6[ToByte(v)])); };

    float bestError = INFINITY;
    float bestA[3] = {0, 0, 0}, bestB[3] = {0, 0, 0};
    auto consider = [&](float aa, float bb, float ab, const float ax[3], const float bx[3]) {
        const float det = aa * bb - ab * ab;
        if (det < 1e-3f)
            return;
        const float inv = 1.f / det;
        float a[3], b[3], e = 0;
        for (int ch = 0; ch < 3; ++ch) {
            const float fa = (ax[ch] * bb - bx[ch] * ab) * inv, fb = (bx[ch] * aa - ax[ch] * ab) * inv;
            a[ch] = ch == 1 ? snap6(fa) : snap5(fa);
            b[ch] = ch == 1 ? snap6(fb) : snap5(fb);
            e += a[ch] * a[ch] * aa + b[ch] * b[ch] * bb + 2.f * a[ch] * b[ch] * ab -
                 2.f * (a[ch] * ax[ch] + b[ch] * bx[ch]);
        }
        if (e < bestError) {
            bestError = e;
            std::copy(a, a + 3, bestA);
            std::copy(b, b + 3, bestB);
        }
    };
    const float total[3] = {sum[n][0], sum[n][1], sum[n][2]};
    if (three) {
        // Runs [0,i) c1, [i,j) the midpoint, [j,n) c0.
        for (int i = 0; i <= n; ++i)
            for (int j = i; j <= n; ++j) {
                const float nm = static_cast<float>(j - i), n0 = static_cast<float>(n - j);
                const float aa = n0 + 0.25f * nm, bb = static_cast<float>(i) + 0.25f * nm, ab = 0.25f * nm;
                float ax[3], bx[3];
                for (int ch = 0; ch < 3; ++ch) {
                    const float mid = sum[j][ch] - sum[i][ch];
                    ax[ch] = total[ch] - sum[j][ch] + 0.5f * mid;
                    bx[ch] = sum[i][ch] + 0.5f * mid;
                }
                consider(aa, bb, ab, ax, bx);
            }
    } else {
        // Runs [0,i) c1, [i,j) one third of c0, [j,k) two thirds, [k,n) c0.
        for (int i = 0; i <= n; ++i)
            for (int j = i; j <= n; ++j)
                for (int k = j; k <= n; ++k) {
                    const float n1 = static_cast<float>(j - i), n2 = static_cast<float>(k - j),
                                n0 = static_cast<float>(n - k);
                    const float aa = n0 + (n2 * 4.f + n1) / 9.f, bb = static_cast<float>(i) + (n1 * 4.f + n2) / 9.f,
                                ab = (n1 + n2) * (2.f / 9.f);
                    float ax[3], bx[3];
                    for (int ch = 0; ch < 3; ++ch) {
                        const float s1 = sum[j][ch] - sum[i][ch], s2 = sum[k][ch] - sum[j][ch];
                        ax[ch] = total[ch] - sum[k][ch] + (s1 + 2.f * s2) / 3.f;
                        bx[ch] = sum[i][ch] + (2.f * s1 + s2) / 3.f;
                    }
                    consider(aa, bb, ab, ax, bx);
                }
    }
    ColourFit fit;
    if (bestError == INFINITY)
        return fit;
    fit = Ordered(Quantize(bestA), Quantize(bestB), three);
    Evaluate(px, fit, dxt1, idx);
    Refine(px, fit, idx, three, dxt1);
    return fit;
}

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

// The best end points for pixels of one colour (that of the first), in one layout.
ColourFit SingleColourFit(const Pixels& px, bool three, bool dxt1, uint8_t idx[16])
{
    const auto& t = SingleColour();
    const auto& pair = three ? t.three : t.four;
    const int r = static_cast<int>(px.c[0][0]), g = static_cast<int>(px.c[1][0]), b = static_cast<int>(px.c[2][0]);
    ColourFit fit = Ordered(Pack(pair[0][r][0], pair[1][g][0], pair[0][b][0]),
                            Pack(pair[0][r][1], pair[1][g][1], pair[0][b][1]), three);
    Evaluate(px, fit, dxt1, idx);
    return fit;
}

// Blocks whose fast fit leaves more than this squared error per pixel (over the three
// channels) get the cluster fit as well: those with edges and strong detail, where the
// order of the pixels along the axis is worth searching.
constexpr int kClusterFrom = 200;
// Rounds of single steps of the end points.
constexpr int kPerturbRounds = 2;
// DXT1's three-colour layout gets those steps too when its error before them is within
// this factor of the four-colour layout's error after them.
constexpr float kThreeNear = 1.05f;

// Keeps `f` (with its indices) when it beats `best`.
void KeepBetter(ColourFit& best, bool& bestThree, uint8_t idx[16], const ColourFit& f, bool three,
                const uint8_t fidx[16])
{
    if (f.error < best.error) {
        best = f;
        bestThree = three;
        std::memcpy(idx, fidx, 16);
    }
}

void EncodeColour(const uint8_t rgba[64], unsigned mask, bool dxt1, bool dxt1Alpha, uint8_t* dest)
{
    Pixels px;
    unsigned transparent = 0;
    for (int i = 0; i < 16; ++i) {
        if (!((mask >> i) & 1))
            continue;
        if (dxt1 && dxt1Alpha && rgba[i * 4 + 3] < 128) {
            transparent |= 1u << i;
            continue;
        }
        for (int ch = 0; ch < 3; ++ch)
            px.c[ch][px.n] = rgba[i * 4 + ch];
        px.w[px.n] = 1.f;
        ++px.n;
    }
    for (int i = px.n; i < 16; ++i) {
        for (int ch = 0; ch < 3; ++ch)
            px.c[ch][i] = px.n > 0 ? px.c[ch][0] : 0.f;
        px.w[i] = 0.f;
    }
    // DXT1 holds transparent pixels only in its three-colour layout; opaque blocks try
    // both layouts, and the three-colour one never gives them its transparent entry.
    const bool tryFour = transparent == 0, tryThree = dxt1;
    ColourFit best;
    if (px.n > 0) {
        bool flat = true;
        for (int i = 1; i < px.n && flat; ++i)
            flat = px.c[0][i] == px.c[0][0] && px.c[1][i] == px.c[1][0] && px.c[2][i] == px.c[2][0];
        uint8_t idx[16], fidx[16];
        bool bestThree = false;
        float axis[3];
        if (flat || !PrincipalAxis(px, axis)) {
            if (tryFour)
                KeepBetter(best, bestThree, idx, SingleColourFit(px, false, dxt1, fidx), false, fidx);
            if (tryThree)
                KeepBetter(best, bestThree, idx, SingleColourFit(px, true, dxt1, fidx), true, fidx);
            if (!flat)  // colours too close for an axis: the first one's fit, refined
                Refine(px, best, idx, bestThree, dxt1);
        } else {
            // Each layout is fitted and refined on its own: the fast fit, the cluster fit
            // where the fast one leaves much, then single steps of the end points. The
            // three-colour layout is refined only when it comes near the four-colour one.
            auto fitLayout = [&](bool three, ColourFit& fit, uint8_t* fi) {
                fit = AxisFit(px, axis, three, dxt1, fi);
                if (fit.error > static_cast<float>(kClusterFrom * px.n)) {
                    uint8_t cidx[16];
                    const ColourFit c = ClusterFit(px, axis, three, dxt1, cidx);
                    if (c.error < fit.error) {
                        fit = c;
                        std::memcpy(fi, cidx, 16);
                    }
                }
            };
            if (tryFour) {
                fitLayout(false, best, idx);
                Perturb(px, best, idx, false, dxt1, kPerturbRounds);
            }
            if (tryThree && best.error > 0) {
                ColourFit f;
                fitLayout(true, f, fidx);
                if (!tryFour || f.error < best.error * kThreeNear)
                    Perturb(px, f, fidx, true, dxt1, kPerturbRounds);
                KeepBetter(best, bestThree, idx, f, true, fidx);
            }
        }
    }
    // Indices for every pixel: transparent ones take the transparent entry, the others
    // (those beyond the picture too) their nearest colour.
    Pixels all;
    for (int i = 0; i < 16; ++i) {
        for (int ch = 0; ch < 3; ++ch)
            all.c[ch][i] = rgba[i * 4 + ch];
        all.w[i] = 1.f;
    }
    uint8_t idx[16];
    Measure(all, MakePalette(best.c0, best.c1, dxt1), idx);
    uint32_t bits = 0;
    for (int i = 0; i < 16; ++i)
        bits |= static_cast<uint32_t>((transparent >> i) & 1 ? 3 : idx[i]) << (2 * i);
    dest[0] = static_cast<uint8_t>(best.c0);
    dest[1] = static_cast<uint8_t>(best.c0 >> 8);
    dest[2] = static_cast<uint8_t>(best.c1);
    dest[3] = static_cast<uint8_t>(best.c1 >> 8);
    for (int i = 0; i < 4; ++i)
        dest[4 + i] = static_cast<uint8_t>(bits >> (8 * i));
}

// ---------------------------------------------------------------------------------
// DXT5 alpha.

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

// The squared error of the values against the decoder's alpha values for (a0, a1),
// each at its nearest (whose number goes to idx when asked).
int MeasureAlpha(const AlphaValues& v, int a0, int a1, uint8_t* idx)
{
    int codes[8];
    AlphaCodes(a0, a1, codes);
    U8x16 a, w;
    std::memcpy(&a, v.a, 16);
    std::memcpy(&w, v.weight, 16);
    U8x16 best = a - a + 255, bi = a - a;
    for (int k = 0; k < 8; ++k) {
        const U8x16 c = a - a + static_cast<uint8_t>(codes[k]);
        const U8x16 d = a > c ? a - c : c - a;
        const auto nearer = d < best;
        best = nearer ? d : best;
        bi = nearer ? a - a + static_cast<uint8_t>(k) : bi;
    }
    const U16x16 wide = __builtin_convertvector(best & w, U16x16);
    const U16x16 sq = wide * wide;
    int total = 0;
    for (int i = 0; i < 16; ++i)
        total += sq[i];
    if (idx)
        std::memcpy(idx, &bi, 16);
    return total;
}

// A valid pair for the mode: a0 > a1 for eight values, a0 <= a1 for six.
bool AlphaPairFits(int a0, int a1, bool eight)
{
    return a0 >= 0 && a1 >= 0 && a0 <= 255 && a1 <= 255 && (eight ? a0 > a1 : a0 <= a1);
}

// One alpha mode from the end points (a0, a1): least squares on the indices, then single
// steps of either end point, while the error falls.
AlphaFit FitAlphaMode(const AlphaValues& v, int a0, int a1, bool eight)
{
    AlphaFit fit;
    if (!AlphaPairFits(a0, a1, eight))
        return fit;
    uint8_t idx[16];
    fit = {a0, a1, MeasureAlpha(v, a0, a1, idx)};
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
            break;
        const int n0 = ToByte((ax * bb - bx * ab) / det), n1 = ToByte((bx * aa - ax * ab) / det);
        if ((n0 == fit.a0 && n1 == fit.a1) || !AlphaPairFits(n0, n1, eight))
            break;
        uint8_t nidx[16];
        const int e = MeasureAlpha(v, n0, n1, nidx);
        if (e >= fit.error)
            break;
        fit = {n0, n1, e};
        std::memcpy(idx, nidx, 16);
    }
    static constexpr int kSteps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (int round = 0; round < 8 && fit.error > 0; ++round) {
        bool better = false;
        for (const auto& s : kSteps) {
            const int n0 = fit.a0 + s[0], n1 = fit.a1 + s[1];
            if (!AlphaPairFits(n0, n1, eight))
                continue;
            const int e = MeasureAlpha(v, n0, n1, nullptr);
            if (e < fit.error) {
                fit = {n0, n1, e};
                better = true;
            }
        }
        if (!better)
            break;
    }
    return fit;
}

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
        best = FitAlphaMode(v, hi, lo, true);
        if (best.error > 0) {
            AlphaFit six = lo6 <= hi6 ? FitAlphaMode(v, lo6, hi6, false) : FitAlphaMode(v, 0, 0, false);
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
    MeasureAlpha(all, best.a0, best.a1, idx);
    uint64_t bits = 0;
    for (int i = 0; i < 16; ++i)
        bits |= static_cast<uint64_t>(idx[i]) << (3 * i);
    dest[0] = static_cast<uint8_t>(best.a0);
    dest[1] = static_cast<uint8_t>(best.a1);
    for (int i = 0; i < 6; ++i)
        dest[2 + i] = static_cast<uint8_t>(bits >> (8 * i));
}

// DXT3's explicit alpha: each pixel's nearest of the 16 steps of 17.
void EncodeAlphaDxt3(const uint8_t rgba[64], uint8_t* dest)
{
    for (int i = 0; i < 8; ++i) {
        const int lo = (rgba[(2 * i) * 4 + 3] + 8) / 17, hi = (rgba[(2 * i + 1) * 4 + 3] + 8) / 17;
        dest[i] = static_cast<uint8_t>(lo | (hi << 4));
    }
}

// The 16 pixels of block (bx, by) as red, green, blue, alpha bytes; pixels beyond the
// picture repeat its last column or row. Returns the mask of pixels inside it.
unsigned GatherBlock(const uint8_t* bgra, int width, int height, size_t pitch, int bx, int by, uint8_t out[64])
{
    unsigned mask = 0;
    for (int py = 0; py < 4; ++py) {
        const int y = std::min(by * 4 + py, height - 1);
        for (int px = 0; px < 4; ++px) {
            const int x = std::min(bx * 4 + px, width - 1);
            if (by * 4 + py < height && bx * 4 + px < width)
                mask |= 1u << (py * 4 + px);
            const uint8_t* s = bgra + static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * 4;
            uint8_t* d = out + (py * 4 + px) * 4;
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
            d[3] = s[3];
        }
    }
    return mask;
}

}  // namespace

void DxtEncodeBlock(SurfaceFormat f, const uint8_t rgba[64], unsigned mask, bool dxt1Alpha, uint8_t* dest)
{
    switch (f) {
    case SurfaceFormat::Dxt1: EncodeColour(rgba, mask, true, dxt1Alpha, dest); break;
    case SurfaceFormat::Dxt3:
        EncodeAlphaDxt3(rgba, dest);
        EncodeColour(rgba, mask, false, false, dest + 8);
        break;
    case SurfaceFormat::Dxt5:
        EncodeAlphaDxt5(rgba, mask, dest);
        EncodeColour(rgba, mask, false, false, dest + 8);
        break;
    default: break;
    }
}

void DxtEncodePicture(SurfaceFormat f, const uint8_t* bgra, int width, int height, size_t pitch, uint8_t* blocks,
                      bool dxt1Alpha, int threads)
{
    const int bw = std::max(1, (width + 3) / 4), bh = std::max(1, (height + 3) / 4);
    const size_t bb = DxtBlockBytes(f);
    // Whole blocks that repeat are common in paint (flat areas, panel lines, stripes):
    // every worker keeps the encodings of recent whole blocks by their pixels and copies
    // a repeated block's bytes, which are those its encoding gives.
    constexpr size_t kSlots = 512;
    struct Remembered {
        uint32_t pixels[16];
        uint8_t bytes[16];
        bool used = false;
    };
    const bool remember = static_cast<size_t>(bw) * bh > 64;
    auto rows = [&](int from, int to) {
        uint8_t rgba[64];
        std::vector<Remembered> seen(remember ? kSlots : 0);
        for (int by = from; by < to; ++by)
            for (int bx = 0; bx < bw; ++bx) {
                uint8_t* dest = blocks + (static_cast<size_t>(by) * bw + bx) * bb;
                Remembered* slot = nullptr;
                uint32_t pixels[16];
                if (remember && 4 * bx + 4 <= width && 4 * by + 4 <= height) {
                    const uint8_t* top = bgra + static_cast<size_t>(4 * by) * pitch + static_cast<size_t>(4 * bx) * 4;
                    for (int y = 0; y < 4; ++y)
                        std::memcpy(pixels + 4 * y, top + static_cast<size_t>(y) * pitch, 16);
                    // A hash of the 16 pixels: two at a time, each pair by its own odd factor.
                    uint64_t hash = 0;
                    for (int i = 0; i < 8; ++i) {
                        uint64_t pair;
                        std::memcpy(&pair, pixels + 2 * i, 8);
                        hash += pair * (0x9E3779B97F4A7C15ull + 0x3C6EF372FE94F82Aull * static_cast<uint64_t>(i));
                    }
                    slot = &seen[(hash >> 40) % kSlots];
                    if (slot->used && std::memcmp(slot->pixels, pixels, sizeof pixels) == 0) {
                        std::memcpy(dest, slot->bytes, bb);
                        continue;
                    }
                }
                const unsigned mask = GatherBlock(bgra, width, height, pitch, bx, by, rgba);
                DxtEncodeBlock(f, rgba, mask, dxt1Alpha, dest);
                if (slot) {
                    std::memcpy(slot->pixels, pixels, sizeof pixels);
                    std::memcpy(slot->bytes, dest, bb);
                    slot->used = true;
                }
            }
    };
    // Blocks are independent: large pictures are shared out in bands of block rows,
    // and every worker has finished when this returns.
    if (threads <= 0) {
        threads = UsableProcessors();
    }
    const int workers = std::min(threads, std::max(1, bh / 16));
    if (workers <= 1) {
        rows(0, bh);
        return;
    }
    std::vector<std::thread> pool;
    for (int i = 0; i < workers; ++i)
        pool.emplace_back(rows, bh * i / workers, bh * (i + 1) / workers);
    for (auto& t : pool)
        t.join();
}
