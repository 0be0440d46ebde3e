/*
 * Tests Registry's reading of Wine's registry text (FromText) and of a prefix's hive files
 * (OpenPrefix). They also cover value, DWORD and subkey lookups by hive and path, the mapping of
 * Windows drive paths onto the prefix's dosdevices links, and the default prefix taken from the
 * environment. Each test builds its own input, either inline text or a prefix written into
 * temporary folders by the fixture's helpers, so no test depends on another.
 */
#include "platform/Registry.h"

#include "platform/RegistryFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

using Hive = Registry::Hive;
namespace fs = std::filesystem;

namespace {

// Value forms as Wine writes them, and the text each one reads as.
const char kValues[] =
    "WINE REGISTRY Version 2\n"
    ";; All keys relative to \\\\Machine\n"
    "\n"
    "[Software\\\\Vendor\\\\App] 1700000000\n"
    "#time=1d9a0b5c1e2f3a4\n"
    "@=\"default text\"\n"
    "\"Plain\"=\"C:\\\\Program Files\\\\App\"\n"
    "\"Quoted\"=\"say \\\"hi\\\"\"\n"
    "\"Accents\"=\"Caf\\x00e9 \\x4e2d\\x6587\"\n"
    "\"Raw\"=\"na\xC3\xAFve\"\n"
    "\"Expand\"=str(2):\"%ProgramFiles%\\\\App\"\n"
    "\"Multi\"=str(7):\"first\\0second\\0\"\n"
    "\"HexExpand\"=hex(2):25,00,57,00,49,00,4e,00,44,00,49,00,52,00,25,00,00,00\n"
    "\"Binary\"=hex:01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,\\\n"
    "  16,17,18\n"
    "\"Count\"=dword:0000002a\n"
    "\"Gone\"=-\n"
    "\"Broken\"=dword:xyz\n"
    "\"Unclosed\"=\"no end\n"
    "[Software\\\\vendor\\\\app\\\\Sub Key] 1700000001\n"
    "\"Inner\"=\"one\"\n"
    "[Software\\\\Vendor\\\\App] 1700000002\n"
    "\"plain\"=\"replaced\"\n";

}  // namespace

