#include "textures/DdsPixelFormats.h"

#include "textures/Dibs32.h"

namespace dds {

namespace {

// A channel widened to 8 bits by rounding, or cut to its top 8 bits.
inline uint32_t Take(uint32_t v, const ColourMask& c)
{
    if (!c.mask)
        return 0;
    const uint32_t x = (v & c.mask) >> c.shift;
    if (c.bits >= 8)
        return x >> (c.bits - 8);
    return (x * 255u + ((1u << c.bits) - 1) / 2) / ((1u << c.bits) - 1);
}

bool HasAlpha(const PixelFormat& pf) { return (pf.flags & kPixelAlphaPixels) && pf.aMask; }

}  // namespace

int UncompressedBytesPerPixel(const PixelFormat& pf)
{
    if (pf.flags & kPixelFourCC)
        return 0;
    const bool rgb = (pf.flags & kPixelRgb) != 0;
    const bool luminance = (pf.flags & kPixelLuminance) != 0;
    if (rgb == luminance)
        return 0;
    if (pf.bitCount != 8 && pf.bitCount != 16 && pf.bitCount != 24 && pf.bitCount != 32)
        return 0;
    const uint64_t all = (uint64_t{1} << pf.bitCount) - 1;
    if (rgb && (!pf.rMask || !pf.gMask || !pf.bMask))
        return 0;
    if (luminance && (!pf.rMask || pf.bitCount > 16))
        return 0;
    // Masks beyond the pixel's bits describe some other layout.
    const uint64_t used = uint64_t{pf.rMask} | pf.gMask | pf.bMask | (HasAlpha(pf) ? pf.aMask : 0u);
    if (used & ~all)
        return 0;
    return static_cast<int>(pf.bitCount / 8);
}

size_t UncompressedRowPitch(const PixelFormat& pf, int width, int height, uint32_t pitchField, uint32_t mipCount,
                            size_t dataSize)
{
    const size_t tight = static_cast<size_t>(width) * static_cast<size_t>(UncompressedBytesPerPixel(pf));
    const size_t padded = (tight + 3) / 4 * 4;
    if (padded != tight && pitchField == padded && mipCount <= 1 && dataSize == padded * static_cast<size_t>(height))
        return padded;
    return tight;
}

void DecodeUncompressed(const PixelFormat& pf, const uint8_t* data, size_t rowPitch, int width, int height,
                        uint32_t* out, size_t outPitchWords)
{
    const int bytes = UncompressedBytesPerPixel(pf);
    const bool alpha = HasAlpha(pf);
    const bool luminance = (pf.flags & kPixelLuminance) != 0;
    const ColourMask cr = AnalyseColorMask(pf.rMask);
    const ColourMask cg = AnalyseColorMask(luminance ? 0 : pf.gMask);
    const ColourMask cb = AnalyseColorMask(luminance ? 0 : pf.bMask);
    const ColourMask ca = AnalyseColorMask(alpha ? pf.aMask : 0);
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = data + static_cast<size_t>(y) * rowPitch;
        uint32_t* d = out + static_cast<size_t>(y) * outPitchWords;
        for (int x = 0; x < width; ++x, s += bytes) {
            uint32_t v = s[0];
            if (bytes > 1)
                v |= static_cast<uint32_t>(s[1]) << 8;
            if (bytes > 2)
                v |= static_cast<uint32_t>(s[2]) << 16;
            if (bytes > 3)
                v |= static_cast<uint32_t>(s[3]) << 24;
            const uint32_t a = alpha ? Take(v, ca) : 255u;
            if (luminance) {
                const uint32_t l = Take(v, cr);
                d[x] = (a << 24) | (l << 16) | (l << 8) | l;
            } else {
                d[x] = (a << 24) | (Take(v, cr) << 16) | (Take(v, cg) << 8) | Take(v, cb);
            }
        }
    }
}

}  // namespace dds
