/*
 * Adds a preview pane to the toolkit's own open-file dialog: a caption line, a picture box and a
 * preview button, placed in a new column of the dialog's grid. Each time the current file changes,
 * DoSelectionChange hands the file to the owner's OnLoadPicture, and the owner fills Picture and
 * the caption. The box widget reads Picture from the dialog every time it paints and fits it with
 * PictureRect. The button and a double click on the box both call ShowPreview, which builds a
 * modal preview window, runs it and deletes it.
 */
#include "controls/QORPDIAG.h"

#include "platform/Numbers.h"

#include <QDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kCaixa = 157;

// The preview button's glyph: a small magnifying glass.
QIcon GlyphPreview()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(QColor(200, 230, 255));
    p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
    p.setPen(QPen(Qt::black, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(9.5, 9.5), QPointF(14, 14));
    return QIcon(pm);
}

// Holds no picture of its own: each paint reads the dialog's Picture, so DoSelectionChange only
// needs to call update() on it after a load.
class PaintBoxWidget : public QWidget {
public:
    PaintBoxWidget(TQOROpenPictDiag* d, QWidget* parent) : QWidget(parent), d_(d) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Window));
        // An empty or zero-width picture shows the centred "(None)" text instead of an image.
        if (d_->Picture.isNull() || d_->Picture.width() == 0) {
            const QString t = "(None)";
            const QFontMetrics fm = p.fontMetrics();
            const int tw = fm.horizontalAdvance(t), th = fm.height();
            p.drawText(QRect((width() - tw) / 2, (height() - th) / 2, tw, th), Qt::AlignLeft | Qt::AlignTop, t);
            return;
        }
        p.drawImage(TQOROpenPictDiag::PictureRect(d_->Picture.size(), rect()), d_->Picture);
    }
    // Opens the preview from the box as well as from the button.
    void mouseDoubleClickEvent(QMouseEvent*) override { d_->ShowPreview(); }

private:
    TQOROpenPictDiag* d_;
};

}  // namespace

TQOROpenPictDiag::TQOROpenPictDiag(QWidget* parent) : QFileDialog(parent)
{
    setOption(QFileDialog::DontUseNativeDialog, true);
    setFileMode(QFileDialog::ExistingFile);
    setAcceptMode(QFileDialog::AcceptOpen);

    // Every picture format the toolkit reads, all of them first.
    QStringList all, each;
    // For each format the reader reports, such as "png", this adds "*.png" to the combined filter
    // and "PNG (*.png)" as a filter of its own.
    for (const QByteArray& f : QImageReader::supportedImageFormats()) {
        all << "*." + QString::fromLatin1(f);
        each << QString::fromLatin1(f).toUpper() + " (*." + QString::fromLatin1(f) + ")";
    }
    setNameFilters(QStringList{"All graphic files (" + all.join(' ') + ")"} + each);

    PicturePanel = new QWidget(this);
    PicturePanel->setObjectName("PicturePanel");
    PicturePanel->setFixedWidth(169);
    PicturePanel->setMinimumHeight(200);
    PictureLabel = new QLabel(PicturePanel);
    PictureLabel->setObjectName("PictureLabel");
    PictureLabel->setGeometry(3, 6, kCaixa, 23);
    PictureLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    PaintPanel = new QFrame(PicturePanel);
    PaintPanel->setObjectName("PaintPanel");
    PaintPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    PaintPanel->setLineWidth(2);
    // The sunken frame is 4 pixels wider and taller than the box, which sits 2 pixels in from each
    // edge: the frame spans x 1 to 161.
    PaintPanel->setGeometry(1, 29, kCaixa + 4, kCaixa + 4);
    PaintBox = new PaintBoxWidget(this, PaintPanel);
    PaintBox->setObjectName("PaintBox");
    PaintBox->setGeometry(2, 2, kCaixa, kCaixa);
    PreviewButton = new QToolButton(PicturePanel);
    PreviewButton->setObjectName("PreviewButton");
    PreviewButton->setIcon(GlyphPreview());
    PreviewButton->setToolTip("Preview");
    PreviewButton->setEnabled(false);
    // Two pixels left of the picture box's right edge.
    PreviewButton->setGeometry(PaintPanel->geometry().right() - 2 - 23, 4, 23, 22);
    // The caption ends 6 pixels before the button: 136 - 6 = 130 pixels wide.
    PictureLabel->setFixedWidth(PreviewButton->x() - 6);
    connect(PreviewButton, &QToolButton::clicked, this, [this] { ShowPreview(); });

    // The pane goes in a column of its own on the right of the dialog's grid.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(PicturePanel, 0, grid->columnCount(), grid->rowCount(), 1, Qt::AlignTop);
    connect(this, &QFileDialog::currentChanged, this, [this](const QString& f) { DoSelectionChange(f); });
}

bool TQOROpenPictDiag::Execute() { return exec() == QDialog::Accepted; }

