/*
 * Reads BMP files of many header variants into one stored form and writes that form back as a BMP
 * file. LoadFromMemory and NovaImagem each build a fresh Image: one byte vector holding a 40-byte
 * info header, a colour table or three masks, an optional FS70 block and bottom-up uncompressed
 * rows. Each installs it in image_ only after every check has passed, so a failure leaves the old
 * picture, flags and block in place. WriteStream adds a 14-byte file header whose pixel offset
 * points just past the FS70 block, which is where LoadFromMemory looks for the block on the next
 * read. The public accessors read fields straight from the stored bytes and return 0 or nullptr
 * without a picture.
 */
#include "textures/Dibs32.h"

#include "platform/ByteIO.h"
#include "platform/Surface.h"
#include "textures/BmpInfoHeader.h"
#include "textures/BmpRle.h"

#include <algorithm>
#include <cstring>

namespace {

using bmp::kCoreHeaderSize;
using bmp::kFileHeaderSize;
using bmp::kInfoHeaderSize;

// Writes x little-endian at `off`; the vector must already be long enough to hold it.
void PutU32(std::vector<uint8_t>& v, size_t off, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v[off + i] = static_cast<uint8_t>(x >> (8 * i));
}

// Builds the 40-byte info header the picture is always kept with. It has a positive height (so
// rows are bottom-up), one plane, zero resolution fields, and colorsUsed in both the colours-used
// and colours-important fields.
std::vector<uint8_t> InfoHeader(int width, int height, uint16_t bpp, uint32_t compression, uint32_t imageSize,
                                uint32_t colorsUsed)
{
    ByteWriter w;
    w.u32(kInfoHeaderSize);
    w.i32(width);
    w.i32(height);
    w.u16(1);
    w.u16(bpp);
    w.u32(compression);
    w.u32(imageSize);
    w.u32(0);
    w.u32(0);
    w.u32(colorsUsed);
    w.u32(colorsUsed);
    return std::move(w.buffer());
}

}  // namespace

ColourMask AnalyseColorMask(uint32_t mask)
{
    ColourMask m;
    m.mask = mask;
    if (mask == 0)
        return m;
    // The shift is the lowest set bit, and bits is the length of the run of set bits from there:
    // 0x7C00 gives shift 10 and bits 5. A zero mask returns shift 0, bits 0 and factor 0, so Widen
    // gives 0.
    while (((mask >> m.shift) & 1u) == 0)
        ++m.shift;
    while (m.shift + m.bits < 32 && ((mask >> (m.shift + m.bits)) & 1u))
        ++m.bits;
    // The factor is truncated, so a full 5-bit value widens to 31 x 8 = 248 and a full 6-bit value
    // to 63 x 4 = 252, not 255.
    m.factor = m.bits >= 8 ? 1u : 255u / ((1u << m.bits) - 1u);
    return m;
}

FS70BlockBytes MakeFS70Block(uint32_t value)
{
    FS70BlockBytes b{};
    b[0] = 'F';
    b[1] = 'S';
    b[2] = '7';
    b[3] = '0';
    for (int i = 0; i < 4; ++i)
        b[8 + i] = static_cast<uint8_t>(value >> (8 * i));
    // Offset 14 holds 8 as a 16-bit value. Apart from the tag and the value, every other byte is
    // 0.
    b[14] = 8;
    return b;
}

bool IsFS70Block(const uint8_t* bytes) { return std::memcmp(bytes, "FS70", 4) == 0; }

uint32_t FS70BlockValue(const FS70BlockBytes& b)
{
    return static_cast<uint32_t>(b[8]) | (static_cast<uint32_t>(b[9]) << 8) | (static_cast<uint32_t>(b[10]) << 16) |
           (static_cast<uint32_t>(b[11]) << 24);
}

// A picture whose file had no block carries this value-0 block.
TDIB::TDIB() : FS70Block(MakeFS70Block(0)) {}

void TDIB::SetFS70Value(uint32_t v)
{
    // Only the four value bytes change, so the rest of a block read from a file is kept.
    for (int i = 0; i < 4; ++i)
        FS70Block[8 + i] = static_cast<uint8_t>(v >> (8 * i));
}

