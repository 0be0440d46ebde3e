// The drawing area's commands: cut, paste, delete, the flips, the rotation, the two filter
// dialogs with their previews, the palette from the picture and the swatches' hints, on
// the in-process clipboard; and the editor window's menu items that reach them.

#include "AreaFixture.h"
#include "AreaMouse.h"
#include "FakeTextureHost.h"
#include "controls/EdTrackBar.h"
#include "controls/EdSpinEdit.h"
#include "controls/Palhetacores.h"
#include "editor/ui/Eg_bc.h"
#include "editor/ui/Eg_luz.h"
#include "editor/ui/Eg_tela.h"
#include "support/MessageRecorder.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QMenu>
#include <QToolButton>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Background and its alpha, as pixel values.
constexpr uint32_t kFundo = 0x00123456u;
constexpr uint8_t kFundoAlfa = 0x22;

// An area at zoom 1 over a drawing of w x h (optionally several textures of w x h side by
// side), the selection tool current, the background set.
struct Cmd : Area {
    std::vector<std::vector<uint8_t>> extras;

    Cmd(int32_t w, int32_t h, QSize client = {300, 300}, int32_t texturas = 1) : Area(w, h, client)
    {
        TGerenciaBitmaps& b = engine.EdBmp;
        if (texturas > 1) {
            // Texture i is the fixture's pattern with its red byte i x 16.
            extras.assign(size_t(texturas), surface);
            for (size_t i = 0; i < extras.size(); ++i)
                for (size_t k = 2; k < extras[i].size(); k += 4)
                    extras[i][k] = uint8_t(i * 16);
            for (int32_t i = 0; i < texturas; ++i)
                numbers[size_t(i)] = uint8_t(i);
            b.NumTexturas = texturas;
            b.FixaApNomes(&names);
            b.FixaApIndices(&numbers);
            b.TravaSuperfice = [this](uint8_t n, uint8_t** ap) { *ap = extras[n].data(); };
            EXPECT_TRUE(b.CarregaSuperficies().ok);
            area.ApresentaDesenho(true, false, false);
        }
        b.FixaCorFundo(RetornaRGB(kFundo));
        b.FixaCorFundoA(uint32_t(kFundoAlfa) * 0x010101u);
        engine.EdFerra.FixaTipo(tfSelec);
        area.MudaCursorEventoMouse();
    }
    // A rectangle dragged with the selection tool (drawing = image coordinates here).
    void Seleciona(QPoint de, QPoint ate) { DragAreaMouse(area, {de, (de + ate) / 2, ate}); }
    const TGerenciaBitmaps& B() const { return engine.EdBmp; }
};

// What the write-back of a marked box covers: the box grown by the change map's margin.
TRect Escrito(TRect r)
{
    constexpr int32_t m = 1;
    return {r.Left - m, r.Top - m, r.Right + m, r.Bottom + m};
}

// Puts a colour image (and, when given, an alpha image) on the clipboard as the editor does.
void PoeNoClipboard(const Plane32& cor, const Plane8* alfa)
{
    if (!alfa) {
        QGuiApplication::clipboard()->setImage(TEdClipboard::ParaImagem(cor));
        return;
    }
    TEdClipboard c;
    ASSERT_TRUE(c.AbreClipboard());
    c.LimpaClipboard();
    c.EnviaImagemClipboard(fiRGB, cor, *alfa);
    c.EnviaImagemClipboard(fiAlfa, cor, *alfa);
    c.FechaClipboard();
}

// Both images back from the clipboard at their own sizes.
void TiraDoClipboard(Plane32& cor, Plane8& alfa)
{
    TEdClipboard c;
    ASSERT_TRUE(c.AbreClipboard());
    c.PegaRGBClipboard(cor);
    c.FechaClipboard();
    ASSERT_TRUE(c.AbreClipboard());
    c.PegaAlfaClipboard(alfa);
    c.FechaClipboard();
}

Plane32 Padrao(int32_t w, int32_t h, uint32_t base)
{
    Plane32 p;
    EXPECT_TRUE(p.Create(w, h));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            p.Row(y)[x] = (base + uint32_t(x) * 7 + uint32_t(y) * 131) & 0xFFFFFFu;
    return p;
}

TEST(EdComandos, CopyWithoutSelectionTakesTheWholeStrip)
{
    Cmd a(20, 10, {300, 300}, 3);
    ASSERT_EQ(a.B().BmpDesenho.Width(), 60);
    a.area.CopiaParaClipboard();
    Plane32 cor;
    Plane8 alfa;
    TiraDoClipboard(cor, alfa);
    EXPECT_TRUE(cor == a.B().BmpDesenho);
    EXPECT_TRUE(alfa == a.B().BmpDesenhoAlfa);
}

