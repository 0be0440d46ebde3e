#include "textures/TextureLayers.h"

#include "platform/AtomicFile.h"
#include "platform/Processors.h"
#include "textures/Dds.h"
#include "textures/DdsPixelFormats.h"
#include "textures/TextureTable.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// The top level's blocks flipped top to bottom in the compressed data.
std::vector<uint8_t> FlippedBlocks(const DxtStoredBlocks& s)
{
    auto a = Surface::Create(s.format, s.width, s.height);
    auto b = Surface::Create(s.format, s.width, s.height);
    if (!a || !b || s.blocks.size() != a->linearSize())
        return {};
    std::memcpy(a->bits(), s.blocks.data(), a->linearSize());
    BltOptions o;
    o.mirrorUpDown = true;
    if (!b->Blt(*a, o))
        return {};
    return std::vector<uint8_t>(b->bits(), b->bits() + b->linearSize());
}

// One stored level in another format (the faces of a cube map whose format changed).
std::vector<uint8_t> ConvertLevel(SurfaceFormat from, bool fromPremultiplied, const uint8_t* bytes, int w, int h,
                                  SurfaceFormat to, const DxtEncodeOptions& o)
{
    if (from == to)
        return std::vector<uint8_t>(bytes, bytes + LevelBytes(from, w, h));
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
    if (IsDxtFormat(from))
        DxtDecode(from, bytes, w, h, px.data(), size_t(w) * 4);
    else
        std::memcpy(px.data(), bytes, px.size());
    if (fromPremultiplied)
        Unpremultiply(px.data(), w, h, size_t(w) * 4);
    if (!IsDxtFormat(to))
        return px;
    std::vector<uint8_t> out(DxtLinearSize(to, w, h));
    DxtEncode(to, px.data(), w, h, size_t(w) * 4, out.data(), o);
    return out;
}

// One level of 32-bit pixels in `to` (multiplied by the alpha first for DXT2 and DXT4).
void AppendLevel(std::vector<uint8_t>& out, std::vector<uint32_t> px, int w, int h, SurfaceFormat to, bool premultiplied,
                 const DxtEncodeOptions& o)
{
    uint8_t* bytes = reinterpret_cast<uint8_t*>(px.data());
    if (!IsDxtFormat(to)) {
        out.insert(out.end(), bytes, bytes + px.size() * 4);
        return;
    }
    if (premultiplied)
        Premultiply(bytes, w, h, size_t(w) * 4);
    const size_t at = out.size();
    out.resize(at + DxtLinearSize(to, w, h));
    DxtEncode(to, bytes, w, h, size_t(w) * 4, out.data() + at, o);
}

// A face of a file whose size changed: its top level stretched to the new size as the
// loader stretches the picture, and `levels` levels made from that.
std::vector<uint8_t> ResampledFace(const DxtStoredBlocks& p, const uint8_t* top, int w, int h, int levels,
                                   SurfaceFormat to, bool premultiplied, const DxtEncodeOptions& o)
{
    std::vector<uint32_t> src(size_t(p.width) * size_t(p.height));
    uint8_t* s = reinterpret_cast<uint8_t*>(src.data());
    if (IsDxtFormat(p.format))
        DxtDecode(p.format, top, p.width, p.height, s, size_t(p.width) * 4);
    else
        std::memcpy(s, top, src.size() * 4);
    if (p.premultiplied)
        Unpremultiply(s, p.width, p.height, size_t(p.width) * 4);
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    StretchNearest(s, p.width, p.height, size_t(p.width) * 4, reinterpret_cast<uint8_t*>(px.data()), w, h,
                   size_t(w) * 4);
    std::vector<uint8_t> out;
    for (int l = 0; l < levels; ++l) {
        if (l > 0)
            px = BoxFilterLevel(px.data(), MipSide(w, l - 1), MipSide(h, l - 1));
        AppendLevel(out, px, MipSide(w, l), MipSide(h, l), to, premultiplied, o);
    }
    return out;
}

struct Level {
    int w = 0, h = 0, bw = 0, bh = 0;
    size_t bytes = 0;
    uint8_t* data = nullptr;       // the level's bytes, in the order of the file
    std::vector<uint8_t> changed;  // per block: its pixels changed
    bool based = false;            // the file's old bytes are the starting point
};

