#include "textures/Pcx.h"

#include "platform/AtomicFile.h"
#include "platform/ByteIO.h"

#include <algorithm>
#include <vector>

namespace Pcx {

const std::array<std::array<uint8_t, 3>, 16> kDefaultPalette = {{
    {0, 0, 0}, {0, 0, 32}, {0, 32, 0}, {0, 32, 32}, {32, 0, 0}, {32, 0, 32}, {32, 32, 0}, {42, 42, 42},
    {21, 21, 21}, {0, 0, 63}, {0, 63, 0}, {0, 63, 63}, {63, 0, 0}, {63, 0, 63}, {63, 63, 0}, {63, 63, 63},
}};

namespace {

constexpr size_t kHeaderSize = 128;
constexpr size_t kPaletteTail = 769;  // marker byte and 768 palette bytes

// Run-length decoder over the bytes after the header; a run may go on into the
// next line, as other readers allow, but never past the line buffer it fills.
class Decoder {
public:
    Decoder(std::span<const uint8_t> data) : data_(data) {}
    bool Line(uint8_t* out, size_t n)
    {
        size_t done = 0;
        while (done < n) {
            if (pending_ > 0) {
                const size_t k = std::min(pending_, n - done);
                std::fill_n(out + done, k, value_);
                done += k;
                pending_ -= k;
                continue;
            }
            if (pos_ >= data_.size())
                return false;
            const uint8_t b = data_[pos_++];
            if ((b & 0xC0) == 0xC0) {
                if (pos_ >= data_.size())
                    return false;
                pending_ = b & 0x3F;
                value_ = data_[pos_++];
            } else {
                out[done++] = b;
            }
        }
        return true;
    }
    // The next byte the decoder would take.
    size_t Position() const { return pos_; }
    // No run taken goes on past what was produced so far.
    bool AtRunBoundary() const { return pending_ == 0; }

private:
    std::span<const uint8_t> data_;
    size_t pos_ = 0;
    size_t pending_ = 0;
    uint8_t value_ = 0;
};

std::string Layout(int bpp, int planes)
{
    return "PCX of " + std::to_string(bpp) + (bpp == 1 ? " bit in " : " bits in ") + std::to_string(planes) +
           (planes == 1 ? " plane" : " planes");
}

// The header's 16 colours in the 6-bit store, by the version's rules.
std::array<std::array<uint8_t, 3>, 16> HeaderStore(int version, const uint8_t* palette)
{
    std::array<std::array<uint8_t, 3>, 16> store{};
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c) {
            int v = palette[i * 3 + c];
            if (version == 2 && v < 4)
                v *= 85;
            store[i][c] = static_cast<uint8_t>(v >> 2);
        }
    if (version == 3)
        store = kDefaultPalette;
    return store;
}

}  // namespace

std::vector<uint32_t> LayoutColours(const PcxLayout& layout)
{
    if (layout.bitsPerPixel == 1 && layout.planes == 1)
        return {0xFF000000u, 0xFFFFFFFFu};
    const auto store = HeaderStore(layout.version, layout.headerPalette.data());
    const size_t n = size_t(1) << std::min(4, layout.Bits());
    std::vector<uint32_t> colours(n);
    // Each 6-bit component c widens to 8 bits by repeating its top bits below it: 0
    // stays 0 (a palette's black reads as black), 63 gives 255, and the 2-bit steps of
    // 16-colour palettes (0x55, 0xAA) come back as they were stored.
    for (size_t i = 0; i < n; ++i) {
        auto comp = [&](int c) { return static_cast<uint32_t>(store[i][c] << 2 | store[i][c] >> 4); };
        colours[i] = 0xFF000000u | (comp(0) << 16) | (comp(1) << 8) | comp(2);
    }
    return colours;
}

