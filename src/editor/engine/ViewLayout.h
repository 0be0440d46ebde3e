#pragma once
// How the drawing area shows the drawing: the zoom step and its scale, the conversion of a
// mouse position in the display image to drawing pixels, and the layout of the display image
// inside the area (drawing size at the zoom, scroll ranges and positions, image size, the
// drawing pixels shown, the image's place). Pure arithmetic: the widget feeds it the drawing
// and client sizes and the scroll positions and reads the results back.
//
// Steps 1 to 15 enlarge by the step; steps -8 to 0 shrink to 0.1 ... 0.9. The scale is a
// 32-bit float, and conversions divide by it in double precision, so at step -5 (0.4f) a
// position of 3 is 7.4999999 drawing pixels and rounds to 7.

#include "platform/Numbers.h"

#include <cstdint>

struct ViewLayout {
    static constexpr int32_t kPassoMinimo = -8;
    static constexpr int32_t kPassoMaximo = 15;

    // Zoom.
    int32_t FatorZoom = 1;
    float Escala = 1.0f;
    uint8_t ZoomInteiro = 1;
    bool PodeZoomIn = true;
    bool PodeZoomOut = true;
    bool PodeActualSize = false;

    // Inputs: the drawing's size in drawing pixels, the client area's size in window pixels.
    int32_t LarguraDesenho = 0, AlturaDesenho = 0;
    int32_t LarguraCliente = 0, AlturaCliente = 0;

    // Results.
    TPoint TamanhoDesenho{};   // drawing size in window pixels
    TPoint AreaComZoom{};      // columns and rows of drawing pixels shown (steps other than 1)
    TPoint FaixaBarras{};      // scroll range of each bar: ZoomInteiro + TamanhoDesenho
    TPoint PosicaoBarras{};    // scroll positions in window pixels
    TPoint PosicaoDesenho{};   // drawing coordinates of the first pixel shown
    TPoint TamanhoImagem{};    // the display image's size
    TPoint PosicaoImagem{};    // the display image's left and top inside the area

    // The scale and the three flags of the current step.
    void ConverteZoom();
    // Sets the step; false (and nothing changed) when n lies outside -8 to 15 or equals the
    // current scale as a number (so setting the same enlarging step again does nothing).
    bool FixaFatorZoom(int32_t n);
    bool IncFatorZoom() { return FatorZoom <= kPassoMaximo - 1 && FixaFatorZoom(FatorZoom + 1); }
    bool DecFatorZoom() { return FatorZoom >= kPassoMinimo + 1 && FixaFatorZoom(FatorZoom - 1); }

    // A position in the display image to drawing coordinates.
    TPoint ParaDesenho(int32_t X, int32_t Y) const;

    // The six layout steps, in order (Recalcula does all of them).
    void CalculaTamanhoDesenho();
    void AjustaFaixasBarras();
    // Clamps the scroll position of each named direction and derives the view's origin.
    void AjustaPosicaoDesenho(bool horizontal, bool vertical);
    void CalculaTamanhoImagem();
    void CalculaAreaComZoom();
    void AjustaPosicaoImagem();
    void Recalcula();
    // Paint and resize: everything but the drawing size and the scroll ranges.
    void Reajusta();

    // Grid lines are drawn only where a drawing pixel is at least 2 window pixels wide.
    static bool MostraGrade(int32_t passo, bool mostrarGrade) { return mostrarGrade && passo >= 2; }

    // The part of the shown area that lies on the drawing: the columns and rows of
    // AreaComZoom from PosicaoDesenho, cut at the drawing's right and bottom edges (a view
    // scrolled fully holds one spare step beyond them).
    TRect AreaFonte() const;
};
