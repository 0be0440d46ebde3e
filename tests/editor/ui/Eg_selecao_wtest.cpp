// The selection in the drawing area: the rectangle and magic wand tools, moving and
// stretching by the handles, Copy, undo, the Select commands and the animated outline.

#include "AreaFixture.h"
#include "AreaMouse.h"
#include "editor/ui/Eg_bc.h"
#include "controls/EdSpinEdit.h"
#include "support/MessageRecorder.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int32_t kW = 64, kH = 48;
// Background and its alpha, as pixel values.
constexpr uint32_t kFundo = 0x0000FF00u;
constexpr uint8_t kFundoAlfa = 0x22;

// A gradient with a red island over (30, 20) to (40, 30), its top-left 3 x 3 corner cut out.
bool NaIlha(int32_t x, int32_t y) { return x >= 30 && x < 40 && y >= 20 && y < 30 && !(x < 33 && y < 23); }

void Textura(int32_t x, int32_t y, uint8_t* p)
{
    if (NaIlha(x, y)) {
        p[0] = 0, p[1] = 0, p[2] = 0xFF, p[3] = 0xEE;
    } else {
        p[0] = uint8_t(x * 3), p[1] = uint8_t(y * 5), p[2] = 0x40, p[3] = uint8_t(0x80 + y);
    }
}

