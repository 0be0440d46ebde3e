#include "controls/Barracor.h"

#include "platform/Numbers.h"

#include <QMouseEvent>
#include <QPainter>

const TTabelasCor& TabelasCor()
{
    static const TTabelasCor tabelas = [] {
        TTabelasCor t;
        for (int i = 0; i < 256; ++i) {
            const uint8_t v = uint8_t(i);
            t.Azul[size_t(i)] = {0, 0, v};
            t.Branco[size_t(i)] = {v, v, v};
            t.Verde[size_t(i)] = {0, v, 0};
            t.Vermelho[size_t(i)] = {v, 0, 0};
        }
        for (int i = 0; i < TTabelasCor::kAnel; ++i) {
            int r, g, b;
            if (i <= 255)
                r = 255, g = i, b = 0;
            else if (i <= 510)
                r = 510 - i, g = 255, b = 0;
            else if (i <= 765)
                r = 0, g = 255, b = i - 510;
            else if (i <= 1020)
                r = 0, g = 1020 - i, b = 255;
            else if (i <= 1275)
                r = i - 1020, g = 0, b = 255;
            else
                r = 255, g = 0, b = 1530 - i;
            t.Matiz[size_t(i)] = {uint8_t(r), uint8_t(g), uint8_t(b)};
        }
        return t;
    }();
    return tabelas;
}

int32_t TMolduraCor::Espessura() const
{
    int32_t e = BorderStyle == bsSingle ? 2 : 0;
    if (BevelInner != bvNone || BevelOuter != bvNone)
        e += BevelWidth;
    return e;
}

void PintaChanfro(QPainter& p, QRect& r, TBevelCut corte, int32_t largura)
{
    const QColor sombra = QColor(128, 128, 128), luz = QColor(255, 255, 255);
    const QColor acima = corte == bvLowered ? sombra : luz, abaixo = corte == bvLowered ? luz : sombra;
    for (int32_t i = 0; i < largura && r.width() > 0 && r.height() > 0; ++i) {
        p.fillRect(QRect(r.left(), r.top(), r.width(), 1), acima);
        p.fillRect(QRect(r.left(), r.top(), 1, r.height()), acima);
        p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), abaixo);
        p.fillRect(QRect(r.right(), r.top(), 1, r.height()), abaixo);
        r.adjust(1, 1, -1, -1);
    }
}

void PintaMoldurasAninhadas(QPainter& p, const QRect& r, std::initializer_list<QColor> cores)
{
    p.setBrush(Qt::NoBrush);
    int k = 0;
    for (const QColor& c : cores) {
        const QRect q = r.adjusted(k, k, -k, -k);
        if (q.width() <= 0 || q.height() <= 0)
            break;
        p.setPen(c);
        p.drawRect(q.adjusted(0, 0, -1, -1));
        ++k;
    }
}

void PintaMolduraCor(QPainter& p, const QWidget& w, const TMolduraCor& m)
{
    const QColor face = w.palette().color(QPalette::Window);
    QRect r = w.rect();
    if (m.BorderStyle == bsSingle) {
        p.setPen(QColor(0, 0, 0));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        r.adjust(1, 1, -1, -1);
    }
    if (m.BevelOuter != bvNone)
        PintaChanfro(p, r, m.BevelOuter, m.BevelWidth);
    for (int32_t i = 0; i < m.BorderWidth && r.width() > 0 && r.height() > 0; ++i) {
        p.fillRect(r, face);
        r.adjust(1, 1, -1, -1);
    }
    if (m.BevelInner != bvNone)
        PintaChanfro(p, r, m.BevelInner, m.BevelWidth);
    if (r.width() > 0 && r.height() > 0)
        p.fillRect(r, face);
}

TBarraCor::TBarraCor(QWidget* parent) : QWidget(parent)
{
    resize(100, 22);
    setFocusPolicy(Qt::NoFocus);
    AlteraFundo();
}

void TBarraCor::SetPosicao(int32_t v)
{
    if (v == posicao_)
        return;
    posicao_ = Clamp(v, minima_, std::max(minima_, maxima_));
    update();
}

