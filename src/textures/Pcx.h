#pragma once
// The ZSoft PCX reader: 128-byte header, run-length encoded scan lines, the optional
// 256-colour palette at the end of the file. Palette components keep six bits of
// precision, as VGA palettes do.
//
// Read: 1 bit in 1 plane (black and white); 1 bit in 2, 3 or 4 planes, 2 bits in 1
// plane (CGA) and 4 bits in 1 plane, with the header's 16 colours; 8 bits in 1 plane
// with the 256-colour palette after the marker byte 12 (at the file's end, or right
// after the rows with other bytes after it), or grey levels where the file has no such
// palette; 8 bits in 3 planes (true colour) and in 4 planes (red, green, blue, alpha).
// Every other layout is refused with its name.

#include "platform/Result.h"
#include "platform/Surface.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

// How a PCX file holds its pixels, as far as writing it back needs to know.
struct PcxLayout {
    int bitsPerPixel = 0;  // bits of one pixel in one plane
    int planes = 0;
    int version = 0;
    bool grey = false;  // 8 bits in 1 plane without the 256-colour palette: grey levels
    std::array<uint8_t, 48> headerPalette{};  // the header's 16 colours as stored
    int Bits() const { return bitsPerPixel * planes; }
};

struct PcxPicture {
    std::unique_ptr<Surface> bitmap;  // 32-bit, rows top-down; opaque but for 4-plane files
    PcxLayout layout;
};

namespace Pcx {

// Reads a PCX file; a refused file fails with the reason ("Not a PCX file, or header
// read error.", "Not a valid PCX file!" for a depth no PCX file has, "PCX of 2 bits in
// 4 planes: not supported", or what else is wrong) and leaves `out` as it was.
Result LoadFromMemory(std::span<const uint8_t> file, PcxPicture& out);
Result LoadFromFileX(const std::filesystem::path& path, PcxPicture& out);

// Where the parts of a PCX file lie, as the reader finds them: what a save that keeps
// the file's own layout needs.
struct FileParts {
    PcxLayout layout;
    int width = 0, height = 0;
    size_t bytesPerLine = 0;
    // height + 1 file offsets: where each row's encoded bytes begin; the last, where the
    // rows' data ends. Beside each, whether no run goes on across it.
    std::vector<size_t> rowStart;
    std::vector<uint8_t> runBoundary;
    size_t paletteAt = 0;  // the 256-colour palette's marker byte, 0 without a palette
};
Result ReadFileParts(std::span<const uint8_t> file, FileParts& out);
// Decodes the rows from `first` up to `end` of a file ReadFileParts read, where `first`
// begins on a place that no run goes on across (row 0, or runBoundary), handing each
// decoded row (planes x bytesPerLine bytes) to `line(y, bytes)`.
Result DecodeRows(std::span<const uint8_t> file, const FileParts& parts, int first, int end,
                  const std::function<void(int y, const uint8_t* line)>& line);
// Reads the picture row by row as LoadFromMemory reads it, without holding it: each row
// (32-bit, `width` pixels) goes to `row(y, pixels)` in order. `layout`, `width` and
// `height` are set before the first row.
Result ReadPixelRows(std::span<const uint8_t> file, PcxLayout& layout, int& width, int& height,
                     const std::function<void(int y, const uint32_t* pixels)>& row);

// One line of one plane run-length encoded, appended to `out`: runs of up to 63 equal
// bytes, and a single byte as itself unless its two top bits are set.
void EncodeLine(const uint8_t* line, size_t n, std::vector<uint8_t>& out);

// The colours a layout of at most 16 colours reads as (0xAARRGGBB, opaque): black and
// white for 1 bit in 1 plane, else the header's colours by the version's rules.
std::vector<uint32_t> LayoutColours(const PcxLayout& layout);

// Writers of run-length encoded files from 32-bit pixels (rows top-down, width pixels
// apart), version 5 unless said otherwise:
// true colour in three planes (alpha is not kept), or with alpha in a fourth plane;
Result Encode24(const uint32_t* pixels, int width, int height, std::vector<uint8_t>& out);
Result Encode32(const uint32_t* pixels, int width, int height, std::vector<uint8_t>& out);
// 256 colours in one plane from palette indices (rows top-down) and a palette of 256
// red, green, blue entries after the marker byte 12;
Result Encode8(const uint8_t* indices, int width, int height, const std::array<uint8_t, 768>& palette,
               std::vector<uint8_t>& out);
// grey levels in one plane without a palette, when every pixel is an opaque grey;
Result EncodeGrey(const uint32_t* pixels, int width, int height, std::vector<uint8_t>& out);
// a layout of at most 16 colours with its version and header colours, when every pixel
// is one of the colours that layout reads as (LayoutColours).
Result EncodeFewColours(const uint32_t* pixels, int width, int height, const PcxLayout& layout,
                        std::vector<uint8_t>& out);

// The default 16-colour palette of version 3 files (6-bit red, green, blue).
extern const std::array<std::array<uint8_t, 3>, 16> kDefaultPalette;

}  // namespace Pcx
