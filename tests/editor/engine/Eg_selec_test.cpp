/*
 * Exercises the TEdSelecao selection engine: combining a dragged region with the current one under
 * each selection mode, clamping to the drawing, zoomed display copies, the rectangle-count gate,
 * the magic wand on 32- and 8-bit planes, the outline mask with its moving pattern, handles, and
 * reshaping. The Sel helper fixes a 100 x 50 drawing and records every message, rectangle count
 * and erased region its callbacks report, so tests can assert on them. Derived state such as
 * RegiaoFormatada or the handle positions is read only after RecriaRegioes or CriaIcones, because
 * changing the region leaves it stale. Pixels, Picture, Mask and Contorno convert between regions,
 * planes and small character grids so expectations can be written as pictures.
 */
#include "editor/engine/Eg_selec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Converts edge coordinates, with right and bottom exclusive, to QRegion's width and height form.
// Box(5, 5, 15, 15) is a 10 x 10 square whose last pixel is (14, 14).
QRegion Box(int32_t l, int32_t t, int32_t r, int32_t b) { return QRegion(l, t, r - l, b - t); }

// A selection over a 100 x 50 drawing that records its messages and counts.
struct Sel : TEdSelecao {
    // Each text passed to OnMensagem, in call order.
    std::vector<std::string> mensagens;
    // Each rectangle count passed to OnQuantRects; the gate test reads the last one.
    std::vector<int32_t> contagens;
    // Each region passed to OnApaga, which the erase tests compare with the repainted area.
    std::vector<QRegion> apagadas;
    Sel()
    {
        // These bounds are what ValidaPoint, ValidaRetangulo and AdicionaPontosRect clamp to in
        // the tests below.
        FixaLimites({0, 0, 100, 50});
        OnMensagem = [this](const std::string& t) { mensagens.push_back(t); };
        OnQuantRects = [this](TEdSelecao*, int32_t n) { contagens.push_back(n); };
        OnApaga = [this](const QRegion& r) { apagadas.push_back(r); };
    }
    // Imitates a rectangle drag. Earlier polygon points are dropped first so that CriaRegiaoTemp
    // builds RegiaoTemp from these four corners alone; without that step the points of the
    // previous drag would shape the region.
    void Arrasta(TRect r)
    {
        EliminaPontos();
        AdicionaPontosRect(r, true);
        CriaRegiaoTemp();
    }
};

// The first drag, made with no selection, must give the dragged square whatever the mode. The
// second drag is combined with a by the mode's operation. tsIgual expects rcOr, the same as
// tsMais.
TEST(Selecao, CombineModesWithAndWithoutSelection)
{
    const QRegion a = Box(0, 0, 10, 10), t = Box(5, 5, 15, 15);
    struct Case {
        TSelecao modo;
        TEdSelecao::TCombinacao codigo;
        QRegion comSelecao;
    } cases[] = {
        {tsIgual, TEdSelecao::rcOr, a.united(t)},
        {tsMais, TEdSelecao::rcOr, a.united(t)},
        {tsMenos, TEdSelecao::rcDiff, a.subtracted(t)},
        {tsInterseccao, TEdSelecao::rcAnd, a.intersected(t)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.modo));
        Sel s;
        s.FixaTipoSelecao(c.modo);
        EXPECT_EQ(s.ModoCombinacao, c.codigo);
        s.Arrasta({5, 5, 15, 15});
        s.AdicionaRegiaoTemp();
        ASSERT_TRUE(s.RetornaRegiao());
        EXPECT_EQ(*s.RetornaRegiao(), t) << "no selection: the dragged area itself";
        // Adding the region in progress consumes it.
        EXPECT_FALSE(s.RegiaoTemp);
        s.AssinalaRegiao(a);
        // The corners are reversed, but the expectations use the same 5..15 square, so the drag
        // must be normalised before it is combined.
        s.Arrasta({15, 15, 5, 5});  // dragged up and to the left
        s.AdicionaRegiaoTemp();
        EXPECT_EQ(*s.RetornaRegiao(), c.comSelecao);
        EXPECT_TRUE(s.RegiaoFormatada) << "the display copy is rebuilt";
    }
}