namespace {

enum class Arrangement { Planar, Packed, Indexed, TrueColour, Rgba };

// What the header tells, checked: the layout, the size, how the rows are arranged and
// the colours of index pictures (for 256 colours, of the palette at the file's end).
struct Scan {
    PcxLayout layout;
    int width = 0, height = 0;
    size_t bytesPerLine = 0;
    Arrangement kind = Arrangement::Indexed;
    std::array<uint32_t, 256> colours{};
    size_t dataEnd = 0;    // where the rows' data can end at most
    size_t paletteAt = 0;  // the 256-colour palette's marker, 0 for none
};

void PaletteColours(const uint8_t* p, std::array<uint32_t, 256>& colours)
{
    for (int i = 0; i < 256; ++i) {
        uint32_t v = 0xFF000000u;
        for (int c = 0; c < 3; ++c)
            v |= static_cast<uint32_t>((p[i * 3 + c] >> 2) * 4) << (16 - 8 * c);
        colours[static_cast<size_t>(i)] = v;
    }
}

Result ScanHeader(std::span<const uint8_t> file, Scan& s)
{
    if (file.size() < kHeaderSize || file[0] != 10)
        return Result::Failure("Not a PCX file, or header read error.");
    ByteReader r(file.data(), kHeaderSize);
    r.u8();
    PcxLayout& layout = s.layout;
    layout.version = r.u8();
    r.u8();  // encoding: run-length decoding is always applied
    const int bpp = r.u8();
    const int xmin = r.u16(), ymin = r.u16(), xmax = r.u16(), ymax = r.u16();
    if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return Result::Failure("Not a valid PCX file!");
    std::copy_n(file.data() + 16, 48, layout.headerPalette.begin());
    r.seek(65);
    const int planes = r.u8();
    s.bytesPerLine = r.u16();
    layout.bitsPerPixel = bpp;
    layout.planes = planes;

    s.width = xmax - xmin + 1;
    s.height = ymax - ymin + 1;
    if (s.width < 1 || s.height < 1 || s.width > kMaxSurfaceSide || s.height > kMaxSurfaceSide)
        return Result::Failure("PCX of " + std::to_string(s.width) + " x " + std::to_string(s.height) +
                               " pixels: not supported");

    // Planar: 1 bit in 1 to 4 planes, each plane holding one bit of the colour index.
    // Packed: 2 or 4 bits of one pixel side by side in one plane, high bits first.
    if (bpp == 1 && planes >= 1 && planes <= 4)
        s.kind = Arrangement::Planar;
    else if ((bpp == 2 || bpp == 4) && planes == 1)
        s.kind = Arrangement::Packed;
    else if (bpp == 8 && planes == 1)
        s.kind = Arrangement::Indexed;
    else if (bpp == 8 && planes == 3)
        s.kind = Arrangement::TrueColour;
    else if (bpp == 8 && planes == 4)
        s.kind = Arrangement::Rgba;
    else
        return Result::Failure(Layout(bpp, planes) + ": not supported");
    // A line must hold the picture's row; lines padded past it are read up to the width.
    const size_t needed = (static_cast<size_t>(s.width) * static_cast<size_t>(bpp) + 7) / 8;
    if (s.bytesPerLine < needed)
        return Result::Failure(Layout(bpp, planes) + ": " + std::to_string(s.bytesPerLine) + " bytes a line for " +
                               std::to_string(s.width) + " pixels");

    s.dataEnd = file.size();
    if (s.kind == Arrangement::Planar || s.kind == Arrangement::Packed) {
        const std::vector<uint32_t> c = LayoutColours(layout);
        std::copy(c.begin(), c.end(), s.colours.begin());
    } else if (s.kind == Arrangement::Indexed) {
        // The palette at the file's end: the marker 12 and 768 bytes, where the file has
        // one; else it may follow the rows (DecodeRows looks), or the indices are grey
        // levels, as other readers take them.
        const bool palette = file.size() >= kHeaderSize + kPaletteTail && file[file.size() - kPaletteTail] == 12;
        layout.grey = !palette;
        if (palette) {
            s.dataEnd = file.size() - kPaletteTail;
            s.paletteAt = s.dataEnd;
            PaletteColours(file.data() + s.paletteAt + 1, s.colours);
        } else {
            for (uint32_t i = 0; i < 256; ++i)
                s.colours[i] = 0xFF000000u | i << 16 | i << 8 | i;
        }
    }

    // A run of two bytes gives at most 63: a file too short for its picture is refused
    // before the picture is allocated.
    const uint64_t decoded = static_cast<uint64_t>(s.bytesPerLine) * planes * static_cast<uint64_t>(s.height);
    if (decoded > (s.dataEnd - kHeaderSize) * 32)
        return Result::Failure("The PCX file is shorter than its picture: " + std::to_string(s.dataEnd - kHeaderSize) +
                               " bytes of data for " + std::to_string(decoded) + " bytes of rows");
    return Result::Success();
}

// Decodes every row, handing each (planes x bytes per line) to `line` with the file
// offsets where its encoded bytes begin and whether a run goes on into it. Then finds a
// 256-colour palette that follows the rows without ending the file (bytes another
// writer left after it), which `s` then takes. `rowsEnd` is where the rows' data ends.
template <class LineFn>
Result DecodeAllRows(std::span<const uint8_t> file, Scan& s, size_t& rowsEnd, LineFn line)
{
    Decoder dec(file.subspan(kHeaderSize, s.dataEnd - kHeaderSize));
    std::vector<uint8_t> buffer(s.bytesPerLine * static_cast<size_t>(s.layout.planes));
    for (int y = 0; y < s.height; ++y) {
        const size_t start = kHeaderSize + dec.Position();
        const bool boundary = dec.AtRunBoundary();
        if (!dec.Line(buffer.data(), buffer.size()))
            return Result::Failure("The PCX file is shorter than its picture");
        line(y, buffer.data(), start, boundary);
    }
    rowsEnd = kHeaderSize + dec.Position();
    line(s.height, nullptr, rowsEnd, dec.AtRunBoundary());
    // Without the marker at the file's end, a marker right after the rows begins the
    // palette when its 768 bytes follow; fewer make a palette cut short, not a grey
    // picture.
    if (s.layout.grey && rowsEnd < file.size() && file[rowsEnd] == 12) {
        if (file.size() - rowsEnd < kPaletteTail)
            return Result::Failure("The PCX file's 256-colour palette is cut short");
        s.layout.grey = false;
        s.paletteAt = rowsEnd;
        PaletteColours(file.data() + rowsEnd + 1, s.colours);
    }
    return Result::Success();
}

// One decoded row (planes x bytes per line) as 32-bit pixels; index pictures take the
// colours `s` holds.
void LineToPixels(const Scan& s, const uint8_t* line, uint32_t* d)
{
    const int width = s.width, bpp = s.layout.bitsPerPixel, planes = s.layout.planes;
    const uint8_t* plane[4] = {};
    for (int p = 0; p < planes; ++p)
        plane[p] = line + static_cast<size_t>(p) * s.bytesPerLine;
    switch (s.kind) {
    case Arrangement::Planar:
        for (int x = 0; x < width; ++x) {
            int v = 0;
            for (int p = 0; p < planes; ++p)
                v |= ((plane[p][x >> 3] >> (7 - (x & 7))) & 1) << p;
            d[x] = s.colours[static_cast<size_t>(v)];
        }
        break;
    case Arrangement::Packed:
        for (int x = 0; x < width; ++x) {
            const int bit = x * bpp;
            d[x] = s.colours[static_cast<size_t>((line[bit >> 3] >> (8 - bpp - (bit & 7))) & ((1 << bpp) - 1))];
        }
        break;
    case Arrangement::Indexed:
        for (int x = 0; x < width; ++x)
            d[x] = s.colours[line[x]];
        break;
    case Arrangement::TrueColour:
    case Arrangement::Rgba:
        for (int x = 0; x < width; ++x)
            d[x] = (s.kind == Arrangement::Rgba ? static_cast<uint32_t>(plane[3][x]) << 24 : 0xFF000000u) |
                   (static_cast<uint32_t>(plane[0][x]) << 16) | (static_cast<uint32_t>(plane[1][x]) << 8) |
                   plane[2][x];
        break;
    }
}

// Every row as pixels, in order: `dest(y)` says where row y goes, `done(y, pixels)`
// follows it.
template <class DestFn, class DoneFn>
Result ConvertRows(std::span<const uint8_t> file, Scan& s, DestFn dest, DoneFn done)
{
    size_t rowsEnd = 0;
    // An index picture without a palette at the file's end may have one right after its
    // rows: they are decoded once to find it before their colours are known.
    if (s.kind == Arrangement::Indexed && s.layout.grey)
        if (Result r = DecodeAllRows(file, s, rowsEnd, [](int, const uint8_t*, size_t, bool) {}); !r)
            return r;
    return DecodeAllRows(file, s, rowsEnd, [&](int y, const uint8_t* line, size_t, bool) {
        if (!line)
            return;
        uint32_t* d = dest(y);
        LineToPixels(s, line, d);
        done(y, d);
    });
}

}  // namespace

