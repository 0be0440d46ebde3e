/*
 * Implements the view's drawing window and its text overlay. Draw makes the shared context
 * current, makes an offscreen framebuffer sized to PixelSize when needed, and calls the paint
 * callback into it. Show blits that framebuffer into the window's default framebuffer and swaps
 * buffers. Render runs both, and Grab also reads the pixels back. exposeEvent reshows the existing
 * picture or renders anew when the size changed. Mouse and wheel events reaching the window are
 * remapped into the panel's coordinates and sent there. ViewTextPicture caches one premultiplied
 * picture of the texts and rebuilds it only when its key string changes.
 */
#include "model3d/ui/ViewSurface.h"

#include "platform/DebugLog.h"
#include "platform/render3d/GlContext.h"

#include <QApplication>
#include <QExposeEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>
#include <QPainter>
#include <QPlatformSurfaceEvent>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstring>

ViewSurface::ViewSurface(QWidget* panel, std::function<void(ViewSurface&)> paint)
    : paint_(std::move(paint)), panel_(panel), gl_(render3d::GlContext::Shared())
{
    setSurfaceType(QSurface::OpenGLSurface);
    setFormat(render3d::GlContext::WindowFormat());
    // Neither the keyboard nor the mouse: the panel underneath keeps both.
    setFlags(flags() | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
    container_ = QWidget::createWindowContainer(this, panel);
    // The container ignores mouse events and focus as well, so input falls through to the panel.
    container_->setAttribute(Qt::WA_TransparentForMouseEvents);
    container_->setFocusPolicy(Qt::NoFocus);
    container_->setAcceptDrops(false);
    // Sized to the panel's rect once here; this constructor does not follow the panel's later
    // resizes.
    container_->setGeometry(panel->rect());
}

ViewSurface::~ViewSurface()
{
    // Skipped without a context or once the application object is gone; the context leaves this
    // surface before the buffers are deleted.
    if (gl_ && QGuiApplication::instance()) {
        gl_->LeaveSurface(this);
        ReleaseFramebuffer();
    }
}

QWidget* ViewSurface::Container() const { return container_; }

// Falls back to the window's own size once the container is gone.
QSize ViewSurface::LogicalSize() const { return container_ ? container_->size() : size(); }

QSize ViewSurface::PixelSize() const
{
    const QSize s = LogicalSize();
    const qreal r = devicePixelRatio();
    // Each side is rounded and kept at least 1: a 300 x 201 logical size at ratio 1.5 gives 450 x
    // 302, since 301.5 rounds to 302.
    return QSize(std::max(1, int(std::lround(s.width() * r))), std::max(1, int(std::lround(s.height() * r))));
}

bool ViewSurface::MakeFramebuffer(const QSize& pixels)
{
    // An existing framebuffer of the requested size is kept, so repeated draws at one size
    // allocate nothing.
    if (fbo_ && fboSize_ == pixels)
        return true;
    // A new size deletes the old buffers before colour and depth renderbuffers of the new size are
    // made.
    ReleaseFramebuffer();
    auto& f = gl_->F();
    f.glGenRenderbuffers(1, &colour_);
    f.glBindRenderbuffer(GL_RENDERBUFFER, colour_);
    f.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, pixels.width(), pixels.height());
    f.glGenRenderbuffers(1, &depth_);
    f.glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    f.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, pixels.width(), pixels.height());
    f.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    f.glGenFramebuffers(1, &fbo_);
    f.glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    f.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    f.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    if (f.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        DebugLog::Line("3D view: no framebuffer of " + std::to_string(pixels.width()) + " x " +
                       std::to_string(pixels.height()) + " pixels; the view stays empty");
        // An incomplete framebuffer is deleted and the sizes are cleared, so the next Draw tries
        // again from the start.
        ReleaseFramebuffer();
        return false;
    }
    // fboSize_ is set only after the completeness check.
    fboSize_ = pixels;
    // A new picture starts black and opaque.
    gl_->ClearTarget(pixels.width(), pixels.height());
    return true;
}

void ViewSurface::ReleaseFramebuffer()
{
    // Nothing to do when no object was ever made.
    if (!fbo_ && !colour_ && !depth_)
        return;
    // Deleting needs the context current; if it cannot be made current, the names are only zeroed.
    if (gl_ && gl_->MakeCurrent()) {
        auto& f = gl_->F();
        f.glDeleteFramebuffers(1, &fbo_);
        f.glDeleteRenderbuffers(1, &colour_);
        f.glDeleteRenderbuffers(1, &depth_);
    }
    fbo_ = colour_ = depth_ = 0;
    // Clearing drawnSize_ makes the next expose render instead of reshowing.
    fboSize_ = drawnSize_ = QSize();
}

