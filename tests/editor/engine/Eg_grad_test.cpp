/*
 * Tests TGradiente, which paints a colour ramp from a start point to an end point as bands,
 * rectangles or ellipses on a Plane32 or Plane8. It also tests TEdGuias, which draws an inverting
 * guide shape on a canvas and takes it off again. Executa sets the plane, type, points, colours
 * and progress callback, gives the plane distinctive pen settings and calls Execute. Each case
 * then checks the painted pixels, the changed rectangle and the progress, and confirms the pen
 * settings come back. Other tests cover gaps between linear bands, grey levels on an alpha plane,
 * DrawEllipseOutline against DrawEllipse, and the exact restoration of the plane by guides.
 */
#include "editor/engine/Eg_grad.h"
#include "editor/engine/Eg_guias.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kFundo = 0x00FFFFFF;  // white: no colour between black and red
constexpr uint32_t kIni = 0x00000000;     // Windows value: black
constexpr uint32_t kFin = 0x000000FF;     // Windows value: red

// Creates a plane of the given size and fills it, failing the test if Create is not ok.
Plane32 Plano(int32_t w, int32_t h, uint32_t v = kFundo)
{
    Plane32 p;
    EXPECT_TRUE(p.Create(w, h).ok);
    p.Fill(v);
    return p;
}

// The red level of a pixel (pixel values hold red in bits 16 to 23).
int Vermelho(const Plane32& p, int32_t x, int32_t y) { return int((p.Get(x, y) >> 16) & 0xFF); }

// Keeps the plane, the gradient and the progress list together, because the callback set in
// Executa holds a reference to this object.
struct Execucao {
    Plane32 plano;
    TGradiente g;
    std::vector<int32_t> progresso;
};

void Executa(Execucao& e, TGuias tipo, TPoint a, TPoint b)
{
    e.g.SetBitmap(&e.plano);
    e.g.SetTipo(tipo);
    e.g.SetPtInicial(a);
    e.g.SetPtFinal(b);
    e.g.CorIni = kIni;
    e.g.CorFin = kFin;
    e.g.OnProgresso = [&e](int32_t v) { e.progresso.push_back(v); };
    // These pen settings are set before Execute so the case can check afterwards that Execute
    // restored them.
    e.plano.State.PenColour = 0x123456;
    e.plano.State.PenWidth = 7;
    e.plano.State.Mode = PenMode::NotXor;
    e.g.Execute();
}

