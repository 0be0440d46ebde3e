#include "textures/BmpInfoHeader.h"

#include "platform/ByteIO.h"

#include <string>

namespace bmp {

namespace {

bool KnownHeaderSize(uint32_t size)
{
    return size == kCoreHeaderSize || size == kInfoHeaderSize || size == 52 || size == 56 || size == 108 ||
           size == 124;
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
        return Result::Failure("Unsupported bitmap header of " + std::to_string(size) + " bytes");
    if (file.size() < kFileHeaderSize + size)
        return Result::Failure("The bitmap header is incomplete");

    InfoHeader h;
    h.size = size;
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
        h.compression = r.u32();
        r.u32();  // image size: rows are sized from width and depth
        r.u32();  // resolutions
        r.u32();
        h.colorsUsed = r.u32();
        r.u32();  // colours important
    }
    if (h.height < 0) {
        h.topDown = true;
        h.height = -h.height;
    }
    const uint32_t bpp = h.bpp;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return Result::Failure("Bitmaps of " + std::to_string(bpp) + " bits per pixel are not supported");

    const uint32_t c = h.compression;
    const bool known = c == kRgb || (c == kRle8 && bpp == 8) || (c == kRle4 && bpp == 4) ||
                       ((c == kBitFields || c == kAlphaBitFields) && (bpp == 16 || bpp == 32));
    if (!known) {
        std::string why = "Unsupported bitmap compression " + std::to_string(c);
        if (c == kRle8 || c == kRle4 || c == kBitFields || c == kAlphaBitFields)
            why += " at " + std::to_string(bpp) + " bits per pixel";
        return Result::Failure(why);
    }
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
