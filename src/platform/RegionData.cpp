/*
 * Converts regions between QRegion and lists of rectangles with exclusive right and bottom edges,
 * and stores those lists in the region data block. Rectangles come from RegionRects or ScanRuns
 * and go out through WriteRegionData. ReadRegionData checks a block and returns its rectangles,
 * which BuildRegion or BuildRegionScaled turn back into a QRegion. BuildRegion sweeps horizontal
 * bands to produce banded rectangles directly, and falls back to pairwise unions when overlaps
 * make the sweep too costly.
 */
#include "platform/RegionData.h"

#include "platform/ByteIO.h"
#include "platform/Numbers.h"

#include <algorithm>
#include <string>

// QRect takes a width and height, so exclusive edges convert by subtraction: (2, 3, 5, 7) becomes
// x 2, y 3, 3 wide and 4 high.
QRect ToQRect(const RasterRect& r) { return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }

// Uses x() + width() rather than QRect::right(), which is inclusive. An empty QRect gives a
// value-initialised box instead of reversed edges.
RasterRect FromQRect(const QRect& r)
{
    if (r.isEmpty())
        return {};
    return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

RasterRect RegionBox(const QRegion& r) { return FromQRect(r.boundingRect()); }

// A region that was never made and an empty region both give the same default box.
RasterRect RegionBox(const Region& r) { return r ? RegionBox(*r) : RasterRect{}; }

std::vector<RasterRect> RegionRects(const QRegion& r)
{
    std::vector<RasterRect> out;
    // rectCount lets the vector be sized once; QRegion's iteration yields the banded order the
    // block layout expects.
    out.reserve(size_t(r.rectCount()));
    for (const QRect& q : r)
        out.push_back(FromQRect(q));
    return out;
}

// Writes the header fields in order: size, type 1, count, byte size (16 per rectangle), then the
// box as passed. The box is not checked against the rectangles.
std::vector<uint8_t> WriteRegionData(const std::vector<RasterRect>& rects, RasterRect box)
{
    ByteWriter w;
    w.u32(kRegionHeaderSize);
    w.u32(1);
    w.u32(uint32_t(rects.size()));
    w.u32(uint32_t(rects.size() * 16));
    for (int32_t v : {box.Left, box.Top, box.Right, box.Bottom})
        w.i32(v);
    for (const RasterRect& q : rects)
        for (int32_t v : {q.Left, q.Top, q.Right, q.Bottom})
            w.i32(v);
    return std::move(w.buffer());
}

std::vector<uint8_t> WriteRegionData(const QRegion& r) { return WriteRegionData(RegionRects(r), RegionBox(r)); }

Result ReadRegionData(std::span<const uint8_t> data, std::vector<RasterRect>& rects)
{
    rects.clear();
    ByteReader in(data);
    // All four fields are read and the box skipped before a single failed() check, so a block
    // shorter than its header is caught in one place.
    const uint32_t headerSize = in.u32(), type = in.u32(), count = in.u32(), byteSize = in.u32();
    in.skip(16);  // the stored box: recomputed from the rectangles
    if (in.failed())
        return Result::Failure("region data of " + std::to_string(data.size()) + " bytes has no whole header");
    if (headerSize != kRegionHeaderSize || type != 1)
        return Result::Failure("region data header says size " + std::to_string(headerSize) + ", type " +
                               std::to_string(type) + " (expected 32, 1)");
    // The product is taken in 64 bits because a count of 0xFFFFFFFF times 16 would wrap in 32
    // bits. room is what follows the header: a 96-byte block has room 64, enough for four
    // rectangles.
    const uint64_t need = uint64_t(count) * 16u, room = data.size() - kRegionHeaderSize;
    if (need > room)
        return Result::Failure("region data names " + std::to_string(count) + " rectangles but holds room for " +
                               std::to_string(room / 16));
    // With count 4 and room 64, a byte size of 64 passes, 48 fails as too small, and 80 fails as
    // beyond the data.
    if (byteSize != 0 && (byteSize < need || byteSize > room))
        return Result::Failure("region data byte size " + std::to_string(byteSize) + " does not fit " +
                               std::to_string(count) + " rectangles in " + std::to_string(room) + " bytes");
    // Parsed into a local vector and swapped in only at the end, so the caller's rects stay
    // cleared on every early failure.
    std::vector<RasterRect> out(count);
    for (uint32_t i = 0; i < count; ++i) {
        RasterRect& q = out[i];
        q.Left = in.i32(), q.Top = in.i32(), q.Right = in.i32(), q.Bottom = in.i32();
        // Zero-width or zero-height rectangles pass here; only reversed ones fail.
        if (q.Left > q.Right || q.Top > q.Bottom)
            return Result::Failure("region rectangle " + std::to_string(i) + " is not normalised");
        for (int32_t v : {q.Left, q.Top, q.Right, q.Bottom})
            if (v > kRegionCoordLimit || v < -kRegionCoordLimit)
                return Result::Failure("region rectangle " + std::to_string(i) + " lies beyond the coordinate limit");
    }
    rects.swap(out);
    return Result::Success();
}

namespace {

// Pairwise unions, each of two regions of about the same size.
QRegion BuildByUnions(const std::vector<RasterRect>& rects)
{
    // Each pass halves the list, keeping the unions balanced: 5 regions become 3, then 2, then 1,
    // with an odd last region carried over unchanged. No rectangles gives an empty region.
    std::vector<QRegion> level;
    level.reserve(rects.size());
    for (const RasterRect& q : rects)
        level.emplace_back(ToQRect(q));
    while (level.size() > 1) {
        std::vector<QRegion> next;
        next.reserve(level.size() / 2 + 1);
        for (size_t i = 0; i + 1 < level.size(); i += 2)
            next.push_back(level[i].united(level[i + 1]));
        if (level.size() % 2)
            next.push_back(level.back());
        level.swap(next);
    }
    return level.empty() ? QRegion() : level[0];
}

}  // namespace

QRegion BuildRegion(std::vector<RasterRect> rects)
{
    // Dropping empty and reversed rectangles first means every remaining rectangle covers at least
    // one band of the sweep.
    std::erase_if(rects, [](const RasterRect& q) { return q.Right <= q.Left || q.Bottom <= q.Top; });
    if (rects.empty())
        return {};
    if (rects.size() == 1)
        return QRegion(ToQRect(rects[0]));
    auto byTopLeft = [](const RasterRect& a, const RasterRect& b) {
        return a.Top != b.Top ? a.Top < b.Top : a.Left < b.Left;
    };
    // Sorting by top lets the sweep admit rectangles through one forward index, next, instead of
    // searching.
    if (!std::is_sorted(rects.begin(), rects.end(), byTopLeft))
        std::sort(rects.begin(), rects.end(), byTopLeft);
    // The distinct tops and bottoms: between two consecutive edges no rectangle starts or ends, so
    // each band has a fixed set of covering rectangles.
    std::vector<int32_t> edges;
    edges.reserve(rects.size() * 2);
    for (const RasterRect& q : rects) {
        edges.push_back(q.Top);
        edges.push_back(q.Bottom);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

    // Sweep the elementary bands between consecutive edges: the spans of the rectangles
    // that cover a band, merged where they overlap or touch; a band whose spans equal
    // those of the band just above it (and touches it) extends that band. Rows of runs
    // and banded data cost one pass; rectangles that overlap across many bands (which no
    // region of ours writes, but a file may hold) would make the sweep quadratic, so past
    // a budget the region is built by pairwise unions instead.
    const uint64_t budget = uint64_t(rects.size()) * 16 + (uint64_t(1) << 20);
    uint64_t work = 0;
    struct Span {
        int32_t l, r;
        bool operator==(const Span&) const = default;
    };
    std::vector<QRect> out;
    out.reserve(rects.size());
    std::vector<RasterRect> active;
    std::vector<Span> spans, prevSpans;
    size_t next = 0, prevStart = 0;
    int32_t prevBottom = 0;
    bool havePrev = false;
    for (size_t k = 0; k + 1 < edges.size(); ++k) {
        const int32_t ya = edges[k], yb = edges[k + 1];
        // Rectangles that ended at or above this band's top leave; those starting at or above it
        // join. Because rects is sorted by top, admission stops at the first later top.
        std::erase_if(active, [ya](const RasterRect& q) { return q.Bottom <= ya; });
        while (next < rects.size() && rects[next].Top <= ya)
            active.push_back(rects[next++]);
        // An empty band leaves prevBottom at the last covered band's bottom, so the next covered
        // band does not touch it and is never merged across the gap.
        if (active.empty())
            continue;
        work += active.size();
        if (work > budget)
            return BuildByUnions(rects);
        spans.clear();
        for (const RasterRect& q : active)
            spans.push_back({q.Left, q.Right});
        if (!std::is_sorted(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.l < b.l; }))
            std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.l < b.l; });
        size_t m = 0;
        for (size_t i = 1; i < spans.size(); ++i) {
            // Spans are sorted by left, so overlapping or touching spans merge in place: [0,5) and
            // [5,8) become [0,8), while [0,5) and [6,8) stay apart.
            if (spans[i].l <= spans[m].r)
                spans[m].r = std::max(spans[m].r, spans[i].r);
            else
                spans[++m] = spans[i];
        }
        spans.resize(m + 1);
        // Example: band 0..4 with spans {[0,3)} is emitted with inclusive bottom 3. If band 4..6
        // has the same spans, the rectangles from prevStart on get bottom 5, since QRect bottoms
        // are inclusive.
        if (havePrev && prevBottom == ya && spans == prevSpans) {
            for (size_t i = prevStart; i < out.size(); ++i)
                out[i].setBottom(yb - 1);
        } else {
            prevStart = out.size();
            for (const Span& s : spans)
                out.push_back(QRect(s.l, ya, s.r - s.l, yb - ya));
            // The swap leaves the old previous spans in spans, which the next band clears before
            // use.
            prevSpans.swap(spans);
            havePrev = true;
        }
        prevBottom = yb;
    }
    QRegion r;
    // out is already in banded order without overlaps, which is the form setRects takes as it is.
    r.setRects(out.data(), int(out.size()));
    return r;
}