TEST(Gradiente, Table)
{
    struct Case {
        std::string nome;
        TGuias tipo;
        TPoint a, b;
        std::function<void(const Execucao&)> verifica;
    } cases[] = {
        {"equal points change nothing", psLinha, {40, 40}, {40, 40},
         [](const Execucao& e) {
             EXPECT_EQ(e.plano, Plano(256, 256));
             EXPECT_EQ(e.g.RetanguloAlterado, (TRect{0, 0, 0, 0}));
             EXPECT_TRUE(e.progresso.empty());
         }},
        {"equal points, rings", psElipse, {40, 40}, {40, 40},
         [](const Execucao& e) { EXPECT_EQ(e.plano, Plano(256, 256)); }},
        {"horizontal bands from x = 110 to x = 11", psLinha, {10, 50}, {110, 50},
         [](const Execucao& e) {
             // Rows 0, 50 and 255 are all checked, so each band fills the plane's full height.
             for (int32_t y : {0, 50, 255}) {
                 for (int32_t x = 0; x <= 9; ++x)
                     EXPECT_EQ(e.plano.Get(x, y), kFundo) << x << "," << y;
                 for (int32_t x = 111; x < 256; ++x)
                     EXPECT_EQ(e.plano.Get(x, y), kFundo) << x << "," << y;
                 // CorFin 0x000000FF has red in the low byte, and on the plane it lands as
                 // 0x00FF0000.
                 EXPECT_EQ(e.plano.Get(110, y), 0x00FF0000u);  // the end colour
                 // Band i lies at x = 110 - i: red 255 - Round(i x 2.55).
                 for (int32_t x = 11; x < 110; ++x)
                     EXPECT_EQ(Vermelho(e.plano, x, y), 255 - RoundHalfEven((110 - x) * 2.55)) << x;
                 // From black to red only the red bits vary. At x = 11 (i = 99), red is 255 -
                 // Round(252.45) = 3.
                 EXPECT_EQ(e.plano.Get(11, y) & 0xFFFF, 0u);
             }
             // There are 101 reports, from 0 to 99.
             EXPECT_EQ(e.progresso.front(), 0);
             EXPECT_EQ(e.progresso.size(), 101u);
             EXPECT_EQ(e.progresso.back(), 99);
         }},
        {"31 rectangles", psRetangulo, {100, 100}, {130, 110},
         [](const Execucao& e) {
             EXPECT_EQ(e.plano.Get(100, 100), 0x00FF0000u);
             for (int32_t x = 70; x <= 100; ++x)  // one ring per column, start colour outermost
                 EXPECT_EQ(Vermelho(e.plano, x, 100), RoundHalfEven((x - 70) * 8.5)) << x;
             EXPECT_EQ(Vermelho(e.plano, 130, 110), 0);
             EXPECT_EQ(e.plano.Get(130, 110) & 0xFFFF, 0u);
             // Just outside the outermost ring in each direction, the plane keeps its background.
             for (TPoint q : {TPoint{69, 100}, TPoint{131, 100}, TPoint{100, 89}, TPoint{100, 111}})
                 EXPECT_EQ(e.plano.Get(q.X, q.Y), kFundo) << q.X << "," << q.Y;
             EXPECT_EQ(e.g.RetanguloAlterado, (TRect{70, 70, 131, 131}));
             EXPECT_EQ(e.progresso.size(), 32u);
             EXPECT_EQ(e.progresso.back(), 100);
         }},
        {"31 ellipses", psElipse, {100, 100}, {130, 110},
         [](const Execucao& e) {
             EXPECT_EQ(e.plano.Get(100, 100), 0x00FF0000u);
             EXPECT_EQ(e.plano.Get(70, 100) & 0x00FFFFFF, 0u);  // on the outermost ring
             EXPECT_EQ(e.plano.Get(130, 100) & 0x00FFFFFF, 0u);
             for (TPoint q : {TPoint{69, 100}, TPoint{131, 100}, TPoint{100, 89}, TPoint{100, 111}, TPoint{71, 91}})
                 EXPECT_EQ(e.plano.Get(q.X, q.Y), kFundo) << q.X << "," << q.Y;
             // Inside the outermost ring every pixel is painted: no gaps between rings.
             for (int32_t y = 90; y < 111; ++y)
                 for (int32_t x = 70; x < 131; ++x) {
                     // The pixel centre is measured against an ellipse with semi-axes 30.5 and
                     // 10.5 about (100.5, 100.5). Points with fx² + fy² ≤ 0.8 lie well inside the
                     // outermost ring.
                     const double fx = (x + 0.5 - 100.5) / 30.5, fy = (y + 0.5 - 100.5) / 10.5;
                     if (fx * fx + fy * fy <= 0.8) {
                         EXPECT_NE(e.plano.Get(x, y), kFundo) << x << "," << y;
                     }
                 }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nome);
        // Each case starts from a fresh white 256 x 256 plane.
        Execucao e{Plano(256, 256), {}, {}};
        Executa(e, c.tipo, c.a, c.b);
        c.verifica(e);
        // The plane's own settings come back.
        EXPECT_EQ(e.plano.State.PenColour, 0x123456u);
        EXPECT_EQ(e.plano.State.PenWidth, 7);
        EXPECT_EQ(e.plano.State.Mode, PenMode::NotXor);
    }
}

// Between the bands through B and through A every pixel is painted, in every direction,
// and nothing beyond either is.
TEST(Gradiente, LinearBandsLeaveNoGapsAndStayBetweenThePoints)
{
    // The pairs include reversed, diagonal, steep, shallow and right-to-left directions, and one
    // very short span.
    const TPoint pares[][2] = {{{5, 5}, {60, 58}},  {{60, 58}, {5, 5}}, {{0, 0}, {63, 63}}, {{63, 0}, {0, 63}},
                               {{30, 2}, {34, 61}}, {{2, 40}, {61, 33}}, {{20, 20}, {21, 22}}, {{50, 10}, {10, 12}}};
    for (const auto& par : pares) {
        const TPoint a = par[0], b = par[1];
        SCOPED_TRACE(std::to_string(a.X) + "," + std::to_string(a.Y) + " to " + std::to_string(b.X) + "," +
                     std::to_string(b.Y));
        Execucao e{Plano(64, 64), {}, {}};
        Executa(e, psLinha, a, b);
        const double L = DistanciaEntreDoisPontos(a, b);
        // The unit vector points from B to A.
        const double ux = (a.X - b.X) / L, uy = (a.Y - b.Y) / L;
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 64; ++x) {
                const double t = (x - b.X) * ux + (y - b.Y) * uy;  // distance from B towards A
                // For the pair (20, 20) to (21, 22), L = √5 ≈ 2.24 makes L - 2.5 smaller than 1.5,
                // so only the outside check applies.
                if (t > 1.5 && t < L - 2.5) {
                    EXPECT_NE(e.plano.Get(x, y), kFundo) << x << "," << y;
                }
                if (t < -2.0 || t > L + 1.0) {
                    EXPECT_EQ(e.plano.Get(x, y), kFundo) << x << "," << y;
                }
            }
    }
}

