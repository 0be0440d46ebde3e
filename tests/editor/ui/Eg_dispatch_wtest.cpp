// The drawing area's dispatch: cursors and steps by tool, sub-tool, mode and zone; the
// order of the points around each step, the Shift rule, presses during a press, and the
// zoom tool's click and box.

#include "AreaFixture.h"
#include "AreaMouse.h"

#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {

void Move(TCanvasScrollBox& a, QPoint p, Qt::MouseButtons held, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    a.AreaMouseMove(held, m, p.x(), p.y());
}

TEST(EdDispatch, CursorAndStepsByToolModeAndZone)
{
    // At zoom 1 image and drawing coordinates agree; the selection, where a row has one, is
    // (10, 10) to (40, 30), with its handles when the sub-tool is 2.
    struct Caso {
        TFerramenta tool;
        int32_t subTipo;  // 0: no selection; else the selection tools' sub-tool, with one
        TSelecao modo;
        QPoint at;
        int32_t cursor;
        TPassos passos;
    };
    using P = TPassos;
    const Caso casos[] = {
        {tfNulo, 0, tsIgual, {5, 5}, kCursorSemFerramenta, P::Nenhum},
        {tfSelec, 0, tsIgual, {5, 5}, 4, P::Selecionar},
        {tfSelecPoly, 0, tsIgual, {5, 5}, 4, P::SelecionarPoly},
        {tfSelecVarinha, 0, tsIgual, {5, 5}, 4, P::SelecionarVarinha},
        {tfZoom, 0, tsIgual, {5, 5}, 20, P::SelecionarZoom},
        {tfLine, 0, tsIgual, {5, 5}, 1, P::Desenhar},
        {tfPencil, 0, tsIgual, {5, 5}, 2, P::DesenharLapis},
        {tfBrush, 0, tsIgual, {5, 5}, 1, P::DesenharLapis},
        {tfSpray, 0, tsIgual, {5, 5}, 9, P::DesenharLapis},
        {tfEraser, 0, tsIgual, {5, 5}, 1, P::Apagar},
        {tfFill, 0, tsIgual, {5, 5}, 8, P::Preenchimento},
        {tfGrad, 0, tsIgual, {5, 5}, 1, P::Gradiente},
        {tfEyed, 0, tsIgual, {5, 5}, 3, P::PescarCor},
        {tfEllipse, 0, tsIgual, {5, 5}, 1, P::Desenhar},
        {tfRect, 0, tsIgual, {5, 5}, 1, P::Desenhar},
        {tfRound, 0, tsIgual, {5, 5}, 1, P::Desenhar},
        {tfText, 0, tsIgual, {5, 5}, 22, P::Texto},
        // A painting tool over a selection keeps its cursor and steps.
        {tfPencil, 1, tsIgual, {20, 20}, 2, P::DesenharLapis},
        // Plain sub-tool: inside moves, outside starts a new selection.
        {tfSelec, 1, tsIgual, {20, 20}, 10, P::Arrastar},
        {tfSelecVarinha, 1, tsIgual, {20, 20}, 10, P::Arrastar},
        {tfSelecPoly, 1, tsIgual, {50, 5}, 4, P::SelecionarPoly},
        // The combining modes show their cursor and never move.
        {tfSelec, 1, tsMais, {20, 20}, 5, P::Selecionar},
        {tfSelec, 1, tsMenos, {20, 20}, 6, P::Selecionar},
        {tfSelecPoly, 1, tsInterseccao, {20, 20}, 7, P::SelecionarPoly},
        // Resize: the handles stretch, outside nothing happens.
        {tfSelec, 2, tsIgual, {10, 10}, 11, P::Esticar},
        {tfSelec, 2, tsIgual, {25, 10}, 12, P::Esticar},
        {tfSelecVarinha, 2, tsIgual, {40, 10}, 13, P::Esticar},
        {tfSelec, 2, tsIgual, {45, 20}, 14, P::Esticar},
        {tfSelecPoly, 2, tsIgual, {40, 30}, 11, P::Esticar},
        {tfSelec, 2, tsIgual, {5, 20}, 14, P::Esticar},
        {tfSelec, 2, tsIgual, {20, 20}, 10, P::Arrastar},
        {tfSelec, 2, tsIgual, {55, 45}, 4, P::Nenhum},
        {tfSelecVarinha, 2, tsIgual, {55, 45}, 4, P::Nenhum},
        // Rotate: inside moves, elsewhere the tool's own steps (the mode is not looked at).
        {tfSelec, 3, tsMais, {20, 20}, 10, P::Arrastar},
        {tfSelecVarinha, 3, tsIgual, {55, 45}, 4, P::SelecionarVarinha},
    };
    for (const Caso& c : casos) {
        Area a(64, 48, {64, 48});
        if (c.subTipo > 0) {
            a.area.AssinalaSelecao(QRegion(10, 10, 30, 20));
            a.area.FixaSubTipoSelec(c.subTipo);
            a.engine.EdSelecao.FixaTipoSelecao(c.modo);
        }
        a.engine.EdFerra.FixaTipo(c.tool);
        SendAreaMouse(a.area, QEvent::MouseMove, c.at, Qt::NoButton, Qt::NoButton);
        const std::string at = std::to_string(int(c.tool)) + " sub " + std::to_string(c.subTipo) + " at " +
                               std::to_string(c.at.x()) + "," + std::to_string(c.at.y());
        EXPECT_EQ(a.area.Cursor.Numero, c.cursor) << at;
        EXPECT_EQ(a.area.Steps.Tipo, c.passos) << at;
    }
}