TEST(Selecao, ZeroWidthDragAndClamping)
{
    Sel s;
    // A zero-width drag gives an empty (not a missing) region in progress; New leaves the
    // selection alone (the drawing area never joins it), Intersect empties the selection,
    // which still counts as a selection.
    s.Arrasta({20, 5, 20, 30});
    ASSERT_TRUE(s.RegiaoTemp);
    EXPECT_TRUE(s.RegiaoTemp->isEmpty());
    s.ExcluiRegiaoTemp();
    // Dropping an empty region in progress while there is no selection leaves the count at zero.
    EXPECT_EQ(s.RetornaQuantidade(), 0);

    s.AssinalaRegiao(Box(0, 0, 40, 40));
    s.FixaTipoSelecao(tsInterseccao);
    s.Arrasta({20, 5, 20, 30});
    s.AdicionaRegiaoTemp();
    ASSERT_TRUE(s.RetornaRegiao());
    EXPECT_TRUE(s.RetornaRegiao()->isEmpty());
    EXPECT_EQ(s.RetornaQuantidade(), 1);
    // An empty selection reports an all-zero bounding rectangle.
    EXPECT_EQ(s.RetanguloSelecionado(), (TRect{0, 0, 0, 0}));

    // Clamping is to [0, 100] x [0, 50] inclusive, so the limits themselves are valid points: (-5,
    // 60) becomes (0, 50).
    EXPECT_EQ(s.ValidaPonto({-5, 60}), (TPoint{0, 50}));
    EXPECT_EQ(s.ValidaPonto({101, -1}), (TPoint{100, 0}));
    // Each coordinate is clamped and the result ordered. (120, 70, -3, -4) clamps to (100, 50, 0,
    // 0), and the expected value is that box sorted into (0, 0, 100, 50).
    EXPECT_EQ(s.ValidaRetangulo({120, 70, -3, -4}), (TRect{0, 0, 100, 50}));
    s.EliminaPontos();
    s.AdicionaPontosRect({90, 40, 130, 80}, true);
    // The rectangle is clamped to (90, 40, 100, 50) before its corners are added clockwise from
    // the top left.
    EXPECT_EQ(s.Pontos, (std::vector<TPoint>{{90, 40}, {100, 40}, {100, 50}, {90, 50}}));
    s.CriaRegiaoTemp();
    EXPECT_EQ(RegionBox(s.RegiaoTemp), (RasterRect{90, 40, 100, 50})) << "ends exactly at the drawing's edge";
}

