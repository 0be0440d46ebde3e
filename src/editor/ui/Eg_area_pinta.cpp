// The painting tools' steps of the drawing area: shapes, pencil, brush and spray, eraser,
// fill, eyedropper and the text tool's start and end.

#include "editor/ui/Eg_area.h"

#include <QLineEdit>

namespace {

// A pencil dot of width w at (x, y) in the plane's pen colour and mode.
template <typename T>
void Ponto(RasterPlane<T>& p, int32_t x, int32_t y, int32_t w)
{
    if (w == 1) {
        DrawPixel(p, x, y);
    } else if (w == 2 || w == 3) {
        const int32_t hi = w == 2 ? 0 : 1;
        for (int32_t j = y - 1; j <= y + hi; ++j)
            for (int32_t i = x - 1; i <= x + hi; ++i)
                DrawPixel(p, i, j);
    } else if (w >= 4 && w <= 32) {
        const int32_t d = w / 2, odd = w % 2;
        p.SaveState();
        p.State.PenWidth = 1;
        p.State.Brush = BrushStyle::Solid;
        p.State.BrushColour = p.State.PenColour;
        DrawEllipse(p, {x - d, y - d, x + d + odd, y + d + odd});
        p.RestoreState();
    }
}

template <typename T>
void Traco(RasterPlane<T>& p, TPoint a, TPoint b, int32_t w)
{
    if (a == b) {
        Ponto(p, b.X, b.Y, w);
        return;
    }
    if (w < 1 || w > 32)
        return;
    p.SaveState();
    p.State.PenWidth = w;
    DrawLine(p, a.X, a.Y, b.X, b.Y);
    p.RestoreState();
}

}  // namespace

void TCanvasScrollBox::DesenhaLapis()
{
    TGerenciaBitmaps& b = motor_->EdBmp;
    const bool sel = HasSelection();
    const TPoint p = sel ? PontoInicialSelecao : PontoInicial;
    const TPoint q = sel ? PontoFinalSelecao : PontoFinal;
    if (editarRGB_)
        Traco(sel ? b.BmpFlutuante : b.BmpDesenho, p, q, Largura());
    if (editarAlfa_)
        Traco(sel ? b.BmpFlutuanteAlfa : b.BmpDesenhoAlfa, p, q, Largura());
}

void TCanvasScrollBox::IniciaDesenharLapis()
{
    motor_->EdBmp.FixaTrocarCores(BotaoDireito);
    DesenhaLapis();
    motor_->EdMapa.Limpa();
    motor_->EdMapa.SetInflar(Largura() / 2 + 3);
    motor_->EdMapa.Mapeia(PontoInicial, PontoFinal);
    ApresentaDesenho(false, true, false);
    DesenhandoLapis = true;
}

void TCanvasScrollBox::DuranteDesenharLapis()
{
    motor_->EdBmp.FixaTrocarCores(BotaoDireito);
    DesenhaLapis();
    motor_->EdMapa.Limpa();
    motor_->EdMapa.Mapeia(TRect{PontoInicial.X, PontoInicial.Y, PontoFinal.X, PontoFinal.Y});
    PontoInicial = PontoFinal;
    PontoInicialSelecao = PontoFinalSelecao;
    ApresentaDesenho(false, true, false);
}

void TCanvasScrollBox::FinalizaDesenharLapis()
{
    motor_->EdBmp.FixaTrocarCores(BotaoDireito);
    DesenhandoLapis = false;
    motor_->EdMapa.Limpa();
    motor_->EdMapa.Mapeia(PontoInicial, PontoFinal);
    motor_->EdUndo.AdicionaImagens();
    ApresentaDesenho(false, true, false);
    motor_->EdMapa.Limpa();
}

void TCanvasScrollBox::IniciaDesenhar() {}
void TCanvasScrollBox::DuranteDesenhar() {}
void TCanvasScrollBox::FinalizaDesenhar() {}
void TCanvasScrollBox::SobreTempoSpray() {}
void TCanvasScrollBox::IniciaApagar() {}
void TCanvasScrollBox::DuranteApagar() {}
void TCanvasScrollBox::FinalizaApagar() {}
void TCanvasScrollBox::ExecuteFinalizaApagar() {}
void TCanvasScrollBox::IniciaSelecionarPreenchimento() {}
void TCanvasScrollBox::DuranteSelecionarPreenchimento() {}
void TCanvasScrollBox::FinalizaSelecionarPreenchimento() {}
void TCanvasScrollBox::IniciaPescarCor() {}
void TCanvasScrollBox::DurantePescarCor() {}
void TCanvasScrollBox::FinalizaPescarCor() {}
void TCanvasScrollBox::PescaCor() {}
void TCanvasScrollBox::IniciaDigitacaoTexto() {}
void TCanvasScrollBox::FinalizaDigitacaoTexto() {}
void TCanvasScrollBox::AtualizaTexto() {}
void TCanvasScrollBox::ComposeTexto() {}
bool TCanvasScrollBox::DigitandoTexto() const { return false; }
void TCanvasScrollBox::LigaTextoEdit(QLineEdit*) {}
void TCanvasScrollBox::PintaCaret(Plane32&) const {}
