#include "editor/engine/SelectionMover.h"

#include "editor/engine/AreaDispatch.h"

#include <utility>

namespace {

// The pixels and size of a plane just made, the plane keeping its own pens and modes.
template <typename T>
void AdotaPixels(RasterPlane<T>& destino, RasterPlane<T>&& novo)
{
    novo.State = destino.State;
    destino = std::move(novo);
}

}  // namespace

void SelectionMover::FixaMotor(EditorEngine* motor)
{
    motor_ = motor;
    if (!motor_)
        esticarVelho_ = false;
}

int32_t SelectionMover::Quantidade() const
{
    if (!tomada_ || !motor_)
        return 0;
    const TEdSelecao& s = motor_->EdSelecao;
    return (s.Regiao ? 1 : 0) + (s.RegiaoVarinha ? 1 : 0);
}

TRect SelectionMover::Retangulo() const { return Existe() ? motor_->EdSelecao.RetanguloSelecionado() : TRect{}; }

void SelectionMover::Toma()
{
    corNoDesenho_ = alfaNoDesenho_ = false;
    TEdSelecao& s = motor_->EdSelecao;
    if (s.RetornaRegiao() && s.RetornaRegiao()->isEmpty())
        s.ExcluiRegiao();
    tomada_ = s.RetornaQuantidade() > 0;
    s.FixaAtivada(tomada_);
}

void SelectionMover::Esquece() { tomada_ = false; }

bool SelectionMover::TemAlfa() const
{
    if (!motor_)
        return false;
    const TGerenciaBitmaps& b = motor_->EdBmp;
    return !b.BmpDesenhoAlfa.Empty() && b.BmpDesenhoAlfa.Width() == b.BmpDesenho.Width() &&
           b.BmpDesenhoAlfa.Height() == b.BmpDesenho.Height();
}

Result SelectionMover::CopiaParaEsticar()
{
    esticarVelho_ = true;
    if (AreaDispatch::SubTipoSelec(motor_->EdFerra) != 2)
        return Result::Success();
    TGerenciaBitmaps& b = motor_->EdBmp;
    Result r = TGerenciaBitmaps::CopiaBitmap(b.BmpFlutuante, b.BmpEsticar);
    if (r)
        r = TGerenciaBitmaps::CopiaBitmap(b.BmpFlutuanteAlfa, b.BmpEsticarAlfa);
    esticarVelho_ = !r;
    return r;
}

Result SelectionMover::Levanta(TCanaisPintura canais, bool tornarFlutuante)
{
    Toma();
    pintou_ = false;
    TGerenciaBitmaps& b = motor_->EdBmp;
    const TRect r = Retangulo();
    const int32_t w = r.Right - r.Left, h = r.Bottom - r.Top;
    const bool alfa = TemAlfa();
    // A box inside the drawing writes every floating pixel: the planes need no zeros first.
    const bool dentro = r.Left >= 0 && r.Top >= 0 && r.Right <= b.BmpDesenho.Width() && r.Bottom <= b.BmpDesenho.Height();
    Result feito = dentro ? b.BmpFlutuante.Reshape(w, h) : b.BmpFlutuante.Create(w, h);
    if (feito)
        feito = dentro ? b.BmpFlutuanteAlfa.Reshape(alfa ? w : 0, alfa ? h : 0)
                       : b.BmpFlutuanteAlfa.Create(alfa ? w : 0, alfa ? h : 0);
    if (feito) {
        CopyRect(b.BmpDesenho, {r.Left, r.Top, r.Right, r.Bottom}, b.BmpFlutuante, 0, 0);
        // Without an alpha picture the floating pair has none either.
        CopyRect(b.BmpDesenhoAlfa, {r.Left, r.Top, r.Right, r.Bottom}, b.BmpFlutuanteAlfa, 0, 0);
        feito = CopiaParaEsticar();
    }
    if (!feito)
        return feito;
    if (!tornarFlutuante) {
        if (canais.EditarRGB)
            motor_->EdSelecao.PintaRegiao(b.BmpDesenho);
        if (canais.EditarAlfa && alfa)
            motor_->EdSelecao.PintaRegiao(b.BmpDesenhoAlfa);
    }
    return feito;
}

