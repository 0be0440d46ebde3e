// The drawing area does only what a change needs: a brush move repaints the screen only
// around its dabs, and the screen still shows the drawing with the outline over it; the
// Edit menu's Undo and Redo of a moved selection write back only where the floating
// pixels were and went, and show and write the picture as it was.

#include "AreaFixture.h"
#include "AreaMouse.h"
#include "EditorSession.h"

#include <QAction>
#include <QPaintEvent>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

// A region in a failure message: its rectangles.
static void PrintTo(const QRegion& r, std::ostream* os)
{
    *os << "{";
    for (const QRect& q : r)
        *os << " (" << q.x() << ", " << q.y() << ") " << q.width() << " x " << q.height();
    *os << " }";
}

namespace {

// Every region the viewport is asked to paint.
struct Pinturas : QObject {
    QRegion pintado;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            pintado += static_cast<QPaintEvent*>(e)->region();
        return false;
    }
};

// The part of the display image that lies on the screen.
QRect Visivel(const TCanvasScrollBox& a)
{
    const QPoint at(a.Vista().PosicaoImagem.X, a.Vista().PosicaoImagem.Y);
    return QRect(0, 0, a.Tela().Width(), a.Tela().Height()) & a.viewport()->rect().translated(-at);
}

// The plane's pixels in that part (all of it when none is given), the fourth byte aside.
std::vector<uint32_t> Pixels(const Plane32& p, QRect r = {})
{
    if (r.isNull())
        r = QRect(0, 0, p.Width(), p.Height());
    std::vector<uint32_t> out;
    for (int32_t y = r.top(); y <= r.bottom(); ++y)
        for (int32_t x = r.left(); x <= r.right(); ++x)
            out.push_back(p.Get(x, y) & 0xFFFFFFu);
    return out;
}

// What reaches the screen there.
std::vector<uint32_t> Tela(TCanvasScrollBox& a)
{
    const QImage shown = a.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint at(a.Vista().PosicaoImagem.X, a.Vista().PosicaoImagem.Y);
    const QRect r = Visivel(a);
    std::vector<uint32_t> out;
    for (int32_t y = r.top(); y <= r.bottom(); ++y)
        for (int32_t x = r.left(); x <= r.right(); ++x)
            out.push_back(shown.pixel(at.x() + x, at.y() + y) & 0xFFFFFFu);
    return out;
}

