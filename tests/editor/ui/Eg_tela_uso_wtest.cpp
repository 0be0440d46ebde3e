// The editor window used as a painter uses it: every step starts on the window's own
// controls (tool buttons, the drawing area's mouse events, keys to the focused control,
// palette clicks, menu shortcuts) and is checked where the user looks (the texture the
// host holds, the footer, the menu items, the screen).
#include "editor/ui/Eg_tela.h"
#include "support/TestProgramFolder.h"

#include "AreaMouse.h"
#include "FakeTextureHost.h"
#include "controls/EdSpinEdit.h"
#include "controls/Palhetacores.h"
#include "editor/engine/EditorEngine.h"
#include "editor/ui/Eg_area.h"
#include "editor/ui/Eg_ldimg.h"
#include "editor/ui/Eg_pal.h"
#include "platform/ProgramFolder.h"
#include "support/MessageRecorder.h"
#include "support/TempDir.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace {

// An editor over a fake host with n textures of w x h (numbers 4, 7, 9, ...), shown and
// loaded, its program folder a temporary one.
struct Uso {
    TempDir dir;
    TEditorConfig config = DefaultEditorConfig();
    FakeTextureHost host;
    std::unique_ptr<TEditor> editor;
    TNomesTextura names{{"wing.bmp", "fuselage.BMP", "tail.bmp"}};
    TIndicesTextura numbers{{4, 7, 9, 10, 11, 12, 13, 14, 15, 16}};

    explicit Uso(int n = 1, int32_t w = 64, int32_t h = 64)
    {
        ProgramFolder::Override(dir.path());
        editor = std::make_unique<TEditor>();
        editor->Config = &config;
        for (int i = 0; i < n; ++i)
            host.Add(numbers[size_t(i)], w, h);
        host.Bind(*editor);
        editor->show();
        const Result r =
            editor->EditarSuperficie(uint8_t(n), w, h, tvCimaEsquerda, false, &names, &numbers);
        EXPECT_TRUE(r.ok) << r.error;
    }
    ~Uso()
    {
        editor.reset();
        UseTestProgramFolder();
    }
    TCanvasScrollBox& Area() { return *editor->EdArea; }
    TGerenciaBitmaps& Bmp() { return editor->Motor()->EdBmp; }
    // A click on the tool bar button of the tool.
    void Ferramenta(TFerramenta f)
    {
        QAbstractButton* b = editor->GrupoFerramentas->button(f);
        ASSERT_NE(b, nullptr);
        if (editor->Motor()->EdFerra.Tipo != f)
            QTest::mouseClick(b, Qt::LeftButton);
        ASSERT_EQ(editor->Motor()->EdFerra.Tipo, f);
    }
    // A width typed into the width spin.
    void Largura(int w)
    {
        QLineEdit* t = editor->SpinLargura->findChild<QLineEdit*>();
        t->selectAll();
        QTest::keyClicks(t, QString::number(w));
        ASSERT_EQ(editor->Motor()->EdFerra.PegaLargura(), w);
    }
    // The texture's pixel as the host holds it (blue, green, red).
    uint32_t Texel(uint8_t n, int32_t w, int32_t x, int32_t y)
    {
        const uint8_t* p = &host.surfaces[n][(size_t(y) * size_t(w) + size_t(x)) * 4];
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    }
    // The foreground colour as a texture pixel.
    uint32_t Frente() { return RetornaRGB(Bmp().CorFrente); }
    TPalhetaCores& Grade() { return *editor->PalhetaCores; }
    QPoint Entrada(int i)
    {
        return {(i % 4) * Grade().LarguraQuadrado() + 3, (i / 4) * Grade().AlturaQuadrado() + 3};
    }
    void Ativa()
    {
        editor->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
    }
};

TEST(EditorInUse, AFastBrushStrokeHasNoGap)
{
    Uso u(1, 128, 64);
    u.Ferramenta(tfBrush);
    QTest::mouseClick(u.editor->Bt01, Qt::LeftButton);  // the round pattern
    u.Largura(8);
    u.Grade().SetEntrada(2, TEntradaCorP{200, 30, 10, 255, tcNormal});
    QTest::mouseClick(&u.Grade(), Qt::LeftButton, {}, u.Entrada(2));
    // 25 pixels between the pointer's events, as a quick hand gives them.
    DragAreaMouse(u.Area(), {{10, 32}, {35, 32}, {60, 32}, {85, 32}, {110, 32}});
    const uint32_t tinta = u.Frente();
    ASSERT_EQ(tinta, 0xC81E0Au);  // red 200, green 30, blue 10
    for (int x = 10; x <= 110; ++x)
        for (int y : {30, 32, 34}) {
            ASSERT_EQ(u.Texel(4, 128, x, y), tinta) << x << ", " << y;
        }
    // Nothing beyond the stroke's ends and width.
    EXPECT_NE(u.Texel(4, 128, 120, 32), tinta);
    EXPECT_NE(u.Texel(4, 128, 60, 40), tinta);
}

