/*
 * Exercises the texture information dialog and the texture open dialog as live widgets, with DXT,
 * JPEG, BMP and PNG files written into a temporary directory by the program's own writers or by
 * Qt. The open dialog is driven by calling DoSelectionChange directly after its OnLoadPicture
 * callback is wired to ExibeBitmap, which fills the caption, preview picture and preview button
 * that the checks read. LoadImageForEditor is tested through the Executa hook, which replaces the
 * modal run: it selects a file and returns true for a choice, or returns false for a cancel. The
 * expected captions are first pinned down for every kind through FormatTextInfo and
 * FormatTextPreview.
 */
#include "textures/ui/CTextureInfo.h"

#include "fixtures/ImageFixtures.h"
#include "fixtures/Timing.h"
#include "support/TempDir.h"
#include "textures/Jpeg.h"
#include "textures/TextureTable.h"

#include <QFileSystemModel>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <cstring>

namespace {

// A w x h 32-bit texture file in a DXT kind, written as the program writes them.
void WriteDxt(const std::filesystem::path& p, TextureFormatKind kind, int w, int h)
{
    // pic.size() * 4 bytes is w * h pixels of 32 bits, copied into the surface in one block.
    auto src = Surface::Create(SurfaceFormat::Argb32, w, h);
    const std::vector<uint32_t> pic = fixtures::LiveryLikePicture(w, h);
    std::memcpy(src->bits(), pic.data(), pic.size() * 4);
    CBitmapEstendido s;
    // ASSERT_TRUE inside a void helper only returns from the helper, so the calling test carries
    // on and its later checks fail instead.
    ASSERT_TRUE(s.SalvaDXT(p, kind, w, h, *src, 0).ok);
}

void WriteJpeg(const std::filesystem::path& p, int w, int h)
{
    const std::vector<uint32_t> pic = fixtures::PhotoLikePicture(w, h);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncodeJpeg(pic.data(), w, h, size_t(w), 90, bytes).ok);
    // The encoded bytes go to the file unchanged; a failed encode or write stops the helper in the
    // same way as in WriteDxt.
    ASSERT_TRUE(fixtures::WriteFile(p, bytes));
}

// A 32-bit BMP whose every pixel is (10, 20, 30) with alpha 40.
void WriteBmp32Alpha(const std::filesystem::path& p, int w, int h)
{
    fixtures::BmpSpec spec;
    spec.width = w, spec.height = h, spec.bpp = 32;
    // Stored as 0x281E140A: alpha 40 in the top byte and 30, 20, 10 below it, so the little-endian
    // bytes come out 10, 20, 30, 40.
    spec.rows = fixtures::RowsFromPicture(std::vector<uint32_t>(size_t(w) * h, 0x281E140Au), w, h, 32);
    ASSERT_TRUE(fixtures::WriteFile(p, fixtures::BuildBmp(spec)));
}

TEST(TextureInfo, FormatTextsOfEveryKind)
{
    // Indexed by kind 0 .. 8: the info text names the DXT kinds at length, while the preview text
    // shortens them and adds "with alpha" for kinds 1 and 3.
    const char* info[] = {"8 bits/pixel", "8 bits/pixel", "16 bits/pixel", "16 bits/pixel", "32 bits/pixel",
                          "DXT1 - DirectX compressed texture.", "DXT3 - DirectX compressed texture.",
                          "16 bits/pixel", "DXT5 - DirectX compressed texture."};
    const char* preview[] = {"8 bits/pixel", "8 bits/pixel with alpha", "16 bits/pixel", "16 bits/pixel with alpha",
                             "32 bits/pixel", "Compressed - DXT1", "Compressed - DXT3", "16 bits/pixel",
                             "Compressed - DXT5"};
    for (int k = 0; k <= 8; ++k) {
        EXPECT_EQ(FormatTextInfo(k), info[k]) << k;
        EXPECT_EQ(FormatTextPreview(k), preview[k]) << k;
    }
    // Kinds out of range give an empty text, checked with 9 above the range and -1 below it.
    EXPECT_EQ(FormatTextInfo(9), "");
    EXPECT_EQ(FormatTextPreview(-1), "");
}

