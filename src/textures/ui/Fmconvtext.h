#pragma once
// TFmConvTexture, "Choose Texture Format": the pixel format a texture is saved in
// (8, 16, 32 bits or DXT1/DXT3/DXT5), whether it carries alpha, and for 8 bits how
// palette entries are reserved for translucent colours. It shows the texture and, next
// to it, a preview of the conversion that the caller computes in OnPreview.

#include "textures/TextureSave.h"

#include <QDialog>
#include <QImage>

#include <functional>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class Surface;
class TEdSpinEdit;

class TFmConvTexture : public QDialog {
    Q_OBJECT
public:
    explicit TFmConvTexture(QWidget* parent = nullptr);
    ~TFmConvTexture() override;

    // The timer of the pause after typing (a QTimer); tests put one on a clock of
    // their own.
    struct TTypingTimer {
        virtual ~TTypingTimer() = default;
        // (Re)starts: `timeout` runs every `ms` until Stop.
        virtual void Start(int ms, std::function<void()> timeout) = 0;
        virtual void Stop() = 0;
        virtual bool Active() const = 0;
    };
    void SetTypingTimer(std::unique_ptr<TTypingTimer> t) { typing_ = std::move(t); }

    QGroupBox* GroupBox1;
    QLabel* ImgOriginal;
    QGroupBox* GroupBox2;
    QLabel* ImgConv;
    QGroupBox* GroupBox3;
    QRadioButton* Rb8bpp;
    QRadioButton* Rb16bpp;
    QRadioButton* Rb32bpp;
    QRadioButton* RbDXT1;
    QRadioButton* RbDXT3;
    QRadioButton* RbDXT5;
    QCheckBox* CbAlpha;
    QGroupBox* GrupoAlpha;
    QRadioButton* RbAutomatic;
    QRadioButton* RbReserved;
    TEdSpinEdit* SeEntradas;
    // Shown with DXT1 chosen for a picture whose alpha has levels between on and off.
    QLabel* LbDxt1Alpha;
    QPushButton* BtOk;
    QPushButton* BtCancel;

    // The picture as it is (filled by the caller) and the converted one (by OnPreview).
    QImage PictureOriginal;
    QImage PictureConv;
    std::function<void()> OnPreview;
    int Tag = -1;  // the slot the dialog is about

    // The pixel format button checked, and its setter.
    PixelFormatButton Format() const;
    void SetFormat(PixelFormatButton b);
    // The choice the controls give.
    FormatChoice Choice() const;

    // Where pictures are drawn inside the 256 x 256 images.
    QRect DrawingRect() const { return drawing_; }
    bool Shown() const { return shown_; }
    bool TypingTimerActive() const;

    void AjustaComponentes();
    void CalculaPosicaoDesenho();
    void ApresentaImagem();
    void ApresentaImagemConv();
    void SobreClick();
    void CriaTempoDigitacao();
    void SobreTempoDigitacao();

    static constexpr int kTypingDelay = 1000;

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void Preview();
    void Present(QLabel* image, const QImage& picture);
    QRect drawing_{0, 0, 256, 256};
    std::unique_ptr<TTypingTimer> typing_;
    bool shown_ = false;
    bool gradedAlpha_ = false;
};

// The one instance; null until it is first needed.
extern TFmConvTexture* FmConvTexture;

// The picture a texture would become in the dialog's format: 8 bits through the 8-bit
// conversion (alpha, automatic or reserved entries as the controls say), 16 bits packed
// and unpacked with 4-4-4-4 (alpha) or 5-6-5 masks, 32 bits and DXT unchanged.
QImage PreviewTextureFormat(const Surface& surface, const FormatChoice& choice);

// A 32-bit surface as a picture (blue, green, red, alpha bytes kept as they are).
QImage SurfaceImage(const Surface& surface);
