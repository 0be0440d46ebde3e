/*
 * Fills a 256 x 256 image for the current model and draws it inside a frame, with a marker at
 * posX_, posY_. Clicks and drags move the marker and read the colour back from the picked pixel
 * through AjustaCoresRGB. Each field column and row maps to one component, and
 * AjustaPosicaoPelasCores follows the same mapping backwards, so positioning from the colours and
 * then redrawing finds the same colour under the marker.
 */
#include "controls/Quadrcor.h"

#include "platform/Numbers.h"

#include <QMouseEvent>
#include <QPainter>

TQuadroCor::TQuadroCor(QWidget* parent) : QWidget(parent)
{
    campo_ = QImage(256, 256, QImage::Format_RGB32);
    campo_.fill(Qt::black);
    resize(260, 260);
    setFocusPolicy(Qt::NoFocus);
    AtualizaBitmap();
}

void TQuadroCor::SetMargem(int32_t v)
{
    if (v == margem_)
        return;
    margem_ = v;
    update();
}

void TQuadroCor::SetMoldura(const TMolduraCor& m)
{
    moldura_ = m;
    update();
}

void TQuadroCor::AlteraBitmapFundo()
{
    // Returns when the widget is too small for the margin, so the field keeps its last contents.
    if (width() - 2 - margem_ <= 0 || height() - 2 - margem_ <= 0)
        return;
    const TTabelasCor& t = TabelasCor();
    auto poe = [this](int x, int y, int r, int g, int b) {
        // Writes red << 16 | green << 8 | blue straight into the 32-bit pixel. AjustaCoresRGB
        // reads it back with the same shifts.
        reinterpret_cast<uint32_t*>(campo_.scanLine(y))[x] = (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
    };
    const int32_t matiz = std::min<int32_t>(CorMatiz, 359);
    const double sat = std::min<int32_t>(CorSaturacao, 100), bri = std::min<int32_t>(CorBrilho, 100);
    // Maps column 0..255 onto hue table entries 0..1529: column 128 gives 128 / 255 * 1529 =
    // 767.5, rounded to 767.
    auto entradaDaColuna = [&t](int x) { return t.Matiz[size_t(RoundHalfEven(x / 255.0 * 1529))]; };
    switch (Modelo) {
    case qcVermelho:
    case qcVerde:
    case qcAzul:
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                if (Modelo == qcVermelho)
                    poe(x, y, CorVermelho, x, 255 - y);
                else if (Modelo == qcVerde)
                    poe(x, y, x, CorVerde, 255 - y);
                else
                    poe(x, y, x, 255 - y, CorAzul);
            }
        break;
    case qcMatiz: {
        const TCorRGB h = t.Matiz[size_t(RoundHalfEven(matiz / 359.0 * 1529))];
        for (int x = 0; x < 256; ++x) {
            // Blends from white at column 0 (255 - c + c = 255) to the pure hue at column 255. The
            // factor s then darkens each row toward black at row 255.
            auto branco = [x](int c) { return RoundHalfEven(double((255 - x) * (255 - c)) / 255) + c; };
            const int br = branco(h.R), bg = branco(h.G), bb = branco(h.B);
            for (int y = 0; y < 256; ++y) {
                const double s = (255 - y) / 255.0;
                poe(x, y, RoundHalfEven(br * s), RoundHalfEven(bg * s), RoundHalfEven(bb * s));
            }
        }
        break;
    }
    case qcSaturacao:
    case qcBrilho:
        for (int x = 0; x < 256; ++x) {
            const TCorRGB h = entradaDaColuna(x);
            for (int y = 0; y < 256; ++y) {
                // Saturation model: each column's hue is washed toward white by (100 - sat)% and
                // darkened by row. Brightness model: it is whitened more further down and scaled
                // by bri%.
                const double q = Modelo == qcSaturacao ? (100 - sat) / 100 : y / 255.0;
                const double s = Modelo == qcSaturacao ? (255 - y) / 255.0 : bri / 100;
                auto canal = [q, s](int c) { return RoundHalfEven(((255 - c) * q + c) * s); };
                poe(x, y, canal(h.R), canal(h.G), canal(h.B));
            }
        }
        break;
    case qcAlfa: {
        const double q = std::min<int32_t>(CorAlfa, 100) / 100.0;
        const int W = campo_.width(), H = campo_.height();
        QPainter p(&campo_);
        // Left half white, right half black. With W = H = 256, each half gets a 64 x 128 square
        // that touches the middle: the colour blended toward white by the transparency on the left
        // and toward black on the right.
        p.fillRect(QRect(0, 0, W / 2, H), QColor(255, 255, 255));
        p.fillRect(QRect(W / 2, 0, W - W / 2, H), QColor(0, 0, 0));
        auto claro = [q](int c) { return c + RoundHalfEven((255 - c) * q); };
        auto escuro = [q](int c) { return c - RoundHalfEven(c * q); };
        p.fillRect(QRect(W / 4, H / 4, W / 2 - W / 4, H - H / 4 - H / 4),
                   QColor(claro(CorVermelho), claro(CorVerde), claro(CorAzul)));
        p.fillRect(QRect(W / 2, H / 4, W - W / 4 - W / 2, H - H / 4 - H / 4),
                   QColor(escuro(CorVermelho), escuro(CorVerde), escuro(CorAzul)));
        // Returns before AjustaCoresRGB, so the transparency picture never changes the colour.
        return;
    }
    }
    AjustaCoresRGB();
}

