/*
 * Sizes the raster planes and implements every drawing, fill, copy, stretch and turn operation for
 * both pixel types. Sizes pass a range check and then a separate allocation whose std::bad_alloc
 * becomes a failed Result, so the plane is swapped in only on success. A test counter can force
 * one allocation to fail. Wide lines, ellipses, round rectangles and arcs first mark a Coverage
 * grid over their clipped box and then write it in one pass, so not-xor touches each pixel once.
 * Copies, stretches and quarter turns work directly on row memory.
 */
#include "platform/Raster.h"

#include "platform/Memory.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
// Counts down plane allocations until a forced failure; 0 means off. It is atomic so that
// concurrent allocations each take exactly one step from it.
std::atomic<int> g_failPlaneAt{0};

// True when this allocation is the one a test asked to fail.
bool PlaneAllocationFails()
{
    // Decrements only while positive; a failed compare_exchange_weak reloads n, so the retry uses
    // the current count. With 3 set, the first two calls see 3 and 2 and succeed, the third sees 1
    // and fails, and later calls see 0.
    int n = g_failPlaneAt.load(std::memory_order_relaxed);
    while (n > 0 && !g_failPlaneAt.compare_exchange_weak(n, n - 1, std::memory_order_relaxed)) {
    }
    return n == 1;
}

// Zero sides pass. The product is taken in 64 bits, so 65536 x 65536 gives 2^32 without overflow
// and is refused, being above 2^28.
Result SizeInRange(int32_t width, int32_t height)
{
    if (width < 0 || height < 0 || width > kRasterMaxSide || height > kRasterMaxSide ||
        int64_t(width) * int64_t(height) > kRasterMaxPixels)
        return Result::Failure("plane size " + std::to_string(width) + " x " + std::to_string(height) +
                               " is out of range");
    return Result::Success();
}

// The reason starts with kNotEnoughMemory and is followed by the requested size.
Result NoMemoryFor(int32_t width, int32_t height)
{
    return Result::Failure(std::string(kNotEnoughMemory) + " for a picture of " + std::to_string(width) + " x " +
                           std::to_string(height));
}
}  // namespace

// A negative n is stored as 0, which turns the forced failure off.
void FailPlaneAllocation(int n) { g_failPlaneAt.store(std::max(n, 0), std::memory_order_relaxed); }

template <typename T>
Result RasterPlane<T>::Create(int32_t width, int32_t height)
{
    if (Result r = SizeInRange(width, height); !r)
        return r;
    // The pixels are built in a separate vector and swapped in only after every check passes. A
    // failure therefore leaves the old pixels and size as they were.
    std::vector<T, PlaneAllocator<T>> fresh;
    try {
        // Cannot overflow: SizeInRange has already capped the count at 2^28.
        const size_t count = size_t(width) * size_t(height);
        // A plane of zero pixels skips the forced-failure check and never uses up the test
        // counter.
        if (count > 0 && PlaneAllocationFails())
            throw std::bad_alloc();
        fresh.assign(count, T(0));
    } catch (const std::bad_alloc&) {
        return NoMemoryFor(width, height);
    }
    px_.swap(fresh);
    w_ = width;
    h_ = height;
    return Result::Success();
}

template <typename T>
Result RasterPlane<T>::Reshape(int32_t width, int32_t height)
{
    if (Result r = SizeInRange(width, height); !r)
        return r;
    // Example: with capacity 1000, a count of 600 keeps the memory; 400 (below 500) and 1200 both
    // reallocate.
    const size_t count = size_t(width) * size_t(height);
    // Memory of more than twice the pixels goes back.
    if (count > px_.capacity() || count < px_.capacity() / 2) {
        std::vector<T, PlaneAllocator<T>> fresh;
        try {
            if (PlaneAllocationFails())
                throw std::bad_alloc();
            // resize without a value goes through PlaneAllocator's no-argument construct, so the
            // new pixels are left unset rather than zeroed.
            fresh.resize(count);
        } catch (const std::bad_alloc&) {
            return NoMemoryFor(width, height);
        }
        px_.swap(fresh);
    } else {
        // The count is within the capacity here, so the resize keeps the existing memory.
        px_.resize(count);
    }
    w_ = width;
    h_ = height;
    return Result::Success();
}

