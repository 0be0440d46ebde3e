/*
 * Draws the gradient guide into the plane and removes it by drawing the same not-xor figure a
 * second time. Each setter goes through Muda, which erases the visible guide, stores and reports
 * the new value, then calls Pintar; Pintar erases again and calls DesenhaSelecao, which paints,
 * sets Largura and Altura and marks the guide visible. ApagaSelecao paints once more only while
 * Visivel, so pixels are never inverted an odd number of times. Points, type and canvas must
 * change only after the guide is erased; otherwise the second pass would not match the first and
 * stray pixels would stay inverted.
 */
#include "editor/engine/Eg_guias.h"

#include "editor/engine/Eg_grad.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Grows r to take in the box b (the rule starts from (0, 0, 0, 0), so the origin stays in).
void TakeIn(TRect& r, TRect b)
{
    r.Left = std::min(r.Left, b.Left);
    r.Top = std::min(r.Top, b.Top);
    r.Right = std::max(r.Right, b.Right);
    r.Bottom = std::max(r.Bottom, b.Bottom);
}

// Boxes along the segment, each covering at most kStep pixels of it (both ends included).
void LinePieces(TPoint a, TPoint b, std::vector<TRect>& out)
{
    constexpr int32_t kStep = 64;
    const int64_t dx = int64_t(b.X) - a.X, dy = int64_t(b.Y) - a.Y;
    const int64_t len = std::max(std::llabs(dx), std::llabs(dy));
    // One piece per 64 steps along the longer axis, at least one: a length of 130 gives (130 + 63)
    // / 64 = 3 pieces.
    const int64_t n = std::max<int64_t>(1, (len + kStep - 1) / kStep);
    int64_t px = a.X, py = a.Y;
    for (int64_t i = 1; i <= n; ++i) {
        const int64_t qx = a.X + dx * i / n, qy = a.Y + dy * i / n;
        // The +1 makes right and bottom exclusive, so a zero-length segment still yields a 1 x 1
        // box.
        out.push_back({int32_t(std::min(px, qx)), int32_t(std::min(py, qy)), int32_t(std::max(px, qx) + 1),
                       int32_t(std::max(py, qy) + 1)});
        px = qx;
        py = qy;
    }
}

}  // namespace

// A guide still showing is inverted back before the object goes.
TEdGuias::~TEdGuias() { Remove(); }

void TEdGuias::Remove()
{
    if (Visivel)
        ApagaSelecao();
}

void TEdGuias::SetCanvas(Plane32* canvas)
{
    // The erase must happen on the old canvas, before it is replaced.
    Remove();
    canvas_ = canvas ? decltype(canvas_)(canvas) : decltype(canvas_)();
}

void TEdGuias::SetCanvas(Plane8* canvas)
{
    Remove();
    canvas_ = canvas ? decltype(canvas_)(canvas) : decltype(canvas_)();
}

void TEdGuias::SetCanvas(std::nullptr_t)
{
    Remove();
    canvas_ = std::monostate{};
}

// A value that differs: the visible guide is removed, the value stored and told, and the
// guide drawn again.
template <typename V>
void TEdGuias::Muda(V& campo, V valor, const std::function<void(V)>* aviso)
{
    // An unchanged value neither repaints nor calls the notifier.
    if (valor == campo)
        return;
    Remove();
    campo = valor;
    if (aviso && *aviso)
        (*aviso)(valor);
    Pintar();
}

void TEdGuias::SetPtInicial(TPoint p) { Muda(PtInicial, p, &OnP1); }
void TEdGuias::SetPtFinal(TPoint p) { Muda(PtFinal, p, &OnP2); }
void TEdGuias::SetTipo(TGuias t) { Muda<TGuias>(Tipo, t, nullptr); }
void TEdGuias::SetZoom(float z) { Muda<float>(Zoom, z, nullptr); }

void TEdGuias::SetAtivado(bool on)
{
    if (on == Ativado)
        return;
    // Ativado is set first because Pintar returns early while it is false.
    Ativado = on;
    if (on)
        Pintar();
    else
        Remove();
}

void TEdGuias::Pintar()
{
    if (!TemCanvas() || !Ativado)
        return;
    Remove();
    DesenhaSelecao();
}

