#include "editor/engine/Eg_img.h"

#include "fixtures/PlaneFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

QRegion Box(int32_t l, int32_t t, int32_t r, int32_t b) { return QRegion(l, t, r - l, b - t); }

using fixtures::UniquePlane;

struct Img {
    TEdSelecao sel;
    TEdImagem img{sel};
    std::vector<std::string> mensagens;
    std::vector<int32_t> progresso;
    Img()
    {
        sel.OnMensagem = [this](const std::string& t) { mensagens.push_back(t); };
        img.OnProgresso = [this](int32_t p) { progresso.push_back(p); };
    }
};

TEST(Imagem, FlipsMirrorAndSmallPlanesStay)
{
    Img t;
    Plane32 p = UniquePlane<uint32_t>(3, 2);
    const Plane32 o = p;
    t.img.FlipHorizontal(p);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x)
            EXPECT_EQ(p.Row(y)[x], o.Row(y)[2 - x]);
    EXPECT_EQ(t.progresso, (std::vector<int32_t>{100})) << "a small plane is one step";
    t.img.FlipHorizontal(p);
    EXPECT_EQ(p, o);
    Plane8 a = UniquePlane<uint8_t>(4, 5);
    const Plane8 oa = a;
    t.img.FlipVertical(a);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(a.Row(y)[x], oa.Row(4 - y)[x]);
    // One pixel across the flip, or nothing at all: unchanged.
    Plane8 coluna = UniquePlane<uint8_t>(1, 6), linha = UniquePlane<uint8_t>(6, 1), vazio;
    const Plane8 oc = coluna, ol = linha;
    t.img.FlipHorizontal(coluna);
    t.img.FlipVertical(linha);
    t.img.FlipHorizontal(vazio);
    t.img.FlipVertical(vazio);
    EXPECT_EQ(coluna, oc);
    EXPECT_EQ(linha, ol);
    // No row limit: a strip of ten 2048-pixel textures.
    Plane32 faixa;
    ASSERT_TRUE(faixa.Create(20480, 2).ok);
    faixa.Row(1)[20479] = 0x123456;
    t.img.FlipHorizontal(faixa);
    EXPECT_EQ(faixa.Row(1)[0], 0x123456u);
}

TEST(Imagem, TurnByZeroGivesTheSamePixelsAndRegion)
{
    for (QRegion forma : {Box(3, 4, 10, 11), Box(3, 4, 10, 6).united(Box(3, 6, 5, 11))}) {
        Img t;
        Plane32 cor = UniquePlane<uint32_t>(7, 7);
        Plane8 alfa = UniquePlane<uint8_t>(7, 7);
        const Plane32 oc = cor;
        const Plane8 oa = alfa;
        Region r = forma;
        ASSERT_TRUE(t.img.RotationaBitmap(0, cor, cor, alfa, alfa, r, 0, 0).ok);
        ASSERT_TRUE(r);
        EXPECT_EQ(*r, forma);
        EXPECT_EQ(cor, oc);
        EXPECT_EQ(alfa, oa);
        EXPECT_EQ(t.progresso.back(), 100);
    }
}

TEST(Imagem, TurnByNinetySwapsTheBoxAndKeepsItsCentre)
{
    Img t;
    const Plane32 sc = UniquePlane<uint32_t>(10, 4);
    const Plane8 sa = UniquePlane<uint8_t>(10, 4);
    Plane32 dc;
    Plane8 da;
    Region r = Box(20, 30, 30, 34);
    ASSERT_TRUE(t.img.RotationaBitmap(90, sc, dc, sa, da, r, 0, 0).ok);
    EXPECT_EQ(*r, Box(23, 27, 27, 37));
    ASSERT_EQ(dc.Width(), 4);
    ASSERT_EQ(dc.Height(), 10);
    // Clockwise: the source's top row becomes the right column, top to bottom.
    for (int32_t x = 0; x < 10; ++x) {
        EXPECT_EQ(dc.Row(x)[3], sc.Row(0)[x]);
        EXPECT_EQ(da.Row(x)[0], sa.Row(3)[x]);
    }
    // A turn the other way and back gives the picture again.
    ASSERT_TRUE(t.img.RotationaBitmap(-90, dc, dc, da, da, r, 0, 0).ok);
    EXPECT_EQ(*r, Box(20, 30, 30, 34));
    EXPECT_EQ(dc, sc);
    EXPECT_EQ(da, sa);
}