void TQuadroCor::AjustaCoresRGB()
{
    // Reads the pixel under the marker; posX_ and posY_ stay in 0..255 through the setters.
    const uint32_t px = reinterpret_cast<const uint32_t*>(campo_.constScanLine(posY_))[posX_];
    CorVermelho = uint8_t(px >> 16);
    CorVerde = uint8_t(px >> 8);
    CorAzul = uint8_t(px);
    const THSV hsv = RGBParaHSV(CorVermelho, CorVerde, CorAzul);
    CorMatiz = hsv.H;
    CorSaturacao = uint8_t(hsv.S);
    CorBrilho = uint8_t(hsv.V);
}

void TQuadroCor::AtualizaBitmap()
{
    AlteraBitmapFundo();
    update();
}

void TQuadroCor::AjustaPosicaoPelasCores()
{
    const double matiz = std::min<int32_t>(CorMatiz, 359), sat = std::min<int32_t>(CorSaturacao, 100),
                 bri = std::min<int32_t>(CorBrilho, 100);
    switch (Modelo) {
    case qcVermelho: SetPosicaoX(CorVerde), SetPosicaoY(255 - CorAzul); break;
    case qcVerde: SetPosicaoX(CorVermelho), SetPosicaoY(255 - CorAzul); break;
    case qcAzul: SetPosicaoX(CorVermelho), SetPosicaoY(255 - CorVerde); break;
    case qcMatiz:
        // Example: sat 50 gives 127.5, which rounds half to even to 128. bri 50 gives Y = 255 -
        // 127.5, also 128.
        SetPosicaoX(RoundHalfEven(sat / 100 * 255));
        SetPosicaoY(RoundHalfEven(255 - bri / 100 * 255));
        break;
    case qcSaturacao:
        SetPosicaoX(RoundHalfEven(matiz / 359 * 255));
        SetPosicaoY(RoundHalfEven(255 - bri / 100 * 255));
        break;
    case qcBrilho:
        SetPosicaoX(RoundHalfEven(matiz / 359 * 255));
        SetPosicaoY(RoundHalfEven(255 - sat / 100 * 255));
        break;
    case qcAlfa: break;
    }
}

void TQuadroCor::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    PintaMolduraCor(p, *this, moldura_);
    // The field sits margin plus border in from the widget's corner. PontoDoMouse subtracts the
    // same offset.
    const int32_t ox = margem_ + moldura_.Borda(), oy = ox;
    p.drawImage(ox, oy, campo_);
    if (Modelo == qcAlfa)
        return;
    // A 10 x 10 nested frame centred on the marker's pixel.
    PintaMoldurasAninhadas(p, QRect(ox + posX_ - 5, oy + posY_ - 5, 10, 10), {Qt::black, Qt::white, Qt::black});
}

void TQuadroCor::PontoDoMouse(QMouseEvent* e)
{
    const QPoint pt = e->position().toPoint();
    const int32_t o = margem_ + moldura_.Borda();
    // Points outside the field are clamped to its edge by the setters, so a drag past the edge
    // pins the marker there.
    SetPosicaoX(pt.x() - o);
    SetPosicaoY(pt.y() - o);
    AjustaCoresRGB();
    update();
    if (OnChange)
        OnChange();
}

void TQuadroCor::mousePressEvent(QMouseEvent* e)
{
    QWidget::mousePressEvent(e);
    if (Modelo == qcAlfa)
        return;
    botao_ = e->button();
    // Only a left-button press lets later moves drag the marker. Any button sets the marker once
    // on the press itself.
    pressionado_ = true;
    PontoDoMouse(e);
    if (focusPolicy() != Qt::NoFocus)
        setFocus(Qt::MouseFocusReason);
}

void TQuadroCor::mouseMoveEvent(QMouseEvent* e)
{
    QWidget::mouseMoveEvent(e);
    if (Modelo != qcAlfa && pressionado_ && botao_ == Qt::LeftButton)
        PontoDoMouse(e);
}

void TQuadroCor::mouseReleaseEvent(QMouseEvent* e)
{
    QWidget::mouseReleaseEvent(e);
    if (Modelo != qcAlfa)
        pressionado_ = false;
}