// A hash of one block's pixels (cols x rows 32-bit pixels from `top`, rows `pitch` bytes
// apart), in two lanes of a row's two pixel pairs. Each step is a bijection of its lane
// and the lanes meet in a bijection of one of them, so blocks that differ in one pair of
// pixels never share a hash. Never 0, which marks a block as the file had it.
uint64_t BlockHash(const uint8_t* top, size_t pitch, int cols, int rows)
{
    uint64_t a = 0x243F6A8885A308D3ull ^ uint64_t(cols << 4 | rows), b = 0x13198A2E03707344ull;
    for (int k = 0; k < rows; ++k) {
        const uint8_t* row = top + pitch * size_t(k);
        uint64_t v = 0, u = 0;
        std::memcpy(&v, row, cols >= 2 ? 8 : 4);
        if (cols > 2)
            std::memcpy(&u, row + 8, cols >= 4 ? 8 : 4);
        a = (a ^ v) * 0x9E3779B97F4A7C15ull;
        b = (b ^ u) * 0xC2B2AE3D27D4EB4Full;
        a ^= a >> 29;
        b ^= b >> 31;
    }
    uint64_t h = a ^ (b * 0xFF51AFD7ED558CCDull);
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return h ? h : 1;
}

// Per top-level block, in picture order: 1 where the surface's pixels differ from those
// the stored block was made from. Those are the pixels a hash was kept of when a save
// encoded the block, else the pixels the stored block decodes to (what the load showed).
std::vector<uint8_t> ChangedTopBlocks(const Surface& surface, const DxtStoredBlocks& prior,
                                      const std::vector<uint64_t>& hashes)
{
    const int w = surface.width(), h = surface.height();
    const int bw = std::max(1, (w + 3) / 4), bh = std::max(1, (h + 3) / 4);
    std::vector<uint8_t> changed(size_t(bw) * size_t(bh), 1);
    const bool dxt = IsDxtFormat(prior.format);
    if (prior.blocks.size() != LevelBytes(prior.format, w, h))
        return changed;
    const bool hashed = hashes.size() == changed.size();
    const size_t pitch = surface.pitch(), storedPitch = size_t(w) * 4;
    const size_t bb = dxt ? DxtBlockBytes(prior.format) : 0;
    ForEachPiece(size_t(bh), 16, [&](int from, int to) {
        std::vector<uint8_t> band(dxt ? storedPitch * 4 : 0);  // one row of blocks, decoded
        for (int by = from; by < to; ++by) {
            const int rows = std::min(4, h - 4 * by);
            bool decoded = false;
            for (int bx = 0; bx < bw; ++bx) {
                const int cols = std::min(4, w - 4 * bx);
                const size_t i = size_t(by) * size_t(bw) + size_t(bx);
                const uint8_t* now = surface.bits() + pitch * size_t(4 * by) + size_t(bx) * 16;
                bool same = true;
                if (hashed && hashes[i]) {
                    same = BlockHash(now, pitch, cols, rows) == hashes[i];
                } else if (!dxt) {
                    const uint8_t* was = prior.blocks.data() + storedPitch * size_t(4 * by) + size_t(bx) * 16;
                    for (int k = 0; k < rows && same; ++k)
                        same = std::memcmp(now + pitch * size_t(k), was + storedPitch * size_t(k), size_t(cols) * 4) == 0;
                } else {
                    if (!decoded) {
                        const int fy = prior.mirrored ? bh - 1 - by : by;
                        DxtDecode(prior.format, prior.blocks.data() + size_t(fy) * size_t(bw) * bb, w, rows, band.data(),
                                  storedPitch);
                        if (prior.premultiplied)
                            Unpremultiply(band.data(), w, rows, storedPitch);
                        decoded = true;
                    }
                    // A bottom-up file's block holds its rows the other way up.
                    for (int k = 0; k < rows && same; ++k) {
                        const int fk = prior.mirrored ? rows - 1 - k : k;
                        same = std::memcmp(now + pitch * size_t(k), band.data() + storedPitch * size_t(fk) + size_t(bx) * 16,
                                           size_t(cols) * 4) == 0;
                    }
                }
                changed[i] = same ? 0 : 1;
            }
        }
    });
    return changed;
}

// Up to this many pixels, a smaller level's pixels are kept between saves.
constexpr size_t kKeptLevelPixels = 65536;

