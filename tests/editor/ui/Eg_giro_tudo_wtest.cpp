// The rotate panel's Apply with nothing selected, as the user makes it, held against the
// same turn made after Select All from the menu: pictures of either shape (a wide one
// turns into a tall selection whose ends lie off the picture), Make Float on and off, each
// channel edited alone or both, every quarter and a sampled angle. After the turn, each
// undo and redo, and Select None, both editors hold the same drawing, floating pixels,
// stretch source and selection, and the host the same texture, written back in the same
// pieces. A turn that cannot be made leaves the whole picture lifted as Select All does.
#include "FakeTextureHost.h"
#include "editor/engine/EditorEngine.h"
#include "editor/ui/Eg_area.h"
#include "editor/ui/Eg_tela.h"
#include "support/MessageRecorder.h"

#include <QAction>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Builds one editor on texture 4 of the given size. Each toggle is set by firing its menu action
// only when the current state differs, so every case starts from the same settings whatever the
// defaults are.
struct Editor {
    TEditorConfig config = DefaultEditorConfig();
    FakeTextureHost host;
    TNomesTextura names{{"wing.bmp"}};
    TIndicesTextura numbers{{4}};
    std::unique_ptr<TEditor> editor;

    Editor(int32_t w, int32_t h, bool flutuante, bool rgb, bool alfa)
    {
        host.Add(4, w, h);
        // Colour and alpha that differ from pixel to pixel.
        std::vector<uint8_t>& s = host.surfaces[4];
        // The fill wraps modulo 256. Pixel 100, for example, gets byte 1 = 305 % 256 = 49 and byte
        // 3 = 701 % 256 = 189, so a pixel moved to the wrong place shows up in the compared
        // buffers.
        for (size_t i = 0; i < s.size() / 4; ++i) {
            s[i * 4 + 1] = uint8_t(i * 3 + 5);
            s[i * 4 + 3] = uint8_t(i * 7 + 1);
        }
        editor = std::make_unique<TEditor>();
        editor->Config = &config;
        host.Bind(*editor);
        editor->show();
        const Result r = editor->EditarSuperficie(1, w, h, tvCimaEsquerda, false, &names, &numbers);
        EXPECT_TRUE(r.ok) << r.error;
        // Firing an action flips its state, which is why each one is compared with the wanted
        // value first.
        if (editor->EdArea->TornarFlutuante != flutuante)
            editor->MnMakeFloat->trigger();
        if (editor->EdArea->EditarRGB() != rgb)
            editor->MnRGB->trigger();
        if (editor->EdArea->EditarAlfa() != alfa)
            editor->MnAlpha->trigger();
        editor->FixaFerramenta(tfSelec);
        // The load's own write-backs are dropped, so the write-back lists compared later hold only
        // what the turn and the following steps wrote.
        host.written.clear();
    }
    // Sets the angle and the direction radio, then clicks Apply. It makes no selection itself, so
    // the caller decides whether anything is selected beforehand.
    void Aplica(int graus, bool horario)
    {
        editor->SeAngulo->setValue(graus);
        (horario ? editor->RbDireita : editor->RbEsquerda)->setChecked(true);
        editor->BtAplicar->click();
    }
    const TGerenciaBitmaps& B() const { return editor->Motor()->EdBmp; }
};

// Compares both editors' drawing, floating, alpha and stretch buffers, selection region and
// rectangle, Undo and Redo enablement, the host texture and the ordered write-back pieces. It then
// empties both write-back lists so the next call compares only the writes made since this one.
void Iguais(Editor& a, Editor& b, const std::string& onde)
{
    const TGerenciaBitmaps &x = a.B(), &y = b.B();
    EXPECT_TRUE(x.BmpDesenho == y.BmpDesenho) << onde << ": the drawing";
    EXPECT_TRUE(x.BmpDesenhoAlfa == y.BmpDesenhoAlfa) << onde << ": the drawing's alpha";
    EXPECT_TRUE(x.BmpFlutuante == y.BmpFlutuante) << onde << ": the floating pixels";
    EXPECT_TRUE(x.BmpFlutuanteAlfa == y.BmpFlutuanteAlfa) << onde << ": the floating alpha";
    EXPECT_TRUE(x.BmpEsticar == y.BmpEsticar && x.BmpEsticarAlfa == y.BmpEsticarAlfa) << onde << ": the stretch source";
    EXPECT_EQ(a.editor->Motor()->EdSelecao.RetornaRegiao(), b.editor->Motor()->EdSelecao.RetornaRegiao())
        << onde << ": the selection";
    EXPECT_EQ(a.editor->EdArea->HasSelection(), b.editor->EdArea->HasSelection()) << onde;
    EXPECT_EQ(a.editor->EdArea->RetanguloSelecao(), b.editor->EdArea->RetanguloSelecao()) << onde;
    EXPECT_EQ(a.editor->MnUndo->isEnabled(), b.editor->MnUndo->isEnabled()) << onde;
    EXPECT_EQ(a.editor->MnRedo->isEnabled(), b.editor->MnRedo->isEnabled()) << onde;
    EXPECT_TRUE(a.host.surfaces[4] == b.host.surfaces[4]) << onde << ": the texture";
    EXPECT_EQ(a.host.written, b.host.written) << onde << ": the write-backs";
    a.host.written.clear();
    b.host.written.clear();
}

