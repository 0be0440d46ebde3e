#include "editor/ui/Eg_bc.h"

#include "controls/EdSpinEdit.h"
#include "controls/EdTrackBar.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the drawing area does around the dialog: a copy of the picture before it shows,
// each preview from that copy, the copy put back after Cancel.
struct FakeArea {
    int32_t w = 8, h = 6;
    std::vector<uint8_t> px;
    int previews = 0;
    std::string help;
    FakeArea() : px(size_t(w) * h * 4)
    {
        for (size_t i = 0; i < px.size(); ++i)
            px[i] = uint8_t(i * 29 + 3);
    }
    TImagem32 View() { return {px.data(), w, h, ptrdiff_t(w) * 4}; }
    void Bind(TEdBC& d)
    {
        d.OnVisualizar = [this, &d] {
            ++previews;
            d.BitmapOriginal.Restaura(View());
            d.AplicaBrilhoContraste(View());
        };
        d.OnHelpEntrada = [this](const std::string& s) { help = s; };
    }
    // Opens the dialog, lets `act` press its buttons, and finishes as the area does.
    template <typename F>
    void Run(TEdBC& d, F act)
    {
        d.BitmapOriginal.Copia(View());
        d.show();
        act();
        if (d.isVisible())
            d.reject();
        if (d.Resultado != 1)
            d.BitmapOriginal.Restaura(View());
        d.BitmapOriginal.Libera();
    }
};

TEST(EdBC, OkWithZerosRunsNoPreviewAndAKeptSettingAppliesOnReopen)
{
    TEdBC d;
    FakeArea a;
    a.Bind(d);
    const auto before = a.px;
    a.Run(d, [&] {
        EXPECT_EQ(d.Resultado, -1);
        d.BtOk->click();
    });
    EXPECT_EQ(d.Resultado, 1);
    EXPECT_EQ(a.previews, 0);
    EXPECT_EQ(a.px, before);
    EXPECT_EQ(a.help, "ed_brilho_contraste.htm");

    // A use that sets B = 20 and cancels; the next use shows 20, and OK at once applies it.
    a.Run(d, [&] {
        d.SeBrilho->SetValue(20);
        d.BtCancel->click();
    });
    EXPECT_EQ(d.Resultado, -1);
    EXPECT_EQ(a.px, before);
    a.Run(d, [&] {
        EXPECT_EQ(d.SeBrilho->GetValue(), 20);
        EXPECT_EQ(d.BcBrilho->value(), 120);
        d.BtOk->click();
    });
    EXPECT_EQ(d.Resultado, 1);
    EXPECT_EQ(a.previews, 1);
    EXPECT_EQ(a.px[0], std::min(255, before[0] + 51));
    EXPECT_EQ(a.px[3], before[3]);
}

TEST(EdBC, EveryFinishedChangePreviewsOnceAndCancelRestoresEveryByte)
{
    TEdBC d;
    FakeArea a;
    a.Bind(d);
    const auto before = a.px;
    a.Run(d, [&] {
        // Moving a slider sets its spin edit; releasing it is a finished change.
        d.BcContraste->setValue(140);
        EXPECT_EQ(d.SeContraste->GetValue(), 40);
        EXPECT_EQ(a.previews, 0);
        QTest::mouseRelease(d.BcContraste, Qt::LeftButton);
        EXPECT_EQ(a.previews, 1);
        EXPECT_EQ(d.Parametros().Contraste, 40);
        // A key released on the intensity slider counts too; on an unchanged state nothing runs.
        d.BcIntensidade->setValue(90);
        QTest::keyRelease(d.BcIntensidade, Qt::Key_Left);
        EXPECT_EQ(a.previews, 2);
        QTest::keyRelease(d.BcIntensidade, Qt::Key_Left);
        EXPECT_EQ(a.previews, 2);
        // A spin arrow's release; a key released on a spin edit.
        QTest::mouseClick(d.SeBrilho->UpButton(), Qt::LeftButton);
        EXPECT_EQ(d.BcBrilho->value(), 101);
        EXPECT_EQ(a.previews, 3);
        d.SeBrilho->setText("-30");
        EXPECT_EQ(d.BcBrilho->value(), 70);
        QTest::keyRelease(d.SeBrilho, Qt::Key_0);
        EXPECT_EQ(a.previews, 4);
        // Half-typed texts leave the slider; a channel box click previews.
        d.SeBrilho->setText("-");
        EXPECT_EQ(d.BcBrilho->value(), 70);
        d.CbGreen->click();
        EXPECT_EQ(a.previews, 5);
        EXPECT_NE(a.px, before);
        d.BtCancel->click();
    });
    EXPECT_EQ(d.Resultado, -1);
    EXPECT_EQ(a.px, before);
}

TEST(EdBC, RedAloneLeavesTheOtherBytes)
{
    TEdBC d;
    FakeArea a;
    a.Bind(d);
    const auto before = a.px;
    a.Run(d, [&] {
        d.CbGreen->setChecked(false);
        d.CbBlue->setChecked(false);
        d.SeBrilho->SetValue(-40);
        d.BtOk->click();
    });
    for (size_t i = 0; i < a.px.size(); i += 4) {
        EXPECT_EQ(a.px[i], before[i]);
        EXPECT_EQ(a.px[i + 1], before[i + 1]);
        EXPECT_EQ(a.px[i + 2], std::max(0, before[i + 2] - 102));
        EXPECT_EQ(a.px[i + 3], before[i + 3]);
    }
}

}  // namespace
