#include "textures/BmpInfoHeader.h"

#include "platform/ByteIO.h"

#include <string>

namespace bmp {

namespace {

bool KnownHeaderSize(uint32_t size)
{
    return size == kCoreHeaderSize || size == kOs2ShortHeaderSize || size == kInfoHeaderSize || size == 52 ||
           size == 56 || size == kOs2HeaderSize || size == 108 || size == 124;
}

// The name of a compression value, as the header's kind defines it.
std::string CompressionName(uint32_t c, bool os2)
{
    switch (c) {
    case kRle8: return "RLE8 compression";
    case kRle4: return "RLE4 compression";
    case 3: return os2 ? "Huffman 1D compression" : "bit fields";
    case 4: return os2 ? "RLE24 compression" : "JPEG compression";
    case 5: return "PNG compression";
    case kAlphaBitFields: return "alpha bit fields";
    default: return "compression " + std::to_string(c);
    }
}

}  // namespace

Result ReadInfoHeader(std::span<const uint8_t> file, InfoHeader& out)
{
    ByteReader r(file);
    r.seek(kFileHeaderSize);
    const uint32_t size = r.u32();
    if (r.failed())
        return Result::Failure("Invalid bitmap");
    if (!KnownHeaderSize(size))
        return Result::Failure("BMP with a header of " + std::to_string(size) + " bytes: not supported");
    if (file.size() < kFileHeaderSize + size)
        return Result::Failure("The bitmap header is incomplete");

    InfoHeader h;
    h.size = size;
    // OS/2 2.x headers: the first 16 bytes of the 40-byte header (the fields left out
    // are 0), or the 40-byte header followed by 24 bytes of OS/2 fields.
    const bool os2 = size == kOs2ShortHeaderSize || size == kOs2HeaderSize;
    if (size == kCoreHeaderSize) {
        h.width = r.u16();
        h.height = r.u16();
        r.u16();  // planes
        h.bpp = r.u16();
    } else {
        h.width = r.i32();
        h.height = r.i32();
        r.u16();  // planes
        h.bpp = r.u16();
        if (size != kOs2ShortHeaderSize) {
            h.compression = r.u32();
            r.u32();  // image size: rows are sized from width and depth
            r.u32();  // resolutions
            r.u32();
            h.colorsUsed = r.u32();
            r.u32();  // colours important
        }
    }
    if (h.height < 0) {
        h.topDown = true;
        h.height = -h.height;
    }
    const uint32_t bpp = h.bpp;
    const std::string depth = "BMP of " + std::to_string(bpp) + (bpp == 1 ? " bit" : " bits") + " per pixel";
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return Result::Failure(depth + ": not supported");

    const uint32_t c = h.compression;
    const bool known = c == kRgb || (c == kRle8 && bpp == 8) || (c == kRle4 && bpp == 4) ||
                       (!os2 && (c == kBitFields || c == kAlphaBitFields) && (bpp == 16 || bpp == 32));
    if (!known)
        return Result::Failure(depth + ", " + (os2 ? "OS/2 2.x header, " : "") + CompressionName(c, os2) +
                               ": not supported");
    h.bitFields = c == kBitFields || c == kAlphaBitFields;
    h.tableStart = kFileHeaderSize + size;
    h.masksEnd = h.tableStart;

    if (h.bitFields) {
        if (size == kInfoHeaderSize) {
            // The masks follow a 40-byte header: three, or four with alpha.
            const int count = c == kAlphaBitFields ? 4 : 3;
            for (int i = 0; i < count; ++i)
                h.masks[i] = r.u32();
            if (r.failed())
                return Result::Failure("The bitmap's colour masks are incomplete");
            h.hasAlphaMask = count == 4;
            h.masksEnd = h.tableStart + 4u * count;
        } else {
            // Longer headers hold the masks themselves, alpha from 56 bytes on.
            r.seek(kFileHeaderSize + kInfoHeaderSize);
            const int count = size >= 56 ? 4 : 3;
            for (int i = 0; i < count; ++i)
                h.masks[i] = r.u32();
            h.hasAlphaMask = count == 4;
        }
    }
    out = h;
    return Result::Success();
}

}  // namespace bmp
