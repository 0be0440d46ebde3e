// The texture format dialog: which controls each format enables, where the pictures are
// drawn, the preview after a quiet second of typing, no call-out without a handler, and
// the preview computation itself.
#include "textures/ui/Fmconvtext.h"

#include "controls/EdSpinEdit.h"
#include "platform/Surface.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTest>

namespace {

QImage Picture(int w, int h, uint32_t argb = 0xFF336699u)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(argb);
    return img;
}

}  // namespace

TEST(FmConvTexture, EnableRulesFollowTheFormat)
{
    TFmConvTexture d;
    d.PictureOriginal = Picture(64, 64);
    d.show();
    struct Case {
        QRadioButton* button;
        bool alpha;
        bool alphaBox, group;
    } cases[] = {
        {d.Rb8bpp, true, true, true},   {d.Rb8bpp, false, true, false}, {d.Rb16bpp, true, true, false},
        {d.Rb32bpp, true, false, false}, {d.RbDXT1, true, false, false}, {d.RbDXT3, true, false, false},
        {d.RbDXT5, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button->text().toStdString());
        d.CbAlpha->setChecked(c.alpha);
        QTest::mouseClick(c.button, Qt::LeftButton);
        EXPECT_EQ(d.CbAlpha->isEnabled(), c.alphaBox);
        for (QWidget* w : std::initializer_list<QWidget*>{d.GrupoAlpha, d.RbAutomatic, d.RbReserved, d.SeEntradas})
            EXPECT_EQ(w->isEnabled(), c.group);
    }
    // With DXT1 chosen, a picture with alpha levels between on and off is warned of.
    EXPECT_FALSE(d.LbDxt1Alpha->isVisible());
    d.hide();
    d.PictureOriginal = Picture(64, 64, 0x80336699u);
    d.show();
    QTest::mouseClick(d.RbDXT1, Qt::LeftButton);
    EXPECT_TRUE(d.LbDxt1Alpha->isVisible());
    QTest::mouseClick(d.RbDXT5, Qt::LeftButton);
    EXPECT_FALSE(d.LbDxt1Alpha->isVisible());
}

TEST(FmConvTexture, WidePictureIsDrawnCentredInBothImages)
{
    TFmConvTexture d;
    d.PictureOriginal = Picture(512, 256);
    d.OnPreview = [&] { d.PictureConv = Picture(512, 256, 0xFFFF0000u); };
    d.show();
    EXPECT_EQ(d.DrawingRect(), QRect(0, 64, 256, 128));
    const QImage conv = d.ImgConv->pixmap().toImage();
    EXPECT_EQ(conv.pixel(128, 128) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_NE(conv.pixel(128, 10) & 0xFFFFFFu, 0xFF0000u);  // above the picture: the form's colour
    const QImage orig = d.ImgOriginal->pixmap().toImage();
    EXPECT_EQ(orig.pixel(128, 128) & 0xFFFFFFu, 0x336699u);
}

// The typing pause's timer on a clock the test moves.
struct TypingTimerFake : TFmConvTexture::TTypingTimer {
    int64_t now = 0, due = -1, interval = 0;
    std::function<void()> timeout;
    void Start(int ms, std::function<void()> t) override
    {
        timeout = std::move(t);
        interval = ms;
        due = now + ms;
    }
    void Stop() override { due = -1; }
    bool Active() const override { return due >= 0; }
    void Advance(int64_t ms)
    {
        const int64_t end = now + ms;
        while (due >= 0 && due <= end) {
            now = due;
            due = now + interval;  // a QTimer repeats until stopped
            timeout();
        }
        now = end;
    }
};

// Typing 300 and waiting a second leaves 255 and previews once; the timer restarts with
// every change, so the preview waits for the typing to stop.
TEST(FmConvTexture, PreviewAfterTheQuietSecond)
{
    TFmConvTexture d;
    auto timer = std::make_unique<TypingTimerFake>();
    TypingTimerFake& clock = *timer;
    d.SetTypingTimer(std::move(timer));
    d.PictureOriginal = Picture(32, 32);
    int previews = 0;
    d.OnPreview = [&] { ++previews; };
    d.show();
    ASSERT_EQ(previews, 1);  // the show previews
    QTest::mouseClick(d.CbAlpha, Qt::LeftButton);
    QTest::mouseClick(d.RbReserved, Qt::LeftButton);
    ASSERT_EQ(previews, 3);
    previews = 2;
    d.activateWindow();
    d.SeEntradas->setFocus();
    QTest::qWait(50);
    previews = 2;
    d.SeEntradas->selectAll();
    QTest::keyClicks(d.SeEntradas, "30");
    clock.Advance(600);
    QTest::keyClicks(d.SeEntradas, "0");
    clock.Advance(700);  // 1.3 s after the first key, 0.7 s after the last
    EXPECT_EQ(previews, 2);
    EXPECT_TRUE(d.TypingTimerActive());
    clock.Advance(500);
    EXPECT_EQ(previews, 3);
    EXPECT_EQ(d.SeEntradas->text(), "255");
    EXPECT_FALSE(d.TypingTimerActive());
    clock.Advance(1200);
    EXPECT_EQ(previews, 3);
    EXPECT_EQ(d.Choice().kind, kKind8BitAlpha);
    EXPECT_EQ(d.Choice().reserved, 255);
    EXPECT_FALSE(d.Choice().automatic);
}

TEST(FmConvTexture, WithoutAHandlerShowsTheOriginalOnly)
{
    TFmConvTexture d;
    d.PictureOriginal = Picture(16, 16);
    d.show();
    QTest::mouseClick(d.Rb16bpp, Qt::LeftButton);
    EXPECT_TRUE(d.PictureConv.isNull());
    EXPECT_TRUE(d.ImgConv->pixmap().isNull());
    d.hide();
    EXPECT_TRUE(d.PictureOriginal.isNull());
    EXPECT_FALSE(d.Shown());
}

// The preview of each format: 8 bits reduces, 16 bits keeps the masks' bits, 32 bits and
// DXT leave the picture as it is.
TEST(FmConvTexture, PreviewOfEachFormat)
{
    auto s = Surface::Create(SurfaceFormat::Argb32, 8, 8);
    for (int i = 0; i < 64; ++i)
        s->pixels32()[i] = 0x80000000u | uint32_t(i * 4) << 16 | uint32_t(255 - i) << 8 | 0x11u;
    const QImage p565 = PreviewTextureFormat(*s, FormatChoice{kKind16Bit565, false, 0});
    const QImage p4444 = PreviewTextureFormat(*s, FormatChoice{kKind16Bit4444, false, 0});
    const QImage p32 = PreviewTextureFormat(*s, FormatChoice{kKindDxt5, false, 0});
    const QImage p8 = PreviewTextureFormat(*s, FormatChoice{kKind8Bit, false, 0});
    for (int i = 0; i < 64; ++i) {
        const uint32_t src = s->pixels32()[i];
        const auto at = [&](const QImage& img) { return uint32_t(img.pixel(i % 8, i / 8)); };
        EXPECT_EQ(at(p565) & 0x00F8FCF8u, src & 0x00F8FCF8u);
        EXPECT_EQ(at(p4444) & 0xF0F0F0F0u, src & 0xF0F0F0F0u);
        EXPECT_EQ(at(p32), src);
        EXPECT_EQ(at(p8) & 0x00FFFFFFu, src & 0x00FFFFFFu);  // 64 colours: kept exactly
    }
}
