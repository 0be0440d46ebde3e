#pragma once
// The painting tools' figures and the text tool.
//
// Figures: every figure of the current tool (lines and quarter arcs, pencil dots and
// strokes, brush stamps, spray dabs, eraser strokes, outlined and filled ellipses,
// rectangles and rounded rectangles), drawn with the target plane's pen and brush, which
// the bitmap store sets from the current colours; the replacement of the foreground colour
// by the background colour under the eraser or over a whole plane; the fill of the area the
// magic wand finds.
//
// Text: the typed text, its anchor and rectangle (left, right or centre aligned, vertically
// centred on the anchor), the caret, the preview in the composed image and, at the end,
// the region of the text's pixels and the floating pixels that hold them. Glyphs are drawn
// by QPainter into an 8-bit mask that the raster core applies in the pen colour; widths and
// heights come from QFontMetrics of the font in use. A QGuiApplication must exist for the
// text tool.

#include "editor/engine/Eg_bmps.h"
#include "editor/engine/Eg_ferra.h"
#include "editor/engine/Eg_selec.h"
#include "editor/engine/ViewLayout.h"
#include "platform/Raster.h"

#include <QFont>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QTimer;

// The drawing area's channel switches a figure obeys.
struct TCanaisPintura {
    bool EditarRGB = true;
    bool EditarAlfa = true;
    bool MostrarRGB = true;
};

class TEdPenas {
public:
    static constexpr int32_t kMaxTexto = 255;
    static constexpr int32_t kIntervaloCursor = 500;

    TEdPenas(TGerenciaBitmaps& bmp, TEdFerramentas& ferra, TEdSelecao& selecao);
    ~TEdPenas();
    TEdPenas(const TEdPenas&) = delete;
    TEdPenas& operator=(const TEdPenas&) = delete;

    // ---- Figures ----
    // The current tool's figure on the target pair: while the edit mode is not-xor (a
    // rubber band) only the shown channel, else each edited channel.
    void Desenha(TTipoBitmap alvo, TPoint P, TPoint Q, const TCanaisPintura& canais);
    template <typename T> void DesenhaFigura(RasterPlane<T>& p, TPoint P, TPoint Q);
    // A dot, a spray dab, a brush stamp at (x, y) with the current width.
    template <typename T> void DesenhaPixel(RasterPlane<T>& p, int32_t x, int32_t y);
    template <typename T> void DesenhaPixels(RasterPlane<T>& p, int32_t x, int32_t y);
    template <typename T> void DesenhaBrush(RasterPlane<T>& p, int32_t x, int32_t y);
    // A brush stroke from P (already stamped) to Q: stamps along the segment, at most a
    // quarter of the width apart; P = Q stamps Q once.
    template <typename T> void DesenhaBrushTraco(RasterPlane<T>& p, TPoint P, TPoint Q);
    // Pixels of the foreground colour under a dab or a segment take the background colour.
    template <typename T> void DesenhaPixelReplace(RasterPlane<T>& p, int32_t x, int32_t y);
    template <typename T> void DesenhaLinhaReplace(RasterPlane<T>& p, TPoint P, TPoint Q);
    // The same over a whole plane.
    void TrocaCoresBitmap(Plane32& p) const;
    void TrocaCoresBitmap(Plane8& p) const;
    // The area the wand finds over the band P-Q (on the shown channel) painted with the pen
    // in each edited channel; returns its bounding box, (0, 0, 0, 0) when nothing was
    // filled. The selection region is left as it was.
    TRect DesenhaPreenchimento(TTipoBitmap alvo, TPoint P, TPoint Q, uint8_t tolerancia,
                               const TCanaisPintura& canais);
    // Adds 1 to the larger of x1, x2 and of y1, y2 (the exclusive edges take in the
    // second point).
    static void NormalizaCoordenadasRect(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2);