TEST(EdComandos, PasteScrolledLandsAtTheViewOriginAndWritesBackThatRectangle)
{
    Cmd a(512, 256, {100, 80});
    a.area.horizontalScrollBar()->setValue(300);
    a.area.verticalScrollBar()->setValue(40);
    ASSERT_EQ(a.area.Vista().PosicaoDesenho, (TPoint{300, 40}));
    const Plane32 cor = Padrao(64, 32, 0x10203);
    Plane8 alfa;
    EXPECT_TRUE(alfa.Create(64, 32));
    alfa.Fill(0x77);
    PoeNoClipboard(cor, &alfa);
    const Plane32 desenho = a.B().BmpDesenho;
    const int32_t passos = a.engine.EdUndo.Atual();
    a.written.clear();
    a.area.CopiaClipboardParaSelecao();

    EXPECT_EQ(a.written, (std::vector<TRect>{Escrito({300, 40, 364, 72})}));
    EXPECT_EQ(a.area.RetanguloSelecao(), (TRect{300, 40, 364, 72}));
    EXPECT_TRUE(a.B().BmpFlutuante == cor);
    EXPECT_TRUE(a.B().BmpFlutuanteAlfa == alfa);
    // The drawing under the image has not changed; the texture shows the pasted pixels.
    EXPECT_TRUE(a.B().BmpDesenho == desenho);
    const uint8_t* p = &a.surface[(size_t(40) * 512 + 300) * 4];
    EXPECT_EQ(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16, cor.Get(0, 0));
    EXPECT_EQ(p[3], 0x77);
    // Floating with stretch handles, one undo step.
    EXPECT_EQ(a.area.Motor()->EdFerra.Tipo, tfSelec);
    EXPECT_EQ(AreaDispatch::SubTipoSelec(a.area.Motor()->EdFerra), 2);
    EXPECT_TRUE(a.engine.EdSelecao.MIcones);
    EXPECT_TRUE(a.B().BmpEsticar == cor);
    EXPECT_EQ(a.engine.EdUndo.Atual(), passos + 1);
}

