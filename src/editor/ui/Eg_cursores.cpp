#include "editor/ui/Eg_cursores.h"

#include "editor/ui/Eg_icones.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kLado = 32;

struct Desenho {
    int32_t numero;
    const char* imagem;
    QPoint quente;  // in the picture's 32 x 32 space
};

// The numbered cursors drawn from pictures: 1 cross (lines, shapes, gradient), 2 pencil,
// 3 eyedropper, 4 to 7 the selection in each combine mode, 8 bucket, 15 rotate, 20 zoom,
// 22 text, 23 no tool. The hot spot is the point of the tip, the centre of the cross or
// the lens, the middle of the I-beam (text is centred on the point vertically).
const Desenho kDesenhos[] = {
    {1, "cur_cross", {16, 16}},     {2, "cur_pencil", {3, 29}},    {3, "cur_eyedropper", {3, 29}},
    {4, "cur_sel", {8, 8}},         {5, "cur_sel_add", {8, 8}},    {6, "cur_sel_sub", {8, 8}},
    {7, "cur_sel_int", {8, 8}},     {8, "cur_bucket", {4, 29}},    {15, "cur_rotate", {16, 16}},
    {20, "cur_zoom_in", {13, 13}},  {22, "cur_text", {16, 16}},    {23, "cur_none", {4, 3}},
};

const Desenho* DesenhoDe(int32_t n)
{
    for (const Desenho& d : kDesenhos)
        if (d.numero == n)
            return &d;
    return nullptr;
}

Qt::CursorShape FormaDe(int32_t n)
{
    switch (n) {
    case 10: return Qt::OpenHandCursor;
    case 11: return Qt::SizeFDiagCursor;
    case 12: return Qt::SizeVerCursor;
    case 13: return Qt::SizeBDiagCursor;
    case 14: return Qt::SizeHorCursor;
    case 21: return Qt::ClosedHandCursor;
    case 100: return Qt::BlankCursor;
    default: return Qt::ArrowCursor;
    }
}

QPixmap Pixmap(const QImage& img) { return QPixmap::fromImage(img); }

}  // namespace

QCursor CursorEditor(int32_t numero, bool menos, qreal escalaTela)
{
    const Desenho* d = DesenhoDe(numero);
    if (!d)
        return QCursor(FormaDe(numero));
    const QString nome = numero == 20 && menos ? QStringLiteral("cur_zoom_out") : QString::fromLatin1(d->imagem);
    const int px = int(std::lround(kLado * escalaTela));
    const QImage img = ImagemEditor(nome, QSize(px, px), escalaTela);
    if (img.isNull())
        return QCursor(FormaDe(numero));
    return QCursor(Pixmap(img), d->quente.x(), d->quente.y());
}

QPoint PontoQuenteEditor(int32_t numero)
{
    const Desenho* d = DesenhoDe(numero);
    return d ? d->quente : QCursor(FormaDe(numero)).hotSpot();
}

QCursor CursorDePegada(const Plane8& mascara, QPoint origem, double escala, QPoint desvio, const QString& emblema,
                       qreal escalaTela)
{
    // The stamp's pixels as one outline, in screen pixels, the pointer's pixel at (0, 0).
    QPainterPath area;
    for (int32_t y = 0; y < mascara.Height(); ++y)
        for (int32_t x = 0; x < mascara.Width(); ++x)
            if (mascara.Get(x, y))
                area.addRect(QRectF((origem.x() + x) * escala, (origem.y() + y) * escala, escala, escala));
    QPainterPath contorno = area.simplified();
    QRectF caixa = contorno.boundingRect();
    // Too large for a cursor: the cross and the picture only.
    constexpr double kMaximo = 256;
    const bool comContorno = !contorno.isEmpty() && caixa.width() <= kMaximo && caixa.height() <= kMaximo;
    if (!comContorno)
        caixa = QRectF();

    // The picture's frame: the outline, a small cross round the pointer and the emblem
    // below and right of both.
    constexpr int kMargem = 2, kEmblema = 16, kBraco = 6;
    const QPointF quente(desvio.x() + 0.5, desvio.y() + 0.5);
    QRectF cruz(quente - QPointF(kBraco + 1, kBraco + 1), QSizeF(2 * kBraco + 2, 2 * kBraco + 2));
    QRectF tudo = caixa.isNull() ? cruz : caixa.united(cruz);
    const QPointF cantoEmblema(std::max(tudo.right(), quente.x() + 4) + 1, std::max(tudo.bottom(), quente.y() + 4) + 1);
    tudo = tudo.united(QRectF(cantoEmblema, QSizeF(kEmblema, kEmblema)));
    tudo.adjust(-kMargem, -kMargem, kMargem, kMargem);
    const QPointF deslocamento = -tudo.topLeft();
    const QSize tamanho(int(std::ceil(tudo.width())), int(std::ceil(tudo.height())));

    QImage img(QSize(int(std::ceil(tamanho.width() * escalaTela)), int(std::ceil(tamanho.height() * escalaTela))),
               QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.scale(escalaTela, escalaTela);
        p.translate(deslocamento);
        // A white halo under black lines, visible on any colour.
        auto traco = [&p](const QPainterPath& c, double largura) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(Qt::white, largura + 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            p.drawPath(c);
            p.setPen(QPen(Qt::black, largura, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            p.drawPath(c);
        };
        // Two pixels wide on the stamp's edge: one inside it, one outside, on every side.
        if (comContorno)
            traco(contorno, 2);
        // The cross: the pointer's point, left open in the middle so the pixel shows.
        QPainterPath c;
        const double g = 2;
        c.moveTo(quente.x() - kBraco, quente.y());
        c.lineTo(quente.x() - g, quente.y());
        c.moveTo(quente.x() + g, quente.y());
        c.lineTo(quente.x() + kBraco, quente.y());
        c.moveTo(quente.x(), quente.y() - kBraco);
        c.lineTo(quente.x(), quente.y() - g);
        c.moveTo(quente.x(), quente.y() + g);
        c.lineTo(quente.x(), quente.y() + kBraco);
        traco(c, 1);
        const QImage e = ImagemEditor(emblema, QSize(int(kEmblema * escalaTela), int(kEmblema * escalaTela)), 1.0);
        if (!e.isNull())
            p.drawImage(QRectF(cantoEmblema, QSizeF(kEmblema, kEmblema)), e);
    }
    img.setDevicePixelRatio(escalaTela);
    const QPointF q = quente + deslocamento;
    return QCursor(Pixmap(img), int(std::floor(q.x())), int(std::floor(q.y())));
}