// The caret column while typing: how many of its pixels are black on the screen.
int PretosNoCursor(TCanvasScrollBox& a)
{
    const QImage tela = a.viewport()->grab().toImage();
    const std::array<int32_t, 4> l = a.Motor()->EdPenas.LinhaCursor;
    int n = 0;
    for (int y = l[1]; y < l[3]; ++y)
        n += (tela.pixel(l[0], y) & 0xFFFFFFu) == 0u;
    return n;
}

TEST(EditorInUse, TypedTextShowsItsCaretAndTakesAPickedColourAtOnce)
{
    Uso u(1, 128, 64);
    u.Ativa();
    u.Grade().SetEntrada(1, TEntradaCorP{250, 250, 0, 255, tcNormal});
    u.Grade().SetEntrada(2, TEntradaCorP{0, 200, 0, 255, tcNormal});
    QTest::mouseClick(&u.Grade(), Qt::LeftButton, {}, u.Entrada(1));
    u.Ferramenta(tfText);
    DragAreaMouse(u.Area(), {{20, 30}});
    ASSERT_TRUE(u.Area().Motor()->EdPenas.Digitando);
    QTest::keyClicks(u.editor->TextoEdit, "HH");
    const TRect r = u.Area().Motor()->EdPenas.RetanguloTexto;
    ASSERT_GT(r.Right - r.Left, 4);
    auto conta = [&](uint32_t cor) {
        int n = 0;
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x)
                n += u.Texel(4, 128, x, y) == cor;
        return n;
    };
    const int letras = conta(0xFAFA00u);
    ASSERT_GT(letras, 0);

    // The caret is on the screen at once, after each key, black over the text's height;
    // then it blinks.
    const int altura = u.Area().Motor()->EdPenas.LinhaCursor[3] - u.Area().Motor()->EdPenas.LinhaCursor[1];
    ASSERT_GT(altura, 4);
    EXPECT_EQ(PretosNoCursor(u.Area()), altura);
    QTest::qWait(300);
    QTest::keyClick(u.editor->TextoEdit, Qt::Key_Left);
    EXPECT_EQ(PretosNoCursor(u.Area()), altura) << "the caret follows the arrow key at once";
    QTest::keyClick(u.editor->TextoEdit, Qt::Key_End);
    bool visto = false, apagado = false;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 1600 && !(visto && apagado)) {
        QTest::qWait(50);
        const int n = PretosNoCursor(u.Area());
        if (n == altura && !visto)
            if (const char* pasta = std::getenv("TINTORA_SHOTS"))
                u.editor->grab().save(QString::fromLocal8Bit(pasta) + "/editor-text-caret.png");
        visto = visto || n == altura;
        apagado = apagado || n < altura;
    }
    EXPECT_TRUE(visto) << "no caret on the screen";
    EXPECT_TRUE(apagado) << "the caret does not blink";

    // A palette entry picked while typing: the text turns green with no key pressed.
    QTest::mouseClick(&u.Grade(), Qt::LeftButton, {}, u.Entrada(2));
    EXPECT_EQ(conta(0xFAFA00u), 0);
    EXPECT_EQ(conta(0x00C800u), letras);
    EXPECT_TRUE(u.Area().Motor()->EdPenas.Digitando);

    // The same through the colour dialog (a double click on an entry).
    QTimer::singleShot(0, [] {
        TEdPalheta& d = ObtemEdPalheta();
        for (auto [se, v] : {std::pair{d.SeVermelho, "0"}, {d.SeVerde, "0"}, {d.SeAzul, "255"}}) {
            se->selectAll();
            QTest::keyClicks(se, v);
        }
        QTest::mouseClick(d.BtOk, Qt::LeftButton);
    });
    QTest::mouseDClick(&u.Grade(), Qt::LeftButton, {}, u.Entrada(2));
    EXPECT_EQ(conta(0x00C800u), 0);
    EXPECT_EQ(conta(0x0000FFu), letras);
    EXPECT_TRUE(u.Area().Motor()->EdPenas.Digitando);
}

