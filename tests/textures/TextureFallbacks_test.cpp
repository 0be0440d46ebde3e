// A livery folder's texture.cfg: which folders its fallbacks lead to, which are not
// followed and why, and where the lookup then finds a texture and a save writes it.
#include "textures/TextureFallbacks.h"
#include "textures/TextureTable.h"

#include "fixtures/AircraftTree.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// A simulator folder with an aircraft of four texture folders and a second aircraft, and
// a folder beside the simulator folder (outside it).
struct Sim {
    // beside is a second temporary folder, so anything under it lies outside the simulator folder
    // that dir holds.
    TempDir dir, beside;
    // Members are built in declaration order, so dir must stay declared before the paths made from
    // it, and each path before the next one that extends it.
    fs::path sim = dir.path() / "FSX";
    fs::path aircraft = sim / "SimObjects" / "Airplanes" / "Demo";
    fs::path livery = aircraft / "texture.1";
    Sim()
    {
        // The mixed letter case of these names is what the cases later ask for in another case,
        // and plain texture is the aircraft's base folder.
        for (const char* f : {"texture.1", "Texture.Common", "TEXTURE.interior1", "texture", "model"})
            fs::create_directories(aircraft / f);
        // Reached from texture.1 as ..\..\Other Plane\texture: two steps up land in Airplanes.
        fs::create_directories(sim / "SimObjects" / "Airplanes" / "Other Plane" / "Texture");
        fs::create_directories(sim / "Texture");
        fs::create_directories(beside.path() / "texture");
    }
    // Each call overwrites the folder's cfg, which lets one Sim serve a whole table of cases.
    void Cfg(const fs::path& folder, const std::string& text) const
    {
        fixtures::WriteFile(folder / "Texture.CFG", text);
    }
    // fsx defaults to true; only the older-layout case passes false, which turns off texture.cfg
    // reading.
    TextureLookup Lookup(bool fsx = true) const
    {
        TextureLookup l;
        l.modelFolder = aircraft / "model";
        l.currentTextureFolder = livery;
        l.fsPath = sim;
        l.fsxLayout = fsx;
        return l;
    }
};

// Keys are numbered from 1 in the order given, with CRLF line ends: {"a", "b"} gives fallback.1=a
// and fallback.2=b under [fltsim].
std::string Fallbacks(const std::vector<std::string>& values)
{
    std::string text = "[fltsim]\r\n";
    for (size_t i = 0; i < values.size(); ++i)
        text += "fallback." + std::to_string(i + 1) + "=" + values[i] + "\r\n";
    return text;
}

}  // namespace

TEST(TextureFallbacks, WhereEachFallbackLeads)
{
    struct Case {
        const char* what;
        std::string cfg;
        std::vector<std::string> folders;  // below the aircraft's folder ("/" for the simulator's), in order
        std::vector<std::string> notes;    // a piece of each line not followed, in order
    };
    Sim s;
    // Six steps up from texture.1 pass Demo, Airplanes, SimObjects, FSX and dir, reaching dir's
    // parent, so this names beside only when both temporary folders share that parent.
    const std::string outside = "..\\..\\..\\..\\..\\..\\" + s.beside.path().filename().string() + "\\texture";
    const std::vector<Case> cases = {
        {"one fallback", Fallbacks({"..\\texture.common"}), {"Texture.Common"}, {}},
        {"two in order, names in other letter case, either separator",
         Fallbacks({"..\\Texture.Interior1", "../TEXTURE.COMMON/"}), {"TEXTURE.interior1", "Texture.Common"}, {}},
        {"another aircraft's folder and the simulator's",
         Fallbacks({"..\\..\\Other Plane\\texture", "..\\..\\..\\..\\Texture"}),
         {"/SimObjects/Airplanes/Other Plane/Texture", "/Texture"}, {}},
        {"blanks and a key in other letter case", "[FLTSIM]\r\nFallback.1 =  ..\\texture.common  \r\n",
         {"Texture.Common"}, {}},
        {"outside the simulator folder", Fallbacks({outside, "..\\texture"}), {"texture"},
         {"fallback.1=" + outside + " is not followed: it leads outside the simulator folder"}},
        {"an absolute path", Fallbacks({"C:\\FSX\\Texture", "\\Texture"}), {},
         {"not a path relative to the folder", "not a path relative to the folder"}},
        {"back to itself, and twice the same", Fallbacks({"..\\texture.1", ".", "..\\texture", "..\\TEXTURE"}),
         {"texture"},
         {"leads back to the folder itself", "leads back to the folder itself", "listed before it"}},
        {"a folder that does not exist", Fallbacks({"..\\texture.gone", "..\\texture"}), {"texture"},
         {"does not exist"}},
        {"read up to the first missing number",
         "[fltsim]\r\nfallback.1=..\\texture\r\nfallback.3=..\\texture.common\r\n", {"texture"},
         {"fallback.3=..\\texture.common is not read: fallback.2 is missing"}},
        {"another section's keys do not count", "[general]\r\nfallback.1=..\\texture\r\n", {}, {}},
    };
    // One Sim serves every case, since only the livery's cfg changes and Cfg replaces it each
    // time.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s.Cfg(s.livery, c.cfg);
        const TextureFallbacks got = ReadTextureFallbacks(s.livery, s.sim);
        std::vector<fs::path> want;
        for (const std::string& f : c.folders)
            want.push_back(f.front() == '/' ? s.sim / f.substr(1) : s.aircraft / f);
        EXPECT_EQ(got.folders, want);
        // ASSERT stops the case here so the loop below never indexes past the notes actually
        // returned.
        ASSERT_EQ(got.notFollowed.size(), c.notes.size());
        for (size_t i = 0; i < c.notes.size(); ++i)
            EXPECT_NE(got.notFollowed[i].find(c.notes[i]), std::string::npos) << got.notFollowed[i];
        // Even a cfg with no [fltsim] section counts as readable.
        EXPECT_FALSE(got.unreadable);
    }
}

