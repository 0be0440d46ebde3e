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

// The kind of an entry of the editor's palette. The byte is kept as read: a value
// beyond the three known kinds survives a load and a save unchanged.
enum TTipoCor : uint8_t { tcNormal, tcBrilho, tcTransp };

// One entry of the editor's palette; on disk five bytes: red, green, blue, alpha
// (255 opaque), kind.
struct TEntradaCorP {
    uint8_t R = 0, G = 0, B = 0, A = 255;
    TTipoCor Tipo = tcNormal;
    bool operator==(const TEntradaCorP&) const = default;
};