    // The spray's random source: Random(n) gives 0 to n - 1. Seeded once at construction;
    // tests hand their own.
    std::function<int32_t(int32_t n)> Aleatorio;
    // Drawing coordinates covered by the mask of the last replace dab or segment.
    TRect AreaReplace{};

    // ---- Text ----
    QFont Fonte;
    // Sets the font from the tool state's text record (name, size, bold, italic).
    void AjustaFonte(const TInfoFerramentaTexto& t);
    void AjustaInicioTexto(TPoint p) { InicioTexto = p; }
    // Starts or stops the caret's blinking.
    void AjustaCursorAtivo(bool ligado);
    // While the caret blinks: shows it at once and starts the blink again, so it stays in
    // sight while keys are typed.
    void MostraCursorJa();
    // The caret at character index and the text rectangle, for the view v.
    void AjustaPosicaoCursor(int32_t indice, const ViewLayout& v);
    // The caret line (x1, y1, x2, y2) in window coordinates for the view v.
    std::array<int32_t, 4> LinhaCursorNa(const ViewLayout& v) const;
    // The text typed (cut to 255 characters) with the caret at indice.
    void AjustaTexto(const QString& texto, int32_t indice, const ViewLayout& v);
    // The blink: shows or hides the caret, then OnCursor.
    void SobreTempoTexto();
    // The text (at the top-left corner of its rectangle) into a plane in the colour.
    template <typename T> void Escreve(RasterPlane<T>& p, T cor) const;
    // The region of the text's pixels in drawing coordinates with the overhang margin's
    // mask corner P and horizontal offset; none when nothing was typed.
    Region CriaRegiaoTexto(TPoint& P, int32_t& deslocamento) const;
    // The text over the source's pixels behind it into the destination (the floating
    // pixels of the region from CriaRegiaoTexto).
    template <typename T>
    void EscreveFinal(const RasterPlane<T>& origem, RasterPlane<T>& destino, int32_t deslocamento, TPoint P,
                      T cor) const;
    // The rectangle the text's pixels may reach: RetanguloTexto with the overhang margin.
    TRect RetanguloComMargem() const;
    TFerramenta Alinhamento() const;

    QString Texto;
    TPoint InicioTexto{};
    int32_t IndiceCursor = 0;
    TRect RetanguloTexto{};
    // The caret line in window coordinates (x1, y1, x2, y2).
    std::array<int32_t, 4> LinhaCursor{};
    bool CursorVisivel = false;
    bool Digitando = false;
    // The caret changed (shown or hidden): the area paints its overlay again.
    std::function<void()> OnCursor;
    bool TimerLigado() const;

private:
    // The filled disc of width w (4 to 32) as a mask, 255 inside.
    const Plane8& Disco(int32_t w);
    // The text as a mask of w x h, 255 where glyphs lie, drawn at (x, 0).
    Plane8 MascaraTexto(int32_t w, int32_t h, int32_t x) const;
    int32_t AlturaTexto() const;
    int32_t LarguraTexto(int32_t caracteres) const;
    template <typename T> void Troca(RasterPlane<T>& p, const Plane8* mascara, RasterRect area) const;
    template <typename T> void MascaraReplace(RasterPlane<T>& p, TPoint P, TPoint Q, bool ponto);
    // The brush pattern scaled to w x w as a mask (255 paints); null without a pattern.
    const uint8_t* MascaraBrush(int32_t w);

    TGerenciaBitmaps& bmp_;
    TEdFerramentas& ferra_;
    TEdSelecao& selecao_;
    // The dots of one spray dab, drawn alike on the colour and the alpha plane.
    std::vector<TPoint> Sorteia(int32_t w);
    std::vector<TPoint> sorteio_;
    bool reusaSorteio_ = false;
    std::array<Plane8, 33> discos_;
    Plane8 brush_, replace_;
    // The pattern the brush mask was last made from (its pixels and size), so that the
    // steps of a stroke scale it once.
    std::vector<uint8_t> brushDe_;
    TPoint brushLado_{};
    std::unique_ptr<QTimer> timer_;
};
