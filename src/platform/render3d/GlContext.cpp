/*
 * Creates the single OpenGL 3.3 core context on an offscreen surface and hands it out through a
 * weak global, so it lasts only while some holder keeps it. Init checks the version, records the
 * renderer and, where the driver allows, the video memory, and makes the vertex array and
 * unit-quad buffer handed out to callers. The lighting and stage-cascade texts get a version line
 * and a caller's define block in front and are linked and cached per block, while the picture
 * program is linked on first request. Every GL call here needs the context current.
 */
#include "platform/render3d/GlContext.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLVersionFunctionsFactory>
#include <QSurfaceFormat>
#include <QWindow>

#include <vector>

namespace render3d {

namespace {

// Weak, so the next Shared call after the last user lets go builds a fresh context; a failed Init
// never stores one, so later calls retry.
std::weak_ptr<GlContext> g_shared;

// Per-vertex lighting as the fixed-function pipeline does it: emissive, ambient and
// the directional lights on the diffuse colour, specular apart (added after the
// texture stages). Lighting runs in camera space; normals are normalised. The number
// of directional lights and whether specular light is on come as constants.
const char* kVertexShader = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv0;
layout(location = 3) in vec2 aUv1;
uniform mat4 uWorldView;
uniform mat4 uProj;
uniform vec4 uMatDiffuse;
uniform vec4 uMatAmbient;
uniform vec4 uMatSpecular;
uniform vec4 uMatEmissive;
uniform float uMatPower;
uniform vec3 uAmbient;
#if LIGHTS > 0
uniform vec3 uLightDir[LIGHTS];
uniform vec3 uLightColor[LIGHTS];
#endif
out vec4 vDiffuse;
out vec3 vSpecular;
out vec2 vUv0;
out vec2 vUv1;
void main() {
    vec4 pv = uWorldView * vec4(aPos, 1.0);
    gl_Position = uProj * pv;
    vec3 n = mat3(uWorldView) * aNormal;
    float len = length(n);
    n = len > 0.0 ? n / len : vec3(0.0);
    vec3 toEye = length(pv.xyz) > 0.0 ? normalize(-pv.xyz) : vec3(0.0, 0.0, -1.0);
    vec3 diff = vec3(0.0);
    vec3 spec = vec3(0.0);
#if LIGHTS > 0
    for (int i = 0; i < LIGHTS; ++i) {
        vec3 L = -uLightDir[i];
        float ndl = dot(n, L);
        if (ndl > 0.0) {
            diff += uLightColor[i] * ndl;
#if SPECULAR
            if (uMatPower > 0.0) {
                vec3 h = normalize(L + toEye);
                spec += uLightColor[i] * pow(max(dot(n, h), 0.0), uMatPower);
            }
#endif
        }
    }
#endif
    vec3 c = uMatEmissive.rgb + uMatAmbient.rgb * uAmbient + uMatDiffuse.rgb * diff;
    vDiffuse = vec4(clamp(c, 0.0, 1.0), clamp(uMatDiffuse.a, 0.0, 1.0));
    vSpecular = clamp(uMatSpecular.rgb * spec, 0.0, 1.0);
    vUv0 = aUv0;
    vUv1 = aUv1;
}
)";

// The texture-stage cascade: up to three stages, each a colour and an alpha
// operation on two arguments; a disabled colour operation ends the cascade, a
// disabled alpha operation passes the incoming alpha on. The stages' operations and
// arguments come as constants (#define lines put before this text), so that each
// configuration compiles to straight-line code.
const char* kFragmentShader = R"(
in vec4 vDiffuse;
in vec3 vSpecular;
in vec2 vUv0;
in vec2 vUv1;
uniform sampler2D uTex0;
uniform sampler2D uTex1;
uniform sampler2D uTex2;
uniform vec4 uTFactor;
uniform int uAlphaFunc;
uniform float uAlphaRef;
out vec4 fragColor;

vec4 arg(int a, vec4 tex, vec4 cur) {
    if (a == 0) return vDiffuse;
    if (a == 1) return cur;
    if (a == 2) return tex;
    if (a == 3) return uTFactor;
    return vec4(vSpecular, 1.0);
}

vec4 op(int o, vec4 a1, vec4 a2, float curA, float texA) {
    vec4 r;
    if (o == 2) r = a1;
    else if (o == 3) r = a2;
    else if (o == 4) r = a1 * a2;
    else if (o == 5) r = 2.0 * a1 * a2;
    else if (o == 6) r = 4.0 * a1 * a2;
    else if (o == 7) r = a1 + a2;
    else if (o == 8) r = a1 + a2 - 0.5;
    else if (o == 10) r = a1 - a2;
    else if (o == 12) r = mix(a2, a1, vDiffuse.a);
    else if (o == 13) r = mix(a2, a1, texA);
    else if (o == 16) r = mix(a2, a1, curA);
    else r = a1;
    return clamp(r, 0.0, 1.0);
}

vec4 stage(int cop, int c1, int c2, int aop, int a1, int a2, vec4 tex, vec4 cur) {
    vec3 rgb = op(cop, arg(c1, tex, cur), arg(c2, tex, cur), cur.a, tex.a).rgb;
    float a = aop == 1 ? cur.a : op(aop, arg(a1, tex, cur), arg(a2, tex, cur), cur.a, tex.a).a;
    return vec4(rgb, a);
}

bool passes(float a) {
    float v = floor(a * 255.0 + 0.5);
    if (uAlphaFunc == 1) return false;
    if (uAlphaFunc == 2) return v < uAlphaRef;
    if (uAlphaFunc == 3) return v == uAlphaRef;
    if (uAlphaFunc == 4) return v <= uAlphaRef;
    if (uAlphaFunc == 5) return v > uAlphaRef;
    if (uAlphaFunc == 6) return v != uAlphaRef;
    if (uAlphaFunc == 7) return v >= uAlphaRef;
    return true;
}

void main() {
    vec4 cur = vDiffuse;
#if STAGES > 0
    cur = stage(C0, C0A1, C0A2, A0, A0A1, A0A2, TEX0, cur);
#endif
#if STAGES > 1
    cur = stage(C1, C1A1, C1A2, A1, A1A1, A1A2, TEX1, cur);
#endif
#if STAGES > 2
    cur = stage(C2, C2A1, C2A2, A2, A2A1, A2A2, TEX2, cur);
#endif
#if SPECULAR
    cur.rgb = min(cur.rgb + vSpecular, vec3(1.0));
#endif
#if ALPHATEST
    if (!passes(cur.a)) discard;
#endif
    fragColor = cur;
}
)";

