#include "editor/engine/Eg_grad.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

struct P64 {
    int64_t x = 0, y = 0;
};

int64_t FloorDiv(int64_t a, int64_t b)  // b > 0
{
    int64_t q = a / b;
    if (a % b != 0 && a < 0)
        --q;
    return q;
}

// Whether the segment PQ has a point in the closed box [0, w] x [0, h]: its box must
// overlap, and the four corners must not all lie strictly on one side of its line.
bool Touches(P64 p, P64 q, int64_t w, int64_t h)
{
    if (std::max(p.x, q.x) < 0 || std::min(p.x, q.x) > w || std::max(p.y, q.y) < 0 || std::min(p.y, q.y) > h)
        return false;
    const int64_t dx = q.x - p.x, dy = q.y - p.y;
    bool pos = false, neg = false;
    const P64 corners[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    for (const P64& c : corners) {
        const int64_t s = dx * (c.y - p.y) - dy * (c.x - p.x);
        if (s == 0)
            return true;
        (s > 0 ? pos : neg) = true;
    }
    return pos && neg;
}

// The pixel value of a Windows colour value: blue in the low byte; a grey on an alpha
// plane keeps its level in the low byte.
uint32_t PixelOf(int32_t r, int32_t g, int32_t b)
{
    return (uint32_t(RangeChecked(r, 0, 255)) << 16) | (uint32_t(RangeChecked(g, 0, 255)) << 8) |
           uint32_t(RangeChecked(b, 0, 255));
}

// A straight band from p to q (both ends), clipped to the plane; with `extra` each pixel
// also paints its neighbour (ex, ey) across the band's direction.
template <typename T>
void Band(RasterPlane<T>& plane, P64 p, P64 q, T v, bool extra, int32_t ex, int32_t ey)
{
    auto put = [&](int64_t x, int64_t y) {
        if (plane.Inside(int32_t(x), int32_t(y)))
            plane.Row(int32_t(y))[x] = T(v & RasterPlane<T>::kValueMask);
        if (extra && plane.Inside(int32_t(x + ex), int32_t(y + ey)))
            plane.Row(int32_t(y + ey))[x + ex] = T(v & RasterPlane<T>::kValueMask);
    };
    const bool xMajor = std::llabs(q.x - p.x) >= std::llabs(q.y - p.y);
    if (!xMajor) {
        std::swap(p.x, p.y);
        std::swap(q.x, q.y);
    }
    if (q.x < p.x)
        std::swap(p, q);
    const int64_t dx = q.x - p.x, dy = q.y - p.y;
    const int64_t limit = (xMajor ? plane.Width() : plane.Height()) - 1;
    const int64_t from = std::max<int64_t>(p.x, 0), to = std::min<int64_t>(q.x, limit);
    for (int64_t a = from; a <= to; ++a) {
        const int64_t b = dx == 0 ? p.y : p.y + FloorDiv(2 * (a - p.x) * dy + dx, 2 * dx);
        if (xMajor)
            put(a, b);
        else
            put(b, a);
    }
}

}  // namespace

