// The drawing area's selections: taking and dropping them, the selection tools' steps
// (rectangle, magic wand, polygon, moving and stretching), the zoom tool's rectangle and
// the arrow keys that move a selection.
#include "editor/ui/Eg_area.h"

#include "controls/Messages.h"

#include "editor/ui/Eg_rodape.h"

#include <algorithm>

// ---- selection ----

void TCanvasScrollBox::AssinalaSelecao(const std::optional<QRegion>& regiao)
{
    Protegido([&] {
        if (!motor_)
            return;
        motor_->EdSelecao.AssinalaRegiao(regiao);
        motor_->EdSelecao.RecriaRegioes();
        selecao_.Toma();
    });
}

void TCanvasScrollBox::IniciaVariaveis()
{
    selecao_.Esquece();
    PontoInicialSelecao = PontoFinalSelecao = {};
}

void TCanvasScrollBox::CalculaCoordenadasSelecao()
{
    const TRect& r = RetanguloSelecao();
    PontoInicialSelecao = {PontoInicial.X - r.Left, PontoInicial.Y - r.Top};
    PontoFinalSelecao = {PontoFinal.X - r.Left, PontoFinal.Y - r.Top};
}

void TCanvasScrollBox::RetiraSelecoes(bool commit, bool undo, bool writeBack, bool empty)
{
    Protegido([&] {
        if (!HasSelection() || !motor_)
            return;
        selecao_.Retira(commit, empty, canais_);
        if (undo)
            runner_.KeepUndoStep(*motor_);
        MudaCursorEventoMouse();
        ApresentaDesenho(false, writeBack, false);
    });
}

void TCanvasScrollBox::FixaSubTipoSelec(int32_t n)
{
    Protegido([&] {
        if (!motor_)
            return;
        motor_->EdFerra.FixaSubTipoSelec(n);
        TEdSelecao& s = motor_->EdSelecao;
        s.FixaTipoIcone(n == 2 ? tiEsticar : n == 3 ? tiGirar : tiNulo);
        s.FixaMIcones(n != 1 && HasSelection());
        s.CriaIcones();
        // The pixels lifted before the handles showed are the source of every stretch (one
        // that cannot be had now is taken at the first stretch).
        if (HasSelection())
            (void)CopiaSelecaoParaEsticar();
        MudaCursorEventoMouse();
        ApresentaDesenho(false, false, false);
    });
}

Result TCanvasScrollBox::CopiaSelecaoParaEsticar() { return selecao_.CopiaParaEsticar(); }

void TCanvasScrollBox::PintaRegiaoSelecao()
{
    TGerenciaBitmaps& b = motor_->EdBmp;
    if (canais_.EditarRGB)
        motor_->EdSelecao.PintaRegiao(b.BmpDesenho);
    if (canais_.EditarAlfa && selecao_.TemAlfa())
        motor_->EdSelecao.PintaRegiao(b.BmpDesenhoAlfa);
}

bool TCanvasScrollBox::LevantaSelecao()
{
    // Since the newest undo step the press has changed the selection (an old one set down,
    // the new region made): without the lift, all of it goes back.
    CommandTransaction t(*motor_);
    t.Touch();
    const Result feito = selecao_.Levanta(canais_, TornarFlutuante);
    if (feito) {
        t.Commit();
        return true;
    }
    RetiraSelecoes(false, false, false, true);
    if (t.RollBack())
        AposUndo();
    MessageDlg(feito.error, MsgIcon::Error, mbOK);
    return false;
}

void TCanvasScrollBox::DescartaParaNova()
{
    if (!HasSelection())
        return;
    TEdSelecao& s = motor_->EdSelecao;
    if (s.TipoSelecao == tsIgual) {
        RetiraSelecoes(true, false, false, true);
    } else {
        s.SalvaRegiao();
        RetiraSelecoes(true, false, false, true);
        s.RestauraRegiao();
    }
}

// ---- the arrow keys ----

bool TCanvasScrollBox::PodeArrastarSelecao() const
{
    return motor_ && HasSelection() && !Ocupado && AreaDispatch::FerramentaDeSelecao(motor_->EdFerra.Tipo);
}

