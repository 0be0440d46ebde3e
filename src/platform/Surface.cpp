#include "platform/Surface.h"

#include "platform/DxtEncoder.h"
#include "platform/Memory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <squish.h>

namespace {

inline void Expand565(uint16_t v, uint8_t& r, uint8_t& g, uint8_t& b)
{
    uint8_t r5 = static_cast<uint8_t>((v >> 11) & 0x1F);
    uint8_t g6 = static_cast<uint8_t>((v >> 5) & 0x3F);
    uint8_t b5 = static_cast<uint8_t>(v & 0x1F);
    r = static_cast<uint8_t>((r5 << 3) | (r5 >> 2));
    g = static_cast<uint8_t>((g6 << 2) | (g6 >> 4));
    b = static_cast<uint8_t>((b5 << 3) | (b5 >> 2));
}

inline uint32_t Bgra(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return static_cast<uint32_t>(b) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(r) << 16) |
           (static_cast<uint32_t>(a) << 24);
}

inline uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// The four colours of a colour block as 32-bit pixels. A DXT1 block whose first colour
// is not above the second has three colours and transparent black.
void ColourTable(const uint8_t* block, bool dxt1, uint32_t out[4])
{
    uint16_t c0 = Le16(block);
    uint16_t c1 = Le16(block + 2);
    uint8_t r[4], g[4], b[4];
    Expand565(c0, r[0], g[0], b[0]);
    Expand565(c1, r[1], g[1], b[1]);
    out[0] = Bgra(r[0], g[0], b[0], 255);
    out[1] = Bgra(r[1], g[1], b[1], 255);
    if (!dxt1 || c0 > c1) {
        out[2] = Bgra(static_cast<uint8_t>((2 * r[0] + r[1]) / 3), static_cast<uint8_t>((2 * g[0] + g[1]) / 3),
                      static_cast<uint8_t>((2 * b[0] + b[1]) / 3), 255);
        out[3] = Bgra(static_cast<uint8_t>((r[0] + 2 * r[1]) / 3), static_cast<uint8_t>((g[0] + 2 * g[1]) / 3),
                      static_cast<uint8_t>((b[0] + 2 * b[1]) / 3), 255);
    } else {
        out[2] = Bgra(static_cast<uint8_t>((r[0] + r[1]) / 2), static_cast<uint8_t>((g[0] + g[1]) / 2),
                      static_cast<uint8_t>((b[0] + b[1]) / 2), 255);
        out[3] = 0;
    }
}

// Decodes one block into 16 pixels (row-major 4 x 4).
void DecodeBlock(SurfaceFormat f, const uint8_t* block, uint32_t px[16])
{
    const uint8_t* colour = f == SurfaceFormat::Dxt1 ? block : block + 8;
    uint32_t table[4];
    ColourTable(colour, f == SurfaceFormat::Dxt1, table);
    uint32_t idx = Le32(colour + 4);
    for (int i = 0; i < 16; ++i)
        px[i] = table[(idx >> (2 * i)) & 3];
    if (f == SurfaceFormat::Dxt3) {
        for (int i = 0; i < 16; ++i) {
            uint8_t q = static_cast<uint8_t>((block[i / 2] >> ((i & 1) * 4)) & 0x0F);
            px[i] = (px[i] & 0x00FFFFFFu) | (static_cast<uint32_t>(q * 17) << 24);
        }
    } else if (f == SurfaceFormat::Dxt5) {
        uint8_t a0 = block[0], a1 = block[1];
        uint8_t codes[8];
        codes[0] = a0;
        codes[1] = a1;
        if (a0 > a1) {
            for (int i = 1; i < 7; ++i)
                codes[i + 1] = static_cast<uint8_t>(((7 - i) * a0 + i * a1) / 7);
        } else {
            for (int i = 1; i < 5; ++i)
                codes[i + 1] = static_cast<uint8_t>(((5 - i) * a0 + i * a1) / 5);
            codes[6] = 0;
            codes[7] = 255;
        }
        uint64_t bits = 0;
        for (int i = 0; i < 6; ++i)
            bits |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
        for (int i = 0; i < 16; ++i) {
            uint8_t a = codes[(bits >> (3 * i)) & 7];
            px[i] = (px[i] & 0x00FFFFFFu) | (static_cast<uint32_t>(a) << 24);
        }
    }
}

