#pragma once
// The info header of a BMP file, in each size that writers use: the 12-byte core
// header, the 40-byte header (with three masks after it for bit fields, four for
// alpha bit fields), the longer headers of 52, 56, 108 and 124 bytes, which carry
// the masks inside the header (alpha from 56 bytes on), and the OS/2 2.x headers of 16
// and 64 bytes (whose compressions 3 and 4 are Huffman 1D and RLE24, not read). Only what the pixel rows need
// is taken; colour spaces and profiles are not read.

#include "platform/Result.h"

#include <array>
#include <cstdint>
#include <span>

namespace bmp {

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kOs2ShortHeaderSize = 16;
constexpr uint32_t kOs2HeaderSize = 64;

enum Compression : uint32_t {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitFields = 3,
    kAlphaBitFields = 6,
};

struct InfoHeader {
    uint32_t size = 0;        // bytes of the info header
    int64_t width = 0;
    int64_t height = 0;       // always positive; see topDown
    bool topDown = false;     // the file gave a negative height
    uint32_t bpp = 0;
    uint32_t compression = kRgb;
    uint32_t colorsUsed = 0;
    bool bitFields = false;   // compression 3 or 6: the pixels are read through masks
    // Red, green, blue, alpha; meaningful with bit fields only.
    std::array<uint32_t, 4> masks{};
    bool hasAlphaMask = false;  // the file gives an alpha mask (which may be 0)
    // File offset just past the header and the masks that follow a 40-byte header:
    // where the colour table begins.
    uint64_t tableStart = 0;
    uint64_t masksEnd = 0;
    bool Rle() const { return compression == kRle8 || compression == kRle4; }
};

// Reads the info header that follows the 14-byte file header. Refuses, with the
// reason, header sizes other than those above, unsupported depths and compressions,
// and a header or masks cut short by the end of the file.
Result ReadInfoHeader(std::span<const uint8_t> file, InfoHeader& out);

}  // namespace bmp
