#include "editor/engine/Eg_penas.h"

#include "editor/engine/EditorEngine.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace {

// Fonts need a GUI application; the offscreen platform serves.
void Aplicacao()
{
    static int argc = 1;
    static char nome[] = "penas";
    static char* argv[] = {nome, nullptr};
    if (!QGuiApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(argc, argv);
    }
}

using Pontos = std::set<std::pair<int32_t, int32_t>>;

// An engine over a w x h drawing whose pixels are a texture (no two neighbours alike),
// foreground red / alpha 200, background blue / alpha 30.
struct Motor {
    EditorEngine e;
    TGerenciaBitmaps& b = e.EdBmp;
    TEdPenas& p = e.EdPenas;
    Motor(int32_t w = 64, int32_t h = 64)
    {
        EXPECT_TRUE(b.BmpDesenho.Create(w, h));
        EXPECT_TRUE(b.BmpDesenhoAlfa.Create(w, h));
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                b.BmpDesenho.Row(y)[x] = uint32_t((x * 7 + y * 13) % 251) << 8 | 0x40;
                b.BmpDesenhoAlfa.Row(y)[x] = uint8_t((x * 5 + y * 3) % 97 + 100);
            }
        b.FixaCorFrente(0x0000FF);
        b.FixaCorFrenteA(RGBA(200, 200, 200, 0));
        b.FixaCorFundo(0xFF0000);
        b.FixaCorFundoA(RGBA(30, 30, 30, 0));
    }
    void Ferramenta(TFerramenta t, int32_t largura, TFerramenta sub = tfNulo)
    {
        e.EdFerra.FixaTipo(t);
        e.EdFerra.FixaLargura(largura);
        if (sub != tfNulo)
            e.EdFerra.FixaSubTipo(sub);
    }
};

// The pixels that differ between two planes.
template <typename T>
Pontos Mudados(const RasterPlane<T>& antes, const RasterPlane<T>& depois)
{
    Pontos r;
    for (int32_t y = 0; y < antes.Height(); ++y)
        for (int32_t x = 0; x < antes.Width(); ++x)
            if (antes.Get(x, y) != depois.Get(x, y))
                r.insert({x, y});
    return r;
}

Pontos Bloco(int32_t l, int32_t t, int32_t r, int32_t b)
{
    Pontos s;
    for (int32_t y = t; y < b; ++y)
        for (int32_t x = l; x < r; ++x)
            s.insert({x, y});
    return s;
}

TEST(Penas, PencilDotsOnBothPlanesWhateverLiesUnder)
{
    // The disc of width 5: rows of 3, 5, 5, 5, 3 pixels centred on the click.
    Pontos disco5 = Bloco(8, 9, 13, 12);
    for (const auto& q : Bloco(9, 8, 12, 9))
        disco5.insert(q);
    for (const auto& q : Bloco(9, 12, 12, 13))
        disco5.insert(q);
    const struct {
        int32_t w;
        Pontos esperado;
    } casos[] = {
        {1, {{10, 10}}},
        {2, Bloco(9, 9, 11, 11)},  // the 2 x 2 block to the upper left
        {3, Bloco(9, 9, 12, 12)},
        {5, disco5},
    };
    for (const auto& c : casos) {
        Motor m;
        m.Ferramenta(tfPencil, c.w);
        const Plane32 cor = m.b.BmpDesenho;
        const Plane8 alfa = m.b.BmpDesenhoAlfa;
        m.p.Desenha(tbDesenho, {10, 10}, {10, 10}, {});
        EXPECT_EQ(Mudados(cor, m.b.BmpDesenho), c.esperado) << "width " << c.w;
        EXPECT_EQ(Mudados(alfa, m.b.BmpDesenhoAlfa), c.esperado) << "width " << c.w;
        for (const auto& [x, y] : c.esperado) {
            EXPECT_EQ(m.b.BmpDesenho.Get(x, y), 0xFF0000u);
            EXPECT_EQ(m.b.BmpDesenhoAlfa.Get(x, y), 200);
        }
    }
}

