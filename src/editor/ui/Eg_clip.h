#pragma once
// The editor's clipboard transfer of a colour plane and its alpha plane.
//
// The colour image goes on the clipboard as an ordinary opaque image (QMimeData image
// data), which any program can paste; the alpha image goes beside it as a grey image
// under a private MIME type of ours (kMimeAlfa): a little-endian 32-bit width and
// height, then the rows of one byte per pixel, top row first.
//
// A paste takes any image another program offers: its pixels are converted by our own
// row code (32-bit and 8888 formats byte by byte, other formats through a conversion to
// non-premultiplied ARGB first), so the colour of a pixel is kept whatever its alpha; an
// image with an alpha channel can give that alpha as an alpha plane.
//
// The callers open, use and close the clipboard around each command: Copy opens,
// empties, puts the colour and the alpha image and closes (what was put reaches the
// clipboard at the close, in one piece); Paste opens, takes, closes.

#include "editor/engine/Eg_img.h"
#include "platform/Raster.h"

#include <QByteArray>

#include <memory>

class QClipboard;
class QImage;
class QMimeData;

class TEdClipboard {
public:
    static constexpr const char* kMimeAlfa = "application/x-tintora-alpha-image";

    // The application's clipboard unless another is given.
    explicit TEdClipboard(QClipboard* clipboard = nullptr);
    ~TEdClipboard();

    bool ClipboardAberto = false;

    bool AbreClipboard();
    void FechaClipboard();
    void LimpaClipboard();
    // What was put since the clipboard opened is dropped: the close leaves it as it was.
    void AbandonaClipboard();

    // They return whether the image was put; one whose memory cannot be had is not, and
    // `falha` (when given) then says why ("Not enough memory ...").
    bool EnviaImagemClipboard(TFormatoImagem f, const Plane32& cor, const Plane8& alfa, Result* falha = nullptr);
    bool EnviaRGBClipboard(const Plane32& cor, Result* falha = nullptr);
    bool EnviaAlfaClipboard(const Plane8& alfa, Result* falha = nullptr);

    bool TemRGBClipboard() const;
    bool TemAlfaClipboard() const;

    // Both draw the clipboard's image onto the destination at (0, 0), clipped; an empty
    // (0 x 0) destination first takes the image's size. They return whether they drew.
    // An image that is there but whose memory cannot be had is not drawn either: `falha`
    // (when given) then says why ("Not enough memory ..."), and stays as it was otherwise.
    bool PegaImagemClipboard(TFormatoImagem f, Plane32& cor, Plane8& alfa, Result* falha = nullptr);
    bool PegaRGBClipboard(Plane32& destino, Result* falha = nullptr);
    bool PegaAlfaClipboard(Plane8& destino, Result* falha = nullptr);
    // The alpha of the colour image itself, when it has transparency (a picture another
    // program put there); the same drawing rule.
    bool PegaAlfaDaImagemClipboard(Plane8& destino, Result* falha = nullptr);

    // The conversions, for the tests and for other users of the same formats. ParaImagem
    // gives a null image when its memory cannot be had.
    static QImage ParaImagem(const Plane32& cor);
    // With `alfa`, an image with an alpha channel that is not opaque everywhere also gives
    // its alpha plane (else alfa comes back empty).
    static Result DeImagem(const QImage& imagem, Plane32& cor, Plane8* alfa = nullptr);
    static QByteArray ParaDadosAlfa(const Plane8& alfa);
    static Result DeDadosAlfa(const QByteArray& dados, Plane8& alfa);

private:
    const QMimeData* Oferta() const;

    QClipboard* clipboard_;
    std::unique_ptr<QMimeData> pendente_;
};