TEST(EdDispatch, TheCursorShowsAtOnceAndAHandleSetsTheStretchDirection)
{
    Area a(64, 48, {64, 48});
    a.area.AssinalaSelecao(QRegion(10, 10, 30, 20));
    a.area.FixaSubTipoSelec(2);
    a.engine.EdFerra.FixaTipo(tfSelec);
    struct Alca {
        QPoint at;
        Qt::CursorShape shape;
        TEsticar esticar;
    };
    for (const Alca& h : {Alca{{10, 10}, Qt::SizeFDiagCursor, teSuperiorEsquerda},
                          Alca{{25, 30}, Qt::SizeVerCursor, teInferiorCentro},
                          Alca{{10, 30}, Qt::SizeBDiagCursor, teInferiorEsquerda},
                          Alca{{45, 20}, Qt::SizeHorCursor, teCentroDireita}}) {
        SendAreaMouse(a.area, QEvent::MouseMove, h.at, Qt::NoButton, Qt::NoButton);
        EXPECT_EQ(a.area.viewport()->cursor().shape(), h.shape) << h.at.x() << "," << h.at.y();
        EXPECT_EQ(a.area.Flutuante().TipoEsticar, h.esticar) << h.at.x() << "," << h.at.y();
    }
    // Outside, the direction of the last handle stays.
    SendAreaMouse(a.area, QEvent::MouseMove, {55, 45}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(a.area.Cursor.Numero, 4);
    EXPECT_EQ(a.area.viewport()->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(a.area.Flutuante().TipoEsticar, teCentroDireita);
    // Pressed inside the selection the hand closes.
    SendAreaMouse(a.area, QEvent::MouseMove, {20, 20}, Qt::NoButton, Qt::NoButton);
    SendAreaMouse(a.area, QEvent::MouseButtonPress, {20, 20}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(a.area.Cursor.Numero, 21);
    EXPECT_EQ(a.area.viewport()->cursor().shape(), Qt::ClosedHandCursor);
    SendAreaMouse(a.area, QEvent::MouseButtonRelease, {20, 20}, Qt::LeftButton, Qt::NoButton);
}

TEST(EdDispatch, ShiftSnapsLinesAndShapesOnly)
{
    // The press at (20, 20); Shift held on the move.
    struct Caso {
        TFerramenta tool;
        QPoint to;
        TPoint final;
    };
    const Caso casos[] = {
        {tfLine, {30, 24}, {24, 24}},   // (0, 0) to (10, 4) gives (4, 4)
        {tfLine, {10, 24}, {16, 24}},   // (0, 0) to (-10, 4) gives (-4, 4)
        {tfRect, {23, 10}, {23, 17}},   // the smaller distance is 3: a square
        {tfEllipse, {14, 30}, {14, 26}},
        {tfPencil, {30, 24}, {30, 24}}, // a stroke is not snapped
        {tfSelec, {30, 24}, {30, 24}},  // nor a selection band
    };
    for (const Caso& c : casos) {
        Area a(64, 48, {64, 48});
        a.engine.EdFerra.FixaTipo(c.tool);
        Move(a.area, {20, 20}, Qt::NoButton);
        a.area.AreaMouseDown(Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier, 20, 20, false);
        // The bands' steps see the point of the move before, so move twice.
        Move(a.area, c.to, Qt::LeftButton, Qt::ShiftModifier);
        Move(a.area, c.to, Qt::LeftButton, Qt::ShiftModifier);
        EXPECT_EQ(a.area.PontoFinal, c.final) << int(c.tool) << " to " << c.to.x() << "," << c.to.y();
        // Without Shift the pointer is taken as it is.
        Move(a.area, c.to, Qt::LeftButton);
        EXPECT_EQ(a.area.PontoFinal, (TPoint{c.to.x(), c.to.y()}));
        a.area.AreaMouseUp(Qt::LeftButton, Qt::NoButton, Qt::NoModifier, 0, 0);
    }
}

TEST(EdDispatch, APressDuringAPressOnlyUpdatesTheFlags)
{
    Area a(64, 48, {64, 48});
    a.engine.EdFerra.FixaTipo(tfSelec);
    Move(a.area, {10, 10}, Qt::NoButton);
    a.area.AreaMouseDown(Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, 10, 10, false);
    Move(a.area, {20, 15}, Qt::LeftButton);
    // The right button joins: no second press step, no right-click drop, no new start.
    a.area.AreaMouseDown(Qt::RightButton, Qt::LeftButton | Qt::RightButton, Qt::ShiftModifier, 30, 30, false);
    EXPECT_TRUE(a.area.Botoes.BotaoDireito);
    EXPECT_TRUE(a.area.Botoes.BotaoEsquerdo);
    EXPECT_TRUE(a.area.Botoes.TeclaShift);
    EXPECT_TRUE(a.area.Ocupado);
    EXPECT_TRUE(a.area.Estado.SelecionandoRetangulo);
    EXPECT_EQ(a.area.PontoInicial, (TPoint{10, 10}));
    // While the right button is held the band stands still.
    Move(a.area, {25, 25}, Qt::LeftButton | Qt::RightButton);
    // Releasing one of two buttons ends nothing.
    a.area.AreaMouseUp(Qt::RightButton, Qt::LeftButton, Qt::NoModifier, 30, 30);
    EXPECT_TRUE(a.area.Ocupado);
    EXPECT_FALSE(a.area.Botoes.BotaoDireito);
    EXPECT_EQ(a.area.Botoes.UltimoBotao, Qt::RightButton);
    // The release does not take its own position: the selection is the band as last drawn.
    a.area.AreaMouseUp(Qt::LeftButton, Qt::NoButton, Qt::NoModifier, 50, 40);
    EXPECT_FALSE(a.area.Ocupado);
    EXPECT_EQ(a.area.Botoes.UltimoBotao, Qt::LeftButton);
    EXPECT_EQ(a.area.PontoFinal, (TPoint{25, 25}));
    EXPECT_EQ(a.area.RetanguloSelecao(), (TRect{10, 10, 20, 15}));
}

TEST(EdDispatch, ZoomClickAndBox)
{
    // A drawing of 400 x 300 in a client area of 800 x 600: at step 1 image and drawing
    // coordinates agree.
    struct Caso {
        int32_t passo;
        Qt::MouseButton button;
        QPoint de, ate;
        int32_t esperado;
    };
    const Caso casos[] = {
        {1, Qt::LeftButton, {50, 50}, {50, 50}, 2},
        {1, Qt::RightButton, {50, 50}, {50, 50}, 0},
        {15, Qt::LeftButton, {20, 20}, {20, 20}, 15},
        {-8, Qt::RightButton, {10, 10}, {10, 10}, -8},
        // 100 x 50: fx = 8, G = 7, and the step the click reached (2) is added.
        {1, Qt::LeftButton, {10, 10}, {110, 60}, 9},
        {1, Qt::LeftButton, {110, 60}, {10, 10}, 9},
        // 50 x 100: fy = 6, G = 5, plus 2.
        {1, Qt::LeftButton, {10, 10}, {60, 110}, 7},
        // The right button's box goes to step 1.
        {1, Qt::RightButton, {10, 10}, {110, 60}, 1},
        // A box too big for another step leaves the click's step.
        {1, Qt::LeftButton, {0, 0}, {399, 299}, 2},
    };
    for (const Caso& c : casos) {
        Area a(400, 300, {800, 600});
        a.area.FixaFatorZoom(c.passo);
        a.engine.EdFerra.FixaTipo(tfZoom);
        // Steps other than 1 lay the image out differently: press at the image point that
        // shows the drawing point.
        const ViewLayout& v = a.area.Vista();
        auto img = [&](QPoint p) {
            if (v.FatorZoom >= 1)
                return QPoint((p.x() - v.PosicaoDesenho.X) * v.FatorZoom, (p.y() - v.PosicaoDesenho.Y) * v.FatorZoom);
            return QPoint(int(p.x() * v.Escala), int(p.y() * v.Escala));
        };
        const Qt::MouseButtons held(c.button);
        SendAreaMouse(a.area, QEvent::MouseMove, img(c.de), Qt::NoButton, Qt::NoButton);
        SendAreaMouse(a.area, QEvent::MouseButtonPress, img(c.de), c.button, held);
        SendAreaMouse(a.area, QEvent::MouseMove, img(c.ate), Qt::NoButton, held);
        SendAreaMouse(a.area, QEvent::MouseMove, img(c.ate), Qt::NoButton, held);
        SendAreaMouse(a.area, QEvent::MouseButtonRelease, img(c.ate), c.button, Qt::NoButton);
        EXPECT_EQ(a.area.FatorZoom(), c.esperado) << c.passo << " " << c.de.x() << "," << c.ate.x();
        if (c.esperado == 9) {
            EXPECT_EQ(v.PosicaoDesenho, (TPoint{10, 10}));  // the box's corner at the top-left
        }
        EXPECT_FALSE(a.area.Ocupado);
        EXPECT_FALSE(a.engine.EdSelecao.RegiaoZoom.has_value());
    }
}

}  // namespace
