#pragma once
// The machine's limit for the 3D view's benchmark: a bare OpenGL 3.3 program of its own
// (no 3D layer) drawing the benchmark's scene (the same 100,000-triangle sheet in one
// vertex buffer, the same 1024 x 1024 texture with linear mip-mapped filtering, one
// directional light with specular and an ambient light, the same camera) with one
// draw call per view into a framebuffer object of the picture's size, then one blit
// to the window and a swap. The window is a native child window in a window
// container filling a plain widget window, as the program's views are shown.

#include "platform/render3d/Math.h"
#include "platform/render3d/Resources.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLVersionFunctionsFactory>
#include <QSurfaceFormat>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace bench {

// The sheet both programs draw: 2 x 200 x 250 triangles in the plane x = 0, facing a
// camera at (-100, 0, 0), and its texture.
struct SheetMesh {
    static constexpr int kCellsY = 200, kCellsZ = 250, kTextureSide = 1024;
    std::vector<render3d::Vertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<uint32_t> texels;

    SheetMesh()
    {
        const int ny = kCellsY + 1, nz = kCellsZ + 1;
        vertices.resize(size_t(ny) * nz);
        for (int i = 0; i < ny; ++i)
            for (int j = 0; j < nz; ++j) {
                const float y = -40.0f + 80.0f * float(i) / kCellsY, z = -54.0f + 108.0f * float(j) / kCellsZ;
                const float x = 2.0f * std::sin(y * 0.3f) * std::cos(z * 0.2f);
                const QVector3D n = render3d::VectorNormalize(
                    QVector3D(-1.0f, 0.6f * std::cos(y * 0.3f), -0.4f * std::sin(z * 0.2f)));
                const float u = float(j) / kCellsZ, t = 1.0f - float(i) / kCellsY;
                vertices[size_t(i) * nz + j] = render3d::Vertex{x, y, z, n.x(), n.y(), n.z(), u, t, u, t};
            }
        indices.reserve(size_t(kCellsY) * kCellsZ * 6);
        for (int i = 0; i < kCellsY; ++i)
            for (int j = 0; j < kCellsZ; ++j) {
                const uint32_t a = uint32_t(i * nz + j), b = a + 1, c = a + uint32_t(nz), d = c + 1;
                // Clockwise as seen from the camera (its right is -z).
                indices.insert(indices.end(), {a, b, d, a, d, c});
            }
        texels.resize(size_t(kTextureSide) * kTextureSide);
        for (int y = 0; y < kTextureSide; ++y)
            for (int x = 0; x < kTextureSide; ++x)
                texels[size_t(y) * kTextureSide + x] = 0xFF000000u | uint32_t((x ^ y) & 255) << 16 |
                                                       uint32_t(x & 255) << 8 | uint32_t(y & 255);
    }
};

class BareScene {
public:
    // A window of width x height with `views` views (1, or 4 in a 2 x 2 grid).
    bool Start(const SheetMesh& mesh, int width, int height, int views)
    {
        width_ = width;
        height_ = height;
        views_ = views;
        QSurfaceFormat fmt;
        fmt.setVersion(3, 3);
        fmt.setProfile(QSurfaceFormat::CoreProfile);
        fmt.setDepthBufferSize(24);
        fmt.setSwapInterval(0);
        // The container owns the window it holds.
        window_ = new QWindow();
        window_->setSurfaceType(QSurface::OpenGLSurface);
        window_->setFormat(fmt);
        holder_ = std::make_unique<QWidget>();
        holder_->resize(width, height);
        QWidget::createWindowContainer(window_, holder_.get())->setGeometry(0, 0, width, height);
        holder_->show();
        context_ = std::make_unique<QOpenGLContext>();
        context_->setFormat(fmt);
        if (!context_->create())
            return false;
        QElapsedTimer t;
        t.start();
        while (!window_->isExposed() && t.elapsed() < 5000)
            QGuiApplication::processEvents();
        if (!window_->isExposed() || !context_->makeCurrent(window_))
            return false;
        f_ = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_3_3_Core>(context_.get());
        if (!f_ || !f_->initializeOpenGLFunctions())
            return false;
        return Build(mesh);
    }

