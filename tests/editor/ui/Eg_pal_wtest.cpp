// The "Colors" dialog: what it shows on opaque red, Cancel and OK, an untouched alpha
// coming back as handed in, the transparency mode, and partial typing.
#include "controls/Barracor.h"
#include "controls/EdSpinEdit.h"
#include "controls/Quadrcor.h"
#include "editor/ui/Eg_pal.h"
#include "platform/Numbers.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// Fixture around one dialog: Open must run before any check, since it fills both colours, points
// HelpEntrada at help (read back as the help page in OpensOnOpaqueRed) and shows the dialog.
struct ColorsTest : ::testing::Test {
    TEdPalheta d;
    std::string help;
    void Open(uint32_t frente, uint8_t alfaFrente, uint32_t fundo = 0, uint8_t alfaFundo = 255)
    {
        // Each alpha goes in as a grey with all three channels equal to it: alpha 200 is passed as
        // RGBA(200, 200, 200, 0), and GetCor hands it back in the same form.
        d.SetCor(epFrente, frente, RGBA(alfaFrente, alfaFrente, alfaFrente, 0));
        d.SetCor(epFundo, fundo, RGBA(alfaFundo, alfaFundo, alfaFundo, 0));
        d.EditarFrente = true;
        d.HelpEntrada = &help;
        d.show();
    }
    std::vector<int32_t> Spins() const
    {
        std::vector<int32_t> v;
        // The order is red, green, blue, hue, saturation, brightness, alpha, the order the
        // expected vectors below use.
        for (TEdSpinEdit* s : {d.SeVermelho, d.SeVerde, d.SeAzul, d.SeMatiz, d.SeSaturacao, d.SeBrilho, d.SeAlfa})
            v.push_back(s->Value());
        return v;
    }
};

TEST_F(ColorsTest, OpensOnOpaqueRed)
{
    Open(RGBA(255, 0, 0, 0), 255);
    EXPECT_EQ(d.windowTitle(), "Colors");
    EXPECT_EQ(d.size(), QSize(475, 314));
    EXPECT_EQ(help, "ed_selecao_cores.htm");
    // Stays 0 until the dialog is closed; Cancel leaves 2 and OK leaves 1.
    EXPECT_EQ(d.Resultado, 0);
    // Opaque red is hue 0 with saturation and brightness 100; the alpha spin shows transparency,
    // so alpha 255 reads 0.
    EXPECT_EQ(Spins(), (std::vector<int32_t>{255, 0, 0, 0, 100, 100, 0}));
    EXPECT_TRUE(d.RbVermelho->isChecked());
    EXPECT_EQ(d.BarraCor->Modelo(), bcVermelho);
    EXPECT_EQ(d.BarraCor->Maxima(), 255);
    EXPECT_EQ(d.BarraCor->Posicao(), 255);
    EXPECT_EQ(d.QuadroCor->Modelo, qcVermelho);
    EXPECT_EQ(d.QuadroCor->PosicaoX(), 0);
    EXPECT_EQ(d.QuadroCor->PosicaoY(), 255);
    EXPECT_EQ(d.RbSaturacao->text(), "Saturat");
    EXPECT_TRUE(d.SeVermelho->isEnabled());
    EXPECT_FALSE(d.SeMatiz->isEnabled());
    QTest::mouseClick(d.BtCancel, Qt::LeftButton);
    EXPECT_EQ(d.Resultado, 2);
}

TEST_F(ColorsTest, UntouchedAlphaComesBackAsHandedIn)
{
    Open(RGBA(10, 20, 30, 0), 200, RGBA(1, 2, 3, 0), 77);
    // Transparency as a percentage: (255 - 200) * 100 / 255 is 21.57, shown as 22.
    EXPECT_EQ(d.SeAlfa->Value(), 22);
    QTest::mouseClick(d.BtOk, Qt::LeftButton);
    // OK with nothing edited must not let the rounded 22 change the alpha: 200 and 77 come back
    // exactly.
    EXPECT_EQ(d.Resultado, 1);
    uint32_t cor, alfa;
    d.GetCor(epFrente, cor, alfa);
    EXPECT_EQ(cor, RGBA(10, 20, 30, 0));
    EXPECT_EQ(alfa, RGBA(200, 200, 200, 0));
    d.GetCor(epFundo, cor, alfa);
    EXPECT_EQ(cor, RGBA(1, 2, 3, 0));
    EXPECT_EQ(alfa, RGBA(77, 77, 77, 0));
}

