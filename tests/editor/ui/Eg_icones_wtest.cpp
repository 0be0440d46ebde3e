// The editor's pictures: every tool, sub-tool and option button of the editor window, the
// Load Image window and the brush editor, and the menu items that have one, show a picture
// from the program's resources, drawn anew for a screen at 200 % rather than enlarged.
// With TINTORA_SHOTS set to a folder, the test also writes what the user sees: the editor
// window, each tool's sub-tool bar and every cursor, composed into PNG files.

#include "editor/ui/Eg_tela.h"

#include "AreaMouse.h"
#include "EditorSession.h"
#include "editor/engine/EditorEngine.h"
#include "editor/ui/Eg_area.h"
#include "editor/ui/Eg_barras.h"
#include "editor/ui/Eg_brush.h"
#include "editor/ui/Eg_cursores.h"
#include "editor/ui/Eg_icones.h"
#include "editor/ui/Eg_ldimg.h"

#include <QAction>
#include <QButtonGroup>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The session built with the argument 256. This lets each test declare a ready editor with no
// arguments.
struct Sessao : EditorSession {
    Sessao() : EditorSession(256) {}
};

// The button shows its picture, drawn at both screen scales from the picture itself.
void TemImagem(const QToolButton* b)
{
    // Labels every failure below with the button's object name, since the helper is called for
    // many buttons.
    SCOPED_TRACE(b->objectName().toStdString());
    // The button's "imagem" property names the resource picture it shows. An empty name ends this
    // helper at once, because ASSERT returns from the function.
    const QString nome = b->property("imagem").toString();
    ASSERT_FALSE(nome.isEmpty());
    // A picture button carries no text beside its icon.
    EXPECT_TRUE(b->text().isEmpty());
    ASSERT_FALSE(b->icon().isNull());
    // Buttons named from "brush0" only need a non-null icon. Their pixels are not compared with a
    // resource picture.
    if (nome.startsWith("brush0"))
        return;  // the custom brushes' own patterns
    // At scale 1 the pixmap must be 20 x 20, and at scale 2 it must be 40 x 40. Each must equal
    // ImagemEditor drawn at that size and scale, so an enlarged 20 x 20 picture would not match at
    // 2.0.
    for (qreal escala : {1.0, 2.0}) {
        const QPixmap p = b->icon().pixmap(QSize(20, 20), escala);
        EXPECT_EQ(p.size(), QSize(int(20 * escala), int(20 * escala)));
        // QImage equality also compares formats, so the pixmap is converted before comparing.
        EXPECT_EQ(p.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                  ImagemEditor(nome, QSize(int(20 * escala), int(20 * escala)), escala));
    }
}

TEST(EditorPictures, EveryResourcePictureIsReadable)
{
    // Lists the SVG files in the ":/editor" resources. Requiring at least 60 makes an empty or
    // missing resource folder fail instead of passing with no checks.
    const QStringList arquivos = QDir(":/editor").entryList({"*.svg"});
    EXPECT_GE(arquivos.size(), 60);
    for (const QString& a : arquivos) {
        SCOPED_TRACE(a.toStdString());
        // chopped(4) drops ".svg", leaving the name the picture functions take.
        const QString nome = a.chopped(4);
        EXPECT_TRUE(ExisteImagemEditor(nome));
        // Something is drawn, and not everywhere.
        const QImage img = ImagemEditor(nome, QSize(24, 24));
        // Counts the 24 x 24 render's pixels with alpha above 128. The count must be above 8 and
        // below 576, so the picture is neither blank nor a filled square.
        int opacos = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                opacos += qAlpha(img.pixel(x, y)) > 128;
        EXPECT_GT(opacos, 8);
        EXPECT_LT(opacos, 24 * 24);
    }
    // An unknown name is reported as missing and gives a null icon, not an exception.
    EXPECT_FALSE(ExisteImagemEditor("no_such_picture"));
    EXPECT_TRUE(IconeEditor("no_such_picture").isNull());
}

