/*
 * Maps a fixed-function style of drawing (render states, per-stage texture states, transforms, a
 * material, directional lights) onto OpenGL 3.3 core through the shared GlContext. Setters only
 * record values and clear applied_, and Draw sends everything again through ApplyState when
 * StateStillApplied says the recorded state is stale. Each distinct combination of stage ops,
 * lights and flags gets its own shader, built from preprocessor defines and cached by a packed
 * key. Drawing goes either into a caller's framebuffer between BeginTarget and EndTarget, or into
 * the device's own framebuffer, which ReadBack copies into a QImage. Begin must succeed before any
 * GL call of a draw.
 */
#include "platform/render3d/Device.h"

#include "platform/render3d/GlContext.h"
#include "platform/render3d/Viewport.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>

#include <algorithm>
#include <cstring>
#include <string>

namespace render3d {

namespace {

// Unknown numbers fall to GL_ONE; this includes BlendBothSrcAlpha and BlendBothInvSrcAlpha, which
// ApplyState replaces with its own factor pair.
GLenum GlBlend(uint32_t b)
{
    switch (b) {
    case BlendZero: return GL_ZERO;
    case BlendOne: return GL_ONE;
    case BlendSrcColor: return GL_SRC_COLOR;
    case BlendInvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case BlendSrcAlpha: return GL_SRC_ALPHA;
    case BlendInvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case BlendDestAlpha: return GL_DST_ALPHA;
    case BlendInvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case BlendDestColor: return GL_DST_COLOR;
    case BlendInvDestColor: return GL_ONE_MINUS_DST_COLOR;
    case BlendSrcAlphaSat: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
    }
}

// Any number not listed, CmpAlways among them, lets every fragment pass.
GLenum GlCompare(uint32_t c)
{
    switch (c) {
    case CmpNever: return GL_NEVER;
    case CmpLess: return GL_LESS;
    case CmpEqual: return GL_EQUAL;
    case CmpLessEqual: return GL_LEQUAL;
    case CmpGreater: return GL_GREATER;
    case CmpNotEqual: return GL_NOTEQUAL;
    case CmpGreaterEqual: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

// Splits an 0xAARRGGBB word into red, green, blue, alpha floats from 0 to 1; for example,
// 0x80FF0000 gives (1, 0, 0, 0.502).
QVector4D ColorOf(uint32_t argb)
{
    return QVector4D(float((argb >> 16) & 255) / 255.0f, float((argb >> 8) & 255) / 255.0f,
                     float(argb & 255) / 255.0f, float(argb >> 24) / 255.0f);
}

// Counts stages from 0 up to the first one whose colour op is TopDisable, so a stage set up after
// a disabled one is never used. When no stage is disabled the count is kStageCount.
int ActiveStages(const StateBlock& b)
{
    int n = 0;
    while (n < kStageCount && b.stage[n][int(StageState::ColorOp)] != TopDisable)
        ++n;
    return n;
}

// The constants of the cascade program for a state block, the stages that have a
// texture bound and the number of directional lights.
std::string CascadeDefines(const StateBlock& b, const bool hasTex[kStageCount], size_t lights)
{
    const int n = ActiveStages(b);
    // For example, two stages and one light start the text with "#define STAGES 2" and "#define
    // LIGHTS 1".
    std::string d = "#define STAGES " + std::to_string(n) + "\n#define LIGHTS " + std::to_string(lights) + "\n";
    for (int s = 0; s < n; ++s) {
        const uint32_t* st = b.stage[s];
        const std::string i = std::to_string(s);
        // Each stage gets six defines named by its index; for example, stage 1's colour op is "C1"
        // and its first colour argument is "C1A1".
        auto def = [&](const std::string& name, uint32_t v) { d += "#define " + name + " " + std::to_string(v) + "\n"; };
        def("C" + i, st[int(StageState::ColorOp)]);
        def("C" + i + "A1", st[int(StageState::ColorArg1)]);
        def("C" + i + "A2", st[int(StageState::ColorArg2)]);
        def("A" + i, st[int(StageState::AlphaOp)]);
        def("A" + i + "A1", st[int(StageState::AlphaArg1)]);
        def("A" + i + "A2", st[int(StageState::AlphaArg2)]);
        // A TexCoordIndex of 1 picks the second uv set; every other value picks the first.
        const char* uv = st[int(StageState::TexCoordIndex)] == 1 ? "vUv1" : "vUv0";
        // A stage with no bound texture reads white, so modulating by the texture leaves the other
        // argument unchanged.
        d += "#define TEX" + i + " " + (hasTex[s] ? "texture(uTex" + i + ", " + uv + ")" : std::string("vec4(1.0)")) +
             "\n";
    }
    d += std::string("#define SPECULAR ") + (b.render[int(RenderState::SpecularEnable)] ? "1" : "0") + "\n";
    d += std::string("#define ALPHATEST ") + (b.render[int(RenderState::AlphaTestEnable)] ? "1" : "0") + "\n";
    return d;
}

}  // namespace

// Everything CascadeDefines reads, packed: two states that give the same key get the
// same program.
Device::ProgramKey Device::KeyOf(const StateBlock& b, const bool hasTex[kStageCount], size_t lights)
{
    // k[0] packs the stage count into the low byte, the light count from bit 8, specular into bit
    // 16 and alpha test into bit 17. SetLights keeps at most 8 lights, so the count stays below
    // bit 16. Words past the active stages stay zero.
    ProgramKey k{};
    const int n = ActiveStages(b);
    k[0] = uint32_t(n) | uint32_t(lights) << 8 | uint32_t(b.render[int(RenderState::SpecularEnable)] != 0) << 16 |
           uint32_t(b.render[int(RenderState::AlphaTestEnable)] != 0) << 17;
    for (int s = 0; s < n; ++s) {
        const uint32_t* st = b.stage[s];
        // Each stage takes seven words starting at k[1]; for example, stage 2 fills k[15] to
        // k[21].
        uint32_t* o = &k[size_t(1 + s * 7)];
        o[0] = st[int(StageState::ColorOp)];
        o[1] = st[int(StageState::ColorArg1)];
        o[2] = st[int(StageState::ColorArg2)];
        o[3] = st[int(StageState::AlphaOp)];
        o[4] = st[int(StageState::AlphaArg1)];
        o[5] = st[int(StageState::AlphaArg2)];
        // Bit 0 holds the uv choice and bit 1 whether a texture is bound: the two choices
        // CascadeDefines makes for TEX.
        o[6] = uint32_t(st[int(StageState::TexCoordIndex)] == 1) | uint32_t(hasTex[s]) << 1;
    }
    return k;
}

// A zero or negative size becomes 1, so the renderbuffers and the back buffer always have at least
// one pixel.
Device::Device(int width, int height, bool hardware)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), hardware_(hardware)
{
}

// GL objects can be deleted only while the context is current. The framebuffer objects exist only
// if MakeOwnTarget ran, and the samplers and picture textures exist only after Realize succeeded.
Device::~Device()
{
    if (!gl_)
        return;
    if (fbo_ && gl_->MakeCurrent()) {
        auto& f = gl_->F();
        f.glDeleteFramebuffers(1, &fbo_);
        f.glDeleteRenderbuffers(1, &colorRb_);
        f.glDeleteRenderbuffers(1, &depthRb_);
    }
    if (realized_ && gl_->MakeCurrent()) {
        auto& f = gl_->F();
        f.glDeleteSamplers(kStageCount, samplers_);
        for (PictureTexture* p : {&background_, &overlay_})
            if (p->texture)
                f.glDeleteTextures(1, &p->texture);
    }
}

// Created on first use at the device size, opaque black. ReadBack fills it.
QImage& Device::BackBuffer()
{
    if (backBuffer_.isNull()) {
        backBuffer_ = QImage(width_, height_, QImage::Format_RGB32);
        backBuffer_.fill(Qt::black);
    }
    return backBuffer_;
}

// From here until EndTarget, Begin binds the caller's framebuffer, and ToTarget uses its area and
// scale. If no shared context can be had, the target is not kept.
void Device::BeginTarget(const ViewTarget& target)
{
    if (!gl_)
        gl_ = GlContext::Shared();
    if (!gl_)
        return;
    target_ = target;
    hasTarget_ = true;
    applied_ = false;
}

// Clearing applied_ makes the next draw set its viewport again in device coordinates.
void Device::EndTarget()
{
    hasTarget_ = false;
    applied_ = false;
    target_ = ViewTarget();
}

// Turns a rectangle in y-down device coordinates into GL window coordinates (bottom-left x and y,
// then width and height) in target pixels. Example: area (0, 0, 800, 600), scale 2, rect (10, 20,
// 100, 50) gives x 20, y (600 − 20 − 50) × 2 = 1060, width 200, height 100.
void Device::ToTarget(const QRect& r, int out[4]) const
{
    const QRect area = hasTarget_ ? target_.area : QRect(0, 0, width_, height_);
    const qreal s = hasTarget_ ? target_.scale : 1.0;
    out[0] = qRound((r.x() - area.x()) * s);
    out[1] = qRound((area.y() + area.height() - r.y() - r.height()) * s);
    out[2] = qRound(r.width() * s);
    out[3] = qRound(r.height() * s);
}

// Success is kept, and so is failure: after one failure, every later call returns false at once
// with a short reason and tries nothing.
bool Device::Realize(QString* error)
{
    if (realized_)
        return true;
    if (realizeFailed_) {
        if (error)
            *error = "the device could not be created";
        return false;
    }
    QString why;
    gl_ = GlContext::Shared(&why);
    if (!gl_ || !gl_->MakeCurrent()) {
        realizeFailed_ = true;
        if (error)
            *error = why.isEmpty() ? QString("cannot use the OpenGL context") : why;
        hasTarget_ = false;
        gl_.reset();
        return false;
    }
    auto& f = gl_->F();
    const bool none[kStageCount] = {};
    // Compiling the program for the default state, with no textures and one light, checks that the
    // driver accepts the cascade source before anything is drawn.
    if (!gl_->Program(CascadeDefines(StateBlock::Defaults(), none, 1))) {
        realizeFailed_ = true;
        if (error)
            *error = "shader program: " + gl_->ProgramError();
        return false;
    }
    GLint maxSize = 0;
    f.glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    // Only the device's own size is checked, because that is what MakeOwnTarget allocates.
    if (width_ > maxSize || height_ > maxSize) {
        realizeFailed_ = true;
        if (error)
            *error = QString("a target of %1 x %2 exceeds the driver's limit of %3").arg(width_).arg(height_).arg(maxSize);
        return false;
    }
    // One sampler per stage, with repeat wrapping. ApplyState sets their filters.
    f.glGenSamplers(kStageCount, samplers_);
    for (unsigned s : samplers_) {
        f.glSamplerParameteri(s, GL_TEXTURE_WRAP_S, GL_REPEAT);
        f.glSamplerParameteri(s, GL_TEXTURE_WRAP_T, GL_REPEAT);
    }
    realized_ = true;
    return true;
}

// Builds an RGBA8 colour renderbuffer and a 24-bit depth renderbuffer under one framebuffer. If
// the framebuffer is incomplete, all three are deleted and zeroed, and the device is marked failed
// so Realize never tries again.
bool Device::MakeOwnTarget()
{
    auto& f = gl_->F();
    f.glGenRenderbuffers(1, &colorRb_);
    f.glBindRenderbuffer(GL_RENDERBUFFER, colorRb_);
    f.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width_, height_);
    f.glGenRenderbuffers(1, &depthRb_);
    f.glBindRenderbuffer(GL_RENDERBUFFER, depthRb_);
    f.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width_, height_);
    f.glGenFramebuffers(1, &fbo_);
    f.glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    f.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb_);
    f.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRb_);
    if (f.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        f.glDeleteFramebuffers(1, &fbo_);
        f.glDeleteRenderbuffers(1, &colorRb_);
        f.glDeleteRenderbuffers(1, &depthRb_);
        fbo_ = colorRb_ = depthRb_ = 0;
        realizeFailed_ = true;
        realized_ = false;
        return false;
    }
    // The whole target starts black and opaque.
    gl_->ClearTarget(width_, height_);
    return true;
}