// Quad corners run 0..1; aPos*2-1 spreads them over clip space and v is flipped, so corner (0,0)
// lands at (-1,-1) and samples (0,1), putting texture row 0 at the top.
const char* kPictureVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
out vec2 vUv;
void main() {
    vUv = vec2(aPos.x, 1.0 - aPos.y);
    gl_Position = vec4(aPos * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* kPictureFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uPicture;
out vec4 fragColor;
void main() {
    fragColor = texture(uPicture, vUv);
}
)";

}  // namespace

QSurfaceFormat GlContext::Format()
{
    QSurfaceFormat fmt;
    fmt.setRenderableType(QSurfaceFormat::OpenGL);
    fmt.setVersion(3, 3);
    fmt.setProfile(QSurfaceFormat::CoreProfile);
    fmt.setDepthBufferSize(24);
    return fmt;
}

QSurfaceFormat GlContext::WindowFormat()
{
    QSurfaceFormat fmt = Format();
    // 0 turns off waiting for the vertical blank on each swap.
    fmt.setSwapInterval(0);
    return fmt;
}

void GlContext::PrepareApplication()
{
    // Qt reads this attribute when the application object is built, and that is when the global
    // share context that Init joins is made.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QSurfaceFormat::setDefaultFormat(Format());
}

std::shared_ptr<GlContext> GlContext::Shared(QString* error)
{
    if (auto s = g_shared.lock())
        return s;
    // A QOpenGLContext needs a QGuiApplication, so none is attempted without one.
    if (!QGuiApplication::instance()) {
        if (error)
            *error = "no application object";
        return nullptr;
    }
    // If Init fails, ctx is dropped here; f_ is null on every failing path, so the destructor
    // skips GL cleanup and only frees the Qt objects.
    std::shared_ptr<GlContext> ctx(new GlContext());
    if (!ctx->Init(error))
        return nullptr;
    g_shared = ctx;
    return ctx;
}

