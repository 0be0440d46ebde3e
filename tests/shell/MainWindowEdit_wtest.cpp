// The main window's side of editing textures: the hand-over to the paint editor, the
// write-backs into the drawn textures, the close report, and the window's undo of such
// edits, on a variation opened from a simulator folder with the 3D system's stand-in.
#include "EditorWindowTest.h"

#include "model3d/Scene.h"
#include "textures/ui/Cpainelimagens.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>

namespace {

class EditLinkTest : public EditorWindowTest {
protected:
    void SetUp() override
    {
        EditorWindowTest::SetUp();
        ASSERT_GE(files.size(), 3u);
        Visual3dStandIn::Journal().clear();
    }
    // An edit of `slot` with a stroke along `row` (none for -1), closed again.
    void EditOnce(int slot, int row)
    {
        ASSERT_TRUE(window->EditTexture(slot, false));
        if (row >= 0)
            Stroke({1, row}, {6, row});
        Editor->close();
        ASSERT_FALSE(window->TextureEdit().Editing());
    }
};

}  // namespace

TEST_F(EditLinkTest, EditTextureRefusesWhatTheEditorCannotTake)
{
    const int failed = files[2];
    AircraftTextures.Slot(failed)->Failed = true;
    for (int slot : {-1, AircraftTextures.TextureCount(), AircraftTextures.EnvSlot(), failed, 200}) {
        EXPECT_FALSE(window->EditTexture(slot, false)) << slot;
        EXPECT_FALSE(window->TextureEdit().Editing()) << slot;
        EXPECT_FALSE(Editor->isVisible()) << slot;
    }
    AircraftTextures.Slot(failed)->Failed = false;
    ASSERT_TRUE(window->EditTexture(files[0], false));
    // A second edit while one is open does nothing.
    EXPECT_FALSE(window->EditTexture(files[1], false));
    EXPECT_EQ(Editor->windowTitle().count(".bmp", Qt::CaseInsensitive), 1);
    Editor->close();
    EXPECT_EQ(window->TextureEdit().UndoSteps().Count(), 0);
}

TEST_F(EditLinkTest, ADoubleClickEditsTheTextureAndUndoBringsItBack)
{
    const int slot = files[1];
    TextureThumbnails->Seleciona(TextureThumbnails->PosicaoDaTextura(slot));
    window->Tab->setCurrentIndex(0);
    TextureThumbnails->DblClick(nullptr);
    ASSERT_TRUE(window->TextureEdit().Editing());
    EXPECT_EQ(window->Tab->currentIndex(), 1);
    EXPECT_TRUE(Editor->isVisible());
    const std::string file = std::filesystem::path(AircraftTextures.Slot(slot)->FileName).filename().string();
    EXPECT_TRUE(Editor->windowTitle().contains(QString::fromStdString(file))) << Editor->windowTitle().toStdString();
    for (QAction* a : {window->Undo, window->ToolButton12, window->btEdit, window->tbDay, window->tbNight,
                       window->btCreateNewVariation})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();

    const uint32_t before = Pixel(slot, 3, 1);
    const QImage thumbBefore = TextureThumbnails->ItemDaTextura(slot)->bitmap;
    int writeBacks = 0;
    const auto link = Editor->AlteraSuperficie;
    Editor->AlteraSuperficie = [&](uint8_t n, TRect r) {
        writeBacks += n < 254 ? 1 : 0;
        link(n, r);
    };
    Stroke({1, 1}, {5, 1});
    EXPECT_NE(Pixel(slot, 3, 1), before) << "the write-back reached the working surface";
    // Every write-back asks the views for a frame and none draws one at once.
    EXPECT_GE(writeBacks, 1);
    EXPECT_EQ(JournalCount("RequestRender"), writeBacks);
    EXPECT_EQ(JournalCount("RenderAll"), 0);
    EXPECT_FALSE(AircraftTextures.Slot(slot)->Modified);

    Editor->move(40, 50);
    Editor->close();
    EXPECT_FALSE(window->TextureEdit().Editing());
    EXPECT_TRUE(AircraftTextures.Slot(slot)->Modified);
    EXPECT_NE(TextureThumbnails->ItemDaTextura(slot)->bitmap, thumbBefore) << "the thumbnail shows the edit";
    EXPECT_EQ(Config.EditorLeft, Editor->x());
    EXPECT_EQ(Config.EditorWidth, Editor->width());
    EXPECT_EQ(Config.EditorSettings, EditorConfig);
    EXPECT_EQ(window->TextureEdit().UndoSteps().Count(), 1);
    EXPECT_TRUE(window->Undo->isEnabled());
    EXPECT_TRUE(window->ToolButton12->isEnabled());
    EXPECT_TRUE(window->btEdit->isEnabled());

    // Saved since: the undo still reaches the file.
    AircraftTextures.Slot(slot)->Modified = false;
    const QImage thumbEdited = TextureThumbnails->ItemDaTextura(slot)->bitmap;
    messages.answers.push_back(mrYes);
    window->Undo->trigger();
    EXPECT_EQ(Pixel(slot, 3, 1), before);
    EXPECT_TRUE(AircraftTextures.Slot(slot)->Modified);
    EXPECT_NE(TextureThumbnails->ItemDaTextura(slot)->bitmap, thumbEdited);
    EXPECT_EQ(window->TextureEdit().UndoSteps().Count(), 0);
    EXPECT_FALSE(window->Undo->isEnabled());
    EXPECT_FALSE(window->ToolButton12->isEnabled());
}

