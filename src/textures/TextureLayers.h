#pragma once
// Writing a texture whose file holds more than one picture: DXT data in the BMP
// container or a DDS file (DXT or uncompressed), with every mip level and cube face (or
// texture of an array) the file had. The painted picture is the top level of the first
// face; each smaller level is made again from it with a box filter, and within every
// level only the blocks whose pixels changed since the file was read or last saved are
// encoded again. Every other block, level and face is written back byte for byte. A DDS
// file saved in its own format keeps its header (the extended header, DXT2 and DXT4,
// the palette) and its pixel layout. A file whose sides were rounded to powers of two
// when it was read is written at the rounded size with the whole mip chain of that size
// (or as many levels as it had), its other faces stretched as its picture was.

#include "platform/Result.h"
#include "platform/Surface.h"
#include "textures/Bmpdxt.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

struct DxtSaveState;

// The next mip level of 32-bit pixels (rows top-down, `width` pixels each): each pixel
// the rounded mean of the 2 x 2 (or 2 x 1 where a side is 1) pixels above it.
std::vector<uint32_t> BoxFilterLevel(const uint32_t* pixels, int width, int height);

struct LayeredTarget {
    std::filesystem::path path;
    SurfaceFormat format = SurfaceFormat::Dxt1;  // Dxt1, Dxt3, Dxt5, or Argb32 (DDS only)
    bool dds = false;                            // else the DXT BMP container
    bool topDown = false;                        // the container's rows run top-down
    uint32_t fs70Value = 0;                      // the container's FS70 value (DXT1, DXT3)
    DxtEncodeOptions dxt = DefaultDxtOptions();
};

// Writes the surface (32-bit, the top level) to `target`, keeping of `state` what fits:
// its levels, faces and header where the format and size agree, its unchanged blocks.
// With `commit` the state then describes the file just written. `encoded`, when given,
// receives the blocks encoded again, over every level.
Result WriteLayeredTexture(const LayeredTarget& target, const Surface& surface, std::shared_ptr<DxtSaveState>& state,
                           bool commit, int* encoded = nullptr);
