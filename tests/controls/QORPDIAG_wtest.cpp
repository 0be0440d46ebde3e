/*
 * Drives the picture-open dialog TQOROpenPictDiag: its static helpers that fit a picture into the
 * preview box and turn a bar-separated filter string into Qt name filters, the selection handler
 * that asks the owner to load a file through OnLoadPicture, and the preview window it builds. A
 * loaded picture lives in the dialog's Picture field, and DoSelectionChange decides from the
 * chosen path whether the owner is asked, what the label says and whether Preview is enabled. The
 * painted box is read back with grab to check where the picture lands.
 */
#include "controls/QORPDIAG.h"

#include "support/TempDir.h"

#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(QOROpenPictDiag, PictureRectFitsAndCentres)
{
    const QRect box(0, 0, 157, 157);
    struct Case {
        QSize picture;
        QRect drawn;
    } cases[] = {
        {{1024, 512}, {0, 39, 157, 78}},   // 78.5 goes to the even neighbour
        {{512, 1024}, {39, 0, 78, 157}},
        {{100, 50}, {28, 53, 100, 50}},    // fits: unscaled, centred
        {{157, 157}, {0, 0, 157, 157}},
        {{4096, 4096}, {0, 0, 157, 157}},
        {{2000, 10}, {0, 78, 157, 1}},
    };
    // For 1024 x 512 the scale is 157/1024, so the height is 78.5, kept as 78, and the top is (157
    // - 78) / 2 = 39; 100 x 50 fits, so it keeps its size and is centred at (28, 53); 2000 x 10
    // keeps a height of 1 at row 78.
    for (const Case& c : cases)
        EXPECT_EQ(TQOROpenPictDiag::PictureRect(c.picture, box), c.drawn) << c.picture.width() << "x"
                                                                         << c.picture.height();
    // The box's own corner is added to the fitted rectangle: left 10, top 20 + 39 = 59.
    EXPECT_EQ(TQOROpenPictDiag::PictureRect({1024, 512}, QRect(10, 20, 157, 157)), QRect(10, 59, 157, 78));
}

TEST(QOROpenPictDiag, NameFiltersFromTheBarForm)
{
    // Each pair is a description then a pattern; semicolons in the description become spaces, and
    // the bare pattern halves give no entries of their own.
    EXPECT_EQ(TQOROpenPictDiag::NameFilters("All (*.jpg;*.bmp)|*.jpg;*.bmp|Bitmaps (*.bmp)|*.bmp"),
              (QStringList{"All (*.jpg *.bmp)", "Bitmaps (*.bmp)"}));
}

TEST(QOROpenPictDiag, SelectionChangeAskstheOwnerAndFailuresShowNone)
{
    TempDir dir;
    // The upper-case extension is part of the case: the file still reaches the owner.
    const QString file = QString::fromStdString((dir / "Paint.BMP").string());
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    TQOROpenPictDiag d;
    d.setDirectory(QString::fromStdString(dir.path().string()));
    d.show();
    // Before any selection the label reads "Picture:", Preview is off and the box is 157 x 157.
    EXPECT_EQ(d.PictureLabel->text(), "Picture:");
    EXPECT_FALSE(d.PreviewButton->isEnabled());
    EXPECT_TRUE(d.PicturePanel->isVisible());
    EXPECT_EQ(d.PaintBox->size(), QSize(157, 157));

    enum { Loads, Throws } mode = Loads;
    QStringList asked;
    // The owner loads by setting the dialog's Picture and label and reporting ok; in Throws mode
    // it throws instead, and the dialog must absorb the exception.
    d.OnLoadPicture = [&](const QString& f, bool& ok) {
        asked << f;
        if (mode == Throws)
            throw std::runtime_error("broken");
        QImage pic(1024, 512, QImage::Format_RGB32);
        pic.fill(Qt::red);
        d.Picture = pic;
        d.PictureLabel->setText("32 bits/pixel");
        ok = true;
    };
    d.DoSelectionChange(file);
    EXPECT_EQ(asked, QStringList{file});
    EXPECT_TRUE(d.PreviewButton->isEnabled());
    EXPECT_EQ(d.PictureLabel->text(), "32 bits/pixel");
    // Drawn 157 x 78 at (0, 39).
    const QImage shot = d.PaintBox->grab().toImage();
    EXPECT_NE(shot.pixelColor(0, 38), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(0, 39), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(156, 116), QColor(Qt::red));
    EXPECT_NE(shot.pixelColor(156, 117), QColor(Qt::red));

    const QString folder = QString::fromStdString(dir.path().string());
    const QString vanished = QString::fromStdString((dir / "gone.bmp").string());
    // A folder, a file that does not exist and a file whose load throws must each reset the label,
    // disable Preview and clear Picture; between cases a loaded picture is restored so that each
    // reset starts from a loaded state.
    for (const QString& f : {folder, vanished, file}) {
        mode = f == file ? Throws : Loads;
        d.DoSelectionChange(f);
        EXPECT_EQ(d.PictureLabel->text(), "Picture:") << f.toStdString();
        EXPECT_FALSE(d.PreviewButton->isEnabled());
        EXPECT_TRUE(d.Picture.isNull());
        d.DoSelectionChange(file == f ? folder : file);  // back to a loaded picture for the next case
        mode = Loads;
        d.DoSelectionChange(file);
    }
    EXPECT_EQ(asked.count(file), asked.size());  // folders and vanished files never reach the owner
    d.DoSelectionChange(folder);
    const QImage none = d.PaintBox->grab().toImage();
    bool inked = false;  // "(None)" is written in the middle
    // Row 78 is the middle of the box; some pixel there must differ from the background at the
    // corner.
    for (int x = 40; x < 117; ++x)
        inked = inked || none.pixelColor(x, 78) != none.pixelColor(0, 0);
    EXPECT_TRUE(inked);
}

TEST(QOROpenPictDiag, PreviewWindowIsNeverLargerThanTheScreen)
{
    TQOROpenPictDiag d;
    d.Picture = QImage(100, 50, QImage::Format_RGB32);
    d.Picture.fill(Qt::blue);
    // The preview is a dialog 22 pixels wider and taller than the picture: 122 x 72 for 100 x 50.
    QDialog* small = d.CreatePreviewForm();
    EXPECT_EQ(small->objectName(), "PreviewForm");
    EXPECT_EQ(small->windowTitle(), "Preview");
    EXPECT_EQ(small->size(), QSize(100 + 22, 50 + 22));
    // Esc closes it.
    small->show();
    QTest::keyClick(small, Qt::Key_Escape);
    EXPECT_FALSE(small->isVisible());
    // The test deletes the dialog it was handed.
    delete small;

    // A picture far larger than any screen still gives a window held inside the primary screen's
    // available area.
    d.Picture = QImage(8192, 4096, QImage::Format_RGB32);
    QDialog* big = d.CreatePreviewForm();
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(big->width(), avail.width());
    EXPECT_LE(big->height(), avail.height());
    EXPECT_TRUE(avail.contains(big->geometry()));
    delete big;
}

}  // namespace