// Realizes on first use, makes the context current and binds the framebuffer for this draw: the
// caller's, or the device's own, which is made the first time it is needed. False means the caller
// draws nothing.
bool Device::Begin()
{
    if (!realized_ && !Realize())
        return false;
    if (!gl_->MakeCurrent())
        return false;
    if (hasTarget_) {
        gl_->F().glBindFramebuffer(GL_FRAMEBUFFER, target_.framebuffer);
        return true;
    }
    if (!fbo_ && !MakeOwnTarget())
        return false;
    gl_->F().glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    return true;
}

void Device::SetRenderState(RenderState s, uint32_t v)
{
    // Clamping ZBias to 16 limits the polygon offset in ApplyState to −128 units.
    if (s == RenderState::ZBias)
        v = std::min<uint32_t>(v, 16);
    // TextureMapBlend is applied even when unchanged, because stage 0's ops may have been changed
    // since it was last set.
    if (state_.render[int(s)] == v && s != RenderState::TextureMapBlend)
        return;
    applied_ = false;
    state_.render[int(s)] = v;
    // Rewrites stage 0 as the chosen mode. For example, TmbModulate makes colour texture × diffuse
    // and takes alpha from diffuse alone. Any other value is stored but leaves stage 0 as it is.
    if (s == RenderState::TextureMapBlend) {
        uint32_t* st = state_.stage[0];
        switch (v) {
        case TmbDecal:
            st[int(StageState::ColorOp)] = TopSelectArg1;
            st[int(StageState::ColorArg1)] = TaTexture;
            st[int(StageState::AlphaOp)] = TopSelectArg1;
            st[int(StageState::AlphaArg1)] = TaTexture;
            break;
        case TmbModulate:
            st[int(StageState::ColorOp)] = TopModulate;
            st[int(StageState::ColorArg1)] = TaTexture;
            st[int(StageState::ColorArg2)] = TaDiffuse;
            st[int(StageState::AlphaOp)] = TopSelectArg2;
            st[int(StageState::AlphaArg2)] = TaDiffuse;
            break;
        case TmbModulateAlpha:
            st[int(StageState::ColorOp)] = TopModulate;
            st[int(StageState::ColorArg1)] = TaTexture;
            st[int(StageState::ColorArg2)] = TaDiffuse;
            st[int(StageState::AlphaOp)] = TopModulate;
            st[int(StageState::AlphaArg1)] = TaTexture;
            st[int(StageState::AlphaArg2)] = TaDiffuse;
            break;
        default: break;
        }
    }
}