TEST_F(EditLinkTest, AnEditWithoutChangeLeavesEvenAFullStackAsItWas)
{
    for (int i = 0; i < kUndoSteps; ++i)
        EditOnce(files[size_t(i % 3)], i / 3);
    ASSERT_EQ(window->TextureEdit().UndoSteps().Count(), kUndoSteps);
    const TileSnapshot* oldest = window->TextureEdit().UndoSteps().Entry(0).Surfaces[0].get();
    ASSERT_NE(oldest, nullptr);
    const uint32_t oldestPixel = oldest->Pixel(0, 0);
    AircraftTextures.Slot(files[1])->Modified = false;
    EditOnce(files[1], -1);
    EXPECT_EQ(window->TextureEdit().UndoSteps().Count(), kUndoSteps);
    EXPECT_EQ(window->TextureEdit().UndoSteps().Entry(0).Surfaces[0].get(), oldest);
    EXPECT_EQ(window->TextureEdit().UndoSteps().Entry(0).Surfaces[0]->Pixel(0, 0), oldestPixel);
    EXPECT_FALSE(AircraftTextures.Slot(files[1])->Modified);
    // The eleventh edit with a change drops the oldest.
    EditOnce(files[1], 5);
    EXPECT_EQ(window->TextureEdit().UndoSteps().Count(), kUndoSteps);
    EXPECT_EQ(window->TextureEdit().UndoSteps().Entry(kUndoSteps - 1).Slots[0], files[1]);
}

TEST_F(EditLinkTest, AGroupGoesOutWholeAndOnlyTheChangedTextureIsMarked)
{
    const std::vector<int> group = {files[2], files[0], files[1]};
    for (int s : group) {
        const CImagem* item = TextureThumbnails->ItemDaTextura(s);
        ASSERT_EQ(TextureThumbnails->Agrupa(s, item->width, item->height), 0);
    }
    const int outside = files.size() > 3 ? files[3] : -1;
    if (outside >= 0) {
        // A texture outside the group goes alone.
        ASSERT_TRUE(window->EditTexture(outside, false));
        EXPECT_EQ(Editor->windowTitle().count(".bmp", Qt::CaseInsensitive), 1);
        Editor->close();
        EXPECT_EQ(window->TextureEdit().UndoSteps().Count(), 0);
    }
    const int w = AircraftTextures.Slot(group[0])->Width;
    std::vector<QImage> thumbs;
    for (int s : group) {
        AircraftTextures.Slot(s)->Modified = false;
        thumbs.push_back(TextureThumbnails->ItemDaTextura(s)->bitmap);
    }
    ASSERT_TRUE(window->EditTexture(group[2], false));  // any member opens the group, in group order
    const QString title = Editor->windowTitle();
    EXPECT_EQ(title.count(".bmp", Qt::CaseInsensitive), 3);
    const auto name = [](int s) {
        return QString::fromStdString(std::filesystem::path(AircraftTextures.Slot(s)->FileName).filename().string());
    };
    EXPECT_LT(title.indexOf(name(group[0])), title.indexOf(name(group[1])));
    EXPECT_LT(title.indexOf(name(group[1])), title.indexOf(name(group[2])));
    const uint32_t first = Pixel(group[0], 1, 1), third = Pixel(group[2], 1, 1);
    Stroke({w + 1, 1}, {w + 4, 1});  // inside the second texture
    Editor->close();
    EXPECT_FALSE(AircraftTextures.Slot(group[0])->Modified);
    EXPECT_TRUE(AircraftTextures.Slot(group[1])->Modified);
    EXPECT_FALSE(AircraftTextures.Slot(group[2])->Modified);
    EXPECT_EQ(Pixel(group[0], 1, 1), first);
    EXPECT_EQ(Pixel(group[2], 1, 1), third);
    EXPECT_NE(TextureThumbnails->ItemDaTextura(group[1])->bitmap, thumbs[1]);
    ASSERT_EQ(window->TextureEdit().UndoSteps().Count(), 1);
    const TextureUndoEntry& e = window->TextureEdit().UndoSteps().Entry(0);
    ASSERT_EQ(e.Count, 3);
    EXPECT_EQ((std::vector<int>{e.Slots[0], e.Slots[1], e.Slots[2]}), group);
}

