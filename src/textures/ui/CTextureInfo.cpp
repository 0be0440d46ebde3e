/*
 * Builds two texture views on Qt widgets. TTextureInfo lays out fixed-geometry labels in its
 * constructor. Mostra fills them from a slot, and showEvent sets the texts and dims the caption of
 * each hidden mark, so Mostra must run before the dialog is shown. TOpenTexture wraps the
 * picture-open dialog: ExibeBitmap decodes a browsed file for the preview and its caption, and
 * LoadImageForEditor runs the dialog and loads the chosen file again, with alpha, into picture_,
 * which the editor gets by pointer.
 */
#include "textures/ui/CTextureInfo.h"

#include "textures/TextureTable.h"

#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <cstring>

namespace {

// Holds the two texts of one format kind; the table is indexed by kind number, so its order
// follows the kind values.
struct FormatTexts {
    const char* info;
    const char* preview;
};
constexpr FormatTexts kFormatTexts[] = {
    {"8 bits/pixel", "8 bits/pixel"},
    {"8 bits/pixel", "8 bits/pixel with alpha"},
    {"16 bits/pixel", "16 bits/pixel"},
    {"16 bits/pixel", "16 bits/pixel with alpha"},
    {"32 bits/pixel", "32 bits/pixel"},
    {"DXT1 - DirectX compressed texture.", "Compressed - DXT1"},
    {"DXT3 - DirectX compressed texture.", "Compressed - DXT3"},
    {"16 bits/pixel", "16 bits/pixel"},
    {"DXT5 - DirectX compressed texture.", "Compressed - DXT5"},
};

const FormatTexts* TextsOf(int32_t kind)
{
    // A kind outside the table gives null, which both callers turn into an empty string.
    return kind >= 0 && kind < int32_t(std::size(kFormatTexts)) ? &kFormatTexts[kind] : nullptr;
}

// The marks' 16 x 16 pictures on a transparent ground.
QPixmap Mark(int which)
{
    // The constructor passes its loop index, so 0, 1 and 2 draw the marks of HasAlpha,
    // NightTexture and ReflectiveTexture.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (which == 0) {  // transparency: a chequer
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                p.fillRect(2 + x * 3, 2 + y * 3, 3, 3, (x + y) % 2 ? QColor(90, 90, 90) : QColor(230, 230, 230));
    } else if (which == 1) {  // night: a crescent moon
        QPainterPath moon;
        moon.addEllipse(QRectF(2, 2, 12, 12));
        QPainterPath cut;
        cut.addEllipse(QRectF(6, 0, 11, 11));
        p.fillPath(moon.subtracted(cut), QColor(240, 200, 40));
    } else {  // reflective: a shine
        p.setBrush(QColor(120, 170, 230));
        p.setPen(QColor(40, 80, 150));
        p.drawEllipse(QRectF(2, 2, 12, 12));
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(4.5, 4.5, 4, 4));
    }
    return pm;
}

}  // namespace

std::string FormatTextInfo(int32_t kind)
{
    const FormatTexts* t = TextsOf(kind);
    return t ? t->info : "";
}

std::string FormatTextPreview(int32_t kind)
{
    const FormatTexts* t = TextsOf(kind);
    return t ? t->preview : "";
}

QString LoadImageFilter()
{
    struct Own {
        const char* text;
        const char* pattern;
    };
    // The program's own patterns go in first, so the toolkit loop below can skip formats that are
    // already listed.
    static constexpr Own kOwn[] = {
        {"JPEG Image File", "jpg"}, {"JPEG Image File", "jpeg"}, {"Bitmaps", "bmp"},
        {"DirectX", "dds"},         {"PCX", "pcx"},               {"Raw 8-bit", "r8"},
    };
    QStringList all, each;
    for (const Own& o : kOwn) {
        const QString p = "*." + QString::fromLatin1(o.pattern);
        all << p;
        each << QString::fromLatin1(o.text) + " (" + p + ")|" + p;
    }
    for (const QByteArray& f : QImageReader::supportedImageFormats()) {
        const QString p = "*." + QString::fromLatin1(f).toLower();
        // Lower-casing before the check keeps a reader's upper-case name from adding a second
        // pattern such as *.jpg.
        if (all.contains(p))
            continue;
        all << p;
        each << QString::fromLatin1(f).toUpper() + " (" + p + ")|" + p;
    }
    // Gives "All (*.jpg;*.jpeg;...)|*.jpg;*.jpeg;...|JPEG Image File (*.jpg)|*.jpg|...", with text
    // and patterns alternating after the combined entry.
    return "All (" + all.join(';') + ")|" + all.join(';') + "|" + each.join('|');
}

