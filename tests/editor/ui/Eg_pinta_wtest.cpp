/*
 * Drives the drawing area with mouse and key events and checks what each painting tool leaves in
 * the drawing planes. Every test builds an Area (the engine with its bitmaps, tools, undo and
 * selection, plus the area widget, its texture and status bar), sets the colours with Cores, picks
 * a tool through EdFerra and then presses, drags or types. Afterwards it checks the drawing and
 * its alpha, the undo count and the tool state, and SemRestos confirms that the composed image
 * equals the drawing and the texture equals the composed image. The spray test swaps in TimerFalso
 * so time moves only when the test says.
 */
#include "editor/ui/Eg_area.h"

#include "AreaFixture.h"
#include "AreaMouse.h"
#include "editor/ui/Eg_rodape.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// The composed image holds the drawing (no selection) and the textures hold the composed
// image: nothing of a rubber band or a preview is left anywhere.
void SemRestos(const Area& a)
{
    const TGerenciaBitmaps& b = a.engine.EdBmp;
    EXPECT_EQ(b.BmpImagem, b.BmpDesenho);
    EXPECT_EQ(b.BmpImagemAlfa, b.BmpDesenhoAlfa);
    const int32_t w = b.BmpImagem.Width();
    for (int32_t y = 0; y < b.BmpImagem.Height(); ++y)
        for (int32_t x = 0; x < w; ++x) {
            // The texture is four bytes per pixel, row by row over the composed image's width;
            // size_t keeps the offset from overflowing int.
            const uint8_t* p = &a.surface[(size_t(y) * size_t(w) + size_t(x)) * 4];
            // Bytes 0, 1 and 2 pack into the plane's colour from low to high and byte 3 is the
            // alpha: bytes 11, 22, 33 give 0x332211.
            const uint32_t c = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
            if (c != b.BmpImagem.Get(x, y) || p[3] != b.BmpImagemAlfa.Get(x, y)) {
                // Stops at the first mismatch so a wholesale difference yields one failure, not
                // thousands.
                ADD_FAILURE() << "texture differs at " << x << "," << y;
                return;
            }
        }
}

void Cores(Area& a)
{
    TGerenciaBitmaps& b = a.engine.EdBmp;
    // The planes hold these colours byte-reversed: this foreground is painted as 0xFF0000 with
    // alpha 200, and the background 0xFF0000 as 0x0000FF with alpha 30, as the expectations below
    // show.
    b.FixaCorFrente(0x0000FF);  // red
    b.FixaCorFrenteA(RGBA(200, 200, 200, 0));
    b.FixaCorFundo(0xFF0000);  // blue
    b.FixaCorFundoA(RGBA(30, 30, 30, 0));
}

TEST(EdPinta, ShapesDraggedLeaveOnlyTheFinalShape)
{
    // A right drag of a bordered filled rectangle: outline in the background colour, inside
    // in the foreground. Each shape equals the same shape drawn at once.
    const struct {
        TFerramenta t, sub;
        Qt::MouseButton botao;
    } casos[] = {
        {tfRect, tfRectFB, Qt::RightButton},
        {tfLine, tfLine, Qt::LeftButton},
        {tfEllipse, tfEllipseF, Qt::LeftButton},
        {tfRound, tfRoundFB, Qt::RightButton},
    };
    for (const auto& c : casos) {
        // One area gets the dragged shape and the other the same shape drawn in one call, so every
        // intermediate rubber band must leave nothing behind.
        Area a(64, 64, {100, 100});
        Area direto(64, 64, {100, 100});
        for (Area* x : {&a, &direto}) {
            Cores(*x);
            x->engine.EdFerra.FixaTipo(c.t);
            x->engine.EdFerra.FixaLargura(3);
            x->engine.EdFerra.FixaSubTipo(c.sub);
        }
        // The drag wanders through three points before ending at (30, 20); only the first and last
        // points define the shape.
        DragAreaMouse(a.area, {{10, 10}, {50, 40}, {12, 60}, {40, 33}, {30, 20}}, c.botao);
        TGerenciaBitmaps& d = direto.engine.EdBmp;
        // The right button swaps the colours, so the direct drawing must swap them too to match.
        d.FixaTrocarCores(c.botao == Qt::RightButton);
        direto.engine.EdPenas.Desenha(tbDesenho, {10, 10}, {30, 20}, {});
        EXPECT_EQ(a.engine.EdBmp.BmpDesenho, d.BmpDesenho) << int(c.sub);
        EXPECT_EQ(a.engine.EdBmp.BmpDesenhoAlfa, d.BmpDesenhoAlfa) << int(c.sub);
        EXPECT_FALSE(a.area.Estado.DesenhandoFigura);
        EXPECT_EQ(a.engine.EdBmp.PegaModoEdicao(), PenMode::Copy);
        SemRestos(a);
        if (c.sub == tfRectFB) {
            // (10, 15) lies on the left side of the rectangle running from x 10 to 30; (20, 15) is
            // well inside its 3-pixel border.
            EXPECT_EQ(a.engine.EdBmp.BmpDesenho.Get(10, 15), 0x0000FFu);  // blue outline
            EXPECT_EQ(a.engine.EdBmp.BmpDesenho.Get(20, 15), 0xFF0000u);  // red inside
            EXPECT_EQ(a.engine.EdBmp.BmpDesenhoAlfa.Get(10, 15), 30);
            EXPECT_EQ(a.engine.EdBmp.BmpDesenhoAlfa.Get(20, 15), 200);
        }
    }
}