template <typename T>
void DrawEllipseOutline(RasterPlane<T>& p, RasterRect box, int32_t w, T value, PenMode mode,
                        std::vector<RasterRect>* pedacos)
{
    if (box.Left > box.Right)
        std::swap(box.Left, box.Right);
    if (box.Top > box.Bottom)
        std::swap(box.Top, box.Bottom);
    if (box.Right <= box.Left || box.Bottom <= box.Top || w < 1)
        return;
    // The inside test of the raster core's ellipse, and each row's run of inside pixels.
    const double cx = (double(box.Left) + box.Right) / 2.0, cy = (double(box.Top) + box.Bottom) / 2.0;
    const double a = box.Width() / 2.0, c = box.Height() / 2.0;
    auto inside = [&](int64_t x, int64_t y) {
        if (x < box.Left || y < box.Top || x >= box.Right || y >= box.Bottom)
            return false;
        const double fx = (double(x) + 0.5 - cx) / a, fy = (double(y) + 0.5 - cy) / c;
        return fx * fx + fy * fy <= 1.0;
    };
    const int64_t y0 = std::max<int64_t>(box.Top, 0), y1 = std::min<int64_t>(box.Bottom, p.Height());
    if (y0 >= y1)
        return;
    // Runs for rows y0 - w to y1 + w; an empty run has l >= r.
    const int64_t first = y0 - w, rows = (y1 + w) - first;
    std::vector<std::pair<int64_t, int64_t>> runs(size_t(rows), {0, 0});
    for (int64_t i = 0; i < rows; ++i) {
        const int64_t y = first + i;
        if (y < box.Top || y >= box.Bottom)
            continue;
        const double fy = (double(y) + 0.5 - cy) / c;
        const double rest = 1.0 - fy * fy;
        if (rest < 0)
            continue;
        const double half = a * std::sqrt(rest);
        int64_t l = std::clamp<int64_t>(int64_t(std::ceil(cx - half - 0.5)), box.Left, box.Right);
        while (l < box.Right && !inside(l, y))
            ++l;
        while (l > box.Left && inside(l - 1, y))
            --l;
        if (l >= box.Right || !inside(l, y))
            continue;
        int64_t r = std::clamp<int64_t>(int64_t(std::floor(cx + half - 0.5)), l, box.Right - 1);
        while (r > l && !inside(r, y))
            --r;
        while (r + 1 < box.Right && inside(r + 1, y))
            ++r;
        runs[size_t(i)] = {l, r + 1};
    }
    const T v = T(value & RasterPlane<T>::kValueMask);
    const int64_t pw = p.Width();
    // The pieces: per band of rows, the box of the left runs and that of the right runs.
    constexpr int64_t kBanda = 16;
    int64_t bandaTopo = y0;
    RasterRect esq{INT32_MAX, 0, INT32_MIN, 0}, dir = esq;
    auto fechaBanda = [&](int64_t fim) {
        for (RasterRect* q : {&esq, &dir})
            if (q->Right > q->Left)
                pedacos->push_back({q->Left, int32_t(bandaTopo), q->Right, int32_t(fim)});
        esq = dir = RasterRect{INT32_MAX, 0, INT32_MIN, 0};
        bandaTopo = fim;
    };
    auto junta = [](RasterRect& q, int64_t a0, int64_t a1) {
        q.Left = int32_t(std::min<int64_t>(q.Left, a0));
        q.Right = int32_t(std::max<int64_t>(q.Right, a1));
    };
    auto span = [&](int64_t y, int64_t x0, int64_t x1, bool esquerda) {
        if (pedacos)
            junta(esquerda ? esq : dir, x0, x1);
        T* row = p.Row(int32_t(y));
        const int64_t a = std::max<int64_t>(x0, 0), e = std::min(x1, pw);
        if (mode == PenMode::Copy)
            for (int64_t x = a; x < e; ++x)
                row[x] = v;
        else
            for (int64_t x = a; x < e; ++x)
                row[x] = T(~(v ^ row[x]) & RasterPlane<T>::kValueMask);
    };
    for (int64_t y = y0; y < y1; ++y) {
        if (pedacos && y - bandaTopo == kBanda)
            fechaBanda(y);
        const auto [l, r] = runs[size_t(y - first)];
        if (l >= r)
            continue;
        int64_t il = l + w, ir = r - w;
        for (int32_t k = 1; k <= w; ++k) {
            for (int64_t yy : {y - k, y + k}) {
                const auto [ol, orr] = runs[size_t(yy - first)];
                if (ol >= orr) {
                    il = r;
                    ir = l;
                } else {
                    il = std::max(il, ol);
                    ir = std::min(ir, orr);
                }
            }
        }
        if (il >= ir) {
            span(y, l, r, true);
        } else {
            span(y, l, il, true);
            span(y, ir, r, false);
        }
    }
    if (pedacos)
        fechaBanda(y1);
}

template void DrawEllipseOutline(Plane32&, RasterRect, int32_t, uint32_t, PenMode, std::vector<RasterRect>*);
template void DrawEllipseOutline(Plane8&, RasterRect, int32_t, uint8_t, PenMode, std::vector<RasterRect>*);

void TGradiente::Execute()
{
    if (PtInicial == PtFinal)
        return;
    for (TPoint q : {PtInicial, PtFinal})
        if (std::abs(int64_t(q.X)) > kLimiteCoordenada || std::abs(int64_t(q.Y)) > kLimiteCoordenada)
            return;
    auto run = [&](auto& plane) {
        plane.SaveState();
        if (Tipo == psLinha)
            GradienteLinha(plane);
        else
            GradienteElipseRect(plane);
        plane.RestoreState();
    };
    if (auto* p = std::get_if<Plane32*>(&bitmap_))
        run(**p);
    else if (auto* q = std::get_if<Plane8*>(&bitmap_))
        run(**q);
}

