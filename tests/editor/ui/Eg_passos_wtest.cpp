// Every mouse step of the drawing area undone and redone, as the user makes them: the
// painting tools' strokes over the edges of the undo ring's tiles and of the picture,
// then the steps that lift, paint on and set down a selection (whose changes to the
// drawing are not all written back when they are made). Each undo gives back the
// pictures, the selection and the texture the step before left, each redo those the
// step left.
#include "AreaFixture.h"
#include "AreaMouse.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// What a step leaves: the four planes, the selection and the texture.
struct Estado {
    Plane32 desenho, flutuante;
    Plane8 desenhoAlfa, flutuanteAlfa;
    std::optional<QRegion> selecao;
    std::vector<uint8_t> textura;

    explicit Estado(const Area& a)
    {
        const TGerenciaBitmaps& b = a.engine.EdBmp;
        desenho = b.BmpDesenho;
        desenhoAlfa = b.BmpDesenhoAlfa;
        flutuante = b.BmpFlutuante;
        flutuanteAlfa = b.BmpFlutuanteAlfa;
        selecao = a.engine.EdSelecao.RetornaRegiao();
        textura = a.surface;
    }
};

void Igual(const Estado& e, const Area& a, const std::string& onde)
{
    const Estado agora(a);
    EXPECT_TRUE(agora.desenho == e.desenho) << onde << ": the drawing";
    EXPECT_TRUE(agora.desenhoAlfa == e.desenhoAlfa) << onde << ": the drawing's alpha";
    EXPECT_TRUE(agora.flutuante == e.flutuante) << onde << ": the floating pixels";
    EXPECT_TRUE(agora.flutuanteAlfa == e.flutuanteAlfa) << onde << ": the floating alpha";
    EXPECT_EQ(agora.selecao, e.selecao) << onde << ": the selection";
    EXPECT_TRUE(agora.textura == e.textura) << onde << ": the texture";
}

// A picture of 300 x 200 (five by four tiles of the ring, the last ones cut), each pixel
// its own, in a view that shows all of it.
struct Passos {
    Area a{300, 200, {320, 220}, [](int32_t x, int32_t y, uint8_t* p) {
               p[0] = uint8_t(x * 7), p[1] = uint8_t(y * 5 + x), p[2] = uint8_t(x ^ y), p[3] = uint8_t(y * 3);
           }};
    std::vector<Estado> estados;

    Passos()
    {
        TGerenciaBitmaps& b = a.engine.EdBmp;
        b.FixaCorFrente(0x0000FF);
        b.FixaCorFrenteA(RGBA(200, 200, 200, 0));
        b.FixaCorFundo(0xFF0000);
        b.FixaCorFundoA(RGBA(30, 30, 30, 0));
        estados.emplace_back(a);
    }
    void Ferramenta(TFerramenta t, TFerramenta sub, int32_t largura)
    {
        TEdFerramentas& f = a.engine.EdFerra;
        f.FixaTipo(t);
        if (sub != tfNulo)
            f.FixaSubTipo(sub);
        f.FixaLargura(largura);
    }
    // A step, and what it left.
    void Passo(const std::function<void(Area&)>& faz)
    {
        const int32_t antes = a.engine.EdUndo.Atual();
        faz(a);
        ASSERT_EQ(a.engine.EdUndo.Atual(), antes + 1) << "the step was kept for Undo";
        estados.emplace_back(a);
    }
    // Every step undone, then redone, through the area's Undo and Redo.
    void DesfazERefaz(const std::string& nome)
    {
        for (size_t i = estados.size() - 1; i > 0; --i) {
            a.area.Desfaz();
            Igual(estados[i - 1], a, nome + ", undone to step " + std::to_string(i - 1));
        }
        for (size_t i = 1; i < estados.size(); ++i) {
            a.area.Refaz();
            Igual(estados[i], a, nome + ", redone to step " + std::to_string(i));
        }
    }
};