Result TDIB::LoadFromFile(const std::filesystem::path& path, DibLimits limits)
{
    std::vector<uint8_t> bytes;
    if (Result r = ReadWholeFile(path, bytes); !r)
        return r;
    return LoadFromMemory(bytes, limits);
}

Result TDIB::LoadFromMemory(std::span<const uint8_t> file, DibLimits limits)
{
    auto fail = [](std::string why) { return Result::Failure(std::move(why)); };
    // An empty input clears the picture and succeeds, while a malformed one fails and leaves the
    // picture as it was.
    if (file.empty()) {
        // A stream of no bytes is an empty picture.
        image_.reset();
        return Result::Success();
    }
    ByteReader r(file);
    if (r.u8() != 'B' || r.u8() != 'M')
        return fail("Invalid bitmap");
    r.u32();  // file size: not relied on
    r.u32();  // reserved
    const uint32_t pixelOffset = r.u32();
    bmp::InfoHeader h;
    if (Result hr = bmp::ReadInfoHeader(file, h); !hr)
        return hr;
    const int64_t width = h.width, height = h.height;
    const uint32_t bpp = h.bpp;
    // Both sides are refused before any size is computed from them, so rowSize x height stays
    // within the limits.
    if (width < 1 || height < 1 || width > limits.maxWidth || height > limits.maxHeight)
        return fail("BMP of " + std::to_string(width) + " x " + std::to_string(height) + " pixels: not supported");
    const bool bitFields = h.bitFields;
    const bool core = h.size == kCoreHeaderSize;

    const uint64_t tableStart = h.tableStart;
    const uint64_t masksEnd = h.masksEnd;
    // The pixels may neither start inside the header or masks nor lie beyond the file.
    if (pixelOffset < masksEnd || pixelOffset > file.size())
        return fail("Invalid pixel offset " + std::to_string(pixelOffset));

    // The FS70 block lies in the 20 bytes just before the pixels.
    bool hasFS70 = false;
    FS70BlockBytes block = FS70Block;
    // The block must fit between the end of the masks and the pixels. It is copied to a local and
    // reaches the member only when the whole load succeeds.
    if (pixelOffset >= masksEnd + kFS70BlockSize && IsFS70Block(file.data() + pixelOffset - kFS70BlockSize)) {
        hasFS70 = true;
        std::memcpy(block.data(), file.data() + pixelOffset - kFS70BlockSize, kFS70BlockSize);
    }

    // Colour-table entries: bounded by the depth and by the room before the pixels.
    int entries = 0;
    const size_t entrySize = core ? 3 : 4;
    if (bpp <= 8) {
        const uint32_t maxEntries = 1u << bpp;
        // A colorsUsed of 0 means the full 2^bpp entries. The count is then cut to what fits
        // between the table start and the pixels, less any FS70 block: 8 bits per pixel, table at
        // 54 and pixels at 1078 give 1024 / 4 = 256 entries.
        uint32_t n = h.colorsUsed == 0 ? maxEntries : std::min(h.colorsUsed, maxEntries);
        uint64_t room = pixelOffset - (hasFS70 ? kFS70BlockSize : 0) - tableStart;
        n = static_cast<uint32_t>(std::min<uint64_t>(n, room / entrySize));
        entries = static_cast<int>(n);
    }

    const uint64_t rowSize = BmpRowSize(static_cast<uint64_t>(width), bpp);
    const uint64_t pixelBytes = rowSize * static_cast<uint64_t>(height);
    // Only uncompressed data is length-checked here; RLE data is left to bmp::DecodeRle.
    if (!h.Rle() && pixelOffset + pixelBytes > file.size())
        return fail("The bitmap file is shorter than its header says");

    auto img = std::make_shared<Image>();
    img->width = static_cast<int>(width);
    img->height = static_cast<int>(height);
    img->tableEntries = entries;
    if (bitFields && h.hasAlphaMask) {
        img->alphaMask = h.masks[3];
        img->hasAlphaMask = true;
    }
    // Bit fields take exactly the three colour masks. Core entries of 3 bytes are widened to 4, so
    // the table is always entries x 4 bytes.
    const size_t tableBytes = bitFields ? 12 : static_cast<size_t>(entries) * 4;
    img->colorTable = kInfoHeaderSize;
    img->bits = kInfoHeaderSize + tableBytes + (hasFS70 ? kFS70BlockSize : 0);
    // Whatever the file's header and compression, the picture is kept as a 40-byte header
    // with uncompressed rows (bit fields with their three masks; an alpha mask aside).
    img->memory = InfoHeader(img->width, img->height, static_cast<uint16_t>(bpp), bitFields ? 3u : 0u,
                             static_cast<uint32_t>(pixelBytes), core ? static_cast<uint32_t>(entries) : h.colorsUsed);
    // The resize zero-fills the table, block and row area, which the steps below then overwrite.
    img->memory.resize(img->bits + pixelBytes);
    uint8_t* m = img->memory.data();
    if (bitFields) {
        for (int i = 0; i < 3; ++i)
            PutU32(img->memory, kInfoHeaderSize + 4u * i, h.masks[i]);
    } else {
        for (int i = 0; i < entries; ++i) {
            const uint8_t* s = file.data() + tableStart + static_cast<size_t>(i) * entrySize;
            uint8_t* d = m + kInfoHeaderSize + static_cast<size_t>(i) * 4;
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            // Core entries have no reserved byte, so it is stored as 0.
            d[3] = entrySize == 4 ? s[3] : 0;
        }
    }
    if (hasFS70)
        std::memcpy(m + kInfoHeaderSize + tableBytes, block.data(), kFS70BlockSize);
    uint8_t* rows = m + img->bits;
    const uint8_t* src = file.data() + pixelOffset;
    std::vector<uint8_t> decoded;
    if (h.Rle()) {
        // Decoded in the file's row order, then stored like uncompressed rows.
        uint8_t* target = rows;
        if (h.topDown) {
            decoded.resize(pixelBytes);
            target = decoded.data();
        }
        if (Result rr = bmp::DecodeRle(file.subspan(pixelOffset), static_cast<int>(bpp), img->width, img->height,
                                       target, rowSize);
            !rr)
            return rr;
        // For a bottom-up RLE file `decoded` is empty and src goes unused, because the copy below
        // is skipped.
        src = decoded.data();
    }
    if (!h.topDown) {
        if (!h.Rle())
            std::memcpy(rows, src, pixelBytes);
    } else {
        // Stored row y takes file row height - 1 - y, so the file's first row (the top) becomes
        // the last stored row.
        for (int64_t y = 0; y < height; ++y)
            std::memcpy(rows + static_cast<size_t>(y) * rowSize, src + static_cast<size_t>(height - 1 - y) * rowSize,
                        rowSize);
    }

    // The members change only here, after every check has passed. When this file has no block,
    // FS70Block keeps its earlier value.
    image_ = std::move(img);
    BitFields = bitFields;
    HasFS70 = hasFS70;
    if (hasFS70)
        FS70Block = block;
    return Result::Success();
}