bool ViewSurface::Draw()
{
    // Fails without a context, without a current context or without a complete framebuffer, and
    // nothing is painted then.
    if (!gl_ || !gl_->MakeCurrent() || !MakeFramebuffer(PixelSize()))
        return false;
    gl_->F().glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    // Recorded before painting, so exposeEvent can tell whether the picture matches the window's
    // size.
    drawnSize_ = fboSize_;
    if (paint_)
        paint_(*this);
    return true;
}

void ViewSurface::Show()
{
    // Nothing is shown before the first successful Draw or while the window is not exposed.
    if (!fbo_ || !isExposed())
        return;
    // canShow_ follows each attempt, so CanShow becomes true again once the context can draw on
    // the window; the log line is written only the first time.
    canShow_ = gl_->MakeCurrentOn(this);
    if (!canShow_) {
        if (!toldCannotShow_)
            DebugLog::Line("3D view: the OpenGL context cannot draw on the view's window; the view stays empty");
        toldCannotShow_ = true;
        return;
    }
    QOpenGLContext* context = gl_->Context();
    auto& f = gl_->F();
    f.glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    f.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, context->defaultFramebufferObject());
    // The scissor test would clip the blit, so it is turned off.
    f.glDisable(GL_SCISSOR_TEST);
    // The same rectangle on both sides, so the picture is copied pixel for pixel without scaling.
    f.glBlitFramebuffer(0, 0, fboSize_.width(), fboSize_.height(), 0, 0, fboSize_.width(), fboSize_.height(),
                        GL_COLOR_BUFFER_BIT, GL_NEAREST);
    context->swapBuffers(this);
    emit FrameShown();
}

void ViewSurface::Render()
{
    if (Draw())
        Show();
}

QImage ViewSurface::Grab()
{
    // A frame that could not be drawn gives a null image.
    if (!Draw())
        return QImage();
    Show();
    // Show leaves the context current on the window; the read-back makes it current again the way
    // Draw does.
    if (!gl_->MakeCurrent())
        return QImage();
    auto& f = gl_->F();
    const int w = fboSize_.width(), h = fboSize_.height();
    // Four bytes a pixel: a 640 x 480 picture needs 1,228,800 bytes.
    std::vector<uint8_t> rows(size_t(w) * 4 * size_t(h));
    f.glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    // Alignment 4 and row length 0 give tightly packed rows, since each row of 4-byte pixels is
    // already a multiple of 4.
    f.glPixelStorei(GL_PACK_ALIGNMENT, 4);
    f.glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    // On a little-endian machine GL_BGRA bytes are the in-memory layout of QImage::Format_RGB32.
    f.glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
    // The rows arrive bottom first.
    QImage picture(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        std::memcpy(picture.scanLine(y), rows.data() + size_t(w) * 4 * size_t(h - 1 - y), size_t(w) * 4);
    return picture;
}

void ViewSurface::exposeEvent(QExposeEvent*)
{
    if (!isExposed())
        return;
    // The picture there is shown again at once; a window of another size needs a new
    // one.
    if (fbo_ && drawnSize_ == PixelSize()) {
        Show();
        // Lets the owner redraw when the reshown picture may be stale.
        if (shownAgain_)
            shownAgain_();
    } else {
        // No framebuffer yet, or a window of another size: a new frame is drawn and shown.
        Render();
    }
}

bool ViewSurface::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        // Without a panel the event goes on to QWindow's default handling.
        if (!panel_)
            break;
        auto* m = static_cast<QMouseEvent*>(e);
        const QPointF global = m->globalPosition();
        // The position is recomputed from the global point, so the panel receives it in its own
        // coordinates.
        const QPointF local = panel_->mapFromGlobal(global);
        QMouseEvent relayed(m->type(), local, local, global, m->button(), m->buttons(), m->modifiers(),
                            m->pointingDevice());
        QApplication::sendEvent(panel_, &relayed);
        // Returning true keeps QWindow from handling the original event.
        return true;
    }
    case QEvent::Wheel: {
        if (!panel_)
            break;
        auto* w = static_cast<QWheelEvent*>(e);
        const QPointF global = w->globalPosition();
        // Deltas, phase, inversion and source are kept; only the position is remapped.
        QWheelEvent relayed(panel_->mapFromGlobal(global), global, w->pixelDelta(), w->angleDelta(), w->buttons(),
                            w->modifiers(), w->phase(), w->inverted(), w->source(), w->pointingDevice());
        QApplication::sendEvent(panel_, &relayed);
        return true;
    }
    case QEvent::PlatformSurface:
        // The native window goes: the context must not stay current on it.
        if (gl_ && static_cast<QPlatformSurfaceEvent*>(e)->surfaceEventType() ==
                       QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
            gl_->LeaveSurface(this);
        break;
    default:
        break;
    }
    return QWindow::event(e);
}

