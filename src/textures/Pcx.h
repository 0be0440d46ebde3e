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

// The default 16-colour palette of version 3 files (6-bit red, green, blue).
extern const std::array<std::array<uint8_t, 3>, 16> kDefaultPalette;

}  // namespace Pcx
