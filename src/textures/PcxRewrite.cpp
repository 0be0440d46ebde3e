/*
 * Writes an edited 32-bit picture back into a PCX file in that file's own layout, keeping as many
 * of the old file's bytes as it can. Pcx::ReadFileParts first finds where each row's encoded bytes
 * start and which row starts no run crosses. Rows are then decoded stretch by stretch with
 * Pcx::DecodeRows and rebuilt from the picture: a stretch whose rebuilt rows match the old ones
 * keeps its old bytes, and any other stretch is encoded anew with Pcx::EncodeLine. For 256-colour
 * files the palette is adjusted, or remade, before any row is written. The result is read back
 * with Pcx::ReadPixelRows and handed out only if its layout and every pixel come back as expected.
 */
#include "textures/PcxRewrite.h"

#include "platform/DebugLog.h"
#include "textures/Eg_bmp8.h"
#include "textures/Pcx.h"
#include "textures/TextureSavePalette.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;
constexpr size_t kHeaderSize = 128;

// A palette entry as the reader reads it: each component with six bits.
uint32_t PaletteEntry(const uint8_t* rgb)
{
    // Keeps the top six bits of each component, as the reader's palette does, so a byte 0x57 reads
    // as 0x54; the entry is made opaque.
    return kOpaque | uint32_t(rgb[0] & 0xFC) << 16 | uint32_t(rgb[1] & 0xFC) << 8 | uint32_t(rgb[2] & 0xFC);
}

}  // namespace

