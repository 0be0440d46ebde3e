// Editing in an outside editor: a stand-in editor program (built with the tests) works on
// the exchange file the way real editors do, and the textures of a fake host follow.
#include "editor/ui/Eg_tela.h"
#include "support/TestProgramFolder.h"

#include "FakeTextureHost.h"
#include "editor/ui/Eg_area.h"
#include "editor/ui/Eg_editor3.h"
#include "platform/ProgramFolder.h"
#include "support/MessageRecorder.h"
#include "support/TempDir.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

constexpr int32_t kW = 30, kH = 20;  // odd rows: 24-bit rows of the group need padding

std::string ReadText(const fs::path& p)
{
    std::ifstream f(p);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Each pixel with blue, green and red inverted (kColour) or alpha inverted (kAlpha).
enum Channel { kColour, kAlpha };
std::vector<uint8_t> Inverted(std::vector<uint8_t> s, Channel c)
{
    for (size_t i = 0; i < s.size(); i += 4)
        for (size_t k = (c == kColour ? 0 : 3); k < (c == kColour ? 3u : 4u); ++k)
            s[i + k] = uint8_t(255 - s[i + k]);
    return s;
}

// A group of three textures over a fake host, with the stand-in editor's mode and log.
struct OutsideSession {
    TempDir dir;
    TEditorConfig config = DefaultEditorConfig();
    FakeTextureHost host;
    TEditor editor;
    MessageRecorder boxes;
    TNomesTextura names{{"wing.bmp", "fuselage.BMP", "tail.bmp"}};
    TIndicesTextura numbers{{4, 7, 9}};
    std::map<uint8_t, std::vector<uint8_t>> original;
    fs::path log;

    explicit OutsideSession(const char* mode)
    {
        ProgramFolder::Override(dir.path());
        log = dir / "editor.log";
        setenv("TINTORA_FAKE_EDITOR", mode, 1);
        setenv("TINTORA_FAKE_EDITOR_LOG", log.c_str(), 1);
        editor.Config = &config;
        for (uint8_t n : {4, 7, 9}) {
            host.Add(n, kW, kH);
            // Alpha that varies, so the alpha way is seen pixel by pixel.
            auto& s = host.surfaces[n];
            for (size_t i = 3; i < s.size(); i += 4)
                s[i] = uint8_t(i * 7 + n);
        }
        original = host.surfaces;
        host.Bind(editor);
    }
    ~OutsideSession()
    {
        editor.CloseEditor3();
        UseTestProgramFolder();
        unsetenv("TINTORA_FAKE_EDITOR");
        unsetenv("TINTORA_FAKE_EDITOR_LOG");
    }

    bool Start(Channel c, const std::string& program)
    {
        editor.ShowEditor3(c == kColour);
        return editor.EditarSuperficieEditor3(3, kW, kH, tvCimaEsquerda, false, &names, &numbers, program);
    }
    bool SurfacesAre(const std::map<uint8_t, std::vector<uint8_t>>& want) const { return host.surfaces == want; }
    std::map<uint8_t, std::vector<uint8_t>> InvertedAll(Channel c) const
    {
        auto m = original;
        for (auto& [n, s] : m)
            s = Inverted(s, c);
        return m;
    }
    bool Logged(const std::string& line) const
    {
        return ("\n" + ReadText(log)).find("\n" + line + "\n") != std::string::npos;
    }
    size_t Saves() const
    {
        size_t n = 0;
        for (size_t at = ReadText(log).find("saved"); at != std::string::npos; at = ReadText(log).find("saved", at + 1))
            ++n;
        return n;
    }
    fs::path Exchange() const { return dir / "_LVT.bmp"; }
    // The watch has settled on the exchange file as it stands (and reported it, if new).
    bool CutSaveLookedAt() { return editor.Ponte3->Documento().Known() == StampOf(Exchange()); }
    // After the end of an editing, no timer or watch of the editing is left that could
    // take a file or end the editing again; what was already posted is handled first.
    void ExpectNothingLeftToFire()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_FALSE(editor.Ponte3->Timer.isActive());
        EXPECT_FALSE(editor.Ponte3->Documento().Watching());
        EXPECT_FALSE(editor.Ponte3->LVT_Editor->Documento().Watching());
    }
    bool AnyExchangeFileLeft() const { return fs::exists(dir / "_LVT.bmp") || fs::exists(dir / "OLE_TEMP.bmp"); }
};

