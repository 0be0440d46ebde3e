#pragma once
// The simulator's fixed 8-bit palettes: the 128 texture colours, and `palheta_aviao`,
// the 256-entry aircraft palette through which raw 8-bit textures are read and from
// which the 3D view's 8-bit palette is made. The tables are constants, available from
// start-up; TEdComVersao keeps the editor's view of them.

#include "platform/PaletteEntry.h"

#include <array>
#include <cstdint>

// The 128 texture colours as 0xRRGGBB.
extern const std::array<uint32_t, 128> kTexturePaletteRgb;


// The aircraft palette: entries 0-127 the texture colours (entries 10, 15, 18, 21, 24
// and 28 with 1 added to each component), entries 128-255 zero.
extern const std::array<PaletteEntry, 256> palheta_aviao;

// The aircraft palette as 32-bit pixel words 0xFFRRGGBB (opaque), for 8-bit surfaces.
std::array<uint32_t, 256> AircraftPalettePixels();

class TEdComVersao {
public:
    TEdComVersao();
    // The 128 texture entries as red | green << 8 | blue << 16 | index << 24.
    std::array<uint32_t, 128> Entries;
    // The Windows palette of the texture entries: {red, green, blue, flags 0}.
    std::array<PaletteEntry, 128> WindowsPalette;
};

// The instance the paint editor window creates and frees.
extern TEdComVersao* EdComVersao;