TEST(EdComandos, PastedAlphaIsKeptOnlyWhenItMatchesTheColourImage)
{
    struct Caso {
        const char* nome;
        int32_t alfaW, alfaH;  // 0: no alpha image on the clipboard
        bool opaco;
    };
    const Caso casos[] = {
        {"no alpha image", 0, 0, true},
        {"alpha of another size", 32, 32, true},
        {"alpha of the same size", 64, 32, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Cmd a(128, 64);
        Plane8 alfa;
        EXPECT_TRUE(alfa.Create(c.alfaW, c.alfaH));
        alfa.Fill(9);
        PoeNoClipboard(Padrao(64, 32, 5), c.alfaW ? &alfa : nullptr);
        a.area.CopiaClipboardParaSelecao();
        const Plane8& f = a.B().BmpFlutuanteAlfa;
        ASSERT_EQ(f.Width(), 64);
        ASSERT_EQ(f.Height(), 32);
        Plane8 esperado;
        EXPECT_TRUE(esperado.Create(64, 32));
        esperado.Fill(c.opaco ? 255 : 9);
        EXPECT_TRUE(f == esperado);
    }
}

TEST(EdComandos, PasteIntoASelectionFillsItFromItsCorner)
{
    Cmd a(64, 48);
    a.Seleciona({10, 10}, {30, 20});
    const Plane32 antes = a.B().BmpFlutuante;
    PoeNoClipboard(Padrao(8, 4, 1), nullptr);
    a.area.CopiaClipboardParaSelecao();
    EXPECT_EQ(a.area.RetanguloSelecao(), (TRect{10, 10, 30, 20}));
    ASSERT_EQ(a.B().BmpFlutuante.Width(), 20);
    EXPECT_EQ(a.B().BmpFlutuante.Get(7, 3), Padrao(8, 4, 1).Get(7, 3));
    EXPECT_EQ(a.B().BmpFlutuante.Get(8, 3), antes.Get(8, 3));
    EXPECT_EQ(a.B().BmpFlutuante.Get(0, 4), antes.Get(0, 4));
}

TEST(EdComandos, CutLeavesTheBackgroundUnderTheOutlineAndUndoBringsThePixelsBack)
{
    Cmd a(64, 48);
    a.Seleciona({10, 10}, {30, 20});
    const Plane32 cor = a.B().BmpFlutuante;
    const Plane8 alfa = a.B().BmpFlutuanteAlfa;
    const std::vector<uint8_t> textura = a.surface;
    a.area.CortaSelecao();
    Plane32 c2;
    Plane8 a2;
    TiraDoClipboard(c2, a2);
    EXPECT_TRUE(c2 == cor);
    EXPECT_TRUE(a2 == alfa);
    EXPECT_TRUE(a.area.HasSelection());
    EXPECT_EQ(a.B().BmpFlutuante.Get(5, 5), kFundo);
    EXPECT_EQ(a.B().BmpFlutuanteAlfa.Get(19, 9), kFundoAlfa);
    const uint8_t* p = &a.surface[(size_t(15) * 64 + 15) * 4];
    EXPECT_EQ(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16, kFundo);
    a.area.Desfaz();
    EXPECT_TRUE(a.B().BmpFlutuante == cor);
    EXPECT_TRUE(a.B().BmpFlutuanteAlfa == alfa);
    EXPECT_EQ(a.surface, textura);
}

TEST(EdComandos, DeleteDropsTheFloatingPixels)
{
    Cmd a(64, 48);
    a.Seleciona({10, 10}, {30, 20});
    a.area.ApagaSelecao();
    EXPECT_FALSE(a.area.HasSelection());
    EXPECT_TRUE(a.B().BmpFlutuante.Empty());
    // The lift left the background in the drawing; it stays there.
    EXPECT_EQ(a.B().BmpDesenho.Get(15, 15), kFundo);
    EXPECT_EQ(a.B().BmpDesenhoAlfa.Get(15, 15), kFundoAlfa);
}

TEST(EdComandos, InverseOfAWholeSelectionLeavesNoneAndAddsAnUndoStep)
{
    Cmd a(64, 48);
    a.area.SelecionaTudo();
    ASSERT_TRUE(a.area.HasSelection());
    const int32_t passos = a.engine.EdUndo.Atual();
    a.area.SelecionaInverso();
    EXPECT_FALSE(a.area.HasSelection());
    EXPECT_EQ(a.area.RetanguloSelecao(), (TRect{}));
    EXPECT_EQ(a.engine.EdUndo.Atual(), passos + 1);
}

TEST(EdComandos, TurningA100By10SelectionMarksBothBoxes)
{
    Cmd a(256, 256);
    a.Seleciona({50, 100}, {150, 110});
    const TRect antes = a.area.RetanguloSelecao();
    ASSERT_EQ(antes, (TRect{50, 100, 150, 110}));
    const int32_t passos = a.engine.EdUndo.Atual();
    a.written.clear();
    a.area.RotacionaImagem(90);
    const TRect depois = a.area.RetanguloSelecao();
    EXPECT_EQ(depois.Right - depois.Left, 10);
    EXPECT_EQ(depois.Bottom - depois.Top, 100);
    EXPECT_EQ(a.written, (std::vector<TRect>{Escrito(NormalizaRetangulo(SomaRetangulos(antes, depois)))}));
    EXPECT_EQ(a.engine.EdUndo.Atual(), passos + 1);
    EXPECT_TRUE(a.engine.EdSelecao.MIcones);

    // Without a selection the whole drawing is selected and turned.
    Cmd b(40, 30);
    b.area.RotacionaImagem(180);
    EXPECT_TRUE(b.area.HasSelection());
    EXPECT_EQ(b.area.RetanguloSelecao(), (TRect{0, 0, 40, 30}));
    EXPECT_EQ(b.B().BmpFlutuante.Get(0, 0) & 0xFFFF, 0x1D27u);  // was pixel (39, 29)
}

TEST(EdComandos, FlipsMirrorTheEditedChannelsAndCountTheirShareOfTheBar)
{
    struct Caso {
        const char* nome;
        void (TCanvasScrollBox::*flip)();
        bool rgb, alfa, h, v;
        int32_t maximo, alcancado;
    };
    const Caso casos[] = {
        {"horizontal, both channels", &TCanvasScrollBox::ExecutaFlipHorizontal, true, true, true, false, 200, 200},
        {"vertical, colour only", &TCanvasScrollBox::ExecutaFlipVertical, true, false, false, true, 200, 100},
        {"both, alpha only", &TCanvasScrollBox::ExecutaFlipAmbos, false, true, true, true, 400, 200},
        {"both, both channels", &TCanvasScrollBox::ExecutaFlipAmbos, true, true, true, true, 400, 400},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QWidget painel;  // outlives the footer that puts its bar on it
        painel.resize(200, 21);
        Cmd a(16, 8);
        a.rodape.SetPainel(&painel);
        auto* barra = painel.findChild<QProgressBar*>();
        ASSERT_NE(barra, nullptr);
        int32_t alcancado = 0;
        QObject::connect(barra, &QProgressBar::valueChanged, [&](int v) { alcancado = std::max(alcancado, v); });
        a.area.SetEditarRGB(c.rgb);
        a.area.SetEditarAlfa(c.alfa);
        const Plane32 cor = a.B().BmpDesenho;
        const Plane8 alfa = a.B().BmpDesenhoAlfa;
        const int32_t passos = a.engine.EdUndo.Atual();
        (a.area.*c.flip)();
        EXPECT_EQ(barra->maximum(), c.maximo);
        EXPECT_EQ(alcancado, c.alcancado);
        EXPECT_FALSE(a.rodape.GetMostrarProgresso());
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 16; ++x) {
                const int32_t sx = c.h ? 15 - x : x, sy = c.v ? 7 - y : y;
                ASSERT_EQ(a.B().BmpDesenho.Get(x, y), c.rgb ? cor.Get(sx, sy) : cor.Get(x, y));
                ASSERT_EQ(a.B().BmpDesenhoAlfa.Get(x, y), c.alfa ? alfa.Get(sx, sy) : alfa.Get(x, y));
            }
        EXPECT_EQ(a.engine.EdUndo.Atual(), passos + 1);
    }
}