template <typename T>
void RasterPlane<T>::Fill(T v)
{
    // The value is masked so the colour plane's fourth byte stays 0.
    std::fill(px_.begin(), px_.end(), T(v & kValueMask));
}

namespace {

RasterRect Normalised(RasterRect r)
{
    // A box given by two opposite corners in any order becomes the same box.
    if (r.Left > r.Right)
        std::swap(r.Left, r.Right);
    if (r.Top > r.Bottom)
        std::swap(r.Top, r.Bottom);
    return r;
}

// Intersects the box with the plane [0, w) x [0, h). The result may be empty or inverted when the
// box lies off the plane, so callers test Right <= Left.
RasterRect Clipped(RasterRect r, int32_t w, int32_t h)
{
    r.Left = std::max(r.Left, 0);
    r.Top = std::max(r.Top, 0);
    r.Right = std::min(r.Right, w);
    r.Bottom = std::min(r.Bottom, h);
    return r;
}

// Which pixels of a box a figure touches, and with what: 2 = pen, 1 = brush. A figure is
// first marked here and then written once, so each pixel is touched once in not-xor.
class Coverage {
public:
    Coverage(RasterRect box) : box_(box)
    {
        // An empty box leaves cells_ empty. Apply then returns at once, and Mark's bounds test
        // rejects every point.
        if (box_.Right > box_.Left && box_.Bottom > box_.Top)
            cells_.assign(size_t(box_.Width()) * size_t(box_.Height()), 0);
    }
    void Mark(int32_t x, int32_t y, uint8_t kind)
    {
        if (x < box_.Left || y < box_.Top || x >= box_.Right || y >= box_.Bottom)
            return;
        uint8_t& c = cells_[size_t(y - box_.Top) * size_t(box_.Width()) + size_t(x - box_.Left)];
        // Keeping the larger kind lets pen win over brush. A pixel marked many times, as where a
        // wide line's discs overlap, is still written only once.
        c = std::max(c, kind);
    }
    template <typename T>
    void Apply(RasterPlane<T>& p) const
    {
        // Writes each marked cell once with the plane's current pen or brush colour and mode;
        // cells left at 0 are not touched.
        if (cells_.empty())
            return;
        const DrawState& s = p.State;
        for (int32_t y = box_.Top; y < box_.Bottom; ++y) {
            const uint8_t* c = &cells_[size_t(y - box_.Top) * size_t(box_.Width())];
            for (int32_t x = box_.Left; x < box_.Right; ++x, ++c) {
                if (*c == 2)
                    p.Put(x, y, T(s.PenColour), s.Mode);
                else if (*c == 1)
                    p.Put(x, y, T(s.BrushColour), s.Mode);
            }
        }
    }

private:
    RasterRect box_;
    std::vector<uint8_t> cells_;
};

// The points of a line from (x0, y0) to (x1, y1), both ends included. Ties on the minor
// axis step at the half-way error (err >= 0 after the update moves), which keeps a line and
// its reverse apart by at most that pixel.
template <typename F>
void Bresenham(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool last, F&& f)
{
    // dy is kept negative so that err = dx + dy drives every octant. 64-bit differences avoid
    // overflow between int32 extremes. Trace (0,0) to (3,1): err starts at 2 and the points are
    // (0,0), (1,0), (2,1), then the end (3,1).
    int64_t dx = std::llabs(int64_t(x1) - x0), dy = -std::llabs(int64_t(y1) - y0);
    int32_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int64_t err = dx + dy;
    int32_t x = x0, y = y0;
    for (;;) {
        // The end test comes before the plot, so with last false the end point is skipped and a
        // zero-length line plots nothing.
        if (x == x1 && y == y1) {
            if (last)
                f(x, y);
            return;
        }
        f(x, y);
        int64_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

void MarkDisc(Coverage& c, int32_t cx, int32_t cy, int32_t w)
{
    // A disc of diameter w whose centre lies at the pixel centre of (cx, cy) for odd w and at
    // the corner to its lower right for even w.
    const double r = w / 2.0;
    // Offsets run over a w x w square. For w = 3, lo = -1 and r² = 2.25; the corners give 2, so
    // the disc is the full 3 x 3. For w = 4 the offsets are ±0.5 and ±1.5, and the corners give
    // 4.5 > 4, so 12 of the 16 pixels are marked.
    const int32_t lo = -(w / 2), hi = lo + w;
    const double off = (w % 2) ? 0.0 : 0.5;
    for (int32_t dy = lo; dy < hi; ++dy)
        for (int32_t dx = lo; dx < hi; ++dx) {
            double fx = dx + off, fy = dy + off;
            if (fx * fx + fy * fy <= r * r)
                c.Mark(cx + dx, cy + dy, 2);
        }
}

// A figure given by an inside test over a normalised box: its outline (pen, width w) is
// every inside pixel with an outside pixel within w steps left, right, up or down; the rest
// of the inside is the brush's.
template <typename T>
void DrawShape(RasterPlane<T>& p, RasterRect box, const std::function<bool(int32_t, int32_t)>& inside,
               const std::function<bool(int32_t, int32_t)>& outlineFilter = nullptr)
{
    box = Normalised(box);
    // Only the clipped box is scanned, but `in` tests against the unclipped box. Pixels beyond the
    // plane's edge thus still count as inside, and no false outline appears where the plane cuts
    // the figure.
    RasterRect work = Clipped(box, p.Width(), p.Height());
    if (work.Right <= work.Left || work.Bottom <= work.Top)
        return;
    const int32_t w = p.State.PenWidth;
    // With an outline filter (arcs), the inside is never filled.
    const bool fill = p.State.Brush == BrushStyle::Solid && !outlineFilter;
    Coverage cov(work);
    auto in = [&](int32_t x, int32_t y) {
        return x >= box.Left && y >= box.Top && x < box.Right && y < box.Bottom && inside(x, y);
    };
    for (int32_t y = work.Top; y < work.Bottom; ++y)
        for (int32_t x = work.Left; x < work.Right; ++x) {
            if (!in(x, y))
                continue;
            bool edge = false;
            // Each inside pixel checks up to w steps in four directions, so the cost is about the
            // area times w inside tests. With w = 0 the loop does not run and every inside pixel
            // is brush.
            for (int32_t k = 1; k <= w && !edge; ++k)
                edge = !in(x - k, y) || !in(x + k, y) || !in(x, y - k) || !in(x, y + k);
            if (edge && w > 0) {
                // An edge pixel the filter rejects is left unmarked, not given to the brush.
                if (!outlineFilter || outlineFilter(x, y))
                    cov.Mark(x, y, 2);
            } else if (fill) {
                cov.Mark(x, y, 1);
            }
        }
    cov.Apply(p);
}

std::function<bool(int32_t, int32_t)> EllipseTest(RasterRect b)
{
    // Tests pixel centres (x + 0.5). Box 0,0,4,2 gives centre (2,1) and half-axes 2 and 1; pixel
    // (0,0) gives 0.5625 + 0.25 ≤ 1 and is inside.
    const double cx = (b.Left + b.Right) / 2.0, cy = (b.Top + b.Bottom) / 2.0;
    const double a = b.Width() / 2.0, c = b.Height() / 2.0;
    return [=](int32_t x, int32_t y) {
        double fx = (x + 0.5 - cx) / a, fy = (y + 0.5 - cy) / c;
        return fx * fx + fy * fy <= 1.0;
    };
}

}  // namespace

template <typename T>
void DrawPixel(RasterPlane<T>& p, int32_t x, int32_t y)
{
    // A single Put, so a pixel off the plane is dropped.
    p.Put(x, y, T(p.State.PenColour), p.State.Mode);
}

template <typename T>
void DrawLine(RasterPlane<T>& p, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    // Widths of 0 or less are drawn as 1.
    const int32_t w = std::max(p.State.PenWidth, 1);
    if (w == 1) {
        // Bresenham moves every step, so a 1-pixel line never repeats a pixel and can be written
        // directly without Coverage.
        Bresenham(x0, y0, x1, y1, false, [&](int32_t x, int32_t y) { DrawPixel(p, x, y); });
        return;
    }
    RasterRect box = Normalised({x0, y0, x1, y1});
    // The box grows by w on each side so it holds the discs at both ends. The extra 1 on the right
    // and bottom allows for the exclusive edges.
    box = {box.Left - w, box.Top - w, box.Right + w + 1, box.Bottom + w + 1};
    Coverage cov(Clipped(box, p.Width(), p.Height()));
    // A disc is stamped at every point, end included, which gives the round ends. Discs off the
    // plane are dropped by Mark.
    Bresenham(x0, y0, x1, y1, true, [&](int32_t x, int32_t y) { MarkDisc(cov, x, y, w); });
    cov.Apply(p);
}

template <typename T>
void DrawRectangle(RasterPlane<T>& p, RasterRect box)
{
    // Row by row: the outline is every pixel within the pen width of an edge.
    box = Normalised(box);
    const RasterRect work = Clipped(box, p.Width(), p.Height());
    // A negative width is treated as 0. The spans of a row are disjoint, so each pixel is written
    // at most once without Coverage.
    const int32_t w = std::max(p.State.PenWidth, 0);
    const bool fill = p.State.Brush == BrushStyle::Solid;
    const T pen = T(p.State.PenColour), brush = T(p.State.BrushColour);
    const PenMode mode = p.State.Mode;
    auto span = [&](int32_t y, int32_t x0, int32_t x1, T v) {
        for (int32_t x = std::max(x0, work.Left); x < std::min(x1, work.Right); ++x)
            p.Put(x, y, v, mode);
    };
    // Example: box 0,0,10,6 with w = 2 makes rows 0, 1, 4 and 5 all pen. Rows 2 and 3 are pen on
    // columns 0–1 and 8–9, and brush on 2–7 when the brush is solid. 64-bit values keep Left + w
    // from overflowing.
    const int64_t innerL = int64_t(box.Left) + w, innerR = int64_t(box.Right) - w;
    for (int32_t y = work.Top; y < work.Bottom; ++y) {
        const bool edgeRow = int64_t(y) < int64_t(box.Top) + w || int64_t(y) >= int64_t(box.Bottom) - w;
        // When the left and right pen bands meet (innerL >= innerR), the whole row is pen.
        if (edgeRow || innerL >= innerR) {
            span(y, box.Left, box.Right, w > 0 ? pen : brush);
            continue;
        }
        span(y, box.Left, int32_t(innerL), pen);
        if (fill)
            span(y, int32_t(innerL), int32_t(innerR), brush);
        span(y, int32_t(innerR), box.Right, pen);
    }
}

template <typename T>
void DrawEllipse(RasterPlane<T>& p, RasterRect box)
{
    box = Normalised(box);
    // Building the test from the normalised box keeps its centre and half-axes positive.
    DrawShape(p, box, EllipseTest(box));
}

template <typename T>
void DrawRoundRect(RasterPlane<T>& p, RasterRect box, int32_t cornerW, int32_t cornerH)
{
    box = Normalised(box);
    // Corner sizes are made positive and capped at the box's sides; a zero size draws a plain
    // rectangle.
    const int32_t cw = std::min(std::abs(cornerW), box.Width()), ch = std::min(std::abs(cornerH), box.Height());
    if (cw == 0 || ch == 0) {
        DrawRectangle(p, box);
        return;
    }
    // Each corner is a quarter of a cw x ch ellipse placed in that corner.
    auto tl = EllipseTest({box.Left, box.Top, box.Left + cw, box.Top + ch});
    auto tr = EllipseTest({box.Right - cw, box.Top, box.Right, box.Top + ch});
    auto bl = EllipseTest({box.Left, box.Bottom - ch, box.Left + cw, box.Bottom});
    auto br = EllipseTest({box.Right - cw, box.Bottom - ch, box.Right, box.Bottom});
    // Example: box 0,0,20,10 with corner 6 x 4 gives midL = 3 and midT = 2, so pixels with x < 3
    // and y < 2 follow the 0,0,6,4 ellipse. The quarter ends at that ellipse's centre, where it
    // meets the straight edges, and every other pixel of the box is inside.
    const int32_t midL = box.Left + cw / 2, midR = box.Right - cw / 2, midT = box.Top + ch / 2,
                  midB = box.Bottom - ch / 2;
    DrawShape(p, box, [=](int32_t x, int32_t y) {
        if (x < midL && y < midT)
            return tl(x, y);
        if (x >= midR && y < midT)
            return tr(x, y);
        if (x < midL && y >= midB)
            return bl(x, y);
        if (x >= midR && y >= midB)
            return br(x, y);
        return true;
    });
}

template <typename T>
void DrawArc(RasterPlane<T>& p, RasterRect box, int32_t sx, int32_t sy, int32_t ex, int32_t ey)
{
    box = Normalised(box);
    const double cx = (box.Left + box.Right) / 2.0, cy = (box.Top + box.Bottom) / 2.0;
    constexpr double kTwoPi = 6.283185307179586;
    // Angles grow counter-clockwise on the screen (y down, so the y difference is negated).
    auto angle = [&](double x, double y) {
        double a = std::atan2(-(y - cy), x - cx);
        return a < 0 ? a + kTwoPi : a;
    };
    // Example: start at the bottom point (angle 3π/2) and end at the right point (angle 0) give
    // span 0 − 3π/2 + 2π = π/2, the lower right quarter. Equal directions give a span of 2π, the
    // whole outline.
    const double a0 = angle(sx, sy);
    double span = angle(ex, ey) - a0;
    if (span <= 0)
        span += kTwoPi;
    DrawShape(p, box, EllipseTest(box), [=](int32_t x, int32_t y) {
        // Measures the pixel centre's angle from the start, wrapped into [0, 2π).
        double d = angle(x + 0.5, y + 0.5) - a0;
        if (d < 0)
            d += kTwoPi;
        return d <= span;
    });
}

template <typename T>
void FloodFillSurface(RasterPlane<T>& p, int32_t x, int32_t y, T surface)
{
    constexpr T mask = RasterPlane<T>::kValueMask;
    surface &= mask;
    if (!p.Inside(x, y) || T(p.Get(x, y) & mask) != surface)
        return;
    // Every filled pixel takes the same value, so the fill is a copy of that value, and a
    // value equal to the surface changes nothing.
    const T brush = T(p.State.BrushColour) & mask;
    // In not-xor, each filled pixel becomes what Put would make of the surface value.
    const T value = p.State.Mode == PenMode::Copy ? brush : T(~(brush ^ surface) & mask);
    // Without this return, filled pixels would still match the surface and be pushed again and
    // again.
    if (value == surface)
        return;
    const int32_t w = p.Width(), h = p.Height();
    auto match = [&](const T* row, int32_t i) { return T(row[i] & mask) == surface; };
    struct Seed { int32_t x, y; };
    // An explicit stack of seeds keeps large fills from recursing deeply.
    std::vector<Seed> stack{{x, y}};
    while (!stack.empty()) {
        Seed s = stack.back();
        stack.pop_back();
        T* row = p.Row(s.y);
        // A seed whose pixel was already filled by another span no longer matches and is skipped.
        if (!match(row, s.x))
            continue;
        int32_t l = s.x, r = s.x;
        while (l > 0 && match(row, l - 1))
            --l;
        while (r + 1 < w && match(row, r + 1))
            ++r;
        // Pixels are written directly with the masked value, bypassing Put, since the value is
        // already final.
        std::fill(row + l, row + r + 1, value);
        for (int32_t ny : {s.y - 1, s.y + 1}) {
            if (ny < 0 || ny >= h)
                continue;
            const T* nrow = p.Row(ny);
            int32_t i = l;
            // Scans the row above and below only within [l, r], pushing one seed per run of
            // matching pixels. Pixels beyond the span on those rows are reached when a seed's own
            // span extends to them.
            while (i <= r) {
                if (!match(nrow, i)) {
                    ++i;
                    continue;
                }
                stack.push_back({i, ny});
                while (i <= r && match(nrow, i))
                    ++i;
            }
        }
    }
}

template <typename T>
void FillRegion(RasterPlane<T>& p, const QRegion& r)
{
    const T brush = T(p.State.BrushColour);
    const PenMode mode = p.State.Mode;
    for (const QRect& q : r) {
        RasterRect c = Clipped({q.x(), q.y(), q.x() + q.width(), q.y() + q.height()}, p.Width(), p.Height());
        for (int32_t y = c.Top; y < c.Bottom; ++y) {
            if (mode == PenMode::Copy) {
                // std::max keeps the end from falling before the start when the clipped rectangle
                // has no columns. Rows outside the plane make the outer loop empty.
                std::fill(p.Row(y) + c.Left, p.Row(y) + std::max(c.Left, c.Right),
                          T(brush & RasterPlane<T>::kValueMask));
            } else {
                // Not-xor reads each destination pixel, so it goes pixel by pixel through Put.
                for (int32_t x = c.Left; x < c.Right; ++x)
                    p.Put(x, y, brush, mode);
            }
        }
    }
}

template <typename T>
void CopyRect(const RasterPlane<T>& src, RasterRect box, RasterPlane<T>& dst, int32_t dx, int32_t dy)
{
    box = Normalised(box);
    // Clip against the source, then against the destination.
    int64_t l = box.Left, t = box.Top, r = box.Right, b = box.Bottom;
    // ox and oy turn source coordinates into destination ones. Box 10,10,30,20 placed at (-5, 0)
    // gives ox = -15 and l = max(10, 0, 15) = 15, so source columns 15–29 land on destination
    // columns 0–14.
    int64_t ox = int64_t(dx) - l, oy = int64_t(dy) - t;
    l = std::max<int64_t>({l, 0, -ox});
    t = std::max<int64_t>({t, 0, -oy});
    r = std::min<int64_t>({r, src.Width(), dst.Width() - ox});
    b = std::min<int64_t>({b, src.Height(), dst.Height() - oy});
    if (r <= l)
        return;
    // Each row goes through memcpy, which needs the source and destination rows not to overlap in
    // memory. A box clipped empty vertically leaves the loop without rows.
    for (int64_t y = t; y < b; ++y)
        std::memcpy(dst.Row(int32_t(y + oy)) + (l + ox), src.Row(int32_t(y)) + l, size_t(r - l) * sizeof(T));
}

template <typename T>
void CopyUnderRegion(const RasterPlane<T>& src, RasterPlane<T>& dst, const QRegion& r)
{
    for (const QRect& q : r) {
        // Clipping to the smaller of the two planes keeps every rectangle inside both, so each
        // copies to the same place.
        RasterRect c = Clipped({q.x(), q.y(), q.x() + q.width(), q.y() + q.height()},
                               std::min(src.Width(), dst.Width()), std::min(src.Height(), dst.Height()));
        if (c.Right > c.Left)
            CopyRect(src, c, dst, c.Left, c.Top);
    }
}

template <typename T>
void StretchNearest(const RasterPlane<T>& src, RasterRect sbox, RasterPlane<T>& dst, RasterRect dbox)
{
    sbox = Normalised(sbox);
    dbox = Normalised(dbox);
    const int64_t sw = sbox.Width(), sh = sbox.Height(), dw = dbox.Width(), dh = dbox.Height();
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 || src.Empty())
        return;
    const RasterRect out = Clipped(dbox, dst.Width(), dst.Height());
    if (out.Right <= out.Left || out.Bottom <= out.Top)
        return;
    // The source column of each destination column is computed once and reused for every row.
    std::vector<int32_t> cols(size_t(out.Width()));
    for (int32_t x = out.Left; x < out.Right; ++x) {
        int64_t i = x - dbox.Left;
        // Example: sw = 3, dw = 6 gives columns 0, 0, 1, 1, 2, 2; sw = 4, dw = 2 gives 1 and 3.
        int64_t sx = sbox.Left + ((2 * i + 1) * sw) / (2 * dw);
        cols[size_t(x - out.Left)] = int32_t(std::clamp<int64_t>(sx, 0, src.Width() - 1));
    }
    for (int32_t y = out.Top; y < out.Bottom; ++y) {
        int64_t j = y - dbox.Top;
        int64_t sy = std::clamp<int64_t>(sbox.Top + ((2 * j + 1) * sh) / (2 * dh), 0, src.Height() - 1);
        const T* s = src.Row(int32_t(sy));
        T* d = dst.Row(y) + out.Left;
        for (size_t k = 0; k < cols.size(); ++k)
            d[k] = s[cols[k]];
    }
}

template <typename T>
void ApplyMask(RasterPlane<T>& p, const uint8_t* mask, int32_t width, int32_t height, int32_t stride, int32_t x,
               int32_t y)
{
    if (!mask || width <= 0 || height <= 0)
        return;
    for (int32_t j = 0; j < height; ++j)
        for (int32_t i = 0; i < width; ++i)
            if (mask[size_t(j) * size_t(stride) + size_t(i)] >= 128)
                p.Put(x + i, y + j, T(p.State.PenColour), p.State.Mode);
}

// ---- quarter turns ----

template <typename T>
void TurnQuarters(const RasterPlane<T>& src, RasterRect box, int32_t quarters, RasterPlane<T>& dst, int32_t top,
                  int32_t bottom)
{
    // Maps any count, negative included, into 0–3; for example, -1 gives ((-1 % 4) + 4) % 4 = 3.
    const int32_t q = ((quarters % 4) + 4) % 4;
    const int32_t w = box.Width(), h = box.Height();
    top = std::max(top, 0);
    bottom = std::min(bottom, dst.Height());
    // Nothing is written unless dst is exactly the turned box's size.
    if (w <= 0 || h <= 0 || dst.Width() != (q % 2 ? h : w) || dst.Height() != (q % 2 ? w : h))
        return;
    if (q == 0) {
        for (int32_t y = top; y < bottom; ++y)
            std::memcpy(dst.Row(y), src.Row(box.Top + y) + box.Left, size_t(w) * sizeof(T));
        return;
    }
    if (q == 2) {
        for (int32_t y = top; y < bottom; ++y) {
            const T* s = src.Row(box.Top + h - 1 - y) + box.Left;
            std::reverse_copy(s, s + w, dst.Row(y));
        }
        return;
    }
    // Destination pixel (x, y) of a clockwise turn shows source pixel (y, h - 1 - x) of the
    // box; of a counter-clockwise one (w - 1 - y, x). Destination tiles of 64 x 64 pixels
    // read a source tile of the same size.
    constexpr int32_t kTile = 64;
    const int32_t dw = dst.Width();
    // The source step between consecutive destination columns. Clockwise, column x + 1 reads the
    // source row above (h − 1 − x), so the step is minus one source row; counter-clockwise it is
    // one row down.
    const ptrdiff_t passo = q == 1 ? -ptrdiff_t(src.Width()) : ptrdiff_t(src.Width());
    // The source pixel of destination pixel (x, y).
    auto fonte = [&](int32_t x, int32_t y) {
        return q == 1 ? src.Row(box.Top + h - 1 - x) + box.Left + y : src.Row(box.Top + x) + box.Left + (w - 1 - y);
    };
    for (int32_t ty = top; ty < bottom; ty += kTile) {
        const int32_t ey = std::min(ty + kTile, bottom);
        for (int32_t tx = 0; tx < dw; tx += kTile) {
            const int32_t ex = std::min(tx + kTile, dw);
            int32_t y = ty;
#if defined(__SSE2__)
            if constexpr (sizeof(T) == 4) {
                // Blocks of 4 x 4: four source rows of four pixels, transposed in registers.
                for (; y + 4 <= ey; y += 4) {
                    int32_t x = tx;
                    for (; x + 4 <= ex; x += 4) {
                        // Source rows of destination columns x .. x + 3, the four pixels of
                        // destination rows y .. y + 3 in each (right to left counter-clockwise).
                        const T* s0 = q == 1 ? fonte(x, y) : fonte(x, y + 3);
                        __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s0));
                        __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s0 + passo));
                        __m128i r2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s0 + 2 * passo));
                        __m128i r3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s0 + 3 * passo));
                        const __m128i t0 = _mm_unpacklo_epi32(r0, r1), t1 = _mm_unpacklo_epi32(r2, r3);
                        const __m128i t2 = _mm_unpackhi_epi32(r0, r1), t3 = _mm_unpackhi_epi32(r2, r3);
                        r0 = _mm_unpacklo_epi64(t0, t1);
                        r1 = _mm_unpackhi_epi64(t0, t1);
                        r2 = _mm_unpacklo_epi64(t2, t3);
                        r3 = _mm_unpackhi_epi64(t2, t3);
                        if (q == 3)
                            std::swap(r0, r3), std::swap(r1, r2);
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst.Row(y) + x), r0);
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst.Row(y + 1) + x), r1);
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst.Row(y + 2) + x), r2);
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst.Row(y + 3) + x), r3);
                    }
                    // Finishes this 4-row block's columns left over when the tile width is not a
                    // multiple of 4.
                    for (int32_t k = 0; k < 4; ++k) {
                        T* d = dst.Row(y + k);
                        const T* s1 = fonte(x, y + k);
                        for (int32_t xx = x; xx < ex; ++xx, s1 += passo)
                            d[xx] = *s1;
                    }
                }
            }
