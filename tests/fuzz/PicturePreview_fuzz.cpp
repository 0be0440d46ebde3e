// The picture-open dialog's preview while the user browses, and the picture it then hands
// to the paint editor's Load Image: the dialog's selection moves to a file of the
// fuzzer's bytes, the preview box is drawn, the preview window is made, and the file is
// chosen.
//
// First byte: the file's name (and so its reader); the rest is the file.
//
// A file that loads shows its format on the caption line, its picture of the loaded size
// in the box, and the preview button enabled, and is handed to the editor at that size;
// one that does not shows "Picture:", no picture and a disabled button, and the editor
// gets no picture.
#include "UiFuzz.h"

#include "textures/ui/CTextureInfo.h"

#include <QDialog>
#include <QLabel>
#include <QToolButton>

#include <cstdint>
#include <memory>

using namespace uifuzz;

namespace {

TOpenTexture* Aberto = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    UiFuzzInit(argc, argv);
    // One dialog for every input, as the main window keeps one.
    // Kept to the end, as the application object is.
    Aberto = new TOpenTexture;
    return 0;
}

static int Run(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    ClearScratch();
    static const char* const kNames[] = {"Paint.bmp", "Paint.dds", "Paint.jpg", "PAINT.JPEG",
                                         "Paint.pcx", "Paint.r8",  "paint.BMP", "Paint.DDS"};
    const std::filesystem::path file = Scratch() / kNames[data[0] % 8];
    const std::span<const uint8_t> bytes(data + 1, size - 1);
    HOLDS(WriteBytes(file, bytes));
    const QString nome = QString::fromStdString(file.string());

    TOpenTexture& o = *Aberto;
    TQOROpenPictDiag& d = *o.OpenTexture();
    d.OnLoadPicture = [&o](const QString& f, bool& ok) { o.ExibeBitmap(f, ok); };
    d.DoSelectionChange(nome);

    // What the file gives to the same loader.
    CBitmapEstendido l;
    const bool carrega = l.Carrega(file, -1).ok && l.Bitmap;
    if (carrega) {
        HOLDS(d.PreviewButton->isEnabled());
        HOLDS(d.PictureLabel->text().toStdString() == FormatTextPreview(l.Kind) && !d.PictureLabel->text().isEmpty());
        HOLDS(!d.Picture.isNull() && d.Picture.width() == l.Bitmap->width() && d.Picture.height() == l.Bitmap->height());
        const QRect r = TQOROpenPictDiag::PictureRect(d.Picture.size(), d.PaintBox->rect());
        HOLDS(d.PaintBox->rect().contains(r) || r.isEmpty());
    } else {
        HOLDS(!d.PreviewButton->isEnabled() && d.PictureLabel->text() == "Picture:" && d.Picture.isNull());
    }
    // The box as it is drawn, and the preview window as the button makes it.
    d.PaintBox->grab();
    {
        std::unique_ptr<QDialog> form(d.CreatePreviewForm());
        HOLDS(form != nullptr);
    }

    // The file chosen for the editor.
    QImage antes(2, 2, QImage::Format_ARGB32);
    QImage* bitmap = &antes;
    std::string escolhido;
    o.Executa = [&nome](TQOROpenPictDiag& dlg) {
        dlg.selectFile(nome);
        return true;
    };
    o.LoadImageForEditor(nullptr, bitmap, escolhido);
    HOLDS(escolhido == file.string());
    if (bitmap != &antes) {
        // Handed over only what loads, at its loaded size.
        HOLDS(carrega && bitmap->width() == l.Bitmap->width() && bitmap->height() == l.Bitmap->height());
        HOLDS(bitmap->format() == QImage::Format_RGB32 || bitmap->format() == QImage::Format_ARGB32);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int r = Run(data, size);
    // What the input's widgets and watches posted goes with the input.
    FlushEvents();
    return r;
}
