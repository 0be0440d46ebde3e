#pragma once
// TDIB: one device-independent bitmap kept exactly as stored: the 40-byte info
// header, the colour table or the three bit-field masks, the simulator's 20-byte FS70
// block and the pixel rows (bottom row first, each padded to whole 32-bit words).
//
// Reading takes BMP files with info headers of 12 (core), 16 and 64 (OS/2 2.x), 40, 52,
// 56, 108 and 124 bytes, 1, 4, 8, 16, 24 and 32 bits per pixel, uncompressed, with bit
// fields (the masks after a 40-byte header or inside a longer one, an alpha mask where
// the header has one) or RLE8/RLE4. The picture is kept in one form whatever the file's: a 40-byte header,
// uncompressed rows (RLE is decoded on reading), bit fields as three masks with the
// alpha mask kept beside them. The FS70 block is the 20 bytes just before the pixel
// offset when they begin with "FS70". A top-down file (negative height) is turned the
// right way round on reading, so the stored rows are always bottom-up. Every size is
// checked against the file before anything is taken.

#include "platform/AtomicFile.h"
#include "platform/Surface.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

constexpr size_t kFS70BlockSize = 20;
using FS70BlockBytes = std::array<uint8_t, kFS70BlockSize>;

// The FS70 block as TDIB writes it: "FS70", 0, the value, 0 (16 bits), 8 (16 bits), 0.
FS70BlockBytes MakeFS70Block(uint32_t value);
// True when the bytes begin with "FS70".
bool IsFS70Block(const uint8_t* bytes);
// The 32-bit value at offset 8 of a block.
uint32_t FS70BlockValue(const FS70BlockBytes& block);

// The largest picture a TDIB reads or builds. Texture files keep to the surfaces' side;
// a picture made of several textures side by side (the editor's exchange file) is bounded
// by its own size instead.
struct DibLimits {
    int64_t maxWidth = kMaxSurfaceSide;
    int64_t maxHeight = kMaxSurfaceSide;
};

class TDIB {
public:
    TDIB();

    // Reads a BMP file from memory or from a file. A failure gives the reason
    // ("Invalid bitmap" when the file is not a bitmap at all) and leaves the picture as
    // it was.
    Result LoadFromMemory(std::span<const uint8_t> file, DibLimits limits = {});
    Result LoadFromFile(const std::filesystem::path& path, DibLimits limits = {});

    bool Empty() const { return !image_; }
    int GetWidth() const;
    int GetHeight() const;
    int GetBitDepth() const;
    uint32_t GetCompression() const;
    // Bytes of one stored row: width x bits per pixel rounded up to whole 32-bit words.
    size_t RowSize() const;
    // The pixel rows, bottom row first (RowSize() x GetHeight() bytes).
    const uint8_t* GetBits() const;
    // The colour table (4-byte entries blue, green, red, reserved) for 15 bits per
    // pixel or fewer, else nullptr.
    const uint8_t* GetColorTable() const;
    // Entries in the colour table for 15 bits per pixel or fewer, else 0.
    int GetColorTableSize() const;
    // Entry i of the colour table as blue, green, red, reserved in a 32-bit word
    // (blue in the low byte); an index beyond the table reads as 0.
    uint32_t ColorEntry(int index) const;
    // The three masks (red, green, blue) of a bit-field picture, else nullptr.
    const uint8_t* GetMascara() const;
    // 0 red, 1 green, 2 blue, 3 alpha (0 when the file gives none); 0 without bit fields.
    uint32_t Mask(int i) const;
    // The file's header gives an alpha mask (a 40-byte header with alpha bit fields, or a
    // header of 56 bytes or more with bit fields), even one of 0.
    bool HasAlphaMask() const;

    bool BitFields = false;
    bool HasFS70 = false;
    FS70BlockBytes FS70Block;
    uint32_t FS70Value() const { return FS70BlockValue(FS70Block); }
    void SetFS70Value(uint32_t v);

    // Builds a new picture and makes it current. Colour-table entries are given as red,
    // green, blue, alpha and stored as blue, green, red, alpha; with bit fields the
    // colour table holds the masks' bytes as given. `rows` holds row size x height
    // bytes, bottom row first. The FS70 block, when asked for, comes directly after
    // the info header. False (picture unchanged) for sizes out of range.
    bool NovaImagem(int width, int height, uint16_t bitsPerPixel, bool bitFields, uint16_t colorCount,
                    const uint8_t* colorTable, const uint8_t* rows, bool withFS70, DibLimits limits = {});

    // The BMP file of the current picture: the 14-byte file header, then the stored
    // picture. Empty when there is no picture.
    std::vector<uint8_t> WriteStream() const;
    // Writes the file (through a temporary file renamed over the old one). An empty
    // picture writes nothing and fails.
    WriteResult SaveToFile(const std::filesystem::path& path) const;

    // The picture as 32-bit pixels (blue, green, red, alpha; rows top-down, pitch
    // width x 4), read the usual way of BMP readers: palette colours, the file's masks
    // for bit fields, 5-5-5 for 16 bits without them, alpha 255 everywhere.
    std::vector<uint32_t> ToBgra32() const;
    // The same into `out`, which holds width x height words; nothing without a picture.
    void ToBgra32(uint32_t* out) const;

private:
    struct Image {
        std::vector<uint8_t> memory;  // info header, table or masks, [FS70], rows
        int width = 0;
        int height = 0;
        size_t colorTable = 40;  // offset of the table or masks
        size_t bits = 0;         // offset of the pixel rows
        int tableEntries = 0;
        uint32_t alphaMask = 0;  // bit fields: the file's alpha mask
        bool hasAlphaMask = false;
    };
    uint32_t HeaderField(size_t off) const;
    uint16_t HeaderField16(size_t off) const;

    std::shared_ptr<const Image> image_;
};

// A colour mask of a bit-field picture: the shift of its lowest bit, its width in bits
// and the factor that widens its values to 8 bits (255 / (2^bits - 1), truncated; 1
// from 8 bits up). A mask wider than 8 bits keeps its top 8 bits.
struct ColourMask {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
    uint32_t factor = 0;
    // The pixel's component in 8 bits (0 for an empty mask).
    uint32_t Widen(uint32_t pixel) const
    {
        const uint32_t v = (pixel & mask) >> shift;
        if (bits > 8)
            return v >> (bits - 8);
        const uint32_t w = v * factor;
        return w > 255 ? 255 : w;
    }
};
ColourMask AnalyseColorMask(uint32_t mask);

// Bytes of one BMP row: (width x bits + 31) / 32 x 4.
inline uint64_t BmpRowSize(uint64_t width, uint64_t bits) { return (width * bits + 31) / 32 * 4; }
