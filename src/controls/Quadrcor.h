#pragma once
// TQuadroCor: a 256 x 256 colour field spanned by two colour components with the third
// held fixed (red, green, blue, hue, saturation or brightness), and a marker that the user
// moves by clicking or dragging; the picked pixel gives the colour. A seventh mode shows
// the colour over white and over black at the current transparency.
//
// The colour setters only store; the owner then calls AjustaPosicaoPelasCores and
// AtualizaBitmap. Values out of their range (a hue above 359, a percentage above 100)
// are taken as the range's end.

#include "controls/Barracor.h"
#include "platform/Numbers.h"

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>

enum TQCModelo : uint8_t { qcVermelho, qcVerde, qcAzul, qcMatiz, qcSaturacao, qcBrilho, qcAlfa };

class TQuadroCor : public QWidget {
    Q_OBJECT
public:
    explicit TQuadroCor(QWidget* parent = nullptr);

    std::function<void()> OnChange;

    uint8_t CorVermelho = 0, CorVerde = 0, CorAzul = 0;
    uint16_t CorMatiz = 0;
    uint8_t CorSaturacao = 0, CorBrilho = 0, CorAlfa = 0;
    TQCModelo Modelo = qcVermelho;

    int32_t PosicaoX() const { return posX_; }
    int32_t PosicaoY() const { return posY_; }
    void SetPosicaoX(int32_t v) { posX_ = Clamp0a255(v); }
    void SetPosicaoY(int32_t v) { posY_ = Clamp0a255(v); }
    int32_t Margem() const { return margem_; }
    void SetMargem(int32_t v);
    const TMolduraCor& Moldura() const { return moldura_; }
    void SetMoldura(const TMolduraCor& m);

    // Redraws the field for the model and the colour, and reads the colour back from the
    // marker's pixel (not for the transparency picture).
    void AtualizaBitmap();
    void AjustaPosicaoPelasCores();
    // The colour of the marker's pixel, with hue, saturation and brightness from it.
    void AjustaCoresRGB();

    // The field (32-bit pixels blue, green, red, 0), for tests and the benchmark.
    const QImage& Campo() const { return campo_; }
    // Redraws the field only.
    void AlteraBitmapFundo();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    static int32_t Clamp0a255(int32_t v) { return Clamp<int32_t>(v, 0, 255); }
    void PontoDoMouse(QMouseEvent* e);

    TMolduraCor moldura_;
    QImage campo_;
    Qt::MouseButton botao_ = Qt::NoButton;
    bool pressionado_ = false;
    int32_t margem_ = 0, posX_ = 0, posY_ = 0;
};
