// Template files in the editor: version 100 through the simulator's palette, and the File
// menu's two commands from a selection on one texture to a floating selection on another.
#include "AreaMouse.h"
#include "FakeTextureHost.h"
#include "editor/engine/EditorEngine.h"
#include "editor/engine/Eg_templ.h"
#include "editor/ui/Eg_area.h"
#include "platform/ByteIO.h"
#include "support/MessageRecorder.h"
#include "support/TempDir.h"
#include "textures/Eg_comv.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Version 100 indices are the simulator's texture colours; the template loads opaque.
TEST(TemplateSimulador, Version100ReadsThroughTheSimulatorPalette)
{
    TEdComVersao comv;
    ByteWriter b;
    b.bytes("100LVTTEMPLATE ", 15);
    b.i32(22), b.i32(11), b.i32(2);
    const uint8_t indices[20] = {0, 1, 10, 15, 18, 21, 24, 28, 127, 128, 255, 3, 4, 5, 6, 7, 8, 9, 100, 126};
    b.bytes(indices, sizeof indices);
    b.i32(48);
    for (int32_t v : {32, 1, 1, 16, 0, 0, 10, 2, 0, 0, 10, 2})
        b.i32(v);
    TEdTemplate t;
    t.Paleta = PaletaTemplate(comv.WindowsPalette);
    Plane32 cor;
    Plane8 alfa;
    Region r;
    ASSERT_EQ(t.LerDe(b.buffer(), cor, alfa, r), 0) << t.Motivo;
    ASSERT_EQ(cor.Width(), 10);
    ASSERT_EQ(cor.Height(), 2);
    for (int i = 0; i < 20; ++i) {
        const int32_t x = i % 10, y = i / 10;
        const uint8_t k = indices[i];
        const uint32_t esperado =
            k < 128 ? uint32_t(comv.WindowsPalette[k].red) << 16 | uint32_t(comv.WindowsPalette[k].green) << 8 |
                          comv.WindowsPalette[k].blue
                    : 0u;
        EXPECT_EQ(cor.Row(y)[x], esperado) << int(k);
        EXPECT_EQ(alfa.Row(y)[x], 255);
    }
    EXPECT_EQ(*r, QRegion(0, 0, 10, 2));
}