// The pixels of every level, made where a block to encode needs them. A picture whose
// sides are powers of two is made tile by tile: a tile is the area of one block of the
// deepest level made from the top level directly, and only tiles with a changed block
// are made again; the levels from that one down are small, kept between saves and made
// again whole. Other pictures make every level whole.
struct LevelPixels {
    std::vector<const uint32_t*> px;  // per level (level 0: the surface)
    std::vector<size_t> pitch;        // per level, in pixels
    std::vector<std::unique_ptr<uint32_t[]>> made;
    int keptFrom = 0;                 // the first kept level, 0 for none
    std::vector<std::vector<uint32_t>> kept;
};

LevelPixels MakeLevelPixels(const Surface& surface, const std::vector<Level>& levels, const DxtSaveState* state)
{
    const int count = int(levels.size());
    const int w = surface.width(), h = surface.height();
    LevelPixels out;
    out.px.assign(size_t(count), nullptr);
    out.pitch.assign(size_t(count), 0);
    out.made.resize(size_t(count));
    out.px[0] = surface.pixels32();
    out.pitch[0] = surface.pitch() / 4;
    if (count == 1)
        return out;
    auto makeBuffer = [&](int l) {
        out.made[size_t(l)] = std::make_unique_for_overwrite<uint32_t[]>(size_t(levels[size_t(l)].w) * size_t(levels[size_t(l)].h));
        out.px[size_t(l)] = out.made[size_t(l)].get();
        out.pitch[size_t(l)] = size_t(levels[size_t(l)].w);
    };

    // The first level small enough to keep; the tile is the area of one of its blocks.
    int small = 1;
    while (small < MaxMipLevels(w, h) - 1 && size_t(MipSide(w, small)) * size_t(MipSide(h, small)) > kKeptLevelPixels)
        ++small;
    const int deepTile = std::min(small, count - 1);
    const int tile = 4 << deepTile;
    const bool powers = (w & (w - 1)) == 0 && (h & (h - 1)) == 0 && surface.pitch() == size_t(w) * 4;
    if (!powers || w < tile || h < tile) {
        for (int l = 1; l < count; ++l) {
            makeBuffer(l);
            const std::vector<uint32_t> v = BoxFilterLevel(out.px[size_t(l - 1)], levels[size_t(l - 1)].w, levels[size_t(l - 1)].h);
            std::memcpy(out.made[size_t(l)].get(), v.data(), v.size() * 4);
        }
        return out;
    }

    const bool keep = small <= count - 1;
    bool allTiles = false;
    if (keep) {
        out.keptFrom = small;
        const bool valid = state && state->mipKeptFrom == small && state->mipKept.size() == size_t(count - small);
        for (int l = small; l < count && valid; ++l)
            if (state->mipKept[size_t(l - small)].size() != size_t(levels[size_t(l)].w) * size_t(levels[size_t(l)].h))
                allTiles = true;
        if (valid && !allTiles)
            out.kept = state->mipKept;
        else
            allTiles = true;
        if (allTiles) {
            out.kept.clear();
            for (int l = small; l < count; ++l)
                out.kept.emplace_back(size_t(levels[size_t(l)].w) * size_t(levels[size_t(l)].h));
        }
        for (int l = small; l < count; ++l) {
            out.px[size_t(l)] = out.kept[size_t(l - small)].data();
            out.pitch[size_t(l)] = size_t(levels[size_t(l)].w);
        }
    }
    for (int l = 1; l <= deepTile; ++l) {
        if (!levels[size_t(l)].based)
            allTiles = true;  // every block of the level is written
        if (!keep || l < small)
            makeBuffer(l);
    }

    // The tiles with a changed block, each made from the top level down.
    const Level& top = levels[0];
    const int tileBlocks = tile / 4, tilesX = w / tile, tilesY = h / tile;
    std::vector<std::pair<int, int>> dirty;
    for (int ty = 0; ty < tilesY; ++ty)
        for (int tx = 0; tx < tilesX; ++tx) {
            bool changed = allTiles;
            for (int by = ty * tileBlocks; by < (ty + 1) * tileBlocks && !changed; ++by) {
                const uint8_t* flags = top.changed.data() + size_t(by) * size_t(top.bw) + size_t(tx * tileBlocks);
                changed = std::find(flags, flags + tileBlocks, 1) != flags + tileBlocks;
            }
            if (changed)
                dirty.emplace_back(tx, ty);
        }
    ForEachPiece(dirty.size(), 16, [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            const auto [tx, ty] = dirty[size_t(i)];
            for (int l = 1; l <= deepTile; ++l) {
                const int side = tile >> l;
                const Level& above = levels[size_t(l - 1)];
                HalveInto(reinterpret_cast<const uint8_t*>(out.px[size_t(l - 1)]), above.w, above.h,
                          out.pitch[size_t(l - 1)] * 4, reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(out.px[size_t(l)])),
                          levels[size_t(l)].w, tx * side, ty * side, (tx + 1) * side, (ty + 1) * side);
            }
        }
    });
    // The levels below the tiles' deepest, whole from the kept level above.
    for (int l = deepTile + 1; l < count; ++l) {
        out.kept[size_t(l - small)] = BoxFilterLevel(out.kept[size_t(l - 1 - small)].data(), levels[size_t(l - 1)].w,
                                                     levels[size_t(l - 1)].h);
        out.px[size_t(l)] = out.kept[size_t(l - small)].data();
    }
    return out;
}

}  // namespace