uint32_t Cor(int32_t x, int32_t y)
{
    uint8_t p[4];
    Textura(x, y, p);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

uint8_t Alfa(int32_t x, int32_t y)
{
    uint8_t p[4];
    Textura(x, y, p);
    return p[3];
}

// The area at zoom 1 with the drawing wholly shown: image and drawing coordinates agree.
struct Sel : Area {
    Sel() : Area(kW, kH, {100, 80}, Textura)
    {
        engine.EdBmp.FixaCorFundo(RetornaRGB(kFundo));
        engine.EdBmp.FixaCorFundoA(uint32_t(kFundoAlfa) * 0x010101u);
    }
    const TEdSelecao& S() const { return engine.EdSelecao; }
    void Ferramenta(TFerramenta f)
    {
        engine.EdFerra.FixaTipo(f);
        area.MudaCursorEventoMouse();
    }
    void Arrasta(QPoint de, QPoint ate) { DragAreaMouse(area, {de, (de + ate) / 2, ate}); }
    void Clica(QPoint p) { DragAreaMouse(area, {p}); }
    QRegion Regiao() const { return S().RetornaRegiao().value_or(QRegion()); }
    // The floating pair holds the drawing's box at (left, top) as it was loaded.
    void EsperaFlutuante(TRect caixa) const
    {
        const TGerenciaBitmaps& b = engine.EdBmp;
        ASSERT_EQ(b.BmpFlutuante.Width(), caixa.Right - caixa.Left);
        ASSERT_EQ(b.BmpFlutuante.Height(), caixa.Bottom - caixa.Top);
        for (int32_t y = caixa.Top; y < caixa.Bottom; ++y)
            for (int32_t x = caixa.Left; x < caixa.Right; ++x) {
                ASSERT_EQ(b.BmpFlutuante.Get(x - caixa.Left, y - caixa.Top), Cor(x, y)) << x << "," << y;
                ASSERT_EQ(b.BmpFlutuanteAlfa.Get(x - caixa.Left, y - caixa.Top), Alfa(x, y)) << x << "," << y;
            }
    }
};

TEST(EdSelecaoArea, RectangleDragSelectsAndLiftsThePixels)
{
    Sel s;
    s.Ferramenta(tfSelec);
    const int undo0 = s.engine.EdUndo.Total();
    s.Arrasta({10, 10}, {20, 15});
    EXPECT_EQ(s.Regiao(), QRegion(10, 10, 10, 5));
    EXPECT_TRUE(s.area.HasSelection());
    EXPECT_EQ(s.area.RetanguloSelecao(), (TRect{10, 10, 20, 15}));
    s.EsperaFlutuante({10, 10, 20, 15});
    // The drawing holds the background under the selection; the screen still shows the pixels.
    const TGerenciaBitmaps& b = s.engine.EdBmp;
    EXPECT_EQ(b.BmpDesenho.Get(12, 12), kFundo);
    EXPECT_EQ(b.BmpDesenhoAlfa.Get(12, 12), kFundoAlfa);
    EXPECT_EQ(b.BmpDesenho.Get(20, 12), Cor(20, 12));
    EXPECT_EQ(s.Tela(12, 12), Cor(12, 12));
    EXPECT_EQ(s.engine.EdUndo.Total(), undo0 + 1);
    EXPECT_TRUE(s.S().TimerLigado());
    // The outline lies on the selection's border pixels on screen only.
    const Plane32& tela = s.area.Sobreposicao();
    int contorno = 0;
    for (int32_t x = 10; x < 20; ++x)
        for (int32_t y : {10, 14}) {
            EXPECT_EQ(s.Tela(x, y), Cor(x, y));
            const uint32_t v = tela.Get(x, y);
            EXPECT_TRUE(v == 0u || v == 0x00FFFFFFu) << x << "," << y;
            contorno += v == 0u;
        }
    EXPECT_GT(contorno, 0);
    EXPECT_EQ(tela.Get(12, 12), Cor(12, 12));
    EXPECT_EQ(tela.Get(21, 12), Cor(21, 12));
    // A click without a drag drops it (the pixels go back) and is one more undo step.
    s.Clica({40, 40});
    EXPECT_FALSE(s.area.HasSelection());
    EXPECT_FALSE(s.S().RetornaRegiao().has_value());
    EXPECT_EQ(b.BmpDesenho.Get(12, 12), Cor(12, 12));
    EXPECT_TRUE(b.BmpFlutuante.Empty());
    EXPECT_FALSE(s.S().TimerLigado());
    EXPECT_EQ(s.engine.EdUndo.Total(), undo0 + 2);
}

TEST(EdSelecaoArea, MakeFloatLeavesTheDrawingAndCombiningModesJoin)
{
    Sel s;
    s.area.TornarFlutuante = true;
    s.Ferramenta(tfSelec);
    s.Arrasta({10, 10}, {20, 15});
    EXPECT_EQ(s.engine.EdBmp.BmpDesenho.Get(12, 12), Cor(12, 12));
    // With the add mode a second band joins the first; a click joins nothing.
    s.engine.EdSelecao.FixaTipoSelecao(tsMais);
    s.area.MudaCursorEventoMouse();
    EXPECT_EQ(s.area.Cursor.Numero, 5);
    s.Arrasta({15, 12}, {30, 30});
    EXPECT_EQ(s.Regiao(), QRegion(10, 10, 10, 5).united(QRegion(15, 12, 15, 18)));
    EXPECT_EQ(s.area.RetanguloSelecao(), (TRect{10, 10, 30, 30}));
    s.Clica({50, 40});
    EXPECT_EQ(s.Regiao(), QRegion(10, 10, 10, 5).united(QRegion(15, 12, 15, 18)));
    // Subtracting all of it leaves no selection, and no outline timer.
    s.engine.EdSelecao.FixaTipoSelecao(tsMenos);
    s.Arrasta({0, 0}, {64, 48});
    EXPECT_FALSE(s.area.HasSelection());
    EXPECT_FALSE(s.S().TimerLigado());
}

TEST(EdSelecaoArea, WandClickSelectsTheIslandOnTheShownChannel)
{
    Sel s;
    s.Ferramenta(tfSelecVarinha);
    s.engine.EdFerra.FixaLargura(0);
    s.Clica({35, 25});
    const QRegion ilha = QRegion(30, 20, 10, 10).subtracted(QRegion(30, 20, 3, 3));
    EXPECT_EQ(s.Regiao(), ilha);
    EXPECT_EQ(s.area.RetanguloSelecao(), (TRect{30, 20, 40, 30}));
    EXPECT_TRUE(s.S().TimerLigado());
    // The floating pair is the island's box; only the island left the drawing.
    const TGerenciaBitmaps& b = s.engine.EdBmp;
    EXPECT_EQ(b.BmpFlutuante.Width(), 10);
    EXPECT_EQ(b.BmpFlutuante.Get(5, 5), Cor(35, 25));
    EXPECT_EQ(b.BmpDesenho.Get(35, 25), kFundo);
    EXPECT_EQ(b.BmpDesenho.Get(31, 21), Cor(31, 21));
    // On the alpha channel the same click takes the island's alpha 0xEE only.
    s.area.SetMostrarRGB(false);
    s.area.SelecionaNada();
    s.Clica({35, 25});
    EXPECT_EQ(s.Regiao(), ilha);
}

TEST(EdSelecaoArea, CopyPutsTheSelectedPixelsOnTheClipboard)
{
    Sel s;
    QApplication::clipboard()->clear();
    s.Ferramenta(tfSelec);
    s.Arrasta({5, 7}, {17, 16});
    s.area.CopiaParaClipboard();
    const QMimeData* m = QApplication::clipboard()->mimeData();
    ASSERT_NE(m, nullptr);
    const QImage cor = qvariant_cast<QImage>(m->imageData()).convertToFormat(QImage::Format_RGB32);
    Plane8 alfa;
    ASSERT_TRUE(TEdClipboard::DeDadosAlfa(m->data(TEdClipboard::kMimeAlfa), alfa).ok);
    ASSERT_EQ(cor.size(), QSize(12, 9));
    ASSERT_EQ(alfa.Width(), 12);
    ASSERT_EQ(alfa.Height(), 9);
    for (int32_t y = 0; y < 9; ++y)
        for (int32_t x = 0; x < 12; ++x) {
            ASSERT_EQ(cor.pixel(x, y) & 0xFFFFFFu, Cor(x + 5, y + 7)) << x << "," << y;
            ASSERT_EQ(alfa.Get(x, y), Alfa(x + 5, y + 7)) << x << "," << y;
        }
    // Copy changes no pixel and keeps the selection.
    EXPECT_EQ(s.Regiao(), QRegion(5, 7, 12, 9));
    s.EsperaFlutuante({5, 7, 17, 16});
    // Without a selection the whole drawing goes.
    s.area.SelecionaNada();
    s.area.CopiaParaClipboard();
    const QImage tudo = QApplication::clipboard()->image();
    EXPECT_EQ(tudo.size(), QSize(kW, kH));
    EXPECT_EQ(tudo.pixel(35, 25) & 0xFFFFFFu, Cor(35, 25));
    QApplication::clipboard()->clear();
}

TEST(EdSelecaoArea, UndoAndRedoGiveTheSelectionBack)
{
    Sel s;
    s.Ferramenta(tfSelec);
    s.Arrasta({10, 10}, {20, 15});
    s.Arrasta({30, 30}, {40, 44});
    EXPECT_EQ(s.Regiao(), QRegion(30, 30, 10, 14));
    s.area.Desfaz();
    EXPECT_EQ(s.Regiao(), QRegion(10, 10, 10, 5));
    EXPECT_EQ(s.area.RetanguloSelecao(), (TRect{10, 10, 20, 15}));
    EXPECT_TRUE(s.S().TimerLigado());
    s.EsperaFlutuante({10, 10, 20, 15});
    EXPECT_EQ(s.engine.EdBmp.BmpImagem.Get(12, 12), Cor(12, 12));
    s.area.Desfaz();
    EXPECT_FALSE(s.area.HasSelection());
    EXPECT_FALSE(s.S().TimerLigado());
    EXPECT_EQ(s.engine.EdBmp.BmpDesenho.Get(12, 12), Cor(12, 12));
    s.area.Refaz();
    EXPECT_EQ(s.Regiao(), QRegion(10, 10, 10, 5));
    EXPECT_TRUE(s.area.HasSelection());
}

TEST(EdSelecaoArea, OutlineTimerRunsOnlyWhileASelectionExists)
{
    Sel s;
    auto espera = [](int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    const uint8_t fase0 = s.S().Fase;
    espera(250);
    EXPECT_FALSE(s.S().TimerLigado());
    EXPECT_EQ(s.S().Fase, fase0);
    s.Ferramenta(tfSelec);
    s.Arrasta({10, 10}, {20, 15});
    ASSERT_TRUE(s.S().TimerLigado());
    const Plane32 antes = s.area.Sobreposicao();
    espera(350);
    EXPECT_NE(s.S().Fase, fase0);
    // The stripes moved on screen; the display image is untouched.
    EXPECT_FALSE(s.area.Sobreposicao() == antes);
    s.area.SelecionaNada();
    EXPECT_FALSE(s.S().TimerLigado());
    const uint8_t parada = s.S().Fase;
    espera(250);
    EXPECT_EQ(s.S().Fase, parada);
}

TEST(EdSelecaoArea, HandlesMoveAndStretchTheSelection)
{
    Sel s;
    s.Ferramenta(tfSelec);
    s.Arrasta({10, 10}, {40, 35});
    // Inside the selection the pointer moves it; the background shows where it was.
    SendAreaMouse(s.area, QEvent::MouseMove, {15, 12}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(s.area.Cursor.Numero, 10);
    DragAreaMouse(s.area, {{15, 12}, {16, 12}, {17, 13}});
    EXPECT_EQ(s.Regiao(), QRegion(12, 11, 30, 25));
    EXPECT_EQ(s.area.RetanguloSelecao(), (TRect{12, 11, 42, 36}));
    EXPECT_EQ(s.engine.EdBmp.BmpImagem.Get(12, 11), Cor(10, 10));
    EXPECT_EQ(s.engine.EdBmp.BmpImagem.Get(10, 10), kFundo);
    EXPECT_EQ(s.Tela(21, 15), Cor(19, 14));
    EXPECT_TRUE(s.S().TimerLigado());
    // The Resize sub-tool shows the handles: corners and sides give their cursors.
    s.area.FixaSubTipoSelec(2);
    EXPECT_TRUE(s.S().MIcones);
    struct Zona {
        QPoint at;
        int32_t cursor;
    };
    for (const Zona& z : {Zona{{12, 11}, 11}, Zona{{27, 11}, 12}, Zona{{42, 11}, 13}, Zona{{47, 23}, 14},
                          Zona{{42, 36}, 11}, Zona{{27, 36}, 12}, Zona{{12, 36}, 13}, Zona{{7, 23}, 14},
                          Zona{{27, 23}, 10}, Zona{{60, 45}, 4}}) {
        SendAreaMouse(s.area, QEvent::MouseMove, z.at, Qt::NoButton, Qt::NoButton);
        EXPECT_EQ(s.area.Cursor.Numero, z.cursor) << z.at.x() << "," << z.at.y();
    }
    // The bottom-right handle stretches the region and the lifted pixels (each move's step
    // sees the pointer of the move before).
    DragAreaMouse(s.area, {{42, 36}, {52, 41}, {52, 41}});
    EXPECT_EQ(s.area.RetanguloSelecao(), (TRect{12, 11, 52, 41}));
    EXPECT_EQ(s.Regiao(), QRegion(12, 11, 40, 30));
    const TGerenciaBitmaps& b = s.engine.EdBmp;
    EXPECT_EQ(b.BmpFlutuante.Width(), 40);
    EXPECT_EQ(b.BmpFlutuante.Height(), 30);
    EXPECT_EQ(b.BmpFlutuante.Get(0, 0), Cor(10, 10));
    EXPECT_EQ(b.BmpFlutuante.Get(39, 29), Cor(39, 34));
    EXPECT_EQ(s.Tela(51, 40), Cor(39, 34));
    EXPECT_TRUE(s.S().MIcones);
    // Dragging the top-left handle past the right edge is ignored: the box is never turned.
    DragAreaMouse(s.area, {{12, 11}, {55, 11}, {56, 12}});
    EXPECT_EQ(s.area.RetanguloSelecao(), (TRect{12, 11, 52, 41}));
}

TEST(EdSelecaoArea, SelectAllInverseAndNone)
{
    Sel s;
    s.area.SelecionaTudo();
    EXPECT_EQ(s.Regiao(), QRegion(0, 0, kW, kH));
    s.EsperaFlutuante({0, 0, kW, kH});
    // The inverse of everything is nothing.
    s.area.SelecionaInverso();
    EXPECT_FALSE(s.area.HasSelection());
    EXPECT_FALSE(s.S().TimerLigado());
    EXPECT_EQ(s.engine.EdBmp.BmpDesenho.Get(5, 5), Cor(5, 5));
    // The inverse of a band is the rest, lifted.
    s.Ferramenta(tfSelec);
    s.Arrasta({0, 0}, {64, 10});
    s.area.SelecionaInverso();
    EXPECT_EQ(s.Regiao(), QRegion(0, 10, kW, kH - 10));
    EXPECT_EQ(s.engine.EdBmp.BmpDesenho.Get(5, 5), Cor(5, 5));
    EXPECT_EQ(s.engine.EdBmp.BmpDesenho.Get(5, 15), kFundo);
    s.area.SelecionaNada();
    EXPECT_FALSE(s.area.HasSelection());
    EXPECT_EQ(s.engine.EdBmp.BmpDesenho.Get(5, 15), Cor(5, 15));
    // Written back to the texture at once.
    EXPECT_EQ(s.surface[(15 * kW + 5) * 4 + 1], uint8_t(15 * 5));
}

TEST(EdSelecaoArea, RightClickDropsTheSelection)
{
    Sel s;
    s.Ferramenta(tfSelec);
    s.Arrasta({10, 10}, {20, 15});
    const int undo0 = s.engine.EdUndo.Total();
    SendAreaMouse(s.area, QEvent::MouseButtonPress, {40, 40}, Qt::RightButton, Qt::RightButton);
    SendAreaMouse(s.area, QEvent::MouseButtonRelease, {40, 40}, Qt::RightButton, Qt::NoButton);
    EXPECT_FALSE(s.area.HasSelection());
    EXPECT_EQ(s.engine.EdBmp.BmpDesenho.Get(12, 12), Cor(12, 12));
    EXPECT_EQ(s.engine.EdUndo.Total(), undo0 + 1);
}

TEST(EdSelecaoArea, TooComplexADisplayIsToldOnceThroughTheMessageService)
{
    MessageRecorder boxes;
    Sel s;
    // 200,001 single pixels apart from each other.
    std::vector<RasterRect> pontos;
    for (int32_t i = 0; i < TEdSelecao::kMaxRetangulos + 1; ++i) {
        const int32_t x = 2 * (i % 500), y = 2 * (i / 500);
        pontos.push_back({x, y, x + 1, y + 1});
    }
    s.area.AssinalaSelecao(BuildRegion(std::move(pontos)));
    EXPECT_EQ(boxes.Count(TEdSelecao::kMensagemComplexa), 1);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].request.icon, MsgIcon::Error);
    // Repaints and redisplays of the same region say nothing again.
    s.area.ApresentaDesenho(false, false, true);
    s.area.repaint();
    EXPECT_EQ(boxes.boxes.size(), 1u);
}

void Tecla(TCanvasScrollBox& a, int key, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    QKeyEvent e(QEvent::KeyPress, key, m);
    QApplication::sendEvent(&a, &e);
}

TEST(EdSelecaoArea, ArrowKeysMoveTheSelectionOnlyWithASelectionTool)
{
    struct Caso {
        TFerramenta tool;
        int key;
        Qt::KeyboardModifiers mods;
        TRect caixa;
    };
    const TRect inicio{10, 10, 20, 15};
    const Caso casos[] = {
        {tfSelec, Qt::Key_Left, Qt::NoModifier, {9, 10, 19, 15}},
        {tfSelec, Qt::Key_Up, Qt::NoModifier, {10, 9, 20, 14}},
        {tfSelecPoly, Qt::Key_Right, Qt::ShiftModifier, {20, 10, 30, 15}},
        {tfSelecVarinha, Qt::Key_Down, Qt::ShiftModifier, {10, 20, 20, 25}},
        {tfZoom, Qt::Key_Right, Qt::NoModifier, inicio},
        {tfPencil, Qt::Key_Down, Qt::ShiftModifier, inicio},
        {tfEyed, Qt::Key_Left, Qt::NoModifier, inicio},
    };
    for (const Caso& c : casos) {
        Sel s;
        s.Ferramenta(tfSelec);
        s.Arrasta({10, 10}, {20, 15});
        s.Ferramenta(c.tool);
        const int undo0 = s.engine.EdUndo.Total();
        Tecla(s.area, c.key, c.mods);
        const bool moveu = !(c.caixa == inicio);
        EXPECT_EQ(s.area.RetanguloSelecao(), c.caixa) << int(c.tool) << " key " << c.key;
        EXPECT_EQ(s.Regiao(), QRegion(c.caixa.Left, c.caixa.Top, 10, 5)) << int(c.tool);
        // One undo step per key; the texture shows the moved pixels at once.
        EXPECT_EQ(s.engine.EdUndo.Total(), undo0 + (moveu ? 1 : 0)) << int(c.tool);
        const size_t at = (size_t(c.caixa.Top) * kW + size_t(c.caixa.Left)) * 4;
        EXPECT_EQ(s.surface[at], uint8_t(Cor(10, 10))) << int(c.tool);
        EXPECT_EQ(s.surface[at + 1], uint8_t(Cor(10, 10) >> 8)) << int(c.tool);
    }
    // Without a selection the keys do nothing.
    Sel s;
    s.Ferramenta(tfSelec);
    const int undo0 = s.engine.EdUndo.Total();
    Tecla(s.area, Qt::Key_Left);
    EXPECT_FALSE(s.area.HasSelection());
    EXPECT_EQ(s.engine.EdUndo.Total(), undo0);
}

// The window's side of a polygon: its bars and menus, and the tool bars.
struct Janela {
    std::vector<bool> menus;
    int barras = 0;
    explicit Janela(TCanvasScrollBox& a)
    {
        a.MudaEstadoMenu = [this](bool ativo) { menus.push_back(ativo); };
        a.AjustaBarrasFerramentas = [this] { ++barras; };
    }
};

void Clique(TCanvasScrollBox& a, QPoint p, bool duplo = false)
{
    SendAreaMouse(a, QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton);
    SendAreaMouse(a, duplo ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, p, Qt::LeftButton,
                  Qt::LeftButton);
    SendAreaMouse(a, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
}

TEST(EdSelecaoArea, PolygonClosesOnADoubleClickAndEnablesTheWindowAgain)
{
    Sel s;
    Janela j(s.area);
    s.Ferramenta(tfSelecPoly);
    const int undo0 = s.engine.EdUndo.Total();
    Clique(s.area, {10, 10});
    EXPECT_TRUE(s.area.SelecionandoPoligono);
    EXPECT_EQ(j.menus, std::vector<bool>{false});
    Clique(s.area, {40, 10});
    // Between the clicks the band from the last point follows the pointer.
    SendAreaMouse(s.area, QEvent::MouseMove, {40, 40}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(s.area.PontoFinal, (TPoint{40, 40}));
    EXPECT_TRUE(s.S().LinhasVisiveis);
    EXPECT_FALSE(s.area.HasSelection());
    // The double click's first click adds the point, its second press closes the polygon.
    Clique(s.area, {40, 40});
    EXPECT_TRUE(s.area.SelecionandoPoligono);
    Clique(s.area, {40, 40}, true);
    EXPECT_FALSE(s.area.SelecionandoPoligono);
    EXPECT_EQ(j.menus, (std::vector<bool>{false, true}));
    EXPECT_GE(j.barras, 1);
    ASSERT_TRUE(s.area.HasSelection());
    EXPECT_FALSE(s.S().LinhasVisiveis);
    EXPECT_EQ(s.S().RetornaQuantidadePontos(), 0);
    EXPECT_TRUE(s.Regiao().contains(QPoint(35, 15)));
    EXPECT_FALSE(s.Regiao().contains(QPoint(15, 35)));
    EXPECT_EQ(s.engine.EdUndo.Total(), undo0 + 1);
    EXPECT_EQ(s.engine.EdBmp.BmpDesenho.Get(35, 15), kFundo);
    // The next click with the tool outside the selection starts a new polygon.
    Clique(s.area, {5, 40});
    EXPECT_TRUE(s.area.SelecionandoPoligono);
    EXPECT_FALSE(s.area.HasSelection());
    EXPECT_EQ(s.engine.EdBmp.BmpDesenho.Get(35, 15), Cor(35, 15));
}

TEST(EdSelecaoArea, EscapeCancelsAPolygonInProgress)
{
    Sel s;
    Janela j(s.area);
    s.Ferramenta(tfSelecPoly);
    Clique(s.area, {10, 10});
    Clique(s.area, {40, 10});
    SendAreaMouse(s.area, QEvent::MouseMove, {40, 40}, Qt::NoButton, Qt::NoButton);
    Tecla(s.area, Qt::Key_Escape);
    EXPECT_FALSE(s.area.SelecionandoPoligono);
    EXPECT_EQ(j.menus, (std::vector<bool>{false, true}));
    EXPECT_EQ(s.S().RetornaQuantidadePontos(), 0);
    EXPECT_FALSE(s.S().LinhasVisiveis);
    EXPECT_FALSE(s.area.HasSelection());
    // A polygon started in the add mode over a selection gives that selection back.
    s.Ferramenta(tfSelec);
    s.Arrasta({10, 10}, {20, 15});
    s.engine.EdSelecao.FixaTipoSelecao(tsMais);
    s.Ferramenta(tfSelecPoly);
    Clique(s.area, {30, 30});
    Clique(s.area, {40, 30});
    EXPECT_FALSE(s.area.HasSelection());
    s.area.CancelaSelecaoPoly();
    EXPECT_TRUE(s.area.HasSelection());
    EXPECT_EQ(s.Regiao(), QRegion(10, 10, 10, 5));
    s.EsperaFlutuante({10, 10, 20, 15});
    EXPECT_EQ(j.menus.back(), true);
    // With nothing in progress Escape does nothing.
    Tecla(s.area, Qt::Key_Escape);
    EXPECT_TRUE(s.area.HasSelection());
}

TEST(EdSelecaoArea, ANewSelectionCommitsTheOldOneInEverySubTool)
{
    struct Caso {
        TFerramenta tool;
        TRegistroFerramenta registro;
        int32_t subTipo;  // as stored: 0 (the wand's default) reads as 1
    };
    for (const Caso& c : {Caso{tfSelecVarinha, krVarinha, 0}, Caso{tfSelecVarinha, krVarinha, 1},
                          Caso{tfSelecVarinha, krVarinha, 3}, Caso{tfSelecPoly, krSelecPoly, 1},
                          Caso{tfSelecPoly, krSelecPoly, 3}}) {
        Sel s;
        s.Ferramenta(tfSelec);
        s.Arrasta({10, 10}, {20, 15});
        // Moved one pixel right: only the floating pair holds the moved pixels.
        Tecla(s.area, Qt::Key_Right);
        s.engine.EdFerra.Registros[c.registro].SubTipo = TFerramenta(c.subTipo);
        s.Ferramenta(c.tool);
        s.engine.EdFerra.FixaLargura(0);  // the wand takes one pixel
        EXPECT_EQ(AreaDispatch::SubTipoSelec(s.area.Motor()->EdFerra), c.subTipo == 0 ? 1 : c.subTipo);
        Clique(s.area, {50, 40});
        const std::string at = std::to_string(int(c.tool)) + " sub " + std::to_string(c.subTipo);
        const TGerenciaBitmaps& b = s.engine.EdBmp;
        EXPECT_EQ(b.BmpDesenho.Get(11, 12), Cor(10, 12)) << at;
        EXPECT_EQ(b.BmpDesenho.Get(20, 14), Cor(19, 14)) << at;
        EXPECT_EQ(b.BmpDesenho.Get(10, 12), kFundo) << at;
        EXPECT_EQ(b.BmpDesenhoAlfa.Get(11, 12), Alfa(10, 12)) << at;
        s.area.CancelaSelecaoPoly();
    }
}

TEST(EdSelecaoArea, AStretchAfterAPaintScalesThePaintedPixels)
{
    Sel s;
    s.Ferramenta(tfSelec);
    s.Arrasta({10, 10}, {30, 20});
    // Resize: the handles show and the lifted pixels become the stretch source.
    s.area.FixaSubTipoSelec(2);
    ASSERT_TRUE(s.S().MIcones);
    // A red dot into the floating pixels at (2, 2).
    s.engine.EdBmp.FixaCorFrente(0x0000FF);
    s.engine.EdBmp.FixaCorFrenteA(0x101010);
    s.Ferramenta(tfPencil);
    s.engine.EdFerra.FixaLargura(1);
    s.Clica({12, 12});
    const TGerenciaBitmaps& b = s.engine.EdBmp;
    ASSERT_EQ(b.BmpFlutuante.Get(2, 2), 0x00FF0000u);
    auto vermelhos = [&b] {
        std::vector<int32_t> xs;
        for (int32_t x = 0; x < b.BmpFlutuante.Width(); ++x)
            if (b.BmpFlutuante.Get(x, 2) == 0x00FF0000u)
                xs.push_back(x);
        return xs;
    };
    // One and a half times the width by the bottom-right handle: the dot is scaled along.
    s.Ferramenta(tfSelec);
    DragAreaMouse(s.area, {{30, 20}, {40, 20}, {40, 20}});
    ASSERT_EQ(s.area.RetanguloSelecao(), (TRect{10, 10, 40, 20}));
    EXPECT_EQ(vermelhos(), std::vector<int32_t>{3});
    EXPECT_EQ(b.BmpFlutuanteAlfa.Get(3, 2), 0x10);
    EXPECT_EQ(b.BmpFlutuante.Get(0, 0), Cor(10, 10));
    // The next stretch scales from the same source, not from the last result: at twice the
    // source's width the dot is 2 pixels wide (from the 30 pixels it would be 1).
    DragAreaMouse(s.area, {{40, 20}, {50, 20}, {50, 20}});
    ASSERT_EQ(s.area.RetanguloSelecao(), (TRect{10, 10, 50, 20}));
    EXPECT_EQ(vermelhos(), (std::vector<int32_t>{4, 5}));
    // An undo takes the floating pixels back; the stretch after it scales those.
    s.area.Desfaz();
    ASSERT_EQ(s.area.RetanguloSelecao(), (TRect{10, 10, 40, 20}));
    s.area.MudaCursorEventoMouse();
    DragAreaMouse(s.area, {{40, 20}, {55, 20}, {55, 20}});
    ASSERT_EQ(s.area.RetanguloSelecao(), (TRect{10, 10, 55, 20}));
    EXPECT_EQ(vermelhos(), (std::vector<int32_t>{4, 5}));  // from the 20 pixels: 4, 5 and 6
}

TEST(EdSelecaoArea, EveryOtherChangeOfTheFloatingPixelsIsWhatTheNextStretchScales)
{
    struct Caso {
        const char* nome;
        std::function<void(Sel&)> muda;
    };
    const Caso casos[] = {
        {"flip", [](Sel& s) { s.area.ExecutaFlipHorizontal(); }},
        {"cut", [](Sel& s) { s.area.CortaSelecao(); }},
        // (The fill runs the wand inside the floating pixels; the handles stay on the box.)
        {"fill", [](Sel& s) {
             s.Ferramenta(tfFill);
             s.engine.EdFerra.FixaLargura(0);
             s.Clica({15, 15});
         }},
        {"replace all", [](Sel& s) {
             s.engine.EdBmp.FixaCorFrente(RetornaRGB(Cor(12, 12)));
             s.engine.EdFerra.FixaTipo(tfEraser);
             s.engine.EdFerra.FixaSubTipo(tfEraserAll);
             s.area.ExecuteFinalizaApagar();
             s.engine.EdFerra.FixaSubTipo(tfEraser);
         }},
        {"brightness", [](Sel& s) {
             TEdBC bc;
             s.area.Janela.DialogoBC = &bc;
             QTimer::singleShot(0, [&bc] {
                 bc.SeBrilho->setText("40");
                 bc.BtOk->click();
             });
             s.area.BrilhoContraste();
             s.area.Janela.DialogoBC = nullptr;
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Sel s;
        s.Ferramenta(tfSelec);
        s.Arrasta({10, 10}, {30, 20});
        s.area.FixaSubTipoSelec(2);
        const Plane32 erguido = s.engine.EdBmp.BmpFlutuante;
        c.muda(s);
        const TGerenciaBitmaps& b = s.engine.EdBmp;
        ASSERT_TRUE(s.area.HasSelection());
        ASSERT_FALSE(b.BmpFlutuante == erguido);
        const Plane32 mudado = b.BmpFlutuante;
        const Plane8 mudadoAlfa = b.BmpFlutuanteAlfa;
        // One and a half times the width by the bottom-right handle.
        s.Ferramenta(tfSelec);
        DragAreaMouse(s.area, {{30, 20}, {40, 20}, {40, 20}});
        ASSERT_EQ(s.area.RetanguloSelecao(), (TRect{10, 10, 40, 20}));
        Plane32 esperado;
        EXPECT_TRUE(esperado.Create(30, 10));
        StretchNearest(mudado, {0, 0, 20, 10}, esperado, {0, 0, 30, 10});
        Plane8 esperadoAlfa;
        EXPECT_TRUE(esperadoAlfa.Create(30, 10));
        StretchNearest(mudadoAlfa, {0, 0, 20, 10}, esperadoAlfa, {0, 0, 30, 10});
        EXPECT_TRUE(b.BmpFlutuante == esperado);
        EXPECT_TRUE(b.BmpFlutuanteAlfa == esperadoAlfa);
    }
}

}  // namespace