// Reads a little-endian field of the stored header; callers must have checked image_ first.
uint32_t TDIB::HeaderField(size_t off) const
{
    const uint8_t* p = image_->memory.data() + off;
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t TDIB::HeaderField16(size_t off) const
{
    const uint8_t* p = image_->memory.data() + off;
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

int TDIB::GetWidth() const { return image_ ? image_->width : 0; }
int TDIB::GetHeight() const { return image_ ? image_->height : 0; }
// Offset 14 is the bit count and offset 16 the compression of the 40-byte header.
int TDIB::GetBitDepth() const { return image_ ? HeaderField16(14) : 0; }
uint32_t TDIB::GetCompression() const { return image_ ? HeaderField(16) : 0; }
size_t TDIB::RowSize() const
{
    return image_ ? static_cast<size_t>(BmpRowSize(static_cast<uint64_t>(image_->width), GetBitDepth())) : 0;
}
const uint8_t* TDIB::GetBits() const { return image_ ? image_->memory.data() + image_->bits : nullptr; }

const uint8_t* TDIB::GetColorTable() const
{
    // Bit-field pictures of 16 or 32 bits get nullptr here; GetMascara returns their masks, which
    // sit at the same offset.
    if (!image_ || GetBitDepth() > 15)
        return nullptr;
    return image_->memory.data() + image_->colorTable;
}

int TDIB::GetColorTableSize() const
{
    if (!image_ || GetBitDepth() > 15)
        return 0;
    return image_->tableEntries;
}

uint32_t TDIB::ColorEntry(int index) const
{
    // The bound comes from GetColorTableSize, so an index past the entries, or any index above 15
    // bits per pixel, gives 0.
    if (!image_ || index < 0 || index >= GetColorTableSize())
        return 0;
    const uint8_t* p = image_->memory.data() + image_->colorTable + static_cast<size_t>(index) * 4;
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

const uint8_t* TDIB::GetMascara() const
{
    if (!image_ || !BitFields)
        return nullptr;
    return image_->memory.data() + image_->colorTable;
}

uint32_t TDIB::Mask(int i) const
{
    if (!GetMascara() || i < 0 || i > 3)
        return 0;
    // The alpha mask is held outside memory, and it is 0 for pictures built by NovaImagem.
    if (i == 3)
        return image_->alphaMask;
    return HeaderField(image_->colorTable + static_cast<size_t>(i) * 4);
}

bool TDIB::HasAlphaMask() const { return GetMascara() && image_->hasAlphaMask; }

bool TDIB::NovaImagem(int width, int height, uint16_t bitsPerPixel, bool bitFields, uint16_t colorCount,
                      const uint8_t* colorTable, const uint8_t* rows, bool withFS70, DibLimits limits)
{
    // Every argument is checked before anything is built, so false leaves the picture and flags
    // unchanged.
    if (width < 1 || height < 1 || width > limits.maxWidth || height > limits.maxHeight || colorCount > 256 ||
        (colorCount > 0 && !colorTable) || !rows)
        return false;
    if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 &&
        bitsPerPixel != 32)
        return false;
    const uint64_t rowSize = BmpRowSize(static_cast<uint64_t>(width), bitsPerPixel);
    const uint64_t imageSize = rowSize * static_cast<uint64_t>(height);
    // Colours used is written as 2^bpp for 8 bits or fewer and as 0 above that, whatever
    // colorCount is.
    const uint32_t used = (bitsPerPixel <= 8) ? (1u << bitsPerPixel) : 0u;

    auto img = std::make_shared<Image>();
    img->width = width;
    img->height = height;
    img->tableEntries = bitFields ? 0 : colorCount;
    img->memory = InfoHeader(width, height, bitsPerPixel, bitFields ? 3u : 0u, static_cast<uint32_t>(imageSize), used);
    // The table (or masks), then the FS70 block right before the rows, where readers
    // look for it.
    for (int i = 0; i < colorCount; ++i) {
        const uint8_t* e = colorTable + static_cast<size_t>(i) * 4;
        if (bitFields) {
            // With bit fields each entry is copied as raw bytes (three entries give the three
            // masks), and tableEntries stays 0.
            img->memory.insert(img->memory.end(), e, e + 4);
        } else {
            const uint8_t bgra[4] = {e[2], e[1], e[0], e[3]};
            img->memory.insert(img->memory.end(), bgra, bgra + 4);
        }
    }
    img->colorTable = kInfoHeaderSize;
    if (withFS70)
        img->memory.insert(img->memory.end(), FS70Block.begin(), FS70Block.end());
    // bits is taken after the table and block, so the pixel offset that WriteStream writes lands
    // right after them.
    img->bits = img->memory.size();
    // Copies row size x height bytes; `rows` must hold that many.
    img->memory.insert(img->memory.end(), rows, rows + imageSize);

    image_ = std::move(img);
    BitFields = bitFields;
    HasFS70 = withFS70;
    return true;
}

std::vector<uint8_t> TDIB::WriteStream() const
{
    if (!image_)
        return {};
    std::vector<uint8_t> out(kFileHeaderSize);
    out[0] = 'B';
    out[1] = 'M';
    // The file size and pixel offset both count the 14-byte file header, and the reserved field is
    // 0.
    PutU32(out, 2, static_cast<uint32_t>(kFileHeaderSize + image_->memory.size()));
    PutU32(out, 6, 0);
    PutU32(out, 10, static_cast<uint32_t>(kFileHeaderSize + image_->bits));
    out.insert(out.end(), image_->memory.begin(), image_->memory.end());
    return out;
}

WriteResult TDIB::SaveToFile(const std::filesystem::path& path) const
{
    if (!image_) {
        WriteResult r;
        r.error = "There is no picture to write";
        return r;
    }
    // WriteStream is nonempty here, since image_ is set.
    return WriteFileAtomically(path, WriteStream());
}

std::vector<uint32_t> TDIB::ToBgra32() const
{
    if (!image_)
        return {};
    // The pitch is exactly width words, with no padding.
    std::vector<uint32_t> out(static_cast<size_t>(image_->width) * image_->height);
    ToBgra32(out.data());
    return out;
}

void TDIB::ToBgra32(uint32_t* out) const
{
    if (!image_)
        return;
    const int w = image_->width, h = image_->height;
    const int bpp = GetBitDepth();
    const size_t rs = RowSize();
    const uint8_t* bits = GetBits();

    // The masks of 16 and 32 bits per pixel: the file's with bit fields, else 5-5-5 or 8-8-8.
    ColourMask mr, mg, mb;
    if (bpp == 16 || bpp == 32) {
        const bool wide = bpp == 32;
        // Without bit fields, 16 bits read as 5-5-5 and 32 bits as 8-8-8 with the top byte
        // ignored.
        mr = AnalyseColorMask(BitFields ? Mask(0) : wide ? 0x00FF0000u : 0x7C00u);
        mg = AnalyseColorMask(BitFields ? Mask(1) : wide ? 0x0000FF00u : 0x03E0u);
        mb = AnalyseColorMask(BitFields ? Mask(2) : wide ? 0x000000FFu : 0x001Fu);
    }
    // The colour table looked up once rather than once a pixel.
    std::array<uint32_t, 256> table{};
    // ColorEntry gives 0 past the table's entries, so an index outside the table reads as black
    // before alpha is forced.
    if (bpp <= 8)
        for (int i = 0; i < 256; ++i)
            table[i] = ColorEntry(i);

    for (int y = 0; y < h; ++y) {
        // Stored rows are bottom-up, so output row y reads stored row h - 1 - y.
        const uint8_t* row = bits + static_cast<size_t>(h - 1 - y) * rs;
        uint32_t* d = out + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            uint32_t px;
            switch (bpp) {
            // 1-bit pixels take the most significant bit first, and 4-bit pixels take the high
            // nibble first.
            case 1: px = table[(row[x >> 3] >> (7 - (x & 7))) & 1]; break;
            case 4: px = table[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F]; break;
            case 8: px = table[row[x]]; break;
            case 16: {
                uint32_t v = static_cast<uint32_t>(row[2 * x] | (row[2 * x + 1] << 8));
                // With the 5-5-5 masks, 0x7FFF widens each channel to 248, giving 0xFFF8F8F8 once
                // alpha is added.
                px = mb.Widen(v) | (mg.Widen(v) << 8) | (mr.Widen(v) << 16);
                break;
            }
            // 24-bit pixels are stored as blue, green, red.
            case 24: px = row[3 * x] | (row[3 * x + 1] << 8) | (static_cast<uint32_t>(row[3 * x + 2]) << 16); break;
            default: {
                const uint8_t* p = row + 4 * x;
                uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
                px = mb.Widen(v) | (mg.Widen(v) << 8) | (mr.Widen(v) << 16);
                break;
            }
            }
            // Alpha is forced to 255 whatever the masks or the table hold.
            d[x] = (px & 0x00FFFFFFu) | 0xFF000000u;
        }
    }
}
