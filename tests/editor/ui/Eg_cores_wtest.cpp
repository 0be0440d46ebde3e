// The editor window's swatches and its palette made from the picture, through the real
// controls: a double click on a swatch opens "Colors" on it, a swatch dragged onto the
// palette sets the entry under the drop, and after Create From Texture a click on a square
// takes the colour the square shows.

#include "editor/ui/Eg_tela.h"

#include "EditorSession.h"
#include "controls/EdSpinEdit.h"
#include "controls/Palhetacores.h"
#include "editor/engine/EditorEngine.h"
#include "editor/ui/Eg_area.h"
#include "editor/ui/Eg_pal.h"
#include "support/MessageRecorder.h"

#include <QApplication>
#include <QFrame>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

struct Sessao : EditorSession {
    Sessao()
        : EditorSession(32, [](TEditorConfig& c) {
              c.CorFrente = RGBA(10, 20, 30, 0);
              c.AlfaFrente = 200;
              c.CorFundo = RGBA(240, 230, 220, 0);
              c.AlfaFundo = 255;
          })
    {
    }
    TPalhetaCores& Grid() { return *editor->PalhetaCores; }
    TGerenciaBitmaps& Bmp() { return editor->Motor()->EdBmp; }
    QPoint Centre(int i)
    {
        return {(i % 4) * Grid().LarguraQuadrado() + Grid().LarguraQuadrado() / 2,
                (i / 4) * Grid().AlturaQuadrado() + Grid().AlturaQuadrado() / 2};
    }
    // The colour the grid shows at a square.
    QColor Shown(int i) { return Grid().grab().toImage().pixelColor(Centre(i)); }
};

