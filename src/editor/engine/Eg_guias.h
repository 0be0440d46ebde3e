#pragma once
// The gradient tool's guide: a small cross at the start point and a line, rectangle or
// ellipse to the end point, drawn into the painted plane itself with a black pen in the
// not-xor mode, so every pixel of the outline is inverted and drawing the same guide a
// second time puts the plane back exactly. No copy of the plane is taken.
//
// RetanguloGuia is the area the guide last covered, always grown from (0, 0, 0, 0), so it
// contains the origin. Pedacos gives the pieces the last drawn (or removed) guide really
// touched, small boxes along its outline, which a caller can map instead of the whole
// area when the drawing is wide.

#include "editor/engine/Eg_tipos.h"
#include "platform/Numbers.h"
#include "platform/Raster.h"

#include <functional>
#include <variant>
#include <vector>

class TEdGuias {
public:
    TEdGuias() = default;
    ~TEdGuias();
    TEdGuias(const TEdGuias&) = delete;
    TEdGuias& operator=(const TEdGuias&) = delete;

    // The footer's first and second point (the guide's start and end).
    std::function<void(TPoint)> OnP1, OnP2;

    // A visible guide is removed from the old canvas first.
    void SetCanvas(Plane32* canvas);
    void SetCanvas(Plane8* canvas);
    void SetCanvas(std::nullptr_t);
    void SetPtInicial(TPoint p);
    void SetPtFinal(TPoint p);
    void SetTipo(TGuias t);
    void SetZoom(float z);
    void SetAtivado(bool on);

    // With a canvas and while active: the visible guide is removed and drawn again.
    void Pintar();
    void DesenhaSelecao();
    void ApagaSelecao();

    bool Ativado = false;
    bool Visivel = false;
    TGuias Tipo = psLinha;
    float Zoom = 1.0f;
    TPoint PtInicial{}, PtFinal{};
    TRect RetanguloGuia{};
    int32_t Largura = 0, Altura = 0;
    const std::vector<TRect>& Pedacos() const { return pedacos_; }
    bool TemCanvas() const { return !std::holds_alternative<std::monostate>(canvas_); }

private:
    template <typename V>
    void Muda(V& campo, V valor, const std::function<void(V)>* aviso);
    template <typename T>
    void Desenha(RasterPlane<T>& p);
    void DesenhaNoCanvas();
    void Remove();

    std::variant<std::monostate, Plane32*, Plane8*> canvas_;
    std::vector<TRect> pedacos_;
};
