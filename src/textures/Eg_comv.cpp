/*
 * Builds the simulator's fixed 8-bit palettes from the 128 texture colours. `palheta_aviao` is
 * computed once at start-up from `kTexturePaletteRgb` by `MakeAircraftPalette`.
 * `AircraftPalettePixels` repacks it as 32-bit words, and the `TEdComVersao` constructor fills the
 * editor's two 128-entry views from the same table. `EdComVersao` starts null.
 */
#include "textures/Eg_comv.h"

namespace {

std::array<PaletteEntry, 256> MakeAircraftPalette()
{
    // Value-initialised, so entries 128-255 and every flags byte stay zero.
    std::array<PaletteEntry, 256> p{};
    for (int i = 0; i < 128; ++i) {
        const uint32_t c = kTexturePaletteRgb[i];
        p[i] = {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c), 0};
    }
    // None of these entries holds 0xFF, so the increments cannot wrap. Afterwards these six
    // entries equal entries 122 to 127; for example, entry 10 goes from 0x505050 to 0x515151, like
    // entry 122.
    for (int i : {10, 15, 18, 21, 24, 28}) {
        ++p[i].red;
        ++p[i].green;
        ++p[i].blue;
    }
    return p;
}

}  // namespace

const std::array<uint32_t, 128> kTexturePaletteRgb = {
    0x000000, 0x080808, 0x101010, 0x181818, 0x202020, 0x282828, 0x303030, 0x383838,
    0x414141, 0x494949, 0x505050, 0x595959, 0x616161, 0x696969, 0x717171, 0x787878,
    0x828282, 0x8A8A8A, 0x919191, 0x9A9A9A, 0xA2A2A2, 0xA9A9A9, 0xB2B2B2, 0xBABABA,
    0xC2C2C2, 0xCBCBCB, 0xD3D3D3, 0xDBDBDB, 0xE2E2E2, 0xEBEBEB, 0xF7F7F7, 0xFFFFFF,
    0x150505, 0x2A0A0A, 0x3F0F0F, 0x541414, 0x691919, 0x7E1E1E, 0x932323, 0xA82828,
    0xBD2D2D, 0xD23232, 0xE73737, 0xFC3C3C, 0x051505, 0x0A2A0A, 0x0F3F0F, 0x145414,
    0x196919, 0x1E7E1E, 0x239323, 0x28A828, 0x2DBD2D, 0x32D232, 0x37E737, 0x3CFC3C,
    0x000717, 0x000F28, 0x00173A, 0x002854, 0x004068, 0x00477A, 0x00578F, 0x00639C,
    0x0070B3, 0x0080C7, 0x008FD7, 0x0099E6, 0x1C0E00, 0x381C00, 0x542A00, 0x703800,
    0x8C4600, 0xA85400, 0xC46200, 0xE07000, 0xFC7E00, 0x1C1C00, 0x383800, 0x545400,
    0x707000, 0x8C8C00, 0xA8A800, 0xC4C400, 0xE0E000, 0xFCFC00, 0x191510, 0x322A20,
    0x4B3F30, 0x645440, 0x7D6950, 0x967E60, 0xAF9370, 0xC8A880, 0xE1BD90, 0x1C0B07,
    0x38160E, 0x542115, 0x702C1C, 0x8C3723, 0xA8422A, 0xC44D31, 0xE05838, 0xFC633F,
    0x111609, 0x222C12, 0x33421B, 0x445824, 0x556E2D, 0x668436, 0x779A3F, 0x88B048,
    0x99C651, 0x003A68, 0x005770, 0x2B7080, 0xFF0000, 0x40FF40, 0x0000C0, 0x006969,
    0xFF8000, 0xFFFF00, 0x515151, 0x797979, 0x929292, 0xAAAAAA, 0xC3C3C3, 0xE3E3E3,
};

// Defined after `kTexturePaletteRgb` in this file, so the table is filled before
// `MakeAircraftPalette` reads it.
const std::array<PaletteEntry, 256> palheta_aviao = MakeAircraftPalette();

TEdComVersao* EdComVersao = nullptr;

std::array<uint32_t, 256> AircraftPalettePixels()
{
    std::array<uint32_t, 256> out{};
    for (int i = 0; i < 256; ++i) {
        const PaletteEntry& e = palheta_aviao[i];
        // Alpha is forced to 0xFF, so entries 128-255 become opaque black, 0xFF000000.
        out[i] = 0xFF000000u | (static_cast<uint32_t>(e.red) << 16) | (static_cast<uint32_t>(e.green) << 8) | e.blue;
    }
    return out;
}

TEdComVersao::TEdComVersao()
{
    for (int i = 0; i < 128; ++i) {
        const uint32_t c = kTexturePaletteRgb[i];
        const uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
        // Red goes in the low byte and the index in the top byte; for example, index 31 (0xFFFFFF)
        // gives 0x1FFFFFFF.
        Entries[i] = r | (g << 8) | (b << 16) | (static_cast<uint32_t>(i) << 24);
        WindowsPalette[i] = {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), 0};
    }
}
