#include "editor/engine/Eg_ferra.h"

#include <gtest/gtest.h>

TEST(EdFerra, WidthsAreTakenOnlyInTheToolsRange)
{
    struct Caso {
        TFerramenta tool;
        int32_t value;
        bool taken;
    };
    const Caso casos[] = {
        {tfPencil, 0, false}, {tfPencil, 1, true},    {tfPencil, 32, true}, {tfBrush, 33, false},
        {tfFill, 0, true},    {tfFill, 255, true},    {tfFill, 256, false}, {tfSelecVarinha, 256, false},
        {tfSelecVarinha, 100, true}, {tfZoom, 5, false}, {tfText, 12, true},
    };
    for (const Caso& c : casos) {
        TEdFerramentas f;
        f.FixaTipo(c.tool);
        const int32_t antes = f.PegaLargura();
        EXPECT_EQ(f.FixaLargura(c.value), c.taken) << int(c.tool) << " " << c.value;
        EXPECT_EQ(f.PegaLargura(), c.taken ? c.value : antes) << int(c.tool) << " " << c.value;
        if (c.taken) {
            EXPECT_EQ(f.LarguraAtual, c.value);
        }
    }
}

TEST(EdFerra, SelectionSubToolsOutsideOneToThreeReadAsPlain)
{
    TEdFerramentas f;
    f.FixaTipo(tfSelecVarinha);  // its record starts with the wand's own tool value
    EXPECT_EQ(f.PegaSubTipo(), 1);
    EXPECT_EQ(f.SubTipoAtual, 1);
    f.FixaSubTipoSelec(3);
    EXPECT_EQ(f.PegaSubTipo(), 3);
    f.FixaTipo(tfSelecPoly);
    EXPECT_EQ(f.PegaSubTipo(), 3);
}

TEST(EdFerra, SettingsRoundTripAndTolerancesAreHeld)
{
    TEditorConfig c = DefaultEditorConfig();
    c.InfoFerramentas[kSlotWand] = {tfSelecVarinha, 900};
    c.InfoFerramentas[kSlotFill] = {tfFill, -4};
    c.InfoFerramentas[kSlotBrush] = {tfBrush02, 7};
    c.InfoTexto.Tamanho = 14;
    TEdFerramentas f;
    f.CarregaConfig(c);
    EXPECT_EQ(f.Registros[krVarinha].Largura, 255);
    EXPECT_EQ(f.Registros[krFill].Largura, 0);
    EXPECT_EQ(f.PegaBrush(), &f.BmpBrush02);
    f.FixaTipo(tfText);
    EXPECT_EQ(f.PegaLargura(), 14);
    TEditorConfig back;
    f.SalvaConfig(back);
    EXPECT_EQ(back.InfoFerramentas[kSlotBrush], (TInfoFerramenta{tfBrush02, 7}));
    EXPECT_EQ(back.Ferramenta, tfText);
}

TEST(EdFerra, DefaultBrushesAreADiscAndASquare)
{
    TEdFerramentas f;
    // The disc leaves its box's corners white; the square fills them.
    EXPECT_EQ(f.BmpBrush01.Get(1, 1), 255);
    EXPECT_EQ(f.BmpBrush01.Get(16, 16), 0);
    EXPECT_EQ(f.BmpBrush02.Get(1, 1), 0);
    EXPECT_EQ(f.BmpBrush02.Get(30, 30), 0);
    EXPECT_EQ(f.BmpBrush02.Get(31, 31), 255);
    EXPECT_EQ(f.BmpBrush01.Get(0, 16), 255);
}