void Device::SetTextureStageState(int stage, StageState s, uint32_t v)
{
    // A stage outside 0..kStageCount−1 is ignored, and applied_ is cleared only on a real change.
    if (stage >= 0 && stage < kStageCount && state_.stage[stage][int(s)] != v) {
        state_.stage[stage][int(s)] = v;
        applied_ = false;
    }
}

uint32_t Device::GetTextureStageState(int stage, StageState s) const
{
    // A stage out of range reads as 0.
    return stage >= 0 && stage < kStageCount ? state_.stage[stage][int(s)] : 0;
}

void Device::SetTexture(int stage, std::shared_ptr<Texture> t)
{
    // The device shares ownership of the texture until another texture replaces it on that stage.
    if (stage >= 0 && stage < kStageCount && textures_[stage] != t) {
        textures_[stage] = std::move(t);
        applied_ = false;
    }
}

Texture* Device::GetTexture(int stage) const
{
    return stage >= 0 && stage < kStageCount ? textures_[stage].get() : nullptr;
}

void Device::SetTransform(TransformType t, const Matrix& m)
{
    // Every transform type other than World sets the view matrix.
    Matrix& to = t == TransformType::World ? world_ : view_;
    // The 16 floats are compared byte for byte, and only a difference forces the state to be
    // applied again.
    if (std::memcmp(&to.m, &m.m, sizeof m.m) != 0)
        applied_ = false;
    to = m;
}