Result LoadFromMemory(std::span<const uint8_t> file, PcxPicture& out)
{
    Scan s;
    if (Result r = ScanHeader(file, s); !r)
        return r;
    Result made;
    auto bitmap = Surface::Create(SurfaceFormat::Argb32, s.width, s.height, &made);
    if (!bitmap)
        return made;
    Result r = ConvertRows(
        file, s, [&](int y) { return bitmap->pixels32() + static_cast<size_t>(y) * static_cast<size_t>(s.width); },
        [](int, const uint32_t*) {});
    if (!r)
        return r;
    out.bitmap = std::move(bitmap);
    out.layout = s.layout;
    return Result::Success();
}

Result ReadPixelRows(std::span<const uint8_t> file, PcxLayout& layout, int& width, int& height,
                     const std::function<void(int y, const uint32_t* pixels)>& row)
{
    Scan s;
    if (Result r = ScanHeader(file, s); !r)
        return r;
    std::vector<uint32_t> pixels(static_cast<size_t>(s.width));
    Result r = ConvertRows(
        file, s, [&](int) { return pixels.data(); },
        [&](int y, const uint32_t* d) {
            if (y == 0) {
                layout = s.layout;
                width = s.width;
                height = s.height;
            }
            row(y, d);
        });
    return r;
}