TEST(TextureFallbacks, ALinkLeadingOutsideIsNotFollowed)
{
    Sim s;
    // This link stands inside the aircraft folder but leads to beside's folder, outside the
    // simulator.
    fs::create_directory_symlink(s.beside.path() / "texture", s.aircraft / "texture.linked");
    // A link inside the simulator folder is followed like any folder.
    fs::create_directory_symlink(s.aircraft / "Texture.Common", s.aircraft / "texture.shared");
    s.Cfg(s.livery, Fallbacks({"..\\texture.linked", "..\\texture.shared"}));
    const TextureFallbacks got = ReadTextureFallbacks(s.livery, s.sim);
    // The followed folder is the link's own path, not the Texture.Common it leads to.
    EXPECT_EQ(got.folders, std::vector<fs::path>{s.aircraft / "texture.shared"});
    ASSERT_EQ(got.notFollowed.size(), 1u);
    EXPECT_NE(got.notFollowed[0].find("through a link"), std::string::npos) << got.notFollowed[0];
}

// Two liveries that name each other: each reads the other's folder, neither the
// other's own list, and the circle is noted.
TEST(TextureFallbacks, TwoLiveriesNamingEachOtherMakeNoLoop)
{
    Sim s;
    // texture.2 names texture.1 back, which closes the circle, and adds Texture.Common, which only
    // texture.2's own list reaches.
    const fs::path other = s.aircraft / "texture.2";
    fs::create_directories(other);
    s.Cfg(s.livery, Fallbacks({"..\\texture.2"}));
    s.Cfg(other, Fallbacks({"..\\texture.1", "..\\Texture.Common"}));
    fixtures::WriteFile(other / "tail.bmp", fixtures::TinyBmp(4, 4, 1, 2, 3));
    // wing.bmp is placed only where texture.2's second fallback would lead, so finding it would
    // show that list had been followed.
    fixtures::WriteFile(s.aircraft / "Texture.Common" / "wing.bmp", fixtures::TinyBmp(4, 4, 1, 2, 3));

    const TextureFallbacks got = ReadTextureFallbacks(s.livery, s.sim);
    // texture.1's list yields only texture.2, and the line in texture.2 leading back to texture.1
    // is the single note.
    EXPECT_EQ(got.folders, std::vector<fs::path>{other});
    ASSERT_EQ(got.notFollowed.size(), 1u);
    EXPECT_NE(got.notFollowed[0].find("in a circle"), std::string::npos) << got.notFollowed[0];

    TextureTable table;
    table.SetLookup(s.Lookup());
    // The request in another letter case still finds the file as stored.
    EXPECT_EQ(table.FindTextureFile("TAIL.bmp"), other / "tail.bmp");
    EXPECT_TRUE(table.FindTextureFile("wing.bmp").empty()) << "texture.2's own fallbacks are not followed";
}

TEST(TextureFallbacks, TheLookupTakesThemRightAfterTheLiveryFolder)
{
    struct Case {
        const char* what;
        std::vector<std::string> holding;  // folders below the aircraft that hold the texture
        bool fsx;
        std::string found;  // empty: nowhere
        TexturePlace place;
    };
    const std::vector<Case> cases = {
        {"the livery's own file first", {"texture.1", "Texture.Common"}, true, "texture.1", TexturePlace::Variation},
        {"the first fallback that has it", {"TEXTURE.interior1", "Texture.Common", "model"}, true, "TEXTURE.interior1",
         TexturePlace::Fallback},
        {"the second when the first lacks it", {"Texture.Common", "model", "texture"}, true, "Texture.Common",
         TexturePlace::Fallback},
        {"then the places as before", {"model", "texture"}, true, "model", TexturePlace::Model},
        {"the older layout reads no texture.cfg", {"Texture.Common", "texture"}, false, "texture", TexturePlace::Base},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh Sim per case, since each case writes Fuse.bmp into different folders.
        Sim s;
        // Interior1 comes before common, which decides the second case: both hold the file and
        // TEXTURE.interior1 wins.
        s.Cfg(s.livery, Fallbacks({"..\\Texture.Interior1", "..\\texture.common"}));
        for (const std::string& f : c.holding)
            fixtures::WriteFile(s.aircraft / f / "Fuse.bmp", fixtures::TinyBmp(4, 4, 1, 2, 3));
        TextureLookup lookup = s.Lookup(c.fsx);
        // For the third case the livery and Interior1 lack the file, so Texture.Common is found as
        // a fallback ahead of model and texture. In the older layout the cfg is ignored and
        // texture is found as Base.
        ReadLookupFallbacks(lookup, false);
        const FoundTexture found = LookUpTexture(lookup, "fuse.BMP");
        // The file is written as Fuse.bmp but asked for as fuse.BMP, so the found path carries the
        // stored name.
        EXPECT_EQ(found.path, s.aircraft / c.found / "Fuse.bmp");
        EXPECT_EQ(found.place, c.place);
        // The same without the fallbacks read beforehand.
        EXPECT_EQ(FindTexture(s.Lookup(c.fsx), "fuse.BMP"), found.path);
        // A file found elsewhere than in the livery's folder is saved as a new file there.
        EXPECT_EQ(SaveFileFor(lookup, "fuse.BMP", found).path,
                  c.place == TexturePlace::Variation ? found.path : s.livery / "fuse.BMP");
    }
}
