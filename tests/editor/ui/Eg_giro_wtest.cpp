// Quarter turns from the rotate panel, as the user makes them: the whole picture (no
// selection: Apply selects it) or a dragged selection, turned, then dropped with
// Select > None, checked in the texture the host holds. The quarter turns' own path is
// held against the same steps turned by the general rotation in a second editor.
#include "AreaMouse.h"
#include "FakeTextureHost.h"
#include "editor/engine/EditorEngine.h"
#include "editor/ui/Eg_area.h"
#include "editor/ui/Eg_tela.h"

#include <QAction>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Giro {
    TEditorConfig config = DefaultEditorConfig();
    FakeTextureHost host;
    TNomesTextura names{{"wing.bmp"}};
    TIndicesTextura numbers{{4}};
    std::unique_ptr<TEditor> editor;

    Giro(int32_t w, int32_t h, bool soAmostragem, bool corVaria = false)
    {
        host.Add(4, w, h);
        // An alpha that differs from pixel to pixel, so that a misplaced alpha shows (and
        // the colour too when asked).
        std::vector<uint8_t>& s = host.surfaces[4];
        for (size_t i = 0; i < s.size() / 4; ++i) {
            s[i * 4 + 3] = uint8_t(i * 7 + 1);
            if (corVaria)
                s[i * 4 + 1] = uint8_t(i * 3 + 5);
        }
        editor = std::make_unique<TEditor>();
        editor->Config = &config;
        host.Bind(*editor);
        editor->show();
        const Result r = editor->EditarSuperficie(1, w, h, tvCimaEsquerda, false, &names, &numbers);
        EXPECT_TRUE(r.ok) << r.error;
        editor->Motor()->EdImagem.SoAmostragem = soAmostragem;
    }
    // The rotate panel at `graus`, clockwise or not, and its Apply; then Select > None.
    void Gira(int graus, bool horario)
    {
        editor->SeAngulo->setValue(graus);
        (horario ? editor->RbDireita : editor->RbEsquerda)->setChecked(true);
        editor->BtAplicar->click();
        ASSERT_TRUE(editor->EdArea->HasSelection());
        editor->MnSelectNone->trigger();
        ASSERT_FALSE(editor->EdArea->HasSelection());
    }
    const std::vector<uint8_t>& Textura() { return host.surfaces[4]; }
};

TEST(EdGiro, QuarterTurnsOfThePictureAndOfASelectionGiveTheGeneralRotationsTexture)
{
    struct Caso {
        const char* nome;
        int32_t w, h;
        std::optional<std::pair<QPoint, QPoint>> selecao;  // a drag with the selection tool
    };
    const std::vector<Caso> casos = {
        {"odd, wide", 37, 21, std::nullopt},   {"odd, tall", 21, 37, std::nullopt},
        {"one row", 23, 1, std::nullopt},      {"one column", 1, 23, std::nullopt},
        {"square, over tiles", 130, 130, std::nullopt},
        {"large enough to be turned in parts", 776, 712, std::nullopt},
        {"a dragged selection", 70, 50, std::pair{QPoint(5, 7), QPoint(42, 30)}},
    };
    for (const Caso& c : casos)
        for (auto [graus, horario] : {std::pair{90, true}, {90, false}, {180, true}, {270, true}}) {
            SCOPED_TRACE(std::string(c.nome) + ", " + std::to_string(graus) + (horario ? " clockwise" : " counter"));
            Giro quartos(c.w, c.h, false), geral(c.w, c.h, true);
            const std::vector<uint8_t> antes = quartos.Textura();
            for (Giro* g : {&quartos, &geral}) {
                if (c.selecao) {
                    g->editor->FixaFerramenta(tfSelec);
                    DragAreaMouse(*g->editor->EdArea,
                                  {c.selecao->first, (c.selecao->first + c.selecao->second) / 2, c.selecao->second});
                }
                g->Gira(graus, horario);
            }
            EXPECT_EQ(quartos.Textura(), geral.Textura());
            // A line turned a quarter keeps only its middle pixel on the picture.
            if ((c.w > 1 && c.h > 1) || graus == 180) {
                EXPECT_NE(quartos.Textura(), antes);
            }
        }
}