Result ReadFileParts(std::span<const uint8_t> file, FileParts& out)
{
    Scan s;
    if (Result r = ScanHeader(file, s); !r)
        return r;
    FileParts parts;
    parts.rowStart.reserve(static_cast<size_t>(s.height) + 1);
    parts.runBoundary.reserve(static_cast<size_t>(s.height) + 1);
    size_t rowsEnd = 0;
    Result r = DecodeAllRows(file, s, rowsEnd, [&](int, const uint8_t*, size_t start, bool boundary) {
        parts.rowStart.push_back(start);
        parts.runBoundary.push_back(boundary ? 1 : 0);
    });
    if (!r)
        return r;
    parts.layout = s.layout;
    parts.width = s.width;
    parts.height = s.height;
    parts.bytesPerLine = s.bytesPerLine;
    parts.paletteAt = s.paletteAt;
    out = std::move(parts);
    return Result::Success();
}

Result DecodeRows(std::span<const uint8_t> file, const FileParts& parts, int first, int end,
                  const std::function<void(int y, const uint8_t* line)>& line)
{
    if (first < 0 || end > parts.height || first > end || parts.rowStart.size() != size_t(parts.height) + 1 ||
        parts.rowStart[size_t(end)] > file.size() || parts.rowStart[size_t(first)] > parts.rowStart[size_t(end)])
        return Result::Failure("The PCX file's rows are not where they were read");
    const size_t from = parts.rowStart[size_t(first)];
    Decoder dec(file.subspan(from, parts.rowStart[size_t(end)] - from));
    std::vector<uint8_t> buffer(parts.bytesPerLine * static_cast<size_t>(parts.layout.planes));
    for (int y = first; y < end; ++y) {
        if (!dec.Line(buffer.data(), buffer.size()))
            return Result::Failure("The PCX file is shorter than its picture");
        line(y, buffer.data());
    }
    return Result::Success();
}

