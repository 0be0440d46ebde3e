// The link with the paint editor without widgets: which slots are out, the two-step
// close, the undo step that a change leaves, the signal the window's commands follow,
// and a failed allocation at every point of a hand-over.
#include "shell/core/TextureEditLink.h"

#include "FailingAllocations.h"
#include "platform/Memory.h"
#include "textures/FileTextureTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct LinkTest : ::testing::Test {
    LinkTest()
    {
        signalled.reserve(16);  // the observer allocates nothing while allocations fail
        QObject::connect(&link, &TextureEditLink::EditingChanged, [this](bool on) { signalled.push_back(on); });
    }
    void Paint(int slot, uint32_t v)
    {
        Surface& s = *files.table.Slot(slot)->SystemSurface;
        std::fill(s.pixels32(), s.pixels32() + 64, v);
    }
    uint32_t Pixel(int slot) { return files.table.Slot(slot)->SystemSurface->pixels32()[0]; }

    FileTextureTable files{3, 0xFF000000u, "T%d.BMP"};
    TextureEditLink link;
    std::vector<bool> signalled;
};

}  // namespace

TEST_F(LinkTest, AnEditHoldsItsSlotsUntilItsCloseAndAChangeLeavesOneUndoStep)
{
    ASSERT_TRUE(link.Begin(&files.table, {2, 0}));
    EXPECT_TRUE(link.Editing());
    EXPECT_TRUE(link.Holds(2));
    EXPECT_TRUE(link.Holds(0));
    EXPECT_FALSE(link.Holds(1));
    EXPECT_EQ(link.Slots(), (std::vector<int>{2, 0}));
    EXPECT_EQ(signalled, std::vector<bool>{true});
    // One edit at a time: a second hand-over is refused and changes nothing.
    EXPECT_FALSE(link.Begin(&files.table, {1}));
    EXPECT_EQ(link.Slots(), (std::vector<int>{2, 0}));

    // The close: no longer editing, the slots still readable, a second close finds
    // nothing, and the window is told only once the close is done.
    ASSERT_TRUE(link.BeginClose());
    EXPECT_FALSE(link.Editing());
    EXPECT_FALSE(link.Holds(2));
    EXPECT_EQ(link.Slots(), (std::vector<int>{2, 0}));
    EXPECT_FALSE(link.BeginClose());
    EXPECT_FALSE(link.Begin(&files.table, {1})) << "no hand-over while the close runs";
    EXPECT_EQ(signalled, std::vector<bool>{true});
    Paint(2, 0xFF123456u);
    link.EndClose(true);
    EXPECT_EQ(link.state(), TextureEditLink::State::Idle);
    EXPECT_TRUE(link.Slots().empty());
    EXPECT_EQ(signalled, (std::vector<bool>{true, false}));
    ASSERT_EQ(link.UndoSteps().Count(), 1);

    // An edit without a change leaves the undo as it was; a close with no edit does nothing.
    ASSERT_TRUE(link.Begin(&files.table, {1}));
    ASSERT_TRUE(link.BeginClose());
    link.EndClose(false);
    EXPECT_EQ(link.UndoSteps().Count(), 1);
    link.EndClose(true);
    EXPECT_EQ(link.UndoSteps().Count(), 1);
    EXPECT_EQ(signalled, (std::vector<bool>{true, false, true, false}));

    // The step puts back the pixels the first edit found.
    EXPECT_EQ(link.UndoSteps().Pop(files.table), (std::vector<int>{2, 0}));
    EXPECT_EQ(Pixel(2), 0xFF000002u);
}

TEST_F(LinkTest, ClearingTheUndoDuringAnEditDropsItsCopies)
{
    ASSERT_TRUE(link.Begin(&files.table, {0}));
    ASSERT_TRUE(link.Copies().has_value());
    link.ClearUndo();
    EXPECT_FALSE(link.Copies().has_value());
    EXPECT_TRUE(link.Editing()) << "the edit itself stays open";
    ASSERT_TRUE(link.BeginClose());
    link.EndClose(true);
    EXPECT_TRUE(link.UndoSteps().Empty());
}

TEST_F(LinkTest, ANoEditorHandOverHoldsNoCopies)
{
    ASSERT_TRUE(link.Begin(nullptr, {}));
    EXPECT_TRUE(link.Editing());
    EXPECT_FALSE(link.Copies().has_value());
    ASSERT_TRUE(link.BeginClose());
    link.EndClose(true);
    EXPECT_TRUE(link.UndoSteps().Empty());
}

