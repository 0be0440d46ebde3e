#include "model3d/ui/ViewSurface.h"

#include "platform/DebugLog.h"
#include "platform/render3d/GlContext.h"

#include <QApplication>
#include <QFontMetrics>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLVersionFunctionsFactory>
#include <QPainter>
#include <QSurfaceFormat>

#include <algorithm>

ViewSurface::ViewSurface(QWidget* panel, std::function<void(ViewSurface&)> paint)
    : QOpenGLWidget(panel), paint_(std::move(paint))
{
    setFormat(render3d::GlContext::Format());
    // The frame is drawn whole every time; what was drawn stays until then.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(panel->rect());
}

void ViewSurface::initializeGL()
{
    // A new context (the first, or after a move to another window): what the last
    // one held went with it.
    vao_ = 0;
    f_ = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_3_3_Core>(context());
    if (f_ && !f_->initializeOpenGLFunctions())
        f_ = nullptr;
    auto gl = render3d::GlContext::Shared();
    shares_ = gl && gl->SharesWith(context());
    if (!CanDraw()) {
        if (!toldNoShare_)
            DebugLog::Line("3D view: its OpenGL context cannot use the 3D layer's resources; the view stays empty");
        toldNoShare_ = true;
        return;
    }
    f_->glGenVertexArrays(1, &vao_);
}

void ViewSurface::paintGL()
{
    if (!CanDraw()) {
        auto* f = context()->functions();
        f->glClearColor(0, 0, 0, 1);
        f->glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    if (paint_)
        paint_(*this);
}

namespace {

QColor ColorOf(uint32_t colorref)
{
    return QColor(int(colorref & 255), int((colorref >> 8) & 255), int((colorref >> 16) & 255));
}

// The texts drawn over a plain picture of one colour.
QImage DrawTexts(const std::vector<ViewText>& texts, const QRect& box, const QSize& view, const QFont& font,
                 uint32_t textColor, uint32_t backgroundColor, QRgb under)
{
    QImage img(box.size(), QImage::Format_RGB32);
    img.fill(under);
    QPainter p(&img);
    p.translate(-box.topLeft());
    p.setClipRect(QRect(QPoint(0, 0), view));
    p.setFont(font);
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
    std::string key = font.toString().toStdString() + '|' + std::to_string(view.width()) + 'x' +
                      std::to_string(view.height()) + '|' + std::to_string(textColor) + '|' +
                      std::to_string(backgroundColor);
    for (const ViewText& t : texts)
        key += '|' + std::to_string(t.x) + ',' + std::to_string(t.y) + ':' + t.text;
    if (key == key_)
        return picture_;
    key_ = key;
    picture_ = QImage();
    // Where the texts can reach, with room for glyphs that stand out of their box.
    const QFontMetrics fm(font);
    QRect box;
    for (const ViewText& t : texts) {
        if (t.text.empty())
            continue;
        const QRect r = fm.boundingRect(QRect(t.x, t.y, view.width(), view.height()),
                                        Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, QString::fromStdString(t.text));
        box = box.united(r.adjusted(-4, -4, 4, 4));
    }
    box = box.intersected(QRect(QPoint(0, 0), view));
    origin_ = box.topLeft();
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
            const int through = ((qRed(w[x]) - qRed(b[x])) + (qGreen(w[x]) - qGreen(b[x])) + (qBlue(w[x]) - qBlue(b[x])) + 1) / 3;
            const int alpha = std::clamp(255 - through, 0, 255);
            out[x] = qRgba(std::min(qRed(b[x]), alpha), std::min(qGreen(b[x]), alpha), std::min(qBlue(b[x]), alpha), alpha);
        }
    }
    return picture_;
}
