// The save and autosave flow without widgets, on a clock of the test's own: the saving
// flag, each save command's plan (what it refuses, asks and writes) and what its writes
// come to, the autosave's decision and order, the wait for the editor's press, and a
// failed allocation at every point of that wait.
#include "shell/core/SaveFlow.h"

#include "FailingAllocations.h"
#include "platform/Memory.h"
#include "shell/core/TextureEditLink.h"
#include "textures/FileTextureTable.h"
#include "textures/TextureSave.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Calls handed to the clock run when the test advances it.
struct TestClock {
    std::vector<std::pair<int, std::function<void()>>> pending;
    SaveFlow::Clock Clock()
    {
        return [this](int ms, std::function<void()> later) { pending.emplace_back(ms, std::move(later)); };
    }
    void Advance()
    {
        auto due = std::move(pending);
        pending.clear();
        for (auto& [ms, f] : due)
            f();
    }
};

}  // namespace

TEST(SaveFlow, TheSavingFlagNestsAndTheAutosaveIntervalIsBounded)
{
    SaveFlow flow;
    EXPECT_FALSE(flow.Saving());
    {
        SaveFlow::Scope a(flow);
        {
            SaveFlow::Scope b(flow);
            EXPECT_TRUE(flow.Saving());
        }
        EXPECT_TRUE(flow.Saving()) << "the outer save is still under way";
    }
    EXPECT_FALSE(flow.Saving());
    const std::pair<int, int> intervals[] = {{-3, 0}, {0, 0}, {1, 60000}, {5, 300000}, {60, 3600000}, {61, 3600000},
                                             {40000, 3600000}};
    for (const auto& [minutes, ms] : intervals)
        EXPECT_EQ(SaveFlow::AutoSaveInterval(minutes), ms) << minutes;
}

TEST(SaveFlow, AnAutosaveReloadsThenSavesOnlyWithAnAircraftAndNeverInsideItself)
{
    SaveFlow flow;
    std::vector<std::string> steps;
    bool changed = true;
    flow.EditorTexturesChanged = [&] { return changed; };
    auto reload = [&] { steps.push_back("reload"); };
    auto save = [&](bool all) {
        steps.push_back(all ? "save all" : "save modified");
        // A tick from inside the save's own message runs nothing.
        flow.AutoSaveTick(true, reload, [&](bool) {
            steps.push_back("inner save");
            return true;
        });
        return true;
    };
    flow.AutoSaveTick(false, reload, save);
    EXPECT_TRUE(steps.empty()) << "no aircraft, no autosave";
    flow.AutoSaveTick(true, reload, save);
    EXPECT_EQ(steps, (std::vector<std::string>{"reload", "save all"}));
    changed = false;
    steps.clear();
    flow.AutoSaveTick(true, reload, save);
    EXPECT_EQ(steps, (std::vector<std::string>{"reload", "save modified"}));
}

TEST(SaveFlow, WhileTheEditorIsBusyAStepWaitsOncePerKindAndRunsAfterTheRelease)
{
    TestClock clock;
    SaveFlow flow(clock.Clock());
    bool busy = true;
    flow.EditorBusy = [&] { return busy; };
    int autosaves = 0, reloads = 0;
    ASSERT_TRUE(flow.WhenEditorIdle(SaveFlow::Wait::AutoSave, [&] { ++autosaves; }));
    ASSERT_TRUE(flow.WhenEditorIdle(SaveFlow::Wait::AutoSave, [&] { ++autosaves; }));
    ASSERT_TRUE(flow.WhenEditorIdle(SaveFlow::Wait::Reload, [&] { ++reloads; }));
    EXPECT_EQ(autosaves + reloads, 0) << "nothing runs during the press";
    ASSERT_EQ(clock.pending.size(), 2u) << "one wait of each kind";
    EXPECT_EQ(clock.pending[0].first, SaveFlow::kEditorWaitMilliseconds);
    EXPECT_TRUE(flow.Waiting(SaveFlow::Wait::AutoSave));
    clock.Advance();  // still pressed: looked at again later
    EXPECT_EQ(autosaves + reloads, 0);
    ASSERT_EQ(clock.pending.size(), 2u);
    busy = false;
    clock.Advance();
    EXPECT_EQ(autosaves, 1);
    EXPECT_EQ(reloads, 1);
    EXPECT_FALSE(flow.Waiting(SaveFlow::Wait::AutoSave));
    EXPECT_FALSE(flow.Waiting(SaveFlow::Wait::Reload));
    EXPECT_TRUE(clock.pending.empty());
    ASSERT_TRUE(flow.WhenEditorIdle(SaveFlow::Wait::AutoSave, [&] { ++autosaves; }));
    EXPECT_EQ(autosaves, 2) << "an idle editor: at once";
}

