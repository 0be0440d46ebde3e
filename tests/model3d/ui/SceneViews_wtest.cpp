// Closing an aircraft: the question, the answers that keep it open, what a close
// releases; the message after an open with nothing to draw.
#include "model3d/ui/SceneViews.h"
#include "model3d/ui/Visual3dStandIn.h"

#include "support/MessageRecorder.h"
#include "textures/TextureTable.h"

#include <gtest/gtest.h>

namespace {

// Counts RemoveModel calls and keeps each visual handed to AddVisual, so tests can check what a
// close removed and what an open added.
struct Views : Visual3dStandIn {
    int removed = 0;
    std::vector<std::shared_ptr<render3d::UserVisual>> added;
    void RemoveModel() override { ++removed; }
    void AddVisual(const std::shared_ptr<render3d::UserVisual>& v) override { added.push_back(v); }
};

// Sets up an aircraft that is open, with selection 2 and modified textures. Each hook appends its
// name to calls, so the order in which UnloadAircraft runs its steps can be checked.
struct Open {
    SceneData scene;
    TextureTable table;
    Views views;
    bool aircraftOpen = true;
    int32_t selected = 2;
    std::vector<std::string> calls;
    bool modified = true;
    bool saveResult = true;
    UnloadHooks hooks;

    Open()
    {
        // One mesh carrying a visual, so AddModelToViews has exactly one visual to hand on.
        scene.meshTable.emplace_back().userVisual = std::make_shared<render3d::UserVisual>(nullptr);
        scene.drawOrder = {0};
        CurrentDoc = std::make_unique<CPelmarDoc>();
        hooks.reloadOutsideEditorBitmap = [this] { calls.push_back("reload"); };
        hooks.texturesModified = [this] { return modified; };
        hooks.save = [this] { calls.push_back("save"); return saveResult; };
        hooks.closeEditor = [this] { calls.push_back("editor"); };
        hooks.deleteThumbnails = [this] { calls.push_back("thumbnails"); };
        hooks.clearUndo = [this] { calls.push_back("undo"); };
    }
    bool Close() { return UnloadAircraft(scene, table, &views, aircraftOpen, selected, hooks); }
    // True only when nothing was released: the mesh, the document, the open flag and the selection
    // are all unchanged, and RemoveModel was never called.
    bool Kept() const { return scene.MeshCount() == 1 && CurrentDoc && aircraftOpen && selected == 2 && !views.removed; }
};

}  // namespace

TEST(UnloadAircraft, CancelADeclinedOrFailedSaveKeepEverything)
{
    struct Case {
        int answer;
        bool saveResult;
        std::vector<std::string> calls;
    };
    // Only reload runs before the question. A failed save stops the close right after save, and
    // the editor, thumbnails and undo hooks never run.
    const Case cases[] = {
        {mrCancel, true, {"reload"}},
        {mrYes, false, {"reload", "save"}},  // declined at the save's own question, or failed
    };
    for (const Case& c : cases) {
        MessageRecorder rec;
        rec.answers = {c.answer};
        Open o;
        o.saveResult = c.saveResult;
        EXPECT_FALSE(o.Close());
        EXPECT_TRUE(o.Kept());
        EXPECT_EQ(o.calls, c.calls);
        ASSERT_EQ(rec.boxes.size(), 1u);
        EXPECT_EQ(rec.boxes[0].request.text, "The aircraft was modified!\nWould you like to save the changes?");
        EXPECT_EQ(rec.boxes[0].request.buttons, unsigned(mbYes | mbNo | mbCancel));
    }
}

TEST(UnloadAircraft, YesThatSavesNoAndUnmodifiedClose)
{
    // The answer -1 stands for the unmodified case, in which no question is shown.
    for (int answer : {int(mrYes), int(mrNo), -1}) {
        MessageRecorder rec;
        Open o;
        if (answer < 0)
            o.modified = false;
        else
            rec.answers = {answer};
        EXPECT_TRUE(o.Close());
        EXPECT_EQ(o.scene.MeshCount(), 0);
        EXPECT_FALSE(CurrentDoc);
        EXPECT_FALSE(o.aircraftOpen);
        EXPECT_EQ(o.selected, -1);
        EXPECT_EQ(o.views.removed, 1);
        // A full close runs reload, then save only after Yes, then editor, thumbnails and undo, in
        // that order.
        std::vector<std::string> expected = {"reload", "editor", "thumbnails", "undo"};
        if (answer == mrYes)
            expected.insert(expected.begin() + 1, "save");
        EXPECT_EQ(o.calls, expected);
        // The question box appears only when texturesModified reports a change.
        EXPECT_EQ(rec.boxes.size(), answer < 0 ? 0u : 1u);
    }
}

TEST(SceneViews, FailedOpenReleasesAndTellsTheUser)
{
    MessageRecorder rec;
    Open o;
    // AddModelToViews hands the scene's one mesh visual to the views.
    AddModelToViews(o.scene, o.views);
    EXPECT_EQ(o.views.added.size(), 1u);
    // ReportSceneFailure releases both the scene's meshes and the current document before showing
    // its single message.
    ReportSceneFailure(o.scene, o.table);
    EXPECT_EQ(o.scene.MeshCount(), 0);
    EXPECT_FALSE(CurrentDoc);
    EXPECT_EQ(rec.Count("Tintora cannot read or display this aircraft!"), 1);
}