Result SelectionMover::LevantaParaGirar(TCanaisPintura canais, bool tornarFlutuante)
{
    TGerenciaBitmaps& b = motor_->EdBmp;
    const int32_t w = b.BmpDesenho.Width(), h = b.BmpDesenho.Height();
    const Region& regiao = motor_->EdSelecao.RetornaRegiao();
    if (!regiao || *regiao != QRegion(0, 0, w, h))
        return Levanta(canais, tornarFlutuante);
    Toma();
    pintou_ = false;
    const bool alfa = TemAlfa();
    // A plane painted whole in the copy mode holds the brush whatever it held before.
    const bool pintaCor = !tornarFlutuante && canais.EditarRGB && b.BmpDesenho.State.Mode == PenMode::Copy;
    const bool pintaAlfa = !tornarFlutuante && canais.EditarAlfa && alfa && b.BmpDesenhoAlfa.State.Mode == PenMode::Copy;
    if (!tornarFlutuante && ((canais.EditarRGB && !pintaCor) || (canais.EditarAlfa && alfa && !pintaAlfa)))
        return Levanta(canais, tornarFlutuante);
    Result feito = b.BmpFlutuante.Reshape(w, h);
    if (feito)
        feito = b.BmpFlutuanteAlfa.Reshape(alfa ? w : 0, alfa ? h : 0);
    if (!feito)
        return feito;
    if (pintaCor) {
        b.BmpDesenho.SwapPixels(b.BmpFlutuante);
        motor_->EdSelecao.PintaRegiao(b.BmpDesenho);
    }
    if (pintaAlfa) {
        b.BmpDesenhoAlfa.SwapPixels(b.BmpFlutuanteAlfa);
        motor_->EdSelecao.PintaRegiao(b.BmpDesenhoAlfa);
    }
    corNoDesenho_ = !pintaCor;
    alfaNoDesenho_ = alfa && !pintaAlfa;
    FlutuanteMudou();
    return feito;
}

void SelectionMover::Retira(bool assenta, bool esvazia, TCanaisPintura canais)
{
    corNoDesenho_ = alfaNoDesenho_ = false;
    pintou_ = false;
    TGerenciaBitmaps& b = motor_->EdBmp;
    TEdSelecao& s = motor_->EdSelecao;
    if (assenta) {
        // The composed image has the drawing's size: a copy of pixels that needs no memory,
        // so its result tells nothing.
        if (canais.EditarRGB)
            (void)TGerenciaBitmaps::CopiaBitmap(b.BmpImagem, b.BmpDesenho);
        if (canais.EditarAlfa && TemAlfa())
            (void)TGerenciaBitmaps::CopiaBitmap(b.BmpImagemAlfa, b.BmpDesenhoAlfa);
    }
    motor_->EdFerra.FixaSubTipoSelec(1);
    s.TipoIcone = tiNulo;
    s.FixaMIcones(false);
    s.RestaurarIcones = false;
    s.FixaAtivada(false);
    s.ExcluiRegiao();
    s.EliminaPontos();
    if (esvazia) {
        b.BmpFlutuante.Clear();
        b.BmpFlutuanteAlfa.Clear();
        b.BmpEsticar.Clear();
        b.BmpEsticarAlfa.Clear();
    }
    tomada_ = s.RetornaQuantidade() > 0;
}

void SelectionMover::CopiaFlutuantePara(Plane32& cor, Plane8& alfa, TCanaisPintura canais) const
{
    const Region& regiao = motor_->EdSelecao.RetornaRegiao();
    if (!Existe() || !regiao)
        return;
    const TGerenciaBitmaps& b = motor_->EdBmp;
    // The floating pixels' top-left lies at the region's box, which a stretch moves.
    const TRect caixa = motor_->EdSelecao.RetanguloSelecionado();
    const int32_t ox = caixa.Left, oy = caixa.Top;
    const bool comAlfa = canais.EditarAlfa && TemAlfa();
    for (const QRect& r : *regiao) {
        const RasterRect fonte{r.left() - ox, r.top() - oy, r.right() + 1 - ox, r.bottom() + 1 - oy};
        if (canais.EditarRGB)
            CopyRect(b.BmpFlutuante, fonte, cor, r.left(), r.top());
        if (comAlfa)
            CopyRect(b.BmpFlutuanteAlfa, fonte, alfa, r.left(), r.top());
    }
}

void SelectionMover::AssentaPintura(TCanaisPintura canais, bool tornarFlutuante)
{
    // The place the pixels leave then shows the picture as it was last seen, not as it was
    // before the paint.
    if (pintou_ && tornarFlutuante && Existe()) {
        TGerenciaBitmaps& b = motor_->EdBmp;
        CopiaFlutuantePara(b.BmpDesenho, b.BmpDesenhoAlfa, canais);
    }
    pintou_ = false;
}

void SelectionMover::IniciaMover(TCanaisPintura canais, bool tornarFlutuante)
{
    AssentaPintura(canais, tornarFlutuante);
    motor_->EdSelecao.FixaAtivada(false);
    motor_->EdSelecao.FixaMIcones(false);
}

