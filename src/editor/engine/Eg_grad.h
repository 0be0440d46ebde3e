#pragma once
// One gradient into one plane: linear (bands across the whole plane, perpendicular to the
// dragged line, from the end point in the end colour to one pixel short of the start point),
// or concentric rectangles or ellipses about the start point through the end point's
// distance on each axis (the outermost ring in the start colour, the centre in the end
// colour). Progress goes out in percent, 0 to 100.
//
// Colours are Windows colour values (red in the low byte); on an alpha plane the colour is a
// grey and its value is the alpha. Bands after the first are 2 pixels wide, so neighbouring
// bands and rings leave no gaps. Only copy mode is used; the plane's pen and brush settings
// are put back afterwards.

#include "editor/engine/Eg_tipos.h"
#include "platform/Numbers.h"
#include "platform/Raster.h"

#include <variant>
#include <vector>

class TGradiente {
public:
    void SetBitmap(Plane32* p) { bitmap_ = p ? decltype(bitmap_)(p) : decltype(bitmap_)(); }
    void SetBitmap(Plane8* p) { bitmap_ = p ? decltype(bitmap_)(p) : decltype(bitmap_)(); }
    void SetPtInicial(TPoint p) { PtInicial = p; }
    void SetPtFinal(TPoint p) { PtFinal = p; }
    void SetTipo(TGuias t) { Tipo = t; }

    // Nothing when the points are equal or no plane is set.
    void Execute();

    uint32_t CorIni = 0, CorFin = 0;
    TEventoProgresso OnProgresso;
    TPoint PtInicial{}, PtFinal{};
    TGuias Tipo = psLinha;
    // The area Execute painted over (right and bottom exclusive); (0, 0, 0, 0) until then.
    TRect RetanguloAlterado{};

    // Points farther out than this are not painted (it keeps the band arithmetic exact).
    static constexpr int32_t kLimiteCoordenada = 1 << 24;

private:
    template <typename T>
    void GradienteLinha(RasterPlane<T>& p);
    template <typename T>
    void GradienteElipseRect(RasterPlane<T>& p);
    void Progresso(int32_t v) const
    {
        if (OnProgresso)
            OnProgresso(v);
    }

    std::variant<std::monostate, Plane32*, Plane8*> bitmap_;
};

// The outline of the ellipse in box with a pen of width w in the given mode: the same
// pixels as DrawEllipse with a clear brush, found row by row rather than by testing the
// whole box. With `pedacos`, boxes covering the outline (a left and a right one for each
// band of rows) are appended to it.
template <typename T>
void DrawEllipseOutline(RasterPlane<T>& p, RasterRect box, int32_t w, T value, PenMode mode = PenMode::Copy,
                        std::vector<RasterRect>* pedacos = nullptr);
