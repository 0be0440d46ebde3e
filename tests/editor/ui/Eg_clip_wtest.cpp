/*
 * Tests the editor's clipboard wrapper: colour and alpha planes sent through it come back equal,
 * other programs see an opaque image, any Qt image format pastes as colour without alpha, and
 * alpha data whose header asks for more bytes than it holds is refused. Every read or write sits
 * between AbreClipboard and FechaClipboard. The helpers Pega and Copia keep that order, and Pega
 * picks the colour or alpha reader by the plane's pixel size.
 */
#include "editor/ui/Eg_clip.h"

#include "platform/ByteIO.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "fixtures/PlaneFixtures.h"

#include <gtest/gtest.h>

namespace {

using fixtures::UniquePlane;

// Opens, takes the image of the plane's kind into it, closes; whether it drew.
template <typename T>
bool Pega(TEdClipboard& c, RasterPlane<T>& destino)
{
    if (!c.AbreClipboard())
        return false;
    bool drew;
    // A 4-byte pixel means a colour plane; any other size goes to the alpha reader.
    if constexpr (sizeof(T) == 4)
        drew = c.PegaRGBClipboard(destino);
    else
        drew = c.PegaAlfaClipboard(destino);
    c.FechaClipboard();
    return drew;
}

void Copia(TEdClipboard& c, const Plane32& cor, const Plane8& alfa)
{
    ASSERT_TRUE(c.AbreClipboard());
    c.LimpaClipboard();
    // Both formats go out after one clear in the same open session, so both are offered when it
    // closes.
    c.EnviaImagemClipboard(fiRGB, cor, alfa);
    c.EnviaImagemClipboard(fiAlfa, cor, alfa);
    c.FechaClipboard();
}

TEST(Clipboard, ColourAndAlphaComeBackTheSame)
{
    TEdClipboard c;
    const Plane32 cor = UniquePlane<uint32_t>(37, 21);
    const Plane8 alfa = UniquePlane<uint8_t>(37, 21);
    Copia(c, cor, alfa);
    EXPECT_TRUE(c.TemRGBClipboard());
    EXPECT_TRUE(c.TemAlfaClipboard());
    // Others see an opaque ordinary image.
    const QImage visto = qvariant_cast<QImage>(QGuiApplication::clipboard()->mimeData()->imageData());
    ASSERT_FALSE(visto.isNull());
    EXPECT_FALSE(visto.hasAlphaChannel());
    // Outsiders get the stored colour with its top byte forced to 0xFF.
    EXPECT_EQ(visto.pixel(5, 3), 0xFF000000u | cor.Row(3)[5]);

    Plane32 cor2;
    Plane8 alfa2;
    ASSERT_TRUE(c.AbreClipboard());
    EXPECT_TRUE(c.PegaImagemClipboard(fiRGB, cor2, alfa2));
    c.FechaClipboard();
    ASSERT_TRUE(c.AbreClipboard());
    EXPECT_TRUE(c.PegaImagemClipboard(fiAlfa, cor2, alfa2));
    c.FechaClipboard();
    EXPECT_EQ(cor2, cor);
    EXPECT_EQ(alfa2, alfa);

    // A larger destination keeps what lies outside the image.
    Plane32 grande;
    ASSERT_TRUE(grande.Create(50, 30).ok);
    grande.Fill(0x0A0B0C);
    // The 37 x 21 image lands in the top-left of the 50 x 30 plane; row 21 and column 37 are the
    // first outside it and keep the fill.
    EXPECT_TRUE(Pega(c, grande));
    EXPECT_EQ(grande.Row(20)[36], cor.Row(20)[36]);
    EXPECT_EQ(grande.Row(21)[0], 0x0A0B0Cu);
    EXPECT_EQ(grande.Row(0)[37], 0x0A0B0Cu);
}

TEST(Clipboard, PasteTakesAnyImageAndKeepsColourUnderAlpha)
{
    TEdClipboard c;
    struct Case {
        QImage::Format format;
        QRgb pixel;
        uint32_t esperado;
    } cases[] = {
        {QImage::Format_ARGB32, 0x00123456, 0x123456},        // fully transparent: colour kept
        {QImage::Format_RGBA8888, 0x80ABCDEF, 0xABCDEF},
        {QImage::Format_RGB888, 0xFF102030, 0x102030},
        {QImage::Format_Grayscale8, 0xFF7F7F7F, 0x7F7F7F},
    };
    // Each case offers a 3 x 2 image with no alpha data; the colour read keeps the RGB even under
    // alpha 0 or 0x80, and the black fill reads as 0.
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.format));
        QImage img(3, 2, k.format);
        img.fill(Qt::black);
        img.setPixel(2, 1, k.pixel);
        // setMimeData takes ownership of m, so it is not deleted here.
        auto* m = new QMimeData;
        m->setImageData(img);
        QGuiApplication::clipboard()->setMimeData(m);
        Plane32 p;
        Plane8 a;
        ASSERT_TRUE(c.AbreClipboard());
        ASSERT_TRUE(c.PegaRGBClipboard(p));
        EXPECT_FALSE(c.PegaAlfaClipboard(a)) << "no alpha offered";
        c.FechaClipboard();
        ASSERT_EQ(p.Width(), 3);
        EXPECT_EQ(p.Row(1)[2], k.esperado);
        EXPECT_EQ(p.Row(0)[0], 0u);
    }
}

TEST(Clipboard, RefusesAlphaDataThatDoesNotHoldItsSize)
{
    ByteWriter w;
    w.u32(4);
    w.u32(4);
    // The header says 4 x 4, which needs 16 bytes after its 8, but only 15 follow: 23 bytes in
    // all.
    w.zeros(15);
    Plane8 a;
    EXPECT_FALSE(TEdClipboard::DeDadosAlfa(QByteArray(reinterpret_cast<const char*>(w.buffer().data()), 23), a).ok);
    ByteWriter huge;
    // Width and height are both 0xFFFFFFFF and no bytes follow.
    huge.u32(0xFFFFFFFFu);
    huge.u32(0xFFFFFFFFu);
    EXPECT_FALSE(TEdClipboard::DeDadosAlfa(QByteArray(reinterpret_cast<const char*>(huge.buffer().data()), 8), a).ok);
    EXPECT_TRUE(a.Empty());
    // Through the clipboard: nothing drawn, the destination untouched.
    auto* m = new QMimeData;
    // The 2 x 2 header needs four alpha bytes, but only one follows.
    m->setData(TEdClipboard::kMimeAlfa, QByteArray("\x02\0\0\0\x02\0\0\0\x01", 9));
    QGuiApplication::clipboard()->setMimeData(m);
    TEdClipboard c;
    Plane8 d;
    ASSERT_TRUE(d.Create(2, 2).ok);
    d.Fill(9);
    EXPECT_FALSE(Pega(c, d));
    EXPECT_EQ(d.Row(1)[1], 9);
    // A closed clipboard takes and gives nothing.
    EXPECT_FALSE(c.PegaAlfaClipboard(d));
    c.EnviaRGBClipboard(UniquePlane<uint32_t>(2, 2));
    EXPECT_FALSE(c.TemRGBClipboard());
}

}  // namespace
