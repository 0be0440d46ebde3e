// The colour slider, the colour field and the palette grid: the hue ring and the ramps,
// the slider's geometry and range rules, the field's pictures and marker placement, the
// grid's layout, keys, hints and files.
#include "controls/Barracor.h"
#include "controls/Palhetacores.h"
#include "controls/Quadrcor.h"
#include "platform/PaletteFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QTest>

#include <fstream>

namespace {

TMolduraCor BordaSimples()
{
    // A one-pixel single border with no outer bevel, so widget coordinates sit one pixel past
    // client coordinates.
    TMolduraCor m;
    m.BorderStyle = bsSingle;
    m.BevelOuter = bvNone;
    return m;
}

TCorRGB Pixel24(const QImage& img, int x, int y)
{
    // Takes three bytes in memory order as red, green and blue, so the picture must have three
    // bytes per pixel.
    const uint8_t* p = img.constScanLine(y) + 3 * x;
    return {p[0], p[1], p[2]};
}

TCorRGB Pixel32(const QImage& img, int x, int y)
{
    // Reads one 32-bit word and takes bits 16–23, 8–15 and 0–7 as red, green and blue, ignoring
    // the top byte.
    const uint32_t v = reinterpret_cast<const uint32_t*>(img.constScanLine(y))[x];
    return {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

TEST(ColourTables, HueRingRunBoundaries)
{
    // The ring is made of runs of 255 steps. Green rises to full by 255, red starts falling at
    // 256, and so on, so green is reached at 510, cyan at 765, blue at 1020 and magenta at 1275.
    // Entry 1529 is one step before red again.
    const auto& m = TabelasCor().Matiz;
    struct Case { int i; TCorRGB c; };
    const Case cases[] = {{0, {255, 0, 0}},     {255, {255, 255, 0}}, {256, {254, 255, 0}}, {510, {0, 255, 0}},
                          {511, {0, 255, 1}},   {765, {0, 255, 255}}, {766, {0, 254, 255}}, {1020, {0, 0, 255}},
                          {1021, {1, 0, 255}},  {1275, {255, 0, 255}}, {1276, {255, 0, 254}}, {1529, {255, 0, 1}}};
    for (const Case& c : cases)
        EXPECT_EQ(m[size_t(c.i)], c.c) << c.i;
    EXPECT_EQ(TabelasCor().Verde[7], (TCorRGB{0, 7, 0}));
}

TEST(ColourSlider, BackgroundsOfTheModels)
{
    TBarraCor b;
    b.SetMoldura(TMolduraCor{bvNone, bvNone, 1, 0, bsNone});
    b.show();
    b.resize(256, 10);
    b.SetModelo(bcMatiz);
    ASSERT_EQ(b.Fundo().width(), 256);
    // With no frame, column x reads ring entry Round(x × 1529 / 256). At x = 128 that is 764.5,
    // which gives 764.
    EXPECT_EQ(Pixel24(b.Fundo(), 128, 0), TabelasCor().Matiz[764]);
    EXPECT_EQ(Pixel24(b.Fundo(), 255, 5), TabelasCor().Matiz[1523]);  // Round(255 x 1529 / 256)
    b.SetModelo(bcBrancoInv);
    EXPECT_EQ(Pixel24(b.Fundo(), 0, 0), (TCorRGB{255, 255, 255}));
    b.SetOrientacao(bcBaixoCima);
    b.resize(10, 256);
    // In a bottom-to-top bar, the top row holds the far end of the ramp: black for the inverted
    // white ramp and full red for the red one.
    EXPECT_EQ(Pixel24(b.Fundo(), 3, 0), (TCorRGB{0, 0, 0}));
    b.SetModelo(bcVermelho);
    EXPECT_EQ(Pixel24(b.Fundo(), 3, 0), (TCorRGB{255, 0, 0}));
    EXPECT_EQ(Pixel24(b.Fundo(), 3, 255), (TCorRGB{1, 0, 0}));  // 255 - Round(255 x 255 / 256)
}

TEST(ColourSlider, ClicksAndMarkerOnASingleBorderBar)
{
    TBarraCor b;
    b.SetMoldura(BordaSimples());
    b.show();
    b.resize(170, 22);
    b.SetMaxima(200);
    int changes = 0;
    b.OnChange = [&] { ++changes; };
    // A 170 × 22 bar with a single border gives a client area 167 wide, and positions 0..200 are
    // spread over client X 0..167.
    EXPECT_EQ(b.RetanguloInterno(), (TRetangulo{0, 0, 167, 19}));
    EXPECT_EQ(b.QualPosicao(0, 5), 0);
    EXPECT_EQ(b.QualPosicao(167, 5), 200);
    b.SetPosicao(100);
    const TRetangulo m = b.RetanguloMarcador();
    // For position 100, the centre is 100 × 167 / 200 = 83.5, which lands at 84 with a marker 5
    // wide.
    EXPECT_EQ((m.Left + m.Right - 1) / 2, 84);
    EXPECT_EQ(m.Right - m.Left, 5);
    // Setting the position from code never fires OnChange.
    EXPECT_EQ(changes, 0);
    // A click at client X 167 (widget X 168 past the one-pixel border).
    b.show();
    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(168, 10));
    // A click fires OnChange even when the position does not change, but SetPosicao to the same
    // value does not fire it.
    EXPECT_EQ(b.Posicao(), 200);
    EXPECT_EQ(changes, 1);
    // On the marker's own place: still a change.
    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(168, 10));
    EXPECT_EQ(changes, 2);
    b.SetPosicao(200);
    EXPECT_EQ(changes, 2);
    // The marker never comes closer than 2 to the left and 3 to the right.
    b.SetPosicao(0);
    EXPECT_EQ(b.RetanguloMarcador().Left, 0);
    b.SetPosicao(200);
    EXPECT_EQ(b.RetanguloMarcador().Right, 167);
}

TEST(ColourSlider, RangeRules)
{
    TBarraCor b;
    b.show();
    b.resize(170, 22);
    b.SetMaxima(200);
    b.SetPosicao(300);
    // A position above the maximum is clamped to it.
    EXPECT_EQ(b.Posicao(), 200);
    b.SetMaxima(50);
    // Lowering the maximum later leaves the stored position at 200, while the marker is drawn
    // pinned to the right edge.
    EXPECT_EQ(b.Posicao(), 200);
    const TRetangulo in = b.RetanguloInterno();
    EXPECT_EQ(b.RetanguloMarcador().Right, in.Right);
    b.SetMinima(10);
    b.SetMaxima(5);
    // A maximum set below the minimum pulls the minimum down, and a minimum set above the maximum
    // pushes the maximum up.
    EXPECT_EQ(b.Minima(), 5);
    b.SetMinima(80);
    EXPECT_EQ(b.Maxima(), 80);
    b.SetPosicao(-4);
    // After that, min = max = 80, so −4 is clamped up to 80.
    EXPECT_EQ(b.Posicao(), 80);
}

TEST(ColourSlider, DisabledPaintsOnlyItsFace)
{
    TBarraCor b;
    b.SetMoldura(TMolduraCor{bvNone, bvNone, 1, 0, bsNone});
    b.show();
    b.resize(60, 20);
    b.SetModelo(bcVermelho);
    b.SetMaxima(255);
    b.SetPosicao(255);
    b.SetHabilitada(false);
    const QImage shot = b.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QColor face = b.palette().color(QPalette::Window);
    // Every seventh pixel of the middle row is checked: neither the ramp nor the marker is drawn,
    // only the window colour.
    for (int x = 0; x < 60; x += 7)
        EXPECT_EQ(shot.pixelColor(x, 10), face) << x;
}

struct FieldCase {
    // One model's inputs, in RGB and HSV, with the colour expected at each corner (x, y) of the
    // 256 × 256 field.
    TQCModelo modelo;
    uint8_t r, g, b;
    uint16_t h;
    uint8_t s, v;
    TCorRGB c00, c255_0, c0_255, c255_255;
};

TEST(ColourField, CornerPixelsOfEachModel)
{
    // The red, green and blue models keep their own component and spread the other two over X and
    // rising Y. The hue model puts saturation on X and brightness on Y. The saturation and
    // brightness models put hue on X. Hue 500 draws like 359, brightness 200 like 100, and
    // brightness 50 gives 127.5, which rounds to 128.
    const FieldCase cases[] = {
        {qcVermelho, 0, 0, 0, 0, 0, 0, {0, 0, 255}, {0, 255, 255}, {0, 0, 0}, {0, 255, 0}},
        {qcVerde, 0, 9, 0, 0, 0, 0, {0, 9, 255}, {255, 9, 255}, {0, 9, 0}, {255, 9, 0}},
        {qcAzul, 0, 0, 7, 0, 0, 0, {0, 255, 7}, {255, 255, 7}, {0, 0, 7}, {255, 0, 7}},
        {qcMatiz, 0, 0, 0, 0, 0, 0, {255, 255, 255}, {255, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        {qcMatiz, 0, 0, 0, 500, 0, 0, {255, 255, 255}, {255, 0, 1}, {0, 0, 0}, {0, 0, 0}},  // clamped to 359
        {qcSaturacao, 0, 0, 0, 0, 100, 0, {255, 0, 0}, {255, 0, 1}, {0, 0, 0}, {0, 0, 0}},
        {qcSaturacao, 0, 0, 0, 0, 0, 0, {255, 255, 255}, {255, 255, 255}, {0, 0, 0}, {0, 0, 0}},
        {qcBrilho, 0, 0, 0, 0, 0, 100, {255, 0, 0}, {255, 0, 1}, {255, 255, 255}, {255, 255, 255}},
        {qcBrilho, 0, 0, 0, 0, 0, 200, {255, 0, 0}, {255, 0, 1}, {255, 255, 255}, {255, 255, 255}},  // clamped
        {qcBrilho, 0, 0, 0, 0, 0, 50, {128, 0, 0}, {128, 0, 0}, {128, 128, 128}, {128, 128, 128}},
    };
    for (const FieldCase& c : cases) {
        TQuadroCor q;
        q.Modelo = c.modelo;
        q.CorVermelho = c.r, q.CorVerde = c.g, q.CorAzul = c.b;
        q.CorMatiz = c.h, q.CorSaturacao = c.s, q.CorBrilho = c.v;
        q.AtualizaBitmap();
        EXPECT_EQ(Pixel32(q.Campo(), 0, 0), c.c00) << int(c.modelo);
        EXPECT_EQ(Pixel32(q.Campo(), 255, 0), c.c255_0) << int(c.modelo);
        EXPECT_EQ(Pixel32(q.Campo(), 0, 255), c.c0_255) << int(c.modelo);
        EXPECT_EQ(Pixel32(q.Campo(), 255, 255), c.c255_255) << int(c.modelo);
    }
}

TEST(ColourField, ConstructionReadsBlueAndClicksPickThePixel)
{
    TQuadroCor q;
    // A new field starts as pure blue, and its HSV values are derived from that blue.
    EXPECT_EQ(q.CorAzul, 255);
    EXPECT_EQ(q.CorMatiz, 240);
    EXPECT_EQ(q.CorSaturacao, 100);
    EXPECT_EQ(q.CorBrilho, 100);
    q.SetMoldura(BordaSimples());
    q.show();
    int changes = 0;
    q.OnChange = [&] { ++changes; };
    // The field starts one pixel in, past the single border; a click left of it gives 0.
    QTest::mouseClick(&q, Qt::LeftButton, {}, QPoint(0, 100));
    EXPECT_EQ(q.PosicaoX(), 0);
    // The widget point (0, 100) is field point (−1, 99), and X is clamped to 0.
    EXPECT_EQ(q.PosicaoY(), 99);
    EXPECT_EQ(changes, 1);
    QTest::mouseClick(&q, Qt::LeftButton, {}, QPoint(201, 1));
    EXPECT_EQ((TCorRGB{q.CorVermelho, q.CorVerde, q.CorAzul}), (TCorRGB{0, 200, 255}));
    // Field point (200, 0) of the default picture is {0, 200, 255}. Its hue is 240 − 60 × 200 /
    // 255 ≈ 192.9, which gives 193.
    EXPECT_EQ(q.CorMatiz, 193);  // from the pixel
    // The transparency picture takes no clicks.
    q.Modelo = qcAlfa;
    q.AtualizaBitmap();
    QTest::mouseClick(&q, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(changes, 2);
    // In the transparency model a click changes neither the position nor the count of changes.
    EXPECT_EQ(q.PosicaoX(), 200);
}

TEST(ColourField, TransparencyPicture)
{
    TQuadroCor q;
    q.Modelo = qcAlfa;
    q.CorVermelho = 200, q.CorVerde = 100, q.CorAzul = 0;
    for (uint8_t a : {uint8_t(0), uint8_t(100), uint8_t(50)}) {
        q.CorAlfa = a;
        q.AtualizaBitmap();
        // Alpha 0 shows the colour itself, and 100 shows the checker square behind it. At 50,
        // light squares mix 200/255 → 228, 100/255 → 178 and 0/255 → 128, and dark squares halve
        // the colour.
        const TCorRGB claro = a == 0 ? TCorRGB{200, 100, 0} : a == 100 ? TCorRGB{255, 255, 255} : TCorRGB{228, 178, 128};
        const TCorRGB escuro = a == 0 ? TCorRGB{200, 100, 0} : a == 100 ? TCorRGB{0, 0, 0} : TCorRGB{100, 50, 0};
        EXPECT_EQ(Pixel32(q.Campo(), 10, 10), (TCorRGB{255, 255, 255}));
        EXPECT_EQ(Pixel32(q.Campo(), 250, 10), (TCorRGB{0, 0, 0}));
        EXPECT_EQ(Pixel32(q.Campo(), 64, 64), claro) << int(a);
        EXPECT_EQ(Pixel32(q.Campo(), 191, 191), escuro) << int(a);
        // Column 192 is already past the mixed square, so it shows plain black.
        EXPECT_EQ(Pixel32(q.Campo(), 192, 191), (TCorRGB{0, 0, 0}));
    }
}

TEST(ColourField, MarkerFollowsTheColour)
{
    struct Case { TQCModelo m; int32_t x, y; };
    // The RGB models place the marker at the two free components, with Y reversed (255 − 30 =
    // 225). The HSV models use saturation 50 → 128, brightness 25 → 255 − 63.75 ≈ 191, and hue 359
    // → 255.
    const Case cases[] = {{qcVermelho, 20, 225}, {qcVerde, 10, 225}, {qcAzul, 10, 235}, {qcMatiz, 128, 191},
                          {qcSaturacao, 255, 191}, {qcBrilho, 255, 128}};
    for (const Case& c : cases) {
        TQuadroCor q;
        q.Modelo = c.m;
        q.CorVermelho = 10, q.CorVerde = 20, q.CorAzul = 30;
        q.CorMatiz = 359, q.CorSaturacao = 50, q.CorBrilho = 25;
        q.AjustaPosicaoPelasCores();
        EXPECT_EQ(q.PosicaoX(), c.x) << int(c.m);
        EXPECT_EQ(q.PosicaoY(), c.y) << int(c.m);
    }
    // A hue set alone changes nothing until the field is redrawn.
    TQuadroCor q;
    q.Modelo = qcMatiz;
    q.AtualizaBitmap();
    const QImage antes = q.Campo().copy();
    q.CorMatiz = 120;
    // Campo keeps the old picture until AtualizaBitmap draws again.
    EXPECT_EQ(q.Campo(), antes);
    q.AtualizaBitmap();
    EXPECT_NE(q.Campo(), antes);
}

// ---- the palette grid ----

TEST(PaletteGrid, LayoutNeverDividesByZero)
{
    TPalhetaCores p;
    p.show();
    // With the default size the squares are 25 × 5, and any size or column count, even zero, still
    // gives squares at least 1 pixel wide.
    EXPECT_EQ(p.LarguraQuadrado(), 25);
    EXPECT_EQ(p.AlturaQuadrado(), 5);
    p.SetNumColunas(0);
    EXPECT_GE(p.LarguraQuadrado(), 1);
    p.SetNumColunas(16);
    p.SetNumCores(3);
    // Three colours on 16 columns fit in one row.
    EXPECT_EQ(p.NumLinhas(), 1);
    p.resize(5, 5);
    EXPECT_GE(p.LarguraQuadrado(), 1);
    EXPECT_GE(p.QuadradoApartirPosicao(4, 4), 0);
    // An index outside the entries: setters ignore it, reads give five zeros.
    p.SetEntrada(50, TEntradaCorP{1, 2, 3, 4, tcBrilho});
    p.SetEntradaR(-1, 9);
    EXPECT_EQ(p.GetEntrada(50), kEntradaVazia);
    EXPECT_EQ(p.GetEntrada(-1), kEntradaVazia);
    EXPECT_EQ(p.Entradas().size(), 3u);
    p.SetNumCores(5);
    // Entries added by growing the count start empty.
    EXPECT_EQ(p.GetEntrada(4), kEntradaVazia);
}

TEST(PaletteGrid, HintsAndLookups)
{
    TPalhetaCores p;
    // Hints show alpha as a percentage of 255, so 128 shows as 50. Entry 0 starts as red with
    // alpha 0 and entry 319 as black with alpha 100.
    EXPECT_EQ(p.RetornaSugestao(0), "(R:255, G:0, B:0, A:0)");
    EXPECT_EQ(p.RetornaSugestao(319), "(R:0, G:0, B:0, A:100)");
    p.SetEntrada(5, TEntradaCorP{255, 0, 0, 128, tcNormal});
    EXPECT_EQ(p.RetornaSugestao(5), "(R:255, G:0, B:0, A:50)");
    // The three-component lookup finds entry 0 before entry 5. A full-entry lookup also compares
    // the type, so a tcBrilho entry matches nothing.
    EXPECT_EQ(p.RetornaIndiceCor(255, 0, 0), 0);
    EXPECT_EQ(p.RetornaIndiceCor(255, 0, 0, 128), 5);
    EXPECT_EQ(p.RetornaIndiceCor(TEntradaCorP{255, 0, 0, 128, tcBrilho}), -1);
    p.SetSelecaoPelaCor(TEntradaCorP{255, 0, 0, 128, tcNormal});
    EXPECT_EQ(p.Selecao(), 5);
    EXPECT_EQ(p.RetornaCor(), (TEntradaCorP{255, 0, 0, 128, tcNormal}));
}

TEST(PaletteGrid, KeysOnFourColumnsByEighty)
{
    TPalhetaCores p;
    p.show();
    p.resize(64, 1200);
    p.SetNumColunas(4);
    // 320 entries on 4 columns make 80 rows.
    ASSERT_EQ(p.NumLinhas(), 80);
    p.SetTabStop(true);
    struct Case { int from; Qt::Key key; int to; };
    // Up and Down move one row and wrap into the neighbouring column: 2 goes up to 317, 318 goes
    // down to 3, and the two ends wrap to each other. Space moves to the next entry.
    const Case cases[] = {{2, Qt::Key_Up, 317},   {0, Qt::Key_Up, 319},   {318, Qt::Key_Down, 3},
                          {319, Qt::Key_Down, 0}, {319, Qt::Key_Right, 0}, {0, Qt::Key_Left, 319},
                          {10, Qt::Key_Up, 6},    {10, Qt::Key_Down, 14}, {10, Qt::Key_Space, 11},
                          {10, Qt::Key_Home, 0},  {10, Qt::Key_End, 319}};
    for (const Case& c : cases) {
        p.SetSelecao(c.from);
        QTest::keyClick(&p, c.key);
        EXPECT_EQ(p.Selecao(), c.to) << c.from << " " << c.key;
    }
    p.SetTabStop(false);
    p.SetSelecao(10);
    QKeyEvent ev(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    ev.accept();
    QApplication::sendEvent(&p, &ev);
    // Without a tab stop, the grid ignores keys and leaves the event unaccepted for its parent.
    EXPECT_EQ(p.Selecao(), 10);
    EXPECT_FALSE(ev.isAccepted());
}

TEST(PaletteGrid, ClicksBeyondTheLastSquare)
{
    TPalhetaCores p;
    p.show();
    p.resize(64, 1200);
    p.SetNumColunas(4);
    QTest::mouseClick(&p, Qt::LeftButton, {}, QPoint(63, 1199));
    // Positions past the last square are clamped to 319, and negative ones to 0.
    EXPECT_EQ(p.Selecao(), 319);
    EXPECT_EQ(p.QuadradoApartirPosicao(500, 5000), 319);
    EXPECT_EQ(p.QuadradoApartirPosicao(-5, -5), 0);
}

TEST(PaletteGrid, FilesThroughTheGrid)
{
    TempDir dir;
    TPalhetaCores p;
    ASSERT_TRUE(p.SaveToFile(dir / "EDITOR.LVP"));
    // The default grid is saved as 320 entries of 5 bytes: red, green, blue, alpha and type.
    EXPECT_EQ(std::filesystem::file_size(dir / "EDITOR.LVP"), 1600u);
    {
        std::ofstream f(dir / "twelve.lvp", std::ios::binary);
        f.write("\x01\x02\x03\x04\x02\x05\x06\x07\x08\x01\xAA\xBB", 12);
    }
    // A short file fills only the entries it holds completely, two here, ignoring the 2 bytes left
    // over. The entries after them keep the defaults.
    ASSERT_TRUE(p.LoadFromFile(dir / "twelve.lvp"));
    EXPECT_EQ(p.GetEntrada(0), (TEntradaCorP{1, 2, 3, 4, tcTransp}));
    EXPECT_EQ(p.GetEntrada(1), (TEntradaCorP{5, 6, 7, 8, tcBrilho}));
    EXPECT_EQ(p.GetEntrada(2), DefaultPaletteEntries(320)[2]);
    const auto before = p.Entradas();
    // Loading a directory fails, sets the error text and leaves every entry as it was.
    EXPECT_FALSE(p.LoadFromFile(dir.path()));
    EXPECT_FALSE(p.UltimoErro().empty());
    EXPECT_EQ(p.Entradas(), before);
}

}  // namespace