bool GlContext::Init(QString* error)
{
    context_ = new QOpenGLContext();
    context_->setFormat(Format());
    // Other contexts of the program may share with it through the global share
    // context (when the program asked for one before its application object was made).
    if (QOpenGLContext* global = QOpenGLContext::globalShareContext())
        context_->setShareContext(global);
    if (!context_->create()) {
        if (error)
            *error = "cannot create an OpenGL context";
        return false;
    }
    surface_ = new QOffscreenSurface();
    // The surface takes the format the context actually got, which can differ from the request, so
    // the two agree for makeCurrent.
    surface_->setFormat(context_->format());
    surface_->create();
    if (!context_->makeCurrent(surface_)) {
        if (error)
            *error = "cannot make the OpenGL context current";
        return false;
    }
    // Read back from the created context, so the error below names the version the driver gave.
    const QSurfaceFormat got = context_->format();
    major_ = got.majorVersion();
    minor_ = got.minorVersion();
    f_ = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_3_3_Core>(context_);
    // A driver may hand back a context below 3.3; then the factory returns null or resolving
    // fails, and f_ is left null.
    if (!f_ || !f_->initializeOpenGLFunctions()) {
        f_ = nullptr;
        if (error)
            *error = QString("OpenGL 3.3 core is not available (the driver offers %1.%2)").arg(major_).arg(minor_);
        return false;
    }
    renderer_ = QString::fromLatin1(reinterpret_cast<const char*>(f_->glGetString(GL_RENDERER)));

    // Total video memory, where the driver reports it.
    if (context_->hasExtension("GL_NVX_gpu_memory_info")) {
        GLint kb = 0;
        f_->glGetIntegerv(0x9048, &kb);  // total available memory, kB
        // Widened before multiplying: 8 GiB is 8388608 kB, and times 1024 that is 8589934592,
        // beyond the range of int.
        videoMemory_ = qint64(kb) * 1024;
    } else if (context_->hasExtension("GL_ATI_meminfo")) {
        GLint v[4] = {};
        f_->glGetIntegerv(0x87FB, v);  // free buffer memory, kB
        videoMemory_ = qint64(v[0]) * 1024;
    } else {
        using QueryFn = int (*)(int, unsigned*);
        // Resolved at run time; a null pointer or a zero return leaves videoMemory_ at 0.
        auto q = reinterpret_cast<QueryFn>(context_->getProcAddress("glXQueryCurrentRendererIntegerMESA"));
        unsigned mb = 0;
        if (q && q(0x8187, &mb))  // renderer video memory, MB
            videoMemory_ = qint64(mb) * 1048576;
    }

    f_->glGenVertexArrays(1, &vao_);
    f_->glGenBuffers(1, &quad_);
    // Corners (0,0), (1,0), (0,1), (1,1), in triangle-strip order; the picture vertex shader maps
    // them over the whole target.
    const float quad[] = {0, 0, 1, 0, 0, 1, 1, 1};
    f_->glBindBuffer(GL_ARRAY_BUFFER, quad_);
    f_->glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    f_->glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

GlContext::~GlContext()
{
    // Resources that outlive the application object (globals torn down at exit)
    // leave the context alone: the window system is gone by then.
    if (!QGuiApplication::instance())
        return;
    // GL objects can only be deleted with the context current; if that fails they are left and
    // only the Qt objects are freed.
    if (context_ && f_ && MakeCurrent()) {
        for (const auto& [k, p] : programs_)
            if (p)
                f_->glDeleteProgram(p);
        if (pictureProgram_)
            f_->glDeleteProgram(pictureProgram_);
        f_->glDeleteVertexArrays(1, &vao_);
        f_->glDeleteBuffers(1, &quad_);
        context_->doneCurrent();
    }
    delete context_;
    delete surface_;
}

bool GlContext::MakeCurrent()
{
    if (!context_ || !QGuiApplication::instance())
        return false;
    // Being current already counts whatever the surface, which may be a view's window rather than
    // the offscreen surface.
    if (QOpenGLContext::currentContext() == context_)
        return true;
    return context_->makeCurrent(surface_);
}

bool GlContext::MakeCurrentOn(QWindow* window)
{
    if (!context_ || !f_ || !window || !QGuiApplication::instance())
        return false;
    // Here the surface must match too, since drawing has to reach the window's own framebuffer.
    if (QOpenGLContext::currentContext() == context_ && context_->surface() == window)
        return true;
    return context_->makeCurrent(window);
}

void GlContext::LeaveSurface(QSurface* surface)
{
    // Acts only when current on exactly that surface, so the context never keeps a surface that is
    // about to be destroyed.
    if (context_ && surface && QOpenGLContext::currentContext() == context_ && context_->surface() == surface)
        context_->makeCurrent(surface_);
}

unsigned GlContext::Link(const char* vsSrc, const char* fsSrc)
{
    auto& f = F();
    auto compile = [&](GLenum type, const char* src) -> GLuint {
        GLuint s = f.glCreateShader(type);
        f.glShaderSource(s, 1, &src, nullptr);
        f.glCompileShader(s);
        GLint ok = 0;
        f.glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            // One byte is held back from a zeroed buffer, so a log cut short still ends in a zero.
            char log[2048] = {};
            f.glGetShaderInfoLog(s, sizeof log - 1, nullptr, log);
            programError_ = QString::fromLatin1(log);
            f.glDeleteShader(s);
            return 0;
        }
        return s;
    };
    GLuint vs = compile(GL_VERTEX_SHADER, vsSrc);
    // The fragment shader is skipped when the vertex shader failed, so programError_ holds the
    // first failure.
    GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, fsSrc) : 0;
    if (!vs || !fs) {
        if (vs)
            f.glDeleteShader(vs);
        return 0;
    }
    GLuint p = f.glCreateProgram();
    f.glAttachShader(p, vs);
    f.glAttachShader(p, fs);
    f.glLinkProgram(p);
    // Attached shaders are only flagged here and freed with the program, so nothing else needs
    // releasing on either outcome.
    f.glDeleteShader(vs);
    f.glDeleteShader(fs);
    GLint ok = 0;
    f.glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        f.glGetProgramInfoLog(p, sizeof log - 1, nullptr, log);
        programError_ = QString::fromLatin1(log);
        f.glDeleteProgram(p);
        return 0;
    }
    return p;
}