TEST(EditorPictures, TheEditorsButtonsAndMenuItemsShowPictures)
{
    Sessao s;
    TEditor& e = *s.editor;
    QStringList vistos;
    // Each tool button must show its picture. Their names are gathered, and after duplicates are
    // removed there must be 16 distinct pictures.
    for (QAbstractButton* b : e.GrupoFerramentas->buttons()) {
        TemImagem(static_cast<QToolButton*>(b));
        vistos << b->property("imagem").toString();
    }
    vistos.removeDuplicates();
    EXPECT_EQ(vistos.size(), 16);
    // Each tool's sub-tool buttons: a picture wherever the button has a hint.
    for (QAbstractButton* t : e.GrupoFerramentas->buttons()) {
        // Clicking a tool refills Bt01 to Bt03. A button left without a hint must also be left
        // without an icon.
        QTest::mouseClick(t, Qt::LeftButton);
        SCOPED_TRACE(t->objectName().toStdString());
        for (QToolButton* b : {e.Bt01, e.Bt02, e.Bt03}) {
            if (b->toolTip().isEmpty())
                EXPECT_TRUE(b->icon().isNull());
            else
                TemImagem(b);
        }
    }
    // These selection-mode, view and colour-swap buttons are checked once, whichever tool is
    // current.
    for (QToolButton* b : {e.BtSelec01, e.BtSelec02, e.BtSelec03, e.BtSelec04, e.SbDesRgb, e.SbDesAlfa, e.SbVisRgb,
                           e.SbVisAlfa, e.TrocaCores})
        TemImagem(b);
    // For menu items only a non-null icon and an existing resource name are required. Their pixels
    // are not compared.
    for (QAction* a : {e.MnUndo, e.MnRedo, e.MnCut, e.MnCopy, e.MnPaste, e.MnDelete, e.MnFlipBoth,
                       e.MnFlipHorizontal, e.MnFlipVertical, e.MnSelectAll, e.MnZoomIn, e.MnZoomOut, e.MnActualSize,
                       e.MnLoadImage}) {
        SCOPED_TRACE(a->objectName().toStdString());
        EXPECT_FALSE(a->icon().isNull());
        EXPECT_TRUE(ExisteImagemEditor(a->property("imagem").toString()));
    }
}

TEST(EditorPictures, TheLoadImageWindowAndTheBrushEditorShowPictures)
{
    // The Load Image window is given a 40 x 30 picture and shown before its buttons are clicked.
    TEdLoadImage w;
    QImage figura(40, 30, QImage::Format_RGB32);
    figura.fill(Qt::darkCyan);
    w.CopiaBitmap(figura);
    w.show();
    // For each tool of the window, its own button and both sub-tool buttons are checked after
    // clicking it.
    for (QAbstractButton* t : w.GrupoFerramentas->buttons()) {
        TemImagem(static_cast<QToolButton*>(t));
        QTest::mouseClick(t, Qt::LeftButton);
        for (QToolButton* b : {w.Bt01, w.Bt02})
            TemImagem(b);
    }
    for (QToolButton* b : {w.BtSelec01, w.BtSelec02, w.BtSelec03, w.BtSelec04})
        TemImagem(b);
    // The brush editor is reached through ObtemFormBrush, and its six tool buttons are checked.
    TFormBrush& d = ObtemFormBrush();
    for (QToolButton* b : {d.TbUndo, d.TbRedo, d.TbLimpa, d.TbInverte, d.TbLapis, d.TbBorracha})
        TemImagem(b);
}

// ---- what the user sees, written on request ----

// A picture of `tamanho` logical pixels at the screen's scale.
QImage Folha(QSize tamanho, qreal escala, QColor fundo)
{
    // The image is tamanho times escala physical pixels, with the device pixel ratio set so
    // painting uses logical units. For example, 100 x 50 at 2.0 gives 200 x 100.
    QImage r(tamanho * escala, QImage::Format_ARGB32);
    r.setDevicePixelRatio(escala);
    r.fill(fundo);
    return r;
}

// Stacks the parts vertically, left-aligned. The width is the widest part, and the height has a
// margin above each part and one below the last. For example, two 100 x 20 parts with margin 8
// give a 116 x 64 sheet.
QImage Pilha(const std::vector<QImage>& partes, qreal escala, int margem = 8)
{
    int w = 0, h = margem;
    for (const QImage& p : partes)
        w = std::max(w, int(p.deviceIndependentSize().width())), h += int(p.deviceIndependentSize().height()) + margem;
    QImage r = Folha(QSize(w + 2 * margem, h), escala, QColor(236, 236, 236));
    QPainter p(&r);
    int y = margem;
    for (const QImage& q : partes) {
        p.drawImage(QPointF(margem, y), q);
        y += int(q.deviceIndependentSize().height()) + margem;
    }
    return r;
}