TEST(Penas, LineFromAPointToItselfDrawsNothingThePencilADot)
{
    const struct {
        TFerramenta t;
        size_t pixels;
    } casos[] = {{tfLine, 0}, {tfPencil, 1}};
    for (const auto& c : casos) {
        Motor m;
        m.Ferramenta(c.t, 1, c.t == tfLine ? tfLine : tfNulo);
        const Plane32 antes = m.b.BmpDesenho;
        m.p.Desenha(tbDesenho, {20, 20}, {20, 20}, {true, false, true});
        EXPECT_EQ(Mudados(antes, m.b.BmpDesenho).size(), c.pixels);
    }
    // A line leaves out its last point.
    Motor m;
    m.Ferramenta(tfLine, 1, tfLine);
    const Plane32 antes = m.b.BmpDesenho;
    m.p.Desenha(tbDesenho, {5, 5}, {9, 5}, {true, false, true});
    EXPECT_EQ(Mudados(antes, m.b.BmpDesenho), Bloco(5, 5, 9, 6));
}

TEST(Penas, QuarterArcFromTheBottomPointToTheRightPoint)
{
    Motor m;
    m.Ferramenta(tfLine, 1, tfArc);
    const Plane8 antes = m.b.BmpDesenhoAlfa;
    m.p.Desenha(tbDesenho, {10, 10}, {20, 30}, {false, true, true});
    const Pontos arco = Mudados(antes, m.b.BmpDesenhoAlfa);
    ASSERT_FALSE(arco.empty());
    bool inferior = false, direito = false;
    for (const auto& [x, y] : arco) {
        // Only the quarter below and right of the centre, inside the rectangle P-Q; the
        // end point one row above the centre lets the last pixels reach that row.
        EXPECT_GE(x, 10);
        EXPECT_GE(y, x >= 19 ? 9 : 10);
        EXPECT_LE(x, 21);
        EXPECT_LE(y, 31);
        inferior |= y >= 29 && x <= 12;
        direito |= x >= 19 && y <= 12;
    }
    EXPECT_TRUE(inferior);
    EXPECT_TRUE(direito);
    // The middle of the quarter lies on the ellipse, not at the centre.
    EXPECT_EQ(arco.count({10, 10}), 0u);
}

TEST(Penas, ShapesFillAsTheirSubToolSaysAndGiveTheBrushBack)
{
    const struct {
        TFerramenta t, sub;
        uint32_t dentro;  // the inside after the shape; 0 for untouched
    } casos[] = {
        {tfRect, tfRect, 0},           {tfRect, tfRectFB, 0x0000FF},     {tfRect, tfRectF, 0xFF0000},
        {tfEllipse, tfEllipse, 0},     {tfEllipse, tfEllipseFB, 0x0000FF}, {tfEllipse, tfEllipseF, 0xFF0000},
        {tfRound, tfRoundFB, 0x0000FF}, {tfRound, tfRoundF, 0xFF0000},
    };
    for (const auto& c : casos) {
        Motor m;
        m.Ferramenta(c.t, 1, c.sub);
        const Plane32 antes = m.b.BmpDesenho;
        const DrawState estado = m.b.BmpDesenho.State;
        m.p.Desenha(tbDesenho, {10, 10}, {30, 20}, {true, false, true});
        EXPECT_EQ(m.b.BmpDesenho.Get(20, 15), c.dentro ? c.dentro : antes.Get(20, 15)) << int(c.sub);
        // The box takes in the second point, and nothing beyond it.
        const Pontos mud = Mudados(antes, m.b.BmpDesenho);
        for (const auto& [x, y] : mud) {
            EXPECT_TRUE(x >= 10 && x <= 30 && y >= 10 && y <= 20) << x << "," << y;
        }
        if (c.t == tfRect) {
            EXPECT_EQ(m.b.BmpDesenho.Get(30, 20), 0xFF0000u);
        }
        EXPECT_EQ(m.b.BmpDesenho.State, estado);
    }
}