TEST(EdComandos, FlipOfASelectionMirrorsItsPixelsAndItsRegionInTheBox)
{
    Cmd a(64, 48);
    a.Seleciona({10, 10}, {30, 20});
    const Plane32 cor = a.B().BmpFlutuante;
    a.area.ExecutaFlipHorizontal();
    EXPECT_EQ(a.area.RetanguloSelecao(), (TRect{10, 10, 30, 20}));
    EXPECT_EQ(a.B().BmpFlutuante.Get(0, 3), cor.Get(19, 3));
    // The stretch source follows, so a handle drag starts from what is shown.
    a.area.FixaSubTipoSelec(2);
    EXPECT_TRUE(a.B().BmpEsticar == a.B().BmpFlutuante);
}

// Whatever changed the floating pixels last (a flip, a cut, a filter, an undo or a redo),
// the next handle drag stretches them as they are shown, not an older copy.
TEST(EdComandos, AStretchStartsFromTheFloatingPixelsAsShown)
{
    TEdBC bc;
    TEdLuz luz;
    struct Caso {
        const char* nome;
        std::function<void(Cmd&)> muda;
    };
    const Caso casos[] = {
        {"flip", [](Cmd& a) { a.area.ExecutaFlipHorizontal(); }},
        {"cut", [](Cmd& a) { a.area.CortaSelecao(); }},
        {"brightness", [&bc](Cmd& a) {
             a.area.Janela.DialogoBC = &bc;
             QTimer::singleShot(0, [&bc] {
                 bc.SeBrilho->setText("10");
                 bc.BtOk->click();
             });
             a.area.BrilhoContraste();
         }},
        {"lights", [&luz](Cmd& a) {
             a.area.Janela.DialogoLuz = &luz;
             QTimer::singleShot(0, [&luz] {
                 luz.SeAmbiente->setText("30");
                 QTest::mouseRelease(luz.TbAmbiente, Qt::LeftButton);
                 luz.BtOk->click();
             });
             a.area.Luzes();
         }},
        {"undo", [](Cmd& a) {
             a.area.ExecutaFlipVertical();
             a.area.FixaSubTipoSelec(2);  // the flipped pixels become the source
             a.area.Desfaz();
         }},
        {"redo", [](Cmd& a) {
             a.area.ExecutaFlipVertical();
             a.area.Desfaz();
             a.area.FixaSubTipoSelec(2);  // the pixels before the flip become the source
             a.area.Refaz();
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Cmd a(64, 48);
        a.Seleciona({10, 10}, {30, 20});
        a.area.FixaSubTipoSelec(2);
        c.muda(a);
        const Plane32 cor = a.B().BmpFlutuante;
        const Plane8 alfa = a.B().BmpFlutuanteAlfa;
        // The copy taken when the handles showed is no longer what is shown.
        ASSERT_FALSE(cor == a.B().BmpEsticar);
        a.area.MudaCursorEventoMouse();
        DragAreaMouse(a.area, {{30, 20}, {50, 20}, {50, 20}});
        ASSERT_EQ(a.area.RetanguloSelecao(), (TRect{10, 10, 50, 20}));
        for (int32_t y = 0; y < 10; ++y)
            for (int32_t x = 0; x < 40; ++x) {
                ASSERT_EQ(a.B().BmpFlutuante.Get(x, y), cor.Get(x / 2, y)) << x << "," << y;
                ASSERT_EQ(a.B().BmpFlutuanteAlfa.Get(x, y), alfa.Get(x / 2, y)) << x << "," << y;
            }
    }
}

// Without a selection a flip or a turn takes all the textures side by side as one picture:
// the first texture's pixels land in the last one's columns.
TEST(EdComandos, FlipsAndTurnsWithoutASelectionTakeTheWholeStrip)
{
    Cmd a(16, 8, {300, 300}, 3);
    const Plane32 cor = a.B().BmpDesenho;
    ASSERT_EQ(cor.Width(), 48);
    a.area.ExecutaFlipHorizontal();
    for (int32_t x : {0, 15, 16, 47})
        EXPECT_EQ(a.B().BmpDesenho.Get(x, 3), cor.Get(47 - x, 3)) << x;
    const uint8_t* p = &a.extras[2][(size_t(3) * 16 + 15) * 4];
    EXPECT_EQ(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16, cor.Get(0, 3));

    Cmd b(16, 8, {300, 300}, 3);
    b.area.RotacionaImagem(180);
    EXPECT_EQ(b.area.RetanguloSelecao(), (TRect{0, 0, 48, 8}));
    EXPECT_EQ(b.B().BmpFlutuante.Get(0, 0), cor.Get(47, 7));
    EXPECT_EQ(b.B().BmpFlutuante.Get(47, 7), cor.Get(0, 0));
}

// Runs a filter dialog through the area: `mexe` changes a setting inside the dialog (a
// preview), then Cancel. The picture and the textures come back byte for byte.
TEST(EdComandos, CancelOfEitherFilterRestoresExactly)
{
    struct Caso {
        const char* nome;
        bool luzes;
        bool selecao;
    };
    const Caso casos[] = {
        {"brightness, whole drawing", false, false},
        {"brightness, selection", false, true},
        {"lights, whole drawing", true, false},
        {"lights, selection", true, true},
    };
    TEdBC bc;
    TEdLuz luz;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Cmd a(64, 48);
        std::string help = "ed_interface.htm";
        a.area.Janela.HelpEntrada = &help;
        a.area.Janela.DialogoBC = &bc;
        a.area.Janela.DialogoLuz = &luz;
        if (c.selecao)
            a.Seleciona({10, 10}, {30, 20});
        const Plane32 desenho = a.B().BmpDesenho, flutuante = a.B().BmpFlutuante;
        const std::vector<uint8_t> textura = a.surface;
        const int32_t passos = a.engine.EdUndo.Atual();
        bool mudou = false;
        std::string helpDurante;
        QTimer::singleShot(0, [&] {
            helpDurante = help;
            if (c.luzes) {
                luz.SeAmbiente->setText("30");
                QTest::mouseRelease(luz.TbAmbiente, Qt::LeftButton);
            } else {
                bc.BcBrilho->setValue(150);
                QTest::mouseRelease(bc.BcBrilho, Qt::LeftButton);
            }
            mudou = a.surface != textura;
            (c.luzes ? luz.BtCancel : bc.BtCancel)->click();
        });
        if (c.luzes)
            a.area.Luzes();
        else
            a.area.BrilhoContraste();
        EXPECT_TRUE(mudou);
        EXPECT_EQ(helpDurante, c.luzes ? "ed_luzes.htm" : "ed_brilho_contraste.htm");
        EXPECT_EQ(help, "ed_interface.htm");
        EXPECT_TRUE(a.B().BmpDesenho == desenho);
        EXPECT_TRUE(a.B().BmpFlutuante == flutuante);
        EXPECT_EQ(a.surface, textura);
        EXPECT_EQ(a.engine.EdUndo.Atual(), passos);
    }
}

TEST(EdComandos, OkOfBrightnessKeepsThePreviewWithOneUndoStep)
{
    TEdBC bc;
    Cmd a(32, 16);
    a.area.Janela.DialogoBC = &bc;
    const int32_t passos = a.engine.EdUndo.Atual();
    QTimer::singleShot(0, [&] {
        bc.SeBrilho->setText("10");
        bc.BtOk->click();
    });
    a.area.BrilhoContraste();
    // Pixel (0, 0): blue 0, green 0, red 0x80; brightness 10 adds 25.5, rounded to even.
    EXPECT_EQ(a.B().BmpDesenho.Get(0, 0), 0x009A1A1Au);
    EXPECT_EQ(a.surface[2], 0x9A);
    EXPECT_EQ(a.engine.EdUndo.Atual(), passos + 1);
}

// A lift, a stretch, a paste or a turn whose memory cannot be had says so and leaves the
// picture, the floating pixels, the selection and the undo steps as they were.
TEST(EdComandos, AnOperationWithoutMemoryShowsWhyAndChangesNothing)
{
    struct Caso {
        const char* nome;
        std::function<void(Cmd&)> antes;  // what the user did before
        std::function<void(Cmd&)> acao;   // what runs out of memory
        int falha;                        // which plane allocation of it fails
        const char* texto;                // how the message starts
    };
    // A drag up to its last move, and its release.
    auto aperta = [](Cmd& a, QPoint de, QPoint ate) {
        SendAreaMouse(a.area, QEvent::MouseMove, de, Qt::NoButton, Qt::NoButton);
        SendAreaMouse(a.area, QEvent::MouseButtonPress, de, Qt::LeftButton, Qt::LeftButton);
        SendAreaMouse(a.area, QEvent::MouseMove, (de + ate) / 2, Qt::NoButton, Qt::LeftButton);
        SendAreaMouse(a.area, QEvent::MouseMove, ate, Qt::NoButton, Qt::LeftButton);
    };
    auto solta = [](Cmd& a, QPoint em) {
        SendAreaMouse(a.area, QEvent::MouseButtonRelease, em, Qt::LeftButton, Qt::NoButton);
    };
    const Plane32 imagem = Padrao(20, 10, 0x30405);
    const Caso casos[] = {
        {"lift of a dragged rectangle", [&](Cmd& a) { aperta(a, {10, 10}, {30, 25}); },
         [&](Cmd& a) { solta(a, {30, 25}); }, 1, "Not enough memory"},
        {"lift of Select All", [](Cmd&) {}, [](Cmd& a) { a.area.SelecionaTudo(); }, 1, "Not enough memory"},
        {"stretch by a handle",
         [&](Cmd& a) {
             a.Seleciona({10, 10}, {30, 25});
             a.area.FixaSubTipoSelec(2);
             SendAreaMouse(a.area, QEvent::MouseMove, {30, 25}, Qt::NoButton, Qt::NoButton);
             SendAreaMouse(a.area, QEvent::MouseButtonPress, {30, 25}, Qt::LeftButton, Qt::LeftButton);
         },
         [&](Cmd& a) {
             SendAreaMouse(a.area, QEvent::MouseMove, {40, 30}, Qt::NoButton, Qt::LeftButton);
             SendAreaMouse(a.area, QEvent::MouseMove, {44, 33}, Qt::NoButton, Qt::LeftButton);
             solta(a, {44, 33});
         },
         1, "Not enough memory"},
        // The clipboard's picture is read into planes of its own first: its colour, and the
        // alpha it brings.
        {"paste", [&](Cmd&) { PoeNoClipboard(imagem, nullptr); },
         [](Cmd& a) { a.area.CopiaClipboardParaSelecao(); }, 3, "Not enough memory"},
        {"turn", [](Cmd& a) { a.Seleciona({10, 10}, {30, 25}); }, [](Cmd& a) { a.area.RotacionaImagem(90); }, 1,
         TEdImagem::kMensagemSemMemoria},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Cmd a(64, 48);
        c.antes(a);
        const TGerenciaBitmaps& b = a.B();
        const Plane32 desenho = b.BmpDesenho, flutuante = b.BmpFlutuante;
        const Plane8 desenhoAlfa = b.BmpDesenhoAlfa, flutuanteAlfa = b.BmpFlutuanteAlfa;
        const TRect caixa = a.area.RetanguloSelecao();
        const bool selecao = a.area.HasSelection();
        const int32_t atual = a.engine.EdUndo.Atual(), total = a.engine.EdUndo.Total();
        MessageRecorder mensagens;
        FailPlaneAllocation(c.falha);
        c.acao(a);
        FailPlaneAllocation(0);
        ASSERT_EQ(mensagens.boxes.size(), 1u);
        EXPECT_EQ(mensagens.boxes[0].request.text.rfind(c.texto, 0), 0u) << mensagens.boxes[0].request.text;
        EXPECT_EQ(mensagens.boxes[0].request.icon, MsgIcon::Error);
        EXPECT_TRUE(b.BmpDesenho == desenho);
        EXPECT_TRUE(b.BmpDesenhoAlfa == desenhoAlfa);
        EXPECT_TRUE(b.BmpFlutuante == flutuante);
        EXPECT_TRUE(b.BmpFlutuanteAlfa == flutuanteAlfa);
        EXPECT_EQ(a.engine.EdUndo.Atual(), atual);
        EXPECT_EQ(a.engine.EdUndo.Total(), total);
        // A selection that was there stays; a new one that could not be lifted is none.
        EXPECT_EQ(a.area.HasSelection(), selecao);
        if (selecao) {
            EXPECT_EQ(a.area.RetanguloSelecao(), caixa);
        }
    }
}

TEST(EdComandos, PaletteFromTheSelectionSeesOnlyTheSelectedPixels)
{
    constexpr uint32_t kC = 0x00336699u, kD = 0x00AA5500u;
    Cmd a(64, 48);
    a.engine.EdBmp.BmpDesenho.Fill(kC);
    std::vector<TEntradaCorP> p;
    a.area.CriaPalhetaPelaTextura(false, p);
    ASSERT_EQ(p.size(), 320u);
    EXPECT_EQ(p[0], (TEntradaCorP{0x33, 0x66, 0x99, 255, tcNormal}));
    EXPECT_EQ(p[319], (TEntradaCorP{0, 0, 0, 255, tcNormal}));

    // An L-shaped selection in the box (10, 10) to (30, 30): the floating pixels of the box
    // outside the L count as black, not as what they hold.
    a.area.AssinalaSelecao(QRegion(10, 10, 20, 10).united(QRegion(10, 20, 10, 10)));
    Plane32& f = a.engine.EdBmp.BmpFlutuante;
    EXPECT_TRUE(f.Create(20, 20));
    f.Fill(kD);
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 20; ++x)
            if (y < 10 || x < 10)
                f.Row(y)[x] = kC;
    a.area.CriaPalhetaPelaTextura(true, p);
    ASSERT_EQ(p.size(), 320u);
    EXPECT_EQ(p[0], (TEntradaCorP{0x33, 0x66, 0x99, 255, tcNormal}));
    EXPECT_EQ(p[1], (TEntradaCorP{0, 0, 0, 255, tcNormal}));
    for (const TEntradaCorP& e : p)
        ASSERT_NE(e, (TEntradaCorP{0x00, 0x55, 0xAA, 255, tcNormal}));
}