void Mouse(QWidget* w, QEvent::Type t, QPoint local, Qt::MouseButton b, Qt::MouseButtons held)
{
    QMouseEvent e(t, local, w->mapToGlobal(local), b, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A left-button drag from `from` on widget `w` through `via` to `to`, all in w's coordinates.
void Drag(QWidget* w, QPoint from, const std::vector<QPoint>& via)
{
    Mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (QPoint p : via)
        Mouse(w, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
    Mouse(w, QEvent::MouseButtonRelease, via.back(), Qt::LeftButton, Qt::NoButton);
}

QColor Qt3(uint32_t c) { return QColor(RetornaValorR(c), RetornaValorG(c), RetornaValorB(c)); }

TEST(EditorSwatches, DoubleClickOpensColorsOnThatSwatch)
{
    Sessao s;
    struct Caso {
        QFrame* painel;
        bool frente;
    };
    for (const Caso c : {Caso{s.editor->PnCorFrente, true}, Caso{s.editor->PnCorFundo, false}}) {
        SCOPED_TRACE(c.frente);
        bool aberto = false, editaFrente = !c.frente;
        uint32_t mostradaFrente = 0, mostradaFundo = 0;
        std::string ajuda;
        QTimer::singleShot(0, [&] {
            TEdPalheta& d = ObtemEdPalheta();
            aberto = d.isVisible();
            editaFrente = d.EditarFrente;
            mostradaFrente = d.CorFrenteAtual;
            mostradaFundo = d.CorFundoAtual;
            ajuda = s.editor->HelpEntrada;
            // Red 255 on the side being edited, then OK.
            d.SeVermelho->setText("255");
            QTest::mouseClick(d.BtOk, Qt::LeftButton);
        });
        QTest::mouseDClick(c.painel, Qt::LeftButton, {}, QPoint(10, 10));
        EXPECT_TRUE(aberto);
        EXPECT_EQ(editaFrente, c.frente);
        EXPECT_EQ(ajuda, "ed_selecao_cores.htm");
        EXPECT_EQ(s.editor->HelpEntrada, "ed_interface.htm");
        const uint32_t nova = c.frente ? s.Bmp().CorFrente : s.Bmp().CorFundo;
        EXPECT_EQ(RetornaValorR(nova), 255);
        EXPECT_EQ(c.painel->palette().color(QPalette::Window), Qt3(nova));
        if (c.frente) {
            EXPECT_EQ(mostradaFrente, RGBA(10, 20, 30, 0));
            EXPECT_EQ(mostradaFundo, RGBA(240, 230, 220, 0));
            EXPECT_EQ(s.Bmp().CorFrente, RGBA(255, 20, 30, 0));
            EXPECT_EQ(s.Bmp().CorFrenteA, RGBA(200, 200, 200, 0));
        } else {
            EXPECT_EQ(s.Bmp().CorFundo, RGBA(255, 230, 220, 0));
            EXPECT_EQ(s.Bmp().CorFrente, RGBA(255, 20, 30, 0));
        }
    }
    // Cancel changes nothing.
    const uint32_t antes = s.Bmp().CorFrente;
    QTimer::singleShot(0, [] {
        TEdPalheta& d = ObtemEdPalheta();
        d.SeVermelho->setText("0");
        QTest::mouseClick(d.BtCancel, Qt::LeftButton);
    });
    QTest::mouseDClick(s.editor->PnCorFrente, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(s.Bmp().CorFrente, antes);
}

TEST(EditorSwatches, DraggedOntoThePaletteSetsTheEntryUnderTheDrop)
{
    Sessao s;
    s.Grid().SetEntrada(6, TEntradaCorP{1, 2, 3, 4, tcBrilho});
    s.Grid().PintaQuadrados();
    QFrame* frente = s.editor->PnCorFrente;
    auto sobre = [&](int i) { return frente->mapFromGlobal(s.Grid().mapToGlobal(s.Centre(i))); };

    // Pressed and moved onto entry 6: written with its colour and alpha, the kind kept.
    Drag(frente, {10, 10}, {{14, 14}, sobre(6)});
    EXPECT_EQ(s.Grid().GetEntrada(6), (TEntradaCorP{10, 20, 30, 200, tcBrilho}));
    // The background swatch onto entry 1, which shows it at once.
    QFrame* fundo = s.editor->PnCorFundo;
    Drag(fundo, {10, 10}, {fundo->mapFromGlobal(s.Grid().mapToGlobal(s.Centre(1)))});
    EXPECT_EQ(s.Grid().GetEntrada(1), (TEntradaCorP{240, 230, 220, 255, tcNormal}));
    EXPECT_EQ(s.Shown(1), QColor(240, 230, 220));

    const std::vector<TEntradaCorP> antes = s.Grid().Entradas();
    // Less than 20 pixels is a click, not a drag; a drop off the palette (on the drawing
    // area) or on a part of the grid scrolled out of view writes nothing.
    Drag(frente, {10, 10}, {{15, 15}});
    Drag(frente, {10, 10}, {frente->mapFromGlobal(s.editor->EdArea->mapToGlobal(QPoint(20, 20)))});
    QWidget* vista = s.Grid().parentWidget();
    const QPoint abaixo = vista->mapToGlobal(QPoint(vista->width() / 2, vista->height() + 5));
    Drag(frente, {10, 10}, {frente->mapFromGlobal(abaixo)});
    EXPECT_EQ(s.Grid().Entradas(), antes);
    // The swatch's colour is untouched by all of it.
    EXPECT_EQ(s.Bmp().CorFrente, RGBA(10, 20, 30, 0));
}

TEST(EditorPaletteFromTexture, ASquareClickedTakesTheColourItShows)
{
    Sessao s;
    MessageRecorder rec;
    rec.answers = {mrYes};
    const QColor antes = s.Shown(0);
    s.editor->MnPaletteCreateText->trigger();
    ASSERT_EQ(rec.boxes.size(), 1u);
    // The squares were redrawn from the new entries...
    for (int i : {0, 5, 57, 319}) {
        SCOPED_TRACE(i);
        const TEntradaCorP e = s.Grid().GetEntrada(i);
        EXPECT_EQ(s.Shown(i), QColor(e.R, e.G, e.B));
    }
    EXPECT_NE(s.Shown(0), antes);
    // ...so a click takes what the user sees.
    for (int i : {0, 5, 57}) {
        SCOPED_TRACE(i);
        const QColor visto = s.Shown(i);
        QTest::mouseClick(&s.Grid(), Qt::LeftButton, {}, s.Centre(i));
        EXPECT_EQ(Qt3(s.Bmp().CorFrente), visto);
        EXPECT_EQ(s.editor->PnCorFrente->palette().color(QPalette::Window), visto);
    }
}

}  // namespace
