/*
 * Moves a colour plane and an alpha plane between the editor and a Qt clipboard. Puts go into one
 * pending QMimeData that is built between AbreClipboard and FechaClipboard, and the close hands it
 * to the clipboard in a single call, so the colour image and the alpha data arrive together;
 * AbandonaClipboard drops it instead. Takes read the clipboard's current offer and convert it into
 * a working plane with the static conversion functions. That plane is then copied onto the
 * destination at the origin, and an empty destination is sized first. Memory failures go out
 * through an optional Result, while malformed data only yields false.
 */
#include "editor/ui/Eg_clip.h"

#include "platform/ByteIO.h"
#include "platform/Memory.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <cstring>
#include <new>
#include <string>

TEdClipboard::TEdClipboard(QClipboard* clipboard)
    : clipboard_(clipboard ? clipboard : QGuiApplication::clipboard())
{
}

TEdClipboard::~TEdClipboard() = default;

bool TEdClipboard::AbreClipboard()
{
    // A null clipboard_ keeps the clipboard closed, so every put and take then returns false.
    ClipboardAberto = clipboard_ != nullptr;
    return ClipboardAberto;
}

void TEdClipboard::FechaClipboard()
{
    if (!ClipboardAberto)
        return;
    // setMimeData takes ownership, hence release(). With nothing pending, the clipboard keeps its
    // current contents.
    if (pendente_)
        clipboard_->setMimeData(pendente_.release());
    ClipboardAberto = false;
}

void TEdClipboard::LimpaClipboard()
{
    // Replaces any pending data with an empty QMimeData, so a close after only this call empties
    // the clipboard.
    if (ClipboardAberto)
        pendente_ = std::make_unique<QMimeData>();
}

void TEdClipboard::AbandonaClipboard() { pendente_.reset(); }

namespace {

// Builds the shared memory failure with the picture's size; a 4000 x 3000 plane gives "... for a
// picture of 4000 x 3000".
Result SemMemoriaPara(int32_t w, int32_t h)
{
    return Result::Failure(std::string(kNotEnoughMemory) + " for a picture of " + std::to_string(w) + " x " +
                           std::to_string(h));
}

}  // namespace

bool TEdClipboard::EnviaImagemClipboard(TFormatoImagem f, const Plane32& cor, const Plane8& alfa, Result* falha)
{
    if (f == fiRGB)
        return EnviaRGBClipboard(cor, falha);
    if (f == fiAlfa)
        return EnviaAlfaClipboard(alfa, falha);
    return false;
}

bool TEdClipboard::EnviaRGBClipboard(const Plane32& cor, Result* falha)
{
    if (!ClipboardAberto)
        return false;
    try {
        QImage imagem = ParaImagem(cor);
        // An empty plane also gives a null image, but that is not treated as a failure and goes on
        // to be put.
        if (imagem.isNull() && !cor.Empty()) {
            if (falha)
                *falha = SemMemoriaPara(cor.Width(), cor.Height());
            return false;
        }
        // Reuses the pending data, so colour and alpha put in one open session share a single
        // QMimeData.
        if (!pendente_)
            pendente_ = std::make_unique<QMimeData>();
        pendente_->setImageData(imagem);
    } catch (const std::bad_alloc&) {
        if (falha)
            *falha = SemMemoriaPara(cor.Width(), cor.Height());
        return false;
    }
    return true;
}

bool TEdClipboard::EnviaAlfaClipboard(const Plane8& alfa, Result* falha)
{
    if (!ClipboardAberto)
        return false;
    try {
        QByteArray dados = ParaDadosAlfa(alfa);
        if (!pendente_)
            pendente_ = std::make_unique<QMimeData>();
        pendente_->setData(kMimeAlfa, dados);
    } catch (const std::bad_alloc&) {
        if (falha)
            *falha = SemMemoriaPara(alfa.Width(), alfa.Height());
        return false;
    }
    return true;
}

const QMimeData* TEdClipboard::Oferta() const { return clipboard_ ? clipboard_->mimeData() : nullptr; }

bool TEdClipboard::TemRGBClipboard() const
{
    const QMimeData* m = Oferta();
    return m && m->hasImage();
}

