#pragma once
// The one OpenGL 3.3 core context of the 3D layer. It is shared by every device,
// texture and buffer and lives as long as any of them, so re-creating a device (a
// resize) keeps the textures and buffers on the card.
//
// It draws everything the layer draws: the devices' own targets with the context on
// an offscreen surface, and every 3D view, each on a native window of its own made
// with WindowFormat(), on which the context is made current to show the view's
// picture (MakeCurrentOn). Framebuffers and the vertex array therefore serve every
// view, and no drawing waits for another context.

#include <QString>
#include <QSurfaceFormat>

#include <map>
#include <memory>
#include <string>

class QOpenGLContext;
class QOffscreenSurface;
class QOpenGLFunctions_3_3_Core;
class QSurface;
class QWindow;

namespace render3d {

class GlContext {
public:
    // The shared context, created on first use; null when OpenGL 3.3 core is not
    // available (error says why).
    static std::shared_ptr<GlContext> Shared(QString* error = nullptr);
    ~GlContext();

    // To be called before the application object is made: one share group for every
    // OpenGL context of the program, and OpenGL 3.3 core with a depth buffer as the
    // default format.
    static void PrepareApplication();
    // OpenGL 3.3 core with a depth buffer: the format of every context of the program.
    static QSurfaceFormat Format();
    // The format of a window this context draws on: Format(), shown without waiting
    // for the display's refresh (the views are paced by the program, and several
    // windows are shown one after the other in one frame).
    static QSurfaceFormat WindowFormat();

    // This context current: on the surface it is current on, else on its offscreen
    // surface. Enough for drawing into framebuffers and for making, filling and
    // releasing resources.
    bool MakeCurrent();
    // This context current on a window of WindowFormat(), to draw into the window's
    // own framebuffer; false when it cannot draw there.
    bool MakeCurrentOn(QWindow* window);
    // A surface about to go: when this context is current on it, it goes back to its
    // offscreen surface.
    void LeaveSurface(QSurface* surface);
    QOpenGLFunctions_3_3_Core& F() { return *f_; }
    // The bound framebuffer, all `width` x `height` of it, black and opaque with its
    // depth at the far plane; the masks and scissor a frame may have left are reset.
    void ClearTarget(int width, int height);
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
    std::map<std::string, unsigned> programs_;
    unsigned pictureProgram_ = 0, vao_ = 0, quad_ = 0;
    bool pictureTried_ = false;
    QString programError_;
};

}  // namespace render3d