TEST(TextureInfo, DialogShowsTheSlot)
{
    TempDir dir;
    // A 512 x 512 DXT3 file with an upper-case name, which the table finds in dir through the
    // lookup set below.
    WriteDxt(dir / "Wing.DDS", kKindDxt3, 512, 512);
    fixtures::BmpSpec bmp;
    bmp.width = 300, bmp.height = 200, bmp.bpp = 24;
    ASSERT_TRUE(fixtures::WriteFile(dir / "tail.bmp", fixtures::BuildBmp(bmp)));
    TextureTable table;
    table.SetLookup({dir.path(), {}, {}});
    // The DXT request carries a texture reference and the BMP request has none; the alpha, night
    // and reflective marks are expected for the first slot and not for the second.
    TextureRequest dxt{"Wing.DDS", TextureReference{"Wing.DDS", true, -1, true}, 0, false};
    const std::vector<int> added = table.AddTextures({dxt, {"tail.bmp", std::nullopt, 1, false}});
    // AddTextures returns the slot of each request, in request order.
    ASSERT_EQ(added, (std::vector<int>{0, 1}));

    TTextureInfo d;
    d.Mostra(*table.Slot(0));
    d.show();
    EXPECT_EQ(d.windowTitle(), "Texture Information");
    EXPECT_EQ(d.Formato->text(), "DXT3 - DirectX compressed texture.");
    EXPECT_EQ(d.Tamanho->text(), "512 x 512");
    // The file name box holds the slot's FileName, is read-only, and its tooltip has the same
    // text.
    EXPECT_EQ(d.ebNomeArq->text().toStdString(), table.Slot(0)->FileName);
    EXPECT_EQ(d.ebNomeArq->toolTip(), d.ebNomeArq->text());
    EXPECT_TRUE(d.ebNomeArq->isReadOnly());
    EXPECT_TRUE(d.HasAlpha->isVisible());
    EXPECT_TRUE(d.NightTexture->isVisible());
    EXPECT_TRUE(d.ReflectiveTexture->isVisible());
    EXPECT_TRUE(d.LabelReflective->isEnabled());
    EXPECT_EQ(d.OKBtn->text(), "Close");
    d.hide();

    // The slot's power-of-two size, not the file's; no marks.
    d.Mostra(*table.Slot(1));
    d.show();
    EXPECT_EQ(d.Tamanho->text(), "256 x 256");
    // The file is a 24-bit BMP, yet the caption reads 32 bits/pixel, which comes from the slot's
    // format and not from the file's depth.
    EXPECT_EQ(d.Formato->text(), "32 bits/pixel");
    EXPECT_FALSE(d.HasAlpha->isVisible());
    // Without the marks, the labels beside them are disabled as well as the marks being hidden.
    EXPECT_FALSE(d.LabelHasAlpha->isEnabled());
    EXPECT_FALSE(d.LabelNightTexture->isEnabled());
}