TEST(EditorPictures, ScreenshotsOnRequest)
{
    // Without TINTORA_SHOTS the test is skipped, so ordinary runs write no files.
    const char* pasta = std::getenv("TINTORA_SHOTS");
    if (!pasta)
        GTEST_SKIP() << "set TINTORA_SHOTS to a folder to write the pictures";
    const QString dir = QString::fromLocal8Bit(pasta);
    // An optional suffix added to each file name, empty when TINTORA_SHOTS_SUFFIX is unset.
    const QString sufixo = QString::fromLocal8Bit(std::getenv("TINTORA_SHOTS_SUFFIX") ? std::getenv("TINTORA_SHOTS_SUFFIX") : "");
    Sessao s;
    TEditor& e = *s.editor;
    e.resize(760, 560);
    // Waits 50 ms after the resize so the window is laid out before it is grabbed.
    QTest::qWait(50);
    QTest::mouseClick(e.GrupoFerramentas->button(tfBrush), Qt::LeftButton);
    e.grab().save(dir + "/editor" + sufixo + ".png");

    // Each tool's sub-tool bar, with the tool bar beside it.
    std::vector<QImage> barras;
    for (QAbstractButton* t : e.GrupoFerramentas->buttons()) {
        QTest::mouseClick(t, Qt::LeftButton);
        // Each row is the tool bar, a 12 px gap, then the sub-tool panel. The row is at least 29
        // px tall.
        QImage linha = Folha(QSize(e.BFerram->width() + 12 + e.PnSuperior->width(), std::max(e.BFerram->height(), 29)),
                             e.devicePixelRatioF(), QColor(236, 236, 236));
        QPainter p(&linha);
        p.drawImage(0, 0, e.BFerram->grab().toImage());
        p.drawImage(e.BFerram->width() + 12, 0, e.PnSuperior->grab().toImage());
        p.drawText(e.BFerram->width() + 100, 50, t->toolTip());
        barras.push_back(linha);
    }
    Pilha(barras, e.devicePixelRatioF()).save(dir + "/subtools" + sufixo + ".png");

    // Every cursor on a mid grey, its hot spot marked in red.
    std::vector<std::pair<QString, QCursor>> cursores;
    TCanvasScrollBox& a = *e.EdArea;
    // Zoom 4 and width 8 are fixed before reading cursors, so every run captures them under the
    // same settings.
    a.FixaFatorZoom(4);
    e.SpinLargura->setValue(8);
    for (QAbstractButton* t : e.GrupoFerramentas->buttons()) {
        QTest::mouseClick(t, Qt::LeftButton);
        // A move inside the area makes it choose the current tool's cursor, which is then read
        // from the viewport.
        SendAreaMouse(a, QEvent::MouseMove, {41, 41}, Qt::NoButton, Qt::NoButton);
        cursores.emplace_back(t->toolTip(), a.viewport()->cursor());
    }
    // Cursors that no tool button leads to are taken directly from CursorEditor at the window's
    // scale.
    for (int n : {5, 6, 7, 15, kCursorSemFerramenta})
        cursores.emplace_back(QString("cursor %1").arg(n), CursorEditor(n, false, e.devicePixelRatioF()));
    cursores.emplace_back("zoom, right button", CursorEditor(20, true, e.devicePixelRatioF()));
    const int celula = 110;
    // The sheet is 6 cells of 110 px across, with rows rounded up. For example, 19 cursors give
    // (19 + 5) / 6 = 4 rows.
    QImage folha = Folha(QSize(celula * 6, celula * ((int(cursores.size()) + 5) / 6)), e.devicePixelRatioF(),
                         QColor(150, 150, 150));
    QPainter p(&folha);
    for (size_t i = 0; i < cursores.size(); ++i) {
        const QPoint canto(int(i % 6) * celula, int(i / 6) * celula);
        const QPixmap px = cursores[i].second.pixmap();
        // The pixmap is offset by its hot spot so the hot spot lands on the cell centre, which the
        // red pixel marks.
        const QPoint origem = canto + QPoint(celula / 2, celula / 2) - cursores[i].second.hotSpot();
        p.drawPixmap(origem, px);
        p.fillRect(QRect(canto + QPoint(celula / 2, celula / 2), QSize(1, 1)), Qt::red);
        p.drawText(QRect(canto + QPoint(2, celula - 16), QSize(celula - 4, 14)), Qt::AlignCenter, cursores[i].first);
    }
    // The painter is ended before saving so all drawing is in the image.
    p.end();
    folha.save(dir + "/cursors" + sufixo + ".png");
}

}  // namespace