namespace {

int32_t ScaleCoord(int32_t c, double scale, int32_t offset)
{
    // With scale 1.5 and offset 10: c 3 gives 4.5, rounded half to even to 4, so 14; c 5 gives
    // 7.5, rounded to 8, so 18.
    const int64_t v = int64_t(RoundHalfEven(double(c) * scale)) + offset;
    // Clamped while still 64 bits wide, so the offset cannot wrap before the narrowing.
    return int32_t(std::clamp<int64_t>(v, -kRegionCoordLimit, kRegionCoordLimit));
}

}  // namespace

QRegion BuildRegionScaled(const std::vector<RasterRect>& rects, double scaleX, double scaleY, int32_t offsetX,
                          int32_t offsetY, bool grow)
{
    std::vector<RasterRect> out;
    out.reserve(rects.size());
    const int32_t g = grow ? 1 : 0;
    for (const RasterRect& q : rects) {
        RasterRect s{ScaleCoord(q.Left, scaleX, offsetX), ScaleCoord(q.Top, scaleY, offsetY),
                     ScaleCoord(q.Right, scaleX, offsetX), ScaleCoord(q.Bottom, scaleY, offsetY)};
        // A negative scale reverses the edges; the swaps restore left before right and top before
        // bottom.
        if (s.Left > s.Right)
            std::swap(s.Left, s.Right);
        if (s.Top > s.Bottom)
            std::swap(s.Top, s.Bottom);
        // The emptiness test comes before grow, so a rectangle that scales to zero width stays out
        // even when grow is set.
        if (s.Right <= s.Left || s.Bottom <= s.Top)
            continue;
        s.Right += g;
        s.Bottom += g;
        out.push_back(s);
    }
    return BuildRegion(std::move(out));
}