TEST(EdComandos, SwatchHintsShowTheChannelsAndTheTransparency)
{
    struct Caso {
        uint32_t cor, corA;
        const char* texto;
    };
    const Caso casos[] = {
        {0x000000, 0xFFFFFF, "R:0, G:0, B:0, A:0"},
        {0x0000FF, 0x000000, "R:255, G:0, B:0, A:100"},
        {0x332211, 0x808080, "R:17, G:34, B:51, A:50"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(TextoHintCor(c.cor, c.corA), c.texto);
    Cmd a(8, 8);
    QFrame frente, fundo;
    a.area.Janela.PnCorFrente = &frente;
    a.area.Janela.PnCorFundo = &fundo;
    a.engine.EdBmp.FixaCorFrente(0);
    a.engine.EdBmp.FixaCorFrenteA(0xFFFFFF);
    a.area.AjustaHintPaineisCores();
    EXPECT_EQ(frente.toolTip(), "R:0, G:0, B:0, A:0");
    EXPECT_EQ(fundo.toolTip(), "R:18, G:52, B:86, A:87");
}

TEST(EdComandos, NothingRunsDuringAPress)
{
    Cmd a(64, 48);
    a.Seleciona({10, 10}, {30, 20});
    const Plane32 flutuante = a.B().BmpFlutuante;
    const int32_t passos = a.engine.EdUndo.Atual();
    a.area.Ocupado = true;
    PoeNoClipboard(Padrao(8, 4, 1), nullptr);
    for (auto f : {&TCanvasScrollBox::CortaSelecao, &TCanvasScrollBox::CopiaClipboardParaSelecao,
                   &TCanvasScrollBox::ApagaSelecao, &TCanvasScrollBox::ExecutaFlipAmbos})
        (a.area.*f)();
    a.area.RotacionaImagem(90);
    a.area.Ocupado = false;
    EXPECT_TRUE(a.area.HasSelection());
    EXPECT_TRUE(a.B().BmpFlutuante == flutuante);
    EXPECT_EQ(a.engine.EdUndo.Atual(), passos);
}

// The window's menu items reach the commands.
TEST(EdComandos, EditorMenusRunTheCommands)
{
    TEditorConfig config = DefaultEditorConfig();
    FakeTextureHost host;
    TNomesTextura names{{"wing.bmp"}};
    TIndicesTextura numbers{{4}};
    const auto dono = host.OpenOne(config, 4, 32, 16, names, numbers);
    ASSERT_FALSE(HasFailure()) << "the editor did not take the texture";
    TEditor& editor = *dono;
    TCanvasScrollBox& area = *editor.EdArea;
    const std::vector<uint8_t> antes = host.surfaces[4];

    editor.MnFlipHorizontal->trigger();
    EXPECT_EQ(host.surfaces[4][0], antes[31 * 4]);
    editor.MnUndo->trigger();
    EXPECT_EQ(host.surfaces[4], antes);

    // The rotate panel's Apply: counterclockwise 90 is a clockwise 270.
    editor.SeAngulo->setValue(90);
    editor.RbEsquerda->setChecked(true);
    editor.BtAplicar->click();
    EXPECT_TRUE(area.HasSelection());
    EXPECT_EQ(area.RetanguloSelecao().Right - area.RetanguloSelecao().Left, 16);
    editor.MnDelete->trigger();
    EXPECT_FALSE(area.HasSelection());

    // The palette from the picture replaces the entries only after the question's Yes.
    std::vector<TEntradaCorP> p;
    area.CriaPalhetaPelaTextura(false, p);
    const std::vector<TEntradaCorP> paletaAntes = editor.PalhetaCores->Entradas();
    {
        MessageRecorder perguntas;
        perguntas.answers = {mrNo, mrYes};
        editor.MnPaletteCreateText->trigger();
        EXPECT_EQ(editor.PalhetaCores->Entradas(), paletaAntes);
        editor.MnPaletteCreateText->trigger();
        ASSERT_EQ(perguntas.boxes.size(), 2u);
        EXPECT_EQ(perguntas.boxes[0].request.text, "Palette entries will be overwritten. Proceed ?");
        EXPECT_EQ(perguntas.boxes[0].request.icon, MsgIcon::Warning);
        EXPECT_EQ(perguntas.boxes[0].request.buttons, unsigned(mbYes | mbNo));
    }
    EXPECT_EQ(std::vector<TEntradaCorP>(editor.PalhetaCores->Entradas().begin(),
                                        editor.PalhetaCores->Entradas().begin() + 320),
              p);

    // The swatches carry their hints from the first show.
    EXPECT_TRUE(editor.PnCorFrente->toolTip().startsWith("R:"));

    // A paste floats in a new selection with the plain combine button pressed.
    editor.BtSelec02->setChecked(true);
    PoeNoClipboard(Padrao(8, 4, 1), nullptr);
    emit editor.MnEdit->aboutToShow();
    editor.MnPaste->trigger();
    EXPECT_TRUE(area.HasSelection());
    EXPECT_TRUE(editor.BtSelec01->isChecked());

    // The filter dialog is made at its first use and kept; its help page lasts while it shows.
    // (after the paste the page is the rectangle selection's)
    const std::string helpAntes = editor.HelpEntrada;
    EXPECT_EQ(helpAntes, "ed_selecao_rect.htm");
    std::string helpDurante;
    QTimer::singleShot(0, [&] {
        helpDurante = editor.HelpEntrada;
        area.Janela.DialogoBC->BtCancel->click();
    });
    editor.MnBrilhoContraste->trigger();
    ASSERT_NE(area.Janela.DialogoBC, nullptr);
    EXPECT_EQ(helpDurante, "ed_brilho_contraste.htm");
    EXPECT_EQ(editor.HelpEntrada, helpAntes);

    // Undo of the paste: no selection, and the tool bar shows the plain rectangle again.
    EXPECT_TRUE(editor.Bt02->isChecked());
    editor.MnUndo->trigger();
    EXPECT_FALSE(area.HasSelection());
    EXPECT_TRUE(editor.Bt01->isChecked());
    editor.close();
}

TEST(EdComandos, KeysOfMenuItemsFollowTheSelectionWithoutTheMenuOpening)
{
    TEditorConfig config = DefaultEditorConfig();
    FakeTextureHost host;
    TNomesTextura names{{"wing.bmp"}};
    TIndicesTextura numbers{{4}};
    const auto dono = host.OpenOne(config, 4, 32, 16, names, numbers);
    ASSERT_FALSE(HasFailure()) << "the editor did not take the texture";
    TEditor& editor = *dono;
    editor.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    TCanvasScrollBox& area = *editor.EdArea;
    area.setFocus();
    // The Edit menu opened once without a selection leaves Cut and Delete off.
    emit editor.MnEdit->aboutToShow();
    ASSERT_FALSE(editor.MnCut->isEnabled());
    editor.FixaFerramenta(tfSelec);
    DragAreaMouse(area, {{4, 4}, {8, 6}, {12, 8}});
    ASSERT_TRUE(area.HasSelection());
    QApplication::clipboard()->clear();
    QTest::keyClick(&area, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(8, 4)) << "Ctrl+X cut nothing";
    // Without a selection the keys of selection-only items do nothing.
    emit editor.MnSelect->aboutToShow();
    QTest::keyClick(&area, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(area.HasSelection());
    QTest::keyClick(&area, Qt::Key_N, Qt::ControlModifier);
    EXPECT_FALSE(area.HasSelection()) << "Ctrl+N kept the selection";
    QTest::keyClick(&area, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_FALSE(editor.MnDelete->isEnabled());
}

}  // namespace
