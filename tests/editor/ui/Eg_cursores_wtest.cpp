// The drawing area's cursors, read back through the toolkit: every tool shows a picture of
// its own with its hot spot where the tool acts; the stamp tools show the outline of the
// pixels a stamp covers at the zoom; zoom shows minus while its right button is held; with
// no tool chosen the cursor and the footer say so.

#include "editor/ui/Eg_tela.h"

#include "AreaMouse.h"
#include "EditorSession.h"
#include "editor/engine/EditorEngine.h"
#include "editor/ui/Eg_area.h"
#include "editor/ui/Eg_cursores.h"
#include "editor/ui/Eg_rodape.h"

#include <QButtonGroup>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace {

struct Sessao : EditorSession {
    Sessao() : EditorSession(64) {}
    TCanvasScrollBox& Area() { return *editor->EdArea; }
    // A click on the tool's own button, then the pointer over the picture.
    void Escolhe(TFerramenta f, QPoint em = {20, 20})
    {
        QTest::mouseClick(editor->GrupoFerramentas->button(f), Qt::LeftButton);
        Passa(em);
    }
    void Passa(QPoint em) { SendAreaMouse(Area(), QEvent::MouseMove, em, Qt::NoButton, Qt::NoButton); }
    QCursor Cursor() { return Area().viewport()->cursor(); }
    std::string Rodape() { return editor->Rodape()->Texto(); }
};

QImage Imagem(const QCursor& c) { return c.pixmap().toImage().convertToFormat(QImage::Format_ARGB32); }

bool Preto(QRgb p) { return qAlpha(p) > 200 && qRed(p) < 60 && qGreen(p) < 60 && qBlue(p) < 60; }

// The first and last dark column of a row of the cursor's picture.
std::pair<int, int> Extremos(const QImage& img, int y)
{
    int a = -1, b = -1;
    for (int x = 0; x < img.width(); ++x)
        if (Preto(img.pixel(x, y))) {
            if (a < 0)
                a = x;
            b = x;
        }
    return {a, b};
}

TEST(EditorCursors, EachToolShowsItsOwnPictureWithItsHotSpot)
{
    Sessao s;
    // The tools in bar order; the shapes, the line and the gradient share the cross, the
    // three selections the selection cross.
    struct Caso {
        TFerramenta tool;
        int32_t numero;  // the table's cursor, or 0 for a stamp's outline
    };
    const Caso casos[] = {
        {tfSelec, 4},   {tfSelecPoly, 4}, {tfSelecVarinha, 4}, {tfZoom, 20}, {tfPencil, 0},  {tfBrush, 0},
        {tfSpray, 0},   {tfEraser, 0},    {tfFill, 8},         {tfGrad, 1},  {tfText, 22},   {tfEyed, 3},
        {tfLine, 1},    {tfEllipse, 1},   {tfRect, 1},         {tfRound, 1},
    };
    std::map<std::string, QImage> porGrupo;
    for (const Caso& c : casos) {
        SCOPED_TRACE(int(c.tool));
        s.Escolhe(c.tool);
        ASSERT_EQ(s.editor->Motor()->EdFerra.Tipo, c.tool);
        const QCursor k = s.Cursor();
        EXPECT_EQ(k.shape(), Qt::BitmapCursor);
        const QImage img = Imagem(k);
        ASSERT_FALSE(img.isNull());
        if (c.numero) {
            EXPECT_EQ(s.Area().Cursor.Numero, c.numero);
            EXPECT_EQ(k.hotSpot(), PontoQuenteEditor(c.numero));
            EXPECT_EQ(img, Imagem(CursorEditor(c.numero)));
        } else {
            // A stamp: the pointer's pixel is the middle of the outline (zoom 1, the pointer
            // at the pixel's only screen point), with the cross's gap on it.
            const QPoint h = k.hotSpot();
            EXPECT_TRUE(Preto(img.pixel(h.x() - 5, h.y())));
            EXPECT_TRUE(Preto(img.pixel(h.x(), h.y() + 5)));
        }
        const std::string grupo = c.numero ? std::to_string(c.numero) : std::to_string(int(c.tool));
        if (!porGrupo.count(grupo))
            porGrupo[grupo] = img;
    }
    // No tool: its own picture too.
    QTest::mouseClick(s.editor->GrupoFerramentas->button(tfRound), Qt::LeftButton);
    s.Passa({20, 20});
    EXPECT_EQ(s.Area().Cursor.Numero, kCursorSemFerramenta);
    EXPECT_EQ(s.Cursor().hotSpot(), PontoQuenteEditor(kCursorSemFerramenta));
    porGrupo["none"] = Imagem(s.Cursor());
    // Pencil, brush, spray, eraser, bucket, eyedropper, zoom, text, selection, cross, none.
    ASSERT_EQ(porGrupo.size(), 11u);
    for (auto a = porGrupo.begin(); a != porGrupo.end(); ++a)
        for (auto b = std::next(a); b != porGrupo.end(); ++b)
            EXPECT_NE(a->second, b->second) << a->first << " and " << b->first;
}

TEST(EditorCursors, TheSelectionCrossMarksTheCombineMode)
{
    Sessao s;
    s.Escolhe(tfSelec);
    // A selection, so that the combine mode shows.
    DragAreaMouse(s.Area(), {{10, 10}, {30, 30}});
    std::vector<QImage> vistos;
    for (QToolButton* b : {s.editor->BtSelec01, s.editor->BtSelec02, s.editor->BtSelec03, s.editor->BtSelec04}) {
        QTest::mouseClick(b, Qt::LeftButton);
        s.Passa({50, 50});
        EXPECT_EQ(s.Cursor().hotSpot(), PontoQuenteEditor(4));
        vistos.push_back(Imagem(s.Cursor()));
    }
    EXPECT_EQ(vistos[0], Imagem(CursorEditor(4)));
    for (size_t i = 0; i < vistos.size(); ++i)
        for (size_t j = i + 1; j < vistos.size(); ++j)
            EXPECT_NE(vistos[i], vistos[j]) << i << " " << j;
}