// ---- the started program ----

enum class Ending { ByItself, AircraftCloses };

struct ProgramCase {
    const char* name;
    const char* mode;
    Channel channel;
    bool blankInPath;
    Ending ending;
    bool inverted;   // the textures end inverted, else as they were
    bool changed;    // the editor reports them changed
    bool written;    // anything was written back
    bool toldNoChange;
};

void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.name; }

class OutsideProgram : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(OutsideProgram, PictureComesBackAndEditingEnds)
{
    const ProgramCase& c = GetParam();
    OutsideSession s(c.mode);
    std::string program = TINTORA_FAKE_EDITOR;
    if (c.blankInPath) {
        const fs::path folder = s.dir / "my editors";
        fs::create_directories(folder);
        fs::copy_file(program, folder / "fake editor");
        fs::permissions(folder / "fake editor", fs::perms::owner_all);
        program = (folder / "fake editor").string();
    }
    ASSERT_TRUE(s.Start(c.channel, program));
    EXPECT_TRUE(s.editor.Editor3ExeAtivo);
    EXPECT_FALSE(s.editor.isVisible());
    // The exchange file is the program's one argument, its path unsplit.
    // (The program notes the count before the argument.)
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.Logged("arg " + s.Exchange().string()); }, 5000));
    EXPECT_TRUE(s.Logged("args 1"));
    TJanelaEditor3* w = s.editor.Ponte3->Janela;
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Outside Editor");
    EXPECT_TRUE(w->LbTexturas->text().contains("wing.bmp, fuselage.BMP, tail.bmp"));
    EXPECT_TRUE(w->LbArquivo->text().contains(QString::fromStdString(s.Exchange().string())));

    if (c.mode == std::string("truncated")) {
        // The cut file settles and is refused; the whole one after it is taken.
        ASSERT_TRUE(QTest::qWaitFor([&] { return s.Saves() == 1; }, 5000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return s.CutSaveLookedAt(); }, 5000));
        EXPECT_TRUE(s.host.written.empty());
        EXPECT_TRUE(s.SurfacesAre(s.original));
        std::ofstream(s.Exchange().string() + ".go") << "";
    }
    if (c.mode == std::string("twice")) {
        // Both saves are taken while the program runs.
        ASSERT_TRUE(QTest::qWaitFor([&] { return s.SurfacesAre(s.InvertedAll(c.channel)); }, 5000));
        EXPECT_EQ(s.host.closed, 0);
        std::ofstream(s.Exchange().string() + ".go") << "";
    }
    int64_t pid = 0;
    if (c.ending == Ending::AircraftCloses) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return s.Saves() == 1; }, 5000));
        pid = s.editor.Ponte3->Processo.ProcessId();
        // The aircraft closes: the last save is taken first, then the program is asked to end.
        s.editor.Editor3ExeCarregaBitmap();
        s.editor.CloseEditor3();
        EXPECT_TRUE(QTest::qWaitFor([&] { return s.Logged("term"); }, 3000));
        EXPECT_EQ(::kill(pid_t(pid), 0), 0) << "the program was killed";
        ::kill(pid_t(pid), SIGKILL);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.host.closed > 0; }, 10000));
    s.ExpectNothingLeftToFire();
    EXPECT_EQ(s.host.closed, 1);
    EXPECT_FALSE(s.editor.Editor3ExeAtivo);
    EXPECT_FALSE(s.editor.Editor3EmEdicao());
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(s.SurfacesAre(c.inverted ? s.InvertedAll(c.channel) : s.original));
    EXPECT_EQ(!s.host.written.empty(), c.written);
    if (c.mode == std::string("twice")) {
        EXPECT_EQ(s.host.written.size(), 6u);  // every texture, at each save
    }
    bool anyChanged = false;
    for (int i = 0; i < 3; ++i)
        anyChanged = anyChanged || s.editor.EstadosTextura[size_t(i)].Alterada;
    EXPECT_EQ(anyChanged, c.changed);
    EXPECT_EQ(s.boxes.Count("The outside editor ended without changing the picture."), c.toldNoChange ? 1 : 0);
    EXPECT_EQ(s.boxes.boxes.size(), c.toldNoChange ? 1u : 0u);
    EXPECT_FALSE(s.AnyExchangeFileLeft());
    EXPECT_EQ(s.host.log.back(), "closed");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutsideProgram,
    ::testing::Values(
        ProgramCase{"InvertAndExit", "invert", kColour, false, Ending::ByItself, true, true, true, false},
        ProgramCase{"ExitAtOnce", "exit", kColour, false, Ending::ByItself, false, false, false, true},
        ProgramCase{"AnotherSize", "size", kColour, false, Ending::ByItself, false, false, false, false},
        ProgramCase{"TruncatedThenWhole", "truncated", kColour, false, Ending::ByItself, true, true, true, false},
        ProgramCase{"TwoSavesWhileRunning", "twice", kColour, false, Ending::ByItself, false, false, true, false},
        ProgramCase{"RunsUntilTheAircraftCloses", "wait", kColour, false, Ending::AircraftCloses, true, true, true,
                    false},
        ProgramCase{"PathWithABlank", "invert", kColour, true, Ending::ByItself, true, true, true, false},
        ProgramCase{"AlphaWayExact", "invert", kAlpha, false, Ending::ByItself, true, true, true, false}),
    [](const ::testing::TestParamInfo<ProgramCase>& i) { return std::string(i.param.name); });