std::vector<uint32_t> BoxFilterLevel(const uint32_t* pixels, int width, int height)
{
    const int w = MipSide(width, 1), h = MipSide(height, 1);
    std::vector<uint32_t> out(size_t(w) * size_t(h));
    ForEachPiece(size_t(h), 64, [&](int from, int to) {
        HalveInto(reinterpret_cast<const uint8_t*>(pixels), width, height, size_t(width) * 4,
                  reinterpret_cast<uint8_t*>(out.data()), w, 0, from, w, to);
    });
    return out;
}

namespace {

// What one write decides from the target, the surface and the file as it was read or
// last saved, before any byte is made.
struct WritePlan {
    SurfaceFormat f = SurfaceFormat::Dxt1;
    int w = 0, h = 0;
    bool mirrored = false;       // the container's rows run bottom-up
    const DxtStoredBlocks* prior = nullptr;
    bool sameSize = false;       // the file had the surface's size
    bool aligned = false;        // whole block rows, so blocks can be compared
    bool ownFormat = false;      // a DDS written in the format it was read in
    bool premultiplied = false;  // DXT2 or DXT4: colour stored multiplied by alpha
    const DdsNativePixels* native = nullptr;  // the DDS's own uncompressed layout
    int levelCount = 1;
    bool priorFaces = false;  // the DDS had other faces (or textures of an array)
};

Result PlanWrite(const LayeredTarget& t, const Surface& surface, const DxtSaveState* state, WritePlan& p)
{
    p.f = t.format;
    if (surface.format() != SurfaceFormat::Argb32)
        return Result::Failure("The source of a texture write must be a 32-bit surface");
    if (!t.dds && !IsDxtFormat(p.f))
        return Result::Failure("The DXT container holds DXT data only");
    p.w = surface.width();
    p.h = surface.height();
    p.mirrored = !t.dds && !t.topDown;
    p.prior = state && state->stored ? state->stored.get() : nullptr;
    const DxtStoredBlocks* prior = p.prior;
    p.sameSize = prior && prior->width == p.w && prior->height == p.h;
    p.aligned = p.h % 4 == 0 || p.h < 4;
    // A DDS file written in the format it was read in keeps its header's pixel format:
    // the extended header, DXT2 and DXT4, a palette, any uncompressed layout.
    p.ownFormat = prior && t.dds && prior->dds && prior->format == p.f && !prior->header.empty();
    if (prior && prior->volume && t.dds && prior->dds && (!p.sameSize || !p.ownFormat))
        return Result::Failure("A DDS volume texture can be saved only in its own format and size");
    p.premultiplied = p.ownFormat && prior->premultiplied;
    p.native = p.ownFormat && prior->native ? prior->native.get() : nullptr;
    // Every level the file had; a file whose chain ran down to 1 x 1 and whose size was
    // rounded to powers of two gets the whole chain of its new size.
    if (prior) {
        const bool whole = prior->levels() > 1 && prior->levels() >= MaxMipLevels(prior->width, prior->height);
        p.levelCount = std::min(whole ? MaxMipLevels(p.w, p.h) : prior->levels(), MaxMipLevels(p.w, p.h));
    }
    p.priorFaces = t.dds && prior && prior->dds && prior->faces > 1 && !prior->volume;
    return Result::Success();
}

// The header to write (empty: the DXT container's own, made once the data's size is
// known), and whether the file's data after the first face stays as it was.
std::vector<uint8_t> HeaderToWrite(const LayeredTarget& t, const WritePlan& p, bool& keepRest)
{
    const DxtStoredBlocks* prior = p.prior;
    keepRest = false;
    std::vector<uint8_t> header;
    if (t.dds) {
        if (p.ownFormat && p.sameSize) {
            header = prior->header;
            keepRest = true;
        } else if (prior && prior->dds && prior->header.size() >= kDdsHeaderSize) {
            header = RewriteDdsHeader(prior->header, p.f, p.w, p.h, p.levelCount, p.ownFormat);
        } else {
            header = BuildDdsHeader(p.f, p.w, p.h, p.levelCount, p.priorFaces ? prior->caps2 : 0);
        }
    } else if (p.sameSize && !prior->dds && prior->format == p.f && prior->header.size() == kDxtBmpHeaderSize) {
        header = prior->header;
        keepRest = true;
        // The file's own FS70 block stays, with the value the save decides (DXT5 keeps its own).
        if (p.f != SurfaceFormat::Dxt5 && ContainerFS70Value(header) != t.fs70Value)
            SetContainerFS70(header, t.fs70Value);
    }
    return header;
}

// The other faces (and whatever else followed the first face), in the format written.
std::vector<uint8_t> OtherFaces(const LayeredTarget& t, const WritePlan& p, bool keepRest)
{
    const DxtStoredBlocks* prior = p.prior;
    std::vector<uint8_t> rest;
    if (keepRest)
        return prior->rest;
    if (!p.priorFaces)
        return rest;
    size_t at = 0;
    for (int k = 1; k < prior->faces; ++k)
        for (int l = 0; l < prior->levels(); ++l) {
            const int lw = MipSide(prior->width, l), lh = MipSide(prior->height, l);
            const size_t n = LevelBytes(prior->format, lw, lh);
            if (prior->rest.size() - at < n)
                break;
            if (!p.sameSize && l == 0) {
                const std::vector<uint8_t> c =
                    ResampledFace(*prior, prior->rest.data() + at, p.w, p.h, p.levelCount, p.f, p.premultiplied, t.dxt);
                rest.insert(rest.end(), c.begin(), c.end());
            } else if (p.sameSize && l < p.levelCount) {
                const std::vector<uint8_t> c =
                    ConvertLevel(prior->format, prior->premultiplied, prior->rest.data() + at, lw, lh, p.f, t.dxt);
                rest.insert(rest.end(), c.begin(), c.end());
            }
            at += n;
        }
    return rest;
}

// The levels of the first face, each made in the buffer that `stored` keeps once the
// file is written. Returns the bytes of all levels.
size_t LayOutLevels(const WritePlan& p, std::vector<Level>& levels, DxtStoredBlocks& stored)
{
    levels.assign(size_t(p.levelCount), Level{});
    size_t dataBytes = 0;
    for (int l = 0; l < p.levelCount; ++l) {
        Level& v = levels[size_t(l)];
        v.w = MipSide(p.w, l);
        v.h = MipSide(p.h, l);
        v.bw = std::max(1, (v.w + 3) / 4);
        v.bh = std::max(1, (v.h + 3) / 4);
        v.bytes = LevelBytes(p.f, v.w, v.h);
        dataBytes += v.bytes;
    }
    stored.mips.resize(size_t(p.levelCount - 1));
    for (int l = 0; l < p.levelCount; ++l) {
        std::vector<uint8_t>& bytes = l == 0 ? stored.blocks : stored.mips[size_t(l - 1)];
        bytes.resize(levels[size_t(l)].bytes);
        levels[size_t(l)].data = bytes.data();
    }
    return dataBytes;
}

// The file's old bytes of each level, in the order of the file to write, where they can
// be the starting point.
void StartFromTheFilesBytes(const WritePlan& p, std::vector<Level>& levels)
{
    const DxtStoredBlocks* prior = p.prior;
    if (!p.sameSize || prior->format != p.f || prior->premultiplied != p.premultiplied || !p.aligned)
        return;
    for (int l = 0; l < p.levelCount; ++l) {
        const std::vector<uint8_t>& old = l == 0 ? prior->blocks : prior->mips[size_t(l - 1)];
        Level& v = levels[size_t(l)];
        if (old.size() != v.bytes)
            continue;
        if (prior->mirrored == p.mirrored) {
            std::memcpy(v.data, old.data(), v.bytes);
            v.based = true;
        } else if (l == 0 && IsDxtFormat(p.f)) {
            const std::vector<uint8_t> flipped = FlippedBlocks(*prior);
            if (flipped.size() == v.bytes) {
                std::memcpy(v.data, flipped.data(), v.bytes);
                v.based = true;
            }
        }
    }
}

// Which blocks' pixels changed: the top level by comparing with the pixels its stored
// blocks were made from, each smaller level from the blocks of the level above it.
// Returns the smallest level with a block to encode (-1: none).
int MarkChangedBlocks(const WritePlan& p, const Surface& surface, const DxtSaveState* state, std::vector<Level>& levels)
{
    const bool compare = p.sameSize && p.aligned;
    levels[0].changed = compare ? ChangedTopBlocks(surface, *p.prior, state->sourceHash)
                                : std::vector<uint8_t>(size_t(levels[0].bw) * size_t(levels[0].bh), 1);
    int deepest = -1;
    for (int l = 0; l < p.levelCount; ++l) {
        Level& v = levels[size_t(l)];
        if (l > 0) {
            const Level& up = levels[size_t(l - 1)];
            v.changed.assign(size_t(v.bw) * size_t(v.bh), 0);
            for (int by = 0; by < up.bh; ++by)
                for (int bx = 0; bx < up.bw; ++bx)
                    if (up.changed[size_t(by) * size_t(up.bw) + size_t(bx)])
                        v.changed[size_t(std::min(by / 2, v.bh - 1)) * size_t(v.bw) + size_t(std::min(bx / 2, v.bw - 1))] = 1;
        }
        if (!v.based || std::find(v.changed.begin(), v.changed.end(), 1) != v.changed.end())
            deepest = l;
    }
    return deepest;
}

// Encodes again (or copies, for an uncompressed layout) every block to encode of the
// levels down to `deepest`, from the surface and the smaller levels' pixels. Returns
// how many blocks were encoded.
int EncodeChangedBlocks(const LayeredTarget& t, const WritePlan& p, const Surface& surface, const LevelPixels& made,
                        int deepest, std::vector<Level>& levels)
{
    const SurfaceFormat f = p.f;
    const bool mirrored = p.mirrored, premultiplied = p.premultiplied;
    std::atomic<int> encoded{0};
    const size_t bb = IsDxtFormat(f) ? DxtBlockBytes(f) : 0;
    for (int l = 0; l <= deepest; ++l) {
        Level& v = levels[size_t(l)];
        const uint8_t* px = l == 0 ? surface.bits() : reinterpret_cast<const uint8_t*>(made.px[size_t(l)]);
        const size_t pitch = l == 0 ? surface.pitch() : made.pitch[size_t(l)] * 4;
        uint8_t* out = v.data;
        // A few blocks are encoded on this thread.
        const size_t work = v.based ? size_t(std::count(v.changed.begin(), v.changed.end(), 1)) : v.changed.size();
        ForEachPiece(size_t(v.bh), size_t(work < 512 ? v.bh : 16), [&](int from, int to) {
            std::vector<uint8_t> band(size_t(v.bw) * 64);
            int count = 0;
            for (int by = from; by < to; ++by) {
                const uint8_t* flags = v.changed.data() + size_t(by) * size_t(v.bw);
                const int rows = std::min(4, v.h - 4 * by);
                for (int b0 = 0; b0 < v.bw;) {
                    if (v.based && !flags[b0]) {
                        ++b0;
                        continue;
                    }
                    int b1 = b0 + 1;
                    while (b1 < v.bw && (!v.based || flags[b1]))
                        ++b1;
                    const int cols = std::min(4 * (b1 - b0), v.w - 4 * b0);
                    const size_t x0 = size_t(b0) * 16;
                    if (!IsDxtFormat(f)) {
                        for (int k = 0; k < rows; ++k)
                            std::memcpy(out + (size_t(4 * by + k) * size_t(v.w) + size_t(4 * b0)) * 4,
                                        px + pitch * size_t(4 * by + k) + x0, size_t(cols) * 4);
                    } else {
                        // Blocks are encoded on their own, so a run in one call gives what
                        // block by block would.
                        const int fy = mirrored ? v.bh - 1 - by : by;
                        uint8_t* dest = out + (size_t(fy) * size_t(v.bw) + size_t(b0)) * bb;
                        if (!mirrored && !premultiplied) {
                            DxtEncode(f, px + pitch * size_t(4 * by) + x0, cols, rows, pitch, dest, t.dxt);
                        } else {
                            // The rows as the file stores them (bottom row of the band
                            // first when mirrored), the colour as it stores it.
                            const size_t bandPitch = size_t(cols) * 4;
                            for (int k = 0; k < rows; ++k)
                                std::memcpy(band.data() + bandPitch * size_t(k),
                                            px + pitch * size_t(4 * by + (mirrored ? rows - 1 - k : k)) + x0, bandPitch);
                            if (premultiplied)
                                Premultiply(band.data(), cols, rows, bandPitch);
                            DxtEncode(f, band.data(), cols, rows, bandPitch, dest, t.dxt);
                        }
                    }
                    count += b1 - b0;
                    b0 = b1;
                }
            }
            encoded += count;
        });
    }
    return encoded;
}

// A file of another uncompressed layout is written in that layout: the bytes it had
// where a pixel did not change; its other faces (made above as 32-bit pixels) too.
std::shared_ptr<DdsNativePixels> InTheFilesOwnLayout(const WritePlan& p, const std::vector<Level>& levels,
                                                     const std::vector<uint8_t>& rest, bool keepRest)
{
    const DdsNativePixels* native = p.native;
    const DxtStoredBlocks* prior = p.prior;
    auto nativeOut = std::make_shared<DdsNativePixels>();
    nativeOut->layout = native->layout;
    const dds::PixelLayout& layout = native->layout;
    for (int l = 0; l < p.levelCount; ++l) {
        const Level& v = levels[size_t(l)];
        const size_t tight = dds::RowBytes(layout, v.w);
        const bool keepPitch = l == 0 && p.sameSize;
        const size_t pitch = keepPitch ? native->topPitch : tight;
        // The file's bytes of this level and the pixels they read as, where the level
        // was kept as the file had it.
        const std::vector<uint8_t>* old = nullptr;
        const std::vector<uint8_t>* oldPx = nullptr;
        if (p.sameSize && v.based && l < prior->levels() && size_t(l) < native->levels.size()) {
            old = &native->levels[size_t(l)];
            oldPx = l == 0 ? &prior->blocks : &prior->mips[size_t(l - 1)];
            if (old->size() < pitch * size_t(v.h - 1) + tight || oldPx->size() != v.bytes)
                old = oldPx = nullptr;
        }
        std::vector<uint8_t> bytes = old ? *old : std::vector<uint8_t>(keepPitch ? native->levels[0].size() : pitch * size_t(v.h), 0);
        if (bytes.size() < pitch * size_t(v.h - 1) + tight)
            bytes.resize(pitch * size_t(v.h), 0);
        dds::Encode(layout, reinterpret_cast<const uint32_t*>(v.data), size_t(v.w), v.w, v.h, bytes.data(), pitch,
                    old ? old->data() : nullptr, old ? reinterpret_cast<const uint32_t*>(oldPx->data()) : nullptr,
                    size_t(v.w));
        if (l == 0)
            nativeOut->topPitch = pitch;
        nativeOut->levels.push_back(std::move(bytes));
    }
    if (keepRest) {
        nativeOut->rest = native->rest;
        return nativeOut;
    }
    size_t at = 0;
    while (at < rest.size()) {
        for (int l = 0; l < p.levelCount && at < rest.size(); ++l) {
            const int lw = MipSide(p.w, l), lh = MipSide(p.h, l);
            const size_t n = size_t(lw) * size_t(lh) * 4;
            if (rest.size() - at < n) {
                at = rest.size();
                break;
            }
            const size_t tight = dds::RowBytes(layout, lw);
            std::vector<uint8_t> bytes(tight * size_t(lh), 0);
            dds::Encode(layout, reinterpret_cast<const uint32_t*>(rest.data() + at), size_t(lw), lw, lh, bytes.data(),
                        tight);
            nativeOut->rest.insert(nativeOut->rest.end(), bytes.begin(), bytes.end());
            at += n;
        }
    }
    return nativeOut;
}

// What the next save compares with: the blocks and header just written, a hash of the
// pixels of every top-level block encoded now, and the smaller levels' kept pixels.
void CommitState(const LayeredTarget& t, const WritePlan& p, const Surface& surface, std::vector<Level>& levels,
                 int deepest, int encoded, std::shared_ptr<DxtStoredBlocks> stored, std::vector<uint8_t> header,
                 std::vector<uint8_t> rest, std::shared_ptr<DdsNativePixels> nativeOut, LevelPixels& made,
                 std::shared_ptr<DxtSaveState>& state)
{
    const DxtStoredBlocks* prior = p.prior;
    const int w = p.w, h = p.h;
    stored->format = p.f;
    stored->width = w;
    stored->height = h;
    stored->mirrored = p.mirrored;
    stored->dds = t.dds;
    stored->header = std::move(header);
    stored->rest = std::move(rest);
    stored->faces = p.priorFaces ? prior->faces : 1;
    stored->caps2 = p.priorFaces ? prior->caps2 : 0;
    stored->premultiplied = p.premultiplied;
    stored->volume = p.ownFormat && prior->volume;
    stored->native = std::move(nativeOut);
    if (!state)
        state = std::make_shared<DxtSaveState>();
    const Level& top = levels[0];
    const bool compare = p.sameSize && p.aligned;
    const size_t blockCount = size_t(top.bw) * size_t(top.bh);
    if (!compare || !top.based || state->sourceHash.size() != blockCount)
        state->sourceHash.assign(blockCount, 0);
    const size_t pitch = surface.pitch();
    ForEachPiece(size_t(top.bh), size_t(encoded < 4096 ? top.bh : 16), [&](int from, int to) {
        for (int by = from; by < to; ++by)
            for (int bx = 0; bx < top.bw; ++bx) {
                const size_t i = size_t(by) * size_t(top.bw) + size_t(bx);
                if (top.based && !top.changed[i])
                    continue;
                state->sourceHash[i] = BlockHash(surface.bits() + pitch * size_t(4 * by) + size_t(bx) * 16, pitch,
                                                 std::min(4, w - 4 * bx), std::min(4, h - 4 * by));
            }
    });
    if (deepest > 0 || !compare) {
        state->mipKeptFrom = made.keptFrom;
        state->mipKept = std::move(made.kept);
    }
    state->stored = std::move(stored);
}

}  // namespace

