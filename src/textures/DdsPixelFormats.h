#pragma once
// The uncompressed pixel layouts of DDS files, told apart by their masks and bit counts
// whatever flags the writer set beside them: RGB with or without alpha in 8, 16, 24 or
// 32 bits a pixel (5-6-5, 1-5-5-5, 4-4-4-4, X1R5G5B5, 8-8-8, X8R8G8B8, A8R8G8B8 and masks
// in any other position), luminance with or without alpha (L8, A8L8, A4L4; also when the
// RGB flag stands beside the luminance flag), alpha only (A8: white with that alpha), and
// palette indices of 8 or 4 bits (the palette of 256 or 16 four-byte entries, red,
// green, blue, alpha, after the header). Each layout reads into 32-bit pixels and writes
// back from them into the file's own layout.

#include "platform/Result.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace dds {

constexpr uint32_t kPixelAlphaPixels = 0x1;
constexpr uint32_t kPixelAlpha = 0x2;
constexpr uint32_t kPixelFourCC = 0x4;
constexpr uint32_t kPixelPalette4 = 0x8;
constexpr uint32_t kPixelPalette8 = 0x20;
constexpr uint32_t kPixelRgb = 0x40;
constexpr uint32_t kPixelLuminance = 0x20000;

// The pixel format of the surface description.
struct PixelFormat {
    uint32_t flags = 0;
    uint32_t fourCC = 0;
    uint32_t bitCount = 0;
    uint32_t rMask = 0, gMask = 0, bMask = 0, aMask = 0;
};

// An uncompressed layout as read.
struct PixelLayout {
    enum Kind { Rgb, Luminance, Alpha, Palette } kind = Rgb;
    int bits = 0;              // bits a pixel: 4 (palette only), 8, 16, 24 or 32
    uint32_t rMask = 0, gMask = 0, bMask = 0, aMask = 0;  // aMask 0: no alpha
    std::vector<uint32_t> palette;  // Palette: the entries as 0xAARRGGBB

    // The exact layout the program's own uncompressed DDS files use.
    bool IsArgb32() const
    {
        return kind == Rgb && bits == 32 && rMask == 0x00FF0000 && gMask == 0x0000FF00 && bMask == 0x000000FF &&
               aMask == 0xFF000000;
    }
};

// The layout of a pixel format without a FourCC; false with `why` (what the file is)
// when it is none this reader takes. A palette layout gets its palette from `palette`
// (256 or 16 entries of four bytes, red, green, blue, alpha), the bytes after the header.
bool ClassifyPixelFormat(const PixelFormat& pf, PixelLayout& out, std::string& why);
// The bytes of the palette that follows the header (1024, 64 or 0).
size_t PaletteBytes(const PixelFormat& pf);
// Reads the palette entries; a palette whose fourth bytes are all 0 is opaque.
void TakePalette(std::span<const uint8_t> bytes, PixelLayout& layout);

// The bytes of one row of `width` pixels, packed.
size_t RowBytes(const PixelLayout& l, int width);

// The distance in bytes between the rows of the top-level surface. Writers lay
// uncompressed rows out tightly, whatever they put in the header's pitch field (0, the
// linear size, a wrong value); older ones padded rows to whole 32-bit words and said so
// in the pitch field, which is taken when the data is exactly that many padded rows.
size_t RowPitch(const PixelLayout& l, int width, int height, uint32_t pitchField, uint32_t mipCount, size_t dataSize);

// Decodes `height` rows of `width` pixels, `rowPitch` bytes apart, into 32-bit words
// (blue in the low byte, alpha in the top byte, 255 without alpha), rows top-down.
// `data` holds at least rowPitch x (height - 1) + RowBytes bytes.
void Decode(const PixelLayout& l, const uint8_t* data, size_t rowPitch, int width, int height, uint32_t* out,
            size_t outPitchWords);

// Encodes 32-bit pixels into the layout. With `old` (the bytes the file had, in the same
// place) and `oldPixels` (what they decode to), every pixel that did not change keeps
// its bytes, and a changed one keeps the bits no mask covers. Palette pixels take the
// nearest entry; luminance takes the pixel's luma.
void Encode(const PixelLayout& l, const uint32_t* px, size_t pxPitchWords, int width, int height, uint8_t* out,
            size_t rowPitch, const uint8_t* old = nullptr, const uint32_t* oldPixels = nullptr,
            size_t oldPitchWords = 0);

}  // namespace dds