TEST(EdAreaParte, ABrushMoveRepaintsOnlyAroundItsDabs)
{
    for (const bool comSelecao : {false, true}) {
        SCOPED_TRACE(comSelecao ? "over a selection" : "without a selection");
        Area a(512, 512, {400, 400});
        a.engine.EdBmp.FixaCorFrente(0x0000FF);
        if (comSelecao) {
            a.engine.EdFerra.FixaTipo(tfSelec);
            a.area.MudaCursorEventoMouse();
            DragAreaMouse(a.area, {{20, 20}, {100, 100}, {300, 300}});
            ASSERT_TRUE(a.area.HasSelection());
        }
        a.engine.EdFerra.FixaTipo(tfBrush);
        a.engine.EdFerra.Registros[krBrush].SubTipo = tfBrush01;
        a.engine.EdFerra.FixaLargura(8);
        SendAreaMouse(a.area, QEvent::MouseMove, {50, 50}, Qt::NoButton, Qt::NoButton);
        SendAreaMouse(a.area, QEvent::MouseButtonPress, {50, 50}, Qt::LeftButton, Qt::LeftButton);
        QCoreApplication::processEvents();
        Pinturas p;
        a.area.viewport()->installEventFilter(&p);
        SendAreaMouse(a.area, QEvent::MouseMove, {70, 60}, Qt::NoButton, Qt::LeftButton);
        QCoreApplication::processEvents();
        a.area.viewport()->removeEventFilter(&p);
        // The dabs from (50, 50) to (70, 60), eight pixels wide, with a margin of a few pixels.
        const QRect dabs = QRect(QPoint(50, 50), QPoint(70, 60)).adjusted(-8, -8, 8, 8);
        const QPoint em(a.area.Vista().PosicaoImagem.X, a.area.Vista().PosicaoImagem.Y);
        ASSERT_FALSE(p.pintado.isEmpty());
        if (!comSelecao) {
            EXPECT_EQ(p.pintado - dabs.translated(em), QRegion()) << "only the dabs' part is repainted";
        }
        // What is on the screen: the display image, the outline over it when there is one.
        EXPECT_EQ(Tela(a.area), Pixels(a.area.Sobreposicao(), Visivel(a.area)));
        EXPECT_EQ(Pixels(a.area.Sobreposicao()) == Pixels(a.area.Tela()), !comSelecao) << "the outline shows";
        EXPECT_EQ(a.Tela(60, 55) & 0xFFFFFFu, 0xFF0000u) << "the dab shows";
        SendAreaMouse(a.area, QEvent::MouseButtonRelease, {70, 60}, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(Tela(a.area), Pixels(a.area.Sobreposicao(), Visivel(a.area)));
    }
}

// At every kind of zoom, and showing either channel, what a stroke's moves and its undo
// build of the display image part by part equals the image built whole.
TEST(EdAreaParte, APartBuiltAtAnyZoomEqualsTheWholeBuild)
{
    struct Caso {
        int32_t zoom;
        bool rgb;
    } casos[] = {{1, true}, {3, true}, {-1, true}, {-3, true}, {-5, true}, {-3, false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE("zoom " + std::to_string(c.zoom) + (c.rgb ? " colour" : " alpha"));
        Area a(700, 500, {333, 251});
        a.area.SetMostrarRGB(c.rgb);
        a.area.FixaFatorZoom(c.zoom);
        a.engine.EdBmp.FixaCorFrente(0x0000FF);
        a.engine.EdBmp.FixaCorFrenteA(0x777777);
        a.engine.EdFerra.FixaTipo(tfBrush);
        a.engine.EdFerra.Registros[krBrush].SubTipo = tfBrush01;
        a.engine.EdFerra.FixaLargura(5);
        const std::vector<uint32_t> antes = Pixels(a.area.Tela());
        QCoreApplication::processEvents();
        Pinturas p;
        a.area.viewport()->installEventFilter(&p);
        DragAreaMouse(a.area, {{13, 17}, {40, 29}, {71, 90}, {75, 91}});
        QCoreApplication::processEvents();
        a.area.viewport()->removeEventFilter(&p);
        const std::vector<uint32_t> partes = Pixels(a.area.Tela());
        ASSERT_NE(partes, antes) << "the stroke shows";
        EXPECT_NE(p.pintado.boundingRect(), a.area.viewport()->rect()) << "built and repainted in part";
        EXPECT_EQ(Tela(a.area), Pixels(a.area.Tela(), Visivel(a.area))) << "the screen shows the parts";
        // Another zoom and back: the image built whole.
        a.area.FixaFatorZoom(c.zoom == 1 ? 2 : 1);
        a.area.FixaFatorZoom(c.zoom);
        EXPECT_EQ(Pixels(a.area.Tela()), partes);
        // The undo puts back whole tiles, mapped without a margin: their edges too.
        a.area.Desfaz();
        const std::vector<uint32_t> desfeito = Pixels(a.area.Tela());
        EXPECT_EQ(desfeito, antes);
        a.area.FixaFatorZoom(c.zoom == 1 ? 2 : 1);
        a.area.FixaFatorZoom(c.zoom);
        EXPECT_EQ(Pixels(a.area.Tela()), desfeito);
    }
}

TEST(EdAreaParte, UndoAndRedoOfAMovedSelectionWriteBackOnlyWhereItWasAndWent)
{
    EditorSession s(256);
    TEditor& e = *s.editor;
    TCanvasScrollBox& area = *e.EdArea;
    area.FixaFatorZoom(1);
    e.FixaFerramenta(tfSelec);
    DragAreaMouse(area, {{40, 40}, {60, 60}, {80, 80}});
    ASSERT_TRUE(area.HasSelection());
    const TRect antes = area.RetanguloSelecao();
    const std::vector<uint8_t> texturaAntes = s.host.surfaces[4];
    const std::vector<uint32_t> telaAntes = Pixels(area.Tela());

    DragAreaMouse(area, {{60, 60}, {100, 100}, {160, 150}});
    const TRect depois = area.RetanguloSelecao();
    ASSERT_NE(depois, antes) << "the selection moved";
    const std::vector<uint8_t> texturaDepois = s.host.surfaces[4];
    const std::vector<uint32_t> telaDepois = Pixels(area.Tela());
    ASSERT_NE(texturaDepois, texturaAntes);

    const QRegion caixas = QRegion(antes.Left, antes.Top, antes.Right - antes.Left, antes.Bottom - antes.Top) +
                           QRegion(depois.Left, depois.Top, depois.Right - depois.Left, depois.Bottom - depois.Top);
    struct Passo {
        const char* nome;
        QAction* acao;
        TRect caixa;
        const std::vector<uint8_t>& textura;
        const std::vector<uint32_t>& tela;
    } passos[] = {{"undo", e.MnUndo, antes, texturaAntes, telaAntes},
                  {"redo", e.MnRedo, depois, texturaDepois, telaDepois}};
    for (const Passo& p : passos) {
        s.host.written.clear();
        p.acao->trigger();
        EXPECT_EQ(area.RetanguloSelecao(), p.caixa) << p.nome;
        EXPECT_EQ(s.host.surfaces[4], p.textura) << p.nome;
        EXPECT_EQ(Pixels(area.Tela()), p.tela) << p.nome;
        QRegion escrito;
        for (const auto& [n, r] : s.host.written)
            escrito += QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
        EXPECT_FALSE(escrito.isEmpty()) << p.nome;
        EXPECT_EQ(escrito - caixas, QRegion()) << p.nome << ": written only where the pixels were and went";
    }
}

}  // namespace