Result WriteLayeredTexture(const LayeredTarget& t, const Surface& surface, std::shared_ptr<DxtSaveState>& state,
                           bool commit, int* encodedOut)
{
    WritePlan plan;
    if (Result r = PlanWrite(t, surface, state.get(), plan); !r)
        return r;
    bool keepRest = false;
    std::vector<uint8_t> header = HeaderToWrite(t, plan, keepRest);
    std::vector<uint8_t> rest = OtherFaces(t, plan, keepRest);
    auto stored = std::make_shared<DxtStoredBlocks>();
    std::vector<Level> levels;
    const size_t dataBytes = LayOutLevels(plan, levels, *stored);
    if (header.empty())
        header = DxtBmpHeader(plan.f, plan.w, plan.h, t.fs70Value, dataBytes + rest.size());
    StartFromTheFilesBytes(plan, levels);
    const int deepest = MarkChangedBlocks(plan, surface, state.get(), levels);
    // Each level's pixels where a block to encode needs them.
    LevelPixels made;
    if (deepest > 0)
        made = MakeLevelPixels(surface, levels, state.get());
    const int encoded = EncodeChangedBlocks(t, plan, surface, made, deepest, levels);
    if (encodedOut)
        *encodedOut = encoded;
    std::shared_ptr<DdsNativePixels> nativeOut = plan.native ? InTheFilesOwnLayout(plan, levels, rest, keepRest) : nullptr;

    std::vector<std::span<const uint8_t>> pieces{header};
    if (nativeOut) {
        for (const std::vector<uint8_t>& l : nativeOut->levels)
            pieces.emplace_back(l);
        pieces.emplace_back(nativeOut->rest);
    } else {
        for (const Level& v : levels)
            pieces.emplace_back(v.data, v.bytes);
        pieces.emplace_back(rest);
    }
    if (Result r = WriteFileAtomically(t.path, pieces); !r)
        return r;
    if (commit)
        CommitState(t, plan, surface, levels, deepest, encoded, std::move(stored), std::move(header), std::move(rest),
                    std::move(nativeOut), made, state);
    return Result::Success();
}