TEST(SaveFlow, AFailedAllocationAnywhereInTheWaitLeavesNoWaitBehind)
{
    TestClock clock;
    clock.pending.reserve(8);
    SaveFlow flow(clock.Clock());
    bool busy = true;
    flow.EditorBusy = [&] { return busy; };
    int runs = 0;
    const std::function<void()> step = [&] { ++runs; };
    bool reachedEnd = false;
    for (int at = 1; at < 100 && !reachedEnd; ++at) {
        SCOPED_TRACE(at);
        busy = true;
        Result r;
        {
            FailAt fail(at);
            r = flow.WhenEditorIdle(SaveFlow::Wait::AutoSave, step);
            reachedEnd = !fail.Reached();
        }
        if (!r) {
            EXPECT_TRUE(IsNotEnoughMemory(r.error)) << r.error;
            EXPECT_FALSE(flow.Waiting(SaveFlow::Wait::AutoSave)) << "a wait left set would stop every autosave";
            EXPECT_TRUE(clock.pending.empty());
            // The next request waits as it should.
            ASSERT_TRUE(flow.WhenEditorIdle(SaveFlow::Wait::AutoSave, step));
        }
        EXPECT_TRUE(flow.Waiting(SaveFlow::Wait::AutoSave));
        busy = false;
        const int before = runs;
        clock.Advance();
        EXPECT_EQ(runs, before + 1);
        EXPECT_FALSE(flow.Waiting(SaveFlow::Wait::AutoSave));
    }
    EXPECT_TRUE(reachedEnd);
}

namespace {

using Step = SaveFlow::Plan::Step;

// Three file textures (slot 1 failed to read) and the environment picture in slot 3,
// in a variation folder; the paint editor's side of the flow recorded.
struct PlanTest : ::testing::Test {
    PlanTest()
    {
        TextureLookup lookup = files.table.Lookup();
        lookup.currentTextureFolder = files.dir / "texture.red";
        files.table.SetLookup(lookup);
        files.table.Slot(1)->Failed = true;
        flow.EditorTexturesChanged = [this] {
            ++editorAsked;
            return editorChanged;
        };
        flow.GetEditorAtivo = [this] { return editorActive; };
        flow.TexturaSalva = [this](int n) { restarted.push_back(n); };
    }
    void Refuse(const std::string& why)
    {
        TextureLookup lookup = files.table.Lookup();
        lookup.textureFolderRefused = why;
        files.table.SetLookup(lookup);
    }
    SaveFlow::Plan PlanOf(SaveCommand c, int slot = -1, bool all = false, bool open = true)
    {
        return flow.PlanSave({c, open, &files.table, slot, all});
    }
    std::string FolderOf(int slot) const
    {
        return std::filesystem::path(files.table.Slot(slot)->FileName).parent_path().string();
    }

    FileTextureTable files{3, 0xFF000000u, "T%d.BMP"};
    TestClock clock;
    TextureEditLink link;
    SaveFlow flow{clock.Clock(), &link};
    bool editorChanged = false, editorActive = true;
    int editorAsked = 0;
    std::vector<int> restarted;
};

}  // namespace

