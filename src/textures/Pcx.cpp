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

private:
    std::span<const uint8_t> data_;
    size_t pos_ = 0;
    size_t pending_ = 0;
    uint8_t value_ = 0;
};

}  // namespace

Result LoadFromMemory(std::span<const uint8_t> file, PcxPicture& out)
{
    if (file.size() < kHeaderSize || file[0] != 10)
        return Result::Failure("Not a PCX file, or header read error.");
    ByteReader r(file.data(), kHeaderSize);
    r.u8();
    const int version = r.u8();
    r.u8();  // encoding: run-length decoding is always applied
    const int bpp = r.u8();
    const int xmin = r.u16(), ymin = r.u16(), xmax = r.u16(), ymax = r.u16();
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return Result::Failure("Not a valid PCX file!");
    r.seek(16);
    // Palette store: 6-bit components.
    std::array<std::array<uint8_t, 3>, 256> store{};
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c) {
            int v = r.u8();
            if (version == 2 && v < 4)
                v *= 85;
            store[i][c] = static_cast<uint8_t>(v >> 2);
        }
    if (version == 3)
        for (int i = 0; i < 16; ++i)
            store[i] = kDefaultPalette[i];
    r.seek(65);
    const int planes = r.u8();
    const size_t bytesPerLine = r.u16();

    const int width = xmax - xmin + 1;
    const int height = ymax - ymin + 1;
    if (width < 1 || height < 1 || width > kMaxSurfaceSide || height > kMaxSurfaceSide)
        return Result::Failure("PCX size " + std::to_string(width) + " x " + std::to_string(height) + " is not supported");

    enum { Mono, Sixteen, Indexed, TrueColour } kind;
    if (bpp == 1 && planes == 1)
        kind = Mono;
    else if (bpp == 1 && planes >= 2 && planes <= 4)
        kind = Sixteen;
    else if (bpp == 8 && planes == 1)
        kind = Indexed;
    else if (bpp == 8 && planes == 3)
        kind = TrueColour;
    else
        return Result::Failure("PCX pictures of " + std::to_string(bpp) + " bits and " + std::to_string(planes) +
                               " planes are not supported");
    // A line must hold the picture's row.
    const size_t needed = bpp == 1 ? (static_cast<size_t>(width) + 7) / 8 : static_cast<size_t>(width);
    if (bytesPerLine < needed)
        return Result::Failure("PCX bytes per line too short for the width");

    std::array<uint32_t, 256> colours{};
    if (kind == Mono) {
        colours[0] = 0xFF000000u;
        colours[1] = 0xFFFFFFFFu;
    } else if (kind == Sixteen) {
        for (int i = 0; i < 16; ++i) {
            auto comp = [&](int c) { return static_cast<uint32_t>((store[i][c] + 1) * 4 - 1); };
            colours[i] = 0xFF000000u | (comp(0) << 16) | (comp(1) << 8) | comp(2);
        }
    } else if (kind == Indexed) {
        // The palette after the rows: a marker (12 in a well-formed file) and 768 bytes.
        if (file.size() < kHeaderSize + kPaletteTail)
            return Result::Failure("The PCX file has no 256-colour palette");
        const uint8_t* p = file.data() + file.size() - 768;
        for (int i = 0; i < 256; ++i) {
            for (int c = 0; c < 3; ++c)
                store[i][c] = static_cast<uint8_t>(p[i * 3 + c] >> 2);
            colours[i] = 0xFF000000u | (static_cast<uint32_t>(store[i][0] * 4) << 16) |
                         (static_cast<uint32_t>(store[i][1] * 4) << 8) | static_cast<uint32_t>(store[i][2] * 4);
        }
    }

    // A run of two bytes gives at most 63: a file too short for its picture is refused
    // before the picture is allocated.
    const uint64_t decoded = static_cast<uint64_t>(bytesPerLine) * planes * static_cast<uint64_t>(height);
    if (decoded > (file.size() - kHeaderSize) * 32)
        return Result::Failure("The PCX file is shorter than its picture");
    std::string why;
    auto bitmap = Surface::Create(SurfaceFormat::Argb32, width, height, &why);
    if (!bitmap)
        return Result::Failure(why);
    // For 256 colours the rows end where the palette begins.
    Decoder dec(kind == Indexed ? file.subspan(kHeaderSize, file.size() - kHeaderSize - kPaletteTail)
                                : file.subspan(kHeaderSize));
    std::vector<uint8_t> line(bytesPerLine * static_cast<size_t>(planes));
    for (int y = 0; y < height; ++y) {
        if (!dec.Line(line.data(), line.size()))
            return Result::Failure("The PCX file is shorter than its picture");
        uint32_t* d = bitmap->pixels32() + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            switch (kind) {
            case Mono: d[x] = colours[(line[x >> 3] >> (7 - (x & 7))) & 1]; break;
            case Sixteen: {
                int v = 0;
                for (int p = 0; p < planes; ++p)
                    v |= ((line[p * bytesPerLine + (x >> 3)] >> (7 - (x & 7))) & 1) << p;
                d[x] = colours[v];
                break;
            }
            case Indexed: d[x] = colours[line[x]]; break;
            case TrueColour:
                d[x] = 0xFF000000u | (static_cast<uint32_t>(line[x]) << 16) |
                       (static_cast<uint32_t>(line[bytesPerLine + x]) << 8) | line[2 * bytesPerLine + x];
                break;
            }
        }
    }
    out.bitmap = std::move(bitmap);
    out.bitsPerPixel = bpp;
    out.planes = planes;
    out.version = version;
    return Result::Success();
}

