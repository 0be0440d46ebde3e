#pragma once
// TEdLuz: the modal dialog "Lights". Light 1 is the global ambient light (its level in the
// " Global " group); lights 2 to 21 are ambient, omni or spot lights placed on the picture.
// A 289 x 289 preview shows the lit picture scaled into a 256-pixel square with a marker
// for each light: a marker is dragged to move its light, a spot light's handle turned to
// set its direction. Every finished change asks the drawing area for a preview through
// OnVisualizar; the drawing area puts BitmapOriginal back into its picture and runs
// AplicaLuzes on it, which also redraws the preview. Spin typing and spin-button repeats
// preview after one second of quiet, sliders on release. The dialog is made once, so the
// lights stay from one use to the next within a run.

#include "editor/engine/Eg_filtros.h"
#include "platform/Raster.h"

#include <QDialog>
#include <QWidget>

#include <functional>
#include <string>

class QColor;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class TEdSpinEdit;
class TEdTrackBar;

enum TModoLampMouse : uint8_t { lmNulo, lmArrastar, lmGirar };

// The preview: shows BitmapMostrador and hands its mouse to the dialog.
class TEdLuzMostrador : public QWidget {
public:
    explicit TEdLuzMostrador(QWidget* parent) : QWidget(parent) {}
    const Plane32* Imagem = nullptr;
    std::function<void(QPoint)> OnDown, OnMove, OnUp;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
};

class TEdLuz : public QDialog {
    Q_OBJECT
public:
    explicit TEdLuz(QWidget* parent = nullptr);

    int32_t Resultado = -1;  // -1 while shown and after Cancel or closing, 1 after OK
    TBitmapOriginal BitmapOriginal;
    std::function<void()> OnVisualizar;
    // Heard when the dialog closes, any way (the drawing area redisplays).
    std::function<void()> OnFechar;
    std::function<void(const std::string&)> OnHelpEntrada;
    // Chooses a colour; true when one was chosen (the system colour dialog by default).
    std::function<bool(QColor&)> EscolheCor;
    TEventoProgresso OnProgresso;
    uint8_t Percentual() const { return filtros_.Percentual; }

    // Lights the picture with every light, then shows it in the preview.
    void AplicaLuzes(const TImagem32& bmp);
    void AtualizaMostrador(const TImagem32& bmp);

    // The light list: index 1 to Quantidade.
    int32_t Quantidade = 1;
    int32_t LuzAtual = 1;
    TLuz& Lampada(int32_t i) { return Lampadas[size_t(i - 1)]; }
    TLampadas Lampadas{};
    TModoLampMouse ModoMouse = lmNulo;
    bool Reagir = true;
    float FatorEscala = 1;
    TRect RectImagem;

    // Preview geometry.
    TPoint ParaMostrador(TPoint imagem) const;
    TPoint ParaImagem(TPoint mostrador) const;

    TEdLuzMostrador* ImgMostrador;
    QComboBox* CbModelo;
    QFrame* PnCor;
    QPushButton *BtAdiciona, *BtRemove, *BtProximo, *BtAnterior, *BtOk, *BtCancel;
    TEdSpinEdit *SeHorizontal, *SeVertical, *SeDirecao, *SeAltitude;
    TEdSpinEdit *SeBrilho, *SeRaio, *SeElevacao, *SeAbertura, *SePenumbra, *SeAmbiente;
    TEdTrackBar *TbBrilho, *TbRaio, *TbElevacao, *TbAbertura, *TbPenumbra, *TbAmbiente;
    QTimer* TempoDigitacao;

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    struct Campo {
        TEdSpinEdit* se;
        TEdTrackBar* tb;         // null for the position spins
        int32_t TLuz::*valor;
        QWidget* rotulos[2];
    };
    void Visualiza();
    void AjustaValores(int32_t i);
    void AjustaEstadoPeloModelo();
    void AjustaBotoesPelaQuantidade();
    void AplicaLampadas();
    void MudaPara(int32_t i);
    void SpinMudou(const Campo& c);
    void BarraMudou(const Campo& c);
    void TomaSpin(TEdSpinEdit* se);
    void MouseDown(QPoint p);
    void MouseMove(QPoint p);
    void MouseUp(QPoint p);
    int32_t DirecaoPara(QPoint p) const;
    void ReiniciaTempo();

    TFiltros filtros_;
    std::vector<Campo> campos_;
    Plane32 fundo_, mostrador_;
    bool barraSolta_ = false;
};