template <typename T>
void TGradiente::GradienteLinha(RasterPlane<T>& p)
{
    const P64 A{PtInicial.X, PtInicial.Y}, B{PtFinal.X, PtFinal.Y};
    const int64_t w = p.Width(), h = p.Height();
    // The direction AB turned a quarter turn, of the same length.
    const P64 n{-(B.y - A.y), B.x - A.x};
    auto moved = [&](P64 q, int64_t k) { return P64{q.x + k * n.x, q.y + k * n.y}; };
    // Each starting edge is pushed outwards until it no longer touches the plane.
    auto push = [&](int64_t sign, P64& sa, P64& sb) {
        sa = moved(A, sign);
        sb = moved(B, sign);
        if (sign < 0)
            sa = A, sb = B;
        if (!Touches(sa, sb, w, h))
            return;
        for (int64_t k = 2;; ++k) {
            sa = moved(A, sign * k);
            sb = moved(B, sign * k);
            if (!Touches(sa, sb, w, h) || k > 20000)
                return;
        }
    };
    P64 s1a, s1b, s2a, s2b;
    push(-1, s1a, s1b);
    push(+1, s2a, s2b);
    const int64_t xs[4] = {s1a.x, s1b.x, s2a.x, s2b.x}, ys[4] = {s1a.y, s1b.y, s2a.y, s2b.y};
    RetanguloAlterado = {int32_t(*std::min_element(xs, xs + 4)), int32_t(*std::min_element(ys, ys + 4)),
                         int32_t(*std::max_element(xs, xs + 4)), int32_t(*std::max_element(ys, ys + 4))};

    const double L = DistanciaEntreDoisPontos(PtInicial, PtFinal);
    const int32_t E = RoundHalfEven(L);
    const double ux = double(A.x - B.x) / L, uy = double(A.y - B.y) / L;
    const int32_t ri = RetornaValorR(CorIni), gi = RetornaValorG(CorIni), bi = RetornaValorB(CorIni);
    const int32_t rf = RetornaValorR(CorFin), gf = RetornaValorG(CorFin), bf = RetornaValorB(CorFin);
    const double sr = (ri - rf) / L, sg = (gi - gf) / L, sb = (bi - bf) / L;
    // The second pixel of a band lies across it towards A: the next band paints over it
    // where it is adjacent and it fills the pixel between where it is not, so every band
    // keeps its own colour and none is missing; the last one reaches A's column or row.
    const bool bandXMajor = std::fabs(uy) >= std::fabs(ux);
    const int32_t ex = bandXMajor ? 0 : (ux > 0 ? 1 : -1), ey = bandXMajor ? (uy > 0 ? 1 : -1) : 0;
    Progresso(0);
    p.State.PenWidth = 1;
    for (int32_t i = 0; i < E; ++i) {
        const T v = T(PixelOf(rf + RoundHalfEven(i * sr), gf + RoundHalfEven(i * sg), bf + RoundHalfEven(i * sb)));
        const int32_t d = E - i;
        const int64_t ox = RoundHalfEven(d * ux), oy = RoundHalfEven(d * uy);
        Band(p, P64{s2a.x - ox, s2a.y - oy}, P64{s1a.x - ox, s1a.y - oy}, v, i > 0, ex, ey);
        Progresso(RoundHalfEven(i * 100.0 / L));
    }
}

template <typename T>
void TGradiente::GradienteElipseRect(RasterPlane<T>& p)
{
    const TPoint A = PtInicial;
    const int32_t dx = RetornaDistancia(PtFinal.X, A.X), dy = RetornaDistancia(PtFinal.Y, A.Y);
    const int32_t N = std::max(dx, dy);
    // The outermost ring's box ends one past A + N.
    RetanguloAlterado = {CheckedSub(A.X, N), CheckedSub(A.Y, N), CheckedAdd(CheckedAdd(A.X, N), 1),
                         CheckedAdd(CheckedAdd(A.Y, N), 1)};
    const int32_t ri = RetornaValorR(CorIni), gi = RetornaValorG(CorIni), bi = RetornaValorB(CorIni);
    const int32_t rf = RetornaValorR(CorFin), gf = RetornaValorG(CorFin), bf = RetornaValorB(CorFin);
    const double sr = double(rf - ri) / N, sg = double(gf - gi) / N, sb = double(bf - bi) / N;
    Progresso(0);
    p.State.PenWidth = 1;
    p.State.Mode = PenMode::Copy;
    p.State.Brush = BrushStyle::Clear;
    for (int32_t i = 0; i <= N; ++i) {
        const uint32_t v = PixelOf(ri + RoundHalfEven(i * sr), gi + RoundHalfEven(i * sg), bi + RoundHalfEven(i * sb));
        p.State.PenColour = p.State.BrushColour = v;
        const int32_t k = N - i;
        const int32_t hx = RoundHalfEven(double(k) * dx / N), hy = RoundHalfEven(double(k) * dy / N);
        const RasterRect box{A.X - hx, A.Y - hy, A.X + hx + 1, A.Y + hy + 1};
        if (k == 0)
            DrawPixel(p, A.X, A.Y);
        else if (Tipo == psRetangulo)
            DrawRectangle(p, box);
        else
            DrawEllipseOutline(p, box, i == 0 ? 1 : 2, T(v));
        Progresso(RoundHalfEven(i * 100.0 / N));
    }
}