void TCanvasScrollBox::ArrastaSelecao(uint16_t key, bool shift)
{
    Protegido([&] {
        if (!PodeArrastarSelecao())
            return;
        if (key < 37 || key > 40)
            return;
        PontoInicial = PontoFinal = {0, 0};
        IniciaArrastar();
        const int32_t d = shift ? 10 : 1;
        switch (key) {
        case 37: PontoFinal.X -= d; break;
        case 38: PontoFinal.Y -= d; break;
        case 39: PontoFinal.X += d; break;
        default: PontoFinal.Y += d; break;
        }
        DuranteArrastar();
        FinalizaArrastar();
        MudaCursorEventoMouse();
    });
}

// ---- floating pixels changed ----

// ---- the rectangle selection ----

void TCanvasScrollBox::IniciaSelecionar()
{
    if (Botoes.BotaoDireito)
        return;
    DescartaParaNova();
    TEdSelecao& s = motor_->EdSelecao;
    s.EliminaPontos();
    s.AdicionaPontosRect({PontoInicial.X, PontoInicial.Y, PontoFinal.X, PontoFinal.Y}, true);
    if (const int32_t sub = AreaDispatch::SubTipoSelec(motor_->EdFerra); sub == 2 || sub == 3)
        s.FixaMIcones(true);
    s.CriaRegiaoTemp();
    Estado.SelecionandoRetangulo = true;
    if (rodape_) {
        rodape_->SetMostrarP2(true);
        rodape_->SetMostrarDimensao(true);
    }
}

void TCanvasScrollBox::DuranteSelecionar()
{
    if (!Estado.SelecionandoRetangulo || Botoes.BotaoDireito)
        return;
    TEdSelecao& s = motor_->EdSelecao;
    s.EliminaPontos();
    s.AdicionaPontosRect({PontoInicial.X, PontoInicial.Y, PontoFinal.X, PontoFinal.Y}, true);
    s.AlteraRegiaoTemp();
    if (s.MIcones) {
        s.CriaIcones();
        ApresentaDesenho(false, false, false);
    }
}

void TCanvasScrollBox::FinalizaSelecionar()
{
    // Only a press that started a band ends one (a right click started none).
    if (!Estado.SelecionandoRetangulo)
        return;
    Estado.SelecionandoRetangulo = false;
    if (Botoes.BotaoDireito)
        return;
    TEdSelecao& s = motor_->EdSelecao;
    bool levantou = true;
    if ((PontoInicial.X != PontoFinal.X && PontoInicial.Y != PontoFinal.Y) || s.TipoSelecao != tsIgual) {
        s.AdicionaRegiaoTemp();
        levantou = LevantaSelecao();
        ApresentaDesenho(false, false, false);
    } else {
        TGerenciaBitmaps& b = motor_->EdBmp;
        s.EliminaPontos();
        s.ExcluiRegiaoTemp();
        s.FixaAtivada(false);
        b.BmpFlutuante.Clear();
        b.BmpFlutuanteAlfa.Clear();
        b.BmpEsticar.Clear();
        b.BmpEsticarAlfa.Clear();
        selecao_.Esquece();
    }
    // A lift that cannot be had changed nothing: no undo step.
    if (levantou)
        runner_.KeepUndoStep(*motor_);
    AjustaBarrasFerramentas();
    if (rodape_) {
        rodape_->SetMostrarP2(false);
        rodape_->SetMostrarDimensao(false);
    }
}

// ---- the magic wand ----

void TCanvasScrollBox::IniciaSelecionarVarinha()
{
    if (Botoes.BotaoDireito)
        return;
    SelecionandoVarinha = true;
    DescartaParaNova();
    TEdSelecao& s = motor_->EdSelecao;
    s.EliminaPontos();
    if (const int32_t sub = AreaDispatch::SubTipoSelec(motor_->EdFerra); sub == 2 || sub == 3)
        s.FixaMIcones(true);
    s.CriaRegiaoVarinha({PontoInicial.X, PontoInicial.Y, PontoFinal.X, PontoFinal.Y});
}

void TCanvasScrollBox::DuranteSelecionarVarinha()
{
    if (SelecionandoVarinha && !Botoes.BotaoDireito)
        motor_->EdSelecao.AlteraRegiaoVarinha({PontoInicial.X, PontoInicial.Y, PontoFinal.X, PontoFinal.Y});
}

