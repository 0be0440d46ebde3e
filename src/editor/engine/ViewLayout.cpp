/*
 * Holds the zoom state and lays out the display image for it. ConverteZoom sets Escala, which
 * every later step reads. Recalcula runs six steps in order, each using the results of the ones
 * before it. Reajusta reuses the drawing size and scroll ranges already stored, so a zoom or
 * drawing-size change needs Recalcula first.
 */
#include "editor/engine/ViewLayout.h"

#include <algorithm>

void ViewLayout::ConverteZoom()
{
    // Steps 1 and up scale by the step itself; lower steps map -8 to 0.1 and 0 to 0.9, e.g. step
    // -4 gives 0.5.
    Escala = FatorZoom >= 1 ? float(FatorZoom) : float(FatorZoom + 9) / 10.0f;
    PodeZoomIn = PodeZoomOut = PodeActualSize = true;
    if (FatorZoom == kPassoMaximo)
        PodeZoomIn = false;
    if (FatorZoom == kPassoMinimo)
        PodeZoomOut = false;
    if (FatorZoom == 1)
        PodeActualSize = false;
    // Shrinking steps keep an integer step of 1, which is then used for scroll ranges and single
    // steps.
    ZoomInteiro = uint8_t(FatorZoom >= 1 ? FatorZoom : 1);
}

bool ViewLayout::FixaFatorZoom(int32_t n)
{
    if (n < kPassoMinimo || n > kPassoMaximo || float(n) == Escala)
        return false;
    FatorZoom = n;
    ConverteZoom();
    return true;
}

TPoint ViewLayout::ParaDesenho(int32_t X, int32_t Y) const
{
    // Integer division truncates, so at step 3 a position of 7 falls in drawing pixel 2 past the
    // origin.
    if (FatorZoom >= 1)
        return {X / FatorZoom + PosicaoDesenho.X, Y / FatorZoom + PosicaoDesenho.Y};
    return {CheckedAdd(RoundHalfEven(double(X) / double(Escala)), PosicaoDesenho.X),
            CheckedAdd(RoundHalfEven(double(Y) / double(Escala)), PosicaoDesenho.Y)};
}

void ViewLayout::CalculaTamanhoDesenho()
{
    // Rounding is half-even, so a width of 101 at 0.5 gives 50.5, which becomes 50.
    TamanhoDesenho = {RoundHalfEven(double(LarguraDesenho) * double(Escala)),
                      RoundHalfEven(double(AlturaDesenho) * double(Escala))};
}

void ViewLayout::AjustaFaixasBarras()
{
    FaixaBarras = {ZoomInteiro + TamanhoDesenho.X, ZoomInteiro + TamanhoDesenho.Y};
    if (FatorZoom >= 1)
        PosicaoBarras = {CheckedMul(PosicaoDesenho.X, FatorZoom), CheckedMul(PosicaoDesenho.Y, FatorZoom)};
    else
        PosicaoBarras = {RoundHalfEven(double(PosicaoDesenho.X) * double(Escala)),
                         RoundHalfEven(double(PosicaoDesenho.Y) * double(Escala))};
}

void ViewLayout::AjustaPosicaoDesenho(bool horizontal, bool vertical)
{
    auto clamp = [this](int32_t pos, int32_t tamanho, int32_t cliente) {
        if (tamanho - pos < cliente)
            pos = FatorZoom == 1 ? tamanho - cliente : tamanho - cliente + ZoomInteiro;
        // A drawing smaller than the client makes the value negative, so it is floored to 0.
        return std::max(pos, 0);
    };
    if (horizontal) {
        PosicaoBarras.X = clamp(PosicaoBarras.X, TamanhoDesenho.X, LarguraCliente);
        PosicaoDesenho.X = RoundHalfEven(double(PosicaoBarras.X) / double(Escala));
    }
    if (vertical) {
        PosicaoBarras.Y = clamp(PosicaoBarras.Y, TamanhoDesenho.Y, AlturaCliente);
        PosicaoDesenho.Y = RoundHalfEven(double(PosicaoBarras.Y) / double(Escala));
    }
}

void ViewLayout::CalculaTamanhoImagem()
{
    TamanhoImagem = {std::min(TamanhoDesenho.X, LarguraCliente), std::min(TamanhoDesenho.Y, AlturaCliente)};
    // An empty or negative client size is floored to 0.
    TamanhoImagem = {std::max(TamanhoImagem.X, 0), std::max(TamanhoImagem.Y, 0)};
}

void ViewLayout::CalculaAreaComZoom()
{
    if (FatorZoom == 1)
        return;
    int32_t colunas = Trunc(double(TamanhoImagem.X) / double(Escala));
    int32_t linhas = Trunc(double(TamanhoImagem.Y) / double(Escala));
    // A partly shown drawing pixel at the edge counts as one more column, e.g. 200 / 3 gives 66,
    // plus 1 makes 67, and the image is 202 wide.
    if (LarguraCliente < TamanhoDesenho.X)
        ++colunas;
    if (AlturaCliente < TamanhoDesenho.Y)
        ++linhas;
    AreaComZoom = {colunas, linhas};
    TamanhoImagem = {RoundHalfEven(double(colunas) * double(Escala)) + 1,
                     RoundHalfEven(double(linhas) * double(Escala)) + 1};
}

void ViewLayout::AjustaPosicaoImagem()
{
    // A drawing narrower than the client is centred, e.g. client 500 and drawing 300 give 100.
    PosicaoImagem.X = TamanhoDesenho.X < LarguraCliente ? (LarguraCliente - TamanhoDesenho.X) / 2 + PosicaoDesenho.X : 0;
    PosicaoImagem.Y = TamanhoDesenho.Y < AlturaCliente ? (AlturaCliente - TamanhoDesenho.Y) / 2 + PosicaoDesenho.Y : 0;
}

void ViewLayout::Recalcula()
{
    CalculaTamanhoDesenho();
    AjustaFaixasBarras();
    AjustaPosicaoDesenho(true, true);
    CalculaTamanhoImagem();
    CalculaAreaComZoom();
    AjustaPosicaoImagem();
}

void ViewLayout::Reajusta()
{
    AjustaPosicaoDesenho(true, true);
    CalculaTamanhoImagem();
    CalculaAreaComZoom();
    AjustaPosicaoImagem();
}

TRect ViewLayout::AreaFonte() const
{
    const TPoint n = FatorZoom == 1 ? TamanhoImagem : AreaComZoom;
    const int32_t l = std::clamp(PosicaoDesenho.X, 0, LarguraDesenho);
    const int32_t t = std::clamp(PosicaoDesenho.Y, 0, AlturaDesenho);
    // The right and bottom edges are added in 64 bits and clamped between the start and the
    // drawing edge, so the rectangle never has a negative size.
    return {l, t, int32_t(std::clamp<int64_t>(int64_t(l) + n.X, l, LarguraDesenho)),
            int32_t(std::clamp<int64_t>(int64_t(t) + n.Y, t, AlturaDesenho))};
}
