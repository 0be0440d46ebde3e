#pragma once
// The one OpenGL 3.3 core context of the 3D layer, on an offscreen surface. It is
// shared by every device, texture and buffer and lives as long as any of them, so
// re-creating a device (a resize) keeps the textures and buffers on the card.

#include <QString>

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

    bool MakeCurrent();
    QOpenGLFunctions_3_3_Core& F() { return *f_; }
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
    unsigned BackgroundProgram();
    unsigned StreamIndexBuffer() const { return streamIndices_; }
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
    unsigned backgroundProgram_ = 0, vao_ = 0, streamIndices_ = 0, quad_ = 0;
    bool backgroundTried_ = false;
    QString programError_;
};

}  // namespace render3d