Result LoadFromFileX(const std::filesystem::path& path, PcxPicture& out)
{
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes))
        return Result::Failure("Not a PCX file, or header read error.");
    return LoadFromMemory(bytes, out);
}

namespace {

// One line of one plane, run-length encoded: runs of up to 63 equal bytes, and a
// single byte as itself unless its two top bits are set.
void EncodeLine(const uint8_t* line, size_t n, ByteWriter& w)
{
    for (size_t i = 0; i < n;) {
        size_t run = 1;
        while (i + run < n && run < 63 && line[i + run] == line[i])
            ++run;
        if (run > 1 || (line[i] & 0xC0) == 0xC0)
            w.u8(static_cast<uint8_t>(0xC0 | run));
        w.u8(line[i]);
        i += run;
    }
}

ByteWriter Header(int width, int height, int planes, size_t bytesPerLine)
{
    ByteWriter w;
    w.u8(10);  // manufacturer
    w.u8(5);   // version
    w.u8(1);   // run-length encoding
    w.u8(8);   // bits per pixel and plane
    w.u16(0);
    w.u16(0);
    w.u16(static_cast<uint16_t>(width - 1));
    w.u16(static_cast<uint16_t>(height - 1));
    w.u16(72);
    w.u16(72);
    w.zeros(48);  // the 16-colour palette
    w.u8(0);
    w.u8(static_cast<uint8_t>(planes));
    w.u16(static_cast<uint16_t>(bytesPerLine));
    w.u16(1);  // colour
    w.zeros(kHeaderSize - 70);
    return w;
}

bool SizeWritable(int width, int height)
{
    return width >= 1 && height >= 1 && width <= 65535 && height <= 65535;
}

}  // namespace

Result Encode24(const uint32_t* pixels, int width, int height, std::vector<uint8_t>& out)
{
    if (!pixels || !SizeWritable(width, height))
        return Result::Failure("A PCX file cannot hold a picture of this size");
    const size_t bpl = (static_cast<size_t>(width) + 1) & ~size_t(1);
    ByteWriter w = Header(width, height, 3, bpl);
    std::vector<uint8_t> line(bpl, 0);
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = pixels + static_cast<size_t>(y) * width;
        for (int plane = 0; plane < 3; ++plane) {
            const int shift = 16 - 8 * plane;  // red, green, blue
            for (int x = 0; x < width; ++x)
                line[static_cast<size_t>(x)] = static_cast<uint8_t>(row[x] >> shift);
            EncodeLine(line.data(), bpl, w);
        }
    }
    out = std::move(w.buffer());
    return Result::Success();
}

Result Encode8(const uint8_t* indices, int width, int height, const std::array<uint8_t, 768>& palette,
               std::vector<uint8_t>& out)
{
    if (!indices || !SizeWritable(width, height))
        return Result::Failure("A PCX file cannot hold a picture of this size");
    const size_t bpl = (static_cast<size_t>(width) + 1) & ~size_t(1);
    ByteWriter w = Header(width, height, 1, bpl);
    std::vector<uint8_t> line(bpl, 0);
    for (int y = 0; y < height; ++y) {
        std::copy_n(indices + static_cast<size_t>(y) * width, width, line.begin());
        EncodeLine(line.data(), bpl, w);
    }
    w.u8(12);
    w.bytes(palette.data(), palette.size());
    out = std::move(w.buffer());
    return Result::Success();
}

}  // namespace Pcx