// Whole quarter turns are copied, not sampled: the pixels, the alpha, the region and the
// answer are those of the general rotation, for odd and one-pixel sizes, regions of one
// rectangle or of many, over the whole plane or a part of it or beyond it, an alpha plane
// of the same size, a larger one or none, and turns into other planes or in place (twice:
// the second turn writes into the planes the first left).
TEST(Imagem, QuarterTurnsGiveTheGeneralRotationsPixelsAndRegion)
{
    struct Caso {
        const char* nome;
        int32_t w, h;
        QRegion regiao;  // over the source: (0, 0) at the box's top-left
        int32_t alfaW, alfaH;
    };
    const QRegion ele = Box(40, 30, 50, 60).united(Box(40, 50, 80, 60));
    const QRegion furada = Box(0, 0, 70, 67).subtracted(Box(20, 10, 30, 40)).subtracted(Box(50, 50, 51, 51));
    const std::vector<Caso> casos = {
        {"odd square", 7, 7, Box(3, 4, 10, 11), 7, 7},
        {"wide, over tiles", 130, 67, Box(100, 200, 230, 267), 130, 67},
        {"tall", 67, 130, Box(-5, -9, 62, 121), 67, 130},
        {"one row", 9, 1, Box(0, 0, 9, 1), 9, 1},
        {"one column", 1, 9, Box(2, 2, 3, 11), 1, 9},
        {"one pixel", 1, 1, Box(5, 5, 6, 6), 1, 1},
        {"no alpha", 65, 33, Box(0, 0, 65, 33), 0, 0},
        {"a larger alpha", 20, 10, Box(0, 0, 20, 10), 30, 12},
        {"an L of two rectangles", 40, 30, ele, 40, 30},
        {"holes", 70, 67, furada, 70, 67},
        {"a plane larger than the region", 90, 70, Box(10, 10, 50, 30), 90, 70},
        {"a region beyond the plane", 30, 20, Box(0, 0, 41, 25).subtracted(Box(0, 0, 3, 3)), 30, 20},
    };
    for (const Caso& c : casos) {
        for (int32_t graus : {90, 180, 270, -90, 0, 360, 450, -540}) {
            SCOPED_TRACE(std::string(c.nome) + ", " + std::to_string(graus) + " degrees");
            const Plane32 cor = UniquePlane<uint32_t>(c.w, c.h);
            Plane8 alfa = UniquePlane<uint8_t>(c.alfaW, c.alfaH);
            Img geral, quartos;
            geral.img.SoAmostragem = true;
            Plane32 gc = cor, qc = cor, outraCor;
            Plane8 ga = alfa, qa = alfa, outroAlfa;
            Region gr = c.regiao, qr = c.regiao;
            // In place, the way the floating selection turns; then once more.
            for (int vez = 0; vez < 2; ++vez) {
                const Result g = geral.img.RotationaBitmap(graus, gc, gc, ga, ga, gr, 0x123456, 9);
                const Result q = quartos.img.RotationaBitmap(graus, qc, qc, qa, qa, qr, 0x123456, 9);
                ASSERT_EQ(q.ok, g.ok) << q.error << " / " << g.error;
                ASSERT_TRUE(q.ok) << q.error;
                ASSERT_TRUE(qr && gr);
                EXPECT_EQ(*qr, *gr);
                EXPECT_TRUE(qc == gc);
                EXPECT_TRUE(qa == ga);
            }
            EXPECT_EQ(quartos.progresso.back(), 100);
            // Into other planes, the sources left as they were.
            Region r = c.regiao;
            ASSERT_TRUE(quartos.img.RotationaBitmap(graus, cor, outraCor, alfa, outroAlfa, r, 0x123456, 9).ok);
            Region rg = c.regiao;
            Plane32 gCor;
            Plane8 gAlfa;
            ASSERT_TRUE(geral.img.RotationaBitmap(graus, cor, gCor, alfa, gAlfa, rg, 0x123456, 9).ok);
            EXPECT_EQ(*r, *rg);
            EXPECT_TRUE(outraCor == gCor);
            EXPECT_TRUE(outroAlfa == gAlfa);
            EXPECT_TRUE(cor == UniquePlane<uint32_t>(c.w, c.h));
            EXPECT_TRUE(quartos.mensagens.empty());
        }
    }
}

