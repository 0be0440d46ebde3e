#pragma once
// What the two parts of the DXT colour half share: the fit of end points to a block's
// colours (DxtEncoderColour.cpp) and the cluster search that proposes them
// (DxtEncoderSplits.cpp).

#include <cmath>
#include <cstdint>
#include <cstring>

namespace dxt {

// The decoder's expansion of 5-bit and 6-bit steps to 8 bits, and a 5-6-5 colour.
constexpr int Expand5(int q) { return (q << 3) | (q >> 2); }
constexpr int Expand6(int q) { return (q << 2) | (q >> 4); }
inline uint16_t Pack(int q5r, int q6g, int q5b) { return static_cast<uint16_t>((q5r << 11) | (q6g << 5) | q5b); }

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

inline float Sum3(F4 v) { return (v[0] + v[1]) + v[2]; }
inline float Sum4(F4 v) { return (v[0] + v[1]) + (v[2] + v[3]); }

// The colours to fit: distinct colours in the first n of 16 slots (red, green, blue
// apart), each with the number of its pixels as its weight; the other slots repeat
// the first colour with weight 0, so that every measure can run over whole groups of
// four. Errors are sums of squared channel differences; they are whole numbers well
// within a float's exact range, so comparisons between them are exact.
struct Colours {
    int n = 0;
    float c[3][16];
    float w[16];
};

// The distinct colours of a block's pixels (as in EncodeColourHalf) inside the
// picture, less DXT1's transparent ones (whose mask goes to *transparent); slot[i] is
// the colour of pixel i, or 255 for pixels not fitted. When all 16 pixels are fitted
// and some repeat a colour, *pixels gets them each with weight 1 (else its n is 0).
Colours GatherColours(const uint8_t rgba[64], unsigned mask, bool transparentBelow128, unsigned* transparent,
                      uint8_t slot[16], Colours* pixels);

// The principal axis of the colours, of length 1 and pointing towards the lighter
// end; false when the colours hardly spread.
// With `share`, also the part of the colours' spread that lies along the axis (1 for
// colours on a line, 1/3 for colours spread alike in every direction).
bool PrincipalAxis(const Colours& cs, float axis[3], float* share = nullptr);

inline float Project(const Colours& cs, int i, const float axis[3])
{
    return cs.c[0][i] * axis[0] + cs.c[1][i] * axis[1] + cs.c[2][i] * axis[2];
}

// Two end points in block order, and the squared error of the colours they give.
struct ColourFit {
    uint16_t c0 = 0, c1 = 0;
    float error = INFINITY;
};

// The end points in the order that selects the layout: c0 > c1 for four colours (equal
// end points give one colour in either layout), c0 <= c1 for DXT1's three.
inline ColourFit Ordered(uint16_t a, uint16_t b, bool three)
{
    ColourFit f;
    f.c0 = three ? (a < b ? a : b) : (a > b ? a : b);
    f.c1 = three ? (a < b ? b : a) : (a > b ? b : a);
    return f;
}

// Blocks of at most this many distinct colours have every split of their colours
// searched.
constexpr int kEverySplitUpTo = 8;

// The cluster search in the four-colour layout or DXT1's three-colour one: the end
// points of the best split of the colours along the axis, snapped to the grid (their
// error not yet measured); false when no split determines two end points. A block of
// more than kEverySplitUpTo distinct colours whose 16 pixels are all fitted is
// searched as its 16 pixels (`pixels`, when they differ from `distinct`).
bool ClusterSearch(const Colours& distinct, const Colours* pixels, const float axis[3], bool three, ColourFit& fit);

}  // namespace dxt
