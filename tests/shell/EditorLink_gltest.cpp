// The paint editor and the 3D view on a real display (Xvfb): a thumbnail's double click
// opens its texture in the editor, a pencil stroke there changes the aircraft in the view
// at once, the close marks the texture modified, and the main window's Undo brings the
// old picture back. With TINTORA_SHOTS set, the screen is saved there at each step.

#include "OpenTestSupport.h"

#include "editor/ui/AreaMouse.h"
#include "editor/ui/Eg_area.h"
#include "editor/ui/Eg_tela.h"
#include "textures/TextureTable.h"
#include "textures/ui/Cpainelimagens.h"

#include <QAction>
#include <QApplication>
#include <QScreen>

#include <cstdlib>

namespace {

class EditorLinkGlTest : public OpenWindowTest {
protected:
    void Install3d() override { SetVisual3dFactory({}); }
    void TearDown() override
    {
        delete Editor;
        Editor = nullptr;
        OpenWindowTest::TearDown();
    }
    QImage Shown() const { return ShownView(*window); }
    static void Shot(const char* name)
    {
        Spin(200);
        if (const char* dir = std::getenv("TINTORA_SHOTS"))
            QGuiApplication::primaryScreen()->grabWindow(0).save(QString(dir) + "/" + name);
    }
};

TEST_F(EditorLinkGlTest, AStrokeInTheEditorChangesTheViewAndUndoBringsItBack)
{
    window->resize(1000, 700);
    Editor = new TEditor(window.get());
    window->WireEditor(*Editor);
    OpenProp();
    const QImage before = Shown();
    const int red = RedPixels(before);
    ASSERT_GT(red, before.width() * before.height() / 50) << "the aircraft is not in the view";

    // The texture that covers the most of the view: the one the first mesh shows.
    int slot = -1;
    for (const d3dMeshEntry& m : Scene.meshTable)
        if (m.textureSlot >= 0) {
            slot = m.textureSlot;
            break;
        }
    ASSERT_GE(slot, 0);
    TextureThumbnails->Seleciona(TextureThumbnails->PosicaoDaTextura(slot));
    TextureThumbnails->DblClick(nullptr);
    ASSERT_TRUE(EditingTexture);
    ASSERT_TRUE(Editor->isVisible());
    const std::string file = std::filesystem::path(AircraftTextures.Slot(slot)->FileName).filename().string();
    EXPECT_TRUE(Editor->windowTitle().contains(QString::fromStdString(file)));
    Shot("h23-editor-open.png");

    // Black strokes over every row of the 8 x 8 texture.
    Editor->FixaFerramenta(tfPencil);
    const int w = AircraftTextures.Slot(slot)->Width, h = AircraftTextures.Slot(slot)->Height;
    for (int y = 0; y < h; ++y)
        DragAreaMouse(*Editor->EdArea, {QPoint(0, y), QPoint(w, y)});
    const QImage painted = Shown();
    EXPECT_LT(RedPixels(painted), red) << "the view follows the write-back";
    Shot("h23-after-stroke.png");

    const QImage thumb = TextureThumbnails->ItemDaTextura(slot)->bitmap;
    Editor->close();
    EXPECT_FALSE(EditingTexture);
    EXPECT_TRUE(AircraftTextures.Slot(slot)->Modified);
    EXPECT_NE(TextureThumbnails->ItemDaTextura(slot)->bitmap, thumb);
    ASSERT_TRUE(window->Undo->isEnabled());
    Shot("h23-after-close.png");

    window->Undo->trigger();
    EXPECT_EQ(RedPixels(Shown()), red);
    EXPECT_FALSE(window->Undo->isEnabled());
    Shot("h23-after-undo.png");
}

}  // namespace