TEST(EdPinta, StrokesPaintTheForegroundAndTheRightButtonTheBackground)
{
    const struct {
        TFerramenta t;
        Qt::MouseButton botao;
        uint32_t cor;
        uint8_t alfa;
    } casos[] = {
        {tfPencil, Qt::LeftButton, 0xFF0000, 200},
        {tfPencil, Qt::RightButton, 0x0000FF, 30},
        {tfBrush, Qt::LeftButton, 0xFF0000, 200},
        {tfBrush, Qt::RightButton, 0x0000FF, 30},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::to_string(int(c.t)) + (c.botao == Qt::RightButton ? " right" : " left"));
        Area a(64, 64, {100, 100});
        Cores(a);
        // Set in the brush's register before the tool is chosen.
        a.engine.EdFerra.Registros[krBrush].SubTipo = tfBrush01;
        a.engine.EdFerra.FixaTipo(c.t);
        a.engine.EdFerra.FixaLargura(5);
        const Plane32 antes = a.engine.EdBmp.BmpDesenho;
        const int undo0 = a.engine.EdUndo.Total();
        DragAreaMouse(a.area, {{20, 20}, {30, 20}, {30, 30}}, c.botao);
        const TGerenciaBitmaps& b = a.engine.EdBmp;
        // Every point the pointer stopped at is painted, and only in the button's colour.
        for (const TPoint q : {TPoint{20, 20}, TPoint{30, 20}, TPoint{30, 30}}) {
            EXPECT_EQ(b.BmpDesenho.Get(q.X, q.Y), c.cor) << q.X << "," << q.Y;
            EXPECT_EQ(b.BmpDesenhoAlfa.Get(q.X, q.Y), c.alfa) << q.X << "," << q.Y;
        }
        // Pixels the stroke did not reach keep their old value; any pixel that changed must hold
        // exactly the button's colour, so nothing is blended.
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 64; ++x)
                if (b.BmpDesenho.Get(x, y) != antes.Get(x, y)) {
                    ASSERT_EQ(b.BmpDesenho.Get(x, y), c.cor) << x << "," << y;
                }
        // The right button's swap is cleared after release, and the whole stroke is one undo step.
        EXPECT_FALSE(b.TrocarCores);
        EXPECT_FALSE(a.area.Estado.DesenhandoLapis);
        EXPECT_EQ(a.engine.EdUndo.Total(), undo0 + 1);
        SemRestos(a);
    }
}

