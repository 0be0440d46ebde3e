// The Load Image window: a picture cut from with the selection tools and handed on through
// the in-process clipboard; its reduced engine (no undo, no alpha picture); its bars and
// menus around a polygon; its shortcuts whatever has the keyboard; and the editor's File
// item that shows it.

#include "editor/ui/Eg_ldimg.h"

#include "AreaMouse.h"
#include "editor/engine/EditorEngine.h"
#include "editor/ui/Eg_area.h"
#include "editor/ui/Eg_clip.h"
#include "editor/ui/Eg_tela.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <string>

namespace {

// The test picture's width and height.
constexpr int kW = 64, kH = 48;

// Pixel (x, y) of the picture: every pixel its own colour.
uint32_t Cor(int x, int y) { return uint32_t(x * 4) << 16 | uint32_t(y * 5) << 8 | uint32_t((x + 3 * y) & 0xFF); }

// Builds an opaque ARGB32 picture, with alpha forced to 0xFF, from the colour function. With Cor,
// pixel (1, 2) is 0xFF040A07. Red reaches 252 at x = 63 and green 235 at y = 47, so 64 x 48 never
// carries into another channel.
QImage Figura(int w = kW, int h = kH, uint32_t (*cor)(int, int) = Cor)
{
    QImage img(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, 0xFF000000u | cor(x, y));
    return img;
}

// The expected colour plane of a rectangle of the picture. A failed conversion fails the current
// test, not only this helper.
Plane32 Recorte(const QImage& img, QRect r)
{
    Plane32 p;
    EXPECT_TRUE(TEdClipboard::DeImagem(img.copy(r), p).ok);
    return p;
}

// The window shown and active over a picture, the rectangle tool chosen.
struct Janela {
    // The window under test, and the picture it was given, kept for building expected values.
    TEdLoadImage w;
    QImage figura;