void TQOROpenPictDiag::showEvent(QShowEvent* e)
{
    // Clears whatever a previous run of the dialog left, so the pane starts empty until the first
    // selection change.
    Picture = QImage();
    PictureLabel->setText("Picture:");
    PreviewButton->setEnabled(false);
    QFileDialog::showEvent(e);
}

void TQOROpenPictDiag::DoSelectionChange(const QString& fileName)
{
    const QFileInfo fi(fileName);
    // ok starts true only for an existing regular file, and the loader can then set it to false.
    // An empty name or a directory skips the loader and takes the reset branch. With no loader
    // set, an existing file leaves ok true, so the button is enabled while Picture is left as it
    // was.
    bool ok = !fileName.isEmpty() && fi.exists() && fi.isFile();
    if (ok) {
        try {
            if (OnLoadPicture)
                OnLoadPicture(fileName, ok);
        } catch (...) {
            ok = false;
        }
    }
    if (ok) {
        PreviewButton->setEnabled(true);
    } else {
        PictureLabel->setText("Picture:");
        PreviewButton->setEnabled(false);
        Picture = QImage();
    }
    PaintBox->update();
}

// Example with a 157 x 157 box at (0,0): a 314 x 100 picture gives scale min(0.5, 1.57) = 0.5 and
// size 157 x 50 at (0, 53). A 100 x 50 picture fits, so it stays unscaled at ((157-100)/2,
// (157-50)/2) = (28, 53), where integer division drops the half.
QRect TQOROpenPictDiag::PictureRect(QSize picture, QRect box)
{
    const int rw = box.width(), rh = box.height();
    int w = picture.width(), h = picture.height();
    if (w > rw || h > rh) {
        const double scale = std::min(double(rw) / w, double(rh) / h);
        w = RoundHalfEven(w * scale);
        h = RoundHalfEven(h * scale);
    }
    return {box.left() + (rw - w) / 2, box.top() + (rh - h) / 2, w, h};
}

// Example: "Bitmaps (*.bmp)|*.bmp;*.dib|All|*.*" gives "Bitmaps (*.bmp *.dib)" and "All (*.*)".
// The text is cut at its first "(" and trimmed. A last text with no patterns after it is dropped.
QStringList TQOROpenPictDiag::NameFilters(const QString& filter)
{
    const QStringList parts = filter.split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString text = parts[i];
        const int paren = text.indexOf('(');
        if (paren >= 0)
            text = text.left(paren).trimmed();
        out << text + " (" + parts[i + 1].split(';', Qt::SkipEmptyParts).join(' ') + ")";
    }
    return out;
}

bool TQOROpenPictDiag::eventFilter(QObject* o, QEvent* e)
{
    // Escape on a QDialog that has this filter installed (the preview form) closes that dialog and
    // ends the key there. All other objects and events go to the base filter.
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
        if (auto* w = qobject_cast<QDialog*>(o)) {
            w->close();
            return true;
        }
    }
    return QFileDialog::eventFilter(o, e);
}

QDialog* TQOROpenPictDiag::CreatePreviewForm()
{
    // Parented to this dialog, so it is a tool window over it. ShowPreview deletes it once exec
    // returns.
    auto* form = new QDialog(this, Qt::Tool);
    form->setObjectName("PreviewForm");
    form->setWindowTitle("Preview");
    form->setSizeGripEnabled(true);
    auto* lay = new QVBoxLayout(form);
    lay->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QFrame(form);
    panel->setObjectName("Panel");
    panel->setFrameStyle(QFrame::Box | QFrame::Plain);
    panel->setAutoFillBackground(true);
    panel->setBackgroundRole(QPalette::Base);
    auto* inner = new QVBoxLayout(panel);
    inner->setContentsMargins(5, 5, 5, 5);
    auto* image = new QLabel(panel);
    image->setObjectName("Image");
    // The label stretches the picture to fill the window, so resizing the window rescales the
    // image.
    image->setScaledContents(true);
    image->setPixmap(QPixmap::fromImage(Picture));
    image->setMinimumSize(1, 1);
    inner->addWidget(image);
    lay->addWidget(panel);
    form->installEventFilter(this);
    if (!Picture.isNull() && Picture.width() > 0) {
        // The picture at its size with a margin, but never more than the screen holds.
        const int margem = 2 * (panel->frameWidth() + 5) + 10;
        QSize size = Picture.size() + QSize(margem, margem);
        const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
        if (s) {
            const QRect avail = s->availableGeometry();
            // Keeps the window 16 pixels narrower and 40 pixels shorter than the screen's free
            // area, then centres it there. With no screen at all, it only takes the picture's
            // size.
            size = size.boundedTo(avail.size() - QSize(16, 40));
            form->resize(size);
            form->move(avail.center() - QPoint(size.width() / 2, size.height() / 2));
        } else {
            form->resize(size);
        }
    }
    return form;
}

void TQOROpenPictDiag::ShowPreview()
{
    QDialog* form = CreatePreviewForm();
    form->exec();
    delete form;
}
