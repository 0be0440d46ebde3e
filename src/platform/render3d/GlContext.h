#pragma once
// The one OpenGL 3.3 core context of the 3D layer, on an offscreen surface. It is
// shared by every device, texture and buffer and lives as long as any of them, so
// re-creating a device (a resize) keeps the textures and buffers on the card.
//
// The 3D views draw with contexts of their own (one per view widget), all in the
// program's one share group: this context shares with the application's global
// share context, with which every view widget's context shares too (see
// PrepareApplication). Programs, buffers, textures and samplers therefore live in
// the group and outlast any view's context; only framebuffers and vertex arrays
// belong to one context. While a view draws, its context is lent to this one
// (Lend): resources made or released meanwhile go to the view's context, which
// is current, instead of switching away from it.

#include <QString>
#include <QSurfaceFormat>

#include <map>
#include <memory>
#include <string>

class QOpenGLContext;
class QOffscreenSurface;
class QOpenGLFunctions_3_3_Core;

namespace render3d {

class GlContext {
public:
    // The shared context, created on first use; null when OpenGL 3.3 core is not
    // available (error says why).
    static std::shared_ptr<GlContext> Shared(QString* error = nullptr);
    ~GlContext();

    // To be called before the application object is made: one share group for every
    // OpenGL context of the program, and OpenGL 3.3 core with a depth buffer as the
    // default format, so that the view widgets' contexts match this one.
    static void PrepareApplication();
    // OpenGL 3.3 core with a depth buffer: the format of every context of the program.
    static QSurfaceFormat Format();

    // A context of the share group current: the lent view context while it is
    // current, else this one. Enough for making, filling and releasing resources.
    bool MakeCurrent();
    // This context itself current (for its own framebuffers and vertex array).
    bool MakeOwnCurrent();
    // The functions of the context MakeCurrent made current.
    QOpenGLFunctions_3_3_Core& F();
    // A view's context (current, in the share group) stands in for this one until
    // EndLend.
    void Lend(QOpenGLContext* view, QOpenGLFunctions_3_3_Core* functions);
    void EndLend();
    // Whether a context is in this context's share group.
    bool SharesWith(QOpenGLContext* other) const;
    QOpenGLContext* Context() const { return context_; }

    int MajorVersion() const { return major_; }
    int MinorVersion() const { return minor_; }
    QString Renderer() const { return renderer_; }
    // Total video memory in bytes when the driver tells it, else 0.
    qint64 VideoMemory() const { return videoMemory_; }

    // The stage-cascade program for one configuration of the stages, given as the
    // #define lines of its constants (compiled on first use, then kept); 0 when it
    // does not compile (ProgramError says why).
    unsigned Program(const std::string& defines);
    unsigned VertexArray() const { return vao_; }
    // The program that draws a picture over a rectangle (opaque, or blended by its
    // premultiplied alpha as the caller sets the blending).
    unsigned PictureProgram();
    unsigned QuadBuffer() const { return quad_; }
    QString ProgramError() const { return programError_; }

private:
    GlContext() = default;
    bool Init(QString* error);
    unsigned Link(const char* vs, const char* fs);

    QOpenGLContext* context_ = nullptr;
    QOffscreenSurface* surface_ = nullptr;
    QOpenGLFunctions_3_3_Core* f_ = nullptr;
    int major_ = 0, minor_ = 0;
    QString renderer_;
    qint64 videoMemory_ = 0;
    QOpenGLContext* lent_ = nullptr;
    QOpenGLFunctions_3_3_Core* lentF_ = nullptr;
    std::map<std::string, unsigned> programs_;
    unsigned pictureProgram_ = 0, vao_ = 0, quad_ = 0;
    bool pictureTried_ = false;
    QString programError_;
};

}  // namespace render3d