// ---- the information dialog ----

std::function<void(TTextureInfo&)> TTextureInfo::Presenter = [](TTextureInfo& d) { d.exec(); };

TTextureInfo::TTextureInfo(QWidget* parent) : QDialog(parent)
{
    setObjectName("TextureInfo");
    setProperty("helpContext", 22);
    setFixedSize(513, 225);
    // Each section bar is a full-width grey strip with bold white text; showEvent finds it by its
    // object name to set that text.
    auto heading = [this](const char* name, int y) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        l->setGeometry(0, y, 513, 20);
        l->setAutoFillBackground(true);
        QPalette pal = l->palette();
        pal.setColor(QPalette::Window, QColor(128, 128, 128));
        pal.setColor(QPalette::WindowText, Qt::white);
        l->setPalette(pal);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        return l;
    };
    heading("Label4", 8);
    ebNomeArq = new QLineEdit(this);
    ebNomeArq->setObjectName("ebNomeArq");
    ebNomeArq->setReadOnly(true);
    ebNomeArq->setFrame(false);
    ebNomeArq->setGeometry(8, 34, 497, 20);
    heading("Label3", 66);

    // These tables of pointers to the member pointers let one loop create the three mark and
    // caption pairs, spaced 24 pixels apart.
    QLabel** pics[] = {&HasAlpha, &NightTexture, &ReflectiveTexture};
    QLabel** labels[] = {&LabelHasAlpha, &LabelNightTexture, &LabelReflective};
    const char* picNames[] = {"HasAlpha", "NightTexture", "ReflectiveTexture"};
    const char* labelNames[] = {"LabelHasAlpha", "LabelNightTexture", "LabelReflective"};
    for (int i = 0; i < 3; ++i) {
        *pics[i] = new QLabel(this);
        (*pics[i])->setObjectName(picNames[i]);
        (*pics[i])->setPixmap(Mark(i));
        (*pics[i])->setGeometry(16, 96 + i * 24, 16, 16);
        *labels[i] = new QLabel(this);
        (*labels[i])->setObjectName(labelNames[i]);
        (*labels[i])->setGeometry(40, 95 + i * 24, 180, 18);
    }
    auto field = [this](const char* name, int x, int y, int w) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        l->setGeometry(x, y, w, 18);
        return l;
    };
    field("Label6", 220, 95, 56)->setText("Format:");
    Formato = field("Formato", 278, 95, 230);
    field("Label7", 220, 119, 56)->setText("Size:");
    Tamanho = field("Tamanho", 278, 119, 230);
    FailReason = new QLabel(this);
    FailReason->setObjectName("FailReason");
    FailReason->setGeometry(220, 143, 285, 40);
    FailReason->setWordWrap(true);
    FailReason->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FailReason->hide();
    OKBtn = new QPushButton(this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setGeometry(425, 188, 80, 27);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
}