namespace {

QColor ColorOf(uint32_t colorref)
{
    // Red is in the low byte, green in the next and blue in the third: 0x00FF8000 gives red 0,
    // green 128, blue 255.
    return QColor(int(colorref & 255), int((colorref >> 8) & 255), int((colorref >> 16) & 255));
}

// The texts drawn over a plain picture of one colour.
QImage DrawTexts(const std::vector<ViewText>& texts, const QRect& box, const QSize& view, const QFont& font,
                 uint32_t textColor, uint32_t backgroundColor, QRgb under)
{
    QImage img(box.size(), QImage::Format_RGB32);
    img.fill(under);
    QPainter p(&img);
    // Translating by the box's corner lets each text be drawn at its view position while landing
    // inside the box-sized image.
    p.translate(-box.topLeft());
    p.setClipRect(QRect(QPoint(0, 0), view));
    p.setFont(font);
    // Opaque mode fills the background colour behind each line's glyphs.
    p.setBackgroundMode(Qt::OpaqueMode);
    p.setBackground(ColorOf(backgroundColor));
    p.setPen(ColorOf(textColor));
    for (const ViewText& t : texts)
        p.drawText(QRect(t.x, t.y, view.width(), view.height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   QString::fromStdString(t.text));
    return img;
}

}  // namespace

const QImage& ViewTextPicture::For(const std::vector<ViewText>& texts, const QSize& view, uint32_t textColor,
                                   uint32_t backgroundColor)
{
    const QFont font = QApplication::font();
    // The key covers the font, the view size, both colours and every text's position and string.
    std::string key = font.toString().toStdString() + '|' + std::to_string(view.width()) + 'x' +
                      std::to_string(view.height()) + '|' + std::to_string(textColor) + '|' +
                      std::to_string(backgroundColor);
    for (const ViewText& t : texts)
        key += '|' + std::to_string(t.x) + ',' + std::to_string(t.y) + ':' + t.text;
    // An unchanged key returns the cached picture and leaves origin_ as it was.
    if (key == key_)
        return picture_;
    key_ = key;
    picture_ = QImage();
    // Where the texts can reach, with room for glyphs that stand out of their box.
    const QFontMetrics fm(font);
    QRect box;
    for (const ViewText& t : texts) {
        // Empty strings add no area.
        if (t.text.empty())
            continue;
        const QRect r = fm.boundingRect(QRect(t.x, t.y, view.width(), view.height()),
                                        Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, QString::fromStdString(t.text));
        // Each text's bounds grow by 4 pixels on every side, and the box is the union of all of
        // them.
        box = box.united(r.adjusted(-4, -4, 4, 4));
    }
    // Cut to the view: in a 200-pixel-wide view, a padded box reaching x = 229 ends at x = 199.
    box = box.intersected(QRect(QPoint(0, 0), view));
    origin_ = box.topLeft();
    // No text, or none inside the view, leaves the picture null.
    if (box.isEmpty())
        return picture_;
    // Drawn over black and over white: where both agree the text covers the pixel;
    // where they differ the difference is what shows through.
    const QImage black = DrawTexts(texts, box, view, font, textColor, backgroundColor, qRgb(0, 0, 0));
    const QImage white = DrawTexts(texts, box, view, font, textColor, backgroundColor, qRgb(255, 255, 255));
    picture_ = QImage(box.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < box.height(); ++y) {
        const QRgb* b = reinterpret_cast<const QRgb*>(black.constScanLine(y));
        const QRgb* w = reinterpret_cast<const QRgb*>(white.constScanLine(y));
        QRgb* out = reinterpret_cast<QRgb*>(picture_.scanLine(y));
        for (int x = 0; x < box.width(); ++x) {
            // Covered pixels agree, so through is 0 and alpha 255; untouched pixels give (765 + 1)
            // / 3 = 255 and alpha 0. Text colour 255 at half coverage gives 128 over black and 255
            // over white: through = (381 + 1) / 3 = 127, alpha 128.
            const int through = ((qRed(w[x]) - qRed(b[x])) + (qGreen(w[x]) - qGreen(b[x])) + (qBlue(w[x]) - qBlue(b[x])) + 1) / 3;
            const int alpha = std::clamp(255 - through, 0, 255);
            // The colour over black is already premultiplied; capping it at alpha keeps each
            // channel within alpha, as the premultiplied format requires.
            out[x] = qRgba(std::min(qRed(b[x]), alpha), std::min(qGreen(b[x]), alpha), std::min(qBlue(b[x]), alpha), alpha);
        }
    }
    return picture_;
}
