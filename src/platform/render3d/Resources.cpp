#include "platform/render3d/Resources.h"

#include "platform/Processors.h"
#include "platform/render3d/GlContext.h"

#include <QOpenGLFunctions_3_3_Core>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <new>

namespace render3d {

namespace {
constexpr int kMostPieces = 256;
// The mipmap levels below the top that a change makes again around itself from the top
// level; they are not kept on this side (with the top they would add a third to the
// texture's memory). The smaller levels are kept: a change reaches every pixel of the
// smallest ones, which are made from everything above.
constexpr int kWorkedLevels = 3;
// The scratch for the worked levels is kept up to this size between changes.
constexpr size_t kKeptScratch = size_t(1) << 20;
// An upload sends at most this many rectangles a level: each call costs on its own.
constexpr size_t kFewPieces = 4;
// A part of more pieces than this goes up as its box.
constexpr int kJoinAll = 32;
// The least a thread makes of a smaller level, in pixels: a change of the whole texture
// makes its large levels on every processor the program may use.
constexpr size_t kLevelPixelsAPiece = size_t(1) << 18;

// HalveWindow over rows [y0, y1) in bands, one a thread.
void HalveWindowInBands(const uint8_t* src, int sw, int sh, size_t spitch, int sx, int sy, uint8_t* dst, size_t dpitch,
                        int dx, int dy, int x0, int y0, int x1, int y1)
{
    if (x1 <= x0 || y1 <= y0)
        return;
    const size_t grain = std::max<size_t>(1, kLevelPixelsAPiece / size_t(x1 - x0));
    ForEachPiece(size_t(y1 - y0), grain, [&](size_t from, size_t to) {
        HalveWindow(src, sw, sh, spitch, sx, sy, dst, dpitch, dx, dy, x0, y0 + int(from), x1, y0 + int(to));
    });
}

void HalveIntoInBands(const uint8_t* src, int sw, int sh, size_t spitch, uint8_t* dst, int dw, int x0, int y0, int x1,
                      int y1)
{
    HalveWindowInBands(src, sw, sh, spitch, 0, 0, dst, size_t(dw) * 4, 0, 0, x0, y0, x1, y1);
}

// Creates the buffer on first use and uploads the data when it changed.
void Upload(GlContext& gl, GLenum target, const void* data, size_t bytes, GLenum usage, unsigned& buffer, bool& dirty,
            std::shared_ptr<GlContext>& owner)
{
    auto& f = gl.F();
    if (!buffer) {
        owner = GlContext::Shared();
        f.glGenBuffers(1, &buffer);
        dirty = true;
    }
    if (dirty) {
        f.glBindBuffer(target, buffer);
        f.glBufferData(target, GLsizeiptr(bytes), data, usage);
        dirty = false;
    }
}

void Release(const std::shared_ptr<GlContext>& owner, unsigned buffer)
{
    if (owner && buffer && owner->MakeCurrent())
        owner->F().glDeleteBuffers(1, &buffer);
}
}  // namespace

VertexBuffer::VertexBuffer(uint32_t count) : vertices_(count, Vertex{}) {}

VertexBuffer::~VertexBuffer() { Release(owner_, buffer_); }

unsigned VertexBuffer::GlBuffer(GlContext& gl)
{
    Upload(gl, GL_ARRAY_BUFFER, vertices_.data(), vertices_.size() * sizeof(Vertex), GL_DYNAMIC_DRAW, buffer_, dirty_,
           owner_);
    return buffer_;
}

IndexBuffer::~IndexBuffer() { Release(owner_, buffer_); }

void IndexBuffer::SetTriangles(std::span<const uint32_t> indices, uint32_t vertexCount)
{
    indices_.clear();
    indices_.reserve(indices.size() - indices.size() % 3);
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        if (indices[i] < vertexCount && indices[i + 1] < vertexCount && indices[i + 2] < vertexCount)
            indices_.insert(indices_.end(), {indices[i], indices[i + 1], indices[i + 2]});
    }
    dirty_ = true;
}

unsigned IndexBuffer::GlBuffer(GlContext& gl)
{
    Upload(gl, GL_ELEMENT_ARRAY_BUFFER, indices_.data(), indices_.size() * sizeof(uint32_t), GL_STATIC_DRAW, buffer_,
           dirty_, owner_);
    return buffer_;
}