TEST(Gradiente, AlphaPlaneTakesTheGreyLevels)
{
    Plane8 alfa;
    ASSERT_TRUE(alfa.Create(32, 8).ok);
    alfa.Fill(7);
    TGradiente g;
    g.SetBitmap(&alfa);
    g.SetPtInicial({0, 0});
    g.SetPtFinal({20, 0});
    g.CorIni = 0x00000000;
    // The end point is 20 pixels from the start, so each band steps by 200 / 20 = 10. Ten bands
    // from the end, x = 10 gets 190, and x = 25 past the end keeps 7.
    g.CorFin = 0x00C8C8C8;  // the grey of alpha 200
    g.Execute();
    EXPECT_EQ(alfa.Get(20, 4), 200);
    EXPECT_EQ(alfa.Get(10, 4), 200 - RoundHalfEven(10 * 10.0));
    EXPECT_EQ(alfa.Get(25, 4), 7);
}

TEST(Gradiente, EllipseOutlineMatchesTheRasterCore)
{
    // The boxes include one partly off the plane and some that are very thin or small.
    const RasterRect boxes[] = {{3, 4, 40, 20}, {10, 10, 11, 30}, {-5, -3, 12, 9}, {0, 0, 61, 21}, {20, 5, 22, 7},
                                {30, 2, 70, 50}};
    for (const RasterRect& box : boxes)
        for (int32_t w : {1, 2})
            for (PenMode modo : {PenMode::Copy, PenMode::NotXor}) {
                SCOPED_TRACE(std::to_string(box.Left) + "," + std::to_string(box.Top) + " w " + std::to_string(w));
                // DrawEllipse is given the same pen and a clear brush, so only the outline is
                // drawn and it must match DrawEllipseOutline.
                Plane32 esperado = Plano(64, 48, 0x010203), obtido = Plano(64, 48, 0x010203);
                esperado.State.PenColour = 0x00ABCDEF;
                esperado.State.PenWidth = w;
                esperado.State.Mode = modo;
                esperado.State.Brush = BrushStyle::Clear;
                DrawEllipse(esperado, box);
                std::vector<RasterRect> pedacos;
                DrawEllipseOutline(obtido, box, w, 0x00ABCDEFu, modo, &pedacos);
                EXPECT_EQ(obtido, esperado);
                // The pieces cover every pixel drawn.
                for (int32_t y = 0; y < 48; ++y)
                    for (int32_t x = 0; x < 64; ++x)
                        if (obtido.Get(x, y) != 0x010203) {
                            bool coberto = false;
                            for (const RasterRect& q : pedacos)
                                coberto = coberto || (x >= q.Left && x < q.Right && y >= q.Top && y < q.Bottom);
                            EXPECT_TRUE(coberto) << x << "," << y;
                        }
            }
}