    // One frame: every view drawn, the picture blitted to the window, the swap. Its
    // time in milliseconds.
    double Frame()
    {
        QElapsedTimer t;
        t.start();
        context_->makeCurrent(window_);
        auto& f = *f_;
        f.glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        f.glViewport(0, 0, width_, height_);
        f.glClearColor(0.25f, 0.25f, 0.25f, 1);
        f.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        f.glUseProgram(program_);
        f.glBindVertexArray(vao_);
        f.glActiveTexture(GL_TEXTURE0);
        f.glBindTexture(GL_TEXTURE_2D, texture_);
        const int cols = views_ == 4 ? 2 : 1, rows = views_ == 4 ? 2 : 1;
        const int vw = width_ / cols, vh = height_ / rows;
        for (int v = 0; v < views_; ++v) {
            f.glViewport((v % cols) * vw, height_ - (v / cols + 1) * vh, vw, vh);
            const render3d::Matrix proj = Projection(vw, vh);
            f.glUniformMatrix4fv(projLoc_, 1, GL_FALSE, &proj.m[0][0]);
            f.glDrawElements(GL_TRIANGLES, GLsizei(indexCount_), GL_UNSIGNED_INT, nullptr);
        }
        f.glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
        f.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, context_->defaultFramebufferObject());
        f.glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        context_->swapBuffers(window_);
        return double(t.nsecsElapsed()) / 1e6;
    }

    // The share of the picture the scene covers (read from the framebuffer object on a
    // grid), so that a figure of a scene out of sight is not taken for the limit.
    double Coverage()
    {
        context_->makeCurrent(window_);
        f_->glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
        std::vector<uint32_t> row(static_cast<size_t>(width_));
        int hit = 0, all = 0;
        for (int y = height_ / 24; y < height_; y += height_ / 12) {
            f_->glReadPixels(0, y, width_, 1, GL_BGRA, GL_UNSIGNED_BYTE, row.data());
            for (int x = width_ / 32; x < width_; x += width_ / 16, ++all)
                hit += (row[size_t(x)] & 0xFFFFFFu) != 0x404040u;
        }
        return all ? double(hit) / all : 0;
    }

    ~BareScene()
    {
        if (context_ && window_ && context_->makeCurrent(window_)) {
            f_->glDeleteFramebuffers(1, &fbo_);
            f_->glDeleteRenderbuffers(2, rb_);
            f_->glDeleteBuffers(2, buffers_);
            f_->glDeleteVertexArrays(1, &vao_);
            f_->glDeleteTextures(1, &texture_);
            f_->glDeleteProgram(program_);
            context_->doneCurrent();
        }
        context_.reset();
    }

private:
    // The 3D view's projection: field 0.5, front plane 1, back plane 32768.
    static render3d::Matrix Projection(int w, int h)
    {
        const float s = 0.5f * float(std::max(w, h)) / 0.5f, front = 1.0f, back = 32768.0f;
        const float q = back / (back - front);
        render3d::Matrix p = render3d::Matrix::Zero();
        p.m[0][0] = 2.0f * s / float(w);
        p.m[1][1] = 2.0f * s / float(h);
        p.m[2][2] = 2.0f * q - 1.0f;
        p.m[2][3] = 1.0f;
        p.m[3][2] = -2.0f * front * q;
        return p;
    }

    bool Build(const SheetMesh& mesh)
    {
        auto& f = *f_;
        static const char* vs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uWorldView;
uniform mat4 uProj;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
out vec3 vDiffuse;
out vec3 vSpecular;
out vec2 vUv;
void main() {
    vec4 pv = uWorldView * vec4(aPos, 1.0);
    gl_Position = uProj * pv;
    vec3 n = normalize(mat3(uWorldView) * aNormal);
    vec3 L = -uLightDir;
    float ndl = dot(n, L);
    vec3 spec = vec3(0.0);
    vec3 diff = vec3(0.0);
    if (ndl > 0.0) {
        diff = uLightColor * ndl;
        spec = uLightColor * pow(max(dot(n, normalize(L + normalize(-pv.xyz))), 0.0), 20.0);
    }
    vDiffuse = clamp(uAmbient + diff, 0.0, 1.0);
    vSpecular = clamp(0.3 * spec, 0.0, 1.0);
    vUv = aUv;
})";
        static const char* fs = R"(#version 330 core