Texture::~Texture()
{
    if (owner_ && texture_ && owner_->MakeCurrent())
        owner_->F().glDeleteTextures(1, &texture_);
}

void Texture::Update(const uint8_t* bgra, int width, int height, int pitch)
{
    if (!bgra || width <= 0 || height <= 0 || pitch < width * 4)
        return;
    DetachSource();
    mips_.clear();
    keptReady_ = false;
    width_ = width;
    height_ = height;
    const size_t row = size_t(width) * 4;
    pixels_.resize(row * size_t(height));
    for (int y = 0; y < height; ++y)
        std::memcpy(pixels_.data() + row * size_t(y), bgra + size_t(pitch) * size_t(y), row);
}

void Texture::SetSource(const uint8_t* bgra, int width, int height, int pitch)
{
    if (!bgra || width <= 0 || height <= 0 || pitch < width * 4)
        return;
    pixels_.clear();
    pixels_.shrink_to_fit();
    source_ = bgra;
    sourcePitch_ = pitch;
    if (width != width_ || height != height_)
        mips_.clear();
    keptReady_ = false;
    width_ = width;
    height_ = height;
    sourceWhole_ = true;
    levelsReady_ = false;
    dirty_ = QRegion();
}

bool Texture::BuildLevels()
{
    if (!source_)
        return true;
    levelsReady_ = TryBuildMips({QRect(0, 0, width_, height_)});
    return levelsReady_;
}

void Texture::DetachSource()
{
    source_ = nullptr;
    sourceWhole_ = false;
    dirty_ = QRegion();
}

void Texture::Invalidate(int x, int y, int width, int height)
{
    if (!source_)
        return;
    // Kept levels follow only what was uploaded: a change before any upload waits for
    // the whole upload anyway.
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    const int x1 = int(std::min<int64_t>(width_, int64_t(x) + std::max(0, width)));
    const int y1 = int(std::min<int64_t>(height_, int64_t(y) + std::max(0, height)));
    if (x0 >= x1 || y0 >= y1)
        return;
    dirty_ += QRect(x0, y0, x1 - x0, y1 - y0);
    // A part broken into very many pieces goes up as its box: past this, the calls cost
    // more than the pixels they spare.
    if (dirty_.rectCount() > kMostPieces)
        dirty_ = dirty_.boundingRect();
}