// Each command's plan on a variation whose folder may be written: what it asks first,
// which slot it writes, whether its writes may ask, and the wait window it shows.
TEST_F(PlanTest, EachCommandAsksWhatItMustAndNamesWhereItWrites)
{
    const std::string folder = (files.dir / "texture.red").string();
    struct Case {
        SaveCommand command;
        int slot;
        Step step;
        std::string questionFolder;  // "-": no question; "": the question without a folder
        int slotWritten;
        bool quiet;
        const char* wait;
    };
    const Case cases[] = {
        {SaveCommand::Save, -1, Step::Write, folder, -1, false, " Textures "},
        {SaveCommand::SaveAll, -1, Step::Write, "-", -1, false, nullptr},
        {SaveCommand::AutoSave, -1, Step::Write, "-", -1, true, nullptr},
        // The thumbnail's Save names the selected texture's own folder; nothing selected,
        // a texture that failed to read or the environment picture: the question, then
        // nothing.
        {SaveCommand::SaveOne, 2, Step::Write, FolderOf(2), 2, false, " Texture "},
        {SaveCommand::SaveOne, -1, Step::Write, folder, -1, false, " Texture "},
        {SaveCommand::SaveOne, 1, Step::Write, folder, -1, false, " Texture "},
        {SaveCommand::SaveOne, 3, Step::Write, "", -1, false, " Texture "},
        // Save As asks nothing of its own, and has nothing to do without a texture it can write.
        {SaveCommand::SaveOneAs, 0, Step::Write, "-", 0, false, " Texture "},
        {SaveCommand::SaveOneAs, -1, Step::None, "-", -1, false, nullptr},
        {SaveCommand::SaveOneAs, 1, Step::None, "-", -1, false, nullptr},
        {SaveCommand::SaveOneAs, 3, Step::None, "-", -1, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.command) << " slot " << c.slot);
        const SaveFlow::Plan p = PlanOf(c.command, c.slot);
        EXPECT_EQ(p.step, c.step);
        if (c.questionFolder == "-")
            EXPECT_EQ(p.question, "");
        else
            EXPECT_EQ(p.question, SaveQuestionText(c.questionFolder));
        EXPECT_EQ(p.slot, c.slotWritten);
        EXPECT_EQ(p.quiet, c.quiet);
        EXPECT_STREQ(p.waitGroup, c.wait);
        EXPECT_EQ(flow.Saving(), c.step != Step::None) << "a plan that writes holds the saving flag";
    }
    EXPECT_FALSE(flow.Saving());
    EXPECT_EQ(SaveQuestionText(folder).rfind(kSaveTexturesQuestion, 0), 0u);
    EXPECT_NE(SaveQuestionText(folder).find("\"" + folder + "\""), std::string::npos);
    EXPECT_EQ(SaveQuestionText({}), kSaveTexturesQuestion);
    EXPECT_EQ(editorAsked, 0) << "the editor is asked only when the writes start";
}