Result PcxInItsLayout(std::span<const uint8_t> f, const Surface& surface, std::vector<uint8_t>& out)
{
    // The file's rows are decoded a stretch at a time, never held whole: a save holds the
    // picture and the file it writes, little else.
    Pcx::FileParts parts;
    // `out` is assigned only at the very end, so it is left untouched on every failure path.
    if (Result r = Pcx::ReadFileParts(f, parts); !r)
        return Result::Failure("the file does not read: " + r.error);
    const int w = surface.width(), h = surface.height();
    // Only an Argb32 surface of exactly the file's width and height can be laid over its rows.
    if (surface.format() != SurfaceFormat::Argb32 || w != parts.width || h != parts.height)
        return Result::Failure("the picture is not of the file's size");
    const PcxLayout& layout = parts.layout;
    const int bpp = layout.bitsPerPixel, planes = layout.planes;
    // A decoded row holds every plane back to back, bpl bytes each; bpl may exceed what the width
    // needs, and that padding is carried over from the old row.
    const size_t bpl = parts.bytesPerLine, lineBytes = bpl * size_t(planes);
    const uint32_t* src = surface.pixels32();
    auto pixels = [&](int y) { return src + size_t(y) * size_t(w); };
    std::array<uint8_t, 768> palette{};
    // paletteAt is the marker byte, so the 768 palette bytes start one past it; without a palette
    // the array stays zero.
    if (parts.paletteAt)
        std::copy_n(f.begin() + std::ptrdiff_t(parts.paletteAt + 1), 768, palette.begin());
    // What a pixel can be in the 256-colour palette: six bits a component.
    auto inPalette = [](uint32_t v) { return (v & 0x00FCFCFCu) | kOpaque; };

    const bool indexed = bpp == 8 && planes == 1 && !layout.grey;
    std::optional<PaletteFitter> fitter;
    std::vector<uint8_t> remade;  // a palette made anew: every pixel's index, rows top-down
    if (indexed) {
        std::vector<uint32_t> entries(256);
        for (size_t i = 0; i < 256; ++i)
            entries[i] = PaletteEntry(palette.data() + 3 * i);
        // The fitter starts from the file's 256 entries, and each row is scanned with the wanted
        // colours (cut to six bits by inPalette) beside the indices the file holds now.
        fitter.emplace(entries, 256);
        std::vector<uint32_t> want(static_cast<size_t>(w));
        if (Result r = Pcx::DecodeRows(f, parts, 0, h,
                                       [&](int y, const uint8_t* had) {
                                           const uint32_t* row = pixels(y);
                                           for (int x = 0; x < w; ++x)
                                               want[size_t(x)] = inPalette(row[x]);
                                           fitter->Scan(want.data(), had, size_t(w));
                                       });
            !r)
            return r;
        // On success, each index in `changed` gets the matching entry of `colours`, whose bits
        // 16-23, 8-15 and 0-7 become that entry's three bytes; other entries stay as the file had
        // them.
        if (fitter->Place()) {
            for (size_t k = 0; k < fitter->changed.size(); ++k) {
                uint8_t* e = palette.data() + 3 * size_t(fitter->changed[k]);
                e[0] = uint8_t(fitter->colours[k] >> 16);
                e[1] = uint8_t(fitter->colours[k] >> 8);
                e[2] = uint8_t(fitter->colours[k]);
            }
        } else {
            // More new colours than the palette has room for: it is made anew.
            fitter.reset();
            TEdBmp8 c;
            c.SetLargura(w);
            c.SetAltura(h);
            c.CopiaSuperficie(src);
            // With the fitter reset, `build` and `expected` take every index from `remade` and
            // every colour from the new palette.
            c.ConvertePara8Bits(0);
            if (!c.TemResultado())
                return Result::Failure("The 8-bit conversion gave no picture");
            for (size_t i = 0; i < 256; ++i)
                for (size_t k = 0; k < 3; ++k)
                    palette[3 * i + k] = c.GetPalheta()[4 * i + k];
            // The converted rows are `line` bytes apart and stored bottom-up, so file row y comes
            // from its row h-1-y; its palette entries take four bytes each, of which the first
            // three were copied above.
            const size_t line = TEdBmp8::CalculaLinha(w);
            remade.resize(size_t(w) * size_t(h));
            for (int y = 0; y < h; ++y)
                std::memcpy(remade.data() + size_t(y) * size_t(w), c.GetImagem().data() + size_t(h - 1 - y) * line,
                            size_t(w));
        }
    }

    // Row y as the file will hold it, made from the row it holds now (its padding kept).
    const std::vector<uint32_t> colours = bpp < 8 ? Pcx::LayoutColours(layout) : std::vector<uint32_t>();
    std::string failure;
    auto build = [&](int y, const uint8_t* had, uint8_t* line) {
        // Starting from the old row keeps its padding and, for layouts under 8 bits, the old
        // indices wherever they still give the pixel's colour.
        std::memcpy(line, had, lineBytes);
        const uint32_t* row = pixels(y);
        if (indexed) {
            for (int x = 0; x < w; ++x)
                line[x] = fitter ? fitter->Index(inPalette(row[x]), had[x]) : remade[size_t(y) * size_t(w) + size_t(x)];
        } else if (bpp == 8 && planes == 1) {
            for (int x = 0; x < w; ++x) {
                const uint32_t v = row[x];
                const uint32_t b = v & 0xFF;
                // Alpha is not checked; only equal red, green and blue pass, and a failure stops
                // the whole save through `failure`.
                if (((v >> 16) & 0xFF) != b || ((v >> 8) & 0xFF) != b) {
                    failure = "the picture is not grey";
                    return false;
                }
                line[x] = uint8_t(b);
            }
        } else if (bpp == 8) {
            // Three planes (red, green, blue) or four (and alpha).
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < planes; ++k)
                    line[size_t(k) * bpl + size_t(x)] = uint8_t(row[x] >> (k == 3 ? 24 : 16 - 8 * k));
        } else {
            // 16 colours or fewer: bits of each plane, or packed bits in one.
            const bool planar = bpp == 1;
            for (int x = 0; x < w; ++x) {
                int index = 0;
                if (planar) {
                    for (int k = 0; k < planes; ++k)
                        index |= ((line[size_t(k) * bpl + size_t(x >> 3)] >> (7 - (x & 7))) & 1) << k;
                } else {
                    const int bit = x * bpp;
                    index = (line[size_t(bit >> 3)] >> (8 - bpp - (bit & 7))) & ((1 << bpp) - 1);
                }
                // LayoutColours entries are all opaque, hence the forced alpha; keeping an old
                // index that already reads as this colour leaves the bytes unchanged even when the
                // palette holds the colour twice. Otherwise the first matching entry is taken.
                const uint32_t v = row[x] | kOpaque;
                if (colours[size_t(index)] == v)
                    continue;
                const auto at = std::find(colours.begin(), colours.end(), v);
                if (at == colours.end()) {
                    failure = "the picture has colours the file's palette does not hold";
                    return false;
                }
                index = int(at - colours.begin());
                if (planar) {
                    for (int k = 0; k < planes; ++k) {
                        uint8_t& b = line[size_t(k) * bpl + size_t(x >> 3)];
                        const uint8_t bit = uint8_t(0x80 >> (x & 7));
                        b = ((index >> k) & 1) ? uint8_t(b | bit) : uint8_t(b & ~bit);
                    }
                } else {
                    // Only this pixel's bits change, so neighbours sharing the byte keep theirs.
                    // Example: 2 bits, x=5 gives bit 10, byte 1, shift 8-2-2=4, mask 0x30.
                    const int bit = x * bpp, shift = 8 - bpp - (bit & 7);
                    uint8_t& b = line[size_t(bit >> 3)];
                    b = uint8_t((b & ~(((1 << bpp) - 1) << shift)) | (index << shift));
                }
            }
        }
        return true;
    };
    // Pixel x of row y as the file should read back.
    auto expected = [&](int y, int x) -> uint32_t {
        const uint32_t v = pixels(y)[x];
        // A fitted palette reads back as the six-bit colour, a remade one as the new entry for the
        // pixel's new index; only four-plane files keep alpha, all others read back opaque.
        if (indexed)
            return fitter ? inPalette(v) : PaletteEntry(palette.data() + 3 * size_t(remade[size_t(y) * size_t(w) + size_t(x)]));
        return bpp == 8 && planes == 4 ? v : v | kOpaque;
    };

    // The header, then the rows: each stretch of rows between two places that no run
    // goes on across keeps its own bytes where none of its rows changed, else its rows
    // are encoded anew.
    std::vector<uint8_t> file(f.begin(), f.begin() + std::ptrdiff_t(kHeaderSize));
    std::vector<uint8_t> line(lineBytes);
    // A stretch runs from row a to the next row whose start no run crosses, or to h, so it can be
    // kept or replaced without touching its neighbours. Example: h=5 with runBoundary 0,1,0,0 for
    // rows 1 to 4 gives stretches [0,2) and [2,5).
    for (int a = 0; a < h;) {
        int b = a + 1;
        while (b < h && !parts.runBoundary[size_t(b)])
            ++b;
        bool same = true;
        Result r = Pcx::DecodeRows(f, parts, a, b, [&](int y, const uint8_t* had) {
            // Once one row differs, later rows are not built, since the stretch is encoded anew on
            // the second pass anyway.
            if (same && failure.empty() && build(y, had, line.data()))
                same = std::memcmp(line.data(), had, lineBytes) == 0;
        });
        if (r && same && failure.empty()) {
            file.insert(file.end(), f.begin() + std::ptrdiff_t(parts.rowStart[size_t(a)]),
                        f.begin() + std::ptrdiff_t(parts.rowStart[size_t(b)]));
        } else if (r && failure.empty()) {
            // The second decode encodes each plane of every rebuilt row separately; EncodeLine
            // never runs past a line, so the new stretch ends where no run crosses.
            r = Pcx::DecodeRows(f, parts, a, b, [&](int y, const uint8_t* had) {
                if (failure.empty() && build(y, had, line.data()))
                    for (int k = 0; k < planes; ++k)
                        Pcx::EncodeLine(line.data() + size_t(k) * bpl, bpl, file);
            });
        }
        // A failure from `build` becomes the result even when decoding itself succeeded.
        if (r && !failure.empty())
            r = Result::Failure(failure);
        if (!r)
            return r;
        a = b;
    }
    const size_t rowsEnd = parts.rowStart[size_t(h)];
    if (parts.paletteAt) {
        // The bytes from the rows' end through the marker come first, then the palette as now
        // held, then whatever followed the old palette; when the rows end right at the marker,
        // only the marker byte is copied.
        file.insert(file.end(), f.begin() + std::ptrdiff_t(rowsEnd), f.begin() + std::ptrdiff_t(parts.paletteAt + 1));
        file.insert(file.end(), palette.begin(), palette.end());
        file.insert(file.end(), f.begin() + std::ptrdiff_t(parts.paletteAt + 769), f.end());
    } else {
        file.insert(file.end(), f.begin() + std::ptrdiff_t(rowsEnd), f.end());
    }

    // Read back as the next open reads it, a row at a time.
    PcxLayout back;
    int bw = 0, bh = 0;
    bool equal = true;
    // The new file is read as the loader reads it; after the first differing pixel, comparison
    // stops, though the remaining rows are still decoded.
    Result r = Pcx::ReadPixelRows(file, back, bw, bh, [&](int y, const uint32_t* row) {
        for (int x = 0; equal && x < w; ++x)
            equal = row[x] == expected(y, x);
    });
    // The header is the old file's own 128 bytes, so version and header colours need no check
    // here; size, bits, planes and greyness are compared.
    if (r && (bw != w || bh != h || back.Bits() != layout.Bits() || back.planes != planes || back.grey != layout.grey))
        r = Result::Failure("it reads back as another layout");
    if (r && !equal)
        r = Result::Failure("it reads back as another picture");
    if (!r) {
        DebugLog::Line("A PCX texture is not written in its file's own layout: " + r.error);
        return r;
    }
    out = std::move(file);
    return Result::Success();
}