TEST_F(ColorsTest, TransparencyModeKeepsTheColour)
{
    Open(RGBA(200, 100, 0, 0), 255);
    // Clicked at (6, 10), on the radio's indicator, so it toggles.
    QTest::mouseClick(d.RbAlfa, Qt::LeftButton, {}, QPoint(6, 10));
    EXPECT_EQ(d.QuadroCor->Modelo, qcAlfa);
    EXPECT_EQ(d.BarraCor->Modelo(), bcBrancoInv);
    for (TEdSpinEdit* s : {d.SeVermelho, d.SeVerde, d.SeAzul, d.SeMatiz, d.SeSaturacao, d.SeBrilho})
        EXPECT_FALSE(s->isEnabled());
    EXPECT_TRUE(d.SeAlfa->isEnabled());
    // A click halfway up the bottom-to-top slider.
    const TRetangulo in = d.BarraCor->RetanguloInterno();
    // 127 pixels above the inner bottom is about half the bar, so the position is about 50 of 100,
    // hence the tolerance of 1.
    QTest::mouseClick(d.BarraCor, Qt::LeftButton, {}, QPoint(10, 1 + in.Bottom - 127));
    const int32_t t = d.BarraCor->Posicao();
    EXPECT_NEAR(t, 50, 1);
    EXPECT_EQ(d.SeAlfa->Value(), t);
    // Set to exactly 50 so the result is fixed: 50 percent transparency comes back as alpha 127.
    d.SeAlfa->SetValue(50);
    QTest::mouseClick(d.BtOk, Qt::LeftButton);
    uint32_t cor, alfa;
    d.GetCor(epFrente, cor, alfa);
    EXPECT_EQ(cor, RGBA(200, 100, 0, 0));
    EXPECT_EQ(alfa, RGBA(127, 127, 127, 0));
}

TEST_F(ColorsTest, PartialTypingChangesNothing)
{
    Open(RGBA(255, 0, 0, 0), 255);
    const std::vector<int32_t> antes = Spins();
    const uint8_t verde = d.QuadroCor->CorVerde;
    d.SeVerde->setFocus();
    d.SeVerde->selectAll();
    // A lone minus sign is not a number yet: the edit shows it, but neither the field nor the
    // selected colour may move.
    QTest::keyClicks(d.SeVerde, "-");
    EXPECT_EQ(d.SeVerde->text(), "-");
    EXPECT_EQ(d.QuadroCor->CorVerde, verde);
    EXPECT_EQ(d.CorFrenteSelec, RGBA(255, 0, 0, 0));
    QTest::keyClicks(d.SeVerde, "5");  // "-5" is clamped at the edit, its value 0
    // A whole number does take effect: green 128 joins red 255.
    d.SeVerde->setText("128");
    EXPECT_EQ(d.CorFrenteSelec, RGBA(255, 128, 0, 0));
    EXPECT_EQ(d.SeMatiz->Value(), 0);  // from the field's pixel, which the typed green does not move
    EXPECT_NE(Spins(), antes);
}

TEST_F(ColorsTest, HueModeAndFieldClick)
{
    Open(RGBA(255, 0, 0, 0), 255);
    QTest::mouseClick(d.RbMatiz, Qt::LeftButton, {}, QPoint(6, 10));  // on the indicator
    EXPECT_EQ(d.BarraCor->Modelo(), bcMatiz);
    EXPECT_EQ(d.BarraCor->Maxima(), 359);
    EXPECT_EQ(d.QuadroCor->PosicaoX(), 255);
    EXPECT_EQ(d.QuadroCor->PosicaoY(), 0);
    // Hue 120 typed: the field turns green and the colour follows the marker's pixel.
    d.SeMatiz->setText("120");
    EXPECT_EQ(d.CorFrenteSelec, RGBA(0, 255, 1, 0));  // ring entry 511
    // A click at the field's middle-left: a paler, darker green.
    QTest::mouseClick(d.QuadroCor, Qt::LeftButton, {}, QPoint(1 + 128, 1 + 128));
    EXPECT_EQ(d.SeMatiz->Value(), 120);  // the slider's own component stays
    // A click at 128 on both axes, near the middle of their 0 to 255 range, gives 50 for both
    // saturation and brightness.
    EXPECT_EQ(d.SeSaturacao->Value(), 50);
    EXPECT_EQ(d.SeBrilho->Value(), 50);
}

}  // namespace
