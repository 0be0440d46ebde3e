// What a rescan and an open take away from an aircraft's folders: what the program's
// own commands and saves left when they were stopped, and nothing of the user's, even
// where its name looks like one of the program's temporary files.

#include "Journey.h"

#include "fixtures/AircraftTree.h"
#include "platform/AtomicFile.h"
#include "platform/ShellOps.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowTreeMenu.h"
#include "textures/TextureFormatKind.h"

#include <QAction>
#include <gtest/gtest.h>

#include <map>

namespace fs = std::filesystem;
using fixtures::ReadFile;
using fixtures::WriteFile;

namespace {

std::map<std::string, std::string> Tree(const fs::path& folder) { return fixtures::EverythingBelow(folder); }

// What stopped commands and saves of the program leave: a settings file cut short, a
// texture folder half copied, and a folder an older version was filling when it was
// stopped (its older name form, its unfinished mark naming the folder); with
// `textures`, a texture cut short too (an open removes those, a rescan leaves the
// texture folders alone).
std::vector<fs::path> LeaveTheProgramsOwn(const fs::path& aircraft, const fs::path& textures, bool inTextures)
{
    const fs::path cfg = aircraft / TemporaryNameFor(aircraft / "aircraft.cfg");
    const fs::path texture = textures / TemporaryNameFor(textures / "demo_fuselage_l.bmp");
    const fs::path copy = aircraft / TemporaryNameFor(aircraft / "texture.2");
    const fs::path older = aircraft / ".texture.3.0badc0de.tmp";
    WriteFile(cfg, "[fltsim.0]\r\ntitle=half");
    WriteFile(copy / "demo_fuselage_l.bmp", ReadFile(textures / "demo_fuselage_l.bmp"));
    WriteFile(older / "demo_wings.bmp", ReadFile(textures / "demo_wings.bmp"));
    EXPECT_TRUE(ShellOps::MarkFolderUnfinished(older, "texture.3"));
    if (!inTextures)
        return {cfg, copy, older};
    WriteFile(texture, std::string(700, 'Z'));
    return {cfg, copy, older, texture};
}

TEST(TemporaryLookalikes, TheUsersOwnStaysThroughARescanAndAnOpen)
{
    journey::Journey j(journey::DxtBmpCase("DXT1", kKindDxt1, true));
    const fs::path aircraft = j.AircraftFolder(), textures = j.TextureFolder(0);
    // A painter's backup folder with a texture in it, an older version's texture cut
    // short (its form proves nothing), a folder of that form without the program's
    // mark, and another program's file with a name like the program's.
    WriteFile(aircraft / ".backup.20261218.tmp" / "demo_fuselage_l.bmp", ReadFile(textures / "demo_fuselage_l.bmp"));
    WriteFile(aircraft / ".backup.20261218.tmp" / "notes.txt", "the blue one");
    WriteFile(textures / ".demo_wings.bmp.0badc0de.tmp", std::string(300, 'W'));
    WriteFile(aircraft / ".texture.7.1234abcd.tmp" / "demo_tail.bmp", ReadFile(textures / "demo_tail.bmp"));
    WriteFile(aircraft / ".texture.1.tintora-0123456789abcdef.tmp" / "x.bmp", "not ours");
    const auto users = Tree(aircraft);

    for (const bool open : {false, true}) {
        SCOPED_TRACE(open ? "an open" : "a rescan");
        const std::vector<fs::path> ours = LeaveTheProgramsOwn(aircraft, textures, open);
        if (open)
            ASSERT_TRUE(j.OpenVariation(0));
        else
            j.Window().TreeMenu().RefreshList1->trigger();
        for (const fs::path& p : ours)
            EXPECT_FALSE(fs::exists(p)) << p;
        EXPECT_EQ(Tree(aircraft), users) << "every file and folder of the user's, byte for byte";
    }
}

}  // namespace
