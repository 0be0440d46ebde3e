/*
 * Tests how installed flight simulators are found in a Wine-style prefix. IsSimulatorEntry decides
 * which uninstall entries count, from their subkey and display name. StripQuotes cleans the
 * install location. DetectInstalledSimulators reads the prefix opened by Registry::OpenPrefix and
 * returns one DetectedSimulator per accepted entry, with its display name, raw location and
 * resolved folder. IsSimulatorFolder checks a folder on disk. The detection tests build their
 * registry with registry_fixture::MakePrefix, using one temporary folder as the prefix and another
 * as a second drive.
 */
#include "shell/core/SimulatorDetection.h"

#include "platform/RegistryFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>

namespace fs = std::filesystem;

TEST(SimulatorDetection, EntryFilter)
{
    // Each row is an uninstall subkey, its display name, and whether the pair is accepted; a
    // combat-simulator subkey can reject a display name that would pass on its own.
    struct Case {
        const char* subkey;
        const char* display;
        bool accepted;
    } cases[] = {
        {"{1B8C}", "Microsoft Flight Simulator 2004 - A Century of Flight", true},
        {"x", "microsoft flight simulator 2004", true},
        {"x", "Microsoft Flight Simulator 200", false},
        {"x", "Microsoft Flight Simulator X", true},
        {"x", "Microsoft Flight Simulator X: Acceleration", true},
        {"x", "Microsoft Flight Simulator X SDK", false},
        {"x", "Microsoft Flight Simulator X sdk SP2", false},
        {"x", "Microsoft Flight Simulator", false},
        {"Microsoft combat flight simulator 3", "Microsoft Flight Simulator 2004", false},
        {"Combat Flight Simulator 1 (patch)", "Microsoft Flight Simulator X", false},
        {"Combat Flight Simulator 2", "Microsoft Flight Simulator X", true},
        {"x", "", false},
    };
    for (const Case& c : cases) {
        // The trace names the failing row, because every row hits the same assertion.
        SCOPED_TRACE(std::string(c.subkey) + " / " + c.display);
        EXPECT_EQ(IsSimulatorEntry(c.subkey, c.display), c.accepted);
    }
    // A quote or space is trimmed on each side independently, so an unbalanced quote still goes,
    // and a bare quoted pair leaves an empty string.
    EXPECT_EQ(StripQuotes("\"C:\\FS9\""), "C:\\FS9");
    EXPECT_EQ(StripQuotes(" \"C:\\FS9"), "C:\\FS9");
    EXPECT_EQ(StripQuotes("C:\\FS9\" "), "C:\\FS9");
    EXPECT_EQ(StripQuotes("\"\""), "");
}

TEST(SimulatorDetection, ChooserLinesFromASyntheticPrefix)
{
    TempDir prefix, disk;
    registry_fixture::MakePrefix(prefix.path(), disk.path());
    std::vector<DetectedSimulator> found = DetectInstalledSimulators(Registry::OpenPrefix(prefix.path()));
    // The expected folders are built from the canonical drive path, since the detected folders are
    // compared in resolved form.
    fs::path driveC = fs::canonical(prefix / "drive_c");
    ASSERT_EQ(found.size(), 3u);
    // In the registry's order: the quoted copy, the older simulator (its second entry,
    // in other letter case, gives no line) and the newer one from the 32-bit view on
    // drive D; not the combat simulator, the SDK, the removed folder or the rest.
    EXPECT_EQ(found[0].displayName, "Microsoft Flight Simulator 2004 (second copy)");
    EXPECT_EQ(found[0].location, "C:\\Sims\\FS9 Copy");
    EXPECT_EQ(found[0].folder, driveC / "Sims/FS9 Copy");
    EXPECT_EQ(found[1].displayName, "Microsoft Flight Simulator 2004 - A Century of Flight");
    EXPECT_EQ(found[1].folder, driveC / "Program Files/Microsoft Games/Flight Simulator 9");
    EXPECT_EQ(found[2].displayName, "Microsoft Flight Simulator X");
    EXPECT_EQ(found[2].folder, fs::canonical(disk.path()) / "Games/FSX");
    // A detected folder must also pass the folder check, so each reported line points at a real
    // simulator tree.
    for (const DetectedSimulator& d : found)
        EXPECT_TRUE(IsSimulatorFolder(d.folder.string())) << d.folder;
}

TEST(SimulatorDetection, BrokenOrEmptyPrefixesGiveNoLines)
{
    TempDir prefix, disk;
    registry_fixture::MakePrefix(prefix.path(), disk.path());
    std::string text = registry_fixture::SystemReg();

    // Cut inside the first uninstall entry's folder.
    registry_fixture::WriteText(prefix / "system.reg", text.substr(0, text.find("Flight Simulator 9\\\\\"")));
    // A registry file cut inside a value gives no lines at all, not the entries before the cut.
    EXPECT_TRUE(DetectInstalledSimulators(Registry::OpenPrefix(prefix.path())).empty());

    registry_fixture::WriteText(prefix / "system.reg", text);
    // The whole text is padded to 50 MiB (50 << 20 = 52,428,800 bytes); detection must still
    // return nothing, and within one second.
    fs::resize_file(prefix / "system.reg", 50ull << 20);
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(DetectInstalledSimulators(Registry::OpenPrefix(prefix.path())).empty());
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);

    TempDir none;
    // A prefix folder that does not exist gives an empty list.
    EXPECT_TRUE(DetectInstalledSimulators(Registry::OpenPrefix(none / "missing")).empty());
}

TEST(SimulatorDetection, SimulatorFolders)
{
    TempDir older, newer, neither;
    // The letter case differs between the two layouts, so the check ignores case; a SimObjects
    // folder holding only Boats does not qualify.
    fs::create_directories(older / "AIRCRAFT");
    fs::create_directories(newer / "simobjects/Airplanes");
    fs::create_directories(neither / "SimObjects/Boats");
    EXPECT_TRUE(IsSimulatorFolder(older.path().string()));
    // A trailing slash on the path is accepted.
    EXPECT_TRUE(IsSimulatorFolder(older.path().string() + "/"));
    EXPECT_TRUE(IsSimulatorFolder(newer.path().string()));
    EXPECT_FALSE(IsSimulatorFolder(neither.path().string()));
    EXPECT_FALSE(IsSimulatorFolder((neither / "missing").string()));
    EXPECT_FALSE(IsSimulatorFolder(""));
}
