#include "editor/engine/Eg_templ.h"

#include "platform/ByteIO.h"
#include "textures/Eg_comv.h"

#include <gtest/gtest.h>

namespace {

// Version 100 indices are the simulator's texture colours; the template loads opaque.
TEST(TemplateSimulador, Version100ReadsThroughTheSimulatorPalette)
{
    TEdComVersao comv;
    ByteWriter b;
    b.bytes("100LVTTEMPLATE ", 15);
    b.i32(22), b.i32(11), b.i32(2);
    const uint8_t indices[20] = {0, 1, 10, 15, 18, 21, 24, 28, 127, 128, 255, 3, 4, 5, 6, 7, 8, 9, 100, 126};
    b.bytes(indices, sizeof indices);
    b.i32(48);
    for (int32_t v : {32, 1, 1, 16, 0, 0, 10, 2, 0, 0, 10, 2})
        b.i32(v);
    TEdTemplate t;
    t.Paleta = PaletaTemplate(comv.WindowsPalette);
    Plane32 cor;
    Plane8 alfa;
    Region r;
    ASSERT_EQ(t.LerDe(b.buffer(), cor, alfa, r), 0) << t.Motivo;
    ASSERT_EQ(cor.Width(), 10);
    ASSERT_EQ(cor.Height(), 2);
    for (int i = 0; i < 20; ++i) {
        const int32_t x = i % 10, y = i / 10;
        const uint8_t k = indices[i];
        const uint32_t esperado =
            k < 128 ? uint32_t(comv.WindowsPalette[k].red) << 16 | uint32_t(comv.WindowsPalette[k].green) << 8 |
                          comv.WindowsPalette[k].blue
                    : 0u;
        EXPECT_EQ(cor.Row(y)[x], esperado) << int(k);
        EXPECT_EQ(alfa.Row(y)[x], 255);
    }
    EXPECT_EQ(*r, QRegion(0, 0, 10, 2));
}

}  // namespace