unsigned GlContext::Program(const std::string& defines)
{
    // The key is the exact define text, so two blocks with the same constants in another order
    // become separate programs.
    auto it = programs_.find(defines);
    if (it != programs_.end())
        return it->second;
    auto& f = F();
    // #version has to open the source, so the defines follow it; the body tests LIGHTS, SPECULAR,
    // STAGES and ALPHATEST and uses each enabled stage's C, A and TEX constants.
    const std::string vs = "#version 330 core\n" + defines + kVertexShader;
    const std::string fs = "#version 330 core\n" + defines + kFragmentShader;
    const unsigned p = Link(vs.c_str(), fs.c_str());
    if (p) {
        // glUniform writes to the program in use, so it is bound first; the samplers go to units
        // 0, 1 and 2 once, and the program stays bound afterwards.
        f.glUseProgram(p);
        f.glUniform1i(f.glGetUniformLocation(p, "uTex0"), 0);
        f.glUniform1i(f.glGetUniformLocation(p, "uTex1"), 1);
        f.glUniform1i(f.glGetUniformLocation(p, "uTex2"), 2);
    }
    // Caching 0 stops a failing configuration from being recompiled each time it is asked for.
    programs_[defines] = p;  // a failure is remembered too
    return p;
}

void GlContext::ClearTarget(int width, int height)
{
    // glClear obeys the scissor test and the write masks, so both are reset first or parts of the
    // target would keep the last frame.
    f_->glViewport(0, 0, width, height);
    f_->glDisable(GL_SCISSOR_TEST);
    f_->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    f_->glDepthMask(GL_TRUE);
    f_->glClearColor(0, 0, 0, 1);
    f_->glClearDepth(1.0);
    f_->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

unsigned GlContext::PictureProgram()
{
    // Linking is tried once: after a failure every call returns 0 without retrying.
    if (!pictureTried_) {
        pictureTried_ = true;
        pictureProgram_ = Link(kPictureVertex, kPictureFragment);
        if (pictureProgram_) {
            auto& f = F();
            f.glUseProgram(pictureProgram_);
            f.glUniform1i(f.glGetUniformLocation(pictureProgram_, "uPicture"), 0);
        }
    }
    return pictureProgram_;
}

}  // namespace render3d