int SquishFlags(SurfaceFormat f, const DxtEncodeOptions& o)
{
    int flags = 0;
    switch (f) {
    case SurfaceFormat::Dxt1: flags |= squish::kDxt1; break;
    case SurfaceFormat::Dxt3: flags |= squish::kDxt3; break;
    default: flags |= squish::kDxt5; break;
    }
    switch (o.fit) {
    case DxtFit::Range: flags |= squish::kColourRangeFit; break;
    case DxtFit::Cluster: flags |= squish::kColourClusterFit; break;
    case DxtFit::IterativeCluster: flags |= squish::kColourIterativeClusterFit; break;
    case DxtFit::OwnEncoder: break;  // never passed to libsquish
    }
    // Colour is never weighted by alpha: the colour of a transparent pixel is kept as
    // well as the format allows (in DXT3 and DXT5 it is stored like any other).
    return flags;
}

}  // namespace

DxtEncodeOptions DefaultDxtOptions() { return DxtEncodeOptions{}; }

size_t DxtBlockBytes(SurfaceFormat f)
{
    switch (f) {
    case SurfaceFormat::Dxt1: return 8;
    case SurfaceFormat::Dxt3:
    case SurfaceFormat::Dxt5: return 16;
    default: return 0;
    }
}

size_t DxtLinearSize(SurfaceFormat f, int width, int height)
{
    size_t bw = std::max<size_t>(1, (static_cast<size_t>(std::max(width, 0)) + 3) / 4);
    size_t bh = std::max<size_t>(1, (static_cast<size_t>(std::max(height, 0)) + 3) / 4);
    return bw * bh * DxtBlockBytes(f);
}

void DxtDecode(SurfaceFormat f, const uint8_t* blocks, int width, int height, uint8_t* bgra, size_t pitch)
{
    const size_t bb = DxtBlockBytes(f);
    const int bw = std::max(1, (width + 3) / 4);
    const int bh = std::max(1, (height + 3) / 4);
    uint32_t px[16];
    for (int by = 0; by < bh; ++by) {
        for (int bx = 0; bx < bw; ++bx) {
            DecodeBlock(f, blocks + (static_cast<size_t>(by) * bw + bx) * bb, px);
            for (int py = 0; py < 4; ++py) {
                int y = by * 4 + py;
                if (y >= height)
                    break;
                uint8_t* row = bgra + static_cast<size_t>(y) * pitch;
                for (int pxi = 0; pxi < 4; ++pxi) {
                    int x = bx * 4 + pxi;
                    if (x >= width)
                        break;
                    std::memcpy(row + static_cast<size_t>(x) * 4, &px[py * 4 + pxi], 4);
                }
            }
        }
    }
}

void DxtEncode(SurfaceFormat f, const uint8_t* bgra, int width, int height, size_t pitch, uint8_t* blocks,
               const DxtEncodeOptions& options)
{
    if (options.fit == DxtFit::OwnEncoder) {
        DxtEncodePicture(f, bgra, width, height, pitch, blocks, options.dxt1Alpha);
        return;
    }
    const bool opaque = f == SurfaceFormat::Dxt1 && !options.dxt1Alpha;
    // libsquish takes red, green, blue, alpha bytes; its own BGRA switch is not
    // honoured by every build, so the pixels are put in its order here.
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = bgra + static_cast<size_t>(y) * pitch;
        uint8_t* d = rgba.data() + static_cast<size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x, s += 4, d += 4) {
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
            d[3] = opaque ? 255 : s[3];
        }
    }
    squish::CompressImage(rgba.data(), width, height, width * 4, blocks, SquishFlags(f, options));
}