TEST(Imagem, QuarterTurnsOfARegionTooComplexOrOutsideThePlaneChangeNothing)
{
    // A checkerboard of 634 x 634 pixels has more than 200,000 runs, turned or not; a
    // region wholly beyond the plane has no pixels to turn.
    std::vector<RasterRect> casas;
    for (int32_t y = 0; y < 634; ++y)
        for (int32_t x = y % 2; x < 634; x += 2)
            casas.push_back({x, y, x + 1, y + 1});
    const QRegion xadrez = BuildRegion(casas);
    const QRegion fora = Box(0, 0, 700, 700).subtracted(Box(0, 0, 640, 640));
    for (const QRegion& forma : {xadrez, fora}) {
        for (bool soAmostragem : {false, true}) {
            Img t;
            t.img.SoAmostragem = soAmostragem;
            Plane32 cor = UniquePlane<uint32_t>(634, 634);
            Plane8 alfa = UniquePlane<uint8_t>(634, 634);
            const Plane32 oc = cor;
            Region r = forma;
            const Result girou = t.img.RotationaBitmap(90, cor, cor, alfa, alfa, r, 0, 0);
            EXPECT_FALSE(girou.ok);
            EXPECT_EQ(*r, forma);
            EXPECT_TRUE(cor == oc);
            // The turn's result carries the words; nothing is shown on the way.
            if (forma == xadrez) {
                EXPECT_EQ(girou.error, TEdSelecao::kMensagemComplexa);
            }
            EXPECT_TRUE(t.mensagens.empty());
        }
    }
}

TEST(Imagem, TurnFillsWhatComesFromOutsideAndTakesAnEmptyAlpha)
{
    Img t;
    Plane32 cor;
    ASSERT_TRUE(cor.Create(20, 20).ok);
    cor.Fill(0x00FF00);
    Plane8 semAlfa;  // the Load Image window's pair has no alpha
    Plane8 da;
    Region r = Box(0, 0, 20, 20);
    ASSERT_TRUE(t.img.RotationaBitmap(45, cor, cor, semAlfa, da, r, 0xABCDEF, 77).ok);
    const RasterRect b = RegionBox(r);
    EXPECT_EQ(b.Width(), cor.Width());
    EXPECT_GT(b.Width(), 26);
    EXPECT_LT(b.Width(), 31);
    EXPECT_EQ(EixoRetangulo({b.Left, b.Top, b.Right, b.Bottom}), (TPoint{10, 10}));
    EXPECT_EQ(cor.Row(0)[0], 0xABCDEFu) << "a corner of the turned box lies outside the source";
    EXPECT_EQ(cor.Row(b.Height() / 2)[b.Width() / 2], 0x00FF00u);
    EXPECT_EQ(da.Row(b.Height() / 2)[b.Width() / 2], 77) << "no alpha pixels: the alpha fill";
}

// The floating planes' pens and brushes (the foreground and background colours and alpha)
// stay theirs whatever the angle: painting after a turn paints in the colours chosen.
TEST(Imagem, EveryTurnKeepsTheDestinationsPensAndBrushes)
{
    for (int32_t graus : {90, 45}) {
        SCOPED_TRACE(graus);
        Img t;
        Plane32 cor = UniquePlane<uint32_t>(24, 16);
        Plane8 alfa;
        ASSERT_TRUE(alfa.Create(24, 16).ok);
        cor.State = {0x00123456u, 7, PenMode::NotXor, 0x00ABCDEFu, BrushStyle::Clear};
        alfa.State = {200, 3, PenMode::Copy, 30, BrushStyle::Solid};
        const DrawState corAntes = cor.State, alfaAntes = alfa.State;
        Region r = Box(0, 0, 24, 16);
        ASSERT_TRUE(t.img.RotationaBitmap(graus, cor, cor, alfa, alfa, r, 0, 0).ok);
        EXPECT_EQ(cor.State, corAntes);
        EXPECT_EQ(alfa.State, alfaAntes);
    }
}

