#pragma once
// DDS files: "DDS ", a 124-byte surface description, perhaps the 20-byte extended
// header (FourCC "DX10": format, dimension, misc flag, array size, misc flags 2), the
// palette of a palette picture, then the data of the top-level surface, its mip levels,
// and for a cube map or an array the other faces or textures with theirs.
// Read: DXT1 to DXT5 (DXT2 and DXT4 premultiplied), the extended header's BC1 to BC3 and
// uncompressed formats a livery can be, and the uncompressed layouts of
// DdsPixelFormats.h; the picture is the top level of the first face (the first slice of
// a volume), and the file's levels, faces and header are kept for the save. Written:
// DXT1, DXT3, DXT5 or uncompressed 32-bit (flags 0x1007, caps 0x1800, with the mip count
// and cube-map flags where the file has them), or the file's own header and layout.
// DDS rows are always top-down.

#include "textures/Bmpdxt.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

constexpr size_t kDdsHeaderSize = 128;  // "DDS " and the 124-byte description
constexpr size_t kDdsDx10HeaderSize = kDdsHeaderSize + 20;

// Reads a DDS file into a 32-bit picture; kind 5, 6 or 8 for DXT data, 4 for
// uncompressed pixels. A refused file's reason names what the file is and what is not
// supported ("DDS, DX10 header, BC7 (DXGI 98): not supported").
// A failure leaves `out` as it was.
Result ReadDds(std::span<const uint8_t> file, DxtPicture& out);

// The 128 header bytes of a DDS file of `format` (DXT, or Argb32: uncompressed 32-bit
// with an alpha mask), `levels` mip levels and the cube-map flags `caps2` (0 for none).
std::vector<uint8_t> BuildDdsHeader(SurfaceFormat format, int width, int height, int levels, uint32_t caps2);

// A file's own header (with its extended header and palette) for the same file at
// another size or level count, and unless `keepPixelFormat` in another format: every
// other field as the file's writer filled it. `levels` counts the first face's levels.
std::vector<uint8_t> RewriteDdsHeader(std::span<const uint8_t> header, SurfaceFormat format, int width, int height,
                                      int levels, bool keepPixelFormat);

// The DDS file of DXT blocks (DxtLinearSize bytes for the format and size).
std::vector<uint8_t> BuildDds(SurfaceFormat format, int width, int height, std::span<const uint8_t> blocks);

// The name of a DXGI format number ("BC7", "R8G8B8A8_UNORM_SRGB"); empty when unknown.
std::string DxgiFormatName(uint32_t dxgi);

// Divides each pixel's colour by its alpha (rounded, where the alpha is above 0), and
// the inverse: the colour of DXT2 and DXT4 data.
void Unpremultiply(uint8_t* bgra, int width, int height, size_t pitch);
void Premultiply(uint8_t* bgra, int width, int height, size_t pitch);