bool TEdClipboard::TemAlfaClipboard() const
{
    const QMimeData* m = Oferta();
    return m && m->hasFormat(kMimeAlfa);
}

bool TEdClipboard::PegaImagemClipboard(TFormatoImagem f, Plane32& cor, Plane8& alfa, Result* falha)
{
    if (f == fiRGB)
        return PegaRGBClipboard(cor, falha);
    if (f == fiAlfa)
        return PegaAlfaClipboard(alfa, falha);
    return false;
}

namespace {

// false when r failed; a failure for want of memory is handed to `falha`, any other (a
// malformed image) is as if nothing were there.
bool Conta(const Result& r, Result* falha)
{
    // Only an out-of-memory failure overwrites falha; any other error leaves it as it was.
    if (!r && falha && IsNotEnoughMemory(r.error))
        *falha = r;
    return r.ok;
}

template <typename T>
bool Desenha(const RasterPlane<T>& origem, RasterPlane<T>& destino, Result* falha)
{
    // A destination that already has a size is drawn into as it is; only an empty one is first
    // created at the source's size.
    if (destino.Empty() && !Conta(destino.Create(origem.Width(), origem.Height()), falha))
        return false;
    CopyRect(origem, {0, 0, origem.Width(), origem.Height()}, destino, 0, 0);
    return true;
}

}  // namespace

bool TEdClipboard::PegaRGBClipboard(Plane32& destino, Result* falha)
{
    if (!ClipboardAberto || !TemRGBClipboard())
        return false;
    // If imageData holds no image, qvariant_cast gives a null QImage, which the check below
    // rejects.
    const QImage imagem = qvariant_cast<QImage>(Oferta()->imageData());
    Plane32 trabalho;
    if (imagem.isNull() || !Conta(DeImagem(imagem, trabalho), falha))
        return false;
    return Desenha(trabalho, destino, falha);
}

bool TEdClipboard::PegaAlfaDaImagemClipboard(Plane8& destino, Result* falha)
{
    if (!ClipboardAberto || !TemRGBClipboard())
        return false;
    const QImage imagem = qvariant_cast<QImage>(Oferta()->imageData());
    if (imagem.isNull() || !imagem.hasAlphaChannel())
        return false;
    Plane32 cor;
    Plane8 trabalho;
    // DeImagem leaves trabalho empty when the alpha is 255 everywhere, so a fully opaque picture
    // gives false here.
    if (!Conta(DeImagem(imagem, cor, &trabalho), falha) || trabalho.Empty())
        return false;
    return Desenha(trabalho, destino, falha);
}

bool TEdClipboard::PegaAlfaClipboard(Plane8& destino, Result* falha)
{
    if (!ClipboardAberto || !TemAlfaClipboard())
        return false;
    Plane8 trabalho;
    if (!Conta(DeDadosAlfa(Oferta()->data(kMimeAlfa), trabalho), falha))
        return false;
    return Desenha(trabalho, destino, falha);
}

QImage TEdClipboard::ParaImagem(const Plane32& cor)
{
    QImage out(cor.Width(), cor.Height(), QImage::Format_RGB32);
    if (out.isNull())
        return out;
    for (int32_t y = 0; y < cor.Height(); ++y) {
        const uint32_t* s = cor.Row(y);
        // Format_RGB32 needs the top byte to be 0xFF, so the plane's top byte is replaced:
        // 0x12345678 becomes 0xFF345678.
        QRgb* d = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int32_t x = 0; x < cor.Width(); ++x)
            d[x] = 0xFF000000u | (s[x] & 0x00FFFFFFu);
    }
    return out;
}