TRect SelectionMover::Move(TPoint de, TPoint para)
{
    TEdSelecao& s = motor_->EdSelecao;
    const TRect antes = NormalizaRetangulo(s.RetanguloSelecionado());
    s.MoveAreas(de, para);
    s.RecriaRegioes();
    return NormalizaRetangulo(SomaRetangulos(antes, NormalizaRetangulo(s.RetanguloSelecionado())));
}

void SelectionMover::FinalizaMover()
{
    TEdSelecao& s = motor_->EdSelecao;
    if (Existe())
        s.FixaAtivada(true);
    if (s.RestaurarIcones)
        s.FixaMIcones(true);
}

Result SelectionMover::IniciaEsticar(TCanaisPintura canais, bool tornarFlutuante)
{
    AssentaPintura(canais, tornarFlutuante);
    TEdSelecao& s = motor_->EdSelecao;
    s.FixaAtivada(false);
    s.FixaMIcones(false);
    s.SalvaRegiao();
    inicioEsticar_ = Retangulo();
    TGerenciaBitmaps& b = motor_->EdBmp;
    if (!esticarVelho_ && !b.BmpEsticar.Empty())
        return Result::Success();
    Result feito = TGerenciaBitmaps::CopiaBitmap(b.BmpFlutuante, b.BmpEsticar);
    if (feito)
        feito = TGerenciaBitmaps::CopiaBitmap(b.BmpFlutuanteAlfa, b.BmpEsticarAlfa);
    esticarVelho_ = !feito;
    if (!feito)
        TipoEsticar = teCentroCentro;
    return feito;
}

SelectionMover::Passo SelectionMover::Estica(TPoint inicial, TPoint final)
{
    Passo p;
    TEdSelecao& s = motor_->EdSelecao;
    const TRect T = inicioEsticar_;
    const TRect B = NormalizaRetangulo(s.RetanguloSelecionado());
    const int32_t dx = CheckedSub(final.X, inicial.X), dy = CheckedSub(final.Y, inicial.Y);
    TRect N = T;
    switch (TipoEsticar) {
    case teSuperiorEsquerda: N.Left += dx, N.Top += dy; break;
    case teSuperiorCentro: N.Top += dy; break;
    case teSuperiorDireita: N.Right += dx, N.Top += dy; break;
    case teInferiorEsquerda: N.Left += dx, N.Bottom += dy; break;
    case teInferiorCentro: N.Bottom += dy; break;
    case teInferiorDireita: N.Right += dx, N.Bottom += dy; break;
    case teCentroEsquerda: N.Left += dx; break;
    case teCentroDireita: N.Right += dx; break;
    default: return p;
    }
    // A box is never turned over.
    if (N.Left >= T.Right || T.Left >= N.Right || N.Top >= T.Bottom || T.Top >= N.Bottom)
        return p;
    // The stretched pair is had before the selection changes: a size whose memory cannot be
    // had ends this stretch where its last step left it.
    const int32_t w = RetornaDistancia(N.Right, N.Left), h = RetornaDistancia(N.Bottom, N.Top);
    Plane32 cor;
    Plane8 alfa;
    p.resultado = cor.Create(w, h);
    if (p.resultado)
        p.resultado = alfa.Create(TemAlfa() ? w : 0, TemAlfa() ? h : 0);
    if (!p.resultado) {
        TipoEsticar = teCentroCentro;
        return p;
    }
    s.RestauraRegiao();
    s.EsticaRegiao(N);
    s.RecriaRegioes();
    const TRect B2 = NormalizaRetangulo(s.RetanguloSelecionado());
    TGerenciaBitmaps& b = motor_->EdBmp;
    AdotaPixels(b.BmpFlutuante, std::move(cor));
    AdotaPixels(b.BmpFlutuanteAlfa, std::move(alfa));
    StretchNearest(b.BmpEsticar, {0, 0, b.BmpEsticar.Width(), b.BmpEsticar.Height()}, b.BmpFlutuante, {0, 0, w, h});
    StretchNearest(b.BmpEsticarAlfa, {0, 0, b.BmpEsticarAlfa.Width(), b.BmpEsticarAlfa.Height()}, b.BmpFlutuanteAlfa,
                   {0, 0, w, h});
    p.mudou = NormalizaRetangulo(SomaRetangulos(B2, B));
    return p;
}