void Device::SetMaterial(const Material& m)
{
    if (m.diffuse != material_.diffuse || m.ambient != material_.ambient || m.specular != material_.specular ||
        m.emissive != material_.emissive || m.power != material_.power)
        applied_ = false;
    material_ = m;
}

void Device::SetLights(const QVector3D& ambient, std::vector<DirectionalLight> directional)
{
    // Lights are always marked changed. More than eight are cut to eight, which is what the
    // 24-float arrays in ApplyState hold.
    applied_ = false;
    ambient_ = ambient;
    lights_ = std::move(directional);
    if (lights_.size() > 8)
        lights_.resize(8);
}

void Device::SetCurrentViewport(const Viewport& vp)
{
    const QRect r(vp.X(), vp.Y(), vp.Width(), vp.Height());
    const Matrix p = vp.GlProjection();
    // The rectangle and the GL projection come from the Viewport. Either one changing forces the
    // state to be applied again.
    if (r != viewportRect_ || std::memcmp(&p.m, &projection_.m, sizeof p.m) != 0)
        applied_ = false;
    viewportRect_ = r;
    projection_ = p;
}

void Device::ResetPassStates()
{
    SetRenderState(RenderState::AlphaBlendEnable, 0);
    SetRenderState(RenderState::ZBias, 0);
}