void EncodeLine(const uint8_t* line, size_t n, std::vector<uint8_t>& out)
{
    for (size_t i = 0; i < n;) {
        size_t run = 1;
        while (i + run < n && run < 63 && line[i + run] == line[i])
            ++run;
        if (run > 1 || (line[i] & 0xC0) == 0xC0)
            out.push_back(static_cast<uint8_t>(0xC0 | run));
        out.push_back(line[i]);
        i += run;
    }
}

Result LoadFromFileX(const std::filesystem::path& path, PcxPicture& out)
{
    std::vector<uint8_t> bytes;
    if (Result r = ReadWholeFile(path, bytes); !r)
        return Result::Failure("Not a PCX file, or header read error. " + r.error);
    return LoadFromMemory(bytes, out);
}

namespace {


struct HeaderFields {
    int version = 5;
    int bitsPerPixel = 8;
    int planes = 1;
    size_t bytesPerLine = 0;
    const uint8_t* palette = nullptr;  // the 16 colours, 48 bytes; zeros when null
    uint16_t paletteInfo = 1;          // 1 colour, 2 grey
};

ByteWriter Header(int width, int height, const HeaderFields& f)
{
    ByteWriter w;
    w.u8(10);  // manufacturer
    w.u8(static_cast<uint8_t>(f.version));
    w.u8(1);  // run-length encoding
    w.u8(static_cast<uint8_t>(f.bitsPerPixel));
    w.u16(0);
    w.u16(0);
    w.u16(static_cast<uint16_t>(width - 1));
    w.u16(static_cast<uint16_t>(height - 1));
    w.u16(72);
    w.u16(72);
    if (f.palette)
        w.bytes(f.palette, 48);
    else
        w.zeros(48);
    w.u8(0);
    w.u8(static_cast<uint8_t>(f.planes));
    w.u16(static_cast<uint16_t>(f.bytesPerLine));
    w.u16(f.paletteInfo);
    w.zeros(kHeaderSize - 70);
    return w;
}

bool SizeWritable(int width, int height)
{
    return width >= 1 && height >= 1 && width <= 65535 && height <= 65535;
}

// Bytes a line of `bits` a pixel, rounded up to an even count as writers do.
size_t EvenLine(int width, int bits)
{
    return ((static_cast<size_t>(width) * static_cast<size_t>(bits) + 7) / 8 + 1) & ~size_t(1);
}

// Planes of 8 bits from 32-bit pixels: red, green, blue, and alpha with four planes.
Result EncodeChannels(const uint32_t* pixels, int width, int height, int planes, std::vector<uint8_t>& out)
{
    if (!pixels || !SizeWritable(width, height))
        return Result::Failure("A PCX file cannot hold a picture of this size");
    const size_t bpl = EvenLine(width, 8);
    HeaderFields f;
    f.planes = planes;
    f.bytesPerLine = bpl;
    ByteWriter w = Header(width, height, f);
    std::vector<uint8_t> line(bpl, 0);
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = pixels + static_cast<size_t>(y) * width;
        for (int plane = 0; plane < planes; ++plane) {
            const int shift = plane == 3 ? 24 : 16 - 8 * plane;  // red, green, blue, alpha
            for (int x = 0; x < width; ++x)
                line[static_cast<size_t>(x)] = static_cast<uint8_t>(row[x] >> shift);
            EncodeLine(line.data(), bpl, w.buffer());
        }
    }
    out = std::move(w.buffer());
    return Result::Success();
}

}  // namespace

Result Encode24(const uint32_t* pixels, int width, int height, std::vector<uint8_t>& out)
{
    return EncodeChannels(pixels, width, height, 3, out);
}

Result Encode32(const uint32_t* pixels, int width, int height, std::vector<uint8_t>& out)
{
    return EncodeChannels(pixels, width, height, 4, out);
}