Result TEdClipboard::DeImagem(const QImage& imagem, Plane32& cor, Plane8* alfa)
{
    if (imagem.isNull())
        return Result::Failure("the clipboard holds no picture");
    // QImage copies share their pixels, so nothing is copied unless a conversion happens below.
    QImage fonte = imagem;
    switch (imagem.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
        break;
    default:
        // Other layouts (premultiplied ones too) become non-premultiplied ARGB, which
        // keeps the colour of every pixel whose source keeps it.
        fonte = imagem.convertToFormat(QImage::Format_ARGB32);
        break;
    }
    // A conversion of an image that is there fails only for want of memory.
    if (fonte.isNull())
        return Result::Failure(std::string(kNotEnoughMemory) + " for a picture of " + std::to_string(imagem.width()) +
                               " x " + std::to_string(imagem.height()));
    const bool comAlfa = alfa && fonte.hasAlphaChannel();
    Plane32 out;
    Plane8 outAlfa;
    if (Result r = out.Create(fonte.width(), fonte.height()); !r.ok)
        return r;
    // Without alpha wanted, the plane is created 0 x 0 and stays empty.
    if (Result r = outAlfa.Create(comAlfa ? fonte.width() : 0, comAlfa ? fonte.height() : 0); !r.ok)
        return r;
    // The 8888 formats store R, G, B, A in memory order, while RGB32 and ARGB32 hold one native
    // 32-bit 0xAARRGGBB per pixel. For example, bytes 10 20 30 FF in RGBA8888 become 0x102030.
    const bool bytes8888 = fonte.format() == QImage::Format_RGBX8888 || fonte.format() == QImage::Format_RGBA8888;
    for (int32_t y = 0; y < out.Height(); ++y) {
        const uchar* s = fonte.constScanLine(y);
        uint32_t* d = out.Row(y);
        uint8_t* a = comAlfa ? outAlfa.Row(y) : nullptr;
        for (int32_t x = 0; x < out.Width(); ++x) {
            const uchar* p = s + size_t(x) * 4;
            if (bytes8888) {
                d[x] = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            } else {
                uint32_t v;
                // memcpy reads the 32-bit pixel without casting the byte pointer, and the mask
                // then drops its alpha byte.
                std::memcpy(&v, p, 4);
                d[x] = v & 0x00FFFFFFu;
            }
            if (a)
                a[x] = p[3];
        }
    }
    // An alpha channel that is opaque everywhere holds no transparency: none is given.
    bool transparente = false;
    // The scan stops at the first byte that is not 255. An empty plane skips the loop and counts
    // as opaque.
    for (size_t i = 0; i < outAlfa.ByteCount() && !transparente; ++i)
        transparente = outAlfa.Bytes()[i] != 255;
    if (!transparente)
        outAlfa = Plane8();
    cor = std::move(out);
    if (alfa)
        *alfa = std::move(outAlfa);
    return Result::Success();
}

QByteArray TEdClipboard::ParaDadosAlfa(const Plane8& alfa)
{
    // The format is a header followed by raw rows. For a 3 x 2 plane that is 8 header bytes plus 6
    // pixel bytes, 14 in all.
    ByteWriter w;
    w.u32(uint32_t(alfa.Width()));
    w.u32(uint32_t(alfa.Height()));
    if (alfa.ByteCount() > 0)
        w.bytes(alfa.Bytes(), alfa.ByteCount());
    return QByteArray(reinterpret_cast<const char*>(w.buffer().data()), qsizetype(w.size()));
}

Result TEdClipboard::DeDadosAlfa(const QByteArray& dados, Plane8& alfa)
{
    ByteReader in(reinterpret_cast<const uint8_t*>(dados.constData()), size_t(dados.size()));
    const uint32_t w = in.u32(), h = in.u32();
    // Rejects a short header, a side above kRasterMaxSide, and any mismatch between the bytes left
    // and the header, whether bytes are missing or extra. The 64-bit product cannot overflow: 14
    // bytes claiming 3 x 2 leave 6, which matches.
    if (in.failed() || w > uint32_t(kRasterMaxSide) || h > uint32_t(kRasterMaxSide) ||
        uint64_t(w) * h != in.remaining())
        return Result::Failure("the clipboard's alpha image of " + std::to_string(dados.size()) +
                               " bytes does not hold what its header says");
    Plane8 out;
    if (Result r = out.Create(int32_t(w), int32_t(h)); !r.ok)
        return r;
    // A 0-sized plane skips the read.
    if (out.ByteCount() > 0 && !in.bytes(out.Bytes(), out.ByteCount()))
        return Result::Failure("the clipboard's alpha image is short");
    // alfa is replaced only on success; on any failure it keeps its old contents.
    alfa = std::move(out);
    return Result::Success();
}
