#include "editor/ui/Eg_luz.h"

#include "controls/EdSpinEdit.h"
#include "controls/EdTrackBar.h"

#include <QComboBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <vector>

namespace {

// The drawing area around the dialog: a 64 x 32 picture (shown 256 x 128 at (16, 80)).
struct FakeArea {
    int32_t w = 64, h = 32;
    std::vector<uint8_t> px;
    int previews = 0;
    FakeArea() : px(size_t(w) * h * 4)
    {
        for (size_t i = 0; i < px.size(); ++i)
            px[i] = uint8_t(i * 13 + 5);
    }
    TImagem32 View() { return {px.data(), w, h, ptrdiff_t(w) * 4}; }
    void Open(TEdLuz& d)
    {
        d.OnVisualizar = [this, &d] {
            ++previews;
            d.BitmapOriginal.Restaura(View());
            d.AplicaLuzes(View());
        };
        d.BitmapOriginal.Copia(View());
        d.show();
    }
    void Close(TEdLuz& d)
    {
        if (d.isVisible())
            d.reject();
        if (d.Resultado != 1)
            d.BitmapOriginal.Restaura(View());
        d.BitmapOriginal.Libera();
    }
};

TEST(EdLuz, LightListAtItsLimitsAndItsWrap)
{
    TEdLuz d;
    FakeArea a;
    a.Open(d);
    EXPECT_EQ(d.Quantidade, 1);
    // One light: only Add; Remove does nothing.
    EXPECT_TRUE(d.BtAdiciona->isEnabled());
    for (QWidget* w : std::initializer_list<QWidget*>{d.BtRemove, d.BtProximo, d.BtAnterior, d.CbModelo, d.SeHorizontal,
                                                       d.SeBrilho, d.TbBrilho})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(d.SeAmbiente->isEnabled());
    d.BtRemove->click();
    EXPECT_EQ(d.Quantidade, 1);

    d.BtAdiciona->click();
    EXPECT_EQ(d.Quantidade, 2);
    EXPECT_EQ(d.LuzAtual, 2);
    EXPECT_EQ(d.Lampada(2).Modelo, lmSpot);  // no kind chosen yet
    EXPECT_TRUE(d.BtRemove->isEnabled());
    EXPECT_FALSE(d.BtProximo->isEnabled());
    // Omni: Altitude and Lightning on, the spot's settings off.
    d.CbModelo->setCurrentIndex(1);
    emit d.CbModelo->activated(1);
    EXPECT_EQ(d.Lampada(2).Modelo, lmOmni);
    EXPECT_TRUE(d.SeAltitude->isEnabled());
    EXPECT_TRUE(d.SeRaio->isEnabled());
    EXPECT_FALSE(d.SeDirecao->isEnabled());
    EXPECT_FALSE(d.TbPenumbra->isEnabled());
    for (int i = 0; i < 25; ++i)
        d.BtAdiciona->click();
    EXPECT_EQ(d.Quantidade, 21);
    EXPECT_FALSE(d.BtAdiciona->isEnabled());
    EXPECT_EQ(d.Lampada(21).Modelo, lmOmni);  // the kind in the combo
    EXPECT_EQ(d.LuzAtual, 21);
    d.BtProximo->click();
    EXPECT_EQ(d.LuzAtual, 2);
    d.BtAnterior->click();
    EXPECT_EQ(d.LuzAtual, 21);
    d.BtAnterior->click();
    EXPECT_EQ(d.LuzAtual, 20);

    // Removing the last light moves the current one back; the freed slot is cleared.
    d.BtProximo->click();
    d.Lampada(21).X = 7;
    d.Lampada(20).X = 5;
    d.BtRemove->click();
    EXPECT_EQ(d.Quantidade, 20);
    EXPECT_EQ(d.LuzAtual, 20);
    EXPECT_EQ(d.Lampada(20).X, 5);
    EXPECT_EQ(d.Lampada(21), TLuz{});
    while (d.Quantidade > 1)
        d.BtRemove->click();
    EXPECT_EQ(d.LuzAtual, 1);
    EXPECT_EQ(d.Lampada(1).Modelo, lmAmbiente);
    EXPECT_EQ(d.Lampada(1).Brilho, 100);
    a.Close(d);
}

TEST(EdLuz, HandleDirectionsAndADragHeldAtThePreviewsEdge)
{
    TEdLuz d;
    FakeArea a;
    a.Open(d);
    d.BtAdiciona->click();
    d.SeHorizontal->SetValue(32);
    d.SeVertical->SetValue(16);
    EXPECT_EQ(d.Lampada(2).X, 32);
    d.BtOk->click();
    a.Close(d);
    a.Open(d);  // reopened: the light of the last use is current
    EXPECT_EQ(d.LuzAtual, 2);
    EXPECT_EQ(d.FatorEscala, 4.0f);
    const TPoint P = d.ParaMostrador({32, 16});
    EXPECT_EQ(P, (TPoint{144, 144}));
    EXPECT_EQ(d.Lampada(2).RectDirecao, (TRect{169, 139, 179, 149}));  // 30 pixels to the right

    QWidget* img = d.ImgMostrador;
    QTest::mousePress(img, Qt::LeftButton, {}, {174, 144});
    EXPECT_EQ(d.ModoMouse, lmGirar);
    const struct {
        QPoint to;
        int32_t direcao;
    } turns[] = {{{200, 144}, 90}, {{144, 200}, 180}, {{100, 144}, 270}, {{144, 100}, 0}};
    for (const auto& t : turns) {
        QTest::mouseMove(img, t.to);
        EXPECT_EQ(d.Lampada(2).Direcao, t.direcao);
        EXPECT_EQ(d.SeDirecao->GetValue(), t.direcao);
    }
    const int before = a.previews;
    QTest::mouseRelease(img, Qt::LeftButton, {}, {144, 200});
    EXPECT_EQ(d.Lampada(2).Direcao, 180);
    EXPECT_EQ(d.ModoMouse, lmNulo);
    EXPECT_EQ(a.previews, before + 1);

    // Dragging the disc past the preview: the light stops at the edge.
    QTest::mousePress(img, Qt::LeftButton, {}, {144, 144});
    EXPECT_EQ(d.ModoMouse, lmArrastar);
    QTest::mouseMove(img, {400, -50});
    EXPECT_EQ(d.Lampada(2).X, 68);  // Round((289 - 16) / 4)
    EXPECT_EQ(d.Lampada(2).Y, -20);
    QTest::mouseRelease(img, Qt::LeftButton, {}, {400, -50});
    EXPECT_EQ(d.Lampada(2).X, 68);
    EXPECT_EQ(d.Lampada(2).Y, -20);
    EXPECT_EQ(d.SeHorizontal->GetValue(), 68);

    // The preview's corner picks nothing, with an ambient light (no handle) in the list.
    d.CbModelo->setCurrentIndex(0);
    emit d.CbModelo->activated(0);
    EXPECT_EQ(d.Lampada(2).RectDirecao, TRect{});
    QTest::mousePress(img, Qt::LeftButton, {}, {0, 0});
    EXPECT_EQ(d.ModoMouse, lmNulo);
    EXPECT_EQ(d.LuzAtual, 2);
    QTest::mouseRelease(img, Qt::LeftButton, {}, {0, 0});
    EXPECT_EQ(d.Quantidade, 2);
    a.Close(d);
}

TEST(EdLuz, SpinsSlidersAndTheQuietTimer)
{
    TEdLuz d;
    FakeArea a;
    a.Open(d);
    d.BtAdiciona->click();
    int n = a.previews;
    // An arrow click reaches the light at release, and starts the quiet timer.
    QTest::mouseClick(d.SeAltitude->UpButton(), Qt::LeftButton);
    EXPECT_EQ(d.SeAltitude->GetValue(), 51);
    EXPECT_EQ(d.Lampada(2).Altitude, 51);
    EXPECT_TRUE(d.TempoDigitacao->isActive());
    EXPECT_EQ(d.TempoDigitacao->interval(), 1000);
    EXPECT_EQ(a.previews, n);
    EXPECT_TRUE(QTest::qWaitFor([&] { return a.previews == n + 1; }, 3000));
    EXPECT_FALSE(d.TempoDigitacao->isActive());
    // Typing restarts the timer and fills the light without a preview.
    QTest::keyClick(d.SeBrilho, Qt::Key_End);
    EXPECT_TRUE(d.TempoDigitacao->isActive());
    d.SeBrilho->setText("90");
    EXPECT_EQ(d.Lampada(2).Brilho, 90);
    EXPECT_EQ(d.TbBrilho->value(), 90);
    EXPECT_EQ(a.previews, n + 1);
    // A slider moves its field and spin; only its release previews.
    d.TbElevacao->setValue(30);
    EXPECT_EQ(d.Lampada(2).Elevacao, 30);
    EXPECT_EQ(d.SeElevacao->GetValue(), 30);
    EXPECT_EQ(a.previews, n + 1);
    QTest::mouseRelease(d.TbElevacao, Qt::LeftButton);
    EXPECT_EQ(a.previews, n + 2);
    // The global level is light 1's.
    d.SeAmbiente->setText("40");
    EXPECT_EQ(d.Lampada(1).Brilho, 40);
    EXPECT_EQ(d.Lampada(2).Brilho, 90);
    a.Close(d);
}

TEST(EdLuz, CancelAfterPreviewsRestoresThePictureAndOkKeepsIt)
{
    TEdLuz d;
    FakeArea a;
    const auto before = a.px;
    a.Open(d);
    d.BtAdiciona->click();
    d.SeAmbiente->setText("30");
    QTest::mouseRelease(d.TbAmbiente, Qt::LeftButton);
    EXPECT_NE(a.px, before);
    for (size_t i = 3; i < a.px.size(); i += 4)
        ASSERT_EQ(a.px[i], before[i]);
    d.BtCancel->click();
    EXPECT_EQ(d.Resultado, -1);
    a.Close(d);
    EXPECT_EQ(a.px, before);

    a.Open(d);
    EXPECT_EQ(d.Quantidade, 2);
    d.BtOk->click();
    EXPECT_EQ(d.Resultado, 1);
    a.Close(d);
    std::vector<uint8_t> lit = before;
    TFiltros f;
    f.AplicaLuzes({lit.data(), a.w, a.h, ptrdiff_t(a.w) * 4}, d.Lampadas.data(), 2, a.w);
    EXPECT_EQ(a.px, lit);
}

TEST(EdLuz, EverySpinShowsItsLargestValueWhole)
{
    TEdLuz d;
    FakeArea a;
    a.Open(d);
    for (TEdSpinEdit* s : d.findChildren<TEdSpinEdit*>()) {
        const int largest = std::max(std::abs(s->MinValue), std::abs(s->MaxValue));
        const QString texto = QString::number(s->MinValue < 0 ? -largest : largest);
        // The edit's text room: its contents inside the frame, less the arrows' margin and
        // the edit's own two pixels each side.
        QStyleOptionFrame opt;
        opt.initFrom(s);
        opt.rect = s->rect();
        opt.lineWidth = s->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, s);
        const QRect conteudo = s->style()->subElementRect(QStyle::SE_LineEditContents, &opt, s);
        const int espaco = conteudo.width() - s->textMargins().left() - s->textMargins().right() - 4;
        EXPECT_GE(espaco, s->fontMetrics().horizontalAdvance(texto))
            << s->objectName().toStdString() << " cannot show " << texto.toStdString();
    }
    a.Close(d);
}

}  // namespace