TEST(Penas, ReplaceUnderADabAndOverAWholePlane)
{
    // On the colour plane only exact foreground colours change; on the alpha plane only the
    // foreground alpha; the rest, and everything outside the plane, is left.
    Motor m(16, 16);
    m.b.BmpDesenho.Fill(0x112233);
    m.b.BmpDesenhoAlfa.Fill(77);
    for (int32_t x = 0; x < 16; x += 2) {
        for (int32_t y = 0; y < 16; ++y) {
            m.b.BmpDesenho.Row(y)[x] = 0xFF0000;  // red as a pixel: the foreground
            m.b.BmpDesenhoAlfa.Row(y)[x] = 200;
        }
    }
    const Plane32 cor = m.b.BmpDesenho;
    const Plane8 alfa = m.b.BmpDesenhoAlfa;
    m.Ferramenta(tfEraser, 1, tfEraserSelec);
    m.p.Desenha(tbDesenho, {0, 0}, {0, 0}, {});
    EXPECT_EQ(Mudados(cor, m.b.BmpDesenho), (Pontos{{0, 0}}));
    EXPECT_EQ(m.b.BmpDesenho.Get(0, 0), 0x0000FFu);
    EXPECT_EQ(m.b.BmpDesenhoAlfa.Get(0, 0), 30);
    m.Ferramenta(tfEraser, 3, tfEraserSelec);
    m.p.Desenha(tbDesenho, {4, 4}, {4, 8}, {});
    Pontos esperado{{0, 0}};
    for (const auto& q : Mudados(cor, m.b.BmpDesenho))
        EXPECT_EQ(q.first % 2, 0);
    EXPECT_GT(Mudados(cor, m.b.BmpDesenho).size(), 4u);
    EXPECT_EQ(Mudados(cor, m.b.BmpDesenho), Mudados(alfa, m.b.BmpDesenhoAlfa));

    for (int plano = 0; plano < 2; ++plano) {
        Motor t(16, 16);
        t.b.BmpDesenho = cor;
        t.b.BmpDesenhoAlfa = alfa;
        if (plano == 0)
            t.p.TrocaCoresBitmap(t.b.BmpDesenho);
        else
            t.p.TrocaCoresBitmap(t.b.BmpDesenhoAlfa);
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x) {
                if (plano == 0)
                    EXPECT_EQ(t.b.BmpDesenho.Get(x, y), x % 2 ? 0x112233u : 0x0000FFu);
                else
                    EXPECT_EQ(t.b.BmpDesenhoAlfa.Get(x, y), x % 2 ? 77 : 30);
            }
    }
    // Foreground equal to background: nothing changes.
    Motor igual(16, 16);
    igual.b.BmpDesenho = cor;
    igual.b.FixaCorFundo(0x0000FF);
    igual.p.TrocaCoresBitmap(igual.b.BmpDesenho);
    EXPECT_EQ(igual.b.BmpDesenho, cor);
}

