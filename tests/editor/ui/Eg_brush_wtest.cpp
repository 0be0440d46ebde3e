// The "Edit Brush" dialog: pencil clicks of each width, the six-image history and its
// keys, loading a small bitmap and refusing what is no bitmap, and the saved file read
// back by an independent decoder.
#include "controls/EdSpinEdit.h"
#include "editor/ui/Eg_brush.h"
#include "fixtures/ImageOracle.h"
#include "support/MessageRecorder.h"
#include "support/TempDir.h"
#include "textures/Dibs32.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QToolButton>

#include <fstream>

namespace {

struct BrushTest : ::testing::Test {
    TFormBrush f;
    BrushTest() { f.show(); }
    bool Preto(int x, int y) const { return f.Padrao()[size_t(y * 32 + x)] == 0; }
    int Pretos() const
    {
        int n = 0;
        for (uint8_t v : f.Padrao())
            n += v == 0;
        return n;
    }
    void Traco(QPoint p, Qt::MouseButton b = Qt::LeftButton) { QTest::mouseClick(f.ImgEdit, b, {}, p); }
};

TEST_F(BrushTest, TextsAndStart)
{
    EXPECT_EQ(f.windowTitle(), "Edit Brush");
    EXPECT_EQ(f.size(), QSize(326, 272));
    EXPECT_EQ(f.property("helpContext").toInt(), 116);
    EXPECT_EQ(f.TbInverte->toolTip(), "Invert");
    EXPECT_EQ(f.Ferramenta, bdLapis);
    EXPECT_EQ(Pretos(), 0);
    EXPECT_FALSE(f.TbUndo->isEnabled());
    EXPECT_FALSE(f.TbRedo->isEnabled());
}

TEST_F(BrushTest, PencilWidths)
{
    struct Case { int width; QPoint at; Qt::MouseButton button; int lo, hi; };
    // lo..hi: the block of pattern pixels (both ways) that the click blackens.
    const Case cases[] = {{1, {10, 10}, Qt::LeftButton, 1, 1},
                          {3, {10, 10}, Qt::LeftButton, 0, 2},
                          {5, {73, 73}, Qt::LeftButton, 8, 13},
                          {2, {73, 73}, Qt::LeftButton, 10, 11}};
    for (const Case& c : cases) {
        f.Limpa();
        f.Espessura->SetValue(c.width);
        Traco(c.at, c.button);
        int n = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const bool dentro = x >= c.lo && x <= c.hi && y >= c.lo && y <= c.hi;
                EXPECT_EQ(Preto(x, y), dentro) << c.width << " " << x << "," << y;
                n += Preto(x, y);
            }
        EXPECT_EQ(n, (c.hi - c.lo + 1) * (c.hi - c.lo + 1));
    }
    f.Espessura->SetValue(1);
    Traco({10, 10}, Qt::RightButton);
    EXPECT_FALSE(Preto(1, 1));
    // The view: 7 x 7 cells behind grid lines.
    EXPECT_EQ(f.Grade().pixel(0, 0) & 0xFF, 85u);
    EXPECT_EQ(f.Grade().pixel(7 * 11, 3) & 0xFF, 85u);
    EXPECT_EQ(f.Grade().pixel(1 + 7 * 10 + 3, 1 + 7 * 10 + 3) & 0xFF, 0u);  // pixel (10, 10) still black
}

TEST_F(BrushTest, HistoryOfSixImages)
{
    for (int i = 0; i < 7; ++i)
        Traco({7 * i + 3, 3});
    int undos = 0;
    while (f.PodeDesfazer) {
        f.Desfazer();
        ++undos;
    }
    EXPECT_EQ(undos, 5);
    EXPECT_EQ(Pretos(), 2);  // the two first strokes left the history
    EXPECT_TRUE(f.PodeRefazer);
    f.Refazer();
    EXPECT_EQ(Pretos(), 3);
    Traco({3, 100});
    EXPECT_FALSE(f.PodeRefazer);
    EXPECT_FALSE(f.TbRedo->isEnabled());

    // The keys work with the focus in the width edit, whose own undo never takes them.
    f.Espessura->setFocus();
    const int antes = Pretos();
    QTest::keyClick(f.Espessura, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Pretos(), antes - 1);
    QTest::keyClick(f.Espessura, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Pretos(), antes);
    EXPECT_EQ(f.Espessura->text(), "1");
}

