/*
 * Converts between the uncompressed pixel layouts a DDS header can describe and 32-bit 0xAARRGGBB
 * pixels. ClassifyPixelFormat turns the header's pixel format into a PixelLayout. TakePalette
 * fills a palette layout from the bytes after the header, and RowPitch picks the row stride.
 * Decode then reads the surface, and Encode writes edited pixels back into that same layout.
 * Channel masks are analysed by AnalyseColorMask from the bitmap code, and Take and Put widen or
 * narrow each channel with rounding. Given the old bytes and their decoded pixels, Encode copies
 * unchanged rows and pixels verbatim and requantises only what changed.
 */
#include "textures/DdsPixelFormats.h"

#include "textures/Dibs32.h"

#include <algorithm>
#include <cstring>

namespace dds {

namespace {

// A channel widened to 8 bits by rounding, or cut to its top 8 bits.
inline uint32_t Take(uint32_t v, const ColourMask& c)
{
    // An absent channel reads as 0. Decode gives alpha 255 itself before it ever calls this for a
    // missing alpha mask.
    if (!c.mask)
        return 0;
    const uint32_t x = (v & c.mask) >> c.shift;
    if (c.bits >= 8)
        return x >> (c.bits - 8);
    // Rounds to the nearest 8-bit value: a 5-bit 16 gives (16 x 255 + 15) / 31 = 132, and the top
    // code 31 gives 255, so a full channel stays full.
    return (x * 255u + ((1u << c.bits) - 1) / 2) / ((1u << c.bits) - 1);
}

// The inverse of Take: an 8-bit channel narrowed by rounding, or put in the top bits.
inline uint32_t Put(uint32_t c8, const ColourMask& c)
{
    if (!c.mask)
        return 0;
    // Narrowing also rounds to nearest, so Put undoes Take for narrow channels: 132 at 5 bits
    // gives (132 x 31 + 127) / 255 = 16. Channels of 8 bits or more get the value in their top
    // bits with zeros below.
    const uint32_t x = c.bits >= 8 ? c8 << (c.bits - 8) : (c8 * ((1u << c.bits) - 1) + 127) / 255;
    // The final & mask stops a shifted value from spilling into the neighbouring channels.
    return (x << c.shift) & c.mask;
}

// Analyses the four masks once for each Decode or Encode call rather than once for each pixel.
struct Masks {
    ColourMask r, g, b, a;
    explicit Masks(const PixelLayout& l)
        : r(AnalyseColorMask(l.rMask)), g(AnalyseColorMask(l.gMask)), b(AnalyseColorMask(l.bMask)),
          a(AnalyseColorMask(l.aMask))
    {
    }
};

std::string Bits(uint32_t n) { return std::to_string(n) + "-bit"; }

// Pixels are little-endian, 1 to 4 bytes. The 4-bit palette case never calls this.
uint32_t ReadPixel(const uint8_t* s, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= uint32_t(s[i]) << (8 * i);
    return v;
}

void WritePixel(uint8_t* d, int bytes, uint32_t v)
{
    for (int i = 0; i < bytes; ++i)
        d[i] = uint8_t(v >> (8 * i));
}

inline uint32_t Luma(uint32_t p)
{
    const uint32_t r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
    // Weights of 299, 587 and 114 per mille, with +500 for rounding: white gives 255 and black
    // gives 0.
    return (r * 299 + g * 587 + b * 114 + 500) / 1000;
}

// Squared distance is summed over all four bytes, alpha included. The strict < keeps the lowest
// index among equal distances, an exact match ends the search, and an empty palette yields index
// 0.
int Nearest(const std::vector<uint32_t>& palette, uint32_t p)
{
    int best = 0;
    uint32_t bestDistance = UINT32_MAX;
    for (size_t i = 0; i < palette.size(); ++i) {
        uint32_t d = 0;
        for (int s = 0; s < 32; s += 8) {
            const int e = int((palette[i] >> s) & 255) - int((p >> s) & 255);
            d += uint32_t(e * e);
        }
        if (d < bestDistance) {
            bestDistance = d;
            best = int(i);
            if (d == 0)
                break;
        }
    }
    return best;
}

}  // namespace

size_t PaletteBytes(const PixelFormat& pf)
{
    // A FourCC format has no palette even when a palette flag is also set.
    if (pf.flags & kPixelFourCC)
        return 0;
    if (pf.flags & kPixelPalette8)
        return 256 * 4;
    if (pf.flags & kPixelPalette4)
        return 16 * 4;
    return 0;
}

bool ClassifyPixelFormat(const PixelFormat& pf, PixelLayout& out, std::string& why)
{
    PixelLayout l;
    // Palette flags are tested before any mask. With both flags set the 8-bit one wins, and a bit
    // count of 0 is accepted.
    if (pf.flags & (kPixelPalette8 | kPixelPalette4)) {
        l.kind = PixelLayout::Palette;
        l.bits = (pf.flags & kPixelPalette8) ? 8 : 4;
        if (pf.bitCount != 0 && pf.bitCount != uint32_t(l.bits)) {
            why = "DDS, palette of " + std::to_string(l.bits) + "-bit indices in " + Bits(pf.bitCount) +
                  " pixels: not supported";
            return false;
        }
        out = std::move(l);
        return true;
    }
    if (pf.bitCount != 8 && pf.bitCount != 16 && pf.bitCount != 24 && pf.bitCount != 32) {
        why = "DDS, uncompressed pixels of " + std::to_string(pf.bitCount) + " bits: not supported";
        return false;
    }
    l.bits = int(pf.bitCount);
    // Computed in 64 bits so that 32-bit pixels give 0xFFFFFFFF without an overflowing shift.
    const uint64_t all = (uint64_t{1} << pf.bitCount) - 1;
    const bool alphaFlag = (pf.flags & (kPixelAlphaPixels | kPixelAlpha)) != 0;
    const uint32_t r = pf.rMask, g = pf.gMask, b = pf.bMask;
    // Red and green masks that differ, with no blue mask, match none of these branches and are
    // refused.
    if (r && g && b && !(r == g && g == b)) {
        l.kind = PixelLayout::Rgb;
        l.rMask = r, l.gMask = g, l.bMask = b;
    } else if (r && (!g || g == r) && (!b || b == r)) {
        // One channel, however the writer flagged it (luminance, RGB, or both).
        l.kind = PixelLayout::Luminance;
        l.rMask = r;
        if (pf.bitCount > 16) {
            why = "DDS, " + Bits(pf.bitCount) + " luminance: not supported";
            return false;
        }
    } else if (!r && !g && !b && pf.aMask) {
        l.kind = PixelLayout::Alpha;
    } else {
        why = "DDS, " + Bits(pf.bitCount) + " pixels without colour masks: not supported";
        return false;
    }
    // The alpha mask counts only beside an alpha flag, except for alpha-only pixels, whose single
    // mask is the alpha. Otherwise aMask stays 0 and Decode gives alpha 255.
    if (pf.aMask && (alphaFlag || l.kind == PixelLayout::Alpha))
        l.aMask = pf.aMask;
    // Masks beyond the pixel's bits describe some other layout.
    if ((uint64_t{l.rMask} | l.gMask | l.bMask | l.aMask) & ~all) {
        why = "DDS, " + Bits(pf.bitCount) + " pixels with masks beyond their bits: not supported";
        return false;
    }
    // `out` is written only here and in the palette branch, so a refusal leaves it untouched.
    out = std::move(l);
    return true;
}

void TakePalette(std::span<const uint8_t> bytes, PixelLayout& l)
{
    // Every entry starts as opaque black, so a palette cut short by the end of the bytes leaves
    // the remaining entries black.
    const size_t n = l.bits == 4 ? 16 : 256;
    l.palette.assign(n, 0xFF000000u);
    bool alpha = false;
    // A first pass decides whether the fourth bytes carry alpha. If any entry's fourth byte is
    // nonzero, all alphas are taken as stored; otherwise every entry is made opaque.
    for (size_t i = 0; i < n && i * 4 + 3 < bytes.size(); ++i)
        alpha = alpha || bytes[i * 4 + 3] != 0;
    for (size_t i = 0; i < n && i * 4 + 3 < bytes.size(); ++i) {
        const uint8_t* e = bytes.data() + i * 4;
        l.palette[i] = (uint32_t(alpha ? e[3] : 255) << 24) | (uint32_t(e[0]) << 16) | (uint32_t(e[1]) << 8) | e[2];
    }
}

size_t RowBytes(const PixelLayout& l, int width)
{
    // Rounded up to whole bytes: 5 pixels of 4 bits take (20 + 7) / 8 = 3.
    return (size_t(width) * size_t(l.bits) + 7) / 8;
}

size_t RowPitch(const PixelLayout& l, int width, int height, uint32_t pitchField, uint32_t mipCount, size_t dataSize)
{
    const size_t tight = RowBytes(l, width);
    const size_t padded = (tight + 3) / 4 * 4;
    // Padding is used only when all four tests agree. For example, 5 pixels of 24 bits give tight
    // 15 and padded 16, so a single-level file with pitch 16 and exactly 16 x height bytes gets a
    // 16-byte stride; any other case uses the tight row.
    if (padded != tight && pitchField == padded && mipCount <= 1 && dataSize == padded * static_cast<size_t>(height))
        return padded;
    return tight;
}

void Decode(const PixelLayout& l, const uint8_t* data, size_t rowPitch, int width, int height, uint32_t* out,
            size_t outPitchWords)
{
    const Masks m(l);
    // This is 0 for 4-bit palettes, which index by nibble and never use it.
    const int bytes = l.bits / 8;
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = data + size_t(y) * rowPitch;
        uint32_t* d = out + size_t(y) * outPitchWords;
        for (int x = 0; x < width; ++x) {
            if (l.kind == PixelLayout::Palette) {
                // Two 4-bit indices a byte, the first pixel in the high half.
                const uint32_t i = l.bits == 8 ? s[x] : (s[x / 2] >> ((x & 1) ? 0 : 4)) & 15;
                // An index the palette does not cover becomes opaque black.
                d[x] = i < l.palette.size() ? l.palette[i] : 0xFF000000u;
                continue;
            }
            const uint32_t v = ReadPixel(s + size_t(x) * size_t(bytes), bytes);
            const uint32_t a = l.aMask ? Take(v, m.a) : 255u;
            if (l.kind == PixelLayout::Alpha) {
                // Alpha-only pixels come out white with the stored alpha.
                d[x] = (a << 24) | 0xFFFFFFu;
            } else if (l.kind == PixelLayout::Luminance) {
                const uint32_t y8 = Take(v, m.r);
                // One luminance value fills red, green and blue.
                d[x] = (a << 24) | (y8 << 16) | (y8 << 8) | y8;
            } else {
                d[x] = (a << 24) | (Take(v, m.r) << 16) | (Take(v, m.g) << 8) | Take(v, m.b);
            }
        }
    }
}

