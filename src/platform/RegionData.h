#pragma once
// Regions as sets of pixels, and the region data block that stores them.
//
// A region is a QRegion; where "no region" and "an empty region" must differ (a selection
// that was never made, and one that an intersection emptied), it is held as
// std::optional<QRegion>. Boxes here have exclusive right and bottom edges (RasterRect).
//
// The region data block, little-endian, all fields 32-bit signed or unsigned:
//   header (32 bytes): header size 32, type 1 (rectangles), rectangle count n,
//                      byte size of the rectangles (16 n), bounding box (l, t, r, b)
//   n rectangles (16 bytes each): left, top, right, bottom, right and bottom exclusive
// The rectangles are written in y-x bands: sorted by top, then by left; rectangles of
// one band share their top and bottom, touch no neighbour of their band, and two
// stacked bands of the same spans are one band.

#include "platform/Raster.h"
#include "platform/Result.h"

#include <QRegion>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

using Region = std::optional<QRegion>;

// Coordinates a region may hold: |c| below 2^27.
constexpr int32_t kRegionCoordLimit = (1 << 27) - 1;
constexpr uint32_t kRegionHeaderSize = 32;

RasterRect RegionBox(const QRegion& r);                // (0, 0, 0, 0) when empty
RasterRect RegionBox(const Region& r);                 // likewise for none
std::vector<RasterRect> RegionRects(const QRegion& r);  // in y-x bands
QRect ToQRect(const RasterRect& r);
RasterRect FromQRect(const QRect& r);

// The region data block of r (an empty region writes n = 0 and the box (0, 0, 0, 0)).
std::vector<uint8_t> WriteRegionData(const QRegion& r);
// Writes a block of the rectangles as given, with the box given (the wand's runs carry a
// box of their own).
std::vector<uint8_t> WriteRegionData(const std::vector<RasterRect>& rects, RasterRect box);

// Reads a block: the header must say 32 bytes and type 1; the rectangles the count
// names must lie inside the data (the count is checked in 64 bits; the byte size field
// may be 0, as some writers leave it, or at least 16 n and within the data); every
// rectangle must be normalised and within the coordinate limit. The stored bounding box
// is not trusted and not used. Empty rectangles are kept in `rects` (they count) but add
// no pixels. On failure `rects` is left empty and the reason given.
Result ReadRegionData(std::span<const uint8_t> data, std::vector<RasterRect>& rects);

// Builds the region of the union of the rectangles in one pass (any order, overlaps
// allowed; empty or reversed rectangles add nothing).
QRegion BuildRegion(std::vector<RasterRect> rects);

// Builds the region of the rectangles scaled and moved: each coordinate c becomes
//   RoundHalfEven(c x scale) + offset,
// edges rather than widths, so rectangles that shared an edge still share it; the
// results are clamped to the coordinate limit. Rectangles that scale to nothing drop out.
// grow adds 1 to every scaled right and bottom edge.
QRegion BuildRegionScaled(const std::vector<RasterRect>& rects, double scaleX, double scaleY, int32_t offsetX,
                          int32_t offsetY, bool grow = false);

// The runs of pixels with value `value` in the first `width` columns and `height` rows of
// a plane, row by row, left to right: {first, row, end, row + 1}. A run that reaches the
// last column ends at `width`. `box` grows with every run (pass it inverted to start).
template <typename T>
void ScanRuns(const RasterPlane<T>& p, T value, int32_t width, int32_t height, std::vector<RasterRect>& runs,
              RasterRect& box);