void TCanvasScrollBox::FinalizaSelecionarVarinha()
{
    if (!SelecionandoVarinha)
        return;
    TEdSelecao& s = motor_->EdSelecao;
    TGerenciaBitmaps& b = motor_->EdBmp;
    s.ExcluiRegiaoVarinha();
    // The wand works on the channel shown, whatever channels are edited.
    const TRect banda{PontoInicial.X, PontoInicial.Y, PontoFinal.X, PontoFinal.Y};
    const auto tolerancia = uint8_t(Clamp(motor_->EdFerra.PegaLargura(), 0, 255));
    if (canais_.MostrarRGB || !selecao_.TemAlfa())
        s.CriaRegiaoTempBmp32(b.BmpDesenho, banda, tolerancia);
    else
        s.CriaRegiaoTempBmp8(b.BmpDesenhoAlfa, banda, tolerancia);
    // A lift that cannot be had changed nothing: no undo step.
    if (LevantaSelecao())
        runner_.KeepUndoStep(*motor_);
    ApresentaDesenho(false, false, false);
    AjustaBarrasFerramentas();
    SelecionandoVarinha = false;
}

// ---- moving and stretching the selection ----

void TCanvasScrollBox::IniciaArrastar()
{
    if (Botoes.BotaoDireito)
        return;
    selecao_.IniciaMover(canais_, TornarFlutuante);
    Estado.ArrastandoSelecao = true;
}

void TCanvasScrollBox::DuranteArrastar()
{
    if (Botoes.BotaoDireito || !Estado.ArrastandoSelecao)
        return;
    const TRect mudou = selecao_.Move(PontoInicial, PontoFinal);
    motor_->EdMapa.Limpa();
    motor_->EdMapa.Mapeia(mudou);
    ApresentaDesenho(false, true, false);
}

void TCanvasScrollBox::FinalizaArrastar()
{
    if (Botoes.BotaoDireito)
        return;
    selecao_.FinalizaMover();
    runner_.KeepUndoStep(*motor_);
    ApresentaDesenho(false, true, false);
    Estado.ArrastandoSelecao = false;
    motor_->EdMapa.Limpa();
}

void TCanvasScrollBox::IniciaEsticar()
{
    // Without its source this stretch does nothing; the next one tries again.
    if (Result feito = selecao_.IniciaEsticar(canais_, TornarFlutuante); !feito)
        MessageDlg(feito.error, MsgIcon::Error, mbOK);
}

void TCanvasScrollBox::DuranteEsticar()
{
    const SelectionMover::Passo p = selecao_.Estica(PontoInicial, PontoFinal);
    if (!p.resultado) {
        MessageDlg(p.resultado.error, MsgIcon::Error, mbOK);
        return;
    }
    if (!p.mudou)
        return;
    motor_->EdMapa.Limpa();
    motor_->EdMapa.Mapeia(*p.mudou);
    ApresentaDesenho(false, true, false);
}

void TCanvasScrollBox::FinalizaEsticar()
{
    if (selecao_.FinalizaEsticar())
        runner_.KeepUndoStep(*motor_);
    ApresentaDesenho(false, false, false);
    motor_->EdMapa.Limpa();
}

// ---- the polygon selection ----

void TCanvasScrollBox::IniciaSelecionarPoly()
{
    if (Botoes.BotaoDireito)
        return;
    // A new selection always starts by committing the old one.
    DescartaParaNova();
    TEdSelecao& s = motor_->EdSelecao;
    if (s.RetornaQuantidadePontos() == 0) {
        // Until the polygon closes (or is cancelled) nothing else of the window is usable.
        if (MudaEstadoMenu)
            MudaEstadoMenu(false);
        SelecionandoPoligono = true;
    }
    s.AdicionaPonto(PontoInicial);
}

void TCanvasScrollBox::DuranteSelecionarPoly()
{
    if (Ocupado || Botoes.BotaoDireito || !SelecionandoPoligono)
        return;
    motor_->EdSelecao.DesenhaLinhas(PontoFinal);
}