// Each item of the menus follows its own rule.
void EsperaRegras(Uso& u, const char* quando)
{
    SCOPED_TRACE(quando);
    TEditor& e = *u.editor;
    const TCanvasScrollBox& a = u.Area();
    const bool sel = a.HasSelection();
    const QMimeData* m = QApplication::clipboard()->mimeData();
    const struct {
        QAction* item;
        bool ligado;
    } regras[] = {
        {e.MnUndo, e.Motor()->EdUndo.PodeDesfazer},
        {e.MnRedo, e.Motor()->EdUndo.PodeRefazer},
        {e.MnZoomIn, a.PodeZoomIn()},
        {e.MnZoomOut, a.PodeZoomOut()},
        {e.MnActualSize, a.PodeActualSize()},
        {e.MnSaveTemplate, sel},
        {e.MnLoadTemplate, !sel},
        {e.MnCut, sel},
        {e.MnDelete, sel},
        {e.MnMakeFloat, !sel},
        {e.MnSelectNone, sel},
        {e.MnSelectInverse, sel},
        {e.MnPaletteCreateSel, sel},
        {e.MnPaste, m && m->hasImage()},
        {e.MnCopy, true},
        {e.MnSelectAll, true},
    };
    for (const auto& r : regras)
        EXPECT_EQ(r.item->isEnabled(), r.ligado) << r.item->objectName().toStdString();
}

