/*
 * Tests the editor footer. MontaTextoRodape turns a set of values into text, with each part shown
 * or hidden by its own flag. Setting a value that is already there must not rebuild the label.
 * Progress hides the label and shows a bar in its place. The Footer fixture attaches a TEdRodape
 * to a panel and finds the label and the bar by their object names.
 */
#include "editor/ui/Eg_rodape.h"

#include <QLabel>
#include <QProgressBar>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

TEST(EdRodape, TextOfEachPart)
{
    struct Row {
        TEdRodapeValores v;
        const char* texto;
    };
    TEdRodapeValores p1;
    p1.MostrarP1 = true, p1.P1 = {12, 7};
    TEdRodapeValores neg = p1;
    // The sign takes one of the four padded digits, so -5 reads "-005".
    neg.P1 = {-5, 12345};
    TEdRodapeValores dim;
    dim.MostrarP1 = dim.MostrarP2 = dim.MostrarDimensao = true;
    dim.P1 = {10, 10}, dim.P2 = {40, 30};
    TEdRodapeValores largo = dim;
    // Dimensions come from the difference between the points: 20479 - (-20479) = 40958 and 5 -
    // (-10240) = 10245.
    largo.P1 = {-20479, 5}, largo.P2 = {20479, -10240};
    TEdRodapeValores cores;
    cores.MostrarCores = true, cores.R = 255, cores.A = 128;
    TEdRodapeValores alfa = cores;
    alfa.MostrarRGB = false;
    TEdRodapeValores rgb = cores;
    rgb.MostrarAlfa = false;
    TEdRodapeValores nenhum = cores;
    nenhum.MostrarRGB = nenhum.MostrarAlfa = false;
    TEdRodapeValores tudo = dim;
    tudo.MostrarCores = true, tudo.G = 9;
    TEdRodapeValores so2;
    // P1 stays at its default, so the width and height come out as P2's own coordinates, 3 and 4.
    so2.MostrarP2 = so2.MostrarDimensao = true, so2.P2 = {3, 4};
    const Row rows[] = {
        {p1, "(0012, 0007)"},
        {neg, "(-005, 12345)"},  // a coordinate past four digits is shown whole
        {dim, "(0010, 0010) - (0040, 0030)  W: 30  H: 20"},
        {cores, "R:255, G:0, B:0, A:128"},
        {alfa, "A:128"},
        {rgb, "R:255, G:0, B:0"},
        {nenhum, ""},
        {tudo, "(0010, 0010) - (0040, 0030)  W: 30  H: 20    R:0, G:9, B:0, A:0"},
        {so2, "(0003, 0004)  W: 3  H: 4"},
        {largo, "(-20479, 0005) - (20479, -10240)  W: 40958  H: 10245"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(MontaTextoRodape(r.v), r.texto);
}

// A footer on a panel 300 pixels wide.
struct Footer {
    QWidget painel;
    TEdRodape f;
    QLabel* label = nullptr;
    QProgressBar* bar = nullptr;
    Footer()
    {
        painel.resize(300, 20);
        f.SetPainel(&painel);
        // findChild returns null if SetPainel made no child with that name, which is why the tests
        // assert on these pointers.
        label = painel.findChild<QLabel*>("LbRodape");
        bar = painel.findChild<QProgressBar*>("PbRodape");
    }
};

TEST(EdRodape, LabelFollowsAndEqualValuesDoNothing)
{
    Footer t;
    TEdRodape& f = t.f;
    QLabel* label = t.label;
    ASSERT_NE(label, nullptr);
    f.SetMostrarP1(true);
    f.SetP1({12, 7});
    // Reconstrucoes counts label rebuilds; setting the same point and flag again must leave it
    // unchanged.
    const int32_t n = f.Reconstrucoes();
    f.SetP1({12, 7});
    f.SetMostrarP1(true);
    EXPECT_EQ(f.Reconstrucoes(), n);
    EXPECT_EQ(label->text(), "(0012, 0007)");
}

TEST(EdRodape, ProgressTakesTheLabelsPlace)
{
    Footer t;
    TEdRodape& f = t.f;
    QLabel* label = t.label;
    QProgressBar* bar = t.bar;
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(f.GetMostrarProgresso());
    f.IniciaProgresso(200);
    EXPECT_TRUE(f.GetMostrarProgresso());
    EXPECT_TRUE(label->isHidden());
    // The bar spans the 300-pixel panel less 4 pixels.
    EXPECT_EQ(bar->width(), 296);
    f.SobreProgresso(40);
    EXPECT_EQ(bar->value(), 40);
    f.SomarNaBarra(100);  // a second operation shares the bar
    f.SobreProgresso(40);
    // The 100 added with SomarNaBarra is an offset under the reported progress, so 100 + 40 gives
    // 140.
    EXPECT_EQ(bar->value(), 140);
    f.FinalizaProgresso();
    EXPECT_FALSE(f.GetMostrarProgresso());
    EXPECT_FALSE(label->isHidden());
}

}  // namespace