void TTextureInfo::Mostra(const TextureSlot& slot)
{
    ebNomeArq->setText(QString::fromStdString(slot.FileName));
    ebNomeArq->setToolTip(QString::fromStdString(slot.FileName));
    // Marks are shown or hidden here, and showEvent reads that state to enable or dim the
    // captions.
    HasAlpha->setVisible(slot.HasAlpha);
    NightTexture->setVisible(slot.IsNight);
    ReflectiveTexture->setVisible(slot.Reflective);
    // A failed slot reports no format or size, and the early return leaves FailReason shown.
    if (slot.Failed) {
        Formato->setText("Not loaded");
        Tamanho->setText("-");
        FailReason->setText(QString::fromStdString("The texture could not be loaded: " + slot.FailReason));
        FailReason->show();
        return;
    }
    // Hiding it again keeps a dialog reused for a loaded slot from showing an earlier failure.
    FailReason->hide();
    Formato->setText(QString::fromStdString(FormatTextInfo(slot.Kind)));
    Tamanho->setText(QString::number(slot.Width) + " x " + QString::number(slot.Height));
}

void TTextureInfo::showEvent(QShowEvent* e)
{
    setWindowTitle("Texture Information");
    findChild<QLabel*>("Label4")->setText(" File Name");
    findChild<QLabel*>("Label3")->setText(" Additional Info");
    LabelHasAlpha->setText("Has Transparency");
    LabelNightTexture->setText("Night Texture");
    LabelReflective->setText("Reflective");
    OKBtn->setText("Close");
    // isHidden reflects the setVisible call from Mostra even before the dialog is on screen, while
    // isVisible would still be false for every child.
    LabelHasAlpha->setEnabled(!HasAlpha->isHidden());
    LabelNightTexture->setEnabled(!NightTexture->isHidden());
    LabelReflective->setEnabled(!ReflectiveTexture->isHidden());
    QDialog::showEvent(e);
}

// ---- the picture-open preview ----

QImage OpaqueImage(const Surface& s)
{
    // Only a non-empty 32-bit surface converts; anything else gives a null image.
    if (s.format() != SurfaceFormat::Argb32 || s.width() <= 0 || s.height() <= 0)
        return {};
    QImage out(s.width(), s.height(), QImage::Format_RGB32);
    for (int y = 0; y < s.height(); ++y) {
        const uint8_t* src = s.bits() + size_t(y) * s.pitch();
        // Each pixel keeps the surface's first three bytes in order and gets a forced 0xFF fourth
        // byte, so stored transparency never reaches the preview.
        uint32_t* dst = reinterpret_cast<uint32_t*>(out.scanLine(y));
        for (int x = 0; x < s.width(); ++x, src += 4)
            dst[x] = 0xFF000000u | uint32_t(src[0]) | uint32_t(src[1]) << 8 | uint32_t(src[2]) << 16;
    }
    return out;
}

TOpenTexture::TOpenTexture(QWidget* parent) : dialog_(std::make_unique<TQOROpenPictDiag>(parent))
{
    dialog_->setObjectName("OpenTexture");
    Executa = [](TQOROpenPictDiag& d) { return d.Execute(); };
}

QImage OpaqueImage(const QImage& picture)
{
    // Converting to unpremultiplied ARGB32 first gives every source format 4-byte pixels with
    // alpha in the top byte.
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            row[x] |= 0xFF000000u;
    }
    // With alpha already forced opaque, the buffer is relabelled RGB32 without converting the
    // pixels again.
    out.reinterpretAsFormat(QImage::Format_RGB32);
    return out;
}

bool ReadOtherPicture(const QString& fileName, QImage& out, int* depth)
{
    QImageReader reader(fileName);
    const QSize size = reader.size();
    // Checking the header size refuses an oversized file before it is decoded; an unknown size
    // falls through to the check after reading.
    if (size.isValid() && (size.width() > kMaxSurfaceSide || size.height() > kMaxSurfaceSide))
        return false;
    const QImage picture = reader.read();
    if (picture.isNull() || picture.width() > kMaxSurfaceSide || picture.height() > kMaxSurfaceSide)
        return false;
    // The depth is taken before conversion, so it is the file's own depth and not the 32 bits of
    // out.
    if (depth)
        *depth = picture.depth();
    // Straight (not premultiplied) alpha, as the texture pixels hold it.
    out = picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    return !out.isNull();
}