bool SelectionMover::FinalizaEsticar()
{
    TEdSelecao& s = motor_->EdSelecao;
    s.FixaAtivada(Existe());
    s.FixaMIcones(s.RestaurarIcones);
    // A stretch that ran out of memory before its first step changed nothing.
    return !(TipoEsticar == teCentroCentro && inicioEsticar_ == Retangulo());
}

TRect SelectionMover::Espelha(bool horizontal, bool vertical, TCanaisPintura canais,
                              const std::function<void(int32_t)>& antes)
{
    TGerenciaBitmaps& b = motor_->EdBmp;
    TEdImagem& img = motor_->EdImagem;
    int32_t feito = 0;
    auto espelha = [&](auto& plano) {
        if (horizontal) {
            if (antes)
                antes(feito);
            img.FlipHorizontal(plano);
            feito += 100;
        }
        if (vertical) {
            if (antes)
                antes(feito);
            img.FlipVertical(plano);
            feito += 100;
        }
    };
    if (canais.EditarRGB)
        espelha(b.BmpFlutuante);
    if (canais.EditarAlfa)
        espelha(b.BmpFlutuanteAlfa);
    motor_->EdSelecao.Flip(horizontal, vertical);
    motor_->EdSelecao.RecriaRegioes();
    Toma();
    FlutuanteMudou();
    return NormalizaRetangulo(Retangulo());
}

Result SelectionMover::Gira(int32_t graus, TRect& mudou)
{
    TGerenciaBitmaps& b = motor_->EdBmp;
    TEdSelecao& s = motor_->EdSelecao;
    const TRect antes = NormalizaRetangulo(Retangulo());
    Region regiao = s.RetornaRegiaoComValores();
    // Just lifted for this turn: what the floating plane holds in name is read from the drawing.
    const bool cor = corNoDesenho_, alfa = alfaNoDesenho_;
    corNoDesenho_ = alfaNoDesenho_ = false;
    Result girou = motor_->EdImagem.RotationaBitmap(graus, cor ? b.BmpDesenho : b.BmpFlutuante, b.BmpFlutuante,
                                                     alfa ? b.BmpDesenhoAlfa : b.BmpFlutuanteAlfa, b.BmpFlutuanteAlfa,
                                                     regiao, 0, 0);
    if (!girou) {
        // Not turned: the lift is finished as any lift leaves it (the planes are had).
        if (cor)
            CopyRect(b.BmpDesenho, {0, 0, b.BmpDesenho.Width(), b.BmpDesenho.Height()}, b.BmpFlutuante, 0, 0);
        if (alfa)
            CopyRect(b.BmpDesenhoAlfa, {0, 0, b.BmpDesenhoAlfa.Width(), b.BmpDesenhoAlfa.Height()}, b.BmpFlutuanteAlfa, 0,
                     0);
        return girou;
    }
    s.AssinalaRegiao(regiao);
    s.RecriaRegioes();
    Toma();
    mudou = NormalizaRetangulo(SomaRetangulos(antes, NormalizaRetangulo(Retangulo())));
    return girou;
}

Result SelectionMover::Cola(const Plane32& cor, const Plane8& alfa, bool temAlfa)
{
    TGerenciaBitmaps& b = motor_->EdBmp;
    Plane32 novaCor;
    Plane8 novoAlfa;
    const bool vazio = b.BmpFlutuante.Empty();
    const bool comAlfa = TemAlfa();
    Result feito = vazio ? novaCor.Create(cor.Width(), cor.Height()) : Result::Success();
    if (feito && comAlfa && (!temAlfa || b.BmpFlutuanteAlfa.Empty()))
        feito = temAlfa ? novoAlfa.Create(alfa.Width(), alfa.Height())
                        : novoAlfa.Create(vazio ? cor.Width() : b.BmpFlutuante.Width(),
                                          vazio ? cor.Height() : b.BmpFlutuante.Height());
    if (!feito)
        return feito;
    if (vazio)
        AdotaPixels(b.BmpFlutuante, std::move(novaCor));
    CopyRect(cor, {0, 0, cor.Width(), cor.Height()}, b.BmpFlutuante, 0, 0);
    if (!comAlfa) {
        b.BmpFlutuanteAlfa.Clear();
    } else if (temAlfa) {
        if (b.BmpFlutuanteAlfa.Empty())
            AdotaPixels(b.BmpFlutuanteAlfa, std::move(novoAlfa));
        CopyRect(alfa, {0, 0, alfa.Width(), alfa.Height()}, b.BmpFlutuanteAlfa, 0, 0);
    } else {
        AdotaPixels(b.BmpFlutuanteAlfa, std::move(novoAlfa));
        b.BmpFlutuanteAlfa.Fill(255);
    }
    return feito;
}