void Device::Clear(const QRect& rect, const QVector3D& color, bool target, bool zbuffer)
{
    // Clear changes the scissor, colour mask and depth mask, so the next draw must set its state
    // again.
    if (!Begin())
        return;
    applied_ = false;
    auto& f = gl_->F();
    // The clear is clipped to the target area, or to the whole device when there is no target; an
    // empty result clears nothing.
    const QRect r = rect.intersected(hasTarget_ ? target_.area : QRect(0, 0, width_, height_));
    if (r.isEmpty())
        return;
    int g[4];
    ToTarget(r, g);
    f.glEnable(GL_SCISSOR_TEST);
    f.glScissor(g[0], g[1], g[2], g[3]);
    f.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    f.glDepthMask(GL_TRUE);
    // Colour is cleared with alpha 1, and depth with 1.0, the far value.
    f.glClearColor(color.x(), color.y(), color.z(), 1.0f);
    f.glClearDepth(1.0);
    f.glClear((target ? GL_COLOR_BUFFER_BIT : 0) | (zbuffer ? GL_DEPTH_BUFFER_BIT : 0));
    f.glDisable(GL_SCISSOR_TEST);
}

void Device::DrawBackground(const QImage& picture, const QRect& rect)
{
    // The background is uploaded without alpha and drawn with blending off.
    DrawPicture(background_, picture, rect, true);
}

void Device::DrawOverlay(const QImage& picture, const QPoint& at)
{
    // The overlay is drawn at its own size and blended as premultiplied alpha.
    DrawPicture(overlay_, picture, QRect(at, picture.size()), false);
}

void Device::DrawPicture(PictureTexture& slot, const QImage& picture, const QRect& rect, bool opaque)
{
    // The picture is drawn as a quad filling a viewport set to rect, with nearest filtering. This
    // is pixel for pixel when rect matches the picture's size. Depth testing and culling are off,
    // and destination alpha is left untouched.
    if (picture.isNull() || rect.isEmpty() || !Begin())
        return;
    applied_ = false;
    auto& f = gl_->F();
    const unsigned prog = gl_->PictureProgram();
    if (!prog)
        return;
    // The picture stays on the card until another one (or a changed one) is drawn.
    f.glActiveTexture(GL_TEXTURE0);
    // Unbinding the sampler on unit 0 makes the texture's own nearest and clamp parameters apply,
    // instead of stage 0's sampler.
    f.glBindSampler(0, 0);
    if (!slot.texture || picture.cacheKey() != slot.key) {
        const QImage src =
            picture.convertToFormat(opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
        if (!slot.texture)
            f.glGenTextures(1, &slot.texture);
        f.glBindTexture(GL_TEXTURE_2D, slot.texture);
        f.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // The row length in pixels, taken from bytesPerLine / 4, lets QImage lines with padding at
        // the end upload correctly.
        f.glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(src.bytesPerLine() / 4));
        f.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, src.width(), src.height(), 0, GL_BGRA,
                       GL_UNSIGNED_INT_8_8_8_8_REV, src.constBits());
        f.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        f.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        f.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        f.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        f.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        slot.key = picture.cacheKey();
    }
    f.glBindTexture(GL_TEXTURE_2D, slot.texture);
    int g[4];
    ToTarget(rect, g);
    f.glViewport(g[0], g[1], g[2], g[3]);
    f.glDisable(GL_DEPTH_TEST);
    f.glDisable(GL_CULL_FACE);
    f.glDepthMask(GL_FALSE);
    f.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    if (opaque) {
        f.glDisable(GL_BLEND);
    } else {
        f.glEnable(GL_BLEND);
        // The source is premultiplied, so it is added as is over the destination, which is scaled
        // by one minus the source alpha.
        f.glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    f.glUseProgram(prog);
    f.glBindVertexArray(gl_->VertexArray());
    f.glBindBuffer(GL_ARRAY_BUFFER, gl_->QuadBuffer());
    f.glEnableVertexAttribArray(0);
    f.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    for (int i = 1; i < 4; ++i)
        f.glDisableVertexAttribArray(i);
    f.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // The depth mask goes back on so a later Clear of depth works. applied_ was cleared above, so
    // the next Draw sets blending and the rest again.
    f.glDepthMask(GL_TRUE);
    f.glDisable(GL_BLEND);
}

