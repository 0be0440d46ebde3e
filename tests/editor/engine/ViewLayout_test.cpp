#include "editor/engine/ViewLayout.h"

#include <gtest/gtest.h>

namespace {

ViewLayout At(int32_t passo, int32_t w, int32_t h, int32_t cw, int32_t ch)
{
    ViewLayout v;
    v.LarguraDesenho = w, v.AlturaDesenho = h;
    v.LarguraCliente = cw, v.AlturaCliente = ch;
    v.FixaFatorZoom(passo);
    v.Recalcula();
    return v;
}

TEST(ViewLayout, ZoomStepsScaleAndFlags)
{
    struct Row {
        int32_t passo;
        float escala;
        bool in, out, actual;
        uint8_t inteiro;
    };
    const Row rows[] = {
        {-8, 0.1f, true, false, true, 1}, {-5, 0.4f, true, true, true, 1}, {0, 0.9f, true, true, true, 1},
        {1, 1.0f, true, true, false, 1},  {4, 4.0f, true, true, true, 4},  {15, 15.0f, false, true, true, 15},
    };
    for (const Row& r : rows) {
        ViewLayout v;
        v.FatorZoom = 3;  // start elsewhere so every row is a change
        v.ConverteZoom();
        ASSERT_TRUE(v.FixaFatorZoom(r.passo)) << r.passo;
        EXPECT_EQ(v.Escala, r.escala) << r.passo;
        EXPECT_EQ(v.PodeZoomIn, r.in) << r.passo;
        EXPECT_EQ(v.PodeZoomOut, r.out) << r.passo;
        EXPECT_EQ(v.PodeActualSize, r.actual) << r.passo;
        EXPECT_EQ(v.ZoomInteiro, r.inteiro) << r.passo;
    }
}

TEST(ViewLayout, OutOfRangeAndRepeatedStepsAreIgnored)
{
    ViewLayout v;
    EXPECT_FALSE(v.FixaFatorZoom(-9));
    EXPECT_FALSE(v.FixaFatorZoom(16));
    EXPECT_EQ(v.FatorZoom, 1);
    EXPECT_FALSE(v.FixaFatorZoom(1));  // the same enlarging step again
    ASSERT_TRUE(v.FixaFatorZoom(-3));
    EXPECT_TRUE(v.FixaFatorZoom(-3));  // a shrinking step never equals its scale: laid out again
    // The increments stop at the ends.
    v.FixaFatorZoom(15);
    EXPECT_FALSE(v.IncFatorZoom());
    v.FixaFatorZoom(-8);
    EXPECT_FALSE(v.DecFatorZoom());
    EXPECT_EQ(v.FatorZoom, -8);
}

TEST(ViewLayout, MousePositionToDrawing)
{
    ViewLayout v;
    v.PosicaoDesenho = {30, 40};
    v.FixaFatorZoom(4);
    EXPECT_EQ(v.ParaDesenho(10, 3).X, 2 + 30);
    EXPECT_EQ(v.ParaDesenho(10, 3).Y, 0 + 40);
    v.FixaFatorZoom(-5);  // 0.4f
    EXPECT_EQ(v.ParaDesenho(5, 0).X, 12 + 30);  // Round(12.4999998)
    EXPECT_EQ(v.ParaDesenho(3, 0).X, 7 + 30);   // 3 / 0.4f is 7.4999999, not 7.5
    EXPECT_EQ(v.ParaDesenho(2, 0).X, 5 + 30);
}

TEST(ViewLayout, SmallerDrawingIsCentredWithNoScroll)
{
    ViewLayout v = At(2, 100, 50, 500, 400);
    EXPECT_EQ(v.TamanhoDesenho.X, 200);
    EXPECT_EQ(v.PosicaoBarras.X, 0);
    EXPECT_EQ(v.PosicaoBarras.Y, 0);
    EXPECT_EQ(v.PosicaoDesenho.X, 0);
    EXPECT_EQ(v.PosicaoImagem.X, (500 - 200) / 2);
    EXPECT_EQ(v.PosicaoImagem.Y, (400 - 100) / 2);
    // A scroll position asked for where the drawing fits goes back to 0.
    v.PosicaoBarras = {50, 50};
    v.AjustaPosicaoDesenho(true, true);
    EXPECT_EQ(v.PosicaoBarras.X, 0);
    EXPECT_EQ(v.PosicaoDesenho.Y, 0);
    // At actual size the image is the drawing itself.
    ViewLayout a = At(1, 100, 50, 500, 400);
    EXPECT_EQ(a.TamanhoImagem.X, 100);
    EXPECT_EQ(a.PosicaoImagem.X, 200);
}

TEST(ViewLayout, FarRightAtStep3KeepsOneSpareStep)
{
    ViewLayout v = At(3, 100, 100, 200, 200);
    EXPECT_EQ(v.TamanhoDesenho.X, 300);
    EXPECT_EQ(v.FaixaBarras.X, 303);
    v.PosicaoBarras.X = 10000;  // dragged fully right
    v.AjustaPosicaoDesenho(true, false);
    EXPECT_EQ(v.PosicaoBarras.X, 300 - 200 + 3);
    EXPECT_EQ(v.PosicaoDesenho.X, 34);  // Round(103 / 3)
    v.CalculaTamanhoImagem();
    v.CalculaAreaComZoom();
    EXPECT_EQ(v.AreaComZoom.X, 200 / 3 + 1);
    EXPECT_EQ(v.TamanhoImagem.X, 67 * 3 + 1);
    // The last drawing column is shown, and what lies beyond it is not read.
    EXPECT_GE(v.PosicaoDesenho.X + v.AreaComZoom.X, 100);
    EXPECT_EQ(v.AreaFonte().Right, 100);
    EXPECT_EQ(v.AreaFonte().Left, 34);
    // At actual size the range keeps its spare pixel but the position stops at the edge.
    ViewLayout a = At(1, 300, 100, 200, 200);
    a.PosicaoBarras.X = 10000;
    a.AjustaPosicaoDesenho(true, false);
    EXPECT_EQ(a.PosicaoBarras.X, 100);
    EXPECT_EQ(a.FaixaBarras.X, 301);
}

TEST(ViewLayout, ShrunkViewShowsWholeColumns)
{
    ViewLayout v = At(-4, 1000, 800, 300, 200);  // 0.5: 500 x 400 in a 300 x 200 client
    EXPECT_EQ(v.TamanhoDesenho.X, 500);
    EXPECT_EQ(v.AreaComZoom.X, 600 + 1);
    EXPECT_EQ(v.AreaComZoom.Y, 400 + 1);
    EXPECT_EQ(v.TamanhoImagem.X, RoundHalfEven(601 * 0.5) + 1);
    EXPECT_EQ(v.PosicaoImagem.X, 0);
}

TEST(ViewLayout, GridOnlyWhereAPixelIsTwoWide)
{
    for (int32_t passo = ViewLayout::kPassoMinimo; passo <= ViewLayout::kPassoMaximo; ++passo) {
        EXPECT_EQ(ViewLayout::MostraGrade(passo, true), passo >= 2) << passo;
        EXPECT_FALSE(ViewLayout::MostraGrade(passo, false)) << passo;
    }
}

}  // namespace
