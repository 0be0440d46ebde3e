#pragma once
// The 3D device: the persistent state block, the current material, transforms,
// textures and lights, and the drawing calls, on a target. The device has a size
// (the 3D area's), in whose pixels viewports and rectangles are given.
//
// The target is either a view's own framebuffer, lent for one frame (BeginTarget:
// the framebuffer of the view's picture, covering a rectangle of the device), or
// else the device's own offscreen colour and depth target of the device's size,
// made on first use, whose pictures ReadBack copies into the back buffer image
// (pictures taken offscreen, tests). Both are drawn with the layer's one context.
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

#include <array>
#include <deque>
#include <memory>
#include <vector>

class QOpenGLContext;
class QOpenGLFunctions_3_3_Core;

namespace render3d {

class GlContext;
class Viewport;

enum class TransformType { World, View };
enum class Primitive { LineList, TriangleList };

struct DirectionalLight {
    QVector3D direction;  // in scene coordinates, the way the light travels
    QVector3D color;
};

// A view's framebuffer (of the layer's context) lent to the device for a frame.
struct ViewTarget {
    unsigned framebuffer = 0;
    QRect area;         // the rectangle of the device the framebuffer shows
    qreal scale = 1.0;  // framebuffer pixels per device pixel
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

    // Checks that the device can draw (context, programs, size); false (with the
    // reason) when it cannot.
    bool Realize(QString* error = nullptr);
    bool IsRealized() const { return realized_; }
    GlContext* Gl() const { return gl_.get(); }

    // Retained-mode settings. Only the texture quality changes the picture (the
    // filters of stages left at FilterDefault); the others are kept for callers.
    void SetQuality(uint32_t q) { quality_ = q; }
    uint32_t GetQuality() const { return quality_; }
    void SetShades(uint32_t s) { shades_ = s; }
    uint32_t GetShades() const { return shades_; }
    void SetDither(bool d) { dither_ = d; }
    bool GetDither() const { return dither_; }
    void SetTextureQuality(int q)
    {
        applied_ = applied_ && q == textureQuality_;
        textureQuality_ = q;
    }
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
    void SetMaterial(const Material& m);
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

    // The drawing goes to a view's framebuffer until EndTarget. Without one it goes
    // to the device's own target.
    void BeginTarget(const ViewTarget& target);
    void EndTarget();

    // Drawing into the target.
    void Clear(const QRect& rect, const QVector3D& color, bool target, bool zbuffer);
    // The picture stretched (nearest pixel) over rect, behind everything drawn later.
    void DrawBackground(const QImage& picture, const QRect& rect);
    // A picture of premultiplied ARGB pixels over what is drawn, pixel for pixel with
    // its top-left corner at `at` (texts over the scene, made to fit their view).
    void DrawOverlay(const QImage& picture, const QPoint& at);
    void DrawPrimitiveVB(Primitive p, VertexBuffer& vb, uint32_t start, uint32_t count);
    void DrawIndexedPrimitiveVB(Primitive p, VertexBuffer& vb, IndexBuffer& ib);
    // Waits for the drawing and copies rect of the target into the back buffer.
    void ReadBack(const QRect& rect);
    // The back buffer: width x height, 32-bit RGB, top row first.
    QImage& BackBuffer();

private:
    bool Begin();  // a context current, the target bound
    bool MakeOwnTarget();
    // A rectangle of the device in the target's pixels, OpenGL's way up (x, y of
    // its bottom-left corner, width, height).
    void ToTarget(const QRect& r, int out[4]) const;
    // Whether the OpenGL state of the last draw still holds for a draw of `lines`:
    // nothing it depends on was changed since, on the same context, and no texture
    // has pixels waiting to go up. Draws in a row that share their material, textures and states then
    // cost one state change between them.
    bool StateStillApplied(bool lines);
    // A picture's texture, uploaded again when the picture changed.
    struct PictureTexture {
        unsigned texture = 0;
        qint64 key = 0;
    };
    void DrawPicture(PictureTexture& slot, const QImage& picture, const QRect& rect, bool opaque);
    void ApplyState(bool lines);
    void Draw(Primitive p, VertexBuffer& vb, unsigned indexBuffer, uint32_t first, uint32_t count);
    // Uniform locations of a cascade program, looked up once per program.
    struct Uniforms {
        int worldView = -1, proj = -1, matDiffuse = -1, matAmbient = -1, matSpecular = -1, matEmissive = -1,
            matPower = -1, ambient = -1, lightDir = -1, lightColor = -1, tFactor = -1, alphaFunc = -1, alphaRef = -1;
    };
    Uniforms UniformsOf(unsigned prog);
    // The cascade program of a state (its stages' operations, the textures bound, the
    // lights), with its uniform locations, made once.
    using ProgramKey = std::array<uint32_t, 1 + kStageCount * 7>;
    struct CascadeProgram {
        unsigned program = 0;
        Uniforms uniforms;
    };
    static ProgramKey KeyOf(const StateBlock& b, const bool hasTex[kStageCount], size_t lights);
    const CascadeProgram& ProgramOf(const ProgramKey& key, const bool hasTex[kStageCount]);

    int width_, height_;
    bool hardware_;
    std::shared_ptr<GlContext> gl_;
    bool realized_ = false, realizeFailed_ = false;
    unsigned fbo_ = 0, colorRb_ = 0, depthRb_ = 0;  // the device's own target
    bool hasTarget_ = false;
    ViewTarget target_;
    unsigned samplers_[kStageCount] = {};
    PictureTexture background_, overlay_;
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
    std::vector<uint8_t> readRows_;
    std::deque<std::pair<ProgramKey, CascadeProgram>> programs_;  // stable addresses
    std::pair<ProgramKey, CascadeProgram>* lastProgram_ = nullptr;
    int samplerFilters_[kStageCount][2] = {};
    bool applied_ = false, appliedLines_ = false;
    const QOpenGLContext* appliedContext_ = nullptr;  // the filters last given to each sampler (mag, min)
};

}  // namespace render3d