namespace {

int64_t AreaOf(const QRect& r) { return int64_t(r.width()) * int64_t(r.height()); }

// A part as a few rectangles. Each upload call has a cost of its own (a software renderer
// may wait for the frame in flight at every one): a part that fills half its box or more
// goes up as the box; else pieces apart stay apart, the two whose box adds the fewest
// pixels joined until few are left.
std::vector<QRect> Pieces(const QRegion& part)
{
    if (part.isEmpty())
        return {};
    int64_t area = 0;
    for (const QRect& r : part)
        area += AreaOf(r);
    if (part.rectCount() > kJoinAll || 2 * area >= AreaOf(part.boundingRect()))
        return {part.boundingRect()};
    std::vector<QRect> p(part.begin(), part.end());
    while (p.size() > kFewPieces) {
        size_t bi = 0, bj = 1;
        int64_t best = INT64_MAX;
        for (size_t i = 0; i < p.size(); ++i)
            for (size_t j = i + 1; j < p.size(); ++j) {
                const int64_t added = AreaOf(p[i].united(p[j])) - AreaOf(p[i]) - AreaOf(p[j]);
                if (added < best)
                    best = added, bi = i, bj = j;
            }
        p[bi] = p[bi].united(p[bj]);
        p.erase(p.begin() + std::ptrdiff_t(bj));
    }
    return p;
}

// The pieces of the next smaller level (dw x dh) that pieces of a level cover.
std::vector<QRect> HalfOf(const std::vector<QRect>& part, int dw, int dh)
{
    QRegion half;
    for (const QRect& r : part) {
        const int x0 = r.left() / 2, y0 = r.top() / 2;
        const int x1 = std::min(dw, (r.right() + 2) / 2), y1 = std::min(dh, (r.bottom() + 2) / 2);
        if (x1 > x0 && y1 > y0)
            half += QRect(x0, y0, x1 - x0, y1 - y0);
    }
    return Pieces(half);
}

// The number of levels below the top of a w x h picture.
int MipLevelCount(int w, int h)
{
    int n = 0;
    while (w > 1 || h > 1) {
        w = std::max(1, w / 2), h = std::max(1, h / 2);
        ++n;
    }
    return n;
}

// A run of columns or rows [a, b) of one level.
struct Span {
    int a = 0, b = 0;
    bool Empty() const { return b <= a; }
};

Span Hull(Span p, Span q)
{
    if (p.Empty())
        return q;
    if (q.Empty())
        return p;
    return {std::min(p.a, q.a), std::max(p.b, q.b)};
}

constexpr int kMostLevels = 32;

// Along one side of n pixels at the top, for levels 0 to m: the columns (or rows) each level
// makes again after the top's [a, b) changed. A pixel of a level is the mean of pixels 2x
// and 2x + 1 of the level above; a level made from a window of the level above needs that
// window to hold the pixels it reads, so each window holds what changed on its level and
// what the window below it reads.
void Windows(int a, int b, int n, int m, std::array<Span, kMostLevels>& out)
{
    std::array<int, kMostLevels> side{};
    std::array<Span, kMostLevels> changed{};
    side[0] = n;
    changed[0] = {a, b};
    for (int k = 1; k <= m; ++k) {
        side[size_t(k)] = std::max(1, side[size_t(k - 1)] / 2);
        const Span c = changed[size_t(k - 1)];
        changed[size_t(k)] = c.Empty() ? Span{} : Span{c.a / 2, std::min(side[size_t(k)], (c.b + 1) / 2)};
    }
    out[size_t(m)] = changed[size_t(m)];
    for (int k = m - 1; k >= 0; --k) {
        const Span below = out[size_t(k + 1)];
        const Span read = below.Empty() ? Span{} : Span{2 * below.a, std::min(side[size_t(k)], 2 * below.b)};
        out[size_t(k)] = Hull(changed[size_t(k)], read);
    }
}

}  // namespace

void Texture::BuildMips(const std::vector<QRect>& top)
{
    const uint8_t* src = source_;
    size_t spitch = size_t(sourcePitch_);
    int sw = width_, sh = height_;
    size_t level = 0;
    std::vector<QRect> part = top;
    while (sw > 1 || sh > 1) {
        const int dw = std::max(1, sw / 2), dh = std::max(1, sh / 2);
        if (mips_.size() <= level)
            mips_.emplace_back();
        // A level let go after the whole upload is made again at its size.
        mips_[level].resize(size_t(dw) * size_t(dh) * 4);
        part = HalfOf(part, dw, dh);
        for (const QRect& r : part)
            HalveIntoInBands(src, sw, sh, spitch, mips_[level].data(), dw, r.left(), r.top(), r.right() + 1,
                             r.bottom() + 1);
        src = mips_[level].data();
        spitch = size_t(dw) * 4;
        sw = dw, sh = dh;
        ++level;
    }
}

bool Texture::TryBuildMips(const std::vector<QRect>& part)
{
    try {
        BuildMips(part);
        return true;
    } catch (const std::bad_alloc&) {
        mips_.clear();
        mips_.shrink_to_fit();
        return false;
    }
}

void Texture::LetGoWorkedLevels()
{
    for (size_t l = 0; l < mips_.size() && l < size_t(kWorkedLevels); ++l)
        Level().swap(mips_[l]);
}