TEST(OpenTexture, PreviewOfTextureFiles)
{
    TempDir dir;
    WriteDxt(dir / "body.dds", kKindDxt5, 64, 32);
    WriteBmp32Alpha(dir / "Alpha.BMP", 8, 8);
    WriteJpeg(dir / "photo.JPG", 40, 30);
    // Five bytes that start with the BMP signature: enough to be taken for a BMP, too short to
    // load.
    ASSERT_TRUE(fixtures::WriteFile(dir / "broken.bmp", {'B', 'M', 1, 2, 3}));
    TOpenTexture o;
    TQOROpenPictDiag& d = *o.OpenTexture();
    // Routes each selection's loading to ExibeBitmap, whose result the caption, preview and
    // preview button checks below read.
    d.OnLoadPicture = [&](const QString& f, bool& ok) { o.ExibeBitmap(f, ok); };
    d.setNameFilters(TQOROpenPictDiag::NameFilters(LoadImageFilter()));
    d.setDirectory(QString::fromStdString(dir.path().string()));
    d.show();
    auto path = [&](const char* n) { return QString::fromStdString((dir / n).string()); };

    // DoSelectionChange is called directly, as a click in the file list would call it, so the
    // preview needs no event loop.
    d.DoSelectionChange(path("body.dds"));
    EXPECT_EQ(d.PictureLabel->text(), "Compressed - DXT5");
    EXPECT_EQ(d.Picture.size(), QSize(64, 32));
    EXPECT_TRUE(d.PreviewButton->isEnabled());
    // A 32-bit BMP with alpha: "32 bits/pixel", shown opaque.
    d.DoSelectionChange(path("Alpha.BMP"));
    EXPECT_EQ(d.PictureLabel->text(), "32 bits/pixel");
    EXPECT_EQ(d.Picture.pixel(3, 3), 0xFF1E140Au);
    d.DoSelectionChange(path("broken.bmp"));
    // A file that fails to load puts the caption back to the plain "Picture:" and leaves a null
    // picture.
    EXPECT_EQ(d.PictureLabel->text(), "Picture:");
    EXPECT_TRUE(d.Picture.isNull());
    d.DoSelectionChange(path("photo.JPG"));
    EXPECT_EQ(d.PictureLabel->text(), "32 bits/pixel");
    EXPECT_EQ(d.Picture.size(), QSize(40, 30));

    // The filter finds the names in any letter case.
    auto* model = d.findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    d.selectFile(path("photo.JPG"));
    // QFileSystemModel fills its rows from a worker thread, so the test waits up to 3000 ms. Of
    // the four files, only body.dds and broken.bmp have lower-case names, so at least one of
    // Alpha.BMP or photo.JPG must pass the filter to reach three rows.
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->rowCount(model->index(d.directory().absolutePath())) >= 3; },
                                3000));
}

TEST(OpenTexture, LoadImageForEditorCancelAndChoice)
{
    TempDir dir;
    WriteDxt(dir / "body.dds", kKindDxt5, 64, 32);
    TOpenTexture o;
    QImage original(4, 4, QImage::Format_ARGB32);
    QImage* bitmap = &original;
    std::string name = "before";
    // Executa replaces the dialog's modal run here; returning false acts as a cancel, and the
    // picture pointer and name must come back untouched.
    o.Executa = [](TQOROpenPictDiag&) { return false; };
    o.LoadImageForEditor(nullptr, bitmap, name);
    EXPECT_EQ(bitmap, &original);
    EXPECT_EQ(name, "before");
    // All pictures first: the program's texture formats, then every format the toolkit
    // reads on this system, each also on its own.
    const QStringList filters = o.OpenTexture()->nameFilters();
    ASSERT_FALSE(filters.isEmpty());
    EXPECT_TRUE(filters.front().startsWith("All (*.jpg *.jpeg *.bmp *.dds *.pcx *.r8 ")) << filters.front().toStdString();
    for (const QByteArray& f : QImageReader::supportedImageFormats()) {
        const QString p = "*." + QString::fromLatin1(f).toLower();
        // Every format the installed Qt image plugins read must appear in the All list, followed
        // by a space or the closing parenthesis, so that a short suffix cannot match inside a
        // longer one.
        EXPECT_TRUE(filters.front().contains(p + " ") || filters.front().endsWith(p + ")")) << p.toStdString();
        // Each format also has exactly one filter of its own holding "(*.ext)", so no format is
        // listed twice.
        EXPECT_EQ(filters.filter("(" + p + ")").size(), 1) << p.toStdString();
    }
    EXPECT_TRUE(filters.contains("PNG (*.png)"));

    const QString chosen = QString::fromStdString((dir / "body.dds").string());
    // selectFile on the dialog handed to Executa picks the path, and returning true accepts it.
    o.Executa = [&](TQOROpenPictDiag& d) {
        d.selectFile(chosen);
        return true;
    };
    o.LoadImageForEditor(nullptr, bitmap, name);
    EXPECT_EQ(name, chosen.toStdString());
    // On a choice, the pointer is replaced by a new image of the file's size instead of the old
    // image being written into.
    ASSERT_NE(bitmap, &original);
    EXPECT_EQ(bitmap->size(), QSize(64, 32));
    EXPECT_EQ(o.OpenTexture()->PictureLabel->text(), "Compressed - DXT5");
}