    // The picture is copied in before showing. Activation is awaited so key clicks reach the
    // window's shortcuts. The rectangle tool is then chosen by clicking BtSelec.
    explicit Janela(const QImage& f = Figura()) : figura(f)
    {
        w.CopiaBitmap(figura);
        w.resize(400, 320);
        w.show();
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        Ferramenta(w.BtSelec);
    }
    TCanvasScrollBox& A() { return *w.EdArea2; }
    const TGerenciaBitmaps& B() { return w.Motor().EdBmp; }
    void Ferramenta(QToolButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    // A drag through start, midpoint and end.
    void Seleciona(QPoint de, QPoint ate) { DragAreaMouse(A(), {de, (de + ate) / 2, ate}); }
    // Moves first so the area knows the position. It then presses, or sends a double-click when
    // duplo is set, and releases the left button at the same point.
    void Clica(QPoint p, bool duplo = false)
    {
        SendAreaMouse(A(), QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton);
        SendAreaMouse(A(), duplo ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, p, Qt::LeftButton,
                      Qt::LeftButton);
        SendAreaMouse(A(), QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    }
    // True only when the tool bar, sub-tool panel and every listed menu and item are enabled.
    bool BarrasAtivas() const
    {
        return w.BFerram->isEnabled() && w.PnSuperior->isEnabled() && w.MnEdit->menuAction()->isEnabled() &&
               w.MnCopy->isEnabled() && w.MnSelect->menuAction()->isEnabled() && w.MnSelectAll->isEnabled() &&
               w.MnView->menuAction()->isEnabled();
    }
    // True only when every listed bar, menu and item is disabled.
    bool BarrasDesligadas() const
    {
        return !w.BFerram->isEnabled() && !w.PnSuperior->isEnabled() && !w.MnEdit->menuAction()->isEnabled() &&
               !w.MnCopy->isEnabled() && !w.MnSelectAll->isEnabled() && !w.MnZoomIn->isEnabled();
    }
};

// Reads the colour picture from the in-process clipboard. Opening it must succeed.
Plane32 CorDoClipboard()
{
    TEdClipboard c;
    Plane32 p;
    EXPECT_TRUE(c.AbreClipboard());
    c.PegaRGBClipboard(p);
    c.FechaClipboard();
    return p;
}

// Whether the system clipboard also carries the alpha picture's format.
bool AlfaNoClipboard() { return QGuiApplication::clipboard()->mimeData()->hasFormat(TEdClipboard::kMimeAlfa); }

TEST(LoadImage, CopyPutsTheSelectedColourPixelsOrTheWholePicture)
{
    struct Caso {
        const char* nome;
        bool seleciona;
        QRect esperado;
    };
    // With a 20 x 12 rectangle selected from (10, 8), Copy gives only those pixels. With nothing
    // selected, it gives the whole 64 x 48.
    for (const Caso& c : {Caso{"a rectangle", true, QRect(10, 8, 20, 12)}, Caso{"no selection", false,
                                                                                  QRect(0, 0, kW, kH)}}) {
        SCOPED_TRACE(c.nome);
        Janela j;
        if (c.seleciona)
            j.Seleciona({10, 8}, {30, 20});
        // ASSERT stops a case whose drag did not produce the expected selection state.
        ASSERT_EQ(j.A().HasSelection(), c.seleciona);
        QTest::keyClick(&j.A(), Qt::Key_C, Qt::ControlModifier);
        EXPECT_TRUE(CorDoClipboard() == Recorte(j.figura, c.esperado));
        EXPECT_FALSE(AlfaNoClipboard());
        // Nothing of the window has an alpha picture, and the picture is as it came.
        EXPECT_TRUE(j.B().BmpDesenhoAlfa.Empty());
        // Copying leaves the window's picture unchanged.
        EXPECT_TRUE(j.B().BmpDesenho == Recorte(j.figura, QRect(0, 0, kW, kH)));
    }
}

TEST(LoadImage, UndoAndRedoKeepTheSelectionAndKeepNoSteps)
{
    Janela j;
    j.Seleciona({5, 6}, {25, 16});
    const TRect caixa = j.A().RetanguloSelecao();
    const Plane32 flutuante = j.B().BmpFlutuante;
    // Undo, Redo, Undo each leave the box, the floating pixels and the running selection timer as
    // they were. The window records no undo step.
    for (QAction* a : {j.w.MnUndo, j.w.MnRedo, j.w.MnUndo}) {
        SCOPED_TRACE(a->text().toStdString());
        a->trigger();
        EXPECT_TRUE(j.A().HasSelection());
        EXPECT_EQ(j.A().RetanguloSelecao(), caixa);
        EXPECT_TRUE(j.B().BmpFlutuante == flutuante);
        EXPECT_TRUE(j.w.Motor().EdSelecao.TimerLigado());
    }
    EXPECT_EQ(j.w.Motor().EdUndo.Total(), 0);
    // Without a selection Undo falls back to the plain sub-tool.
    j.w.MnSelectNone->trigger();
    j.w.MnUndo->trigger();
    EXPECT_FALSE(j.A().HasSelection());
    EXPECT_EQ(AreaDispatch::SubTipoSelec(j.A().Motor()->EdFerra), 1);
    EXPECT_EQ(j.w.Motor().EdUndo.Total(), 0);
}

TEST(LoadImage, TheWandStartsAtTolerance12OnTheColourPicture)
{
    // Left half blue 0x40, right half 20 brighter: 12 keeps them apart, 30 does not.
    Janela j(Figura(kW, kH, [](int x, int) { return x < 32 ? 0x40u : 0x54u; }));
    j.Ferramenta(j.w.BtMagic);
    EXPECT_EQ(j.A().Motor()->EdFerra.Tipo, tfSelecVarinha);
    // The spin starts at 12, and its value is the tool's width.
    EXPECT_EQ(j.w.SpinSimilar->value(), 12);
    EXPECT_EQ(j.A().Motor()->EdFerra.PegaLargura(), 12);
    EXPECT_TRUE(j.w.SpinSimilar->isVisibleTo(&j.w));
    EXPECT_EQ(j.w.HelpEntrada, "ed_varinha.htm");
    j.Clica({5, 5});
    EXPECT_EQ(j.A().RetanguloSelecao(), (TRect{0, 0, 32, kH}));
    j.w.SpinSimilar->setValue(30);
    EXPECT_EQ(j.A().Motor()->EdFerra.PegaLargura(), 30);
    // (Inside a selection a press would move it.)
    j.w.MnSelectNone->trigger();
    j.Clica({5, 5});
    EXPECT_EQ(j.A().RetanguloSelecao(), (TRect{0, 0, kW, kH}));
}

TEST(LoadImage, APolygonDisablesTheBarsAndMenusUntilItEnds)
{
    enum class Fim { Completa, Escape, Fecha };
    struct Caso {
        const char* nome;
        Fim fim;
        bool selecao;
    };
    // Only the double-click keeps a selection. Escape and closing drop it, and all three re-enable
    // the bars.
    for (const Caso& c : {Caso{"double click", Fim::Completa, true}, Caso{"Escape", Fim::Escape, false},
                          Caso{"window closed", Fim::Fecha, false}}) {
        SCOPED_TRACE(c.nome);
        Janela j;
        j.Ferramenta(j.w.BtSelecPoly);
        ASSERT_TRUE(j.BarrasAtivas());
        j.Clica({10, 10});
        // The bars and menus are disabled from the polygon's first point.
        EXPECT_TRUE(j.BarrasDesligadas());
        j.Clica({40, 10});
        j.Clica({40, 30});
        EXPECT_TRUE(j.BarrasDesligadas());
        switch (c.fim) {
        // A double-click on the last point completes the polygon.
        case Fim::Completa: j.Clica({40, 30}, true); break;
        case Fim::Escape: QTest::keyClick(&j.A(), Qt::Key_Escape); break;
        case Fim::Fecha: j.w.close(); break;
        }
        EXPECT_TRUE(j.BarrasAtivas());
        EXPECT_FALSE(j.A().SelecionandoPoligono);
        EXPECT_EQ(j.A().HasSelection(), c.selecao);
        // Escape ends the polygon only; the window stays.
        EXPECT_EQ(j.w.isVisible(), c.fim != Fim::Fecha);
    }
}

TEST(LoadImage, PasteFloatsInResizeModeAndIsCopiedAndPutDownWithoutAlpha)
{
    Janela j;
    // An image with an alpha image beside it, as the editor's Copy leaves them.
    const Plane32 cola = Recorte(Figura(24, 16, [](int x, int y) { return uint32_t(0x102030 + x * 9 + y * 77); }),
                                 QRect(0, 0, 24, 16));
    Plane8 alfa;
    EXPECT_TRUE(alfa.Create(24, 16));
    alfa.Fill(0x33);
    {
        TEdClipboard c;
        ASSERT_TRUE(c.AbreClipboard());
        c.LimpaClipboard();
        c.EnviaImagemClipboard(fiRGB, cola, alfa);
        c.EnviaImagemClipboard(fiAlfa, cola, alfa);
        c.FechaClipboard();
    }
    // The zoom tool is current before pasting, so the checks below show that pasting switches to
    // the selection tool, its sub-tool 2 and its buttons.
    j.Ferramenta(j.w.BtZoom);
    QTest::keyClick(&j.A(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(j.A().HasSelection());
    EXPECT_EQ(j.A().RetanguloSelecao(), (TRect{0, 0, 24, 16}));
    EXPECT_EQ(j.A().Motor()->EdFerra.Tipo, tfSelec);
    EXPECT_EQ(AreaDispatch::SubTipoSelec(j.A().Motor()->EdFerra), 2);
    EXPECT_EQ(j.w.Motor().EdSelecao.TipoSelecao, tsIgual);
    EXPECT_TRUE(j.w.Motor().EdSelecao.MIcones);
    EXPECT_TRUE(j.w.BtSelec->isChecked());
    EXPECT_TRUE(j.w.Bt02->isChecked());
    EXPECT_TRUE(j.w.BtSelec01->isChecked());
    EXPECT_TRUE(j.B().BmpFlutuante == cola);
    // The paste floats without its alpha and adds no undo step.
    EXPECT_TRUE(j.B().BmpFlutuanteAlfa.Empty());
    EXPECT_EQ(j.w.Motor().EdUndo.Total(), 0);

    // The bottom-right handle stretches it to twice its size; Ctrl+C copies it as it floats.
    DragAreaMouse(j.A(), {{24, 16}, {48, 32}, {48, 32}});
    EXPECT_EQ(j.A().RetanguloSelecao(), (TRect{0, 0, 48, 32}));
    EXPECT_TRUE(j.B().BmpFlutuanteAlfa.Empty());
    QTest::keyClick(&j.A(), Qt::Key_C, Qt::ControlModifier);
    const Plane32 copiado = CorDoClipboard();
    EXPECT_TRUE(copiado == j.B().BmpFlutuante);
    EXPECT_EQ(copiado.Get(47, 31), cola.Get(23, 15));
    EXPECT_FALSE(AlfaNoClipboard());

    // Moved right by the arrow key and put down at the close; the alpha planes stay empty.
    QTest::keyClick(&j.A(), Qt::Key_Right);
    j.w.close();
    EXPECT_FALSE(j.A().HasSelection());
    EXPECT_EQ(j.B().BmpDesenho.Get(1, 0), cola.Get(0, 0));
    EXPECT_EQ(j.B().BmpDesenho.Get(48, 31), cola.Get(23, 15));
    EXPECT_EQ(j.B().BmpDesenho.Get(0, 0), Cor(0, 0));
    EXPECT_EQ(j.B().BmpDesenho.Get(49, 31), Cor(49, 31));
    EXPECT_TRUE(j.B().BmpDesenhoAlfa.Empty());
    EXPECT_TRUE(j.B().BmpImagemAlfa.Empty());
}

TEST(LoadImage, CtrlKeysActOnThePictureOnceWhateverHasTheKeyboard)
{
    // Each key is sent once to the area and once to the tolerance spin when it has focus. The
    // results must match, and the spin must keep its value.
    for (bool naSpin : {false, true}) {
        SCOPED_TRACE(naSpin ? "tolerance spin" : "picture");
        Janela j;
        j.Seleciona({10, 8}, {30, 20});
        j.Ferramenta(j.w.BtMagic);
        QWidget* foco = &j.A();
        if (naSpin) {
            j.w.SpinSimilar->setFocus();
            foco = QApplication::focusWidget();
            ASSERT_NE(foco, &j.A());
        }
        QTest::keyClick(foco, Qt::Key_C, Qt::ControlModifier);
        EXPECT_TRUE(CorDoClipboard() == Recorte(j.figura, QRect(10, 8, 20, 12)));
        // Inverse once: the box of everything but the rectangle (twice would give it back).
        QTest::keyClick(foco, Qt::Key_R, Qt::ControlModifier);
        EXPECT_EQ(j.A().RetanguloSelecao(), (TRect{0, 0, kW, kH}));
        QTest::keyClick(foco, Qt::Key_N, Qt::ControlModifier);
        EXPECT_FALSE(j.A().HasSelection());
        QTest::keyClick(foco, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(j.A().RetanguloSelecao(), (TRect{0, 0, kW, kH}));
        const int32_t zoom = j.A().FatorZoom();
        QTest::keyClick(foco, Qt::Key_I, Qt::ControlModifier);
        EXPECT_EQ(j.A().FatorZoom(), zoom + 1);
        // Ctrl+S brings the zoom back to 1.
        QTest::keyClick(foco, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(j.A().FatorZoom(), 1);
        QTest::keyClick(foco, Qt::Key_N, Qt::ControlModifier);
        QGuiApplication::clipboard()->setImage(Figura(6, 5));
        QTest::keyClick(foco, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(j.A().RetanguloSelecao(), (TRect{0, 0, 6, 5}));
        // The spin kept its value through it all.
        EXPECT_EQ(j.w.SpinSimilar->value(), 12);
    }
}

TEST(LoadImage, TheEditorsLoadImageShowsAPictureThatCameBack)
{
    TEditor editor;
    TEdLoadImage janela;
    editor.JanelaLoadImage = &janela;
    int mostrada = 0;
    // Counts the calls and checks the window's title and picture at the moment it would be shown.
    editor.ExecutaLoadImage = [&](TEdLoadImage& w) {
        ++mostrada;
        EXPECT_EQ(w.windowTitle(), "/tmp/pictures/Decal.JPG");
        EXPECT_TRUE(w.Motor().EdBmp.BmpDesenho == Recorte(Figura(), QRect(0, 0, kW, kH)));
        return 0;
    };
    QImage figura = Figura();
    bool devolve = false;
    // Always supplies the name, but supplies a picture only once devolve is set.
    editor.OnLoadImage = [&](QObject* sender, QImage*& bmp, std::string& nome) {
        EXPECT_EQ(sender, &editor);
        nome = "/tmp/pictures/Decal.JPG";
        if (devolve)
            bmp = &figura;
    };
    editor.MnLoadImage->trigger();
    // With no picture returned, the window is not shown and keeps its "LOAD IMAGE" title.
    EXPECT_EQ(mostrada, 0);
    EXPECT_EQ(janela.windowTitle(), "LOAD IMAGE");
    devolve = true;
    editor.MnLoadImage->trigger();
    EXPECT_EQ(mostrada, 1);
}

}  // namespace