TEST_F(LinkTest, AFailedAllocationAnywhereInAHandOverLeavesTheLinkWhole)
{
    // A step held before, which a failed hand-over must keep.
    ASSERT_TRUE(link.Begin(&files.table, {1}));
    ASSERT_TRUE(link.BeginClose());
    link.EndClose(true);
    signalled.clear();

    const std::vector<int> group{0, 2};
    bool reachedEnd = false;
    for (int at = 1; at < 200 && !reachedEnd; ++at) {
        SCOPED_TRACE(at);
        Paint(0, 0xFF000000u);
        Paint(2, 0xFF000002u);
        Result r;
        bool reached = false;
        {
            FailAt fail(at);
            r = link.Begin(&files.table, group);
            reached = fail.Reached();
        }
        reachedEnd = !reached;
        if (!r) {
            EXPECT_TRUE(IsNotEnoughMemory(r.error)) << r.error;
            EXPECT_EQ(link.state(), TextureEditLink::State::Idle);
            EXPECT_TRUE(link.Slots().empty());
            EXPECT_FALSE(link.Copies().has_value());
            EXPECT_TRUE(signalled.empty()) << "a failed hand-over tells the window nothing";
            EXPECT_EQ(link.UndoSteps().Count(), 1);
            continue;
        }
        // Taken, perhaps with a copy that could not be made: the edit is whole, and its
        // step restores every copy it has.
        EXPECT_EQ(link.Slots(), (std::vector<int>{0, 2}));
        EXPECT_EQ(signalled, std::vector<bool>{true});
        Paint(0, 0xFFABCDEFu);
        Paint(2, 0xFFABCDEFu);
        ASSERT_TRUE(link.BeginClose());
        link.EndClose(true);
        ASSERT_EQ(link.UndoSteps().Count(), 2);
        const TextureUndoEntry& step = link.UndoSteps().Entry(1);
        const bool copied0 = step.Surfaces[0] != nullptr, copied2 = step.Surfaces[1] != nullptr;
        EXPECT_EQ(step.Count, 2);
        (void)link.UndoSteps().Pop(files.table);  // the restored slots are checked by pixel
        EXPECT_EQ(Pixel(0), copied0 ? 0xFF000000u : 0xFFABCDEFu);
        EXPECT_EQ(Pixel(2), copied2 ? 0xFF000002u : 0xFFABCDEFu);
        EXPECT_EQ(link.UndoSteps().Count(), 1);
        signalled.clear();
    }
    EXPECT_TRUE(reachedEnd) << "the hand-over never ran without a failure";
}

// The commands an open edit forbids: each shows its own condition while no texture is
// out, is off from the hand-over until the close is done (conditions that change
// meanwhile wait for it), and a hand-over that fails changes none of them.
TEST_F(LinkTest, TheCommandsAnEditForbidsFollowItsSignal)
{
    QObject undo, create, menu, other;
    bool state[3] = {false, false, false};
    int applied = 0;
    auto to = [&](int i) {
        return [&state, &applied, i](bool on) {
            state[i] = on;
            ++applied;
        };
    };
    link.Forbid(&undo, to(0), false);
    link.Forbid(&create, to(1), true);
    link.Forbid(&menu, to(2), true);
    auto states = [&] { return std::vector<bool>{state[0], state[1], state[2]}; };
    EXPECT_EQ(states(), (std::vector<bool>{false, true, true})) << "given their state at once";
    EXPECT_TRUE(link.Enabled(&other)) << "a command the link was not given";

    ASSERT_TRUE(link.Begin(&files.table, {0}));
    EXPECT_EQ(states(), (std::vector<bool>{false, false, false}));
    link.SetCondition(&undo, true);
    link.SetCondition(&create, true);
    EXPECT_EQ(states(), (std::vector<bool>{false, false, false})) << "no command comes back during the edit";
    EXPECT_FALSE(link.Enabled(&undo));
    EXPECT_FALSE(link.Begin(&files.table, {1}));
    ASSERT_TRUE(link.BeginClose());
    link.SetCondition(&menu, true);
    EXPECT_EQ(states(), (std::vector<bool>{false, false, false})) << "nor while the close runs";
    link.SetCondition(&create, false);
    link.EndClose(true);
    EXPECT_EQ(states(), (std::vector<bool>{true, false, true})) << "each with its latest condition";
    EXPECT_TRUE(link.Enabled(&undo));
    EXPECT_FALSE(link.Enabled(&create));

    // Given again, a command takes its new condition and is not listed twice.
    link.Forbid(&create, to(1), true);
    EXPECT_TRUE(state[1]);
    applied = 0;
    ASSERT_TRUE(link.Begin(nullptr, {}));
    EXPECT_EQ(applied, 3);

    // A hand-over that fails for want of memory leaves every command as it was.
    ASSERT_TRUE(link.BeginClose());
    link.EndClose(false);
    const std::vector<int> group{0, 2};
    bool reachedEnd = false;
    for (int at = 1; at < 200 && !reachedEnd; ++at) {
        SCOPED_TRACE(at);
        signalled.clear();
        Result r;
        {
            FailAt fail(at);
            r = link.Begin(&files.table, group);
            reachedEnd = !fail.Reached();
        }
        EXPECT_EQ(states(), r ? (std::vector<bool>{false, false, false}) : (std::vector<bool>{true, true, true}));
        if (r) {
            ASSERT_TRUE(link.BeginClose());
            link.EndClose(false);
        }
    }
    EXPECT_TRUE(reachedEnd);
}
