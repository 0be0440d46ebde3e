#include "textures/Eg_comv.h"

#include <gtest/gtest.h>

TEST(SimulatorPalettes, AircraftPaletteEntries)
{
    EXPECT_EQ(palheta_aviao[9], (PaletteEntry{0x49, 0x49, 0x49, 0}));
    EXPECT_EQ(palheta_aviao[10], (PaletteEntry{0x51, 0x51, 0x51, 0}));
    EXPECT_EQ(palheta_aviao[200], (PaletteEntry{0, 0, 0, 0}));
    // Entries 10, 15, 18, 21, 24 and 28 are moved by one onto entries 122 to 127.
    const int moved[6] = {10, 15, 18, 21, 24, 28};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(palheta_aviao[moved[k]], palheta_aviao[122 + k]) << moved[k];
        const uint32_t c = kTexturePaletteRgb[moved[k]];
        EXPECT_EQ(palheta_aviao[moved[k]].red, ((c >> 16) & 0xFF) + 1);
    }
    for (int i = 0; i < 128; ++i) {
        bool isMoved = false;
        for (int m : moved)
            isMoved |= m == i;
        if (isMoved)
            continue;
        const uint32_t c = kTexturePaletteRgb[i];
        EXPECT_EQ(palheta_aviao[i], (PaletteEntry{static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                                                  static_cast<uint8_t>(c), 0}))
            << i;
    }
    for (int i = 128; i < 256; ++i)
        EXPECT_EQ(palheta_aviao[i], (PaletteEntry{0, 0, 0, 0})) << i;
}

// A sample of the texture colours across the table's rows.
TEST(SimulatorPalettes, TextureColours)
{
    EXPECT_EQ(kTexturePaletteRgb[0], 0x000000u);
    EXPECT_EQ(kTexturePaletteRgb[31], 0xFFFFFFu);
    EXPECT_EQ(kTexturePaletteRgb[43], 0xFC3C3Cu);
    EXPECT_EQ(kTexturePaletteRgb[63], 0x00639Cu);
    EXPECT_EQ(kTexturePaletteRgb[94], 0xE1BD90u);
    EXPECT_EQ(kTexturePaletteRgb[116], 0xFF0000u);
    EXPECT_EQ(kTexturePaletteRgb[118], 0x0000C0u);
    EXPECT_EQ(kTexturePaletteRgb[127], 0xE3E3E3u);
    TEdComVersao v;
    EXPECT_EQ(v.Entries[1], 0x01080808u);
    EXPECT_EQ(v.Entries[116], 0x740000FFu);
    EXPECT_EQ(v.WindowsPalette[116], (PaletteEntry{0xFF, 0, 0, 0}));
    auto px = AircraftPalettePixels();
    EXPECT_EQ(px[116], 0xFFFF0000u);
    EXPECT_EQ(px[10], 0xFF515151u);
}