TEST(EdGiroTudo, ApplyWithNothingSelectedIsSelectAllThenTheTurn)
{
    struct Forma {
        int32_t w, h;
    };
    struct Canais {
        const char* nome;
        bool rgb, alfa;
    };
    struct Angulo {
        int graus;
        bool horario;
    };
    // Runs 3 shapes × 2 Make Float settings × 3 channel sets × 4 angles, which is 72 cases, each
    // with two fresh editors.
    for (const Forma f : {Forma{96, 64}, Forma{64, 64}, Forma{37, 71}})
        for (bool flutuante : {false, true})
            for (const Canais c : {Canais{"both channels", true, true}, Canais{"colour only", true, false},
                                   Canais{"alpha only", false, true}})
                for (const Angulo g : {Angulo{90, true}, Angulo{90, false}, Angulo{180, true}, Angulo{30, true}}) {
                    const std::string nome = std::to_string(f.w) + " x " + std::to_string(f.h) +
                                             (flutuante ? ", Make Float" : "") + ", " + c.nome + ", " +
                                             std::to_string(g.graus) + (g.horario ? " clockwise" : " counter");
                    SCOPED_TRACE(nome);
                    // Editor a turns with nothing selected, while editor b runs Select All from
                    // the menu before the same turn.
                    Editor a(f.w, f.h, flutuante, c.rgb, c.alfa), b(f.w, f.h, flutuante, c.rgb, c.alfa);
                    a.Aplica(g.graus, g.horario);
                    b.editor->MnSelectAll->trigger();
                    b.Aplica(g.graus, g.horario);
                    // A hard assert, because the comparisons that follow assume the turn left
                    // something lifted.
                    ASSERT_TRUE(a.editor->EdArea->HasSelection());
                    Iguais(a, b, "turned");
                    // Each step is fired through a pointer to the same action member on both
                    // editors. The action's text labels any failure, and both undos are needed to
                    // take the selection back out along with the turn.
                    for (QAction* TEditor::*passo : {&TEditor::MnUndo, &TEditor::MnUndo, &TEditor::MnRedo,
                                                     &TEditor::MnRedo, &TEditor::MnSelectNone}) {
                        (a.editor.get()->*passo)->trigger();
                        (b.editor.get()->*passo)->trigger();
                        Iguais(a, b, (a.editor.get()->*passo)->text().toStdString());
                    }
                }
}

TEST(EdGiroTudo, ATurnThatCannotBeMadeLeavesThePictureLiftedAsSelectAllDoes)
{
    // Records each message box raised during the loop instead of showing it, so the failure text
    // can be checked below.
    MessageRecorder caixas;
    for (bool flutuante : {false, true})
        for (int graus : {90, 45}) {
            SCOPED_TRACE(std::string(flutuante ? "Make Float, " : "") + std::to_string(graus));
            Editor a(48, 40, flutuante, true, true), b(48, 40, flutuante, true, true);
            for (Editor* e : {&a, &b})
                e->editor->Motor()->EdImagem.MaxPixelsTrabalho = 1000;
            a.Aplica(graus, true);
            b.editor->MnSelectAll->trigger();
            b.Aplica(graus, true);
            // One box per editor, a's first. Equal texts show both paths report the refusal the
            // same way, and clearing the list keeps the count right for the next case.
            ASSERT_EQ(caixas.boxes.size(), 2u);
            EXPECT_NE(caixas.boxes[0].request.text.find(TEdImagem::kMensagemSemMemoria), std::string::npos);
            EXPECT_EQ(caixas.boxes[0].request.text, caixas.boxes[1].request.text);
            caixas.boxes.clear();
            ASSERT_TRUE(a.editor->EdArea->HasSelection());
            Iguais(a, b, "not turned");
            // After the refused turn only the Select All step is expected to be on the undo stack,
            // so a single undo and redo are replayed before dropping the selection.
            for (QAction* TEditor::*passo : {&TEditor::MnUndo, &TEditor::MnRedo, &TEditor::MnSelectNone}) {
                (a.editor.get()->*passo)->trigger();
                (b.editor.get()->*passo)->trigger();
                Iguais(a, b, (a.editor.get()->*passo)->text().toStdString());
            }
        }
}

}  // namespace