void Encode(const PixelLayout& l, const uint32_t* px, size_t pxPitchWords, int width, int height, uint8_t* out,
            size_t rowPitch, const uint8_t* old, const uint32_t* oldPixels, size_t oldPitchWords)
{
    const Masks m(l);
    const int bytes = l.bits / 8;
    // Bits outside every mask: a changed pixel keeps these from its old bytes.
    const uint32_t used = l.rMask | l.gMask | l.bMask | l.aMask;
    for (int y = 0; y < height; ++y) {
        const uint32_t* s = px + size_t(y) * pxPitchWords;
        const uint32_t* was = oldPixels ? oldPixels + size_t(y) * oldPitchWords : nullptr;
        uint8_t* d = out + size_t(y) * rowPitch;
        const uint8_t* o = old ? old + size_t(y) * rowPitch : nullptr;
        // An unchanged row is copied byte for byte, which keeps palette indices and unused bits
        // that requantising could alter.
        if (o && was && std::equal(s, s + width, was)) {
            std::memcpy(d, o, RowBytes(l, width));
            continue;
        }
        for (int x = 0; x < width; ++x) {
            // A pixel counts as unchanged only when both old buffers were given and its 32-bit
            // value matches.
            const bool same = o && was && s[x] == was[x];
            const uint32_t p = s[x];
            if (l.kind == PixelLayout::Palette) {
                if (l.bits == 8) {
                    d[x] = same ? o[x] : uint8_t(Nearest(l.palette, p));
                } else {
                    const int shift = (x & 1) ? 0 : 4;
                    const uint8_t i = same ? uint8_t((o[x / 2] >> shift) & 15) : uint8_t(Nearest(l.palette, p));
                    // The other half of the byte is the neighbour's: kept as it is.
                    const uint8_t base = (x & 1) ? d[x / 2] : (o ? o[x / 2] : 0);
                    d[x / 2] = uint8_t((base & ~(15 << shift)) | (i << shift));
                }
                continue;
            }
            uint8_t* dp = d + size_t(x) * size_t(bytes);
            if (same) {
                std::memcpy(dp, o + size_t(x) * size_t(bytes), size_t(bytes));
                continue;
            }
            // Without old bytes, the bits outside the masks are 0.
            uint32_t v = o ? ReadPixel(o + size_t(x) * size_t(bytes), bytes) & ~used : 0u;
            // Put gives 0 when there is no alpha mask. Alpha-only layouts get nothing beyond this
            // alpha.
            v |= Put(p >> 24, m.a);
            if (l.kind == PixelLayout::Luminance)
                v |= Put(Luma(p), m.r);
            else if (l.kind == PixelLayout::Rgb)
                v |= Put((p >> 16) & 255, m.r) | Put((p >> 8) & 255, m.g) | Put(p & 255, m.b);
            WritePixel(dp, bytes, v);
        }
    }
}

}  // namespace dds
