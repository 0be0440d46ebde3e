#pragma once
// Colour reduction to at most N colours: an octree quantiser (Gervautz-Purgathofer,
// with the tree kept within N leaves while pixels are added), then every pixel mapped
// to its nearest palette colour (squared red, green, blue distance, the lower index
// on a tie), without dithering.
//
// A picture with no more than N distinct colours is reproduced exactly. The palette
// is compact: every entry is used by some pixel, so its size is the number of
// distinct indices in the result.

#include <cstddef>
#include <cstdint>
#include <vector>

struct ColourReduction {
    // Entries as 32-bit pixel words 0x00RRGGBB (blue in the low byte, alpha 0).
    std::vector<uint32_t> palette;
    // One index per pixel, rows top-down, width indices per row.
    std::vector<uint8_t> indices;
};

// Reduces width x height 32-bit pixels (rows `pitch` pixels apart; alpha ignored) to at
// most maxColours colours (1..256).
ColourReduction ReduceColors(const uint32_t* pixels, int width, int height, size_t pitch, int maxColours);

// Index of the palette entry nearest to a colour (the lower index on a tie).
int NearestColour(const std::vector<uint32_t>& palette, uint32_t colour);