TEST(EditorCursors, AStampsOutlineFramesThePixelsAStampPaintsAtEveryZoom)
{
    Sessao s;
    s.Escolhe(tfBrush);
    // The square pattern.
    QTest::mouseClick(s.editor->Bt02, Qt::LeftButton);
    struct Caso {
        int32_t largura, passo;
        QPoint em;      // image point
        int pixel;      // the drawing pixel (pixel, pixel) under it
        QPoint dentro;  // the pointer's place inside that pixel on the screen
    };
    const Caso casos[] = {{12, 1, {10, 10}, 10, {0, 0}}, {12, 4, {41, 43}, 10, {1, 3}}, {12, 4, {43, 40}, 10, {3, 0}},
                          {7, 2, {21, 21}, 10, {1, 1}},  {30, 1, {25, 25}, 25, {0, 0}}, {3, 3, {32, 31}, 10, {2, 1}}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::to_string(c.largura) + " at " + std::to_string(c.passo));
        s.editor->SpinLargura->setValue(c.largura);
        s.Area().FixaFatorZoom(c.passo);
        // What one stamp at the pixel paints in the row below it, then undone.
        const std::vector<uint8_t> antes = s.host.surfaces[4];
        SendAreaMouse(s.Area(), QEvent::MouseMove, c.em, Qt::NoButton, Qt::NoButton);
        SendAreaMouse(s.Area(), QEvent::MouseButtonPress, c.em, Qt::LeftButton, Qt::LeftButton);
        SendAreaMouse(s.Area(), QEvent::MouseButtonRelease, c.em, Qt::LeftButton, Qt::NoButton);
        int primeiro = -1, ultimo = -1;
        for (int x = 0; x < 64; ++x) {
            const size_t i = (size_t(c.pixel + 1) * 64 + size_t(x)) * 4;
            if (std::memcmp(&antes[i], &s.host.surfaces[4][i], 4) != 0) {
                if (primeiro < 0)
                    primeiro = x;
                ultimo = x;
            }
        }
        ASSERT_GE(primeiro, 0);
        s.editor->MnUndo->trigger();

        s.Passa(c.em);
        ASSERT_EQ(s.Area().PosicaoCursor, (TPoint{c.pixel, c.pixel}));
        const QCursor k = s.Cursor();
        const QImage img = Imagem(k);
        const QPoint h = k.hotSpot();
        // The screen row through the middle of that row, below the cross's arm for the steps
        // above 1; the outline's two-pixel edges lie half inside, half outside.
        const int y = h.y() - c.dentro.y() + c.passo + c.passo / 2 + (c.passo == 1 ? 1 : 0);
        const auto [a, b] = Extremos(img, y);
        const int origem = h.x() - c.dentro.x();
        EXPECT_EQ(a, origem + (primeiro - c.pixel) * c.passo - 1);
        EXPECT_EQ(b, origem + (ultimo + 1 - c.pixel) * c.passo);
    }
}

TEST(EditorCursors, ZoomShowsMinusWhileTheRightButtonIsHeld)
{
    Sessao s;
    s.Escolhe(tfZoom);
    const QImage mais = Imagem(s.Cursor());
    EXPECT_EQ(mais, Imagem(CursorEditor(20)));
    SendAreaMouse(s.Area(), QEvent::MouseButtonPress, {20, 20}, Qt::RightButton, Qt::RightButton);
    const QImage menos = Imagem(s.Cursor());
    EXPECT_EQ(menos, Imagem(CursorEditor(20, true)));
    EXPECT_NE(menos, mais);
    EXPECT_EQ(s.Cursor().hotSpot(), PontoQuenteEditor(20));
    SendAreaMouse(s.Area(), QEvent::MouseButtonRelease, {20, 20}, Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(Imagem(s.Cursor()), mais);
}

TEST(EditorCursors, TurningTheActiveToolOffShowsThatNoToolIsChosen)
{
    Sessao s;
    s.Escolhe(tfPencil);
    EXPECT_EQ(s.Rodape().find(kTextoSemFerramenta), std::string::npos);
    // The active tool's button clicked again lets it up: no tool.
    QAbstractButton* lapis = s.editor->GrupoFerramentas->button(tfPencil);
    QTest::mouseClick(lapis, Qt::LeftButton);
    s.Passa({20, 20});
    EXPECT_FALSE(lapis->isChecked());
    EXPECT_EQ(s.editor->Motor()->EdFerra.Tipo, tfNulo);
    EXPECT_EQ(Imagem(s.Cursor()), Imagem(CursorEditor(kCursorSemFerramenta)));
    EXPECT_NE(s.Rodape().find(kTextoSemFerramenta), std::string::npos);
    // The footer's label shows the whole text.
    auto* rotulo = s.editor->PnRodape->findChild<QLabel*>("LbRodape");
    ASSERT_TRUE(rotulo);
    EXPECT_GE(rotulo->width(), rotulo->fontMetrics().horizontalAdvance(rotulo->text()));
    // A press paints nothing.
    const std::vector<uint8_t> antes = s.host.surfaces[4];
    DragAreaMouse(s.Area(), {{10, 10}, {30, 30}});
    EXPECT_EQ(s.host.surfaces[4], antes);
    // Choosing a tool again clears the note.
    s.Escolhe(tfBrush);
    EXPECT_EQ(s.Rodape().find(kTextoSemFerramenta), std::string::npos);
}

}  // namespace