TEST(Guias, Table)
{
    struct Case {
        std::string nome;
        TGuias tipo;
        TPoint a, b;
        TRect area;
    } cases[] = {
        {"line", psLinha, {50, 60}, {80, 90}, {0, 0, 80, 90}},
        {"line to the left", psLinha, {50, 60}, {3, 70}, {0, 0, 55, 70}},
        {"rectangle", psRetangulo, {50, 40}, {60, 45}, {0, 0, 61, 46}},
        {"ellipse", psElipse, {50, 40}, {30, 30}, {0, 0, 71, 51}},
        {"ellipse off the plane", psElipse, {90, 70}, {60, 40}, {0, 0, 121, 101}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nome);
        for (bool alfa : {false, true}) {
            Plane32 cor = Plano(100, 80, 0x00336699);
            Plane8 a8;
            ASSERT_TRUE(a8.Create(100, 80).ok);
            a8.Fill(90);
            const Plane32 cor0 = cor;
            const Plane8 a80 = a8;
            TEdGuias g;
            std::vector<TPoint> p1, p2;
            g.OnP1 = [&](TPoint p) { p1.push_back(p); };
            g.OnP2 = [&](TPoint p) { p2.push_back(p); };
            if (alfa)
                g.SetCanvas(&a8);
            else
                g.SetCanvas(&cor);
            g.SetTipo(c.tipo);
            g.SetPtInicial(c.a);
            g.SetPtFinal(c.b);
            // Not active: nothing is drawn.
            EXPECT_EQ(cor, cor0);
            EXPECT_EQ(a8, a80);
            EXPECT_FALSE(g.Visivel);
            g.SetAtivado(true);
            EXPECT_TRUE(g.Visivel);
            EXPECT_EQ(g.RetanguloGuia, c.area);
            EXPECT_EQ(p1, std::vector<TPoint>{c.a});
            EXPECT_EQ(p2, std::vector<TPoint>{c.b});
            // Every pixel the guide changed lies in one of its pieces; the cross's ends show.
            int32_t mudados = 0;
            for (int32_t y = 0; y < 80; ++y)
                for (int32_t x = 0; x < 100; ++x) {
                    const bool mudou = alfa ? a8.Get(x, y) != a80.Get(x, y) : cor.Get(x, y) != cor0.Get(x, y);
                    if (!mudou)
                        continue;
                    ++mudados;
                    bool coberto = false;
                    for (const TRect& r : g.Pedacos())
                        coberto = coberto || (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom);
                    EXPECT_TRUE(coberto) << x << "," << y;
                }
            EXPECT_GT(mudados, 10);
            // Four pixels above the start point the guide inverts: alpha 90 becomes 255 - 90, and
            // a colour becomes its 24-bit complement.
            if (alfa)
                EXPECT_EQ(a8.Get(c.a.X, c.a.Y - 4), 255 - 90);
            else
                EXPECT_EQ(cor.Get(c.a.X, c.a.Y - 4), ~0x00336699u & 0x00FFFFFF);
            // Moved, reshaped and removed: the plane comes back exactly.
            g.SetPtFinal({c.b.X + 7, c.b.Y - 3});
            g.SetTipo(c.tipo == psLinha ? psElipse : psLinha);
            g.SetTipo(c.tipo);
            g.SetAtivado(false);
            EXPECT_FALSE(g.Visivel);
            EXPECT_EQ(g.RetanguloGuia, (TRect{0, 0, 0, 0}));
            EXPECT_EQ(cor, cor0);
            EXPECT_EQ(a8, a80);
            // Drawing it twice by hand changes nothing either.
            g.DesenhaSelecao();
            g.DesenhaSelecao();
            EXPECT_EQ(cor, cor0);
            EXPECT_EQ(a8, a80);
        }
    }
}

TEST(Guias, SizesAndCanvasChange)
{
    Plane32 a = Plano(40, 40), b = Plano(40, 40);
    const Plane32 limpo = a;
    TEdGuias g;
    g.SetCanvas(&a);
    g.SetPtInicial({20, 20});
    g.SetPtFinal({25, 17});
    g.SetAtivado(true);
    // Before SetTipo the guide is 5 by 3, and psRetangulo makes it 9 by 5.
    EXPECT_EQ(g.Largura, 5);
    EXPECT_EQ(g.Altura, 3);
    g.SetTipo(psRetangulo);
    EXPECT_EQ(g.Largura, 9);
    EXPECT_EQ(g.Altura, 5);
    // A new canvas takes the guide off the old one; it shows again at the next change.
    g.SetCanvas(&b);
    EXPECT_EQ(a, limpo);
    EXPECT_FALSE(g.Visivel);
    g.SetPtFinal({30, 30});
    EXPECT_TRUE(g.Visivel);
    EXPECT_NE(b, limpo);
    {
        // h draws on a while activated, and it must take its drawing off when it goes out of
        // scope.
        TEdGuias h;
        h.SetCanvas(&a);
        h.SetAtivado(true);
        EXPECT_NE(a, limpo);
    }
    // Freed while visible: removed first.
    EXPECT_EQ(a, limpo);
}

}  // namespace