TEST(EdPassos, EveryPaintingToolsStrokesUndoAndRedoExactly)
{
    struct Caso {
        const char* nome;
        TFerramenta tipo, sub;
        int32_t largura;
    };
    const Caso casos[] = {
        {"pencil", tfPencil, tfNulo, 1},
        {"wide pencil", tfPencil, tfNulo, 9},
        {"brush", tfBrush, tfBrush01, 14},
        {"square brush", tfBrush, tfBrush02, 5},
        {"spray", tfSpray, tfNulo, 20},
        {"eraser", tfEraser, tfEraser, 12},
        {"line", tfLine, tfLine, 3},
        {"arc", tfLine, tfArc, 2},
        {"rectangle with border", tfRect, tfRectFB, 4},
        {"filled ellipse", tfEllipse, tfEllipseF, 1},
        {"round rectangle", tfRound, tfRound, 6},
        {"linear gradient", tfGrad, tfGrad, 1},
        {"rectangular gradient", tfGrad, tfGradRect, 1},
        {"elliptical gradient", tfGrad, tfGradEllipse, 1},
        {"fill", tfFill, tfNulo, 40},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Passos p;
        p.Ferramenta(c.tipo, c.sub, c.largura);
        // Across tile edges, out over the picture's edge, and a click at a corner; with
        // either button.
        p.Passo([](Area& a) { DragAreaMouse(a.area, {{60, 60}, {70, 66}, {130, 128}, {200, 130}}, Qt::LeftButton); });
        p.Passo([](Area& a) { DragAreaMouse(a.area, {{250, 190}, {290, 170}, {310, 205}}, Qt::RightButton); });
        p.Passo([](Area& a) { DragAreaMouse(a.area, {{0, 0}, {0, 0}}, Qt::LeftButton); });
        if (c.tipo == tfEraser) {
            // The replace and the replace of every pixel of the foreground colour.
            p.Ferramenta(tfEraser, tfEraserSelec, 16);
            p.Passo([](Area& a) { DragAreaMouse(a.area, {{100, 20}, {140, 80}}, Qt::LeftButton); });
            p.Ferramenta(tfEraser, tfEraserAll, 16);
            p.Passo([](Area& a) { a.area.ExecuteFinalizaApagar(); });
        }
        p.DesfazERefaz(c.nome);
    }
}

// A lift paints the drawing under the selection without writing it back, a click sets the
// floating pixels down (the composed image over the drawing), a painting tool paints the
// floating pixels; each step before and after them painted the drawing itself.
TEST(EdPassos, StepsThatLiftPaintAndSetDownASelectionUndoAndRedoExactly)
{
    for (bool flutuante : {false, true}) {
        SCOPED_TRACE(flutuante ? "Make Float on" : "Make Float off");
        Passos p;
        p.a.area.TornarFlutuante = flutuante;
        p.Ferramenta(tfPencil, tfNulo, 5);
        p.Passo([](Area& a) { DragAreaMouse(a.area, {{10, 100}, {290, 110}}, Qt::LeftButton); });
        p.Ferramenta(tfSelec, tfNulo, 1);
        p.Passo([](Area& a) { DragAreaMouse(a.area, {{50, 40}, {120, 90}, {170, 150}}, Qt::LeftButton); });
        ASSERT_TRUE(p.a.area.HasSelection());
        p.Ferramenta(tfBrush, tfBrush01, 10);
        p.Passo([](Area& a) { DragAreaMouse(a.area, {{60, 50}, {160, 140}}, Qt::LeftButton); });
        p.Ferramenta(tfSelec, tfNulo, 1);
        p.Passo([](Area& a) { DragAreaMouse(a.area, {{250, 20}, {250, 20}}, Qt::LeftButton); });
        ASSERT_FALSE(p.a.area.HasSelection());
        p.Ferramenta(tfPencil, tfNulo, 3);
        p.Passo([](Area& a) { DragAreaMouse(a.area, {{100, 60}, {110, 190}}, Qt::LeftButton); });
        p.DesfazERefaz("selection");
    }
}

}  // namespace
