// The main window's undo of an editing session: its question says what the undo will
// do, and a session whose paint was saved from the main window can still be undone.
#include "EditorWindowTest.h"

#include "textures/ui/Cpainelimagens.h"

#include <QAction>

namespace {

class UndoQuestionTest : public EditorWindowTest {
protected:
    void SetUp() override
    {
        EditorWindowTest::SetUp();
        ASSERT_GE(files.size(), 3u);
    }
    // The Undo button pressed and the question answered; its text.
    std::string Undo(int answer)
    {
        messages.boxes.clear();
        messages.answers.push_back(answer);
        window->ToolButton12->trigger();
        return messages.boxes.empty() ? std::string() : messages.boxes.back().request.text;
    }
    static std::string Question(const char* count, bool savedSince)
    {
        return std::string("Undo puts ") + count + " back as it was before the last editing session.\n"
               "All the paint of that session is lost" + (savedSince ? ", also what was saved since." : ".") +
               "\nDo you want to undo it?";
    }
};

}  // namespace

TEST_F(UndoQuestionTest, TheQuestionSaysWhatWasSavedSinceOnlyWhenItWas)
{
    const int slot = files[0];
    const uint32_t before = Pixel(slot, 3, 1);
    ASSERT_TRUE(window->EditTexture(slot, false));
    Stroke({1, 1}, {6, 1});
    Editor->close();
    ASSERT_TRUE(window->ToolButton12->isEnabled());
    EXPECT_EQ(Undo(mrNo), Question("1 texture", false));
    EXPECT_NE(Pixel(slot, 3, 1), before);

    // Saved from the main window: the undo throws the saved paint away, and says so.
    messages.answers.push_back(mrYes);  // the save's own question
    ASSERT_TRUE(window->SaveClick());
    ASSERT_FALSE(AircraftTextures.Slot(slot)->Modified);
    EXPECT_EQ(Undo(mrYes), Question("1 texture", true));
    EXPECT_EQ(Pixel(slot, 3, 1), before);
    EXPECT_TRUE(AircraftTextures.Slot(slot)->Modified) << "the file no longer holds what the view shows";
    EXPECT_FALSE(window->ToolButton12->isEnabled());
}

TEST_F(UndoQuestionTest, ASessionSavedFromTheMainWindowWithNoPaintAfterCanBeUndone)
{
    const int slot = files[1];
    const uint32_t before = Pixel(slot, 3, 2);
    ASSERT_TRUE(window->EditTexture(slot, false));
    Stroke({1, 2}, {6, 2});
    messages.answers.push_back(mrYes);  // the save's own question
    ASSERT_TRUE(window->SaveClick());
    Editor->close();
    EXPECT_FALSE(AircraftTextures.Slot(slot)->Modified) << "the file holds the paint";
    ASSERT_EQ(window->TextureEdit().UndoSteps().Count(), 1);
    EXPECT_TRUE(window->Undo->isEnabled());
    EXPECT_TRUE(window->ToolButton12->isEnabled());
    EXPECT_EQ(Undo(mrYes), Question("1 texture", true));
    EXPECT_EQ(Pixel(slot, 3, 2), before);
    EXPECT_TRUE(AircraftTextures.Slot(slot)->Modified);

    // A session with no paint at all still leaves no step.
    ASSERT_TRUE(window->EditTexture(slot, false));
    Editor->close();
    EXPECT_EQ(window->TextureEdit().UndoSteps().Count(), 0);
    EXPECT_FALSE(window->ToolButton12->isEnabled());
}

// A texture of the group that the session did not change, and whose file holds it, is
// no paint saved since.
TEST_F(UndoQuestionTest, AnUnchangedTextureOfTheGroupIsNoPaintSavedSince)
{
    const std::vector<int> group = {files[0], files[1]};
    for (int s : group) {
        const CImagem* item = TextureThumbnails->ItemDaTextura(s);
        ASSERT_EQ(TextureThumbnails->Agrupa(s, item->width, item->height), 0);
        AircraftTextures.Slot(s)->Modified = false;
    }
    const int w = AircraftTextures.Slot(group[0])->Width;
    ASSERT_TRUE(window->EditTexture(group[0], false));
    Stroke({w + 1, 1}, {w + 4, 1});  // inside the second texture only
    Editor->close();
    ASSERT_FALSE(AircraftTextures.Slot(group[0])->Modified);
    ASSERT_TRUE(AircraftTextures.Slot(group[1])->Modified);
    ASSERT_EQ(window->TextureEdit().UndoSteps().Count(), 1);
    EXPECT_EQ(Undo(mrNo), "Undo puts 2 textures back as they were before the last editing session.\n"
                          "All the paint of that session is lost.\nDo you want to undo it?");
}