void TBarraCor::SetMaxima(int32_t v)
{
    if (v == maxima_)
        return;
    maxima_ = v;
    if (maxima_ < minima_)
        minima_ = v;
    update();
}

void TBarraCor::SetMinima(int32_t v)
{
    if (v == minima_)
        return;
    minima_ = v;
    if (minima_ > maxima_)
        maxima_ = v;
    update();
}

void TBarraCor::SetModelo(TBCModelo m)
{
    if (m == modelo_)
        return;
    modelo_ = m;
    AlteraFundo();
}

void TBarraCor::SetOrientacao(TBCOrientacao o)
{
    if (o == orientacao_)
        return;
    orientacao_ = o;
    AlteraFundo();
}

void TBarraCor::SetMargem(int32_t v)
{
    if (v == margem_)
        return;
    margem_ = v;
    AlteraFundo();
}

void TBarraCor::SetPicture(const QImage& img)
{
    picture_ = img;
    AlteraFundo();
}

void TBarraCor::SetMoldura(const TMolduraCor& m)
{
    moldura_ = m;
    AlteraFundo();
}

void TBarraCor::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    AlteraFundo();
}

TRetangulo TBarraCor::RetanguloInterno() const
{
    const int32_t k = moldura_.Espessura() + margem_;
    return {margem_, margem_, width() - k - 1, height() - k - 1};
}

void TBarraCor::AlteraFundo()
{
    const int32_t k = moldura_.Espessura() + margem_;
    const int32_t w = std::max(width() - 2 * k, 0), h = std::max(height() - 2 * k, 0);
    fundo_ = QImage(w, h, QImage::Format_RGB888);
    fundo_.fill(Qt::black);
    if (modelo_ == bcPicture) {
        QPainter p(&fundo_);
        p.drawImage(0, 0, picture_);
    } else if (w > 0 && h > 0) {
        const TTabelasCor& t = TabelasCor();
        const int32_t d = modelo_ == bcMatiz ? TTabelasCor::kAnel - 1 : 255;
        const int32_t n = Horizontal() ? w : h;
        const float s = float(d) / float(n);
        const bool direto = orientacao_ == bcEsquerdaDireita || orientacao_ == bcCimaBaixo;
        const bool inverte = modelo_ == bcBrancoInv ? direto : !direto;
        std::vector<TCorRGB> linha(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) {
            const int32_t m = RoundHalfEven(double(i) * double(s));
            const int32_t idx = Clamp(inverte ? d - m : m, 0, d);
            switch (modelo_) {
            case bcAzul: linha[size_t(i)] = t.Azul[size_t(idx)]; break;
            case bcVerde: linha[size_t(i)] = t.Verde[size_t(idx)]; break;
            case bcVermelho: linha[size_t(i)] = t.Vermelho[size_t(idx)]; break;
            case bcMatiz: linha[size_t(i)] = t.Matiz[size_t(idx)]; break;
            default: linha[size_t(i)] = t.Branco[size_t(idx)]; break;
            }
        }
        for (int32_t y = 0; y < h; ++y) {
            uint8_t* row = fundo_.scanLine(y);
            for (int32_t x = 0; x < w; ++x) {
                const TCorRGB& c = linha[size_t(Horizontal() ? x : y)];
                row[3 * x] = c.R, row[3 * x + 1] = c.G, row[3 * x + 2] = c.B;
            }
        }
    }
    // The marker: a black stripe with a white frame inside.
    const int32_t mw = Horizontal() ? 5 : std::max(w, 1), mh = Horizontal() ? std::max(h, 1) : 5;
    marcador_ = QImage(mw, mh, QImage::Format_RGB888);
    marcador_.fill(Qt::black);
    {
        QPainter p(&marcador_);
        p.setPen(Qt::white);
        p.setBrush(Qt::black);
        const int32_t r = Horizontal() ? 4 : mw - 1, b = Horizontal() ? mh - 1 : 4;
        if (r > 1 && b > 1)
            p.drawRect(1, 1, r - 2, b - 2);
    }
    update();
}