// The Load Image command's picture keeps the transparency a file has: a 32-bit BMP with
// alpha arrives with it; one whose fourth bytes are all 0 (as paint programs write them)
// and a 24-bit one arrive opaque.
TEST(OpenTexture, LoadImageForEditorKeepsAlphaWhereTheFileHasIt)
{
    TempDir dir;
    // Alphas 0x80, 0x00, 0xFF and 0x40: mixed values, so the loader has to keep each one as
    // stored, including the pixel with alpha 0.
    const std::vector<uint32_t> conAlfa = {0x80FF0000u, 0x00123456u, 0xFF00FF00u, 0x400000FFu};
    // The low 24 bits match conAlfa pixel for pixel, so the colour check below serves both tables
    // whichever one is picked.
    const std::vector<uint32_t> semAlfa = {0x00FF0000u, 0x00123456u, 0x0000FF00u, 0x000000FFu};
    auto bmp = [](const std::vector<uint32_t>& px, uint16_t bpp) {
        fixtures::BmpSpec b;
        b.width = 2, b.height = 2, b.bpp = bpp;
        b.rows = fixtures::RowsFromPicture(px, 2, 2, bpp);
        return fixtures::BuildBmp(b);
    };
    const struct {
        const char* nome;
        std::vector<uint8_t> bytes;
        bool alfa;
    } casos[] = {
        {"decal32.bmp", bmp(conAlfa, 32), true},
        {"zeros32.BMP", bmp(semAlfa, 32), false},
        {"plain24.bmp", bmp(semAlfa, 24), false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ASSERT_TRUE(fixtures::WriteFile(dir / c.nome, c.bytes));
        TOpenTexture o;
        const QString f = QString::fromStdString((dir / c.nome).string());
        o.Executa = [&](TQOROpenPictDiag& d) {
            d.selectFile(f);
            return true;
        };
        QImage* bitmap = nullptr;
        std::string name;
        o.LoadImageForEditor(nullptr, bitmap, name);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->hasAlphaChannel(), c.alfa);
        const std::vector<uint32_t>& px = c.alfa ? conAlfa : semAlfa;
        for (int i = 0; i < 4; ++i) {
            // Pixel i sits at (i % 2, i / 2) in the 2 x 2 picture, the same row order used to
            // build the file.
            const QRgb v = bitmap->pixel(i % 2, i / 2);
            EXPECT_EQ(v & 0xFFFFFFu, px[size_t(i)] & 0xFFFFFFu) << i;
            // With alpha, pixel 1 (0x00123456) must come back with alpha 0 and its colour intact;
            // without alpha, every pixel reads 255.
            EXPECT_EQ(qAlpha(v), c.alfa ? int(px[size_t(i)] >> 24) : 255) << i;
        }
    }
}

