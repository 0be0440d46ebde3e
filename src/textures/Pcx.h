#pragma once
// The ZSoft PCX reader: 128-byte header, run-length encoded scan lines, the optional
// 256-colour palette at the end of the file. Colour components keep six bits of
// precision, as VGA palettes do. Read: 1 bit with 1 to 4 planes, 8 bits with 1 plane
// (256 colours) or 3 planes (true colour). Everything else is refused.

#include "platform/Result.h"
#include "platform/Surface.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct PcxPicture {
    std::unique_ptr<Surface> bitmap;  // 32-bit, opaque, rows top-down
    int bitsPerPixel = 0;
    int planes = 0;
    int version = 0;
};

namespace Pcx {

// Reads a PCX file; a refused file fails with the reason ("Not a PCX file, or header
// read error.", "Not a valid PCX file!", or what else is wrong) and leaves `out` as it was.
Result LoadFromMemory(std::span<const uint8_t> file, PcxPicture& out);
Result LoadFromFileX(const std::filesystem::path& path, PcxPicture& out);

// Writers of version 5 files, run-length encoded, 8 bits a plane: true colour in three
// planes from 32-bit pixels (rows top-down, width pixels apart; alpha is not kept), or
// 256 colours in one plane from palette indices (rows top-down) and a palette of 256
// red, green, blue entries after the marker byte 12.
Result Encode24(const uint32_t* pixels, int width, int height, std::vector<uint8_t>& out);
Result Encode8(const uint8_t* indices, int width, int height, const std::array<uint8_t, 768>& palette,
               std::vector<uint8_t>& out);

// The default 16-colour palette of version 3 files (6-bit red, green, blue).
extern const std::array<std::array<uint8_t, 3>, 16> kDefaultPalette;

}  // namespace Pcx