#endif
            // Otherwise G destination rows at once: each source row gives G pixels side by
            // side, one to each of them.
            constexpr int32_t G = sizeof(T) == 1 ? 16 : 8;
            // With SSE2 and 32-bit pixels the block loop leaves fewer than 4 rows, so this loop
            // does not run and the single-row loop finishes them. Elsewhere G is 16 for 8-bit
            // pixels and 8 for others.
            for (; y + G <= ey; y += G) {
                T* d[G];
                for (int32_t k = 0; k < G; ++k)
                    d[k] = dst.Row(y + k);
                const T* s1 = fonte(tx, y);
                for (int32_t x = tx; x < ex; ++x, s1 += passo) {
                    // Destination rows y + k are the neighbours in the same source row: s1[k]
                    // clockwise, s1[-k] counter-clockwise.
                    if (q == 1)
                        for (int32_t k = 0; k < G; ++k)
                            d[k][x] = s1[k];
                    else
                        for (int32_t k = 0; k < G; ++k)
                            d[k][x] = s1[-k];
                }
            }
            // Takes the rows left after the G-row groups one at a time.
            for (; y < ey; ++y) {
                T* d = dst.Row(y);
                const T* s1 = fonte(tx, y);
                for (int32_t x = tx; x < ex; ++x, s1 += passo)
                    d[x] = *s1;
            }
        }
    }
}

