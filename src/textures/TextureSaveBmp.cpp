#include "textures/TextureSaveBmp.h"

#include "platform/DebugLog.h"
#include "textures/BmpInfoHeader.h"
#include "textures/BmpRle.h"
#include "textures/Cbitmapestendido.h"
#include "textures/Dibs32.h"
#include "textures/Eg_bmp8.h"
#include "textures/TextureSavePalette.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;
// The loader picks its reader by the name: any BMP name.
constexpr const char* kBmpName = "layout.bmp";

uint32_t Get32(std::span<const uint8_t> f, size_t o)
{
    return uint32_t(f[o]) | uint32_t(f[o + 1]) << 8 | uint32_t(f[o + 2]) << 16 | uint32_t(f[o + 3]) << 24;
}

void Put32(std::vector<uint8_t>& v, size_t o, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v[o + size_t(i)] = uint8_t(x >> (8 * i));
}

void Put16(std::vector<uint8_t>& v, size_t o, uint32_t x)
{
    v[o] = uint8_t(x);
    v[o + 1] = uint8_t(x >> 8);
}

uint8_t GetIndex(const uint8_t* row, int x, int bpp)
{
    if (bpp == 8)
        return row[x];
    if (bpp == 4)
        return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

void PutIndex(uint8_t* row, int x, int bpp, uint8_t v)
{
    if (bpp == 8) {
        row[x] = v;
    } else if (bpp == 4) {
        const int shift = (x & 1) ? 0 : 4;
        row[x >> 1] = uint8_t((row[x >> 1] & ~(0x0F << shift)) | ((v & 0x0F) << shift));
    } else {
        const int bit = 7 - (x & 7);
        row[x >> 3] = uint8_t((row[x >> 3] & ~(1 << bit)) | ((v & 1) << bit));
    }
}

// A component of 8 bits put into a mask's field, so that the reader's widening gives it
// back as near as the field's bits allow.
uint32_t Narrow(const ColourMask& m, uint32_t v8)
{
    if (!m.mask)
        return 0;
    const uint32_t q = m.bits >= 8 ? v8 << (m.bits - 8) : v8 >> (8 - m.bits);
    return (q << m.shift) & m.mask;
}

// The masks a 16- or 32-bit file's pixels are read through, as the reader takes them.
struct Masks {
    ColourMask r, g, b, a;
    uint32_t Pack(uint32_t px, bool alphaBits) const
    {
        uint32_t w = Narrow(r, (px >> 16) & 255) | Narrow(g, (px >> 8) & 255) | Narrow(b, px & 255);
        if (alphaBits)
            w |= Narrow(a, px >> 24);
        return w;
    }
    uint32_t Unpack(uint32_t w, bool withAlpha) const
    {
        const uint32_t alpha = withAlpha ? a.Widen(w) : 255u;
        return alpha << 24 | r.Widen(w) << 16 | g.Widen(w) << 8 | b.Widen(w);
    }
};

Masks MasksOf(const TDIB& dib)
{
    const int bpp = dib.GetBitDepth();
    uint32_t r, g, b, a;
    if (dib.BitFields) {
        r = dib.Mask(0), g = dib.Mask(1), b = dib.Mask(2);
    } else if (bpp == 16) {
        r = 0x7C00, g = 0x03E0, b = 0x001F;
    } else {
        r = 0x00FF0000u, g = 0x0000FF00u, b = 0x000000FFu;
    }
    if (bpp == 32)
        a = dib.HasAlphaMask() ? dib.Mask(3) : ~(r | g | b);
    else if (dib.BitFields)
        a = dib.HasAlphaMask() ? dib.Mask(3) : (r == 0x0F00 && g == 0x00F0 && b == 0x000F) ? 0xF000u : 0u;
    else
        a = 0;
    if (bpp == 16)
        a &= 0xFFFFu;
    return {AnalyseColorMask(r), AnalyseColorMask(g), AnalyseColorMask(b), AnalyseColorMask(a)};
}

bool AnyTranslucent(const uint32_t* px, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if ((px[i] >> 24) != 255)
            return true;
    return false;
}

}  // namespace