void Device::ApplyState(bool lines)
{
    auto& f = gl_->F();
    const uint32_t* r = state_.render;

    // Records the kind of draw and the current context, which StateStillApplied compares on the
    // next draw.
    applied_ = true;
    appliedLines_ = lines;
    appliedContext_ = QOpenGLContext::currentContext();
    // Textures and filters of the active stages.
    bool has[kStageCount] = {};
    const int active = ActiveStages(state_);
    for (int s = 0; s < kStageCount; ++s) {
        const uint32_t* st = state_.stage[s];
        f.glActiveTexture(GL_TEXTURE0 + s);
        // Every unit is bound. Stages past the active ones, and stages without a texture, get
        // texture 0.
        const unsigned tex = s < active && textures_[s] ? textures_[s]->GlTexture(*gl_) : 0;
        f.glBindTexture(GL_TEXTURE_2D, tex);
        f.glBindSampler(GLuint(s), samplers_[s]);
        if (!tex)
            continue;
        has[s] = true;
        const uint32_t mag = st[int(StageState::MagFilter)], min = st[int(StageState::MinFilter)];
        // FilterDefault follows textureQuality_; an explicit filter gives linear or nearest only,
        // never a mipmap filter. Example: QualityMipNearest gives a nearest mag filter and
        // GL_NEAREST_MIPMAP_NEAREST for min.
        const bool qualityLinear = textureQuality_ != QualityNearest && textureQuality_ != QualityMipNearest;
        const bool qualityMip = textureQuality_ >= QualityMipNearest;
        const GLint glMag = (mag == FilterLinear || (mag == FilterDefault && qualityLinear)) ? GL_LINEAR : GL_NEAREST;
        GLint glMin;
        if (min == FilterDefault) {
            if (qualityMip)
                glMin = textureQuality_ == QualityLinearMipLinear    ? GL_LINEAR_MIPMAP_LINEAR
                        : textureQuality_ == QualityLinearMipNearest ? GL_LINEAR_MIPMAP_NEAREST
                        : textureQuality_ == QualityMipLinear        ? GL_NEAREST_MIPMAP_LINEAR
                                                                     : GL_NEAREST_MIPMAP_NEAREST;
            else
                glMin = qualityLinear ? GL_LINEAR : GL_NEAREST;
        } else {
            glMin = min == FilterLinear ? GL_LINEAR : GL_NEAREST;
        }
        // samplerFilters_ remembers what was last set on each sampler, so unchanged filters cost
        // no GL call.
        if (samplerFilters_[s][0] != glMag) {
            f.glSamplerParameteri(samplers_[s], GL_TEXTURE_MAG_FILTER, glMag);
            samplerFilters_[s][0] = glMag;
        }
        if (samplerFilters_[s][1] != glMin) {
            f.glSamplerParameteri(samplers_[s], GL_TEXTURE_MIN_FILTER, glMin);
            samplerFilters_[s][1] = glMin;
        }
    }
    // Lines draw without a texture: the cascade runs on the diffuse colour.
    if (lines)
        for (bool& h : has)
            h = false;

    // The key is built after the line override, so lines and triangles with the same states use
    // different programs.
    const CascadeProgram& cascade = ProgramOf(KeyOf(state_, has, lights_.size()), has);
    const unsigned prog = cascade.program;
    f.glUseProgram(prog);
    int g[4];
    ToTarget(viewportRect_, g);
    f.glViewport(g[0], g[1], g[2], g[3]);

    if (r[int(RenderState::ZEnable)]) {
        f.glEnable(GL_DEPTH_TEST);
        f.glDepthFunc(GlCompare(r[int(RenderState::ZFunc)]));
    } else {
        f.glDisable(GL_DEPTH_TEST);
    }
    f.glDepthMask(r[int(RenderState::ZWriteEnable)] ? GL_TRUE : GL_FALSE);
    // Alpha is not written: the target behaves as a display without alpha, whose
    // destination alpha reads as 1.
    f.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);

    if (r[int(RenderState::AlphaBlendEnable)]) {
        f.glEnable(GL_BLEND);
        GLenum src = GlBlend(r[int(RenderState::SrcBlend)]), dst = GlBlend(r[int(RenderState::DestBlend)]);
        // These two modes set both factors from SrcBlend alone; DestBlend is ignored.
        if (r[int(RenderState::SrcBlend)] == BlendBothSrcAlpha) {
            src = GL_SRC_ALPHA;
            dst = GL_ONE_MINUS_SRC_ALPHA;
        } else if (r[int(RenderState::SrcBlend)] == BlendBothInvSrcAlpha) {
            src = GL_ONE_MINUS_SRC_ALPHA;
            dst = GL_SRC_ALPHA;
        }
        f.glBlendFunc(src, dst);
    } else {
        f.glDisable(GL_BLEND);
    }

    const uint32_t bias = r[int(RenderState::ZBias)];
    if (bias) {
        f.glEnable(GL_POLYGON_OFFSET_FILL);
        f.glEnable(GL_POLYGON_OFFSET_LINE);
        // Each bias step pulls the surface 8 units toward the viewer; for example, bias 2 gives an
        // offset of −16 units.
        f.glPolygonOffset(0.0f, -8.0f * float(bias));
    } else {
        f.glDisable(GL_POLYGON_OFFSET_FILL);
        f.glDisable(GL_POLYGON_OFFSET_LINE);
    }

    // The picture is drawn with y up and shown (or read back) upside down, so what
    // shows clockwise on the screen is clockwise here too.
    f.glFrontFace(GL_CW);
    const uint32_t cull = r[int(RenderState::CullMode)];
    if (lines || cull == CullNone) {
        f.glDisable(GL_CULL_FACE);
    } else {
        f.glEnable(GL_CULL_FACE);
        // With clockwise as front, CullCcw removes counter-clockwise faces. Every other nonzero
        // mode removes clockwise ones.
        f.glCullFace(cull == CullCcw ? GL_BACK : GL_FRONT);
    }

    const Uniforms& u = cascade.uniforms;
    const Matrix wv = world_ * view_;
    f.glUniformMatrix4fv(u.worldView, 1, GL_FALSE, &wv.m[0][0]);
    f.glUniformMatrix4fv(u.proj, 1, GL_FALSE, &projection_.m[0][0]);
    auto vec4 = [&](int loc, const QVector4D& v) { f.glUniform4f(loc, v.x(), v.y(), v.z(), v.w()); };
    vec4(u.matDiffuse, material_.diffuse);
    vec4(u.matAmbient, material_.ambient);
    vec4(u.matSpecular, material_.specular);
    vec4(u.matEmissive, material_.emissive);
    f.glUniform1f(u.matPower, material_.power);
    f.glUniform3f(u.ambient, ambient_.x(), ambient_.y(), ambient_.z());
    const int n = int(lights_.size());
    float dirs[24], cols[24];
    for (int i = 0; i < n; ++i) {
        // Light directions are turned into view space by the view matrix alone and normalised, so
        // they match the worldView space of the vertices.
        const QVector3D d = VectorNormalize(Vec3TransformNormal(lights_[i].direction, view_));
        dirs[i * 3] = d.x();
        dirs[i * 3 + 1] = d.y();
        dirs[i * 3 + 2] = d.z();
        cols[i * 3] = lights_[i].color.x();
        cols[i * 3 + 1] = lights_[i].color.y();
        cols[i * 3 + 2] = lights_[i].color.z();
    }
    // With no lights, the light arrays are not sent.
    if (n) {
        f.glUniform3fv(u.lightDir, n, dirs);
        f.glUniform3fv(u.lightColor, n, cols);
    }
    vec4(u.tFactor, ColorOf(r[int(RenderState::TextureFactor)]));
    f.glUniform1i(u.alphaFunc, int(r[int(RenderState::AlphaFunc)]));
    // Only the low byte of AlphaRef is used, sent as a float from 0 to 255.
    f.glUniform1f(u.alphaRef, float(r[int(RenderState::AlphaRef)] & 255));
}