TEST(Penas, SprayDabsTakeTheirCountFromTheRandomSource)
{
    const struct {
        int32_t w;
        int chamadas;
    } casos[] = {{1, 0}, {2, 6}, {3, 12}, {8, 2 * (8 * 8 / 5 + 1)}, {32, 2 * (32 * 32 / 5 + 1)}};
    for (const auto& c : casos) {
        Motor m;
        m.Ferramenta(tfSpray, c.w);
        int chamadas = 0;
        int32_t proximo = 0;
        m.p.Aleatorio = [&](int32_t n) {
            ++chamadas;
            return proximo++ % n;
        };
        const Plane32 antes = m.b.BmpDesenho;
        const Plane8 antesAlfa = m.b.BmpDesenhoAlfa;
        m.p.Desenha(tbDesenho, {32, 32}, {32, 32}, {});
        // One draw of the dots serves both channels.
        EXPECT_EQ(chamadas, c.chamadas) << "width " << c.w;
        EXPECT_EQ(Mudados(antes, m.b.BmpDesenho), Mudados(antesAlfa, m.b.BmpDesenhoAlfa));
        for (const auto& [x, y] : Mudados(antes, m.b.BmpDesenho)) {
            EXPECT_LE(std::abs(x - 32), c.w / 2);
            EXPECT_LE(std::abs(y - 32), c.w / 2);
        }
    }
    // The elliptic clip: a corner of the dab's box is never painted, its centre is.
    const struct {
        int32_t valor;
        size_t pixels;
    } clip[] = {{0, 0}, {4, 1}};
    for (const auto& c : clip) {
        Motor m;
        m.Ferramenta(tfSpray, 8);
        m.p.Aleatorio = [&](int32_t) { return c.valor; };
        const Plane32 antes = m.b.BmpDesenho;
        m.p.Desenha(tbDesenho, {32, 32}, {32, 32}, {true, false, true});
        EXPECT_EQ(Mudados(antes, m.b.BmpDesenho).size(), c.pixels);
    }
}

TEST(Penas, BrushStampsTheScaledPattern)
{
    Motor m(80, 80);
    m.e.EdFerra.Registros[krBrush].SubTipo = tfBrush01;  // the round pattern
    for (int32_t w : {32, 16}) {
        m.Ferramenta(tfBrush, w);
        m.b.BmpDesenho.Fill(0);
        const Plane32 antes = m.b.BmpDesenho;
        m.p.Desenha(tbDesenho, {40, 40}, {40, 40}, {true, false, true});
        const Pontos mud = Mudados(antes, m.b.BmpDesenho);
        EXPECT_TRUE(mud.count({40, 40}));
        EXPECT_FALSE(mud.count({40 - w / 2, 40 - w / 2}));
        for (const auto& [x, y] : mud) {
            EXPECT_GE(x, 40 - w / 2);
            EXPECT_LT(x, 40 - w / 2 + w);
        }
        // A disc: about pi / 4 of the box.
        EXPECT_NEAR(double(mud.size()) / (w * w), 0.7, 0.1) << w;
    }
    // The pattern changed where it lies (another brush file read into it): the next stamp
    // at the same width follows it, black painting, white not.
    for (const uint8_t v : {uint8_t(0), uint8_t(255)}) {
        m.e.EdFerra.BmpBrush01.Fill(v);
        m.b.BmpDesenho.Fill(0);
        const Plane32 antes = m.b.BmpDesenho;
        m.p.Desenha(tbDesenho, {40, 40}, {40, 40}, {true, false, true});
        EXPECT_EQ(Mudados(antes, m.b.BmpDesenho).size(), v == 0 ? size_t(16 * 16) : size_t(0)) << int(v);
    }
    // No pattern (a sub-tool without one): nothing.
    m.e.EdFerra.Registros[krBrush].SubTipo = tfNulo;
    const Plane32 antes = m.b.BmpDesenho;
    m.p.Desenha(tbDesenho, {10, 10}, {10, 10}, {true, false, true});
    EXPECT_EQ(m.b.BmpDesenho, antes);
}