bool Texture::UploadChange(GlContext& gl, const std::vector<QRect>& pieces)
{
    auto& f = gl.F();
    const int levels = MipLevelCount(width_, height_);
    if (levels >= kMostLevels || mips_.size() != size_t(levels))
        return false;
    // Levels 1 to `made` are made from windows around each piece: the worked levels into
    // the scratch, the first kept level (when there is one) into its place.
    const int made = std::min(levels, kWorkedLevels + 1);
    struct Piece {
        std::array<Span, kMostLevels> x, y;
        std::array<size_t, kMostLevels> at{};
    };
    std::vector<Piece> work(pieces.size());
    size_t bytes = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const QRect& r = pieces[i];
        Piece& p = work[i];
        Windows(r.left(), r.right() + 1, width_, made, p.x);
        Windows(r.top(), r.bottom() + 1, height_, made, p.y);
        for (int k = 1; k <= std::min(made, kWorkedLevels); ++k) {
            p.at[size_t(k)] = bytes;
            const Span sx = p.x[size_t(k)], sy = p.y[size_t(k)];
            if (!sx.Empty() && !sy.Empty())
                bytes += size_t(sx.b - sx.a) * size_t(sy.b - sy.a) * 4;
        }
    }
    try {
        if (scratch_.size() < bytes)
            scratch_.resize(bytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::vector<QRect> kept;
    for (Piece& p : work) {
        const uint8_t* src = source_;
        size_t spitch = size_t(sourcePitch_);
        int sx = 0, sy = 0, sw = width_, sh = height_;
        for (int k = 1; k <= made; ++k) {
            const Span wx = p.x[size_t(k)], wy = p.y[size_t(k)];
            if (wx.Empty() || wy.Empty())
                break;
            const int dw = std::max(1, sw / 2), dh = std::max(1, sh / 2);
            uint8_t* dst = nullptr;
            size_t dpitch = 0;
            int dx = 0, dy = 0;
            if (k <= kWorkedLevels) {
                dst = scratch_.data() + p.at[size_t(k)];
                dpitch = size_t(wx.b - wx.a) * 4;
                dx = wx.a, dy = wy.a;
            } else {
                dst = mips_[size_t(k - 1)].data();
                dpitch = size_t(dw) * 4;
                kept.push_back(QRect(wx.a, wy.a, wx.b - wx.a, wy.b - wy.a));
            }
            HalveWindowInBands(src, sw, sh, spitch, sx, sy, dst, dpitch, dx, dy, wx.a, wy.a, wx.b, wy.b);
            src = dst, spitch = dpitch, sx = dx, sy = dy, sw = dw, sh = dh;
        }
    }
    // The smaller kept levels follow the first one.
    std::vector<std::vector<QRect>> chain;
    if (made < levels && !kept.empty()) {
        QRegion first;
        for (const QRect& r : kept)
            first += r;
        std::vector<QRect> part = Pieces(first);
        int w = std::max(1, width_ >> made), h = std::max(1, height_ >> made);
        for (int k = made + 1; k <= levels; ++k) {
            const int dw = std::max(1, w / 2), dh = std::max(1, h / 2);
            part = HalfOf(part, dw, dh);
            for (const QRect& r : part)
                HalveIntoInBands(mips_[size_t(k - 2)].data(), w, h, size_t(w) * 4, mips_[size_t(k - 1)].data(), dw,
                                 r.left(), r.top(), r.right() + 1, r.bottom() + 1);
            chain.push_back(part);
            w = dw, h = dh;
        }
    }

    f.glPixelStorei(GL_UNPACK_ROW_LENGTH, sourcePitch_ / 4);
    for (const QRect& r : pieces)
        f.glTexSubImage2D(GL_TEXTURE_2D, 0, r.left(), r.top(), r.width(), r.height(), GL_BGRA,
                          GL_UNSIGNED_INT_8_8_8_8_REV,
                          source_ + size_t(sourcePitch_) * size_t(r.top()) + size_t(r.left()) * 4);
    for (const Piece& p : work)
        for (int k = 1; k <= std::min(made, kWorkedLevels); ++k) {
            const Span wx = p.x[size_t(k)], wy = p.y[size_t(k)];
            if (wx.Empty() || wy.Empty())
                break;
            f.glPixelStorei(GL_UNPACK_ROW_LENGTH, wx.b - wx.a);
            f.glTexSubImage2D(GL_TEXTURE_2D, k, wx.a, wy.a, wx.b - wx.a, wy.b - wy.a, GL_BGRA,
                              GL_UNSIGNED_INT_8_8_8_8_REV, scratch_.data() + p.at[size_t(k)]);
        }
    auto sendKept = [&](int k, const std::vector<QRect>& part) {
        const int w = std::max(1, width_ >> k);
        f.glPixelStorei(GL_UNPACK_ROW_LENGTH, w);
        for (const QRect& r : part)
            f.glTexSubImage2D(GL_TEXTURE_2D, k, r.left(), r.top(), r.width(), r.height(), GL_BGRA,
                              GL_UNSIGNED_INT_8_8_8_8_REV,
                              mips_[size_t(k - 1)].data() + (size_t(w) * size_t(r.top()) + size_t(r.left())) * 4);
    };
    if (made > kWorkedLevels)
        sendKept(made, kept);
    for (size_t c = 0; c < chain.size(); ++c)
        sendKept(made + 1 + int(c), chain[c]);
    // A scratch grown for a large change goes; a dab's stays for the next.
    if (scratch_.size() > kKeptScratch) {
        scratch_.clear();
        scratch_.shrink_to_fit();
    }
    return true;
}

unsigned Texture::GlTexture(GlContext& gl)
{
    if (width_ <= 0)
        return 0;
    auto& f = gl.F();
    if (!texture_) {
        owner_ = GlContext::Shared();
        f.glGenTextures(1, &texture_);
        if (source_)
            sourceWhole_ = true;
    }
    if (!pixels_.empty()) {
        f.glBindTexture(GL_TEXTURE_2D, texture_);
        f.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        f.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        // Row 0 first: texture coordinate v = 0 is the top row, as the model data expects.
        f.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                       pixels_.data());
        f.glGenerateMipmap(GL_TEXTURE_2D);
        pixels_.clear();
        pixels_.shrink_to_fit();
        sent_ = QRegion(0, 0, width_, height_);
    } else if (source_ && (sourceWhole_ || !dirty_.isEmpty())) {
        f.glBindTexture(GL_TEXTURE_2D, texture_);
        f.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        if (sourceWhole_) {
            // Without memory for the levels here the card makes them itself.
            const bool levels = levelsReady_ || TryBuildMips({QRect(0, 0, width_, height_)});
            // The level count told first, so the driver sizes the storage once.
            f.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
            f.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(MipLevelCount(width_, height_)));
            f.glPixelStorei(GL_UNPACK_ROW_LENGTH, sourcePitch_ / 4);
            f.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                           source_);
            f.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            sent_ = QRegion(0, 0, width_, height_);
            if (levels) {
                int w = width_, h = height_;
                for (size_t l = 0; l < mips_.size(); ++l) {
                    w = std::max(1, w / 2), h = std::max(1, h / 2);
                    f.glTexImage2D(GL_TEXTURE_2D, GLint(l + 1), GL_RGBA8, w, h, 0, GL_BGRA,
                                   GL_UNSIGNED_INT_8_8_8_8_REV, mips_[l].data());
                }
            } else {
                f.glGenerateMipmap(GL_TEXTURE_2D);
            }
            // The card holds the levels now: this side keeps only the small ones, which
            // a change needs whole; the large ones are made around each change.
            if (levels) {
                LetGoWorkedLevels();
            } else {
                mips_.clear();
                mips_.shrink_to_fit();
            }
            keptReady_ = levels;
            levelsReady_ = false;
        } else {
            const std::vector<QRect> pieces = Pieces(dirty_);
            sent_ = QRegion();
            for (const QRect& r : pieces)
                sent_ += r;
            if (levelsReady_) {
                // Levels built for the whole source since the whole upload.
                LetGoWorkedLevels();
                keptReady_ = true;
                levelsReady_ = false;
            }
            // Without the small levels on this side (no memory for them at the whole
            // upload) they are made once here.
            if (!keptReady_ && TryBuildMips({QRect(0, 0, width_, height_)})) {
                LetGoWorkedLevels();
                keptReady_ = true;
            }
            if (!keptReady_ || !UploadChange(gl, pieces)) {
                // Without memory for the levels the card makes them itself.
                keptReady_ = false;
                mips_.clear();
                mips_.shrink_to_fit();
                f.glPixelStorei(GL_UNPACK_ROW_LENGTH, sourcePitch_ / 4);
                for (const QRect& r : pieces)
                    f.glTexSubImage2D(GL_TEXTURE_2D, 0, r.left(), r.top(), r.width(), r.height(), GL_BGRA,
                                      GL_UNSIGNED_INT_8_8_8_8_REV,
                                      source_ + size_t(sourcePitch_) * size_t(r.top()) + size_t(r.left()) * 4);
                f.glGenerateMipmap(GL_TEXTURE_2D);
            }
            f.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        }
        sourceWhole_ = false;
        dirty_ = QRegion();
    }
    return texture_;
}

}  // namespace render3d