// Each case sets zoom and both positions, assigns a region, and checks the bounding box of the
// rebuilt display copy. In the zoom 1 case the offset is 7 - Round(1 x 2) = 5 across and 3 -
// Round(1 x 1) = 2 down, so 10..20 maps to 15..25 and to 12..22.
TEST(Selecao, DisplayCopiesAtZoomOneFourAndPointThree)
{
    struct Case {
        float zoom;
        TPoint pd, pi;
        QRegion regiao;
        RasterRect esperado;
    } cases[] = {
        {1.0f, {2, 1}, {7, 3}, Box(10, 10, 20, 20), {15, 12, 25, 22}},
        // One pixel at (10, 10) covers window pixels 40 to 44 inclusive.
        {4.0f, {0, 0}, {0, 0}, Box(10, 10, 11, 11), {40, 40, 45, 45}},
        // 10 x 0.3 = 3, 20 x 0.3 = 6; moved by 5 - Round(0.3 x 3) = 4; then grown by one.
        {0.3f, {3, 3}, {5, 5}, Box(10, 10, 20, 20), {7, 7, 11, 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        Sel s;
        s.FixaZoom(c.zoom);
        s.FixaPosicaoDesenho(c.pd);
        s.FixaPosicaoImagem(c.pi);
        s.AssinalaRegiao(c.regiao);
        EXPECT_FALSE(s.RegiaoFormatada) << "stale until rebuilt";
        s.RecriaRegioes();
        ASSERT_TRUE(s.RegiaoFormatada);
        EXPECT_EQ(RegionBox(s.RegiaoFormatada), c.esperado);
        // Scaling and growing must keep one rectangle a single rectangle.
        EXPECT_EQ(s.RegiaoFormatada->rectCount(), 1);
    }
    // Stacked pixels at zoom 4 leave no seam: one grown block.
    Sel s;
    s.FixaZoom(4);
    s.AssinalaRegiao(Box(0, 0, 1, 1).united(Box(1, 1, 2, 2)));
    s.RecriaRegioes();
    // Each zoomed pixel becomes a 5 x 5 block. The two diagonal pixels therefore overlap at (4, 4)
    // and leave no seam.
    EXPECT_EQ(*s.RegiaoFormatada, Box(0, 0, 5, 5).united(Box(4, 4, 9, 9)));
}

// n disjoint one-pixel rectangles, 200 to a row.
QRegion Pixels(int32_t n)
{
    // Row k takes every other column, starting at k % 2. For i = 200: row 1, x = 0 x 2 + 1 = 1, so
    // row 0 holds columns 0, 2, ..., 398 and row 1 holds 1, 3, ..., 399.
    std::vector<RasterRect> rs;
    // Odd rows shifted by one, so that no two rows coalesce.
    for (int32_t i = 0; i < n; ++i) {
        const int32_t x = (i % 200) * 2 + (i / 200) % 2;
        rs.push_back({x, i / 200, x + 1, i / 200 + 1});
    }
    return BuildRegion(rs);
}

// The same sequence runs for a count at the gate and one past it. A refused region keeps its full
// data, its count report and hit testing, but gets no display copy. Across all the saves,
// restores, rebuilds and moves that follow, only one message is sent.
TEST(Selecao, GateAtTwoHundredThousand)
{
    for (int32_t n : {200000, 200001}) {
        SCOPED_TRACE(n);
        Sel s;
        const QRegion r = Pixels(n);
        ASSERT_EQ(r.rectCount(), n);
        s.AssinalaRegiao(r);  // a copy of a selection is never refused
        // The region handed in is kept whole, even past the gate.
        EXPECT_EQ(s.RetornaRegiaoComValores(), Region(r));
        s.SalvaRegiao();
        s.RestauraRegiao();
        ASSERT_TRUE(s.RetornaRegiao());
        s.RecriaRegioes();
        s.RecriaRegioes();  // a repaint of the same region says nothing more
        s.SalvaRegiao();    // nor a drop and restore around a drag
        s.ExcluiRegiao();
        s.RestauraRegiao();
        s.MoveAreas({0, 0}, {1, 0});
        s.RecriaRegioes();
        s.MoveAreas({1, 0}, {0, 0});
        // The refusal is decided by the constant, not by a number written into the test.
        const bool refused = n > TEdSelecao::kMaxRetangulos;
        EXPECT_EQ(bool(s.RegiaoFormatada), !refused);
        EXPECT_EQ(s.mensagens.size(), refused ? 1u : 0u);
        ASSERT_FALSE(s.contagens.empty());
        EXPECT_EQ(s.contagens.back(), n);
        EXPECT_TRUE(s.Dentro(0, 0)) << "the selection stays usable";
        // A change of the region may say it again.
        s.InverteRegiao({0, 0, 1, 1});
        s.InverteRegiao({0, 0, 1, 1});
        EXPECT_EQ(s.mensagens.size(), refused ? 2u : 0u);
    }
    // A region from pixels beyond the gate is not built, and says so each time.
    Plane8 m;
    ASSERT_TRUE(m.Create(400, 1001).ok);
    m.Fill(255);
    for (int32_t y = 0; y < 1001; ++y)
        for (int32_t x = 0; x < 400; x += 2)
            if (y < 1000 || x == 0)
                m.Row(y)[x] = 0;
    Sel s;
    Region r = Box(1, 1, 2, 2);
    s.CriaRegiaoApartirBitmap(m, r);
    // A refused build leaves the output region empty and drops what it held before.
    EXPECT_FALSE(r);
    s.CriaRegiaoApartirBitmap(m, r);
    EXPECT_EQ(s.mensagens, (std::vector<std::string>(2, TEdSelecao::kMensagemComplexa)));
    EXPECT_EQ(s.contagens, (std::vector<int32_t>{200001, 200001}));
    // Clearing the last row's only zero brings the runs to exactly 200000.
    m.Row(1000)[0] = 255;
    s.CriaRegiaoApartirBitmap(m, r);
    ASSERT_TRUE(r);
    EXPECT_EQ(s.contagens.back(), 200000) << "the gate counts the runs";
    // The 1000 identical rows merge vertically into 200 one-pixel-wide columns.
    EXPECT_EQ(r->rectCount(), 200) << "the region holds the rows coalesced";
}

// Each call below must do nothing and must not create a region when none exists.
TEST(Selecao, NoRegionIsANoOpEverywhere)
{
    Sel s;
    s.InverteRegiao({0, 0, 100, 50});
    s.Flip(true, true);
    s.EsticaRegiao({0, 0, 10, 10});
    s.MoveAreas({0, 0}, {5, 5});
    s.RestauraRegiao();
    s.AdicionaRegiaoTemp();
    s.RecriaRegioes();
    s.CriaIcones();
    Region v;
    s.CriaRegiaoFormatada(v, v);
    EXPECT_FALSE(s.RetornaRegiao());
    EXPECT_FALSE(s.RegiaoFormatada);
    EXPECT_EQ(s.RetanguloSelecionado(), (TRect{0, 0, 0, 0}));
    EXPECT_EQ(s.RetornaTipoCursor({0, 0}, {0, 0}), 0);
    // The zero-size bitmap gives no region.
    Plane32 vazio;
    // A zero-size plane yields no region from either builder.
    s.CriaRegiaoTempBmp32(vazio, {0, 0, 5, 5}, 0);
    s.CriaRegiaoApartirBitmap(vazio, v);
    EXPECT_FALSE(s.RetornaRegiao());
    EXPECT_FALSE(v);
    // The wand's band counts as a selection while it is dragged.
    s.CriaRegiaoVarinha({3, 3, 8, 8});
    EXPECT_EQ(s.RetornaQuantidade(), 1);
    s.AssinalaRegiao(Box(0, 0, 2, 2));
    EXPECT_EQ(s.RetornaQuantidade(), 2);
    s.ExcluiRegiaoVarinha();
    EXPECT_EQ(s.RetornaQuantidade(), 1);
}

// kMaxPontos points are accepted. After that, a single point is refused, and so is a rectangle's
// four points, none of which are added.
TEST(Selecao, PolygonTakesNoPointPastTheCap)
{
    Sel s;
    for (int32_t i = 0; i < TEdSelecao::kMaxPontos; ++i)
        ASSERT_TRUE(s.AdicionaPonto({i % 100, i % 50}));
    EXPECT_FALSE(s.AdicionaPonto({1, 1}));
    EXPECT_FALSE(s.AdicionaPontosRect({0, 0, 5, 5}, true));
    EXPECT_EQ(s.RetornaQuantidadePontos(), TEdSelecao::kMaxPontos);
    s.EliminaPontos();
    for (TPoint p : {TPoint{10, 10}, TPoint{20, 10}, TPoint{20, 15}, TPoint{10, 15}})
        s.AdicionaPonto(p);
    // A four-point polygon covers exactly the box whose exclusive right and bottom edges are its
    // vertices.
    s.CriaRegiaoTemp();
    EXPECT_EQ(*s.RegiaoTemp, Box(10, 10, 20, 15));
}

// ---- The wand ----

Plane32 Picture(const std::vector<std::string>& rows, uint32_t alfa = 0)
{
    // r red, b blue, p purple, g green, w white, k black
    Plane32 p;
    // Width comes from the first row, so every row is expected to have the same length.
    EXPECT_TRUE(p.Create(int32_t(rows[0].size()), int32_t(rows.size())).ok);
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x) {
            uint32_t c = 0;
            switch (rows[y][x]) {
            case 'r': c = 0xFF0000; break;
            case 'b': c = 0x0000FF; break;
            case 'p': c = 0x800080; break;
            case 'g': c = 0x00FF00; break;
            case 'w': c = 0xFFFFFF; break;
            default: break;
            }
            // The fourth byte is ORed in unchanged over the 24-bit colour.
            p.Row(int32_t(y))[x] = c | alfa;  // raw fourth byte, as a texture may hold
        }
    return p;
}

std::vector<std::string> Mask(const Region& r, int32_t w, int32_t h)
{
    // Pixels the region contains become '#', all others '.'; a null region gives all dots.
    std::vector<std::string> out(size_t(h), std::string(size_t(w), '.'));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (r && r->contains(QPoint(x, y)))
                out[size_t(y)][size_t(x)] = '#';
    return out;
}

// The band gives the seed pixels and the tolerance widens the accepted colours. Only the region
// connected to the seed is taken.
TEST(Selecao, MagicWandEdgeCases)
{
    struct Case {
        const char* name;
        std::vector<std::string> picture;
        TRect banda;
        uint8_t tolerancia;
        std::vector<std::string> esperado;
    } cases[] = {
        {"islands: only the seed's", {"rrkrr", "rrkrr", "kkkkk", "rrkrr"}, {0, 0, 0, 0}, 0,
         {"##...", "##...", ".....", "....."}},
        {"red and blue take purple", {"rbg", "pgp", "pgw"}, {0, 0, 1, 0}, 0, {"##.", "#..", "#.."}},
        {"tolerance 255 takes everything", {"rbk", "pgw", "kkk"}, {1, 1, 1, 1}, 255, {"###", "###", "###"}},
        {"a run up to the last column", {"kkrrr", "kkkrr", "rrrrr"}, {4, 0, 4, 0}, 0, {"..###", "...##", "#####"}},
        {"a reversed drag", {"rrkk", "rrkk", "kkkk"}, {1, 1, 0, 0}, 0,
         {"##..", "##..", "...."}},
        {"a band beyond the bitmap is clamped", {"kkk", "kkr"}, {9, 9, 40, 40}, 0, {"...", "..#"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sel s;
        // Every pixel gets the same nonzero fourth byte.
        const Plane32 p = Picture(c.picture, 0x7F000000u);
        s.CriaRegiaoTempBmp32(p, c.banda, c.tolerancia);
        EXPECT_EQ(Mask(s.RetornaRegiao(), p.Width(), p.Height()), c.esperado);
    }
}

TEST(Selecao, MagicWandOnAlphaAndOnWideDrawings)
{
    Sel s;
    Plane8 a;
    ASSERT_TRUE(a.Create(6, 2).ok);
    const uint8_t v[2][6] = {{10, 12, 40, 10, 11, 10}, {10, 10, 10, 90, 10, 10}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x)
            a.Row(y)[x] = v[y][x];
    // Tolerance 2 around the seed value 10 accepts 8 to 12. The value 10 at (3, 0) touches the
    // seed group only diagonally, through (2, 1), and the expected mask leaves it out, so only
    // orthogonal neighbours join.
    s.CriaRegiaoTempBmp8(a, {0, 0, 0, 0}, 2);  // 8 to 12
    EXPECT_EQ(Mask(s.RetornaRegiao(), 6, 2), (std::vector<std::string>{"##....", "###..."}));

    // Ten 2048-pixel textures side by side: the wand reaches the last column.
    Sel w;
    Plane32 wide;
    ASSERT_TRUE(wide.Create(20480, 4).ok);
    wide.Fill(0x123456);
    wide.Row(2)[100] = 0;
    w.CriaRegiaoTempBmp32(wide, {20479, 3, 20479, 3}, 0);
    ASSERT_TRUE(w.RetornaRegiao());
    // Only (100, 2) differs, so the region fills the plane's box.
    EXPECT_EQ(RegionBox(w.RetornaRegiao()), (RasterRect{0, 0, 20480, 4}));
    EXPECT_FALSE(w.Dentro(100, 2));
    // Rows 0 and 1 merge into one rectangle, row 2 is split in two by the hole, and row 3 is the
    // fourth.
    EXPECT_EQ(w.RetornaRegiao()->rectCount(), 4);
}

TEST(Selecao, RegionFromBitmapTakesZeroPixels)
{
    Sel s;
    // Only black ('k') pixels are zero, and they are the ones the expected mask marks.
    Plane32 p = Picture({"kwk", "wwk"});
    Region r;
    s.CriaRegiaoApartirBitmap(p, r);
    EXPECT_EQ(Mask(r, 3, 2), (std::vector<std::string>{"#.#", "..#"}));
    p.Fill(0x000001);
    s.CriaRegiaoApartirBitmap(p, r);
    EXPECT_FALSE(r) << "no zero pixel, no region";
}

// ---- The outline ----

std::vector<std::string> Contorno(const QRegion& r, RasterRect clip)
{
    Plane8 m;
    // The mask is laid out on the clip rectangle, and its size is read back from m.
    TEdSelecao::MascaraContorno(r, clip, m);
    std::vector<std::string> out(size_t(m.Height()), std::string(size_t(m.Width()), '.'));
    for (int32_t y = 0; y < m.Height(); ++y)
        for (int32_t x = 0; x < m.Width(); ++x)
            if (m.Row(y)[x])
                out[size_t(y)][size_t(x)] = '#';
    return out;
}

TEST(Selecao, OutlineMaskPixelForPixel)
{
    const RasterRect clip{0, 0, 7, 6};
    struct Case {
        const char* name;
        QRegion regiao;
        std::vector<std::string> esperado;
    } cases[] = {
        {"one rectangle: a frame on its own border",
         Box(1, 1, 5, 4),
         {".......", ".####..", ".#..#..", ".####..", ".......", "......."}},
        {"L shape: bottom and right one pixel outside",
         Box(1, 1, 3, 4).united(Box(3, 3, 5, 4)),
         {".......", ".###...", ".#.#...", ".#.###.", ".####..", "......."}},
        {"stacked rectangles of one width: no line between",
         Box(1, 0, 5, 2).united(Box(1, 2, 5, 4)),
         {".####..", ".#..#..", ".#..#..", ".####..", ".......", "......."}},
        {"stacked rectangles of two widths: the shared part of the edge vanishes",
         Box(1, 0, 5, 2).united(Box(1, 2, 3, 4)),
         {".#####.", ".#...#.", ".#.##..", ".#.#...", ".##....", "......."}},
        {"a one-row rectangle: only its end pixels", Box(1, 2, 6, 3),
         {".......", ".......", ".#...#.", ".......", ".......", "......."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Contorno(c.regiao, clip), c.esperado);
    }
    // The clip box's own origin: the same outline, moved.
    EXPECT_EQ(Contorno(Box(11, 21, 15, 24), {10, 20, 17, 26}), cases[0].esperado);
}

TEST(Selecao, PatternsAndPhases)
{
    const uint8_t p1[8] = {0x0F, 0x87, 0xC3, 0xE1, 0xF0, 0x78, 0x3C, 0x1E};
    Sel s;
    for (int k = 1; k <= 8; ++k)
        for (int r = 0; r < 8; ++r) {
            // Phase k uses the table rotated down by k - 1 rows. For k = 2, row 1 takes p1[0].
            EXPECT_EQ(TEdSelecao::PadraoLinha(k, r), p1[(r - (k - 1) + 8) % 8]) << k << " " << r;
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(s.Brushes[size_t(k)].Row(r)[x], (p1[(r - (k - 1) + 8) % 8] >> x) & 1 ? 0 : 255);
        }
    // The tick advances 1, 2, ..., 8, 1 while the outline runs; a switch-off from inside a
    // tick leaves the timer off at its end.
    int mostras = 0;
    // Counts the repaints each tick requests.
    s.OnMostra = [&] { ++mostras; };
    s.FixaAtivada(true);
    EXPECT_TRUE(s.TimerLigado());
    std::vector<int> fases;
    for (int i = 0; i < 9; ++i) {
        s.SobreTempo();
        fases.push_back(s.Fase);
    }
    EXPECT_EQ(fases, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 1, 2}));
    EXPECT_EQ(mostras, 9);
    // Switching off from inside the repaint callback must still leave the timer stopped once
    // SobreTempo returns.
    s.OnMostra = [&] { s.FixaAtivada(false); };
    s.SobreTempo();
    EXPECT_FALSE(s.RetornaAtivada());
    EXPECT_FALSE(s.TimerLigado());
}

TEST(Selecao, OverlayPaintsThePatternOnTheOutlineOnly)
{
    Sel s;
    // A two-row rectangle has no interior, so every one of its pixels is on the outline.
    s.AssinalaRegiao(Box(2, 1, 6, 3));
    s.RecriaRegioes();
    Plane32 alvo;
    ASSERT_TRUE(alvo.Create(10, 6).ok);
    alvo.Fill(0x445566);
    s.PintaSobreposicao(alvo, {0, 0});
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 10; ++x) {
            const bool borda = (y == 1 || y == 2) && x >= 2 && x <= 5;
            // Phase 1's row pattern decides black or white at each outline pixel; everything off
            // the outline keeps the fill.
            const uint32_t preto = (TEdSelecao::PadraoLinha(1, y) >> x) & 1;
            EXPECT_EQ(alvo.Row(y)[x], borda ? (preto ? 0u : 0xFFFFFFu) : 0x445566u) << x << "," << y;
        }
    // Only inside the clip rectangle.
    alvo.Fill(0x445566);
    // Column 4 lies outside the 0..3 clip, so the outline pixel there stays unpainted.
    s.AjustaRegiaoClip({0, 0, 3, 6});
    s.PintaSobreposicao(alvo, {0, 0});
    EXPECT_EQ(alvo.Row(1)[4], 0x445566u);
}

TEST(Selecao, PolygonRubberBandIsOverlayState)
{
    Sel s;
    // Points are stored in image coordinates and shown shifted by this position: (1, 1) shows at
    // (3, 2) and the pointer (6, 4) at (8, 5).
    s.FixaPosicaoImagem({2, 1});
    for (TPoint p : {TPoint{1, 1}, TPoint{6, 1}})
        s.AdicionaPonto(p);
    s.DesenhaLinhas({6, 4});
    EXPECT_TRUE(s.LinhasVisiveis);
    EXPECT_EQ(s.PontosFormatados, (std::vector<TPoint>{{3, 2}, {8, 2}}));
    EXPECT_EQ(s.PontoAtual, (TPoint{8, 5}));
    Plane32 alvo;
    ASSERT_TRUE(alvo.Create(12, 8).ok);
    // The segments invert the white fill to black, so any pixel inverted twice would return to
    // white.
    alvo.Fill(0x00FFFFFF);
    s.PintaSobreposicao(alvo, {0, 0});
    // First point to the second, to the pointer, back to the first: each segment leaves
    // out its end, so the corners are inverted once.
    for (int32_t x = 3; x <= 8; ++x)
        EXPECT_EQ(alvo.Row(2)[x], 0u) << x;
    for (int32_t y = 3; y <= 4; ++y)
        EXPECT_EQ(alvo.Row(y)[8], 0u) << y;
    EXPECT_EQ(alvo.Row(5)[8], 0u);
    // Pixel (9, 2) is past the second point and is left untouched.
    EXPECT_EQ(alvo.Row(2)[9], 0xFFFFFFu);
    s.apagadas.clear();
    s.ApagaLinhas();
    EXPECT_FALSE(s.LinhasVisiveis);
    ASSERT_EQ(s.apagadas.size(), 1u);
    // The erased area must cover the lines' box, from x 3..8 and y 2..5.
    EXPECT_TRUE(s.apagadas[0].contains(QRect(3, 2, 6, 4)));
    alvo.Fill(0x00FFFFFF);
    s.PintaSobreposicao(alvo, {0, 0});
    EXPECT_EQ(alvo.Row(2)[3], 0xFFFFFFu) << "no lines once they are taken off";
}

TEST(Selecao, ErasingRepaintsOnePixelBeyond)
{
    Sel s;
    // The L shape's bounding box is (1, 1, 5, 4). The expected erased region is that box grown by
    // one pixel on every side.
    s.AssinalaRegiao(Box(1, 1, 3, 4).united(Box(3, 3, 5, 4)));
    s.RecriaRegioes();
    s.apagadas.clear();
    s.ExcluiRegiao();
    ASSERT_EQ(s.apagadas.size(), 1u);
    EXPECT_EQ(s.apagadas[0], Box(0, 0, 6, 5));
}

// ---- Handles ----

TEST(Selecao, HandlesZonesAndTheLowerHandleWinning)
{
    Sel s;
    s.FixaTipoIcone(tiEsticar);
    s.FixaMIcones(true);
    s.AssinalaRegiao(Box(20, 10, 60, 30));
    s.CriaIcones();
    // Handles 1 to 8 run clockwise from the top left through the corners and edge midpoints, using
    // the exclusive right and bottom edges. Index 0 is unused.
    const TPoint esperados[9] = {{}, {20, 10}, {40, 10}, {60, 10}, {60, 20}, {60, 30}, {40, 30}, {20, 30}, {20, 20}};
    for (size_t i = 1; i <= 8; ++i)
        EXPECT_EQ(s.PontosIcones[i], esperados[i]) << i;
    // The cursor zone is 0 outside, 10 inside, and 10 + n on handle n. (15, 5), five pixels
    // diagonally from handle 1, still hits it, while (26, 10), six pixels right of it, falls back
    // to inside.
    struct Case {
        TPoint imagem;
        int32_t zona;
    } cases[] = {
        {{0, 0}, 0},    {{30, 20}, 10}, {{15, 5}, 11},  {{25, 15}, 11}, {{40, 5}, 12},  {{65, 10}, 13},
        {{60, 25}, 14}, {{55, 35}, 15}, {{45, 30}, 16}, {{20, 35}, 17}, {{15, 20}, 18}, {{26, 10}, 10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.RetornaTipoCursor(c.imagem, c.imagem), c.zona) << c.imagem.X << "," << c.imagem.Y;
    // A selection 8 pixels wide: handles 1 and 2 overlap; the lower number wins.
    s.AssinalaRegiao(Box(20, 10, 28, 30));
    s.CriaIcones();
    // Handles 1 at x 20 and 2 at x 24 both reach (23, 10).
    EXPECT_EQ(s.RetornaTipoCursor({23, 10}, {23, 10}), 11);
    // With the handles off only inside and outside remain.
    s.FixaMIcones(false);
    // Turning the handles off asks for the old ones to be repainted.
    EXPECT_TRUE(s.RestaurarIcones);
    EXPECT_EQ(s.RetornaTipoCursor({20, 10}, {20, 10}), 10);
    // A one-pixel selection has handles; an empty one gets none, and the old ones go.
    s.AssinalaRegiao(Box(5, 5, 6, 6));
    s.CriaIcones();
    // A one-pixel box at (5, 5) puts its bottom-right handle on the exclusive corner (6, 6).
    EXPECT_EQ(s.PontosIcones[5], (TPoint{6, 6}));
    s.AssinalaRegiao(QRegion());
    s.CriaIcones();
    EXPECT_EQ(s.RetangulosIcones[5], (TRect{}));
    s.ExcluiRegiao();
    s.CriaIcones();
    EXPECT_EQ(s.PontosIcones[1], (TPoint{}));
    // Rotate mode's unplaced corners catch nothing at the image origin.
    s.AssinalaRegiao(Box(0, 0, 10, 10));
    s.FixaTipoIcone(tiGirar);
    s.FixaMIcones(true);
    // CriaIcones is not called after switching to rotate mode, so the corner points stay unplaced.
    // (0, 0) must still read as inside rather than as a handle.
    EXPECT_EQ(s.RetornaTipoCursor({0, 0}, {0, 0}), 10);
}

TEST(Selecao, HandlesDrawnAsInvertedSquaresAndTheFrame)
{
    Sel s;
    s.FixaTipoIcone(tiEsticar);
    s.FixaMIcones(true);
    s.AssinalaRegiao(Box(10, 10, 50, 40));
    s.CriaIcones();
    Plane32 d;
    ASSERT_TRUE(d.Create(60, 50).ok);
    d.Fill(0x00FFFFFF);
    s.MostraIcones(d);
    // Handle 1 at (10, 10): the eight by eight block 6..13 inverted to black.
    EXPECT_EQ(d.Row(6)[6], 0u);
    EXPECT_EQ(d.Row(13)[13], 0u);
    EXPECT_EQ(d.Row(5)[5], 0xFFFFFFu);
    // The frame from handle 1 to handle 5 on its own top row, between the handles.
    EXPECT_EQ(d.Row(10)[16], 0u);
    EXPECT_EQ(d.Row(11)[16], 0xFFFFFFu);
    s.MostraIcones(d);  // drawn twice, not-xor restores the picture
    for (int32_t y = 0; y < 50; ++y)
        for (int32_t x = 0; x < 60; ++x)
            ASSERT_EQ(d.Row(y)[x], 0xFFFFFFu);
}

// ---- Reshaping ----

TEST(Selecao, StretchFlipAndMove)
{
    // The box of this L shape is (10, 10, 14, 18), 4 wide and 8 high.
    const QRegion l = Box(10, 10, 14, 12).united(Box(10, 12, 12, 18));
    Sel s;
    s.AssinalaRegiao(l);
    s.EsticaRegiao({10, 10, 14, 18});
    EXPECT_EQ(*s.RetornaRegiao(), l) << "the same box gives the region back";
    // The target is 8 x 8, so widths double and heights are kept. The top bar 10..14 x 10..12
    // becomes 30..38 x 5..7, and the stem becomes 30..34 x 7..13.
    s.EsticaRegiao({30, 5, 38, 13});
    EXPECT_EQ(*s.RetornaRegiao(), Box(30, 5, 38, 7).united(Box(30, 7, 34, 13))) << "twice the width";
    s.AssinalaRegiao(l);
    // A horizontal flip mirrors the shape inside its own box: the stem moves from 10..12 to
    // 12..14.
    s.Flip(true, false);
    EXPECT_EQ(*s.RetornaRegiao(), Box(10, 10, 14, 12).united(Box(12, 12, 14, 18)));
    s.Flip(true, false);
    EXPECT_EQ(*s.RetornaRegiao(), l);
    s.Flip(true, true);
    s.Flip(true, true);
    EXPECT_EQ(*s.RetornaRegiao(), l);
    // The region moves by the destination minus the origin.
    s.MoveAreas({0, 0}, {-10, 5});
    EXPECT_EQ(*s.RetornaRegiao(), l.translated(-10, 5));
    // An empty selection flips to an empty selection, not to none.
    s.AssinalaRegiao(QRegion());
    s.Flip(true, false);
    ASSERT_TRUE(s.RetornaRegiao());
    EXPECT_TRUE(s.RetornaRegiao()->isEmpty());
}

}  // namespace