// Programs are found by a linear search of every key seen so far. A new one is built from the
// current state_, which gives the same defines its key stands for.
const Device::CascadeProgram& Device::ProgramOf(const ProgramKey& key, const bool hasTex[kStageCount])
{
    // Draws in a row mostly share their states: the last program is looked at first.
    if (lastProgram_ && lastProgram_->first == key)
        return lastProgram_->second;
    for (auto& p : programs_)
        if (p.first == key) {
            lastProgram_ = &p;
            return p.second;
        }
    CascadeProgram c;
    c.program = gl_->Program(CascadeDefines(state_, hasTex, lights_.size()));
    c.uniforms = UniformsOf(c.program);
    programs_.emplace_back(key, c);
    lastProgram_ = &programs_.back();
    return lastProgram_->second;
}

Device::Uniforms Device::UniformsOf(unsigned prog)
{
    auto& f = gl_->F();
    // A name the program does not use gives location −1, and GL ignores uniform calls made with
    // −1.
    auto loc = [&](const char* n) { return f.glGetUniformLocation(prog, n); };
    Uniforms u;
    u.worldView = loc("uWorldView");
    u.proj = loc("uProj");
    u.matDiffuse = loc("uMatDiffuse");
    u.matAmbient = loc("uMatAmbient");
    u.matSpecular = loc("uMatSpecular");
    u.matEmissive = loc("uMatEmissive");
    u.matPower = loc("uMatPower");
    u.ambient = loc("uAmbient");
    u.lightDir = loc("uLightDir");
    u.lightColor = loc("uLightColor");
    u.tFactor = loc("uTFactor");
    u.alphaFunc = loc("uAlphaFunc");
    u.alphaRef = loc("uAlphaRef");
    return u;
}

