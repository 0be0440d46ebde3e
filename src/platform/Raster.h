#pragma once
// The editor's raster core: a 32-bit colour plane (blue, green, red, fourth byte; rows of
// width x 4 bytes, top row first) and an 8-bit alpha plane (one byte per pixel, the alpha
// itself), each with a pen and brush state, and the drawing operations the tools use.
//
// Conventions, the same on both planes:
// - A colour write leaves the fourth byte of a colour pixel 0. Colours are pixel values
//   (blue in the low byte); on the alpha plane only the low byte counts.
// - Pen mode copy writes the pen (or brush) value; not-xor writes ~(source ^ destination),
//   so drawing the same figure twice restores the plane. Every figure touches each of
//   its pixels once, also where a wide line overlaps itself.
// - A 1-pixel line leaves out its last point; chained segments share no pixel.
// - A box (Left, Top, Right, Bottom) leaves out its right column and bottom row.
// - Reads outside a plane give 0, writes outside it are dropped.

#include "platform/Memory.h"
#include "platform/Result.h"

#include <QRegion>

#include <cstdint>
#include <new>
#include <utility>
#include <vector>

enum class PenMode : uint8_t { Copy, NotXor };
enum class BrushStyle : uint8_t { Clear, Solid };

// A box with exclusive right and bottom edges.
struct RasterRect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const RasterRect&) const = default;
    int32_t Width() const { return Right - Left; }
    int32_t Height() const { return Bottom - Top; }
};

struct DrawState {
    uint32_t PenColour = 0;
    int32_t PenWidth = 1;  // 1, or 2 to 32 with round ends
    PenMode Mode = PenMode::Copy;
    uint32_t BrushColour = 0;
    BrushStyle Brush = BrushStyle::Solid;
    bool operator==(const DrawState&) const = default;
};

// The largest plane side and pixel count the core allocates.
constexpr int32_t kRasterMaxSide = 65536;
constexpr int64_t kRasterMaxPixels = int64_t(1) << 28;

// The pixel allocator of the planes; a store grown without a value leaves its pixels
// unset, for the callers that write every pixel (Reshape).
template <typename T>
struct PlaneAllocator : PixelAllocator<T> {
    template <class U>
    struct rebind {
        using other = PlaneAllocator<U>;
    };
    PlaneAllocator() = default;
    template <class U>
    PlaneAllocator(const PlaneAllocator<U>&) noexcept
    {
    }
    template <class U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... A>
    void construct(U* p, A&&... a)
    {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
};

template <typename T>
class RasterPlane {
public:
    using Pixel = T;
    static constexpr T kValueMask = sizeof(T) == 4 ? T(0x00FFFFFF) : T(0xFF);

    RasterPlane() = default;

    // Sizes the plane (its pixels 0); refuses negative or absurd sizes before allocating.
    // A failure (a reason starting with "Not enough memory" when the pixels cannot be
    // had) leaves the plane as it was.
    Result Create(int32_t width, int32_t height);
    // Sizes the plane as Create does, but its pixels are left as they are in memory: for
    // a caller that writes every pixel. The memory is kept when it holds enough pixels
    // and not more than twice as many.
    Result Reshape(int32_t width, int32_t height);
    // Exchanges the pixels (and sizes) of two planes; each keeps its own pen and brush.
    void SwapPixels(RasterPlane& o) noexcept
    {
        px_.swap(o.px_);
        std::swap(w_, o.w_);
        std::swap(h_, o.h_);
    }
    // Frees the pixels: a plane of 0 x 0, which needs no memory.
    void Clear()
    {
        px_ = {};
        w_ = h_ = 0;
    }
    int32_t Width() const { return w_; }
    int32_t Height() const { return h_; }
    bool Empty() const { return w_ == 0 || h_ == 0; }

    T* Row(int32_t y) { return px_.data() + size_t(y) * size_t(w_); }
    const T* Row(int32_t y) const { return px_.data() + size_t(y) * size_t(w_); }
    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(px_.data()); }
    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(px_.data()); }
    size_t ByteCount() const { return px_.size() * sizeof(T); }

    bool Inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < w_ && y < h_; }
    T Get(int32_t x, int32_t y) const { return Inside(x, y) ? Row(y)[x] : T(0); }
    // Writes v by mode at (x, y); the value is masked (fourth byte 0 on the colour plane).
    void Put(int32_t x, int32_t y, T v, PenMode mode)
    {
        if (!Inside(x, y))
            return;
        T& d = Row(y)[x];
        d = mode == PenMode::Copy ? T(v & kValueMask) : T(~(v ^ d) & kValueMask);
    }
    void Fill(T v);

    DrawState State;
    void SaveState() { saved_.push_back(State); }
    void RestoreState()
    {
        if (!saved_.empty()) {
            State = saved_.back();
            saved_.pop_back();
        }
    }

    bool operator==(const RasterPlane& o) const { return w_ == o.w_ && h_ == o.h_ && px_ == o.px_; }