void TCanvasScrollBox::FinalizaSelecionarPoly()
{
    // Only the double click's press closes the polygon (it has already added its point).
    if (!Botoes.CliqueDuplo || Botoes.BotaoDireito || !SelecionandoPoligono)
        return;
    SelecionandoPoligono = false;
    TEdSelecao& s = motor_->EdSelecao;
    s.ApagaLinhas();
    s.AlteraRegiaoTemp();
    s.AdicionaRegiaoTemp();
    s.EliminaPontos();
    // A lift that cannot be had changed nothing: no undo step.
    if (LevantaSelecao())
        runner_.KeepUndoStep(*motor_);
    ApresentaDesenho(false, false, false);
    // The bars and menus come back on once the selection and its undo step are made, so
    // each item follows them.
    if (MudaEstadoMenu)
        MudaEstadoMenu(true);
    AjustaBarrasFerramentas();
}

void TCanvasScrollBox::CancelaSelecaoPoly()
{
    Protegido([&] {
        if (!SelecionandoPoligono || !motor_)
            return;
        SelecionandoPoligono = false;
        TEdSelecao& s = motor_->EdSelecao;
        s.ApagaLinhas();
        s.ExcluiRegiaoTemp();
        s.EliminaPontos();
        // In the combining modes the region that waited to be combined is the selection again.
        if (s.RetornaRegiao() && !HasSelection()) {
            // A lift that cannot be had has dropped the region already.
            if (!LevantaSelecao() || !HasSelection())
                s.ExcluiRegiao();
        }
        if (MudaEstadoMenu)
            MudaEstadoMenu(true);
        MudaCursorEventoMouse();
        ApresentaDesenho(false, false, false);
        AjustaBarrasFerramentas();
    });
}

// ---- the zoom tool ----

void TCanvasScrollBox::IniciaSelecionarZoom()
{
    if (Botoes.BotaoDireito)
        return;
    TEdSelecao& s = motor_->EdSelecao;
    // The outline stops while the band is dragged.
    if (HasSelection())
        s.FixaAtivada(false);
    s.FixaMZoom(true);
    s.CriaRegiaoZoom({PontoInicial.X, PontoInicial.Y, PontoFinal.X, PontoFinal.Y});
}

void TCanvasScrollBox::DuranteSelecionarZoom()
{
    if (!Botoes.BotaoDireito)
        motor_->EdSelecao.AlteraRegiaoZoom({PontoInicial.X, PontoInicial.Y, PontoFinal.X, PontoFinal.Y});
}

void TCanvasScrollBox::FinalizaSelecionarZoom()
{
    if (Botoes.BotaoDireito)
        return;
    TEdSelecao& s = motor_->EdSelecao;
    s.ExcluiRegiaoZoom();
    // A click zooms one step: the left button in, the right one out.
    if (Botoes.UltimoBotao == Qt::RightButton && FatorZoom() >= ViewLayout::kPassoMinimo + 1)
        FixaFatorZoom(FatorZoom() - 1);
    else if (Botoes.UltimoBotao == Qt::LeftButton && FatorZoom() < ViewLayout::kPassoMaximo)
        FixaFatorZoom(FatorZoom() + 1);
    if (PontoInicial.X != PontoFinal.X && PontoInicial.Y != PontoFinal.Y) {
        // A box: the step that fits the box's longer side into the client area, counted from
        // the step the click reached.
        const TRect r = NormalizaRetangulo({PontoInicial.X, PontoInicial.Y, PontoFinal.X, PontoFinal.Y});
        const int32_t w = r.Right - r.Left, h = r.Bottom - r.Top;
        const int32_t fx = viewport()->width() / w, fy = viewport()->height() / h;
        int32_t g = h < w ? fx - 1 : fy - 1;
        const int32_t passo = FatorZoom();
        if (g > 0 && passo < g) {
            if (Botoes.UltimoBotao == Qt::RightButton)
                g = 1;
            else if (passo >= 0)
                g += passo;
            g = Clamp(g, ViewLayout::kPassoMinimo, ViewLayout::kPassoMaximo);
            vista_.PosicaoDesenho = {r.Left, r.Top};
            if (g == passo) {
                AjustaBarrasFerramentas();
                if (AoMudarZoom)
                    AoMudarZoom();
                s.RecriaRegioes();
            } else {
                Apresentar = false;
                FixaFatorZoom(g);
                Apresentar = true;
            }
            ApresentaDesenho(true, false, true);
        }
    }
    if (HasSelection())
        s.FixaAtivada(true);
}