// Without an aircraft, and inside another save (its question or dialog open), nothing
// is planned; a refused folder is told by the commands the user gave, logged by the
// autosave, and is no reason for Save As, which writes where the user chooses.
TEST_F(PlanTest, NoAircraftASaveUnderWayAndARefusedFolder)
{
    for (SaveCommand c : {SaveCommand::Save, SaveCommand::SaveOne})
        EXPECT_EQ(PlanOf(c, 0, false, false).step, Step::None) << int(c);
    {
        SaveFlow::Plan open = PlanOf(SaveCommand::Save);
        ASSERT_EQ(open.step, Step::Write);
        for (SaveCommand c : {SaveCommand::Save, SaveCommand::AutoSave, SaveCommand::SaveOne, SaveCommand::SaveOneAs})
            EXPECT_EQ(PlanOf(c, 0).step, Step::None) << int(c);
    }
    EXPECT_EQ(PlanOf(SaveCommand::AutoSave).step, Step::Write) << "the flag goes with the plan";

    Refuse("its folder lies outside the aircraft");
    const std::string told = SaveRefusedText("its folder lies outside the aircraft");
    EXPECT_EQ(told, "The textures of this variation cannot be saved: its folder lies outside the aircraft\n"
                    "Nothing was written.");
    for (SaveCommand c : {SaveCommand::Save, SaveCommand::SaveAll, SaveCommand::SaveOne}) {
        SCOPED_TRACE(int(c));
        const SaveFlow::Plan p = PlanOf(c, 0);
        EXPECT_EQ(p.step, Step::Refuse);
        EXPECT_EQ(p.message, told);
        EXPECT_EQ(p.question, "") << "refused before the question";
        EXPECT_EQ(p.slot, -1);
        EXPECT_TRUE(flow.Saving()) << "no autosave inside the refusal's message";
    }
    const SaveFlow::Plan autosave = PlanOf(SaveCommand::AutoSave);
    EXPECT_EQ(autosave.step, Step::Skip);
    EXPECT_EQ(autosave.message, "Autosave skipped: its folder lies outside the aircraft");
    EXPECT_EQ(PlanOf(SaveCommand::SaveOneAs, 0).step, Step::Write);

    // Without a table there is nothing to refuse: Save still asks, and writes nothing.
    const SaveFlow::Plan bare = flow.PlanSave({SaveCommand::Save, true, nullptr});
    EXPECT_EQ(bare.step, Step::Write);
    EXPECT_EQ(bare.question, SaveQuestionText({}));
    EXPECT_EQ(flow.PlanSave({SaveCommand::SaveOne, true, nullptr, 0}).step, Step::None);
}

// Which slots a save of every texture writes besides the modified ones: Save asks the
// editor when its writes start, the autosave was told; with changes in the editor,
// those it holds (every one without a link to it).
TEST_F(PlanTest, TheSlotsAlsoWrittenFollowTheEditor)
{
    ASSERT_TRUE(link.Begin(&files.table, {2}));
    {
        const SaveFlow::Plan save = PlanOf(SaveCommand::Save);
        EXPECT_FALSE(flow.AlsoWritten(save)) << "no changes in the editor: the modified ones only";
        editorChanged = true;
        const auto also = flow.AlsoWritten(save);
        ASSERT_TRUE(also);
        EXPECT_TRUE(also(2));
        EXPECT_FALSE(also(0));
        EXPECT_EQ(editorAsked, 2);
    }
    EXPECT_TRUE(flow.AlsoWritten(PlanOf(SaveCommand::AutoSave, -1, true)));
    EXPECT_FALSE(flow.AlsoWritten(PlanOf(SaveCommand::AutoSave, -1, false)));
    EXPECT_FALSE(flow.AlsoWritten(PlanOf(SaveCommand::SaveOne, 0, true)));
    EXPECT_EQ(editorAsked, 2) << "the autosave's caller asked the editor";

    SaveFlow unlinked;
    unlinked.EditorTexturesChanged = [] { return true; };
    const auto every = unlinked.AlsoWritten(unlinked.PlanSave({SaveCommand::Save, true, &files.table}));
    ASSERT_TRUE(every);
    EXPECT_TRUE(every(0));
    EXPECT_TRUE(every(2));
}