TEST(EdGiro, AQuarterTurnOfASquarePictureTurnsEveryPixelAndItsAlpha)
{
    constexpr int32_t n = 67;
    Giro g(n, n, false);
    const std::vector<uint8_t> antes = g.Textura();
    g.Gira(90, true);
    // Clockwise: the top row becomes the right column, top to bottom.
    int errados = 0;
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x)
            for (int k = 0; k < 4; ++k)
                errados += g.Textura()[(size_t(y) * n + size_t(x)) * 4 + size_t(k)] !=
                           antes[(size_t(n - 1 - x) * n + size_t(y)) * 4 + size_t(k)];
    EXPECT_EQ(errados, 0);
    // Three more turns give the picture back.
    for (int i = 0; i < 3; ++i)
        g.Gira(90, true);
    EXPECT_EQ(g.Textura(), antes);
}

// The whole picture's turn is two steps (Select All, the turn), each undone and redone on
// its own, with Make Float on (the lifted pixels stay in the drawing) and off (the drawing
// under them takes the background). The ring keeps the lifted pixels as the drawing's tiles
// they came from: beside the load's picture it holds the turned pair, and with Make Float
// off the drawing under the lift.
TEST(EdGiro, TheWholePictureTurnUndoesAndRedoesStepByStepAndKeepsNoCopyOfTheLift)
{
    constexpr int32_t w = 200, h = 136;
    for (bool flutuante : {true, false}) {
        SCOPED_TRACE(flutuante ? "Make Float on" : "Make Float off");
        Giro g(w, h, false, true);
        if (g.editor->EdArea->TornarFlutuante != flutuante)
            g.editor->MnMakeFloat->trigger();
        ASSERT_EQ(g.editor->EdArea->TornarFlutuante, flutuante);
        const std::vector<uint8_t> antes = g.Textura();
        const size_t carregado = g.editor->Motor()->EdUndo.BytesGuardados();
        g.editor->SeAngulo->setValue(90);
        g.editor->RbDireita->setChecked(true);
        g.editor->BtAplicar->click();
        ASSERT_TRUE(g.editor->EdArea->HasSelection());
        // The outline shows around the turned picture.
        const Region& contorno = g.editor->Motor()->EdSelecao.RegiaoFormatada;
        ASSERT_TRUE(contorno);
        EXPECT_FALSE(contorno->isEmpty());
        const std::vector<uint8_t> girada = g.Textura();
        ASSERT_NE(girada, antes);
        EXPECT_EQ(g.editor->Motor()->EdUndo.BytesGuardados(), (flutuante ? 2 : 3) * carregado);
        g.editor->MnUndo->trigger();  // the turn
        EXPECT_TRUE(g.editor->EdArea->HasSelection());
        EXPECT_EQ(g.Textura(), antes);
        g.editor->MnUndo->trigger();  // Select All
        EXPECT_FALSE(g.editor->EdArea->HasSelection());
        EXPECT_EQ(g.Textura(), antes);
        g.editor->MnRedo->trigger();
        EXPECT_TRUE(g.editor->EdArea->HasSelection());
        EXPECT_EQ(g.Textura(), antes);
        g.editor->MnRedo->trigger();
        EXPECT_EQ(g.Textura(), girada);
        g.editor->MnSelectNone->trigger();
        EXPECT_EQ(g.Textura(), girada);
        // Undone to the lift and set down, the drawing is the loaded picture again.
        g.editor->MnUndo->trigger();
        g.editor->MnUndo->trigger();
        g.editor->MnSelectNone->trigger();
        EXPECT_EQ(g.Textura(), antes);
    }
}

}  // namespace