// The texture pixel (x, y) of a host surface w wide: blue, green, red, alpha.
uint32_t Pixel(const std::vector<uint8_t>& s, int32_t w, int32_t x, int32_t y)
{
    const uint8_t* p = &s[(size_t(y) * size_t(w) + size_t(x)) * 4];
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

TEST(TemplateEditor, ASelectionSavedOnOneTextureFloatsOnAnotherWithItsStretchHandles)
{
    TempDir dir;
    MessageRecorder mensagens;
    TEditorConfig config = DefaultEditorConfig();
    FakeTextureHost host;
    const TNomesTextura names{{"wing.bmp"}};
    const std::filesystem::path arquivo = dir / "decal.lvt";
    std::optional<std::filesystem::path> resposta;
    {
        const TIndicesTextura numbers{{4}};
        auto editor = host.OpenOne(config, 4, 64, names, numbers);
        editor->SaveTemplate = [&] { return resposta; };
        TCanvasScrollBox& area = *editor->EdArea;
        editor->FixaFerramenta(tfSelec);
        DragAreaMouse(area, {{10, 5}, {20, 10}, {30, 15}});
        ASSERT_EQ(area.RetanguloSelecao(), (TRect{10, 5, 30, 15}));
        emit editor->MnFile->aboutToShow();
        EXPECT_TRUE(editor->MnSaveTemplate->isEnabled());
        EXPECT_FALSE(editor->MnLoadTemplate->isEnabled());
        // Cancelled: no file. A folder that is not there: its code, the old file kept.
        editor->MnSaveTemplate->trigger();
        resposta = dir / "no" / "t.lvt";
        editor->MnSaveTemplate->trigger();
        ASSERT_EQ(mensagens.boxes.size(), 1u);
        EXPECT_EQ(mensagens.boxes[0].request.text, "Error saving template: 3");
        EXPECT_EQ(mensagens.boxes[0].request.icon, MsgIcon::Error);
        resposta = arquivo;
        editor->MnSaveTemplate->trigger();
        EXPECT_EQ(mensagens.boxes.size(), 1u);
        // 20 x 10 pixels in colour and alpha, one rectangle.
        EXPECT_EQ(std::filesystem::file_size(arquivo), 15u + 12 + 800 + 12 + 200 + 4 + 48);
        editor->close();
    }

    // Another texture, twice as wide: the template floats where it was cut.
    const TIndicesTextura numbers{{7}};
    auto editor = host.OpenOne(config, 7, 128, names, numbers);
    editor->OpenTemplate = [&] { return resposta; };
    TCanvasScrollBox& area = *editor->EdArea;
    const TGerenciaBitmaps& b = editor->Motor()->EdBmp;
    const std::vector<uint8_t> antes = host.surfaces[7];
    const Plane32 desenho = b.BmpDesenho;
    const int32_t passos = editor->Motor()->EdUndo.Atual();
    emit editor->MnFile->aboutToShow();
    EXPECT_TRUE(editor->MnLoadTemplate->isEnabled());
    resposta = dir / "none.lvt";
    editor->MnLoadTemplate->trigger();
    ASSERT_EQ(mensagens.boxes.size(), 2u);
    EXPECT_EQ(mensagens.boxes[1].request.text,
              "Error loading template: cannot open \"" + resposta->string() + "\": No such file or directory.");
    EXPECT_FALSE(area.HasSelection());
    EXPECT_EQ(editor->Motor()->EdUndo.Atual(), passos);

    editor->BtSelec02->setChecked(true);
    resposta = arquivo;
    editor->MnLoadTemplate->trigger();
    EXPECT_EQ(mensagens.boxes.size(), 2u);
    ASSERT_TRUE(area.HasSelection());
    EXPECT_EQ(area.RetanguloSelecao(), (TRect{10, 5, 30, 15}));
    EXPECT_EQ(area.Ferramenta(), tfSelec);
    EXPECT_EQ(area.SubTipoSelec(), 1);
    EXPECT_TRUE(editor->BtSelec01->isChecked());
    EXPECT_TRUE(editor->Motor()->EdSelecao.MIcones);
    EXPECT_EQ(editor->Motor()->EdSelecao.TipoIcone, tiEsticar);
    EXPECT_EQ(editor->Motor()->EdUndo.Atual(), passos + 1);
    emit editor->MnFile->aboutToShow();
    EXPECT_TRUE(editor->MnSaveTemplate->isEnabled());
    EXPECT_FALSE(editor->MnLoadTemplate->isEnabled());
    // The drawing is not changed; the texture shows texture 4's pixels in the box.
    EXPECT_TRUE(b.BmpDesenho == desenho);
    EXPECT_EQ(Pixel(host.surfaces[7], 128, 10, 5), Pixel(host.surfaces[4], 64, 10, 5));
    EXPECT_EQ(Pixel(host.surfaces[7], 128, 29, 14), Pixel(host.surfaces[4], 64, 29, 14));
    EXPECT_EQ(Pixel(host.surfaces[7], 128, 30, 14), Pixel(antes, 128, 30, 14));

    // The bottom-right handle stretches the template to twice its width.
    DragAreaMouse(area, {{30, 15}, {50, 15}, {50, 15}});
    EXPECT_EQ(area.RetanguloSelecao(), (TRect{10, 5, 50, 15}));
    EXPECT_EQ(Pixel(host.surfaces[7], 128, 48, 5), Pixel(host.surfaces[4], 64, 29, 5));

    // Undo back to before the stretch, and before the load; redo brings it again.
    editor->MnUndo->trigger();
    EXPECT_EQ(area.RetanguloSelecao(), (TRect{10, 5, 30, 15}));
    editor->MnUndo->trigger();
    EXPECT_FALSE(area.HasSelection());
    EXPECT_EQ(host.surfaces[7], antes);
    editor->MnRedo->trigger();
    EXPECT_EQ(area.RetanguloSelecao(), (TRect{10, 5, 30, 15}));
    EXPECT_EQ(Pixel(host.surfaces[7], 128, 10, 5), Pixel(host.surfaces[4], 64, 10, 5));
    editor->close();
}

}  // namespace