TEST_F(EditLinkTest, UndoWaitsWhileATextureIsOut)
{
    const int slot = files[0];
    EditOnce(files[2], 1);
    const uint32_t before = Pixel(slot, 3, 1);
    EditOnce(slot, 1);
    const uint32_t edited = Pixel(slot, 3, 1);
    ASSERT_NE(edited, before);
    ASSERT_EQ(window->TextureEdit().UndoSteps().Count(), 2);
    ASSERT_TRUE(window->EditTexture(files[1], false));
    window->Undo->trigger();  // the menu item and the button
    window->ToolButton12->trigger();
    QKeyEvent ctrlZ(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
    window->FormKeyDown(ctrlZ);
    EXPECT_EQ(Pixel(slot, 3, 1), edited);
    EXPECT_EQ(window->TextureEdit().UndoSteps().Count(), 2);
    Editor->close();
    // Ctrl+Z undoes one step, once.
    messages.answers.push_back(mrYes);
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Pixel(slot, 3, 1), before);
    EXPECT_EQ(window->TextureEdit().UndoSteps().Count(), 1);
}

TEST_F(EditLinkTest, TheTreesEditTextureTakesThePickedPartsTextureWhenItHasOne)
{
    int textured = -1, plain = -1;
    for (int m = 0; m < Scene.MeshCount(); ++m) {
        const int t = Scene.meshTable[size_t(m)].textureSlot;
        if (t >= 0 && t != files[0] && textured < 0)
            textured = m;
        if (t < 0 && plain < 0)
            plain = m;
    }
    ASSERT_GE(textured, 0);
    Scene.meshTable.push_back(d3dMeshEntry{});  // a part without a texture
    plain = plain >= 0 ? plain : Scene.MeshCount() - 1;
    struct Case {
        int picked;
        int expect;
    };
    for (const Case& c : {Case{textured, Scene.meshTable[size_t(textured)].textureSlot}, Case{plain, files[0]},
                          Case{-1, files[0]}}) {
        SceneDrawSettings.selectedPart = c.picked;
        window->ThumbnailEdit(window->TreeMenu().miEditTexturePart, files[0]);
        ASSERT_TRUE(window->TextureEdit().Editing()) << c.picked;
        const QString expect =
            QString::fromStdString(std::filesystem::path(AircraftTextures.Slot(c.expect)->FileName).filename().string());
        EXPECT_TRUE(Editor->windowTitle().contains(expect)) << c.picked;
        Editor->close();
    }
    Scene.meshTable.pop_back();
    SceneDrawSettings.selectedPart = -1;
}