TRetangulo TBarraCor::RetanguloMarcador() const
{
    const TRetangulo in = RetanguloInterno();
    if (in.Right - in.Left <= 0 || in.Bottom - in.Top <= 0)
        return {};
    const int64_t faixa = int64_t(maxima_) - minima_ + 1;
    if (Horizontal()) {
        const float f = float(in.Right - in.Left + 1) / float(faixa);
        const int32_t d = RoundHalfEven(double(posicao_) * double(f));
        int32_t u = orientacao_ == bcEsquerdaDireita ? in.Left + d : in.Right - d;
        u = std::min(std::max(u, in.Left + 2), in.Right - 3);
        return {u - 2, in.Top, u + 3, in.Bottom};
    }
    const float f = float(in.Bottom - in.Top + 1) / float(faixa);
    const int32_t d = RoundHalfEven(double(posicao_) * double(f));
    int32_t w = orientacao_ == bcCimaBaixo ? in.Top + d : in.Bottom - d;
    w = std::min(std::max(w, in.Top + 2), in.Bottom - 3);
    return {in.Left, w - 2, in.Right, w + 3};
}

int32_t TBarraCor::QualPosicao(int32_t x, int32_t y) const
{
    const TRetangulo in = RetanguloInterno();
    const double faixa = double(int64_t(maxima_) - minima_ + 1);
    const int32_t lado = Horizontal() ? in.Right - in.Left + 1 : in.Bottom - in.Top + 1;
    if (lado <= 0)
        return minima_;
    const float g = float(faixa / lado);
    double t;
    switch (orientacao_) {
    case bcEsquerdaDireita: t = x - in.Left; break;
    case bcDireitaEsquerda: t = in.Right - x; break;
    case bcCimaBaixo: t = y - in.Top; break;
    default: t = in.Bottom - y; break;
    }
    return RoundHalfEven(t * double(g));
}

void TBarraCor::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    PintaMolduraCor(p, *this, moldura_);
    if (!isEnabled())
        return;
    const int32_t b = moldura_.Borda();
    const TRetangulo in = RetanguloInterno();
    if (modelo_ == bcPicture)
        p.drawImage(margem_ + b, margem_ + b, fundo_);
    else if (in.Right > in.Left && in.Bottom > in.Top)
        p.drawImage(QRect(in.Left + b, in.Top + b, in.Right - in.Left, in.Bottom - in.Top), fundo_);
    const TRetangulo m = RetanguloMarcador();
    if (m.Right > m.Left && m.Bottom > m.Top)
        p.drawImage(QRect(m.Left + b, m.Top + b, m.Right - m.Left, m.Bottom - m.Top), marcador_);
}

void TBarraCor::Change()
{
    if (OnChange)
        OnChange();
}

void TBarraCor::PosicaoDoMouse(QMouseEvent* e)
{
    const int32_t b = moldura_.Borda();
    const QPoint pt = e->position().toPoint();
    const int32_t v = QualPosicao(pt.x() - b, pt.y() - b);
    // A click always redraws the marker, even on its own place.
    if (v == posicao_)
        update();
    SetPosicao(v);
}

void TBarraCor::mousePressEvent(QMouseEvent* e)
{
    QWidget::mousePressEvent(e);
    botao_ = e->button();
    pressionado_ = true;
    PosicaoDoMouse(e);
    Change();
    if (focusPolicy() != Qt::NoFocus)
        setFocus(Qt::MouseFocusReason);
}

void TBarraCor::mouseMoveEvent(QMouseEvent* e)
{
    QWidget::mouseMoveEvent(e);
    if (pressionado_ && botao_ == Qt::LeftButton) {
        PosicaoDoMouse(e);
        Change();
    }
}

void TBarraCor::mouseReleaseEvent(QMouseEvent* e)
{
    QWidget::mouseReleaseEvent(e);
    pressionado_ = false;
}
