#pragma once
// DDS files: "DDS ", a 124-byte surface description, the data of the top-level
// surface. Read: DXT1, DXT3, DXT5 and the uncompressed layouts of DdsPixelFormats.h
// (mipmaps, cube faces and slices beyond the first surface are ignored). Written: DXT1, DXT3 or DXT5 without
// mipmaps (flags 0x1007, caps 0x1800). DDS rows are always top-down.

#include "textures/Bmpdxt.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

constexpr size_t kDdsHeaderSize = 128;  // "DDS " and the 124-byte description

// Reads a DDS file into a 32-bit picture; kind 5, 6 or 8 for DXT data, 4 for
// uncompressed pixels.
// A failure leaves `out` as it was.
Result ReadDds(std::span<const uint8_t> file, DxtPicture& out);

// The DDS file of DXT blocks (DxtLinearSize bytes for the format and size).
std::vector<uint8_t> BuildDds(SurfaceFormat format, int width, int height, std::span<const uint8_t> blocks);