TEST(EditorInUse, MenuRulesHoldAfterAPolygonAndAfterText)
{
    QApplication::clipboard()->clear();
    const struct Caso {
        const char* nome;
        TFerramenta ferramenta;
        std::function<void(Uso&)> passos;
        bool passo;  // the step leaves an undo step
    } casos[] = {
        {"polygon closed", tfSelecPoly,
         [](Uso& u) {
             DragAreaMouse(u.Area(), {{5, 5}});
             DragAreaMouse(u.Area(), {{40, 5}});
             SendAreaMouse(u.Area(), QEvent::MouseButtonPress, {40, 40}, Qt::LeftButton, Qt::LeftButton);
             SendAreaMouse(u.Area(), QEvent::MouseButtonRelease, {40, 40}, Qt::LeftButton, Qt::NoButton);
             SendAreaMouse(u.Area(), QEvent::MouseButtonDblClick, {40, 40}, Qt::LeftButton, Qt::LeftButton);
             SendAreaMouse(u.Area(), QEvent::MouseButtonRelease, {40, 40}, Qt::LeftButton, Qt::NoButton);
         },
         true},
        {"polygon cancelled", tfSelecPoly,
         [](Uso& u) {
             DragAreaMouse(u.Area(), {{5, 5}});
             DragAreaMouse(u.Area(), {{40, 5}});
             QTest::keyClick(&u.Area(), Qt::Key_Escape);
         },
         false},
        {"text typed", tfText,
         [](Uso& u) {
             DragAreaMouse(u.Area(), {{10, 20}});
             QTest::keyClicks(u.editor->TextoEdit, "Ab");
             QTest::keyClick(u.editor->TextoEdit, Qt::Key_Return);
         },
         true},
        {"text tool left empty", tfText,
         [](Uso& u) {
             DragAreaMouse(u.Area(), {{10, 20}});
             QTest::keyClick(u.editor->TextoEdit, Qt::Key_Escape);
         },
         false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Uso u;
        u.Ativa();
        u.Ferramenta(c.ferramenta);
        EsperaRegras(u, "at the start");
        ASSERT_FALSE(u.editor->MnUndo->isEnabled());
        c.passos(u);
        ASSERT_TRUE(u.editor->MnEdit->menuAction()->isEnabled());
        EsperaRegras(u, "after the step");
        EXPECT_EQ(u.editor->MnUndo->isEnabled(), c.passo);
        EXPECT_FALSE(u.editor->MnActualSize->isEnabled());  // zoom 1
        EXPECT_FALSE(u.editor->MnRedo->isEnabled());
        // Undo's key with nothing to undo writes nothing back.
        if (!c.passo) {
            u.host.written.clear();
            QTest::keyClick(u.editor.get(), Qt::Key_Z, Qt::ControlModifier);
            u.Area().Desfaz();
            EXPECT_TRUE(u.host.written.empty());
        }
        // The rules keep holding: a zoom step and back, Undo after a step.
        QTest::keyClick(u.editor.get(), Qt::Key_I, Qt::ControlModifier);
        EsperaRegras(u, "after Zoom In");
        QTest::keyClick(u.editor.get(), Qt::Key_S, Qt::ControlModifier);
        EsperaRegras(u, "after Actual Size");
        if (c.passo) {
            u.editor->MnUndo->trigger();
            EsperaRegras(u, "after Undo");
            EXPECT_TRUE(u.editor->MnRedo->isEnabled());
        }
    }
}

TEST(EditorInUse, TheMovedSelectionsHoleShowsThePictureAsItIsNow)
{
    Uso u;
    ASSERT_NE(u.config.TornarFlutuante, 0);  // Make Float: the lifted pixels stay too
    const uint32_t original = u.Texel(4, 64, 40, 26);
    u.Ferramenta(tfSelec);
    DragAreaMouse(u.Area(), {{10, 10}, {20, 20}, {30, 30}});
    ASSERT_TRUE(u.Area().HasSelection());
    u.Ferramenta(tfPencil);
    u.Largura(3);
    DragAreaMouse(u.Area(), {{12, 20}, {28, 20}});
    const uint32_t tinta = u.Frente();
    ASSERT_EQ(u.Texel(4, 64, 20, 20), tinta);
    const uint32_t fora = u.Texel(4, 64, 20, 26);  // inside the selection, not painted
    ASSERT_NE(fora, tinta);
    // The selection dragged 25 pixels to the right.
    u.Ferramenta(tfSelec);
    DragAreaMouse(u.Area(), {{20, 15}, {30, 15}, {45, 15}});
    ASSERT_EQ(u.Area().RetanguloSelecao(), (TRect{35, 10, 55, 30}));
    // Where it was, the paint as it was last seen; where it went, the same.
    for (int x = 12; x < 28; ++x) {
        EXPECT_EQ(u.Texel(4, 64, x, 20), tinta) << x;
        EXPECT_EQ(u.Texel(4, 64, x + 25, 20), tinta) << x;
    }
    EXPECT_EQ(u.Texel(4, 64, 20, 26), fora);
    EXPECT_EQ(u.Texel(4, 64, 45, 26), fora);
    // A second move, with nothing painted since the first, leaves the picture that lay
    // under it there: no copy of the floating pixels stays behind.
    DragAreaMouse(u.Area(), {{40, 15}, {40, 40}});
    EXPECT_EQ(u.Texel(4, 64, 40, 26), original);
    // An arrow key's move takes the paint along too.
    u.Ferramenta(tfPencil);
    DragAreaMouse(u.Area(), {{38, 45}, {52, 45}});
    u.Ferramenta(tfSelec);
    QTest::keyClick(&u.Area(), Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(u.Texel(4, 64, 45, 45), tinta);
    EXPECT_EQ(u.Texel(4, 64, 45, 35), tinta);
}

TEST(EditorInUse, TheFooterShowsWholeCoordinatesAtTheFarRightOfTenTextures)
{
    Uso u(10, 2048, 32);
    u.Ferramenta(tfPencil);
    TCanvasScrollBox& a = u.Area();
    QScrollBar* h = a.horizontalScrollBar();
    h->setValue(h->maximum());
    const TPoint desenho = a.Vista().PosicaoDesenho;
    const QLabel* rotulo = u.editor->PnRodape->findChild<QLabel*>("LbRodape");
    ASSERT_NE(rotulo, nullptr);
    const QPoint fim(20479 - desenho.X, 10 - desenho.Y);
    SendAreaMouse(a, QEvent::MouseMove, fim, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(rotulo->text(), "(20479, 0010)");
    // A shape drag shows both points and the size, all of it inside the label.
    u.Ferramenta(tfRect);
    DragAreaMouse(a, {fim - QPoint(79, 5), fim - QPoint(40, 0), fim + QPoint(0, 10)});
    u.Ferramenta(tfSelec);
    SendAreaMouse(a, QEvent::MouseMove, fim - QPoint(79, 5), Qt::NoButton, Qt::NoButton);
    SendAreaMouse(a, QEvent::MouseButtonPress, fim - QPoint(79, 5), Qt::LeftButton, Qt::LeftButton);
    SendAreaMouse(a, QEvent::MouseMove, fim + QPoint(0, 10), Qt::NoButton, Qt::LeftButton);
    const QString texto = rotulo->text();
    EXPECT_EQ(texto, "(20400, 0005) - (20479, 0020)  W: 79  H: 15");
    EXPECT_GE(rotulo->width(), rotulo->fontMetrics().horizontalAdvance(texto));
    SendAreaMouse(a, QEvent::MouseButtonRelease, fim + QPoint(0, 10), Qt::LeftButton, Qt::NoButton);
}

TEST(EditorInUse, ArrowKeysMoveTheSelectionWhicheverControlHasTheFocus)
{
    Uso u;
    u.Ativa();
    u.Ferramenta(tfSelec);
    DragAreaMouse(u.Area(), {{10, 10}, {30, 30}});
    ASSERT_EQ(u.Area().RetanguloSelecao(), (TRect{10, 10, 30, 30}));
    TEditor& e = *u.editor;
    const struct {
        const char* nome;
        std::function<void()> foco;
        bool move;
    } casos[] = {
        {"drawing area", [&] { u.Area().setFocus(); }, true},
        {"a click in the palette", [&] { QTest::mouseClick(&u.Grade(), Qt::LeftButton, {}, u.Entrada(0)); }, true},
        {"a tool button", [&] { e.GrupoFerramentas->button(tfSelec)->setFocus(); }, true},
        {"the swap button", [&] { e.TrocaCores->setFocus(); }, true},
        {"the wand's tolerance spin",
         [&] {
             QTest::mouseClick(e.GrupoFerramentas->button(tfSelecVarinha), Qt::LeftButton);
             e.SpinSimilar->setFocus();
         },
         false},
        {"the text field", [&] { e.TextoEdit->setFocus(); }, false},
    };
    int x = 10;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        c.foco();
        QWidget* f = QApplication::focusWidget();
        ASSERT_NE(f, nullptr);
        QTest::keyClick(f, Qt::Key_Right);
        if (c.move)
            ++x;
        EXPECT_EQ(u.Area().RetanguloSelecao().Left, x);
        EXPECT_EQ(u.Area().RetanguloSelecao().Top, 10);
    }
    // With Shift, 10 pixels.
    u.Area().setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(u.Area().RetanguloSelecao().Top, 20);
}

// A picture with transparency, of 12 x 8: its alpha runs across it, its colour down it.
QImage PictureWithAlpha()
{
    QImage p(12, 8, QImage::Format_ARGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x)
            p.setPixel(x, y, qRgba(10 * y, 200, 30, x * 20));
    return p;
}

TEST(EditorInUse, PicturesWithAlphaArriveWithIt)
{
    const QImage figura = PictureWithAlpha();
    auto alfaNaTextura = [](Uso& u, int x, int y) { return int(u.host.surfaces[4][size_t(y * 64 + x) * 4 + 3]); };
    const struct {
        const char* nome;
        std::function<void(Uso&)> traz;
    } casos[] = {
        {"another program's clipboard picture",
         [&](Uso&) { QApplication::clipboard()->setImage(figura); }},
        {"the Load Image window's picture, copied there",
         [&](Uso& u) {
             auto* janela = new TEdLoadImage(u.editor.get());
             u.editor->JanelaLoadImage = janela;
             u.editor->OnLoadImage = [&figura](QObject*, QImage*& bmp, std::string& nome) {
                 bmp = const_cast<QImage*>(&figura);
                 nome = "decal.bmp";
             };
             u.editor->ExecutaLoadImage = [](TEdLoadImage& j) {
                 QTimer::singleShot(0, [&j] {
                     EXPECT_TRUE(j.MnCopy->isEnabled());
                     j.MnCopy->trigger();
                     j.close();
                 });
                 return j.exec();
             };
             QApplication::clipboard()->clear();
             u.editor->MnLoadImage->trigger();
         }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Uso u;
        u.Ativa();
        c.traz(u);
        {
            const QMimeData* m = QApplication::clipboard()->mimeData();
            ASSERT_TRUE(m && m->hasImage()) << "nothing was put on the clipboard";
        }
        // The Edit menu opened, Paste chosen.
        Q_EMIT u.editor->MnEdit->aboutToShow();
        ASSERT_TRUE(u.editor->MnPaste->isEnabled());
        u.editor->MnPaste->trigger();
        ASSERT_TRUE(u.Area().HasSelection());
        ASSERT_EQ(u.Area().RetanguloSelecao(), (TRect{0, 0, 12, 8}));
        for (int x : {0, 3, 11}) {
            EXPECT_EQ(alfaNaTextura(u, x, 5), x * 20) << x;
            EXPECT_EQ(u.Texel(4, 64, x, 5), 0x32C81Eu & 0xFFFFFFu) << x;  // red 50, green 200, blue 30
        }
        // Beside the paste the texture keeps its own alpha.
        EXPECT_EQ(alfaNaTextura(u, 20, 5), 255);
    }
    // A picture opaque everywhere pastes opaque.
    QImage opaca = figura;
    opaca.fill(qRgba(1, 2, 3, 255));
    QApplication::clipboard()->setImage(opaca);
    Uso u;
    u.Ativa();
    QTest::keyClick(u.editor.get(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(alfaNaTextura(u, 4, 4), 255);
    QApplication::clipboard()->clear();
}

TEST(EditorInUse, FailuresAreToldAndChangeNothing)
{
    MessageRecorder caixas;
    // A turn whose planes cannot be had.
    {
        Uso u(1, 64, 64);
        const std::vector<uint8_t> antes = u.host.surfaces[4];
        u.editor->MnSelectAll->trigger();
        const TRect caixa = u.Area().RetanguloSelecao();
        const Plane32 flutuante = u.Bmp().BmpFlutuante;
        u.editor->Motor()->EdImagem.MaxPixelsTrabalho = 1000;
        u.editor->SeAngulo->setValue(45);
        QTest::mouseClick(u.editor->BtAplicar, Qt::LeftButton);
        ASSERT_EQ(caixas.boxes.size(), 1u);
        EXPECT_EQ(caixas.boxes[0].request.icon, MsgIcon::Error);
        EXPECT_NE(caixas.boxes[0].request.text.find("There is not enough memory to rotate the selection."),
                  std::string::npos);
        EXPECT_EQ(u.Area().RetanguloSelecao(), caixa);
        EXPECT_TRUE(u.Bmp().BmpFlutuante == flutuante);
        EXPECT_EQ(u.host.surfaces[4], antes);
    }
    caixas.boxes.clear();
    // A texture that can no longer be locked for its write-back.
    {
        Uso u(3, 32, 32);
        u.Ferramenta(tfPencil);
        std::vector<uint8_t> guardada = u.host.surfaces[7];
        u.host.surfaces.erase(7);
        DragAreaMouse(u.Area(), {{40, 10}, {50, 12}});
        QTest::qWait(20);
        ASSERT_EQ(caixas.boxes.size(), 1u);
        EXPECT_NE(caixas.boxes[0].request.text.find("fuselage.BMP"), std::string::npos);
        EXPECT_EQ(caixas.boxes[0].request.icon, MsgIcon::Error);
        // Told once, not on every stroke.
        DragAreaMouse(u.Area(), {{40, 20}, {50, 22}});
        QTest::qWait(20);
        EXPECT_EQ(caixas.boxes.size(), 1u);
        // Back again, the texture follows; lost again, it is told again.
        u.host.surfaces[7] = guardada;
        DragAreaMouse(u.Area(), {{40, 25}, {41, 25}});
        EXPECT_EQ(u.host.log.back(), "changed 7");
        u.host.surfaces.erase(7);
        DragAreaMouse(u.Area(), {{40, 28}, {41, 28}});
        QTest::qWait(20);
        EXPECT_EQ(caixas.boxes.size(), 2u);
    }
}

}  // namespace

// The keys go where the user expects: the drawing area holds the focus when the editor
// opens (so the menus' keys reach their items); the text tool's click hands it to the
// hidden text field, whose typed keys make the text, and the end of the typing gives it
// back.
TEST(EditorInUse, TheFocusIsTheDrawingAreasButWhileTextIsTyped)
{
    Uso u(1, 128, 64);
    u.Ativa();
    ASSERT_EQ(QApplication::focusWidget(), &u.Area());
    u.Ferramenta(tfText);
    DragAreaMouse(u.Area(), {{20, 30}});
    ASSERT_TRUE(u.Area().Motor()->EdPenas.Digitando);
    ASSERT_EQ(QApplication::focusWidget(), u.editor->TextoEdit);
    QTest::keyClicks(QApplication::focusWidget(), "Ab");
    EXPECT_EQ(u.editor->TextoEdit->text(), "Ab");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(u.Area().Motor()->EdPenas.Digitando);
    EXPECT_TRUE(u.Area().HasSelection()) << "the text floats as a selection";
    EXPECT_EQ(QApplication::focusWidget(), &u.Area());
    // A tab through the window's controls never lands in the hidden field.
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), u.editor->TextoEdit) << i;
    }
}