private:
    int32_t w_ = 0, h_ = 0;
    std::vector<T, PlaneAllocator<T>> px_;
    std::vector<DrawState> saved_;
};

// For tests: from now, the n-th plane allocation (a Create of at least one pixel) fails
// as if the memory could not be had; 0 turns the failure off. Inert unless set.
void FailPlaneAllocation(int n);

using Plane32 = RasterPlane<uint32_t>;
using Plane8 = RasterPlane<uint8_t>;

// Each operation below exists for both planes.

// A pixel in the pen colour and mode.
template <typename T> void DrawPixel(RasterPlane<T>& p, int32_t x, int32_t y);
// A line from (x0, y0) to (x1, y1) with the pen: width 1 leaves out (x1, y1); wider pens
// draw round ends at both points. P = Q draws nothing at width 1.
template <typename T> void DrawLine(RasterPlane<T>& p, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// Figures in a box: the outline with the pen (unless width 0), the inside with the brush
// (unless it is clear). The box is normalised first.
template <typename T> void DrawRectangle(RasterPlane<T>& p, RasterRect box);
template <typename T> void DrawEllipse(RasterPlane<T>& p, RasterRect box);
template <typename T> void DrawRoundRect(RasterPlane<T>& p, RasterRect box, int32_t cornerW, int32_t cornerH);
// The outline of the ellipse in box from the direction of (sx, sy) counter-clockwise to
// the direction of (ex, ey), seen from the box's centre (a quarter from the bottom point to
// the right point is the lower right quarter).
template <typename T>
void DrawArc(RasterPlane<T>& p, RasterRect box, int32_t sx, int32_t sy, int32_t ex, int32_t ey);
// Surface flood fill: every pixel 4-connected to (x, y) whose value equals `surface` takes
// the brush. Returns at once when (x, y) does not hold `surface`, or when the mode is copy
// and the brush already equals it.
template <typename T> void FloodFillSurface(RasterPlane<T>& p, int32_t x, int32_t y, T surface);
// The region (clipped to the plane) with the brush, in the pen mode.
template <typename T> void FillRegion(RasterPlane<T>& p, const QRegion& r);
// Copies src into dst under the region (the same coordinates in both; clipped to both).
template <typename T> void CopyUnderRegion(const RasterPlane<T>& src, RasterPlane<T>& dst, const QRegion& r);
// Copies the box of src to dst with its top-left corner at (dx, dy) (clipped).
template <typename T>
void CopyRect(const RasterPlane<T>& src, RasterRect box, RasterPlane<T>& dst, int32_t dx, int32_t dy);
// Rows [top, bottom) of dst (clipped to it) take the box of src turned by `quarters`
// quarter turns clockwise on the screen (taken modulo 4): dst is the turned box's size,
// the box's height by its width for an odd count, and pixel (0, 0) of dst is the turned
// box's top-left. The box must lie inside src. Planes are read and written in tiles.
template <typename T>
void TurnQuarters(const RasterPlane<T>& src, RasterRect box, int32_t quarters, RasterPlane<T>& dst, int32_t top,
                  int32_t bottom);
// Nearest-neighbour stretch of the src box onto the dst box. Destination pixel i of a row
// (counted from the box's left) samples source column
//   sLeft + ((2i + 1) * sWidth) div (2 * dWidth),
// the source pixel under the destination pixel's centre; rows likewise. Source reads are
// clamped to the source plane; writes are clipped to the destination.
template <typename T>
void StretchNearest(const RasterPlane<T>& src, RasterRect sbox, RasterPlane<T>& dst, RasterRect dbox);
// Pixels of the mask (a width x height 8-bit mask whose top-left lies at (x, y)) of 128
// and above take the pen colour in the pen mode.
template <typename T>
void ApplyMask(RasterPlane<T>& p, const uint8_t* mask, int32_t width, int32_t height, int32_t stride, int32_t x,
               int32_t y);