// What the writes come to: only a slot whose own file was written starts the editor's
// change detection again, and a save of every texture succeeded only when nothing failed
// and nothing was left for a save that may ask.
TEST_F(PlanTest, WhatCountsAsWritten)
{
    struct Case {
        int failed, deferred;
        bool active, ok;
    };
    for (const Case& c : {Case{0, 0, true, true}, Case{1, 0, true, false}, Case{0, 1, true, false},
                          Case{0, 0, false, true}}) {
        SCOPED_TRACE(::testing::Message() << c.failed << c.deferred << c.active);
        editorActive = c.active;
        restarted.clear();
        SaveAllOutcome o;
        o.written = 2;
        o.failed = c.failed;
        o.deferred = c.deferred;
        o.writtenSlots = {0, 2};
        EXPECT_EQ(flow.Finish(PlanOf(SaveCommand::Save), o), c.ok);
        EXPECT_EQ(restarted, c.active ? (std::vector<int>{0, 2}) : (std::vector<int>{}));
    }
    SaveAllOutcome none;
    EXPECT_FALSE(flow.Finish(PlanOf(SaveCommand::Save, -1, false, false), none)) << "a plan that writes nothing";

    // One texture: only while a texture is out in the editor; Save As only over its own file.
    restarted.clear();
    EXPECT_TRUE(flow.Finish(PlanOf(SaveCommand::SaveOne, 2), true, false));
    EXPECT_TRUE(restarted.empty()) << "nothing is out in the editor";
    ASSERT_TRUE(link.Begin(&files.table, {2}));
    struct One {
        SaveCommand command;
        bool wrote, ownFile;
        std::vector<int> restarted;
    };
    const One ones[] = {
        {SaveCommand::SaveOne, true, false, {2}},   {SaveCommand::SaveOne, false, true, {}},
        {SaveCommand::SaveOneAs, true, false, {}},  {SaveCommand::SaveOneAs, true, true, {2}},
        {SaveCommand::SaveOneAs, false, true, {}},
    };
    for (const One& c : ones) {
        SCOPED_TRACE(::testing::Message() << int(c.command) << c.wrote << c.ownFile);
        restarted.clear();
        EXPECT_EQ(flow.Finish(PlanOf(c.command, 2), c.wrote, c.ownFile), c.wrote);
        EXPECT_EQ(restarted, c.restarted);
    }
}

// The autosave on the test's clock: it waits for the editor's press, plans nothing
// inside an open question of another save, logs a refused folder at every tick without
// a message, and writes the editor's textures when it reports changes.
TEST_F(PlanTest, TheAutosaveOnTheClock)
{
    ASSERT_TRUE(link.Begin(&files.table, {0}));
    bool busy = true;
    flow.EditorBusy = [&busy] { return busy; };
    std::vector<std::string> steps;
    auto reload = [&] { steps.push_back("reload"); };
    auto save = [&](bool all) {
        const SaveFlow::Plan p = PlanOf(SaveCommand::AutoSave, -1, all);
        const auto also = flow.AlsoWritten(p);
        steps.push_back(p.step == Step::Write ? (also && also(0) && !also(2) ? "write with the editor's" : "write")
                        : p.step == Step::Skip ? p.message
                                               : "nothing");
        return p.step == Step::Write;
    };
    editorChanged = true;
    flow.AutoSaveTick(true, reload, save);
    EXPECT_TRUE(steps.empty()) << "the editor's press is not interrupted";
    clock.Advance();
    EXPECT_TRUE(steps.empty());
    busy = false;
    clock.Advance();
    EXPECT_EQ(steps, (std::vector<std::string>{"reload", "write with the editor's"}));

    // The user's Save question is open when the next tick comes.
    steps.clear();
    {
        SaveFlow::Plan open = PlanOf(SaveCommand::Save);
        flow.AutoSaveTick(true, reload, save);
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"reload", "nothing"}));

    steps.clear();
    editorChanged = false;
    Refuse("the folder is a link");
    flow.AutoSaveTick(true, reload, save);
    flow.AutoSaveTick(true, reload, save);
    EXPECT_EQ(steps, (std::vector<std::string>{"reload", "Autosave skipped: the folder is a link", "reload",
                                               "Autosave skipped: the folder is a link"}));
    EXPECT_TRUE(clock.pending.empty());
}