bool Device::StateStillApplied(bool lines)
{
    // The state is stale after any setter cleared applied_, when the draw switches between lines
    // and triangles, or when another context has become current.
    if (!applied_ || lines != appliedLines_ || appliedContext_ != QOpenGLContext::currentContext())
        return false;
    // A texture with pixels waiting goes up on its own unit, as a state change does.
    const int active = ActiveStages(state_);
    for (int s = 0; s < active; ++s)
        if (textures_[s] && textures_[s]->UploadWaiting())
            return false;
    return true;
}

void Device::Draw(Primitive p, VertexBuffer& vb, unsigned indexBuffer, uint32_t first, uint32_t count)
{
    // Draw assumes Begin has already succeeded; both of its callers check that first.
    if (count == 0 || viewportRect_.isEmpty())
        return;
    auto& f = gl_->F();
    const bool lines = p == Primitive::LineList;
    if (!StateStillApplied(lines))
        ApplyState(lines);
    f.glBindVertexArray(gl_->VertexArray());
    f.glBindBuffer(GL_ARRAY_BUFFER, vb.GlBuffer(*gl_));
    // The attribute layout is fixed: position (3 floats), normal (3), first uv (2) and second uv
    // (2), at their offsets in Vertex.
    const GLsizei stride = sizeof(Vertex);
    f.glEnableVertexAttribArray(0);
    f.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, x)));
    f.glEnableVertexAttribArray(1);
    f.glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, nx)));
    f.glEnableVertexAttribArray(2);
    f.glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, u)));
    f.glEnableVertexAttribArray(3);
    f.glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, u2)));
    const GLenum mode = p == Primitive::LineList ? GL_LINES : GL_TRIANGLES;
    // An indexed draw reads count 32-bit indices from the start of the index buffer, and first is
    // unused.
    if (indexBuffer) {
        f.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        f.glDrawElements(mode, GLsizei(count), GL_UNSIGNED_INT, nullptr);
    } else {
        f.glDrawArrays(mode, GLint(first), GLsizei(count));
    }
}

void Device::DrawPrimitiveVB(Primitive p, VertexBuffer& vb, uint32_t start, uint32_t count)
{
    if (start >= vb.Count() || !Begin())
        return;
    // Clamps the count to the vertices left after start, then rounds it down to whole primitives.
    // For example, 100 vertices, start 95, count 10, as triangles: 10 becomes 5, then 3.
    count = std::min(count, vb.Count() - start);
    if (p == Primitive::LineList)
        count -= count % 2;
    else
        count -= count % 3;
    Draw(p, vb, 0, start, count);
}

void Device::DrawIndexedPrimitiveVB(Primitive p, VertexBuffer& vb, IndexBuffer& ib)
{
    if (!Begin())
        return;
    Draw(p, vb, ib.GlBuffer(*gl_), 0, ib.Count());
}

void Device::ReadBack(const QRect& rect)
{
    // Clipped to the device and, with a target, to its area; an empty result reads nothing.
    QRect r = rect.intersected(QRect(0, 0, width_, height_));
    if (hasTarget_)
        r = r.intersected(target_.area);
    if (r.isEmpty() || !Begin())
        return;
    auto& f = gl_->F();
    QImage& back = BackBuffer();
    int g[4];
    ToTarget(r, g);
    // Four bytes per pixel at alignment 4 means no row padding, so each row in readRows_ is
    // exactly width × 4 bytes.
    f.glPixelStorei(GL_PACK_ALIGNMENT, 4);
    f.glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    // The rows arrive bottom first; they go through a buffer kept between frames.
    readRows_.resize(size_t(r.width()) * 4 * size_t(r.height()));
    std::vector<uint8_t>& rows = readRows_;
    f.glReadPixels(g[0], g[1], r.width(), r.height(), GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
    const size_t row = size_t(r.width()) * 4;
    for (int y = 0; y < r.height(); ++y) {
        uchar* dst = back.scanLine(r.y() + y) + size_t(r.x()) * 4;
        // Row y of the picture is the buffer's row height − 1 − y; for example, with 3 rows,
        // picture row 0 comes from buffer row 2.
        std::memcpy(dst, rows.data() + row * size_t(r.height() - 1 - y), row);
    }
}

}  // namespace render3d
