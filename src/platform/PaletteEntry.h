#pragma once
// One entry of an 8-bit palette: red, green, blue and a fourth byte of flags (as the
// simulator's palettes and the 3D system's palette store them).

#include <array>
#include <cstdint>

struct PaletteEntry {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t flags = 0;
    bool operator==(const PaletteEntry&) const = default;
};

using Palette256 = std::array<PaletteEntry, 256>;