// Pictures of the toolkit's formats: previewed opaque with their depth on the caption
// line, and handed to Load Image with their alpha as stored, a fully transparent pixel
// keeping its colour; a damaged one is neither.
TEST(OpenTexture, PicturesOfOtherFormats)
{
    TempDir dir;
    QImage rgba(3, 2, QImage::Format_ARGB32);
    // Alphas 0, 4, 128, 255, 10 and 250 cover fully transparent, nearly transparent, half and
    // opaque pixels.
    const QRgb px[6] = {qRgba(200, 100, 50, 0), qRgba(1, 2, 3, 4), qRgba(90, 80, 70, 128),
                        qRgba(255, 0, 0, 255), qRgba(0, 255, 0, 10), qRgba(0, 0, 255, 250)};
    for (int i = 0; i < 6; ++i)
        rgba.setPixel(i % 3, i / 3, px[i]);
    ASSERT_TRUE(rgba.save(QString::fromStdString((dir / "decal.png").string()), "PNG"));
    QImage grey(3, 2, QImage::Format_Grayscale8);
    for (int i = 0; i < 6; ++i)
        grey.scanLine(i / 3)[i % 3] = uint8_t(i * 40);
    ASSERT_TRUE(grey.save(QString::fromStdString((dir / "Mask.PNG").string()), "PNG"));
    std::vector<uint8_t> png;
    {
        std::ifstream f(dir / "decal.png", std::ios::binary);
        png.assign(std::istreambuf_iterator<char>(f), {});
    }
    // Keeping only the first half of a valid PNG's bytes gives a damaged file that must not load.
    png.resize(png.size() / 2);
    ASSERT_TRUE(fixtures::WriteFile(dir / "cut.png", png));

    const struct {
        const char* name;
        const char* label;  // "Picture:" when it does not load
        bool alpha;
    } cases[] = {
        {"decal.png", "32 bits/pixel", true},
        {"Mask.PNG", "8 bits/pixel", false},
        {"cut.png", "Picture:", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString f = QString::fromStdString((dir / c.name).string());
        TOpenTexture o;
        TQOROpenPictDiag& d = *o.OpenTexture();
        // Each case gets a fresh TOpenTexture, so nothing from the previous case stays in the
        // dialog.
        d.OnLoadPicture = [&](const QString& n, bool& ok) { o.ExibeBitmap(n, ok); };
        d.DoSelectionChange(f);
        EXPECT_EQ(d.PictureLabel->text().toStdString(), c.label);
        // Whether the file loads is read from the expected caption, so the case table needs no
        // separate flag.
        const bool loads = std::string(c.label) != "Picture:";
        EXPECT_EQ(d.PreviewButton->isEnabled(), loads);
        o.Executa = [&](TQOROpenPictDiag& dlg) {
            dlg.selectFile(f);
            return true;
        };
        QImage* bitmap = nullptr;
        std::string name;
        o.LoadImageForEditor(nullptr, bitmap, name);
        // The chosen name is returned even when the picture fails to load; in that case bitmap
        // stays null.
        EXPECT_EQ(name, f.toStdString());
        if (!loads) {
            EXPECT_TRUE(d.Picture.isNull());
            EXPECT_EQ(bitmap, nullptr);
            continue;
        }
        ASSERT_NE(bitmap, nullptr);
        ASSERT_EQ(bitmap->size(), QSize(3, 2));
        EXPECT_EQ(bitmap->hasAlphaChannel(), c.alpha);
        for (int i = 0; i < 6; ++i) {
            // With alpha, each pixel must equal the stored qRgba exactly, pixel 0 at alpha 0
            // included; the grey PNG comes back as opaque grey.
            const QRgb want = c.alpha ? px[i] : qRgb(i * 40, i * 40, i * 40);
            EXPECT_EQ(bitmap->pixel(i % 3, i / 3), want) << i;
            EXPECT_EQ(d.Picture.pixel(i % 3, i / 3), want | 0xFF000000u) << "previewed opaque, " << i;
        }
    }
}

// From selection to picture on 2048 x 2048 textures: reported, and held to a loose bound
// so a slow machine does not fail it.
TEST(OpenTexture, PreviewTimeOfLargeTextures)
{
    TempDir dir;
    // 2048 x 2048 is 4,194,304 pixels, 16 MiB at 32 bits. Each file is selected three times, and
    // the median time is what gets reported and bounded.
    WriteDxt(dir / "big.dds", kKindDxt5, 2048, 2048);
    WriteJpeg(dir / "big.jpg", 2048, 2048);
    TOpenTexture o;
    TQOROpenPictDiag& d = *o.OpenTexture();
    d.OnLoadPicture = [&](const QString& f, bool& ok) { o.ExibeBitmap(f, ok); };
    for (const char* n : {"big.dds", "big.jpg"}) {
        std::vector<double> t;
        for (int i = 0; i < 3; ++i) {
            const auto a = fixtures::Clock::now();
            d.DoSelectionChange(QString::fromStdString((dir / n).string()));
            t.push_back(fixtures::Ms(a, fixtures::Clock::now()));
        }
        EXPECT_EQ(d.Picture.size(), QSize(2048, 2048));
        // The 100 ms goal is only printed; the test fails only past 2000 ms.
        std::printf("preview of %s 2048 x 2048: %.1f ms (goal < 100 ms)\n", n, fixtures::Median(t));
        EXPECT_LT(fixtures::Median(t), 2000);
    }
}

}  // namespace
