#pragma once
// TBarraCor: a slider whose track shows a colour ramp (blue, grey, green, red, the
// 1530-step hue ring, grey the other way round, or a picture) and a narrow marker at the
// position. Clicking or dragging sets the position and raises OnChange; a position set
// from code never does.
//
// The frame keeps the classic layout: an optional single border (one pixel, outside the
// client area), then the outer bevel, the border width and the inner bevel. All the
// geometry below is in client coordinates, inside the single border.

#include <QImage>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>

enum TBevelCut : uint8_t { bvNone, bvLowered, bvRaised };
enum TFormBorderStyle : uint8_t { bsNone, bsSingle };

struct TCorRGB {
    uint8_t R = 0, G = 0, B = 0;
    bool operator==(const TCorRGB&) const = default;
};

// The colour tables that the slider and the colour field share: the four 256-step
// ramps (blue, grey, green, red) and the hue ring, six runs once round the colour circle.
struct TTabelasCor {
    static constexpr int kAnel = 1530;
    std::array<TCorRGB, 256> Azul, Branco, Verde, Vermelho;
    std::array<TCorRGB, kAnel> Matiz;
};
const TTabelasCor& TabelasCor();

// A client rectangle, right and bottom as coordinates of the last column and row + 1
// (the classic rectangle).
struct TRetangulo {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const TRetangulo&) const = default;
};

// The frame of the colour controls: outer bevel, border width in the face colour, inner
// bevel, the rest filled with the face colour. `r` is the client rectangle.
struct TMolduraCor {
    TBevelCut BevelInner = bvNone, BevelOuter = bvRaised;
    int32_t BevelWidth = 1, BorderWidth = 0;
    TFormBorderStyle BorderStyle = bsNone;
    // The single border's width outside the client area.
    int32_t Borda() const { return BorderStyle == bsSingle ? 1 : 0; }
    // The thickness the layout counts: 2 for a single border, plus the bevel width
    // when a bevel is drawn.
    int32_t Espessura() const;
};
class QPainter;
class QRect;
void PintaMolduraCor(QPainter& p, const QWidget& w, const TMolduraCor& m);
// A bevel of `largura` one-pixel rings round the inside of `r` (light on top and left
// for a raised one, shadow for a lowered one); `r` shrinks to the area within it.
void PintaChanfro(QPainter& p, QRect& r, TBevelCut corte, int32_t largura);
// One-pixel frames one inside the other, from the edge of `r` inwards, in the colours
// given (a marker); it stops where the rectangle runs out.
void PintaMoldurasAninhadas(QPainter& p, const QRect& r, std::initializer_list<QColor> cores);

enum TBCModelo : uint8_t { bcAzul, bcBranco, bcVerde, bcVermelho, bcMatiz, bcBrancoInv, bcPicture };
enum TBCOrientacao : uint8_t { bcEsquerdaDireita, bcDireitaEsquerda, bcCimaBaixo, bcBaixoCima };

class TBarraCor : public QWidget {
    Q_OBJECT
public:
    explicit TBarraCor(QWidget* parent = nullptr);

    std::function<void()> OnChange;

    int32_t Posicao() const { return posicao_; }
    void SetPosicao(int32_t v);
    int32_t Maxima() const { return maxima_; }
    void SetMaxima(int32_t v);
    int32_t Minima() const { return minima_; }
    void SetMinima(int32_t v);
    TBCModelo Modelo() const { return modelo_; }
    void SetModelo(TBCModelo m);
    TBCOrientacao Orientacao() const { return orientacao_; }
    void SetOrientacao(TBCOrientacao o);
    int32_t Margem() const { return margem_; }
    void SetMargem(int32_t v);
    const QImage& Picture() const { return picture_; }
    void SetPicture(const QImage& img);
    bool Habilitada() const { return isEnabled(); }
    void SetHabilitada(bool v) { setEnabled(v); }
    const TMolduraCor& Moldura() const { return moldura_; }
    void SetMoldura(const TMolduraCor& m);

    // The ramp at the inner area's size (24-bit pixels).
    const QImage& Fundo() const { return fundo_; }
    // The inner rectangle and the marker's rectangle, client coordinates.
    TRetangulo RetanguloInterno() const;
    TRetangulo RetanguloMarcador() const;
    // The position a client point gives (not yet clamped).
    int32_t QualPosicao(int32_t x, int32_t y) const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void AlteraFundo();
    void Change();
    void PosicaoDoMouse(QMouseEvent* e);
    bool Horizontal() const { return orientacao_ == bcEsquerdaDireita || orientacao_ == bcDireitaEsquerda; }

    TMolduraCor moldura_;
    QImage fundo_;
    QImage marcador_;
    QImage picture_;
    Qt::MouseButton botao_ = Qt::NoButton;
    bool pressionado_ = false;
    int32_t margem_ = 0, maxima_ = 0, minima_ = 0, posicao_ = 0;
    TBCModelo modelo_ = bcAzul;
    TBCOrientacao orientacao_ = bcEsquerdaDireita;
};
