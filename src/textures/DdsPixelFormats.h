#pragma once
// The uncompressed pixel layouts of DDS files: RGB with or without alpha in 8, 16, 24
// or 32 bits a pixel (5-6-5, 1-5-5-5, 4-4-4-4, X1R5G5B5, 8-8-8, X8R8G8B8, A8R8G8B8 and
// masks in any other position), and luminance with or without alpha (L8, A8L8, A4L4),
// each read through the pixel format's masks.

#include "platform/Result.h"

#include <cstdint>
#include <span>

namespace dds {

constexpr uint32_t kPixelAlphaPixels = 0x1;
constexpr uint32_t kPixelFourCC = 0x4;
constexpr uint32_t kPixelRgb = 0x40;
constexpr uint32_t kPixelLuminance = 0x20000;

// The pixel format of the surface description.
struct PixelFormat {
    uint32_t flags = 0;
    uint32_t fourCC = 0;
    uint32_t bitCount = 0;
    uint32_t rMask = 0, gMask = 0, bMask = 0, aMask = 0;
};

// Bytes a pixel of an uncompressed layout this reader takes (1 to 4); 0 for any other.
int UncompressedBytesPerPixel(const PixelFormat& pf);

// The distance in bytes between the rows of the top-level surface. Writers lay
// uncompressed rows out tightly (width x bytes a pixel), whatever they put in the
// header's pitch field (0, the linear size, a wrong value); older ones padded rows to
// whole 32-bit words and said so in the pitch field, which is taken when the data is
// exactly that many padded rows.
size_t UncompressedRowPitch(const PixelFormat& pf, int width, int height, uint32_t pitchField, uint32_t mipCount,
                            size_t dataSize);

// Decodes `height` rows of `width` pixels, `rowPitch` bytes apart, into 32-bit words
// (blue in the low byte, alpha in the top byte, 255 without alpha), rows top-down.
// `data` holds at least rowPitch x (height - 1) + width x bytes a pixel bytes.
void DecodeUncompressed(const PixelFormat& pf, const uint8_t* data, size_t rowPitch, int width, int height,
                        uint32_t* out, size_t outPitchWords);

}  // namespace dds