template <typename T>
void ScanRuns(const RasterPlane<T>& p, T value, int32_t width, int32_t height, std::vector<RasterRect>& runs,
              RasterRect& box)
{
    // Clamping to the plane keeps find from reading past a row when width or height exceeds the
    // plane.
    width = std::clamp(width, 0, p.Width());
    height = std::clamp(height, 0, p.Height());
    for (int32_t y = 0; y < height; ++y) {
        const T* row = p.Row(y);
        int32_t x = 0;
        while (x < width) {
            // find locates a run's first pixel and find_if its end; x = r resumes after the run.
            // The row 0 1 1 0 1 with value 1 and width 5 gives {1, y, 3, y+1} and {4, y, 5, y+1}.
            const T* hit = std::find(row + x, row + width, value);
            if (hit == row + width)
                break;
            const int32_t l = int32_t(hit - row);
            const T* end = std::find_if(hit, row + width, [value](T v) { return v != value; });
            const int32_t r = int32_t(end - row);
            runs.push_back({l, y, r, y + 1});
            // Every run widens box, so passing an inverted box yields the runs' exact bounds; with
            // no runs it stays inverted.
            box.Left = std::min(box.Left, l);
            box.Top = std::min(box.Top, y);
            box.Right = std::max(box.Right, r);
            box.Bottom = std::max(box.Bottom, y + 1);
            x = r;
        }
    }
}

// The template is defined in this file, so it is instantiated here for the two pixel types callers
// use.
template void ScanRuns(const RasterPlane<uint8_t>&, uint8_t, int32_t, int32_t, std::vector<RasterRect>&,
                       RasterRect&);
template void ScanRuns(const RasterPlane<uint32_t>&, uint32_t, int32_t, int32_t, std::vector<RasterRect>&,
                       RasterRect&);