void TOpenTexture::ExibeBitmap(const QString& fileName, bool& ok)
{
    if (IsTextureFileName(fileName.toStdString())) {
        CBitmapEstendido loader;
        ok = loader.Carrega(fileName.toStdString(), -1).ok && loader.Bitmap;
        if (!ok)
            return;
        dialog_->PictureLabel->setText(QString::fromStdString(FormatTextPreview(loader.Kind)));
        dialog_->Picture = OpaqueImage(*loader.Bitmap);
        return;
    }
    // A picture of another format: its depth as the caption says it of textures.
    QImage other;
    int depth = 32;
    ok = ReadOtherPicture(fileName, other, &depth);
    if (!ok)
        return;
    // Other pictures get only two captions: 8 bits per pixel or less gives the 8-bit text, and
    // anything deeper, such as a 24-bit PNG, gives the 32-bit one.
    dialog_->PictureLabel->setText(QString::fromStdString(FormatTextPreview(depth <= 8 ? kKind8Bit : kKind32Bit)));
    dialog_->Picture = OpaqueImage(other);
}

void TOpenTexture::LoadImageForEditor(QObject*, QImage*& bitmap, std::string& name)
{
    TQOROpenPictDiag& d = *dialog_;
    d.OnLoadPicture = [this](const QString& f, bool& ok) { ExibeBitmap(f, ok); };
    d.setNameFilters(TQOROpenPictDiag::NameFilters(LoadImageFilter()));
    if (!Executa(d))
        return;
    const QStringList files = d.selectedFiles();
    if (files.isEmpty())
        return;
    const QString file = files.front();
    bool ok = true;
    // Shows the chosen file in the preview and caption. The name is set before either load below,
    // so it holds the chosen file even when loading fails.
    ExibeBitmap(file, ok);
    name = file.toStdString();
    if (!IsTextureFileName(name)) {
        // A picture of a format the program has no reader of comes through the toolkit's
        // readers, with its alpha.
        QImage other;
        // Reads the file again through the toolkit, so the editor gets the alpha that the preview
        // drops.
        if (!ReadOtherPicture(file, other))
            return;
        picture_ = std::move(other);
        bitmap = &picture_;
        return;
    }
    // Mode 0 keeps the alpha of a 32-bit BMP; a picture without transparency comes opaque
    // (its fourth byte then carries no meaning).
    if (!previewBitmap_.Carrega(name, 0).ok || !previewBitmap_.Bitmap ||
        previewBitmap_.Bitmap->format() != SurfaceFormat::Argb32)
        return;
    const Surface& s = *previewBitmap_.Bitmap;
    // Paint programs often leave the fourth byte of a 32-bit BMP at 0 for every pixel: such
    // a file has no transparency, and is taken opaque.
    bool algumVisivel = false;
    // The scan runs only for a file the loader marks as having alpha, and stops at the first pixel
    // whose fourth byte is not zero.
    for (int y = 0; y < s.height() && !algumVisivel && previewBitmap_.HasAlpha; ++y) {
        const uint8_t* p = s.bits() + size_t(y) * s.pitch();
        for (int x = 0; x < s.width(); ++x)
            if (p[size_t(x) * 4 + 3] != 0) {
                algumVisivel = true;
                break;
            }
    }
    // No alpha, or a fourth byte of zero in every pixel, gives the same opaque form the preview
    // uses.
    if (!previewBitmap_.HasAlpha || !algumVisivel) {
        picture_ = OpaqueImage(s);
        bitmap = &picture_;
        return;
    }
    // Rows are copied unchanged from pitch-spaced surface rows into tight scanlines, keeping
    // straight alpha.
    picture_ = QImage(s.width(), s.height(), QImage::Format_ARGB32);
    for (int y = 0; y < s.height(); ++y)
        std::memcpy(picture_.scanLine(y), s.bits() + size_t(y) * s.pitch(), size_t(s.width()) * 4);
    bitmap = &picture_;
}