// Explicit instantiations, so the template definitions here link for each pixel type named below.
#define TINTORA_RASTER_INSTANTIATE(T)                                                                       \
    template class RasterPlane<T>;                                                                          \
    template void DrawPixel(RasterPlane<T>&, int32_t, int32_t);                                             \
    template void DrawLine(RasterPlane<T>&, int32_t, int32_t, int32_t, int32_t);                            \
    template void DrawRectangle(RasterPlane<T>&, RasterRect);                                               \
    template void DrawEllipse(RasterPlane<T>&, RasterRect);                                                 \
    template void DrawRoundRect(RasterPlane<T>&, RasterRect, int32_t, int32_t);                             \
    template void DrawArc(RasterPlane<T>&, RasterRect, int32_t, int32_t, int32_t, int32_t);                 \
    template void FloodFillSurface(RasterPlane<T>&, int32_t, int32_t, T);                                   \
    template void FillRegion(RasterPlane<T>&, const QRegion&);                                              \
    template void CopyUnderRegion(const RasterPlane<T>&, RasterPlane<T>&, const QRegion&);                  \
    template void CopyRect(const RasterPlane<T>&, RasterRect, RasterPlane<T>&, int32_t, int32_t);           \
    template void StretchNearest(const RasterPlane<T>&, RasterRect, RasterPlane<T>&, RasterRect);           \
    template void TurnQuarters(const RasterPlane<T>&, RasterRect, int32_t, RasterPlane<T>&, int32_t, int32_t); \
    template void ApplyMask(RasterPlane<T>&, const uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t);

// The two instantiated types are the ones behind Plane32 and Plane8.
TINTORA_RASTER_INSTANTIATE(uint32_t)
TINTORA_RASTER_INSTANTIATE(uint8_t)
