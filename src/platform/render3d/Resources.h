#pragma once
// Resources the drawing code hands to the device: vertex buffers, index lists,
// textures and materials. They keep a copy in memory and reach the graphics card
// only when a device draws with them, so they can be built and filled without a
// display (tests, benchmarks, headless tools).

#include "platform/Surface.h"

#include <QRegion>
#include <QVector4D>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace render3d {

class GlContext;

// One vertex: position, normal and two texture coordinate sets, 40 bytes.
struct Vertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
    float u2, v2;
};
static_assert(sizeof(Vertex) == 40);

class VertexBuffer {
public:
    explicit VertexBuffer(uint32_t count);
    ~VertexBuffer();
    VertexBuffer(const VertexBuffer&) = delete;
    VertexBuffer& operator=(const VertexBuffer&) = delete;

    uint32_t Count() const { return uint32_t(vertices_.size()); }

    // Lock for writing: the vertices, valid until Unlock, which schedules the upload.
    Vertex* Lock() { return vertices_.data(); }
    void Unlock() { dirty_ = true; }
    // Read-only access (picking); no upload follows.
    const Vertex* Read() const { return vertices_.data(); }

    // Device side (called with the device's context current).
    unsigned GlBuffer(GlContext& gl);

private:
    std::vector<Vertex> vertices_;
    bool dirty_ = true;
    unsigned buffer_ = 0;
    std::shared_ptr<GlContext> owner_;
};

// A triangle index list checked against a vertex count: triangles that name a
// vertex beyond the buffer are dropped when the list is set, so the device never
// reads outside a vertex buffer.
class IndexBuffer {
public:
    IndexBuffer() = default;
    ~IndexBuffer();
    IndexBuffer(const IndexBuffer&) = delete;
    IndexBuffer& operator=(const IndexBuffer&) = delete;

    void SetTriangles(std::span<const uint32_t> indices, uint32_t vertexCount);
    const std::vector<uint32_t>& Indices() const { return indices_; }
    uint32_t Count() const { return uint32_t(indices_.size()); }

    unsigned GlBuffer(GlContext& gl);

private:
    std::vector<uint32_t> indices_;
    bool dirty_ = true;
    unsigned buffer_ = 0;
    std::shared_ptr<GlContext> owner_;
};

// A texture of 32-bit pixels in blue, green, red, alpha byte order, top row first
// (row 0 is texture coordinate v = 0). Addressing wraps.
class Texture {
public:
    Texture() = default;
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Replaces the pixels (copied; pitch in bytes). Width and height must be positive.
    void Update(const uint8_t* bgra, int width, int height, int pitch);
    // Draws from pixels the caller keeps (no copy): they must stay valid until
    // DetachSource or another SetSource. The whole picture goes up at the next draw.
    void SetSource(const uint8_t* bgra, int width, int height, int pitch);
    // Forgets the source; what was uploaded stays drawable.
    void DetachSource();
    // The source changed inside this rectangle (clipped to the picture): only that part,
    // and its share of the smaller mipmap levels, goes up at the next draw. Rectangles
    // announced apart go up apart (their levels too) when they fill less than half the box
    // around them; many pieces are joined into a few first, the joins that add the fewest
    // pixels first.
    void Invalidate(int x, int y, int width, int height);
    // The part of the source waiting for a partial upload (empty when none waits, or the
    // whole source does).
    const QRegion& Waiting() const { return dirty_; }
    // The part of the top level the last upload sent (the whole picture for a whole one).
    const QRegion& Sent() const { return sent_; }
    // Computes the smaller mipmap levels of a source-fed texture now, on any thread, so
    // that the first draw only uploads them. False (and no levels kept) when their
    // memory cannot be had.
    bool BuildLevels();
    int Width() const { return width_; }
    int Height() const { return height_; }

    unsigned GlTexture(GlContext& gl);
    // Whether the next GlTexture has something to send to the card.
    bool UploadWaiting() const
    {
        return width_ > 0 && (!texture_ || !pixels_.empty() || (source_ && (sourceWhole_ || !dirty_.isEmpty())));
    }

    // Levels below the top held on this side (level 1 first), for tests. All are held
    // from BuildLevels to the whole upload, which lets the three largest go (empty here);
    // the smaller ones stay, and a partial update makes the large ones again only around
    // the change, from the top level.
    using Level = std::vector<uint8_t, PixelAllocator<uint8_t>>;
    const std::vector<Level>& MipLevels() const { return mips_; }

private:
    // Fills the levels above the part of the top level; throws std::bad_alloc when a
    // level's memory cannot be had.
    void BuildMips(const std::vector<QRect>& part);
    // The same without throwing: false (levels dropped) when memory ran out.
    bool TryBuildMips(const std::vector<QRect>& part);
    // Drops the large levels once the card holds them.
    void LetGoWorkedLevels();
    // Sends the changed pieces of the top level and of every smaller level; false (nothing
    // sent) when the memory to make them cannot be had.
    bool UploadChange(GlContext& gl, const std::vector<QRect>& pieces);

    int width_ = 0, height_ = 0;
    std::vector<uint8_t> pixels_;  // waiting for the upload; freed once uploaded
    const uint8_t* source_ = nullptr;
    int sourcePitch_ = 0;
    bool sourceWhole_ = false;                 // the whole source waits for the upload
    bool levelsReady_ = false;                 // mips_ already follow the whole source
    bool keptReady_ = false;                   // the small levels follow what the card holds
    QRegion dirty_;                            // the part waiting for a partial upload
    QRegion sent_;
    std::vector<Level> mips_;                  // levels 1.. of a source-fed texture, rows tight
    std::vector<uint8_t> scratch_;             // the large levels around a change
    unsigned texture_ = 0;
    std::shared_ptr<GlContext> owner_;
};

// Material colours as red, green, blue, alpha floats, and the specular power.
struct Material {
    QVector4D diffuse{1, 1, 1, 1};
    QVector4D ambient{1, 1, 1, 1};
    QVector4D specular{0, 0, 0, 1};
    QVector4D emissive{0, 0, 0, 1};
    float power = 0.0f;
};

}  // namespace render3d