TEST(EdPinta, FillTakesTheButtonsColourAndStaysInTheFloatingPixels)
{
    // Two halves of one colour each; tolerance 0.
    auto metades = [](int32_t x, int32_t, uint8_t* p) {
        // In plane terms: 0x302010 with alpha 0x50 for x below 16, and 0x902010 with alpha 0x60
        // from 16 on.
        p[0] = 0x10, p[1] = 0x20, p[2] = x < 16 ? 0x30 : 0x90, p[3] = x < 16 ? 0x50 : 0x60;
    };
    const struct {
        Qt::MouseButton botao;
        bool selecao;
        uint32_t cor;
        uint8_t alfa;
    } casos[] = {
        {Qt::LeftButton, false, 0xFF0000, 200},
        {Qt::RightButton, false, 0x0000FF, 30},
        {Qt::LeftButton, true, 0xFF0000, 200},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.botao == Qt::RightButton ? "right" : "left") + (c.selecao ? ", selection" : ""));
        Area a(32, 32, {60, 60}, metades);
        Cores(a);
        if (c.selecao) {
            a.engine.EdFerra.FixaTipo(tfSelec);
            // A drag from (4, 4) to (12, 12) selects the 8 x 8 square at (4, 4).
            DragAreaMouse(a.area, {{4, 4}, {8, 8}, {12, 12}}, Qt::LeftButton);
            ASSERT_TRUE(a.area.HasSelection());
        }
        a.engine.EdFerra.FixaTipo(tfFill);
        a.engine.EdFerra.FixaLargura(0);
        const TGerenciaBitmaps& b = a.engine.EdBmp;
        const Plane32 antes = b.BmpDesenho;
        const Plane8 antesAlfa = b.BmpDesenhoAlfa;
        const int undo0 = a.engine.EdUndo.Total();
        // A press and release at (6, 6), in the left half: with tolerance 0 the fill covers only x
        // below 16, or only the selection.
        DragAreaMouse(a.area, {{6, 6}}, c.botao);
        EXPECT_FALSE(a.engine.EdSelecao.RegiaoZoom.has_value());  // no band is left
        EXPECT_EQ(a.engine.EdUndo.Total(), undo0 + 1);
        if (c.selecao) {
            // The floating pixels are filled, the drawing under and around them is not.
            EXPECT_EQ(b.BmpDesenho, antes);
            EXPECT_EQ(b.BmpDesenhoAlfa, antesAlfa);
            // The floating pixels are exactly the selected 8 x 8, and every one of them is filled.
            ASSERT_EQ(b.BmpFlutuante.Width(), 8);
            for (int32_t y = 0; y < 8; ++y)
                for (int32_t x = 0; x < 8; ++x) {
                    EXPECT_EQ(b.BmpFlutuante.Get(x, y), c.cor);
                    EXPECT_EQ(b.BmpFlutuanteAlfa.Get(x, y), c.alfa);
                }
            EXPECT_EQ(*a.engine.EdSelecao.RetornaRegiao(), QRegion(4, 4, 8, 8));
            // The whole-picture checks below apply only without a selection.
            continue;
        }
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 32; ++x) {
                // Columns 0 to 15 share one colour and take the fill; columns 16 to 31 differ in
                // their third byte and keep their colour.
                EXPECT_EQ(b.BmpDesenho.Get(x, y), x < 16 ? c.cor : antes.Get(x, y)) << x << "," << y;
                EXPECT_EQ(b.BmpDesenhoAlfa.Get(x, y), x < 16 ? c.alfa : antesAlfa.Get(x, y)) << x << "," << y;
            }
        EXPECT_FALSE(a.engine.EdSelecao.RetornaRegiao().has_value());
        SemRestos(a);
    }
}

TEST(EdPinta, EyedropperShowsTransparency)
{
    const uint8_t alfas[] = {0, 128, 255};
    Area a(16, 16, {60, 60}, [&](int32_t x, int32_t, uint8_t* p) {
        p[0] = 0x11, p[1] = 0x22, p[2] = 0x33, p[3] = alfas[x % 3];
    });
    a.engine.EdFerra.FixaTipo(tfEyed);
    // The status bar shows transparency as a percentage: alpha 0 reads 100, 128 reads 50 (127 of
    // 255 is 49.8 percent) and 255 reads 0.
    const uint8_t esperado[] = {100, 50, 0};
    for (int32_t x = 0; x < 3; ++x) {
        DragAreaMouse(a.area, {{x, 4}}, Qt::LeftButton);
        const TEdRodapeValores& v = a.rodape.Valores();
        EXPECT_EQ(v.A, esperado[x]) << x;
        // R shows texture byte 2 and B shows byte 0, the reverse of their order in the texture.
        EXPECT_EQ(v.R, 0x33);
        EXPECT_EQ(v.B, 0x11);
    }
    // The press over alpha 0 makes it the foreground alpha; the right button the background.
    DragAreaMouse(a.area, {{0, 4}}, Qt::LeftButton);
    EXPECT_EQ(a.engine.EdBmp.CorFrenteA, 0u);
    // The picked colour is stored in the setters' order, RGBA(0x33, 0x22, 0x11), while the plane
    // holds 0x332211.
    EXPECT_EQ(a.engine.EdBmp.CorFrente, RGBA(0x33, 0x22, 0x11, 0));
    DragAreaMouse(a.area, {{2, 4}}, Qt::RightButton);
    // Alpha 255 from column 2 is stored as a grey with each channel 255.
    EXPECT_EQ(a.engine.EdBmp.CorFundoA, RGBA(255, 255, 255, 0));
}