in vec3 vDiffuse;
in vec3 vSpecular;
in vec2 vUv;
uniform sampler2D uTex;
out vec4 fragColor;
void main() {
    vec4 t = texture(uTex, vUv);
    fragColor = vec4(min(t.rgb * vDiffuse + vSpecular, vec3(1.0)), 1.0);
})";
        auto shader = [&](GLenum kind, const char* src) {
            const GLuint s = f.glCreateShader(kind);
            f.glShaderSource(s, 1, &src, nullptr);
            f.glCompileShader(s);
            GLint ok = 0;
            f.glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
            if (!ok)
                std::fprintf(stderr, "bare scene: a shader does not compile\n");
            return s;
        };
        program_ = f.glCreateProgram();
        f.glAttachShader(program_, shader(GL_VERTEX_SHADER, vs));
        f.glAttachShader(program_, shader(GL_FRAGMENT_SHADER, fs));
        f.glLinkProgram(program_);
        GLint linked = 0;
        f.glGetProgramiv(program_, GL_LINK_STATUS, &linked);
        if (!linked)
            return false;
        f.glUseProgram(program_);
        projLoc_ = f.glGetUniformLocation(program_, "uProj");
        // The camera at (-100, 0, 0) looking along +x, +y up: its right is -z.
        render3d::Matrix view = render3d::Matrix::Zero();
        view.m[0][2] = 1;
        view.m[1][1] = 1;
        view.m[2][0] = -1;
        view.m[3][2] = 100;
        view.m[3][3] = 1;
        f.glUniformMatrix4fv(f.glGetUniformLocation(program_, "uWorldView"), 1, GL_FALSE, &view.m[0][0]);
        // The scene's light, (-1, -1, 1) in the scene, taken into the camera's space.
        const QVector3D d = render3d::VectorNormalize(QVector3D(-1, -1, 1));
        const QVector3D dv(-d.z(), d.y(), d.x());
        f.glUniform3f(f.glGetUniformLocation(program_, "uLightDir"), dv.x(), dv.y(), dv.z());
        f.glUniform3f(f.glGetUniformLocation(program_, "uLightColor"), 0.6f, 0.6f, 0.6f);
        f.glUniform3f(f.glGetUniformLocation(program_, "uAmbient"), 0.3f, 0.3f, 0.3f);
        f.glUniform1i(f.glGetUniformLocation(program_, "uTex"), 0);

        f.glGenVertexArrays(1, &vao_);
        f.glBindVertexArray(vao_);
        f.glGenBuffers(2, buffers_);
        f.glBindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
        f.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mesh.vertices.size() * sizeof(render3d::Vertex)),
                       mesh.vertices.data(), GL_STATIC_DRAW);
        const GLsizei stride = sizeof(render3d::Vertex);
        f.glEnableVertexAttribArray(0);
        f.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(render3d::Vertex, x)));
        f.glEnableVertexAttribArray(1);
        f.glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(render3d::Vertex, nx)));
        f.glEnableVertexAttribArray(2);
        f.glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(render3d::Vertex, u)));
        f.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_[1]);
        f.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh.indices.size() * 4), mesh.indices.data(),
                       GL_STATIC_DRAW);
        indexCount_ = uint32_t(mesh.indices.size());

        f.glGenTextures(1, &texture_);
        f.glBindTexture(GL_TEXTURE_2D, texture_);
        f.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, SheetMesh::kTextureSide, SheetMesh::kTextureSide, 0, GL_BGRA,
                       GL_UNSIGNED_INT_8_8_8_8_REV, mesh.texels.data());
        f.glGenerateMipmap(GL_TEXTURE_2D);
        f.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        f.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);

        f.glGenRenderbuffers(2, rb_);
        f.glBindRenderbuffer(GL_RENDERBUFFER, rb_[0]);
        f.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width_, height_);
        f.glBindRenderbuffer(GL_RENDERBUFFER, rb_[1]);
        f.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width_, height_);
        f.glGenFramebuffers(1, &fbo_);
        f.glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        f.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb_[0]);
        f.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb_[1]);
        if (f.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            return false;
        f.glEnable(GL_DEPTH_TEST);
        f.glEnable(GL_CULL_FACE);
        // The 3D layer's default: counter-clockwise faces are culled.
        f.glFrontFace(GL_CW);
        f.glCullFace(GL_BACK);
        return true;
    }

    int width_ = 0, height_ = 0, views_ = 1;
    std::unique_ptr<QWidget> holder_;
    QWindow* window_ = nullptr;  // held by the container in holder_
    std::unique_ptr<QOpenGLContext> context_;
    QOpenGLFunctions_3_3_Core* f_ = nullptr;
    GLuint program_ = 0, vao_ = 0, buffers_[2] = {}, texture_ = 0, fbo_ = 0, rb_[2] = {};
    GLint projLoc_ = -1;
    uint32_t indexCount_ = 0;
};

}  // namespace bench