Result BmpInItsLayout(std::span<const uint8_t> f, const Surface& surface, const BmpLayoutRequest& rq,
                      BmpLayoutSave& out)
{
    if (surface.format() != SurfaceFormat::Argb32 || surface.width() < 1 || surface.height() < 1)
        return Result::Failure("the picture is not a 32-bit picture");
    if (f.size() < 35 || f[0] != 'B' || f[1] != 'M' || std::memcmp(f.data() + 30, "DXT", 3) == 0)
        return Result::Failure("the file is no BMP file of pixel rows");
    CBitmapEstendido was;
    if (Result r = was.CarregaDados(kBmpName, f, 0); !r)
        return Result::Failure("the file does not read: " + r.error);
    const TextureFormatKind kind = was.Kind;
    if (kind != rq.kind && !(kind == kKind16Bit555 && rq.kind == kKind16Bit565))
        return Result::Failure("the file is of another kind");
    bmp::InfoHeader h;
    if (Result r = bmp::ReadInfoHeader(f, h); !r)
        return r;

    const TDIB& dib = was.Dib;
    const int bpp = dib.GetBitDepth();
    const int ow = dib.GetWidth(), oh = dib.GetHeight();
    const int w = surface.width(), ht = surface.height();
    const bool sameSize = w == ow && ht == oh;
    const size_t count = size_t(w) * size_t(ht);
    const uint32_t pixelOffset = Get32(f, 10);
    const bool core = h.size == bmp::kCoreHeaderSize;
    const bool counts = h.size >= bmp::kInfoHeaderSize;  // the header has compression, image size, colours used
    const size_t entrySize = core ? 3 : 4;
    const int entries = dib.GetColorTableSize();
    const size_t tableStart = size_t(h.tableStart);
    const size_t tableEnd = bpp <= 8 ? tableStart + size_t(entries) * entrySize : size_t(h.masksEnd);
    const size_t rowSize = dib.RowSize();
    size_t pixelEnd = size_t(pixelOffset) + rowSize * size_t(oh);
    if (h.Rle()) {
        std::vector<uint8_t> scratch(rowSize * size_t(oh));
        size_t used = 0;
        if (Result r = bmp::DecodeRle(f.subspan(pixelOffset), bpp, ow, oh, scratch.data(), rowSize, &used); !r)
            return r;
        pixelEnd = size_t(pixelOffset) + used;
    }
    if (tableEnd > pixelOffset || pixelEnd > f.size())
        return Result::Failure("the file's parts overlap");
    // Picture row y (top-down) is stored as this row of the file.
    auto fileRow = [&](int y) { return size_t(h.topDown ? y : ht - 1 - y); };

    const uint32_t* src = surface.pixels32();
    const uint32_t* old = was.Bitmap->pixels32();
    std::vector<uint32_t> expected(count);
    std::vector<uint8_t> table;  // the colour table written
    std::vector<uint8_t> rows;   // the pixel rows written, in the file's order
    int outBpp = bpp, outEntries = entries;
    std::optional<uint32_t> fs70Value;
    bool keepData = false;  // the file's own (compressed) pixel data is written as it was

    if (bpp <= 8) {
        const bool alphaEntries = kind == kKind8BitAlpha;
        std::vector<uint32_t> asRead(static_cast<size_t>(entries));
        for (int i = 0; i < entries; ++i) {
            const uint32_t e = dib.ColorEntry(i);
            asRead[size_t(i)] = bpp == 8 ? (alphaEntries ? e : e | kOpaque) : (e & 0x00FFFFFFu) | kOpaque;
        }
        std::vector<uint32_t> want(src, src + count);
        if (!alphaEntries)
            for (uint32_t& p : want)
                p |= kOpaque;
        std::vector<uint8_t> had;
        if (sameSize) {
            had.resize(count);
            for (int y = 0; y < ht; ++y) {
                const uint8_t* row = dib.GetBits() + size_t(oh - 1 - y) * rowSize;
                for (int x = 0; x < w; ++x)
                    had[size_t(y) * size_t(w) + size_t(x)] = GetIndex(row, x, bpp);
            }
        }
        // An index past the table reads as its missing entry would: black, opaque but in
        // a table that holds alpha.
        const uint32_t pastTable = bpp == 8 && alphaEntries ? 0u : kOpaque;
        std::optional<PaletteFit> fit = FitToPalette(PaletteFitInput{asRead, 1 << bpp, want, had, pastTable});
        if (!fit && bpp < 8) {
            fit = FitToPalette(PaletteFitInput{asRead, 256, want, had, pastTable});
            outBpp = 8;
        }
        std::vector<uint32_t> raw;  // each entry as blue, green, red, fourth
        std::vector<uint8_t> indices;
        if (fit) {
            outEntries = fit->count;
            raw.assign(size_t(outEntries), 0);
            for (int i = 0; i < entries; ++i)
                raw[size_t(i)] = dib.ColorEntry(i);
            for (size_t k = 0; k < fit->changed.size(); ++k)
                raw[size_t(fit->changed[k])] = alphaEntries ? fit->colours[k] : fit->colours[k] & 0x00FFFFFFu;
            if (outBpp != bpp)  // a fourth byte is alpha from 8 bits on
                for (uint32_t& e : raw)
                    e &= 0x00FFFFFFu;
            out.paletteChanged = !fit->changed.empty() || outBpp != bpp;
            indices = std::move(fit->indices);
        } else {
            // More colours than the table can take: the palette is made anew.
            TEdBmp8 c;
            c.SetLargura(w);
            c.SetAltura(ht);
            c.CopiaSuperficie(src);
            if (rq.automatic)
                c.ConvertePara8Bits(c.ConvertePara8Bits(-1));
            else
                c.ConvertePara8Bits(rq.reserved);
            if (!c.TemResultado())
                return Result::Failure("The 8-bit conversion gave no picture");
            outBpp = 8;
            outEntries = 256;
            raw.resize(256);
            const auto& pal = c.GetPalheta();
            for (size_t i = 0; i < 256; ++i)
                raw[i] = uint32_t(pal[i * 4 + 2]) | uint32_t(pal[i * 4 + 1]) << 8 | uint32_t(pal[i * 4]) << 16 |
                         uint32_t(pal[i * 4 + 3]) << 24;
            const size_t line = TEdBmp8::CalculaLinha(w);
            indices.resize(count);
            for (int y = 0; y < ht; ++y)
                std::memcpy(indices.data() + size_t(y) * size_t(w), c.GetImagem().data() + size_t(ht - 1 - y) * line,
                            size_t(w));
            out.paletteChanged = true;
        }
        bool fourth = false;
        for (const uint32_t e : raw)
            fourth = fourth || (e >> 24) != 0;
        if (outBpp == 8 && fourth != alphaEntries)
            return Result::Failure("the colour table would read as another kind");
        if (fourth && entrySize == 3)
            return Result::Failure("the file's colour table has no place for alpha");
        for (const uint32_t e : raw)
            for (size_t k = 0; k < entrySize; ++k)
                table.push_back(uint8_t(e >> (8 * k)));
        std::vector<uint32_t> readAs(256, outBpp == 8 && fourth ? 0u : kOpaque);
        for (int i = 0; i < outEntries; ++i) {
            const uint32_t e = raw[size_t(i)];
            readAs[size_t(i)] = outBpp == 8 ? (fourth ? e : e | kOpaque) : (e & 0x00FFFFFFu) | kOpaque;
        }
        for (size_t p = 0; p < count; ++p)
            expected[p] = readAs[indices[p]];

        const size_t outRow = size_t(BmpRowSize(uint64_t(w), uint64_t(outBpp)));
        if (sameSize && outBpp == bpp && !h.Rle())
            rows.assign(f.begin() + pixelOffset, f.begin() + std::ptrdiff_t(pixelOffset + outRow * size_t(oh)));
        else
            rows.assign(outRow * size_t(ht), 0);
        for (int y = 0; y < ht; ++y) {
            uint8_t* row = rows.data() + fileRow(y) * outRow;
            for (int x = 0; x < w; ++x)
                PutIndex(row, x, outBpp, indices[size_t(y) * size_t(w) + size_t(x)]);
        }
        keepData = h.Rle() && sameSize && outBpp == bpp && !out.paletteChanged && outEntries == entries &&
                   indices == had;
    } else {
        const bool translucent = AnyTranslucent(src, count);
        const size_t step = size_t(bpp) / 8;
        const Masks m = bpp == 24 ? Masks{} : MasksOf(dib);
        const bool readsAlpha = bpp != 24 && was.HasAlpha && m.a.mask != 0;
        bool alphaOut = readsAlpha;
        if (rq.alphaWanted && translucent && !readsAlpha) {
            // An FS70 block whose value makes readers ignore alpha takes the value that
            // carries it; a file with no place for alpha does not fit.
            if (bpp == 32 && was.HasFS70 && m.a.mask) {
                fs70Value = 1024;
                alphaOut = true;
            } else {
                return Result::Failure("the file has no place for the painted alpha");
            }
        }
        // A 32-bit file whose fourth bytes are all 0 keeps them 0 while it reads opaque.
        const bool alphaBits = alphaOut || !was.AlphaBytesZero;
        const uint8_t* oldRows = dib.GetBits();
        if (sameSize)
            rows.assign(f.begin() + pixelOffset, f.begin() + std::ptrdiff_t(pixelOffset + rowSize * size_t(oh)));
        else
            rows.assign(rowSize * size_t(ht), 0);
        for (int y = 0; y < ht; ++y) {
            uint8_t* row = rows.data() + fileRow(y) * rowSize;
            for (int x = 0; x < w; ++x) {
                const size_t p = size_t(y) * size_t(w) + size_t(x);
                const uint32_t want = alphaOut ? src[p] : src[p] | kOpaque;
                if (sameSize) {
                    uint32_t kept = old[p];
                    if (alphaOut && !readsAlpha) {
                        // The alpha the file's bytes carry once the block lets it be read.
                        const uint8_t* q = oldRows + size_t(oh - 1 - y) * rowSize + size_t(x) * step;
                        const uint32_t word = uint32_t(q[0]) | uint32_t(q[1]) << 8 | uint32_t(q[2]) << 16 |
                                              uint32_t(q[3]) << 24;
                        kept = m.a.Widen(word) << 24 | (kept & 0x00FFFFFFu);
                    }
                    if (kept == want) {
                        expected[p] = kept;
                        continue;
                    }
                }
                uint8_t* d = row + size_t(x) * step;
                if (bpp == 24) {
                    d[0] = uint8_t(src[p]);
                    d[1] = uint8_t(src[p] >> 8);
                    d[2] = uint8_t(src[p] >> 16);
                    expected[p] = src[p] | kOpaque;
                    continue;
                }
                const uint32_t word = m.Pack(src[p], alphaBits);
                for (size_t k = 0; k < step; ++k)
                    d[k] = uint8_t(word >> (8 * k));
                expected[p] = m.Unpack(word, alphaOut);
            }
        }
    }

    // The file: its header (and masks), the table, what lay between the table and the
    // pixels (the FS70 block among it), the pixels, and whatever followed them.
    std::vector<uint8_t> data;
    if (keepData)
        data.assign(f.begin() + pixelOffset, f.begin() + std::ptrdiff_t(pixelEnd));
    else if (h.Rle())
        data = bmp::EncodeRle(rows.data(), size_t(BmpRowSize(uint64_t(w), uint64_t(outBpp))), outBpp, w, ht);
    else
        data = std::move(rows);
    const size_t headEnd = bpp <= 8 ? tableStart : tableEnd;
    std::vector<uint8_t> file(f.begin(), f.begin() + std::ptrdiff_t(headEnd));
    file.insert(file.end(), table.begin(), table.end());
    file.insert(file.end(), f.begin() + std::ptrdiff_t(tableEnd), f.begin() + pixelOffset);
    const size_t dataAt = file.size();
    file.insert(file.end(), data.begin(), data.end());
    file.insert(file.end(), f.begin() + std::ptrdiff_t(pixelEnd), f.end());

    if (!sameSize) {
        if (core) {
            Put16(file, 18, uint32_t(w));
            Put16(file, 20, uint32_t(ht));
        } else {
            Put32(file, 18, uint32_t(w));
            Put32(file, 22, uint32_t(h.topDown ? -ht : ht));
        }
    }
    if (outBpp != bpp) {
        Put16(file, core ? 24 : 28, uint32_t(outBpp));
        if (h.Rle())
            Put32(file, 30, bmp::kRle8);
    }
    if (counts) {
        const uint32_t imageSize = Get32(f, 34);
        if (h.Rle() || (imageSize != 0 && (!sameSize || outBpp != bpp)))
            Put32(file, 34, uint32_t(data.size()));
        if (bpp <= 8 && (outEntries != entries || outBpp != bpp)) {
            const uint32_t used = Get32(f, 46);
            Put32(file, 46, used == 0 && outEntries == (1 << outBpp) ? 0u : uint32_t(outEntries));
        }
    }
    if (fs70Value)
        Put32(file, dataAt - kFS70BlockSize + 8, *fs70Value);
    Put32(file, 10, uint32_t(dataAt));
    if (const uint32_t declared = Get32(f, 2); declared != 0) {
        const int64_t v = int64_t(declared) + int64_t(file.size()) - int64_t(f.size());
        Put32(file, 2, uint32_t(std::clamp<int64_t>(v, 0, 0xFFFFFFFFll)));
    }

    // Read back as the next open reads it: the picture, the same kind, the same block.
    CBitmapEstendido back;
    Result r = back.CarregaDados(kBmpName, file, 0);
    if (r && (back.Kind != kind || back.HasFS70 != was.HasFS70 || back.Bitmap->width() != w ||
              back.Bitmap->height() != ht))
        r = Result::Failure("it reads back as another kind of file");
    if (r && !std::equal(expected.begin(), expected.end(), back.Bitmap->pixels32()))
        r = Result::Failure("it reads back as another picture");
    if (!r) {
        DebugLog::Line("A texture is not written in its file's own layout: " + r.error);
        return r;
    }
    out.file = std::move(file);
    out.hasFS70 = back.HasFS70;
    out.fs70Value = back.FS70Value;
    out.zeroAlphaBytes = back.AlphaBytesZero;
    return Result::Success();
}
