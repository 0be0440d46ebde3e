#pragma once
// DDS files: "DDS ", a 124-byte surface description, the data of the top-level
// surface, its mip levels, and for a cube map the other faces with theirs. Read: DXT1,
// DXT3, DXT5 and the uncompressed layouts of DdsPixelFormats.h; the picture is the top
// level of the first face, and the file's levels and faces are kept for the save (as
// stored, or converted to 32-bit for an uncompressed layout of another kind). Written:
// DXT1, DXT3, DXT5 or uncompressed 32-bit (flags 0x1007, caps 0x1800, with the mip count
// and cube-map flags where the file has them). DDS rows are always top-down.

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

// The 128 header bytes of a DDS file of `format` (DXT, or Argb32: uncompressed 32-bit
// with an alpha mask), `levels` mip levels and the cube-map flags `caps2` (0 for none).
std::vector<uint8_t> BuildDdsHeader(SurfaceFormat format, int width, int height, int levels, uint32_t caps2);

// The DDS file of DXT blocks (DxtLinearSize bytes for the format and size).
std::vector<uint8_t> BuildDds(SurfaceFormat format, int width, int height, std::span<const uint8_t> blocks);