// One key over the main window would take back a whole session, saved paint included:
// it asks first, and No leaves the paint, the stack and the file as they were.
TEST_F(EditLinkTest, UndoAsksBeforeItTakesBackASessionAndNoKeepsThePaint)
{
    const int slot = files[0];
    const uint32_t before = Pixel(slot, 3, 1);
    EditOnce(slot, 1);
    const uint32_t painted = Pixel(slot, 3, 1);
    ASSERT_NE(painted, before);
    messages.answers.push_back(mrYes);  // the save's own question
    window->Save->trigger();
    ASSERT_FALSE(AircraftTextures.Slot(slot)->Modified);

    window->activateWindow();
    window->AExplorer->setFocus();
    messages.boxes.clear();
    messages.answers.push_back(mrNo);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(), Qt::Key_Z,
                    Qt::ControlModifier);
    ASSERT_EQ(messages.boxes.size(), 1u);
    const MessageRequest& asked = messages.boxes[0].request;
    EXPECT_EQ(asked.buttons, unsigned(mbYes | mbNo));
    EXPECT_NE(asked.text.find("1 texture back"), std::string::npos) << asked.text;
    EXPECT_NE(asked.text.find("lost"), std::string::npos) << asked.text;
    EXPECT_EQ(Pixel(slot, 3, 1), painted);
    EXPECT_FALSE(AircraftTextures.Slot(slot)->Modified);
    EXPECT_EQ(window->TextureEdit().UndoSteps().Count(), 1);
    EXPECT_TRUE(window->Undo->isEnabled());

    // The paint is still what the next open reads.
    window->MainClose->trigger();
    ASSERT_FALSE(AircraftOpen);
    window->TreeMenu().miReloadAircraft->trigger();
    ASSERT_TRUE(AircraftOpen);
    EXPECT_EQ(Pixel(slot, 3, 1), painted);
}

// A group's question counts every texture that goes back.
TEST_F(EditLinkTest, UndoOfAGroupNamesHowManyTexturesGoBack)
{
    const std::vector<int> group = {files[0], files[1]};
    for (int s : group) {
        const CImagem* item = TextureThumbnails->ItemDaTextura(s);
        ASSERT_EQ(TextureThumbnails->Agrupa(s, item->width, item->height), 0);
    }
    const uint32_t before = Pixel(group[0], 2, 1);
    EditOnce(group[0], 1);
    ASSERT_NE(Pixel(group[0], 2, 1), before);
    messages.boxes.clear();
    messages.answers.push_back(mrYes);
    window->Undo->trigger();
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_NE(messages.boxes[0].request.text.find("2 textures back"), std::string::npos)
        << messages.boxes[0].request.text;
    EXPECT_EQ(Pixel(group[0], 2, 1), before);
    EXPECT_EQ(window->TextureEdit().UndoSteps().Count(), 0);
}

TEST_F(EditLinkTest, UndoRestoresTranslucencyAndTheMeshesFollow)
{
    const int slot = files[0];
    ASSERT_FALSE(AircraftTextures.Slot(slot)->HasAlpha);
    EditOnce(slot, 1);
    // After the edit the texture counts as translucent (as a later alpha edit leaves it).
    AircraftTextures.Slot(slot)->HasAlpha = true;
    messages.answers.push_back(mrYes);
    window->UndoClick();
    EXPECT_FALSE(AircraftTextures.Slot(slot)->HasAlpha);
    EXPECT_FALSE(Scene.textures[size_t(slot)].hasAlpha);
    for (const d3dMeshEntry& m : Scene.meshTable) {
        if (m.textureSlot == slot) {
            EXPECT_FALSE(m.transparent) << m.name;
        }
    }
    // The drawing order is sorted again: opaque meshes first within a layer.
    for (size_t i = 1; i < Scene.drawOrder.size(); ++i)
        EXPECT_LE(CompareMeshes(Scene, Scene.drawOrder[i - 1], Scene.drawOrder[i]), 0);
}

TEST_F(EditLinkTest, ClosingTheAircraftEndsTheEditAndEmptiesTheStack)
{
    EditOnce(files[0], 1);
    ASSERT_TRUE(window->EditTexture(files[1], false));
    messages.answers.push_back(mrNo);  // do not save
    window->CloseAircraft();
    EXPECT_FALSE(AircraftOpen);
    EXPECT_FALSE(window->TextureEdit().Editing());
    EXPECT_FALSE(Editor->isVisible());
    EXPECT_EQ(window->TextureEdit().UndoSteps().Count(), 0);
    EXPECT_FALSE(window->Undo->isEnabled());
}
