#pragma once
// What a 3D view draws on: a native window of its own, a child of the main window's
// native window, held by a window container laid over the view's widget (the panel
// the program gave the view) and covering it. The window around it is therefore
// composed as plain widgets, and a frame of the view costs its drawing, one copy and
// the window system's showing of the picture.
//
// The view renders into a framebuffer of the picture's size with the 3D layer's one
// context (GlContext); the picture is then copied into the window's own framebuffer
// and shown. A window uncovered again shows the picture it has; one whose size
// changed draws anew. The picture can be read back (Grab).
//
// The window takes neither the keyboard nor the mouse: the window system passes
// mouse and drag events through it to the panel underneath, as though it were not
// there, and what reaches the window anyway (a window system that cannot pass them
// through) is handed to the panel as the panel's own events.

#include <QImage>
#include <QPointer>
#include <QWindow>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;
namespace render3d {
class GlContext;
}

class ViewSurface : public QWindow {
    Q_OBJECT
public:
    // `paint` draws a frame into Framebuffer(), the layer's context current. The
    // surface belongs to its container (Container()), a child of `panel`.
    ViewSurface(QWidget* panel, std::function<void(ViewSurface&)> paint);
    ~ViewSurface() override;

    // The widget that holds the window, covering the panel.
    QWidget* Container() const;
    // The size of the picture in the panel's pixels, and in framebuffer pixels.
    QSize LogicalSize() const;
    QSize PixelSize() const;
    unsigned Framebuffer() const { return fbo_; }

    // Draws a frame and shows it (when the window is on the display).
    void Render();
    // The two halves of Render: a frame drawn into the framebuffer (false when it
    // could not be), and the framebuffer's picture shown on the window.
    bool Draw();
    void Show();
    // Draws a frame, shows it and returns its picture as the framebuffer holds it.
    QImage Grab();
    // Whether the layer's context could show the last picture on the window (false:
    // the view stays empty on the display).
    bool CanShow() const { return canShow_; }
    // Called when the window was uncovered and showed the picture it had, which may
    // be older than what the view should show now.
    void OnShownAgain(std::function<void()> handler) { shownAgain_ = std::move(handler); }

signals:
    // A picture went to the window system.
    void FrameShown();

protected:
    void exposeEvent(QExposeEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool MakeFramebuffer(const QSize& pixels);
    void ReleaseFramebuffer();

    std::function<void(ViewSurface&)> paint_;
    std::function<void()> shownAgain_;
    QPointer<QWidget> panel_;
    QPointer<QWidget> container_;
    std::shared_ptr<render3d::GlContext> gl_;
    unsigned fbo_ = 0, colour_ = 0, depth_ = 0;
    QSize fboSize_;
    QSize drawnSize_;  // the size the framebuffer's picture was drawn at
    bool canShow_ = true;
    bool toldCannotShow_ = false;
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
