#include "editor/engine/Eg_tipos.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {
uint32_t At32(const std::array<uint8_t, kEditorConfigSize>& b, size_t off)
{
    return b[off] | (b[off + 1] << 8) | (b[off + 2] << 16) | (uint32_t(b[off + 3]) << 24);
}
}  // namespace

TEST(EditorConfig, DefaultBlockByteForByte)
{
    auto b = EncodeEditorConfig(DefaultEditorConfig());
    EXPECT_EQ(At32(b, 0), 0x000000u);
    EXPECT_EQ(At32(b, 4), 0xFFFFFFu);
    EXPECT_EQ(b[8], 255);
    EXPECT_EQ(b[9], 255);
    EXPECT_EQ(b[10], 0);
    EXPECT_EQ(b[11], 1);
    EXPECT_EQ(b[12], tfNulo);
    // {sub-tool, width} of line, pencil, brush, spray, eraser, gradient, ellipse, rect, round, wand, fill
    const int expected[11][2] = {{9, 1}, {0, 1}, {36, 12}, {0, 12}, {15, 12}, {19, 1},
                                 {23, 1}, {26, 1}, {29, 1}, {0, 12}, {0, 12}};
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(b[13 + 5 * i], expected[i][0]) << i;
        EXPECT_EQ(At32(b, 14 + 5 * i), uint32_t(expected[i][1])) << i;
    }
    EXPECT_EQ(b[68], tfTextEsq);
    EXPECT_EQ(b[69], 5);
    EXPECT_EQ(std::memcmp(&b[70], "Arial", 5), 0);
    for (size_t i = 75; i < 325; ++i)
        ASSERT_EQ(b[i], 0) << i;
    EXPECT_EQ(At32(b, 325), 14u);
    EXPECT_EQ(b[329], 0);
    EXPECT_EQ(b[330], 0);
    EXPECT_EQ(b[331], 1);
    EXPECT_EQ(b[332], 1);
    EXPECT_EQ(At32(b, 333), 0x8000000Fu);
}

TEST(EditorConfig, RoundTripOfChangedValues)
{
    TEditorConfig c = DefaultEditorConfig();
    c.CorFrente = 0x00123456;
    c.AlfaFundo = 7;
    c.MostrarGrade = 1;
    c.Ferramenta = tfBrush02;
    c.InfoFerramentas[kSlotWand] = {tfNulo, 300};
    c.InfoFerramentas[kSlotEraser].Largura = -5;
    c.InfoTexto = {tfTextCen, std::string(255, 'F'), 72, 1, 1};
    c.CorFundoArea = 0x00ABCDEF;
    auto b = EncodeEditorConfig(c);
    TEditorConfig back;
    EXPECT_EQ(DecodeEditorConfig(b.data(), back), 0);
    EXPECT_EQ(back, c);
}

TEST(EditorConfig, DamagedFieldsFallBackOneByOne)
{
    TEditorConfig c = DefaultEditorConfig();
    c.CorFrente = 0x0000FF;
    auto b = EncodeEditorConfig(c);
    b[12] = 200;       // current tool beyond the tool list
    b[10] = 7;         // show grid neither 0 nor 1
    b[13 + 5 * 2] = 38;  // brush sub-tool beyond the list
    b[68] = tfLine;    // text alignment that is not an alignment
    b[330] = 2;        // italic
    TEditorConfig back;
    EXPECT_EQ(DecodeEditorConfig(b.data(), back), 5);
    const TEditorConfig def = DefaultEditorConfig();
    EXPECT_EQ(back.Ferramenta, def.Ferramenta);
    EXPECT_EQ(back.MostrarGrade, def.MostrarGrade);
    EXPECT_EQ(back.InfoFerramentas[kSlotBrush].SubTipo, tfBrush01);
    EXPECT_EQ(back.InfoFerramentas[kSlotBrush].Largura, 12);
    EXPECT_EQ(back.InfoTexto.SubTipo, tfTextEsq);
    EXPECT_EQ(back.InfoTexto.Italico, 0);
    EXPECT_EQ(back.CorFrente, 0x0000FFu);  // the undamaged fields are kept
}
