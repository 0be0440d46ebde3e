#pragma once
// Two small views on texture files: the "Texture Information" dialog of a loaded texture
// (its path, format, slot size and flags), and the picture-open dialog's preview of any
// texture file while the user browses, which also answers the paint editor's request
// for a picture to load.

#include "controls/QORPDIAG.h"
#include "textures/Cbitmapestendido.h"
#include "textures/TextureFormatKind.h"

#include <QDialog>
#include <QImage>

#include <functional>
#include <memory>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QObject;
struct TextureSlot;

// The format texts by kind: the information dialog's, and the open dialog's caption line.
std::string FormatTextInfo(int32_t kind);
std::string FormatTextPreview(int32_t kind);

// The filter of the editor's picture request ("text|patterns|..."): all pictures first,
// then the program's own texture formats, then every other format the toolkit reads here.
QString LoadImageFilter();

class TTextureInfo : public QDialog {
    Q_OBJECT
public:
    explicit TTextureInfo(QWidget* parent = nullptr);

    // Fills the dialog for a slot: path, marks, format text, the slot's size.
    void Mostra(const TextureSlot& slot);

    QLineEdit* ebNomeArq;
    QLabel *HasAlpha, *NightTexture, *ReflectiveTexture;
    QLabel *LabelHasAlpha, *LabelNightTexture, *LabelReflective;
    QLabel *Formato, *Tamanho;
    // Why a texture that did not load failed; hidden for a loaded one.
    QLabel* FailReason;
    QPushButton* OKBtn;

    // Shows the dialog modally; tests replace it.
    static std::function<void(TTextureInfo&)> Presenter;

protected:
    void showEvent(QShowEvent* e) override;
};

// The picture-open dialog with the texture preview, and the picture it last loaded for
// the editor.
class TOpenTexture {
public:
    explicit TOpenTexture(QWidget* parent = nullptr);

    // The dialog's picture handler: loads the file (32-bit BMP files opaque), puts its
    // format in the caption line and its picture in the preview; ok is the load's result.
    // Texture files go through the program's readers, pictures of every other name
    // through the toolkit's (ReadOtherPicture).
    void ExibeBitmap(const QString& fileName, bool& ok);

    // The editor's request for a picture: runs the dialog; on Cancel both out-parameters
    // stay as they were. Otherwise the name becomes the chosen file and, when it loads,
    // the bitmap points at the picture loaded (owned here, valid until the next request).
    void LoadImageForEditor(QObject* sender, QImage*& bitmap, std::string& name);

    TQOROpenPictDiag* OpenTexture() const { return dialog_.get(); }
    // Runs the dialog; true when a file was chosen. Tests replace it.
    std::function<bool(TQOROpenPictDiag&)> Executa;

private:
    std::unique_ptr<TQOROpenPictDiag> dialog_;
    CBitmapEstendido previewBitmap_;
    QImage picture_;
};

// The loaded 32-bit picture as an opaque image, as the preview shows it.
QImage OpaqueImage(const Surface& s);
QImage OpaqueImage(const QImage& picture);

// A picture of a format the toolkit's readers take (PNG, TGA, TIFF, GIF ...), as 32-bit
// pixels with straight alpha (Format_ARGB32), or opaque (Format_RGB32) when it has no
// alpha; `depth` gets the bits per pixel the file had. False when no reader takes the
// file or the picture is larger than a texture.
bool ReadOtherPicture(const QString& fileName, QImage& out, int* depth = nullptr);