namespace {

// One index row of a DXT block: row `row` (0 = top) of `block`. A block keeps the
// indices of each pixel row apart: the 2-bit colour indices take one byte a row (at
// offset 4 of the colour half), DXT3's explicit 4-bit alpha 16 bits a row (bytes 0 to
// 7), and DXT5's 3-bit alpha indices 12 bits a row (the 48 bits from byte 2).
struct IndexRow {
    const uint8_t* block;
    int row;
};

inline uint64_t Dxt5AlphaIndices(const uint8_t* block)
{
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
    return bits;
}

// A block with the end points (and so the colour and alpha tables) of `ends` whose
// index row k is rows[k].
void ComposeBlock(SurfaceFormat f, const uint8_t* ends, const IndexRow rows[4], uint8_t* dest)
{
    uint8_t out[16];
    const size_t bb = DxtBlockBytes(f);
    std::memcpy(out, ends, bb);
    const size_t colourAt = f == SurfaceFormat::Dxt1 ? 0 : 8;
    for (int k = 0; k < 4; ++k)
        out[colourAt + 4 + k] = rows[k].block[colourAt + 4 + rows[k].row];
    if (f == SurfaceFormat::Dxt3) {
        for (int k = 0; k < 4; ++k) {
            out[2 * k] = rows[k].block[2 * rows[k].row];
            out[2 * k + 1] = rows[k].block[2 * rows[k].row + 1];
        }
    } else if (f == SurfaceFormat::Dxt5) {
        uint64_t bits = 0;
        for (int k = 0; k < 4; ++k)
            bits |= ((Dxt5AlphaIndices(rows[k].block) >> (12 * rows[k].row)) & 0xFFF) << (12 * k);
        for (int i = 0; i < 6; ++i)
            out[2 + i] = static_cast<uint8_t>(bits >> (8 * i));
    }
    std::memcpy(dest, out, bb);
}

// Whether two blocks have the same colour table and, for DXT5, the same alpha table,
// so that index rows of one mean the same pixels in the other.
bool SameTables(SurfaceFormat f, const uint8_t* a, const uint8_t* b)
{
    switch (f) {
    case SurfaceFormat::Dxt1: return std::memcmp(a, b, 4) == 0;
    case SurfaceFormat::Dxt3: return std::memcmp(a + 8, b + 8, 4) == 0;
    default: return std::memcmp(a, b, 2) == 0 && std::memcmp(a + 8, b + 8, 4) == 0;
    }
}

// Encodes one block of decoded pixels again (the caller's fit), keeping DXT1's
// transparent pixels, which belong to the picture being copied.
void EncodeDecodedBlock(SurfaceFormat f, const uint32_t px[16], int visibleColumns, const DxtEncodeOptions& options,
                        uint8_t* dest)
{
    uint8_t rgba[64];
    int mask = 0;
    for (int i = 0; i < 16; ++i) {
        // Columns beyond the picture repeat its last column, as in compression.
        const int x = std::min(i % 4, visibleColumns - 1);
        const uint32_t p = px[(i / 4) * 4 + x];
        rgba[i * 4] = static_cast<uint8_t>(p >> 16);
        rgba[i * 4 + 1] = static_cast<uint8_t>(p >> 8);
        rgba[i * 4 + 2] = static_cast<uint8_t>(p);
        rgba[i * 4 + 3] = static_cast<uint8_t>(p >> 24);
        if (i % 4 < visibleColumns)
            mask |= 1 << i;
    }
    if (options.fit == DxtFit::OwnEncoder)
        DxtEncodeBlock(f, rgba, static_cast<unsigned>(mask), true, dest);
    else
        squish::CompressMasked(rgba, mask, dest, SquishFlags(f, options));
}

// Mirrors DXT blocks upside down in the compressed data: the block rows come in the
// other order and every block gets its index rows reversed; the end points stay, so
// no pixel changes and mirroring twice gives the same bytes again.
//
// When the height is not a multiple of four, the last block row holds only r = h % 4
// rows of the picture (index rows 0 to r - 1), and the mirrored picture does not
// line up with the source's block rows:
//  - the last block row of the result is block row 0 of the source with its first r
//    index rows reversed; the rows below them lie outside the picture and are kept
//    as they were. A picture of one to three rows is all of this kind, so it stays
//    exact and mirroring it twice gives the same bytes again;
//  - every other block of the result takes its first r rows from one source block
//    and its other 4 - r rows from the block above that one. When the two blocks
//    have the same end points (flat areas, for instance), their index rows are moved
//    across with no loss. Otherwise one block cannot hold both tables: those two
//    blocks are decoded and the block is compressed again with the caller's fit
//    (DXT1's transparency and DXT3's explicit alpha still come out exact).
void MirrorDxt(SurfaceFormat f, const uint8_t* src, int width, int height, uint8_t* dest,
               const DxtEncodeOptions& options)
{
    const size_t bb = DxtBlockBytes(f);
    const int bw = std::max(1, (width + 3) / 4), bh = std::max(1, (height + 3) / 4);
    auto at = [&](auto* base, int bx, int by) { return base + (static_cast<size_t>(by) * bw + bx) * bb; };
    const int r = height % 4;
    if (r == 0) {
        for (int by = 0; by < bh; ++by)
            for (int bx = 0; bx < bw; ++bx) {
                const uint8_t* s = at(src, bx, bh - 1 - by);
                const IndexRow rows[4] = {{s, 3}, {s, 2}, {s, 1}, {s, 0}};
                ComposeBlock(f, s, rows, at(dest, bx, by));
            }
        return;
    }
    for (int bx = 0; bx < bw; ++bx) {
        const uint8_t* s = at(src, bx, 0);
        IndexRow rows[4];
        for (int k = 0; k < 4; ++k)
            rows[k] = {s, k < r ? r - 1 - k : k};
        ComposeBlock(f, s, rows, at(dest, bx, bh - 1));
    }
    uint32_t lower[16], upper[16], px[16];
    for (int by = 0; by + 1 < bh; ++by)
        for (int bx = 0; bx < bw; ++bx) {
            const uint8_t* a = at(src, bx, bh - 1 - by);  // gives the first r rows
            const uint8_t* b = at(src, bx, bh - 2 - by);  // gives the other 4 - r
            IndexRow rows[4];
            for (int k = 0; k < 4; ++k)
                rows[k] = k < r ? IndexRow{a, r - 1 - k} : IndexRow{b, r + 3 - k};
            uint8_t* d = at(dest, bx, by);
            if (SameTables(f, a, b)) {
                ComposeBlock(f, a, rows, d);
                continue;
            }
            DecodeBlock(f, a, lower);
            DecodeBlock(f, b, upper);
            for (int k = 0; k < 4; ++k)
                std::memcpy(px + 4 * k, (rows[k].block == a ? lower : upper) + 4 * rows[k].row, 16);
            EncodeDecodedBlock(f, px, std::min(4, width - 4 * bx), options, d);
        }
}

}  // namespace