// A start that fails opens no edit; the main window's close then reports the end once.
// The desktop way that finds no application says nothing of its own (the main window
// reports the failed start).
TEST(OutsideProgramStart, FailuresAreToldAndLeaveNothing)
{
    enum Setup { kNoProgram, kFolderTaken, kNoApplication };
    struct Case {
        const char* name;
        Setup setup;
        const char* text;  // the editor's one message, or none
        int32_t error;
    };
    for (const Case& c : {Case{"cannot start", kNoProgram, "Error: ", 0},
                          Case{"folder not writable", kFolderTaken, "Error writing ", -2},
                          Case{"no desktop application", kNoApplication, nullptr, 0}}) {
        SCOPED_TRACE(c.name);
        OutsideSession s("invert");
        std::string program = TINTORA_FAKE_EDITOR;
        if (c.setup == kFolderTaken) {
            // Read-only for every user, the superuser too: the file's name is held by a
            // folder that cannot be removed.
            fs::create_directories(s.Exchange() / "held");
            fs::permissions(s.dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
        } else if (c.setup == kNoProgram) {
            program = (s.dir / "no such editor").string();
        } else {
            program.clear();
            s.editor.ShowEditor3(true);
            s.editor.Ponte3->LVT_Editor->Abridor = [](const fs::path&) { return false; };
        }
        EXPECT_FALSE(s.Start(kColour, program));
        ASSERT_EQ(s.boxes.boxes.size(), c.text ? 1u : 0u);
        if (c.text) {
            const std::string text = s.boxes.boxes[0].request.text;
            EXPECT_EQ(text.rfind(c.text, 0), 0u) << text;
            EXPECT_GT(text.size(), std::string(c.text).size());
            if (c.setup == kFolderTaken) {
                EXPECT_EQ(text, "Error writing " + s.Exchange().string());
            }
        }
        EXPECT_EQ(s.editor.Editor3ExeErro, c.error);
        EXPECT_FALSE(s.editor.Editor3ExeAtivo);
        EXPECT_FALSE(s.editor.Ponte3->Janela->isVisible());
        s.editor.CloseEditor3();
        s.editor.CloseEditor3();
        EXPECT_EQ(s.host.closed, 1);
        EXPECT_TRUE(s.SurfacesAre(s.original));
        EXPECT_FALSE(s.Logged("saved"));
        fs::permissions(s.dir.path(), fs::perms::owner_all);
        if (c.setup == kFolderTaken)
            fs::remove_all(s.Exchange());
        EXPECT_FALSE(s.AnyExchangeFileLeft());
    }
}

// Finish right after a save that the watch has not reported yet: the save is taken
// before the file goes; a program of ours is asked to end and, refusing, left running.
TEST(OutsideFinish, TakesTheLastSaveBeforeTheFileGoes)
{
    for (bool desktop : {false, true}) {
        SCOPED_TRACE(desktop ? "desktop application" : "started program");
        OutsideSession s("wait");
        ChildProcess application;
        s.editor.ShowEditor3(true);
        s.editor.Ponte3->LVT_Editor->Abridor = [&](const fs::path& f) {
            return application.Start(TINTORA_FAKE_EDITOR, {f.string()}).ok;
        };
        // Neither watch settles by itself within the test.
        s.editor.Ponte3->Documento().SetPollInterval(std::chrono::minutes(1));
        s.editor.Ponte3->LVT_Editor->Documento().SetPollInterval(std::chrono::minutes(1));
        ASSERT_TRUE(s.editor.EditarSuperficieEditor3(3, kW, kH, tvCimaEsquerda, false, &s.names, &s.numbers,
                                                     desktop ? "" : TINTORA_FAKE_EDITOR));
        ASSERT_TRUE(QTest::qWaitFor([&] { return s.Saves() == 1; }, 5000));
        QTest::qWait(100);
        EXPECT_TRUE(s.host.written.empty());
        const int64_t pid = desktop ? application.ProcessId() : s.editor.Ponte3->Processo.ProcessId();
        s.editor.Ponte3->Janela->BtFinish->click();
        EXPECT_EQ(s.host.closed, 1);
        EXPECT_TRUE(s.SurfacesAre(s.InvertedAll(kColour)));
        EXPECT_TRUE(s.editor.EstadosTextura[2].Alterada);
        EXPECT_FALSE(s.editor.Editor3EmEdicao());
        EXPECT_FALSE(s.AnyExchangeFileLeft());
        QTest::qWait(200);
        EXPECT_EQ(s.Logged("term"), !desktop);
        EXPECT_EQ(::kill(pid_t(pid), 0), 0) << "the program was killed";
        ::kill(pid_t(pid), SIGKILL);
    }
}

// ---- the desktop's application ----

enum class DesktopEnd { Finish, AircraftCloses };

struct DesktopCase {
    const char* name;
    Channel channel;
    DesktopEnd end;
};

void PrintTo(const DesktopCase& c, std::ostream* os) { *os << c.name; }

class OutsideDesktop : public ::testing::TestWithParam<DesktopCase> {};

TEST_P(OutsideDesktop, SavesFlowBackUntilTheEditingEnds)
{
    const DesktopCase& c = GetParam();
    OutsideSession s("twice");
    ChildProcess application;
    fs::path opened;
    s.editor.ShowEditor3(c.channel == kColour);
    s.editor.Ponte3->LVT_Editor->Abridor = [&](const fs::path& f) {
        opened = f;
        return application.Start(TINTORA_FAKE_EDITOR, {f.string()}).ok;
    };
    ASSERT_TRUE(s.editor.EditarSuperficieEditor3(3, kW, kH, tvCimaEsquerda, false, &s.names, &s.numbers, ""));
    EXPECT_EQ(opened, s.dir / "OLE_TEMP.bmp");
    EXPECT_FALSE(s.editor.Editor3ExeAtivo);  // no program of ours runs
    EXPECT_TRUE(s.editor.Editor3EmEdicao());
    EXPECT_TRUE(s.editor.Ponte3->Janela->isVisible());
    EXPECT_FALSE(s.editor.Ponte3->LVT_Editor->isVisible());
    EXPECT_EQ(s.editor.Ponte3->LVT_Editor->objectName(), "LVT_Editor");

    // A save flows back into every texture.
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.SurfacesAre(s.InvertedAll(c.channel)); }, 5000));
    EXPECT_EQ(s.host.closed, 0);
    if (c.end == DesktopEnd::Finish)
        s.editor.Ponte3->Janela->BtFinish->click();
    else
        s.editor.CloseEditor3();
    EXPECT_EQ(s.host.closed, 1);
    EXPECT_FALSE(s.editor.Ponte3->Janela->isVisible());
    EXPECT_FALSE(s.AnyExchangeFileLeft());
    EXPECT_TRUE(s.editor.EstadosTextura[0].Alterada);

    // The application saves once more after the end: nothing is written any more.
    const size_t writes = s.host.written.size();
    std::ofstream((s.dir / "OLE_TEMP.bmp").string() + ".go") << "";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !application.Running(); }, 5000));
    s.ExpectNothingLeftToFire();
    EXPECT_EQ(s.host.written.size(), writes);
    EXPECT_EQ(s.host.closed, 1);
    EXPECT_TRUE(s.SurfacesAre(s.InvertedAll(c.channel)));
    EXPECT_EQ(s.Saves(), 2u);
    EXPECT_TRUE(s.boxes.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, OutsideDesktop,
                         ::testing::Values(DesktopCase{"ColourFinish", kColour, DesktopEnd::Finish},
                                           DesktopCase{"AlphaAircraftCloses", kAlpha, DesktopEnd::AircraftCloses}),
                         [](const ::testing::TestParamInfo<DesktopCase>& i) { return std::string(i.param.name); });

}  // namespace
