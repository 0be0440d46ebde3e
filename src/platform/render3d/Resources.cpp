#include "platform/render3d/Resources.h"

#include "platform/render3d/GlContext.h"

#include <QOpenGLFunctions_3_3_Core>

#include <cstring>

namespace render3d {

namespace {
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
    width_ = width;
    height_ = height;
    const size_t row = size_t(width) * 4;
    pixels_.resize(row * size_t(height));
    for (int y = 0; y < height; ++y)
        std::memcpy(pixels_.data() + row * size_t(y), bgra + size_t(pitch) * size_t(y), row);
}

unsigned Texture::GlTexture(GlContext& gl)
{
    if (width_ <= 0)
        return 0;
    auto& f = gl.F();
    if (!texture_) {
        owner_ = GlContext::Shared();
        f.glGenTextures(1, &texture_);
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
    }
    return texture_;
}

}  // namespace render3d