TEST_F(BrushTest, InvertAndClear)
{
    f.Inverte();
    EXPECT_EQ(Pretos(), 1024);
    f.Inverte();
    EXPECT_EQ(Pretos(), 0);
}

TEST_F(BrushTest, LoadTakesBlackAndWhiteOnly)
{
    TempDir dir;
    // A 16 x 8 24-bit picture: black at (0, 0) and (15, 7), grey at (3, 2), the rest white.
    const int w = 16, h = 8, row = 48;
    std::vector<uint8_t> rows(size_t(row * h), 255);
    auto put = [&](int x, int y, uint8_t v) {
        uint8_t* p = rows.data() + (h - 1 - y) * row + 3 * x;
        p[0] = p[1] = p[2] = v;
    };
    put(0, 0, 0);
    put(15, 7, 0);
    put(3, 2, 128);
    TDIB dib;
    ASSERT_TRUE(dib.NovaImagem(w, h, 24, false, 0, nullptr, rows.data(), false));
    ASSERT_TRUE(dib.SaveToFile(dir / "Small.BMP"));
    f.Inverte();  // all black, so the load's white fill shows
    f.EscolheAbrir = [&] { return std::optional(dir / "Small.BMP"); };
    f.Carrega();
    EXPECT_TRUE(Preto(0, 0));
    EXPECT_TRUE(Preto(15, 7));
    EXPECT_FALSE(Preto(3, 2));
    EXPECT_FALSE(Preto(20, 20));
    EXPECT_EQ(Pretos(), 2);

    // What is no bitmap: a message, and nothing changes (not even the history).
    MessageRecorder rec;
    {
        std::ofstream o(dir / "junk.bmp", std::ios::binary);
        o << "BMthis is no bitmap";
    }
    const uint8_t pos = f.PosicaoHistorico;
    for (const char* nome : {"junk.bmp", "missing.bmp"}) {
        f.EscolheAbrir = [&] { return std::optional(dir / nome); };
        f.Carrega();
    }
    std::filesystem::create_directory(dir / "folder.bmp");
    f.EscolheAbrir = [&] { return std::optional(dir / "folder.bmp"); };
    f.Carrega();
    EXPECT_EQ(rec.boxes.size(), 3u);
    EXPECT_EQ(Pretos(), 2);
    EXPECT_EQ(f.PosicaoHistorico, pos);
}

TEST_F(BrushTest, SaveWritesAnEightBitBmp)
{
    TempDir dir;
    f.Espessura->SetValue(2);
    Traco({3, 3});
    Traco({7 * 30 + 3, 7 * 5 + 3});
    f.EscolheSalvar = [&] { return std::optional(dir / "brush.bmp"); };
    f.Salva();
    TDIB back;
    ASSERT_TRUE(back.LoadFromFile(dir / "brush.bmp"));
    EXPECT_EQ(back.GetBitDepth(), 8);
    fixtures::OracleImage img;
    std::string why;
    if (!fixtures::OracleDecode(fixtures::Oracle::Pillow, dir / "brush.bmp", img, &why))
        GTEST_SKIP() << why;
    ASSERT_EQ(img.width, 32);
    ASSERT_EQ(img.height, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            EXPECT_EQ(img.Pixel(x, y) & 0xFFFFFF, Preto(x, y) ? 0u : 0xFFFFFFu) << x << "," << y;

    // A file that cannot be written: told, the dialog stays, the old file stays.
    MessageRecorder rec;
    f.EscolheSalvar = [&] { return std::optional(dir / "nowhere" / "brush.bmp"); };
    f.Salva();
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].request.caption, "Error");
    EXPECT_TRUE(f.isVisible());
}

TEST_F(BrushTest, PatternInAndOut)
{
    QImage in(32, 32, QImage::Format_RGB32);
    in.fill(Qt::white);
    in.setPixel(5, 6, qRgb(0, 0, 0));
    f.AssinalaDesenho(in);
    EXPECT_TRUE(Preto(5, 6));
    EXPECT_EQ(Pretos(), 1);
    QImage out(32, 32, QImage::Format_RGB32);
    out.fill(Qt::red);
    f.RetornaDesenho(out);
    EXPECT_EQ(out.pixel(5, 6) & 0xFFFFFF, 0u);
    EXPECT_EQ(out.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
}

}  // namespace
