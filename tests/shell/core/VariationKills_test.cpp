// Create and Delete stopped at every step as a kill would stop them (the program's
// process ends there), then the aircraft opened again: at no instant does the settings
// file name a folder that is missing or not whole, and the next open leaves every
// variation whole and nothing of the program's own (no temporary file or folder, no
// mark, no folder no variation uses).

#include "shell/core/Variations.h"

#include "fixtures/AircraftTree.h"
#include "platform/AtomicFile.h"
#include "platform/ShellOps.h"
#include "shell/core/Catalogue.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using fixtures::FilesBelow;
using fixtures::ReadFile;

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

int g_killAt = -1;
int g_step = 0;

void KillAtStep(const char*)
{
    if (g_step++ == g_killAt)
        ::kill(::getpid(), SIGKILL);
}

// Runs `command` in a process of its own that is killed at its step `step`; true when
// it was (false: the command ran to its end before that step).
bool RunKilledAt(int step, const std::function<void()>& command, void (*hook)(const char*) = KillAtStep)
{
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        g_killAt = step;
        g_step = 0;
        SetFileStepHookForTests(hook);
        command();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// A stock aircraft of three variations, each texture folder with a subfolder.
struct Plane {
    TempDir dir;
    fs::path sim, jet;
    CatalogueResult scan;
    Plane()
    {
        sim = dir / "fs9";
        jet = sim / "Aircraft" / "Jet";
        fixtures::WriteStockAircraft(jet, fixtures::MakeStockAircraft("Jet", 3));
        for (const char* t : {"texture", "texture.1", "texture.2"})
            fixtures::WriteFile(jet / t / "panel" / "gauges.bmp", fixtures::TinyBmp(2, 2, 9, 8, 7));
        Rescan();
    }
    void Rescan() { scan = AircraftCatalogue(false, false).Scan(sim); }
    const CAircraftInfo& Entry(const std::string& title) const
    {
        for (const auto& e : scan.List)
            if (e->Title == title)
                return *e;
        throw std::runtime_error("no variation " + title);
    }
    // What the aircraft's folder holds, every file with its bytes.
    Files All() const { return FilesBelow(jet); }
};

Files Without(Files files, const std::string& prefix)
{
    std::erase_if(files, [&](const auto& f) { return f.first.starts_with(prefix); });
    return files;
}

Files Below(const Files& all, const std::string& folder)
{
    Files out;
    for (const auto& [name, bytes] : all)
        if (name.starts_with(folder + "/"))
            out.emplace_back(name.substr(folder.size() + 1), bytes);
    return out;
}

// The next open, as the program does it: what unfinished commands left is settled, and
// stale temporary files go from the aircraft's folder and each folder in it.
void NextOpen(const Plane& p)
{
    RemoveVariationLeftovers(p.jet, false, p.sim);
    for (const auto& e : fs::directory_iterator(p.jet))
        if (e.is_directory() && !e.is_symlink())
            RemoveStaleTemporaryFiles(e.path());
}

// Every variation the settings file names has its folder, and the folder holds what
// it must (`whole`: by folder name, the files it holds when whole; the unfinished mark
// may be there too).
void ExpectNamedFoldersWhole(const Plane& p, const std::map<std::string, Files>& whole)
{
    for (const fixtures::SimulatorVariation& v : fixtures::SimulatorVariations(p.jet / "aircraft.cfg")) {
        SCOPED_TRACE(v.title);
        ASSERT_FALSE(v.textureFolder.empty()) << "the settings file names a folder that is missing";
        const std::string name = v.textureFolder.filename().string();
        ASSERT_TRUE(whole.count(name)) << name;
        EXPECT_EQ(Without(FilesBelow(v.textureFolder), ShellOps::kUnfinishedFolderMark), whole.at(name)) << name;
    }
}

// Nothing of the program's own below the aircraft's folder, and no folder but the
// model's and those the settings file names.
void ExpectNoLeftovers(const Plane& p)
{
    std::set<std::string> named = {"model"};
    for (const fixtures::SimulatorVariation& v : fixtures::SimulatorVariations(p.jet / "aircraft.cfg"))
        named.insert(v.textureFolder.filename().string());
    for (const auto& e : fs::recursive_directory_iterator(p.jet)) {
        const std::string name = e.path().filename().string();
        EXPECT_FALSE(IsTemporaryFileName(name)) << e.path();
        EXPECT_NE(name, ShellOps::kUnfinishedFolderMark) << e.path();
    }
    for (const auto& e : fs::directory_iterator(p.jet)) {
        if (e.is_directory()) {
            EXPECT_TRUE(named.count(e.path().filename().string())) << "left over: " << e.path();
        }
    }
}

const VariationFields kFields{"Jet Gold", "Gold", "N999G", "Gold Air", "77", "made while being killed"};

TEST(VariationKills, CreateStoppedAtAnyStep)
{
    // The command run to its end gives the file and folders every stop is held to.
    Plane done;
    const Files before = done.All();
    const std::string cfgBefore = ReadFile(done.jet / "aircraft.cfg");
    ASSERT_TRUE(CreateVariation(done.Entry("Jet 1"), kFields).ok);
    const std::string cfgAfter = ReadFile(done.jet / "aircraft.cfg");
    ASSERT_NE(cfgAfter, cfgBefore);
    std::map<std::string, Files> whole;
    for (const char* t : {"texture", "texture.1", "texture.2", "texture.3"})
        whole[t] = Below(done.All(), t);
    ASSERT_EQ(whole["texture.3"], whole["texture.1"]);

    int stops = 0;
    for (int step = 0; step < 400; ++step) {
        SCOPED_TRACE("killed at step " + std::to_string(step));
        Plane p;
        const CAircraftInfo source = p.Entry("Jet 1");
        if (!RunKilledAt(step, [&] { (void)CreateVariation(source, kFields); }))
            break;
        ++stops;
        // At the instant of the kill.
        const std::string cfg = ReadFile(p.jet / "aircraft.cfg");
        EXPECT_TRUE(cfg == cfgBefore || cfg == cfgAfter);
        ExpectNamedFoldersWhole(p, whole);
        // The next open.
        NextOpen(p);
        ExpectNamedFoldersWhole(p, whole);
        ExpectNoLeftovers(p);
        EXPECT_EQ(Without(Without(p.All(), "texture.3/"), "aircraft.cfg"), Without(before, "aircraft.cfg"))
            << "nothing else changed";
        p.Rescan();
        EXPECT_EQ(p.scan.List.size(), cfg == cfgAfter ? 4u : 3u);
    }
    EXPECT_GT(stops, 10) << "every step of the command was stopped at";
}

TEST(VariationKills, DeleteStoppedAtAnyStep)
{
    Plane done;
    const std::string cfgBefore = ReadFile(done.jet / "aircraft.cfg");
    std::map<std::string, Files> whole;
    for (const char* t : {"texture", "texture.1", "texture.2"})
        whole[t] = Below(done.All(), t);
    ASSERT_TRUE(DeleteVariation(done.Entry("Jet 1")).ok);
    const std::string cfgAfter = ReadFile(done.jet / "aircraft.cfg");
    ASSERT_FALSE(fs::exists(done.jet / "texture.1"));

    int stops = 0;
    for (int step = 0; step < 400; ++step) {
        SCOPED_TRACE("killed at step " + std::to_string(step));
        Plane p;
        const CAircraftInfo gone = p.Entry("Jet 1");
        if (!RunKilledAt(step, [&] { (void)DeleteVariation(gone); }))
            break;
        ++stops;
        const std::string cfg = ReadFile(p.jet / "aircraft.cfg");
        EXPECT_TRUE(cfg == cfgBefore || cfg == cfgAfter);
        ExpectNamedFoldersWhole(p, whole);
        // Under its own name the folder is whole or gone, never half deleted.
        if (fs::exists(p.jet / "texture.1")) {
            EXPECT_EQ(Without(FilesBelow(p.jet / "texture.1"), ShellOps::kUnfinishedFolderMark), whole["texture.1"]);
        }
        NextOpen(p);
        ExpectNamedFoldersWhole(p, whole);
        ExpectNoLeftovers(p);
        EXPECT_EQ(fs::exists(p.jet / "texture.1"), cfg == cfgBefore);
        p.Rescan();
        EXPECT_EQ(p.scan.List.size(), cfg == cfgBefore ? 3u : 2u);
    }
    EXPECT_GT(stops, 5) << "every step of the command was stopped at";
}

// A disk without room: it gets room back as the deleted folder's files go.
void GiveRoomBack(const char* step)
{
    if (std::string_view(step) == "delete: entry removed")
        SimulateFreeRoomForTests(1 << 20);
}
void GiveRoomBackAndKillAtStep(const char* step)
{
    GiveRoomBack(step);
    KillAtStep(step);
}

// A delete on a disk without room for the settings file: the texture folder goes
// first, then the file is written. Stopped at any step, the folder is whole under its
// name or gone from it, every other variation is whole, the next open leaves nothing of
// the program's own, and where the file still names the gone folder, deleting the
// variation again finishes the delete.
TEST(VariationKills, DeleteOnAFullDiskStoppedAtAnyStep)
{
    Plane done;
    const std::string cfgBefore = ReadFile(done.jet / "aircraft.cfg");
    std::map<std::string, Files> whole;
    for (const char* t : {"texture", "texture.1", "texture.2"})
        whole[t] = Below(done.All(), t);
    SimulateFreeRoomForTests(0);
    SetFileStepHookForTests(GiveRoomBack);
    const VariationResult r = DeleteVariation(done.Entry("Jet 1"));
    SetFileStepHookForTests(nullptr);
    SimulateFreeRoomForTests(-1);
    ASSERT_TRUE(r.ok) << r.error;
    const std::string cfgAfter = ReadFile(done.jet / "aircraft.cfg");
    ASSERT_NE(cfgAfter, cfgBefore);

    int stops = 0;
    for (int step = 0; step < 400; ++step) {
        SCOPED_TRACE("killed at step " + std::to_string(step));
        Plane p;
        const CAircraftInfo gone = p.Entry("Jet 1");
        SimulateFreeRoomForTests(0);
        const bool killed = RunKilledAt(step, [&] { (void)DeleteVariation(gone); }, GiveRoomBackAndKillAtStep);
        SimulateFreeRoomForTests(-1);
        if (!killed)
            break;
        ++stops;
        const std::string cfg = ReadFile(p.jet / "aircraft.cfg");
        EXPECT_TRUE(cfg == cfgBefore || cfg == cfgAfter);
        for (const char* t : {"texture", "texture.2"})
            EXPECT_EQ(Below(p.All(), t), whole[t]) << t;
        const bool kept = fs::exists(p.jet / "texture.1");
        if (kept) {
            EXPECT_EQ(cfg, cfgBefore);
            EXPECT_EQ(Below(p.All(), "texture.1"), whole["texture.1"]);
        }
        NextOpen(p);
        ExpectNoLeftovers(p);
        p.Rescan();
        if (cfg == cfgBefore && !kept) {
            const VariationResult again = DeleteVariation(p.Entry("Jet 1"));
            ASSERT_TRUE(again.ok) << again.error;
            EXPECT_EQ(ReadFile(p.jet / "aircraft.cfg"), cfgAfter);
        }
    }
    EXPECT_GT(stops, 3) << "every step of the command was stopped at";
}

// While a command runs, what it works on is held: the next open of another program
// (or of this one) meanwhile takes nothing of it away, and the command ends as it would.
Plane* g_plane = nullptr;
int g_removedWhileRunning = 0;

void OpenMeanwhile(const char*)
{
    SetFileStepHookForTests(nullptr);  // the open's own writes are no steps of the command
    const Files before = g_plane->All();
    NextOpen(*g_plane);
    if (g_plane->All() != before)
        ++g_removedWhileRunning;
    SetFileStepHookForTests(OpenMeanwhile);
}

TEST(VariationKills, WhatARunningCommandHoldsStays)
{
    for (const bool create : {true, false}) {
        SCOPED_TRACE(create ? "create" : "delete");
        Plane p;
        g_plane = &p;
        g_removedWhileRunning = 0;
        SetFileStepHookForTests(OpenMeanwhile);
        const VariationResult r =
            create ? CreateVariation(p.Entry("Jet 1"), kFields) : DeleteVariation(p.Entry("Jet 1"));
        SetFileStepHookForTests(nullptr);
        g_plane = nullptr;
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(g_removedWhileRunning, 0);
        EXPECT_EQ(fs::exists(p.jet / "texture.3"), create);
        EXPECT_EQ(fs::exists(p.jet / "texture.1"), create);
        NextOpen(p);
        ExpectNoLeftovers(p);
    }
}

// A folder made by hand beside the variations, and a copy of a marked folder under
// another name, are nobody's leftovers: they stay as they are.
TEST(VariationKills, FoldersOfTheUsersOwnStay)
{
    Plane p;
    fixtures::WriteFile(p.jet / "texture.9" / "mine.bmp", "M");
    fixtures::WriteFile(p.jet / "texture.2 - Copy" / "fuselage_t.bmp", "C");
    ASSERT_TRUE(ShellOps::MarkFolderUnfinished(p.jet / "texture.2 - Copy", "texture.2"));
    const Files before = p.All();
    NextOpen(p);
    EXPECT_EQ(p.All(), before);
}

// The messages of a failed create name the folder the user knows, never the hidden
// name it is filled under.
TEST(VariationKills, MessagesNameNoTemporaryFolder)
{
    Plane p;
    SimulateWriteFailureForTests(true);
    const VariationResult r = CreateVariation(p.Entry("Jet 1"), kFields);
    SimulateWriteFailureForTests(false);
    ASSERT_FALSE(r.ok);
    EXPECT_NE(r.error.find((p.jet / "texture.3").string()), std::string::npos) << r.error;
    EXPECT_EQ(r.error.find(".texture.3."), std::string::npos) << r.error;
    EXPECT_EQ(r.error.find(".tmp"), std::string::npos) << r.error;
    ExpectNoLeftovers(p);
}

}  // namespace
