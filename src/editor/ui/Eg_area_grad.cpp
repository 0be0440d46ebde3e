// The gradient tool's steps of the drawing area: the press shows the guide on the shown
// channel of the painting target, each move redraws it, the release removes it and fills
// the edited channels, with the footer's bar counting 100 per channel.

#include "editor/engine/Eg_grad.h"
#include "editor/ui/Eg_area.h"
#include "editor/ui/Eg_rodape.h"

#include <QApplication>

#include <vector>

namespace {

// The guide's shape by the gradient tool's sub-tool, when the tool is the gradient.
bool FormaDoGradiente(const TEdFerramentas& f, TGuias& forma)
{
    if (f.Tipo != tfGrad)
        return false;
    switch (f.PegaSubTipo()) {
    case tfGrad:
        forma = psLinha;
        return true;
    case tfGradRect:
        forma = psRetangulo;
        return true;
    case tfGradEllipse:
        forma = psElipse;
        return true;
    default:
        return false;
    }
}

// Maps the pieces the guide touched. With a selection the guide lies in the floating
// pixels, whose top-left corner is shown at the selection box's.
void MapeiaGuia(TEdMapa& mapa, const std::vector<TRect>& pedacos, TPoint origem)
{
    for (const TRect& r : pedacos)
        mapa.Mapeia(DeslocaRetangulo(r, origem.X, origem.Y));
}

}  // namespace

void TCanvasScrollBox::IniciaDesenharGradiente()
{
    if (!motor_)
        return;
    Estado.DesenhandoGradiente = true;
    TGerenciaBitmaps& b = motor_->EdBmp;
    TEdGuias& g = motor_->EdGuias;
    const bool sel = HasSelection();
    if (sel)
        motor_->EdSelecao.FixaAtivada(false);
    TEdRodape* rodape = rodape_;
    g.OnP1 = [rodape](TPoint p) {
        if (rodape)
            rodape->SetP1(p);
    };
    g.OnP2 = [rodape](TPoint p) {
        if (rodape)
            rodape->SetP2(p);
    };
    if (canais_.MostrarRGB)
        g.SetCanvas(sel ? &b.BmpFlutuante : &b.BmpDesenho);
    else
        g.SetCanvas(sel ? &b.BmpFlutuanteAlfa : &b.BmpDesenhoAlfa);
    TGuias forma = g.Tipo;
    if (FormaDoGradiente(motor_->EdFerra, forma))
        g.SetTipo(forma);
    g.SetPtInicial(sel ? PontoInicialSelecao : PontoInicial);
    g.SetPtFinal(sel ? PontoFinalSelecao : PontoFinal);
    g.SetAtivado(true);
    TEdMapa& mapa = motor_->EdMapa;
    mapa.Limpa();
    mapa.SetInflar(5);
    MapeiaGuia(mapa, g.Pedacos(), sel ? TPoint{RetanguloSelecao().Left, RetanguloSelecao().Top} : TPoint{});
    ApresentaDesenho(false, true, false);
    if (rodape_) {
        rodape_->SetMostrarP2(true);
        rodape_->SetMostrarDimensao(true);
    }
}

void TCanvasScrollBox::DuranteDesenharGradiente()
{
    if (!Estado.DesenhandoGradiente || !motor_)
        return;
    TEdGuias& g = motor_->EdGuias;
    const bool sel = HasSelection();
    const std::vector<TRect> antes = g.Pedacos();
    g.SetPtFinal(sel ? PontoFinalSelecao : PontoFinal);
    TEdMapa& mapa = motor_->EdMapa;
    mapa.Limpa();
    mapa.SetInflar(5);
    const TPoint origem = sel ? TPoint{RetanguloSelecao().Left, RetanguloSelecao().Top} : TPoint{};
    MapeiaGuia(mapa, antes, origem);
    MapeiaGuia(mapa, g.Pedacos(), origem);
    ApresentaDesenho(false, true, false);
}

void TCanvasScrollBox::FinalizaDesenharGradiente()
{
    if (!Estado.DesenhandoGradiente || !motor_)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Estado.DesenhandoGradiente = false;
    TGerenciaBitmaps& b = motor_->EdBmp;
    TEdGuias& g = motor_->EdGuias;
    const bool sel = HasSelection();
    g.SetAtivado(false);
    // Where the guide was: the shown channel need not be an edited one.
    const std::vector<TRect> guia = g.Pedacos();

    TGradiente grad;
    TEdRodape* rodape = rodape_;
    grad.OnProgresso = [rodape](int32_t v) {
        if (rodape)
            rodape->SobreProgresso(v);
    };
    if (rodape_) {
        rodape_->IniciaProgresso(canais_.EditarRGB && canais_.EditarAlfa ? 200 : 100);
        rodape_->SomarNaBarra(0);
    }
    grad.SetPtInicial(g.PtInicial);
    grad.SetPtFinal(g.PtFinal);
    grad.SetTipo(g.Tipo);
    if (canais_.EditarRGB) {
        grad.SetBitmap(sel ? &b.BmpFlutuante : &b.BmpDesenho);
        grad.CorIni = b.CorFrente;
        grad.CorFin = b.CorFundo;
        grad.Execute();
        if (canais_.EditarAlfa && rodape_)
            rodape_->SomarNaBarra(100);
    }
    if (canais_.EditarAlfa) {
        grad.SetBitmap(sel ? &b.BmpFlutuanteAlfa : &b.BmpDesenhoAlfa);
        grad.CorIni = b.CorFrenteA;
        grad.CorFin = b.CorFundoA;
        grad.Execute();
    }

    TEdMapa& mapa = motor_->EdMapa;
    mapa.Limpa();
    mapa.SetInflar(5);
    if (sel)
        mapa.Mapeia(RetanguloSelecao());
    else if (!(grad.RetanguloAlterado == TRect{0, 0, 0, 0}))
        mapa.Mapeia(grad.RetanguloAlterado);
    else
        mapa.Mapeia(PontoFinal);
    MapeiaGuia(mapa, guia, sel ? TPoint{RetanguloSelecao().Left, RetanguloSelecao().Top} : TPoint{});
    if (rodape_)
        rodape_->FinalizaProgresso();
    if (sel) {
        selecao_.FlutuanteMudou();
        selecao_.Pintou();
    }
    runner_.KeepUndoStep(*motor_);
    ApresentaDesenho(false, true, false);
    mapa.Limpa();
    if (rodape_) {
        rodape_->SetMostrarP2(false);
        rodape_->SetMostrarDimensao(false);
    }
    if (sel)
        motor_->EdSelecao.FixaAtivada(true);
    QApplication::restoreOverrideCursor();
}