TEST(EdPinta, EraserSwapsByButtonAndReplacesAll)
{
    // The left button erases with the background, the right one with the foreground.
    const struct {
        Qt::MouseButton botao;
        uint32_t cor;
        uint8_t alfa;
    } casos[] = {{Qt::LeftButton, 0x0000FF, 30}, {Qt::RightButton, 0xFF0000, 200}};
    for (const auto& c : casos) {
        Area a(32, 32, {60, 60});
        Cores(a);
        a.engine.EdFerra.FixaTipo(tfEraser);
        a.engine.EdFerra.FixaLargura(1);
        a.engine.EdFerra.FixaSubTipo(tfEraser);
        DragAreaMouse(a.area, {{5, 5}, {9, 5}}, c.botao);
        // The drag ends at x 9, so the pixels checked are columns 5 to 8 of row 5.
        for (int32_t x = 5; x < 9; ++x) {
            EXPECT_EQ(a.engine.EdBmp.BmpDesenho.Get(x, 5), c.cor);
            EXPECT_EQ(a.engine.EdBmp.BmpDesenhoAlfa.Get(x, 5), c.alfa);
        }
        EXPECT_FALSE(a.engine.EdBmp.TrocarCores);
        SemRestos(a);
    }
    // Replace all, both channels, no selection: the whole drawing, then written back.
    Area a(32, 32, {60, 60}, [](int32_t x, int32_t, uint8_t* p) {
        // Odd columns hold 0xFF0000 with alpha 200, the foreground as the plane stores it; even
        // columns hold 0x100000 with alpha 90.
        p[0] = 0, p[1] = 0, p[2] = x % 2 ? 0xFF : 0x10, p[3] = x % 2 ? 200 : 90;
    });
    Cores(a);
    a.engine.EdFerra.FixaTipo(tfEraser);
    a.engine.EdFerra.FixaSubTipo(tfEraserAll);
    // Every pixel holding the foreground is replaced by the background, colour and alpha alike:
    // odd columns become 0x0000FF with alpha 30, and even ones stay.
    a.area.ExecuteFinalizaApagar();
    for (int32_t x = 0; x < 32; ++x) {
        EXPECT_EQ(a.engine.EdBmp.BmpDesenho.Get(x, 31), x % 2 ? 0x0000FFu : 0x100000u);
        EXPECT_EQ(a.engine.EdBmp.BmpDesenhoAlfa.Get(x, 31), x % 2 ? 30 : 90);
    }
    SemRestos(a);
}

// A timer on a clock the test moves.
struct TimerFalso : TCanvasScrollBox::TTimerSpray {
    // The clock the test owns; proximo is the clock time of the next tick, -1 when stopped, and
    // nothing fires until Avanca moves the clock.
    int64_t* agora;
    int64_t proximo = -1, intervalo = 0;
    std::function<void()> tique;
    explicit TimerFalso(int64_t* relogio) : agora(relogio) {}
    void Inicia(int32_t ms, std::function<void()> t) override
    {
        tique = std::move(t);
        intervalo = ms;
        // The first tick is due ms after the current time: Inicia(400) at 0 fires at 400.
        proximo = *agora + ms;
    }
    // Changes only the gap that follows the next tick, not the tick already due.
    void FixaIntervalo(int32_t ms) override { intervalo = ms; }
    void Para() override { proximo = -1; }
    void Avanca(int64_t ms)
    {
        const int64_t fim = *agora + ms;
        // Fires every tick due up to fim, in order, with the clock set to each tick's time while
        // its callback runs.
        while (proximo >= 0 && proximo <= fim) {
            *agora = proximo;
            proximo = -1;
            tique();
            // Unless the callback called Inicia, the timer repeats after the current interval.
            if (proximo < 0 && intervalo > 0)
                proximo = *agora + intervalo;
        }
        *agora = fim;
    }
};

