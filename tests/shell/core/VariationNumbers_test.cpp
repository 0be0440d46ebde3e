#include "shell/core/VariationNumbers.h"

#include <gtest/gtest.h>

namespace {

// The variations as the simulators read them: the titles of fltsim.0, fltsim.1 ... up
// to the first missing number, each from the first section of that name.
std::vector<std::string> SimulatorTitles(const IniFile& ini)
{
    std::vector<std::string> titles;
    for (int n = 0; ini.HasSection("fltsim." + std::to_string(n)); ++n)
        titles.push_back(ini.ReadString("fltsim." + std::to_string(n), "title"));
    return titles;
}

TEST(VariationNumbers, HeadingsAreEveryOccurrenceAsTheReaderTakesThem)
{
    const std::string text = "\xEF\xBB\xBF[fltsim.0]\r\ntitle=A\r\n; [fltsim.9]\r\n  [ FLTSIM.1 ]  ; note\rx=1\n[fltsim.0]\ntitle=B";
    const std::vector<SectionHeading> h = SectionHeadings(text);
    ASSERT_EQ(h.size(), 3u);
    EXPECT_EQ(h[0].name, "fltsim.0");
    EXPECT_EQ(h[1].name, "FLTSIM.1");
    EXPECT_EQ(h[2].name, "fltsim.0");
    EXPECT_EQ(text.substr(h[1].begin, h[1].end - h[1].begin), "  [ FLTSIM.1 ]  ; note\rx=1\n");
    EXPECT_EQ(text.substr(h[2].begin), "[fltsim.0]\ntitle=B");
    EXPECT_EQ(SimulatorRun(h), (std::vector<size_t>{0, 1}));
    for (const char* name : {"fltsim.01", "fltsim.", "fltsim.1a", "fltsim_1", "xfltsim.1"})
        EXPECT_EQ(SimulatorVariationNumber(name), -1) << name;
    EXPECT_EQ(SimulatorVariationNumber("FltSim.12"), 12);
}

// A section name used twice: the second is never read by the simulators, and a delete
// keeps it so, byte for byte where it is.
TEST(VariationNumbers, AShadowedSectionStaysShadowedAndUntouched)
{
    const std::string shadow = "[FLTSIM.2]  ; an older copy\r\ntitle = C old\r\ntexture=old\r\n\r\n";
    struct Case {
        const char* what;
        std::string file;
        std::string erase;
        std::string expected;  // empty: refused, the file unchanged
        std::vector<std::string> read;
    };
    const std::string a = "[fltsim.0]\r\ntitle=A\r\n\r\n", b = "[fltsim.1]\r\ntitle=B\r\ntexture=1\r\n\r\n",
                      c = "[fltsim.2]\r\ntitle=C\r\ntexture=2\r\n\r\n", d = "[fltsim.3]\r\ntitle=D\r\ntexture=3\r\n";
    auto renamed = [](std::string s, const std::string& from, const std::string& to) {
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    const std::vector<Case> cases = {
        // Moving the run down would let the simulators read the copy as fltsim.2: the
        // last of the run takes the freed number instead.
        {"shadowed inside the run", a + b + c + shadow + d, "fltsim.1", a + c + shadow + renamed(d, "fltsim.3", "fltsim.1"),
         {"A", "D", "C"}},
        {"shadowed, the last deleted", a + b + c + shadow + d, "FLTSIM.3", a + b + c + shadow.substr(0, shadow.size() - 2),
         {"A", "B", "C"}},
        {"beyond a gap, a copy of an earlier section after it", a + b + d + renamed(c, "[fltsim.2]", "[fltsim.1]"),
         "fltsim.3", a + b + renamed(c, "[fltsim.2]", "[fltsim.1]"), {"A", "B"}},
        // Nothing else can take the copy's number before it.
        {"the copy of the section deleted", a + b + c + shadow, "fltsim.2", "", {"A", "B", "C"}},
        // The copy moves down with the section it stands behind.
        {"the copy at the end of the run", a + b + c + shadow, "fltsim.0",
         renamed(b, "fltsim.1", "fltsim.0") + renamed(c, "fltsim.2", "fltsim.1") + renamed(shadow, "FLTSIM.2", "FLTSIM.1"),
         {"B", "C"}},
        // The first section left untitled, the titled one beyond a gap with a copy of
        // its own: the titled one takes the freed number with its copy, the untitled
        // one stays where the simulators read it.
        {"the titled one beyond a gap, with its copy",
         a + "[fltsim.1]\r\nui_variation=placeholder\r\n\r\n[fltsim.3]\r\ntitle=T\r\n\r\n[fltsim.3]\r\ntitle=T copy\r\n",
         "fltsim.0",
         "[fltsim.1]\r\nui_variation=placeholder\r\n\r\n[fltsim.0]\r\ntitle=T\r\n\r\n[fltsim.0]\r\ntitle=T copy\r\n",
         {"T", ""}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        IniFile ini = IniFile::FromBytes(k.file);
        const Result r = EraseVariationSection(ini, k.erase);
        if (k.expected.empty()) {
            EXPECT_FALSE(r.ok);
            EXPECT_NE(r.error.find("more than once"), std::string::npos) << r.error;
            EXPECT_EQ(ini.Bytes(), k.file);
        } else {
            ASSERT_TRUE(r.ok) << r.error;
            EXPECT_EQ(ini.Bytes(), k.expected);
        }
        EXPECT_EQ(SimulatorTitles(ini), k.read);
        EXPECT_EQ(ini.Bytes().find("swap"), std::string::npos);
    }
}

// Files as real aircraft have them: the last number of the run used twice, a gap in
// the numbers, sections whose names the simulators never read. Each delete is done when
// some numbering keeps every other variation the simulators read (a copy moving with
// the section it stands behind), and refused only when none does.
TEST(VariationNumbers, DeletesAreRefusedOnlyWhenNoNumberingKeepsWhatIsRead)
{
    auto sec = [](const std::string& name, const std::string& title) {
        return "[" + name + "]\r\n" + (title.empty() ? "ui_variation=untitled" : "title=" + title) + "\r\n\r\n";
    };
    struct Case {
        const char* what;
        std::string file;
        std::string erase;
        std::string expected;  // empty: refused, the file unchanged
        std::vector<std::string> read;
    };
    const std::string a = sec("fltsim.0", "A"), b = sec("fltsim.1", "B"), c = sec("fltsim.2", "C");
    const std::string doubled = a + b + c + sec("fltsim.3", "D") + sec("fltsim.3", "D copy");
    const std::string gap = a + sec("fltsim.1", "") + sec("fltsim.3", "T");
    // A section that ends the file takes the blank line before it along.
    auto ending = [](std::string s) { return s.substr(0, s.size() - 2); };
    const std::vector<Case> cases = {
        {"last number twice, the first deleted", doubled, "FLTSIM.0",
         sec("fltsim.0", "B") + sec("fltsim.1", "C") + sec("fltsim.2", "D") + sec("fltsim.2", "D copy"), {"B", "C", "D"}},
        {"last number twice, one in the middle deleted", doubled, "FLTSIM.1",
         a + sec("fltsim.1", "C") + sec("fltsim.2", "D") + sec("fltsim.2", "D copy"), {"A", "C", "D"}},
        {"last number twice, the one before it deleted", doubled, "FLTSIM.2",
         a + b + sec("fltsim.2", "D") + sec("fltsim.2", "D copy"), {"A", "B", "D"}},
        {"last number twice, the section the copy stands behind deleted", doubled, "FLTSIM.3", "",
         {"A", "B", "C", "D"}},
        {"a gap, the first deleted", gap, "FLTSIM.0", sec("fltsim.1", "") + sec("fltsim.0", "T"), {"T", ""}},
        {"a gap, the one beyond it deleted", gap, "FLTSIM.3", ending(a + sec("fltsim.1", "")), {"A", ""}},
        {"a section never read beside the first", a + sec("fltsim.01", "X"), "FLTSIM.0", sec("fltsim.01", "X"), {}},
        {"a section never read deleted", a + b + sec("fltsim.01", "X"), "FLTSIM.01", ending(a + b), {"A", "B"}},
        {"a named section never read", a + b + sec("fltsim.x", "X"), "FLTSIM.0", sec("fltsim.0", "B") + sec("fltsim.x", "X"),
         {"B"}},
        {"only a named section never read left", a + sec("fltsim.x", "X"), "FLTSIM.0", sec("fltsim.x", "X"), {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        IniFile ini = IniFile::FromBytes(k.file);
        const Result r = EraseVariationSection(ini, k.erase);
        if (k.expected.empty()) {
            EXPECT_FALSE(r.ok);
            EXPECT_NE(r.error.find("[fltsim.3] more than once"), std::string::npos) << r.error;
            EXPECT_EQ(ini.Bytes(), k.file);
        } else {
            ASSERT_TRUE(r.ok) << r.error;
            EXPECT_EQ(ini.Bytes(), k.expected);
        }
        EXPECT_EQ(SimulatorTitles(ini), k.read);
    }
}

// A file saved in UTF-16 is renumbered in UTF-16, its copies moved along.
TEST(VariationNumbers, AUtf16FileStaysUtf16)
{
    auto wide = [](const std::string& ascii) {
        std::string out = "\xFF\xFE";
        for (char ch : ascii)
            out += {ch, '\0'};
        return out;
    };
    const std::string text = "[fltsim.0]\r\ntitle=A\r\n[fltsim.1]\r\ntitle=B\r\n[FLTSIM.1]\r\ntitle=B copy\r\n";
    IniFile ini = IniFile::FromBytes(wide(text) + "\x7F");  // an odd last byte stays too
    ASSERT_TRUE(EraseVariationSection(ini, "FLTSIM.0").ok);
    EXPECT_EQ(ini.Bytes(), wide("[fltsim.0]\r\ntitle=B\r\n[FLTSIM.0]\r\ntitle=B copy\r\n") + "\x7F");
    EXPECT_EQ(SimulatorTitles(ini), (std::vector<std::string>{"B"}));
}

}  // namespace