// The key is reached with a leading backslash and "SOFTWARE" in capitals, and value names differ
// in case ("PLAIN", "count"), so both key paths and value names match without regard to letter
// case. ReadString gives nullopt for binary and DWORD values as well as for deleted, malformed,
// unterminated and absent ones.
TEST(Registry, ReadsWineValueForms)
{
    Registry r = Registry::FromText(kValues);
    struct Case {
        const char* name;
        std::optional<std::string> text;
    } cases[] = {
        {"", std::string("default text")},
        {"PLAIN", std::string("replaced")},  // a later header of the same key adds to it
        {"Quoted", std::string("say \"hi\"")},
        {"Accents", std::string("Caf\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87")},
        {"Raw", std::string("na\xC3\xAFve")},
        {"Expand", std::string("%ProgramFiles%\\App")},
        {"Multi", std::string("first")},
        {"HexExpand", std::string("%WINDIR%")},
        {"Binary", std::nullopt},
        {"Count", std::nullopt},
        {"Gone", std::nullopt},
        {"Broken", std::nullopt},
        {"Unclosed", std::nullopt},
        {"Missing", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // "PLAIN" finds "plain" from the second App header, which replaces the first header's
        // "Plain" instead of adding a second value.
        EXPECT_EQ(r.ReadString(Hive::LocalMachine, "\\SOFTWARE\\Vendor\\App", c.name), c.text);
    }
    EXPECT_EQ(r.ReadDword(Hive::LocalMachine, "software\\vendor\\app", "count"), 42u);
    std::optional<Registry::Value> bin = r.ReadValue(Hive::LocalMachine, "Software\\Vendor\\App", "Binary");
    ASSERT_TRUE(bin);
    EXPECT_EQ(bin->type, Registry::Binary);
    // The hex data runs over a continuation line that ends in a backslash: 21 bytes on the first
    // line and 3 on the next make 24.
    ASSERT_EQ(bin->data.size(), 24u);
    EXPECT_EQ(bin->data[0], 1);
    EXPECT_EQ(bin->data[23], 0x18);
    EXPECT_EQ(r.ReadValue(Hive::LocalMachine, "Software\\Vendor\\App", "Expand")->type, Registry::ExpandSz);
    // The subkey's header spells the path "vendor\\app\\Sub Key", yet it is found under the parent
    // written in another case.
    EXPECT_EQ(r.ReadString(Hive::LocalMachine, "Software\\Vendor\\App\\sub key", "Inner"), "one");
    // The other hive holds nothing of it.
    EXPECT_FALSE(r.ReadString(Hive::CurrentUser, "Software\\Vendor\\App", "Plain"));
}

TEST(Registry, SubkeysIncludeKeysWithoutHeadersAndThe32BitView)
{
    Registry r = Registry::FromText("WINE REGISTRY Version 2\n"
                                    "[Software\\\\Wow6432Node\\\\Corp\\\\Beta] 1\n\"V\"=\"wow beta\"\n"
                                    "[Software\\\\Wow6432Node\\\\Corp\\\\alpha\\\\deep] 1\n"
                                    "[Software\\\\Corp\\\\Gamma\\\\x\\\\y] 1\n\"V\"=\"g\"\n"
                                    "[Software\\\\Corp\\\\Alpha] 1\n\"V\"=\"native alpha\"\n"
                                    "[Software\\\\Corp\\\\Alpha Two] 1\n"
                                    // A doubled separator names no empty key.
                                    "[Software\\\\Corp\\\\\\\\Gamma\\\\z] 1\n\"W\"=\"gz\"\n");
    // Native names come first, sorted, then names found only in the Wow6432Node view. "alpha"
    // there is not listed again, because it matches "Alpha" without regard to case.
    EXPECT_EQ(r.SubkeyNames(Hive::LocalMachine, "Software\\Corp"),
              (std::vector<std::string>{"Alpha", "Alpha Two", "Gamma", "Beta"}));
    // Gamma has no header of its own, only headers for its subkeys, so keys also exist as the
    // parents of named paths.
    EXPECT_TRUE(r.KeyExists(Hive::LocalMachine, "Software\\Corp\\Gamma"));  // only its subkeys have headers
    EXPECT_TRUE(r.KeyExists(Hive::LocalMachine, "Software\\Corp\\Beta"));
    EXPECT_FALSE(r.KeyExists(Hive::LocalMachine, "Software\\Corp\\Delta"));
    EXPECT_EQ(r.ReadString(Hive::LocalMachine, "Software\\Corp\\Alpha", "V"), "native alpha");
    EXPECT_EQ(r.ReadString(Hive::LocalMachine, "Software\\Corp\\Beta", "V"), "wow beta");
    // Doubled and trailing separators in the lookup path are ignored, just as the doubled one in
    // the header was.
    EXPECT_EQ(r.ReadString(Hive::LocalMachine, "Software\\Corp\\Gamma\\\\z\\", "W"), "gz");
    // The 32-bit view is a view of the machine's software keys only.
    EXPECT_TRUE(r.SubkeyNames(Hive::CurrentUser, "Software\\Corp").empty());
    // Every header lies under Software, so the machine hive's root holds that one key.
    EXPECT_EQ(r.SubkeyNames(Hive::LocalMachine, "").size(), 1u);
}

// Text that lacks the signature, or is cut off before any complete key, yields no keys. Damage
// after a good key skips only the bad lines, so V keeps "a".
TEST(Registry, DamagedTextGivesNoKeysOrSkipsTheLine)
{
    struct Case {
        const char* what;
        std::string text;
        std::optional<std::string> value;
    } cases[] = {
        {"no signature", "REGEDIT4\n[Software\\\\A] 1\n\"V\"=\"x\"\n", std::nullopt},
        {"empty", "", std::nullopt},
        {"signature only, cut", "WINE REGISTRY Vers", std::nullopt},
        {"cut in the value", "WINE REGISTRY Version 2\n[Software\\\\A] 1\n\"V\"=\"x", std::nullopt},
        {"cut in the header", "WINE REGISTRY Version 2\n[Software\\\\A", std::nullopt},
        {"value before any key", "WINE REGISTRY Version 2\n\"V\"=\"x\"\n[Software\\\\B] 1\n", std::nullopt},
        {"header without bracket keeps its values out",
         "WINE REGISTRY Version 2\n[Software\\\\A] 1\n\"V\"=\"a\"\n[Software\\\\A\n\"V\"=\"b\"\n", std::string("a")},
        {"binary noise after a good key",
         std::string("WINE REGISTRY Version 2\n[Software\\\\A] 1\n\"V\"=\"a\"\n") + std::string("\0\xFF\x01[\"\\", 7) +
             "\n\"W\"=hex:zz\n",
         std::string("a")},
        {"continuation to the end", "WINE REGISTRY Version 2\n[Software\\\\A] 1\n\"V\"=\"a\"\n\"B\"=hex:01,\\", std::string("a")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Registry r = Registry::FromText(c.text);
        // Every case reads the same value, so the expected result shows whether the key survived.
        EXPECT_EQ(r.ReadString(Hive::LocalMachine, "Software\\A", "V"), c.value);
    }
}

TEST(Registry, PrefixFilesTooLargeOrMissingGiveNoKeysQuickly)
{
    TempDir dir;
    registry_fixture::WriteText(dir / "system.reg", registry_fixture::SystemReg());
    // resize_file pads the real keys with zero bytes up to 50 MB.
    fs::resize_file(dir / "system.reg", 50ull << 20);  // 50 MB: the keys, then zero bytes
    auto start = std::chrono::steady_clock::now();
    Result hives;
    Registry r = Registry::OpenPrefix(dir.path(), &hives);
    // reason refers to hives.error, so after the second OpenPrefix call it holds that call's
    // error, which the check near the end reads.
    const std::string& reason = hives.error;
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.KeyCount(), 0u);
    // The error names both files: the oversized system.reg and the user.reg that was never
    // written.
    EXPECT_NE(reason.find("system.reg"), std::string::npos) << reason;
    EXPECT_NE(reason.find("user.reg"), std::string::npos) << reason;
    // The one-second limit checks that a huge file is turned away cheaply.
    EXPECT_LT(seconds, 1.0);

    TempDir none;
    Registry empty = Registry::OpenPrefix(none / "no-such-prefix", &hives);
    EXPECT_EQ(empty.KeyCount(), 0u);
    EXPECT_FALSE(reason.empty());
}

// 260,000 headers exceed a key limit. Rejection is all or nothing, so even the valid key written
// last is gone, not just the keys past some cutoff.
TEST(Registry, ManyKeysAreRefusedAsAWhole)
{
    std::string text = "WINE REGISTRY Version 2\n";
    for (int i = 0; i < 260000; ++i)
        text += "[k" + std::to_string(i) + "]\n";
    text += "[Software\\\\A] 1\n\"V\"=\"a\"\n";
    Registry r = Registry::FromText(text);
    EXPECT_EQ(r.KeyCount(), 0u);
    EXPECT_FALSE(r.ReadString(Hive::LocalMachine, "Software\\A", "V"));
}

TEST(Registry, DrivePathsGoThroughThePrefixLinks)
{
    TempDir prefix, disk;
    registry_fixture::MakePrefix(prefix.path(), disk.path());
    Registry r = Registry::OpenPrefix(prefix.path());
    // Expected paths are canonical, so the check does not depend on how the temporary folders are
    // reached through links.
    fs::path driveC = fs::canonical(prefix / "drive_c");
    fs::path driveD = fs::canonical(disk.path());
    struct Case {
        const char* windows;
        std::optional<fs::path> expected;
    } cases[] = {
        {"C:\\Program Files\\Microsoft Games\\Flight Simulator 9\\", driveC / "Program Files/Microsoft Games/Flight Simulator 9"},
        {"c:\\PROGRAM FILES\\microsoft games\\flight simulator 9", driveC / "Program Files/Microsoft Games/Flight Simulator 9"},
        {"C:/Sims/FS9 Copy", driveC / "Sims/FS9 Copy"},
        {"C:\\Sims\\.\\Nowhere\\New Folder", driveC / "Sims/Nowhere/New Folder"},
        {"C:\\..\\..\\etc\\passwd", driveC / "etc/passwd"},
        {"C:\\", driveC},
        {"d:\\games\\fsx", driveD / "Games/FSX"},
        {"E:\\Games", std::nullopt},
        {"C:Games", std::nullopt},
        {"\\\\server\\share", std::nullopt},
        {"Games\\FSX", std::nullopt},
        {"", std::nullopt},
        {"1:\\x", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windows);
        EXPECT_EQ(r.ToLinuxPath(c.windows), c.expected);
    }

    // A prefix without its links still has drive C.
    fs::remove(prefix / "dosdevices/c:");
    // Even with the c: link removed, drive C still maps to drive_c.
    EXPECT_EQ(Registry::OpenPrefix(prefix.path()).ToLinuxPath("C:\\Sims"), driveC / "Sims");
}

TEST(Registry, DefaultPrefixFollowsTheEnvironment)
{
    // The caller's WINEPREFIX is saved first so it can be put back, since later tests in the same
    // process read the environment.
    std::string oldPrefix = std::getenv("WINEPREFIX") ? std::getenv("WINEPREFIX") : "";
    bool hadPrefix = std::getenv("WINEPREFIX") != nullptr;
    std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("WINEPREFIX", "/tmp/some prefix", 1);
    // A non-empty WINEPREFIX is used exactly as given. An empty one falls back to HOME/.wine,
    // which is checked only when HOME is set.
    EXPECT_EQ(Registry::DefaultPrefix(), fs::path("/tmp/some prefix"));
    ::setenv("WINEPREFIX", "", 1);
    if (!home.empty()) {
        EXPECT_EQ(Registry::DefaultPrefix(), fs::path(home) / ".wine");
    }
    if (hadPrefix)
        ::setenv("WINEPREFIX", oldPrefix.c_str(), 1);
    else
        ::unsetenv("WINEPREFIX");
}

TEST(Registry, ReadsTheSyntheticPrefix)
{
    TempDir prefix, disk;
    registry_fixture::MakePrefix(prefix.path(), disk.path());
    Result hives;
    Registry r = Registry::OpenPrefix(prefix.path(), &hives);
    // The Result converts to true only when the hives were read without error; its message is
    // printed if not.
    EXPECT_TRUE(hives) << hives.error;
    EXPECT_EQ(r.ReadString(Hive::LocalMachine, "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir"),
              "C:\\Program Files");
    EXPECT_EQ(r.ReadString(Hive::LocalMachine, "Software\\Microsoft\\DirectX", "Version"), "4.09.00.0904");
    EXPECT_EQ(r.ReadString(Hive::CurrentUser, "Software\\Wine\\Direct3D", "renderer"), "gl");
    // Six uninstall keys in the native view plus two found only in the 32-bit view make eight.
    EXPECT_EQ(r.SubkeyNames(Hive::LocalMachine, "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall").size(), 8u);
}
