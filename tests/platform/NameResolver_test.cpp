/*
 * Checks the resolver that maps a name written with backslashes or slashes onto a real path under
 * a folder, matching each component regardless of case. The fixture builds a small plane folder
 * plus an "outside" sibling in a temporary directory. One test checks found and missing results
 * against paths relative to that folder, another checks names that must be refused and the
 * IsSafeName length limit, and another uses symbolic links to show how the optional root argument
 * widens what counts as inside. The last checks single-entry lookup and the containment test.
 */
#include "platform/NameResolver.h"

#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using NameResolver::Resolve;
using NameResolver::Status;

namespace {

// Parent folders are created first so a file can be written at any depth; the one-byte content
// only makes the file exist.
void Touch(const fs::path& p)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
}

class NameResolverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plane = dir / "Aircraft" / "Jet";
        Touch(plane / "Model" / "B737.MDL");
        Touch(plane / "texture.Blue" / "fuselage.bmp");
        Touch(plane / "texture.blue" / "exact.bmp");  // exact match wins over the other case
        Touch(dir / "outside" / "secret.txt");
    }
    TempDir dir;
    fs::path plane;
};

TEST_F(NameResolverTest, MatchesEachComponentWithoutRegardToCase)
{
    struct Case {
        const char* name;
        Status status;
        fs::path expected;  // relative to the plane folder
    };
    // A missing name still yields a path, with the unmatched part kept as written after the last
    // component found: Model exists, so "model\\missing.mdl" gives Model/missing.mdl. A leading
    // "." and a doubled separator are skipped, and the empty name resolves to the plane folder
    // itself.
    const Case cases[] = {
        {"model\\b737.mdl", Status::Found, "Model/B737.MDL"},
        {"MODEL/B737.mdl", Status::Found, "Model/B737.MDL"},
        {".\\model\\\\b737.mdl", Status::Found, "Model/B737.MDL"},
        {"texture.blue\\exact.bmp", Status::Found, "texture.blue/exact.bmp"},
        {"texture.Blue", Status::Found, "texture.Blue"},
        {"TEXTURE.BLUE", Status::Found, "texture.Blue"},  // first by byte order of names
        {"model\\missing.mdl", Status::Missing, "Model/missing.mdl"},
        {"nofolder\\x.mdl", Status::Missing, "nofolder/x.mdl"},
        {"", Status::Found, "."},
    };
    for (const auto& c : cases) {
        auto r = Resolve(plane, c.name);
        EXPECT_EQ(r.status, c.status) << c.name;
        // Comparing relative paths keeps the expectations independent of where the temporary
        // directory lives.
        EXPECT_EQ(r.path.lexically_relative(plane), c.expected) << c.name;
    }
}

TEST_F(NameResolverTest, RefusesNamesThatLeaveTheFolder)
{
    // Covers parent steps, absolute and rooted names, drive letters with and without a separator,
    // a component ending in a dot followed by "..", and components of three dots.
    const char* hostile[] = {
        "..",          "..\\..\\outside\\secret.txt", "model\\..\\..\\x", "/etc/passwd", "\\Windows",
        "C:\\Windows", "c:model",                      "texture.\\..",     "...",         "model/.../x",
    };
    for (const char* name : hostile) {
        auto r = Resolve(plane, name);
        EXPECT_EQ(r.status, Status::Refused) << name;
        EXPECT_TRUE(r.path.empty()) << name;
        EXPECT_FALSE(NameResolver::IsSafeName(name)) << name;
    }
    EXPECT_TRUE(NameResolver::IsSafeName("texture.1\\a.bmp"));
    // The name is 262 characters long when its last component has 256, and 261 when it has 255,
    // which is accepted. The limit therefore applies to each component and not to the whole name.
    EXPECT_FALSE(NameResolver::IsSafeName("model\\" + std::string(256, 'a')));
    EXPECT_TRUE(NameResolver::IsSafeName("model\\" + std::string(255, 'a')));
}

TEST_F(NameResolverTest, RefusesLinksThatLeadOutside)
{
    // The link sits inside the plane folder but points to the sibling "outside" folder, so its
    // target lies beyond plane and within dir.
    fs::create_directory_symlink(dir / "outside", plane / "texture.link");
    EXPECT_TRUE(Resolve(plane, "texture.link\\secret.txt").refused());
    // ...but a wider root lets the same link through.
    EXPECT_TRUE(Resolve(plane, "texture.link\\secret.txt", dir.path()).found());
    // A dangling link counts as missing, never as found.
    fs::create_symlink(dir / "nowhere", plane / "dangling");
    EXPECT_FALSE(Resolve(plane, "dangling").found());
}

TEST_F(NameResolverTest, FindEntryAndIsInside)
{
    EXPECT_EQ(NameResolver::FindEntry(plane, "MODEL"), plane / "Model");
    EXPECT_TRUE(NameResolver::FindEntry(plane, "nothing").empty());
    EXPECT_TRUE(NameResolver::IsInside(dir.path(), plane / "Model"));
    EXPECT_TRUE(NameResolver::IsInside(plane, plane));
    EXPECT_FALSE(NameResolver::IsInside(plane, dir / "outside"));
    // plane/"Mod" is a character prefix of plane/"Model", so only a comparison by whole components
    // returns false here.
    EXPECT_FALSE(NameResolver::IsInside(plane / "Mod", plane / "Model"));  // not a prefix of names
}

}  // namespace