// A stamp whose mask cannot be had draws nothing, on either plane: the brush after a
// smaller one, and the replacing eraser.
TEST(Penas, AStampWithoutMemoryForItsMaskDrawsNothing)
{
    struct Caso {
        const char* nome;
        TFerramenta ferramenta, sub;
        int32_t antes, largura;  // the width of a stroke that is had first, and the failing one
    };
    for (const Caso& c : {Caso{"brush", tfBrush, tfNulo, 8, 16}, Caso{"replace", tfEraser, tfEraserSelec, 0, 3}}) {
        SCOPED_TRACE(c.nome);
        Motor m(40, 40);
        // The foreground everywhere, so that the eraser would replace every pixel it touches.
        m.b.BmpDesenho.Fill(0xFF0000);
        m.b.BmpDesenhoAlfa.Fill(200);
        m.e.EdFerra.Registros[krBrush].SubTipo = tfBrush01;
        if (c.antes > 0) {
            m.Ferramenta(c.ferramenta, c.antes, c.sub);
            m.p.Desenha(tbDesenho, {10, 10}, {10, 10}, {true, false, true});
        }
        const Plane32 cor = m.b.BmpDesenho;
        const Plane8 alfa = m.b.BmpDesenhoAlfa;
        m.Ferramenta(c.ferramenta, c.largura, c.sub);
        FailPlaneAllocation(1);
        m.p.Desenha(tbDesenho, {20, 20}, {20, 26}, {true, false, true});
        FailPlaneAllocation(0);
        EXPECT_EQ(m.b.BmpDesenho, cor);
        EXPECT_EQ(m.b.BmpDesenhoAlfa, alfa);
    }
}

TEST(Penas, FillInsideTheFloatingPixelsOnly)
{
    Motor m(32, 32);
    m.b.BmpDesenho.Fill(0x445566);
    m.b.BmpDesenhoAlfa.Fill(10);
    EXPECT_TRUE(m.b.BmpFlutuante.Create(8, 8));
    m.b.BmpFlutuante.Fill(0x445566);
    EXPECT_TRUE(m.b.BmpFlutuanteAlfa.Create(8, 8));
    m.b.BmpFlutuanteAlfa.Fill(10);
    m.b.FixaCorFrente(0x00FF00);
    const QRegion selecao(4, 4, 8, 8);
    m.e.EdSelecao.AssinalaRegiao(selecao);
    const Plane32 desenho = m.b.BmpDesenho;
    const TRect r = m.p.DesenhaPreenchimento(tbSelecao, {1, 1}, {1, 1}, 0, {});
    EXPECT_EQ(r, (TRect{0, 0, 8, 8}));
    EXPECT_EQ(m.b.BmpDesenho, desenho);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            EXPECT_EQ(m.b.BmpFlutuante.Get(x, y), 0x00FF00u);
            EXPECT_EQ(m.b.BmpFlutuanteAlfa.Get(x, y), 200);
        }
    ASSERT_TRUE(m.e.EdSelecao.RetornaRegiao());
    EXPECT_EQ(*m.e.EdSelecao.RetornaRegiao(), selecao);

    // On the drawing: the area the wand finds, bounded by another colour; no selection after.
    Motor d(20, 20);
    d.b.BmpDesenho.Fill(0x101010);
    for (int32_t i = 0; i < 20; ++i)
        d.b.BmpDesenho.Row(i)[10] = 0x202020;
    const TRect f = d.p.DesenhaPreenchimento(tbDesenho, {2, 2}, {2, 2}, 0, {true, false, true});
    EXPECT_EQ(f, (TRect{0, 0, 10, 20}));
    EXPECT_EQ(d.b.BmpDesenho.Get(9, 19), 0xFF0000u);
    EXPECT_EQ(d.b.BmpDesenho.Get(10, 5), 0x202020u);
    EXPECT_EQ(d.b.BmpDesenho.Get(11, 5), 0x101010u);
    EXPECT_FALSE(d.e.EdSelecao.RetornaRegiao());
}