TEST(Imagem, NothingChangesWhenTheTurnedRegionIsRefused)
{
    // A checkerboard of 634 x 634 pixels has more than 200,000 runs.
    Img t;
    Plane32 cor = UniquePlane<uint32_t>(634, 634);
    Plane8 alfa = UniquePlane<uint8_t>(634, 634);
    std::vector<RasterRect> casas;
    for (int32_t y = 0; y < 634; ++y)
        for (int32_t x = y % 2; x < 634; x += 2)
            casas.push_back({x, y, x + 1, y + 1});
    const QRegion xadrez = BuildRegion(casas);
    Region r = xadrez;
    const Plane32 oc = cor;
    const Result girou = t.img.RotationaBitmap(0, cor, cor, alfa, alfa, r, 0, 0);
    EXPECT_FALSE(girou.ok);
    EXPECT_EQ(girou.error, TEdSelecao::kMensagemComplexa);
    EXPECT_EQ(*r, xadrez);
    EXPECT_EQ(cor, oc);
    EXPECT_TRUE(t.mensagens.empty());
    // No region: a defined no-op, nothing to tell.
    Region nenhuma;
    EXPECT_FALSE(t.img.RotationaBitmap(30, cor, cor, alfa, alfa, nenhuma, 0, 0).ok);
    EXPECT_FALSE(nenhuma);
    EXPECT_TRUE(t.mensagens.empty());
}

TEST(Imagem, PaletteFromAPicture)
{
    Img t;
    Plane32 uma;
    ASSERT_TRUE(uma.Create(300, 17).ok);
    uma.Fill(0x204060);  // red 0x20, green 0x40, blue 0x60
    std::vector<TEntradaCorP> p = t.img.MontaPalhetaPeloBitmap(uma, nullptr, 320, false);
    ASSERT_EQ(p.size(), 320u);
    EXPECT_EQ(p[0], (TEntradaCorP{0x20, 0x40, 0x60, 255, tcNormal}));
    EXPECT_EQ(p[1], (TEntradaCorP{0, 0, 0, 255, tcNormal})) << "the tail is black, opaque without alpha";
    EXPECT_EQ(p[319], p[1]);

    // Three colours in halves and quarters; the two most frequent (red, green) are kept,
    // then ordered by hue, the largest first.
    Plane32 tres;
    Plane8 alfa;
    ASSERT_TRUE(tres.Create(128, 128).ok);
    ASSERT_TRUE(alfa.Create(128, 128).ok);
    alfa.Fill(200);
    for (int32_t y = 0; y < 128; ++y)
        for (int32_t x = 0; x < 128; ++x)
            tres.Row(y)[x] = y < 64 ? 0xFF0000 : x < 64 ? 0x00FF00 : 0x0000FF;
    for (int32_t x = 0; x < 70; ++x)
        tres.Row(127)[x] = 0x00FF00;  // green now outnumbers blue
    p = t.img.MontaPalhetaPeloBitmap(tres, nullptr, 2, false);
    EXPECT_EQ(p, (std::vector<TEntradaCorP>{{0, 255, 0, 255, tcNormal}, {255, 0, 0, 255, tcNormal}}));
    p = t.img.MontaPalhetaPeloBitmap(tres, &alfa, 5, true);
    ASSERT_EQ(p.size(), 5u);
    EXPECT_EQ(p[0], (TEntradaCorP{0, 0, 255, 200, tcNormal})) << "blue, hue 240";
    EXPECT_EQ(p[2], (TEntradaCorP{255, 0, 0, 200, tcNormal}));
    EXPECT_EQ(p[3], (TEntradaCorP{0, 0, 0, 0, tcNormal})) << "with alpha the tail is transparent";
    EXPECT_EQ(t.progresso.back(), 100);
}

}  // namespace
