#pragma once
// What a 3D view draws on: an OpenGL widget laid over the view's own widget (the
// panel the program gave the view), covering it. The view renders straight into the
// widget's framebuffer, with the widget's context, in the program's one share
// group; mouse and drag events pass through to the panel underneath.
//
// The widget's context comes and goes with the window it sits in (a move to
// another window makes a new one); only what belongs to one context (a vertex
// array) is made here, again after every such change.

#include <QImage>
#include <QOpenGLWidget>

#include <functional>
#include <string>
#include <vector>

class QOpenGLFunctions_3_3_Core;

class ViewSurface : public QOpenGLWidget {
public:
    // `paint` draws a frame; it is called with the widget's context current and its
    // framebuffer bound.
    ViewSurface(QWidget* panel, std::function<void(ViewSurface&)> paint);

    unsigned VertexArray() const { return vao_; }
    QOpenGLFunctions_3_3_Core* Functions() const { return f_; }
    // Whether the widget's context is in the 3D layer's share group (false: the
    // view cannot draw and stays black).
    bool CanDraw() const { return f_ && shares_; }

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    std::function<void(ViewSurface&)> paint_;
    QOpenGLFunctions_3_3_Core* f_ = nullptr;
    unsigned vao_ = 0;
    bool shares_ = false;
    bool toldNoShare_ = false;
};

// The texts of a view (over the scene) as one premultiplied picture, drawn the way
// text on the view has always been drawn: the application's font, an opaque box of
// the background colour behind each line, antialiased glyphs in the text colour.
// Pixels no text touches are fully transparent.
struct ViewText {
    int x = 0, y = 0;
    std::string text;
};
class ViewTextPicture {
public:
    // The picture for the texts inside a view of the given size; made again only
    // when something it depends on changed. Empty when there is no text.
    const QImage& For(const std::vector<ViewText>& texts, const QSize& view, uint32_t textColor,
                      uint32_t backgroundColor);
    // Where the picture's top-left corner goes in the view.
    QPoint Origin() const { return origin_; }

private:
    std::string key_;
    QImage picture_;
    QPoint origin_;
};