TEST(Penas, TextRectangleByAlignment)
{
    Aplicacao();
    const ViewLayout vista;
    for (TFerramenta alinha : {tfTextEsq, tfTextDir, tfTextCen}) {
        Motor m(200, 100);
        m.e.EdFerra.Texto.SubTipo = alinha;
        m.e.EdFerra.Texto.Tamanho = 14;
        m.p.AjustaFonte(m.e.EdFerra.Texto);
        m.p.AjustaInicioTexto({100, 50});
        m.p.AjustaTexto("Wig", 3, vista);
        const TRect r = m.p.RetanguloTexto;
        ASSERT_GT(r.Right - r.Left, 10);
        const int32_t h = r.Bottom - r.Top;
        EXPECT_EQ(r.Top, 50 - h / 2);
        if (alinha == tfTextEsq)
            EXPECT_EQ(r.Left, 100);
        else if (alinha == tfTextDir)
            EXPECT_EQ(r.Right, 100);
        else
            EXPECT_LE(std::abs((r.Left + r.Right) - 200), 1);
        // The caret is as tall as the text and centred on the anchor.
        EXPECT_EQ(m.p.LinhaCursor[3] - m.p.LinhaCursor[1], h);

        TPoint canto{};
        int32_t deslocamento = 0;
        const Region regiao = m.p.CriaRegiaoTexto(canto, deslocamento);
        ASSERT_TRUE(regiao);
        const QRect caixa = regiao->translated(-deslocamento, 0).boundingRect();
        const TRect margem = m.p.RetanguloComMargem();
        EXPECT_GE(caixa.left(), margem.Left);
        EXPECT_LE(caixa.right() + 1, margem.Right);
        EXPECT_GE(caixa.top(), r.Top);
        EXPECT_LE(caixa.bottom() + 1, r.Bottom);
        // The floating pixels: the region's box, glyph pixels in the foreground.
        m.p.EscreveFinal(m.b.BmpDesenho, m.b.BmpFlutuante, deslocamento, canto, 0xABCDEFu);
        ASSERT_EQ(m.b.BmpFlutuante.Width(), caixa.width());
        ASSERT_EQ(m.b.BmpFlutuante.Height(), caixa.height());
        for (const QRect& q : regiao->translated(-deslocamento, 0))
            EXPECT_EQ(m.b.BmpFlutuante.Get(q.left() - caixa.left(), q.top() - caixa.top()), 0xABCDEFu);
    }
}

TEST(Penas, EmptyTextMakesNoRegionAndLongTextIsCut)
{
    Aplicacao();
    Motor m;
    const ViewLayout vista;
    TPoint canto{};
    int32_t deslocamento = 0;
    m.p.AjustaTexto("", 0, vista);
    EXPECT_FALSE(m.p.CriaRegiaoTexto(canto, deslocamento));
    m.p.AjustaTexto("   ", 3, vista);
    EXPECT_FALSE(m.p.CriaRegiaoTexto(canto, deslocamento));
    m.p.AjustaTexto(QString(300, 'x'), 300, vista);
    EXPECT_EQ(m.p.Texto.size(), 255);
    EXPECT_EQ(m.p.IndiceCursor, 255);
}

TEST(Penas, RubberBandDrawnTwiceLeavesThePlane)
{
    // Not-xor with the drawing pens: each figure is its own undo, on the shown channel only.
    const TFerramenta casos[][2] = {{tfLine, tfLine},   {tfLine, tfArc},     {tfRect, tfRectF},
                                    {tfEllipse, tfEllipseFB}, {tfRound, tfRoundF}, {tfRect, tfRect}};
    for (const auto& c : casos) {
        Motor m;
        m.Ferramenta(c[0], 4, c[1]);
        m.b.FixaDesenhando(true);
        m.b.FixaModoEdicao(PenMode::NotXor);
        const Plane32 cor = m.b.BmpDesenho;
        const Plane8 alfa = m.b.BmpDesenhoAlfa;
        m.p.Desenha(tbDesenho, {5, 40}, {30, 12}, {true, true, true});
        EXPECT_NE(m.b.BmpDesenho, cor);
        EXPECT_EQ(m.b.BmpDesenhoAlfa, alfa);
        m.p.Desenha(tbDesenho, {5, 40}, {30, 12}, {true, true, true});
        EXPECT_EQ(m.b.BmpDesenho, cor) << int(c[1]);
    }
}

}  // namespace
