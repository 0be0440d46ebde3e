#pragma once
// The 3D device: an offscreen colour and depth target of a fixed size on the
// layer's OpenGL context, the persistent state block, the current material,
// transforms, textures and lights, and the drawing calls. What was drawn is read
// back into the back buffer image, from which the view widgets paint their part.
//
// A device can be created without a display: nothing touches OpenGL until
// Realize (or the first clear or draw), and when OpenGL is not available the
// drawing calls do nothing and Realize says why.

#include "platform/render3d/Math.h"
#include "platform/render3d/Resources.h"
#include "platform/render3d/States.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

namespace render3d {

class GlContext;
class Viewport;

enum class TransformType { World, View };
enum class Primitive { LineList, TriangleList };

struct DirectionalLight {
    QVector3D direction;  // in scene coordinates, the way the light travels
    QVector3D color;
};

class Device {
public:
    Device(int width, int height, bool hardware);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool IsHardware() const { return hardware_; }

    // Creates the GL objects; false (with the reason) when that fails.
    bool Realize(QString* error = nullptr);
    bool IsRealized() const { return fbo_ != 0; }
    GlContext* Gl() const { return gl_.get(); }

    // Retained-mode settings. Only the texture quality changes the picture (the
    // filters of stages left at FilterDefault); the others are kept for callers.
    void SetQuality(uint32_t q) { quality_ = q; }
    uint32_t GetQuality() const { return quality_; }
    void SetShades(uint32_t s) { shades_ = s; }
    uint32_t GetShades() const { return shades_; }
    void SetDither(bool d) { dither_ = d; }
    bool GetDither() const { return dither_; }
    void SetTextureQuality(int q) { textureQuality_ = q; }
    int GetTextureQuality() const { return textureQuality_; }
    void SetRenderMode(uint32_t m) { renderMode_ = m; }
    uint32_t GetRenderMode() const { return renderMode_; }
    void SetDefaultTextureColors(uint32_t c) { textureColors_ = c; }
    void SetDefaultTextureShades(uint32_t s) { textureShades_ = s; }
    uint32_t DefaultTextureColors() const { return textureColors_; }
    uint32_t DefaultTextureShades() const { return textureShades_; }

    // Immediate-mode state.
    void SetRenderState(RenderState s, uint32_t v);
    uint32_t GetRenderState(RenderState s) const { return state_.render[int(s)]; }
    void SetTextureStageState(int stage, StageState s, uint32_t v);
    uint32_t GetTextureStageState(int stage, StageState s) const;
    // The stage keeps the texture alive while it is set.
    void SetTexture(int stage, std::shared_ptr<Texture> t);
    Texture* GetTexture(int stage) const;
    void SetMaterial(const Material& m) { material_ = m; }
    const Material& GetMaterial() const { return material_; }
    void SetTransform(TransformType t, const Matrix& m);
    Matrix GetTransform(TransformType t) const { return t == TransformType::World ? world_ : view_; }
    void SetLights(const QVector3D& ambient, std::vector<DirectionalLight> directional);
    // The viewport the drawing goes to (its rectangle and projection).
    void SetCurrentViewport(const Viewport& vp);
    const StateBlock& State() const { return state_; }
    // Start of a viewport's render: alpha blending off and no depth bias, so that
    // every pass begins from the same state whatever the last pass left behind.
    void ResetPassStates();

    // Drawing into the target.
    void Clear(const QRect& rect, const QVector3D& color, bool target, bool zbuffer);
    // The picture stretched (nearest pixel) over rect, behind everything drawn later.
    void DrawBackground(const QImage& picture, const QRect& rect);
    void DrawPrimitiveVB(Primitive p, VertexBuffer& vb, uint32_t start, uint32_t count);
    void DrawIndexedPrimitiveVB(Primitive p, VertexBuffer& vb, IndexBuffer& ib);
    // Indices given per call (checked against the buffer's count; triangles that
    // name a vertex beyond it are dropped).
    void DrawIndexedPrimitiveVB(Primitive p, VertexBuffer& vb, std::span<const uint32_t> indices);
    // Waits for the drawing and copies rect of the target into the back buffer.
    void ReadBack(const QRect& rect);
    // The back buffer: width x height, 32-bit RGB, top row first.
    QImage& BackBuffer() { return backBuffer_; }

private:
    bool Begin();  // context current, target bound, program in use
    void ApplyState(bool lines);
    void Draw(Primitive p, VertexBuffer& vb, unsigned indexBuffer, uint32_t first, uint32_t count);
    // Uniform locations of a cascade program, looked up once per program.
    struct Uniforms {
        int worldView = -1, proj = -1, matDiffuse = -1, matAmbient = -1, matSpecular = -1, matEmissive = -1,
            matPower = -1, ambient = -1, lightDir = -1, lightColor = -1, tFactor = -1, alphaFunc = -1, alphaRef = -1;
    };
    const Uniforms& UniformsOf(unsigned prog);

    int width_, height_;
    bool hardware_;
    std::shared_ptr<GlContext> gl_;
    unsigned fbo_ = 0, colorRb_ = 0, depthRb_ = 0;
    unsigned samplers_[kStageCount] = {};
    unsigned backgroundTexture_ = 0;
    qint64 backgroundKey_ = 0;
    bool realizeFailed_ = false;
    QImage backBuffer_;

    uint32_t quality_ = 0, shades_ = 32, renderMode_ = 0, textureColors_ = 0, textureShades_ = 0;
    bool dither_ = false;
    int textureQuality_ = QualityNearest;
    StateBlock state_ = StateBlock::Defaults();
    std::shared_ptr<Texture> textures_[kStageCount];
    Material material_;
    Matrix world_ = Matrix::Identity(), view_ = Matrix::Identity();
    Matrix projection_ = Matrix::Identity();  // GL clip space of the current viewport
    QRect viewportRect_;
    QVector3D ambient_;
    std::vector<DirectionalLight> lights_;
    std::vector<uint32_t> scratch_;
    std::vector<uint8_t> readRows_;
    std::unordered_map<unsigned, Uniforms> uniforms_;
};

}  // namespace render3d