void HalveWindow(const uint8_t* src, int sw, int sh, size_t spitch, int sx, int sy, uint8_t* dst, size_t dpitch, int dx,
                 int dy, int x0, int y0, int x1, int y1)
{
    for (int y = y0; y < y1; ++y) {
        const int ya = std::min(sh - 1, 2 * y), yb = std::min(sh - 1, 2 * y + 1);
        const uint8_t* ra = src + spitch * size_t(ya - sy);
        const uint8_t* rb = src + spitch * size_t(yb - sy);
        uint8_t* out = dst + dpitch * size_t(y - dy);
        for (int x = x0; x < x1; ++x) {
            const size_t xa = size_t(std::min(sw - 1, 2 * x) - sx) * 4, xb = size_t(std::min(sw - 1, 2 * x + 1) - sx) * 4;
            uint8_t* o = out + size_t(x - dx) * 4;
            for (size_t c = 0; c < 4; ++c)
                o[c] = uint8_t((ra[xa + c] + ra[xb + c] + rb[xa + c] + rb[xb + c] + 2) / 4);
        }
    }
}

void HalveInto(const uint8_t* src, int sw, int sh, size_t spitch, uint8_t* dst, int dw, int x0, int y0, int x1,
               int y1)
{
    HalveWindow(src, sw, sh, spitch, 0, 0, dst, size_t(dw) * 4, 0, 0, x0, y0, x1, y1);
}

void FlipRows32(uint8_t* bgra, int width, int height, size_t pitch)
{
    std::vector<uint8_t> tmp(static_cast<size_t>(width) * 4);
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* a = bgra + static_cast<size_t>(y) * pitch;
        uint8_t* b = bgra + static_cast<size_t>(height - 1 - y) * pitch;
        std::memcpy(tmp.data(), a, tmp.size());
        std::memcpy(a, b, tmp.size());
        std::memcpy(b, tmp.data(), tmp.size());
    }
}

Surface::Surface(SurfaceFormat f, int w, int h, size_t pitch, size_t bytes)
    : format_(f), width_(w), height_(h), pitch_(pitch), bits_(bytes, 0)
{
}