// Raw events are sent instead of a drag, so the repeats come from the timer and not from mouse
// moves.
TEST(EdPinta, SprayRepeatsAt400msThenEvery100ms)
{
    Area a(64, 64, {100, 100});
    int64_t relogio = 0;
    auto timer = std::make_unique<TimerFalso>(&relogio);
    TimerFalso* t = timer.get();
    a.area.TimerSpray = std::move(timer);
    a.engine.EdFerra.FixaTipo(tfSpray);
    a.engine.EdFerra.FixaLargura(8);
    int dabs = 0;
    // Counts random draws and always returns the midpoint, so the spray is repeatable and its dabs
    // can be counted.
    a.engine.EdPenas.Aleatorio = [&](int32_t n) {
        ++dabs;
        return n / 2;
    };
    // Draws per dab at width 8: 2 * (64 / 5 + 1) = 2 * 13 = 26; the totals below divide by it.
    const int porDab = 2 * (8 * 8 / 5 + 1);
    SendAreaMouse(a.area, QEvent::MouseMove, {20, 20}, Qt::NoButton, Qt::NoButton);
    SendAreaMouse(a.area, QEvent::MouseButtonPress, {20, 20}, Qt::LeftButton, Qt::LeftButton);
    const struct {
        int64_t passo;
        int total;
    } linha[] = {{399, 1}, {1, 2}, {99, 2}, {1, 3}, {300, 6}};
    for (const auto& l : linha) {
        t->Avanca(l.passo);
        EXPECT_EQ(dabs / porDab, l.total) << "at " << relogio << " ms";
    }
    SendAreaMouse(a.area, QEvent::MouseButtonRelease, {20, 20}, Qt::LeftButton, Qt::NoButton);
    // A whole second after release with no new dab shows that release stopped the timer.
    t->Avanca(1000);
    EXPECT_EQ(dabs / porDab, 6);
    EXPECT_EQ(a.engine.EdBmp.BmpDesenho.Get(20, 20), 0u);  // the centre, in the black pen
    SemRestos(a);
}

// A drawing area with the window's text box bound to it and the text tool chosen.
struct Texto : Area {
    QLineEdit edit;
    // Count the calls that switch the window's menus off and back on, made when typing starts and
    // ends.
    int menusOff = 0, menusOn = 0;
    Texto() : Area(120, 60, {200, 100})
    {
        Cores(*this);
        engine.EdFerra.FixaTipo(tfText);
        engine.EdFerra.Texto.Tamanho = 14;
        area.LigaTextoEdit(&edit);
        area.MudaEstadoMenu = [this](bool on) { ++(on ? menusOn : menusOff); };
        edit.show();
    }
    // A single click with the text tool starts typing at p.
    void Comeca(QPoint p) { DragAreaMouse(area, {p}, Qt::LeftButton); }
};

TEST(EdPinta, EnterAndEscapeLeaveTheTextAsASelection)
{
    for (Qt::Key tecla : {Qt::Key_Return, Qt::Key_Escape}) {
        Texto a;
        a.Comeca({20, 30});
        EXPECT_TRUE(a.area.Motor()->EdPenas.Digitando);
        EXPECT_EQ(a.menusOff, 1);
        QTest::keyClicks(&a.edit, "Hello");
        EXPECT_EQ(a.engine.EdPenas.Texto, "Hello");
        // The caret blinks over the display on its way to the screen, never in it.
        TEdPenas& p = a.engine.EdPenas;
        EXPECT_TRUE(p.TimerLigado());
        // The caret may start in its hidden phase; one tick shows it before the check.
        if (!p.CursorVisivel)
            p.SobreTempoTexto();
        const std::array<int32_t, 4> l = p.LinhaCursorNa(a.area.Vista());
        const TPoint pi = a.area.Vista().PosicaoImagem;
        // The caret line's x and its vertical middle, shifted by PosicaoImagem into view
        // coordinates.
        const TPoint c{l[0] - pi.X, (l[1] + l[3]) / 2 - pi.Y};
        EXPECT_EQ(a.area.Sobreposicao().Get(c.X, c.Y), 0u);
        EXPECT_NE(a.area.Tela().Get(c.X, c.Y), 0u);
        // The next tick hides the caret, so the overlay matches the screen there again.
        p.SobreTempoTexto();
        EXPECT_EQ(a.area.Sobreposicao().Get(c.X, c.Y), a.area.Tela().Get(c.X, c.Y));
        QTest::keyClick(&a.edit, tecla);
        EXPECT_FALSE(a.area.Motor()->EdPenas.Digitando);
        EXPECT_FALSE(p.TimerLigado());
        EXPECT_EQ(a.menusOn, 1);
        EXPECT_EQ(a.engine.EdFerra.Tipo, tfSelec);
        EXPECT_EQ(AreaDispatch::SubTipoSelec(a.area.Motor()->EdFerra), 1);
        ASSERT_TRUE(a.area.HasSelection());
        EXPECT_TRUE(a.edit.text().isEmpty());
        // The floating pixels hold the text in the foreground, inside its place.
        const TRect r = a.area.RetanguloSelecao();
        // The text may start up to 5 pixels left of the click, and its vertical centre must be
        // within 4 pixels of the click's y.
        EXPECT_GE(r.Left, 20 - 5);
        EXPECT_LE(std::abs((r.Top + r.Bottom) / 2 - 30), 4);
        const QRegion& sel = *a.engine.EdSelecao.RetornaRegiao();
        // The region's first rectangle starts on a text pixel; subtracting the selection's corner
        // gives its place in the floating pixels.
        const QRect q = *sel.begin();
        // 0xFF0000 with alpha 200 is the foreground as the planes hold it.
        EXPECT_EQ(a.engine.EdBmp.BmpFlutuante.Get(q.left() - r.Left, q.top() - r.Top), 0xFF0000u);
        EXPECT_EQ(a.engine.EdBmp.BmpFlutuanteAlfa.Get(q.left() - r.Left, q.top() - r.Top), 200);
    }
    // Nothing typed: no selection, the tool stays.
    Texto v;
    v.Comeca({20, 30});
    QTest::keyClick(&v.edit, Qt::Key_Return);
    EXPECT_FALSE(v.area.HasSelection());
    EXPECT_EQ(v.engine.EdFerra.Tipo, tfText);
    EXPECT_FALSE(v.area.Motor()->EdPenas.Digitando);
}

