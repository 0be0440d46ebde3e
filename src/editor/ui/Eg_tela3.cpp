// The editor window's side of outside editing: the window is never shown; the drawing
// area's bridge writes the picture out, watches it and takes it back.

#include "editor/ui/Eg_tela.h"

#include "controls/Messages.h"
#include "editor/engine/EditorEngine.h"
#include "editor/ui/Eg_area.h"
#include "editor/ui/Eg_editor3.h"

namespace {

// A program that ends this soon without touching the picture most likely handed the file
// to an editor that was already running, which keeps it open.
constexpr qint64 kFimPrecoce = 2000;

}  // namespace

bool TEditor::Editor3EmEdicao() const { return Ponte3 && Ponte3->Preparado; }

void TEditor::ShowEditor3(bool editarRGB)
{
    if (!Ponte3) {
        Ponte3 = new TPonteEditor3(*EdArea, this);
        QObject::connect(&Ponte3->Timer, &QTimer::timeout, this, [this] { VerificaEditor3ExeAtivo(); });
        Ponte3->AoDesativar = [this] { CloseEditor3(); };
        Ponte3->Janela->OnFinish = [this] { FinalizaEditor3(); };
    }
    Editor3ExeErro = 0;
    EdArea->FixaMotor(nullptr, nullptr);
    motor_ = std::make_unique<EditorEngine>();
    EdArea->FixaMotor(motor_.get(), nullptr);
    EdArea->SetEditarAlfa(!editarRGB);
    EdArea->SetEditarRGB(editarRGB);
    EdArea->IniciaVariaveis();
    Ponte3->Preparado = true;
}

bool TEditor::EditarSuperficieEditor3(uint8_t n, int32_t largura, int32_t altura, TVisualizacao pos,
                                      bool semTransferencia, const TNomesTextura* nomes,
                                      const TIndicesTextura* indices, const std::string& programa)
{
    if (!Editor3EmEdicao() || !motor_)
        return false;
    if (!EditarSuperficie(n, largura, altura, pos, semTransferencia, nomes, indices))
        return false;
    // The window's own channels and menus were set for built-in editing; only the
    // channel chosen for the outside editor is exchanged.
    const bool rgb = EdArea->EditarRGB();
    EdArea->SetEditarAlfa(!rgb);
    if (!programa.empty()) {
        Ponte3->Programa = programa;
        return GravaBmpCarregaEditor3Exe();
    }
    return Ponte3->Editor3ArquivoBitmap();
}

bool TEditor::GravaBmpCarregaEditor3Exe()
{
    if (Result r = Ponte3->Editor3ExeGravaBitmap(); !r) {
        MessageDlg("Error writing " + Ponte3->Editor3ExeNomeArqBmp, MsgIcon::Error, mbOK);
        Editor3ExeErro = -2;
        return false;
    }
    Editor3ExeAtivo = false;
    // The program's path as given, the file as its only argument: no shell splits either.
    if (Result r = Ponte3->Processo.Start(Ponte3->Programa, {Ponte3->Editor3ExeNomeArqBmp}); !r) {
        MessageDlg("Error: " + r.error, MsgIcon::Error, mbOK);
        return false;
    }
    Ponte3->Relogio.start();
    Editor3ExeAtivo = true;
    Ponte3->Timer.start();
    Ponte3->MostraJanela(Ponte3->Editor3ExeNomeArqBmp);
    return true;
}

void TEditor::VerificaEditor3ExeAtivo()
{
    if (Editor3ExeAtivo && Ponte3->Processo.Started() &&
        Ponte3->Processo.ExitCode() != ChildProcess::kStillActive) {
        Ponte3->Timer.stop();
        Editor3ExeCarregaBitmap();
    }
}

void TEditor::Editor3ExeCarregaBitmap()
{
    if (!Editor3ExeAtivo || !Ponte3)
        return;
    Ponte3->Editor3ExeCarregaBitmap();
    if (Ponte3->Processo.ExitCode() == ChildProcess::kStillActive)
        return;
    const bool semMudanca = Ponte3->ArquivoInalterado() && Ponte3->Relogio.elapsed() < kFimPrecoce;
    Ponte3->Processo.Release();
    CloseEditor3();
    Editor3ExeAtivo = false;
    if (semMudanca)
        MessageDlg("The outside editor ended without changing the picture.", MsgIcon::Information, mbOK);
}

void TEditor::FinalizaEditor3()
{
    if (Editor3EmEdicao())
        CloseEditor3();
}

void TEditor::CloseEditor3()
{
    if (!Editor3EmEdicao())
        return;
    Ponte3->Preparado = false;
    // What the outside editor saved last is taken before its file goes.
    Ponte3->TomaUltimaGravacao();
    if (motor_)
        motor_->EdBmp.VerificaTexturasAlteradas(EstadosTextura);
    EdArea->FixaMotor(nullptr, nullptr);
    EdArea->Apresentar = false;
    motor_.reset();
    Ponte3->EliminaBitmapsTemporarios();
    Ponte3->Janela->Esconde();
    if (Ponte3->Timer.isActive()) {
        Ponte3->Timer.stop();
        // Asked to end, never forced: it may hold other documents of the user.
        Ponte3->Processo.AskToEnd(1000);
    }
    Ponte3->Processo.Release();
    Editor3ExeAtivo = false;
    if (AlteraSuperficie)
        AlteraSuperficie(255, TRect{});
}