std::unique_ptr<Surface> Surface::Create(SurfaceFormat format, int width, int height, Result* outcome)
{
    auto fail = [&](std::string why) {
        if (outcome)
            *outcome = Result::Failure(std::move(why));
        return nullptr;
    };
    if (width < 1 || height < 1 || width > kMaxSurfaceSide || height > kMaxSurfaceSide)
        return fail("Surface size " + std::to_string(width) + " x " + std::to_string(height) + " is not supported");
    size_t pitch = 0, bytes = 0;
    const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
    switch (format) {
    case SurfaceFormat::Argb32: pitch = w * 4; bytes = pitch * h; break;
    case SurfaceFormat::Pal8: pitch = w; bytes = w * h; break;
    default:
        pitch = static_cast<size_t>(std::max(1, (width + 3) / 4)) * DxtBlockBytes(format);
        bytes = DxtLinearSize(format, width, height);
        break;
    }
    try {
        std::unique_ptr<Surface> made(new Surface(format, width, height, pitch, bytes));
        if (outcome)
            *outcome = Result::Success();
        return made;
    } catch (const std::bad_alloc&) {
        return fail(std::string(kNotEnoughMemory) + " for a surface of " + std::to_string(width) + " x " +
                    std::to_string(height));
    }
}

uint8_t* Surface::Lock(size_t* pitch)
{
    ++locks_;
    if (pitch)
        *pitch = pitch_;
    return bits_.data();
}

void Surface::Unlock()
{
    if (locks_ > 0)
        --locks_;
}

std::unique_ptr<Surface> Surface::Clone() const
{
    auto s = std::unique_ptr<Surface>(new Surface(format_, width_, height_, pitch_, 0));
    s->bits_ = bits_;
    s->palette_ = palette_;
    return s;
}

Result Surface::Blt(const Surface& src, const BltOptions& options)
{
    if (src.width_ != width_ || src.height_ != height_)
        return Result::Failure("Surfaces of different sizes");
    if (&src == this) {
        auto copy = src.Clone();
        return Blt(*copy, options);
    }
    const SurfaceFormat sf = src.format_, df = format_;
    // Same-format copy of whole rows, mirrored when asked.
    auto copyRows = [&] {
        for (int y = 0; y < height_; ++y) {
            int sy = options.mirrorUpDown ? height_ - 1 - y : y;
            std::memcpy(bits_.data() + y * pitch_, src.bits_.data() + sy * src.pitch_, pitch_);
        }
    };

    if (sf == SurfaceFormat::Argb32 && df == SurfaceFormat::Argb32) {
        copyRows();
        return Result::Success();
    }
    if (sf == SurfaceFormat::Argb32 && IsDxtFormat(df)) {
        if (!options.mirrorUpDown) {
            DxtEncode(df, src.bits_.data(), width_, height_, src.pitch_, bits_.data(), options.dxt);
        } else {
            std::vector<uint8_t> flipped(src.bits_.begin(), src.bits_.end());
            FlipRows32(flipped.data(), width_, height_, src.pitch_);
            DxtEncode(df, flipped.data(), width_, height_, src.pitch_, bits_.data(), options.dxt);
        }
        return Result::Success();
    }
    if (IsDxtFormat(sf) && df == SurfaceFormat::Argb32) {
        DxtDecode(sf, src.bits_.data(), width_, height_, bits_.data(), pitch_);
        if (options.mirrorUpDown)
            FlipRows32(bits_.data(), width_, height_, pitch_);
        return Result::Success();
    }
    if (IsDxtFormat(sf) && sf == df) {
        if (!options.mirrorUpDown) {
            bits_ = src.bits_;
            return Result::Success();
        }
        MirrorDxt(sf, src.bits_.data(), width_, height_, bits_.data(), options.dxt);
        return Result::Success();
    }
    if (sf == SurfaceFormat::Pal8 && df == SurfaceFormat::Argb32) {
        for (int y = 0; y < height_; ++y) {
            int sy = options.mirrorUpDown ? height_ - 1 - y : y;
            const uint8_t* s = src.bits_.data() + sy * src.pitch_;
            uint32_t* d = reinterpret_cast<uint32_t*>(bits_.data() + y * pitch_);
            for (int x = 0; x < width_; ++x)
                d[x] = src.palette_[s[x]] | 0xFF000000u;
        }
        return Result::Success();
    }
    if (sf == SurfaceFormat::Pal8 && df == SurfaceFormat::Pal8) {
        copyRows();
        palette_ = src.palette_;
        return Result::Success();
    }
    return Result::Failure("Unsupported surface conversion");
}