TEST(EdPinta, TypedTextLeavesNoGhost)
{
    // After each change the composed image and the textures equal a fresh redisplay of
    // everything.
    auto fresco = [](Texto& a, const char* caso) {
        // Snapshots the composed image, its alpha and the texture, redraws everything from scratch
        // and requires no difference, so a leftover of an earlier glyph would show up here.
        const Plane32 imagem = a.engine.EdBmp.BmpImagem;
        const Plane8 imagemAlfa = a.engine.EdBmp.BmpImagemAlfa;
        const std::vector<uint8_t> superficie = a.surface;
        a.area.AtualizaImagens();
        EXPECT_EQ(a.engine.EdBmp.BmpImagem, imagem) << caso;
        EXPECT_EQ(a.engine.EdBmp.BmpImagemAlfa, imagemAlfa) << caso;
        EXPECT_EQ(a.surface, superficie) << caso;
    };
    // The texture of a text area no one has typed in, which an emptied and finished text must give
    // back.
    const std::vector<uint8_t> original = Texto().surface;
    {
        Texto a;
        a.Comeca({60, 30});
        QTest::keyClicks(&a.edit, "WWWW");
        // Three wide glyphs removed in one change: their old pixels must be cleared too.
        a.edit.setText("W");
        fresco(a, "wide glyphs deleted at once");
        a.engine.EdFerra.Texto.SubTipo = tfTextCen;
        // After the alignment changes, AtualizaTexto draws the text again in its new place.
        a.area.AtualizaTexto();
        fresco(a, "alignment changed");
        a.engine.EdFerra.Texto.SubTipo = tfTextDir;
        a.engine.EdFerra.Texto.Italico = 1;
        a.area.AtualizaTexto();
        fresco(a, "alignment and font changed");
        a.Comeca({30, 40});
        fresco(a, "text moved by a press");
        // The window's close empties the box while typing: nothing of the text stays.
        a.edit.clear();
        fresco(a, "emptied while typing");
        // Finishing with an empty box must leave the picture as it was before any typing.
        a.area.FinalizaDigitacaoTexto();
        EXPECT_EQ(a.surface, original);
    }
    {
        Texto a;
        // Italic is set before typing starts; Enter then turns the text into a selection, which
        // the redisplay must match.
        a.engine.EdFerra.Texto.Italico = 1;
        a.Comeca({60, 30});
        QTest::keyClicks(&a.edit, "Wjf");
        QTest::keyClick(&a.edit, Qt::Key_Return);
        ASSERT_TRUE(a.area.HasSelection());
        fresco(a, "ended by Enter");
    }
}

}  // namespace