Result Encode8(const uint8_t* indices, int width, int height, const std::array<uint8_t, 768>& palette,
               std::vector<uint8_t>& out)
{
    if (!indices || !SizeWritable(width, height))
        return Result::Failure("A PCX file cannot hold a picture of this size");
    const size_t bpl = EvenLine(width, 8);
    HeaderFields f;
    f.bytesPerLine = bpl;
    ByteWriter w = Header(width, height, f);
    std::vector<uint8_t> line(bpl, 0);
    for (int y = 0; y < height; ++y) {
        std::copy_n(indices + static_cast<size_t>(y) * width, width, line.begin());
        EncodeLine(line.data(), bpl, w.buffer());
    }
    w.u8(12);
    w.bytes(palette.data(), palette.size());
    out = std::move(w.buffer());
    return Result::Success();
}

Result EncodeGrey(const uint32_t* pixels, int width, int height, std::vector<uint8_t>& out)
{
    if (!pixels || !SizeWritable(width, height))
        return Result::Failure("A PCX file cannot hold a picture of this size");
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < n; ++i) {
        const uint32_t p = pixels[i];
        if ((p >> 24) != 255 || ((p >> 16) & 255) != (p & 255) || ((p >> 8) & 255) != (p & 255))
            return Result::Failure("The picture is not grey");
    }
    const size_t bpl = EvenLine(width, 8);
    HeaderFields f;
    f.bytesPerLine = bpl;
    f.paletteInfo = 2;
    ByteWriter w = Header(width, height, f);
    std::vector<uint8_t> line(bpl, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            line[static_cast<size_t>(x)] = static_cast<uint8_t>(pixels[static_cast<size_t>(y) * width + x]);
        EncodeLine(line.data(), bpl, w.buffer());
    }
    out = std::move(w.buffer());
    return Result::Success();
}

Result EncodeFewColours(const uint32_t* pixels, int width, int height, const PcxLayout& layout,
                        std::vector<uint8_t>& out)
{
    if (!pixels || !SizeWritable(width, height))
        return Result::Failure("A PCX file cannot hold a picture of this size");
    const int bpp = layout.bitsPerPixel, planes = layout.planes;
    const bool planar = bpp == 1 && planes >= 1 && planes <= 4;
    if (!planar && !((bpp == 2 || bpp == 4) && planes == 1))
        return Result::Failure(Layout(bpp, planes) + ": not written");
    const std::vector<uint32_t> colours = LayoutColours(layout);
    const size_t bpl = EvenLine(width, bpp);
    HeaderFields f;
    f.version = layout.version;
    f.bitsPerPixel = bpp;
    f.planes = planes;
    f.bytesPerLine = bpl;
    f.palette = layout.headerPalette.data();
    ByteWriter w = Header(width, height, f);
    std::vector<uint8_t> line(bpl * static_cast<size_t>(planes));
    uint32_t last = 0;
    int lastIndex = -1;
    for (int y = 0; y < height; ++y) {
        std::fill(line.begin(), line.end(), 0);
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
            if (lastIndex < 0 || p != last) {
                const auto at = std::find(colours.begin(), colours.end(), p);
                if (at == colours.end())
                    return Result::Failure("The picture has colours the file's palette does not hold");
                last = p;
                lastIndex = static_cast<int>(at - colours.begin());
            }
            if (planar) {
                for (int k = 0; k < planes; ++k)
                    if ((lastIndex >> k) & 1)
                        line[static_cast<size_t>(k) * bpl + static_cast<size_t>(x >> 3)] |=
                            static_cast<uint8_t>(0x80 >> (x & 7));
            } else {
                const int bit = x * bpp;
                line[static_cast<size_t>(bit >> 3)] |= static_cast<uint8_t>(lastIndex << (8 - bpp - (bit & 7)));
            }
        }
        for (int k = 0; k < planes; ++k)
            EncodeLine(line.data() + static_cast<size_t>(k) * bpl, bpl, w.buffer());
    }
    out = std::move(w.buffer());
    return Result::Success();
}

}  // namespace Pcx
