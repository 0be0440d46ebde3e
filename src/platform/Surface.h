#pragma once
// Surfaces in memory: the pixel stores that the texture table, the loaders, the savers
// and the paint editor share. A surface has one pixel format and a fixed size; Lock
// gives the pixel address and pitch, Blt converts between formats (DXT compression by
// our own encoder or libsquish, decompression of our own).
//
// 32-bit surfaces hold blue, green, red, alpha bytes per pixel (a little-endian word
// 0xAARRGGBB), rows top-down, pitch = width x 4, never premultiplied. DXT surfaces hold
// the blocks of the image in rows of 4 x 4 blocks, top block row first, as one linear
// run of bytes. 8-bit surfaces hold one palette index per pixel (pitch = width) and an
// attached palette of 256 words in the 32-bit pixel layout.

#include "platform/Memory.h"
#include "platform/Result.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class SurfaceFormat : uint8_t { Argb32, Dxt1, Dxt3, Dxt5, Pal8 };

inline bool IsDxtFormat(SurfaceFormat f)
{
    return f == SurfaceFormat::Dxt1 || f == SurfaceFormat::Dxt3 || f == SurfaceFormat::Dxt5;
}

// Largest side of any surface or texture picture the program accepts.
constexpr int kMaxSurfaceSide = 16384;

// Colour fitting of the DXT compressor: libsquish's three fits, or the program's own
// encoder (platform/DxtEncoder.h), which is the default: as good as libsquish's
// iterative cluster fit or better on photographs and liveries, with a better DXT5
// alpha fit, at a small fraction of its time.
enum class DxtFit : uint8_t { Range, Cluster, IterativeCluster, OwnEncoder };

struct DxtEncodeOptions {
    DxtFit fit = DxtFit::OwnEncoder;
    // DXT1 only: true keeps one-bit alpha (a pixel whose alpha is below 128 becomes the
    // block's transparent entry, which reads back as transparent black); false writes
    // every pixel opaque and ignores the source alpha. Colour is never weighted by
    // alpha, so in DXT3 and DXT5 a transparent pixel keeps its colour as well as the
    // format stores it.
    bool dxt1Alpha = true;
};

// The compressor settings used when a caller does not choose.
DxtEncodeOptions DefaultDxtOptions();

// Bytes per 4 x 4 block: 8 for DXT1, 16 for DXT3 and DXT5 (0 for other formats).
size_t DxtBlockBytes(SurfaceFormat f);

// Bytes of the compressed top level: max(1, ceil(w / 4)) x max(1, ceil(h / 4)) blocks.
size_t DxtLinearSize(SurfaceFormat f, int width, int height);

// Decodes DXT blocks into 32-bit pixels (blue, green, red, alpha), rows `pitch` bytes
// apart. `blocks` holds DxtLinearSize bytes.
void DxtDecode(SurfaceFormat f, const uint8_t* blocks, int width, int height, uint8_t* bgra, size_t pitch);

// Encodes 32-bit pixels into DXT blocks (DxtLinearSize bytes at `blocks`).
void DxtEncode(SurfaceFormat f, const uint8_t* bgra, int width, int height, size_t pitch, uint8_t* blocks,
               const DxtEncodeOptions& options);

struct BltOptions {
    bool mirrorUpDown = false;  // the destination receives the source's rows bottom row first
    DxtEncodeOptions dxt = DefaultDxtOptions();
};

class Surface {
public:
    // Creates a surface; nullptr (and the failure with its reason in *outcome) when the
    // size is outside 1..kMaxSurfaceSide or the memory cannot be had.
    static std::unique_ptr<Surface> Create(SurfaceFormat format, int width, int height, Result* outcome = nullptr);

    SurfaceFormat format() const { return format_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // Bytes from one row to the next: width x 4, width, or for DXT one row of blocks.
    size_t pitch() const { return pitch_; }
    // Bytes of the whole pixel store (the compressed size for DXT).
    size_t linearSize() const { return bits_.size(); }

    // Lock and unlock count; memory surfaces never fail to lock.
    uint8_t* Lock(size_t* pitch = nullptr);
    void Unlock();
    bool locked() const { return locks_ > 0; }

    // Direct access for code that owns the surface outright.
    uint8_t* bits() { return bits_.data(); }
    const uint8_t* bits() const { return bits_.data(); }
    uint32_t* pixels32() { return reinterpret_cast<uint32_t*>(bits_.data()); }
    const uint32_t* pixels32() const { return reinterpret_cast<const uint32_t*>(bits_.data()); }

    // The attached palette of an 8-bit surface (entries in the 32-bit pixel layout).
    std::array<uint32_t, 256>& palette() { return palette_; }
    const std::array<uint32_t, 256>& palette() const { return palette_; }

    // Copies the whole source into this surface of the same size, converting:
    // 32-bit to 32-bit, 32-bit to DXT (compression), DXT to 32-bit (decompression),
    // DXT to the same DXT format, 8-bit to 32-bit (through the source's palette, opaque)
    // and 8-bit to 8-bit. Other pairs and differing sizes fail with a reason. A mirrored
    // DXT to DXT copy flips the blocks in the compressed data, which keeps every pixel
    // when the height is a multiple of four or below four (MirrorDxt in Surface.cpp
    // tells how other heights are done).
    Result Blt(const Surface& source, const BltOptions& options = {});

    // A whole copy of this surface.
    std::unique_ptr<Surface> Clone() const;

private:
    Surface(SurfaceFormat f, int w, int h, size_t pitch, size_t bytes);

    SurfaceFormat format_;
    int width_;
    int height_;
    size_t pitch_;
    std::vector<uint8_t, PixelAllocator<uint8_t>> bits_;
    std::array<uint32_t, 256> palette_{};
    int locks_ = 0;
};

// Flips a 32-bit pixel store upside down in place (rows `pitch` bytes apart).
void FlipRows32(uint8_t* bgra, int width, int height, size_t pitch);

// The next mip level of 32-bit pixels (`sw` x `sh`, rows `spitch` bytes apart), for rows
// [y0, y1) and columns [x0, x1) of the new level (rows dw x 4 bytes apart): each pixel
// the rounded mean of the 2 x 2 pixels above it, a side of one pixel repeating.
void HalveInto(const uint8_t* src, int sw, int sh, size_t spitch, uint8_t* dst, int dw, int x0, int y0, int x1,
               int y1);
// The same between windows of the two levels: `src` holds the pixels of the `sw` x `sh`
// level from column sx, row sy on (rows `spitch` bytes apart), `dst` those of the new level
// from column dx, row dy on (rows `dpitch` bytes apart). The windows must hold what is read
// and written: columns [2 x0, 2 x1) and rows [2 y0, 2 y1) above, cut at the level's sides.
void HalveWindow(const uint8_t* src, int sw, int sh, size_t spitch, int sx, int sy, uint8_t* dst, size_t dpitch, int dx,
                 int dy, int x0, int y0, int x1, int y1);