void TEdGuias::DesenhaSelecao()
{
    if (!TemCanvas())
        return;
    DesenhaNoCanvas();
    const int32_t dx = RetornaDistancia(PtFinal.X, PtInicial.X), dy = RetornaDistancia(PtFinal.Y, PtInicial.Y);
    if (Tipo == psLinha) {
        Largura = dx;
        Altura = dy;
    } else {
        // Example: dx = 3 gives |2 x 3 - 1| = 5; dx = 0 gives 1.
        Largura = std::abs(CheckedSub(CheckedMul(2, dx), 1));
        Altura = std::abs(CheckedSub(CheckedMul(2, dy), 1));
    }
    Visivel = true;
}

void TEdGuias::ApagaSelecao()
{
    if (!Visivel || !TemCanvas())
        return;
    // The same figure again inverts every pixel back.
    DesenhaNoCanvas();
    Visivel = false;
    // Pedacos is left as is, still listing what the erase pass touched.
    RetanguloGuia = {0, 0, 0, 0};
}

void TEdGuias::DesenhaNoCanvas()
{
    if (auto* p = std::get_if<Plane32*>(&canvas_))
        Desenha(**p);
    else if (auto* q = std::get_if<Plane8*>(&canvas_))
        Desenha(**q);
}

template <typename T>
void TEdGuias::Desenha(RasterPlane<T>& p)
{
    // The plane's own pen and brush come back at RestoreState.
    p.SaveState();
    p.State.PenWidth = 1;
    p.State.PenColour = 0;
    p.State.BrushColour = uint32_t(RasterPlane<T>::kValueMask);
    // A white brush in not-xor leaves the inside as it is; a clear one does the same
    // without visiting it.
    p.State.Brush = BrushStyle::Clear;
    p.State.Mode = PenMode::NotXor;

    // Restarting both each call lets the erase pass report the same area and pieces as the draw
    // pass.
    RetanguloGuia = {0, 0, 0, 0};
    pedacos_.clear();
    const int32_t x = PtInicial.X, y = PtInicial.Y;
    DrawLine(p, x, CheckedSub(y, 4), x, CheckedAdd(y, 5));
    DrawLine(p, CheckedSub(x, 4), y, CheckedAdd(x, 5), y);
    const TRect cruz{x - 4, y - 4, x + 5, y + 5};
    TakeIn(RetanguloGuia, cruz);
    pedacos_.push_back(cruz);

    if (Tipo == psLinha) {
        DrawLine(p, x, y, PtFinal.X, PtFinal.Y);
        // Only the end point is added here; the cross already covers the start.
        TakeIn(RetanguloGuia, {PtFinal.X, PtFinal.Y, PtFinal.X, PtFinal.Y});
        LinePieces(PtInicial, PtFinal, pedacos_);
    } else {
        const int32_t dx = RetornaDistancia(PtFinal.X, x), dy = RetornaDistancia(PtFinal.Y, y);
        const TRect box = NormalizaRetangulo(
            {CheckedSub(x, dx), CheckedSub(y, dy), CheckedAdd(CheckedAdd(x, dx), 1), CheckedAdd(CheckedAdd(y, dy), 1)});
        const RasterRect rb{box.Left, box.Top, box.Right, box.Bottom};
        if (Tipo == psRetangulo) {
            DrawRectangle(p, rb);
            // The outline's four one-pixel edges: top, bottom, left, right.
            pedacos_.push_back({box.Left, box.Top, box.Right, box.Top + 1});
            pedacos_.push_back({box.Left, box.Bottom - 1, box.Right, box.Bottom});
            pedacos_.push_back({box.Left, box.Top, box.Left + 1, box.Bottom});
            pedacos_.push_back({box.Right - 1, box.Top, box.Right, box.Bottom});
        } else {
            // The raster core's ellipse, row by row.
            std::vector<RasterRect> pedacos;
            // With value 0 in not-xor each pixel becomes ~(0 ^ px), its inverse, as with the black
            // pen used for lines and rectangles.
            DrawEllipseOutline(p, rb, 1, T(0), PenMode::NotXor, &pedacos);
            for (const RasterRect& q : pedacos)
                pedacos_.push_back({q.Left, q.Top, q.Right, q.Bottom});
        }
        TakeIn(RetanguloGuia, box);
    }
    p.RestoreState();
}
