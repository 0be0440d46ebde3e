#include "shell/Entry.h"

#include "model3d/ui/Visual3dStandIn.h"
#include "shell/Application.h"
#include "shell/Artwork.h"
#include "shell/core/Config.h"
#include "shell/Forms.h"
#include "shell/Splash.h"
#include "ShellTestSupport.h"

#include <QTimer>
#include <fstream>
#include <gtest/gtest.h>

namespace {

class EntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ShellHooks = {};
        AircraftOpen = false;
        ResetTerminateRequest();
        Visual3dStandIn::Journal().clear();
        Visual3dStandIn::Install({});
        options.window = MainWindowOptions{0, 0};
        // Each named step is recorded. At "loop" a zero-delay close of the main window is queued;
        // it runs only once the event loop is going, so the start finishes instead of waiting.
        options.onStep = [this](const std::string& s) {
            steps.push_back(s);
            if (s == "loop")
                QTimer::singleShot(0, [] { MainWindow->close(); });
        };
    }
    void TearDown() override
    {
        SetVisual3dFactory({});
        ResetTerminateRequest();
    }
    // Only tests that call this have a splash picture; the others check the start that fails
    // without one.
    void WriteSplash() { ASSERT_TRUE(MakeSplashPicture().save(QString::fromStdString(folder.File("splash.bmp").string()), "BMP")); }

    // The test program folder, where the splash picture, the configuration file and the debug file
    // are looked for.
    ProgramFolderForTest folder;
    MessageRecorder messages;
    StartupOptions options;
    std::vector<std::string> steps;
};

TEST_F(EntryTest, StartsInTheFixedOrderAndEndsCleanly)
{
    WriteSplash();
    messages.answers = {mrOK, mrNo};  // configuration warning, folder question
    const int code = RunTintora(options);
    EXPECT_EQ(code, kExitOk);
    // The expected order: splash, main window, each start-up form in the order StartupFormNames
    // gives, then show and loop.
    std::vector<std::string> expected = {"splash", "MainWindow"};
    for (const auto& name : StartupFormNames())
        expected.push_back(name);
    expected.push_back("show");
    expected.push_back("loop");
    EXPECT_EQ(steps, expected);
    // Pins the form list itself, since the step check above builds its expectation from the same
    // call and would agree with any list.
    const std::vector<std::string> forms = {"AboutBox", "OptionsScreen", "EdPalheta", "Editor", "FormBrush",
                                            "LoadingWndZeltan", "EdBC", "EdLuz", "FmConvTexture", "SetOrder",
                                            "TextureInfo", "NewVariationDlg", "EdLoadImage"};
    EXPECT_EQ(StartupFormNames(), forms);
    // Everything is gone again, and the settings were written at the close.
    EXPECT_EQ(MainWindow, nullptr);
    EXPECT_EQ(SplashWindow, nullptr);
    EXPECT_EQ(Visual3d, nullptr);
    EXPECT_EQ(StartupForm("AboutBox"), nullptr);
    EXPECT_TRUE(std::filesystem::exists(folder.File("tintora.cfg")));
    EXPECT_EQ(Visual3dStandIn::Journal().back(), "~Visual3d");
}

TEST_F(EntryTest, QuestionsAreNeverHiddenByTheSplash)
{
    WriteSplash();
    messages.answers = {mrOK, mrNo};
    // Runs as each box is shown and records whether the splash was staying on top at that moment.
    messages.probe = [] {
        return std::vector<std::string>{SplashWindow && SplashWindow->StaysOnTop() ? "splash on top" : "clear"};
    };
    RunTintora(options);
    ASSERT_EQ(messages.boxes.size(), 2u);
    for (const auto& b : messages.boxes)
        EXPECT_EQ(b.stateAtShow, std::vector<std::string>{"clear"}) << b.request.text;
}

TEST_F(EntryTest, MissingSplashPictureStopsTheStartWithAnError)
{
    // No picture was written, so the start must fail before any step is recorded.
    const int code = RunTintora(options);
    EXPECT_EQ(code, kExitStartFailed);
    EXPECT_TRUE(steps.empty());
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].request.caption, ApplicationTitle);
    // rfind with position 0 only matches at the start, so this checks the text begins with that
    // prefix.
    EXPECT_EQ(messages.boxes[0].request.text.rfind("Cannot open file \"", 0), 0u) << messages.boxes[0].request.text;
    EXPECT_NE(messages.boxes[0].request.text.find("splash.bmp"), std::string::npos);
    EXPECT_EQ(MainWindow, nullptr);
    // An empty journal means no 3D object was ever made.
    EXPECT_TRUE(Visual3dStandIn::Journal().empty());
}

TEST_F(EntryTest, UnreadableSplashPictureStopsTheStartToo)
{
    // The file starts with the bitmap signature but holds no picture, so loading must still fail.
    std::ofstream(folder.File("splash.bmp")) << "BM not a picture";
    EXPECT_EQ(RunTintora(options), kExitStartFailed);
    EXPECT_TRUE(steps.empty());
}

TEST_F(EntryTest, RefusedDirectXEndsWithItsExitCodeAndNothingElseRuns)
{
    WriteSplash();
    Visual3dStandIn::Install({.initError = 4, .hardwareDevice = true});
    const int code = RunTintora(options);
    EXPECT_EQ(code, kExit3dFailed);
    // The start stops right after the main window, before the forms, the show and the loop.
    EXPECT_EQ(steps, (std::vector<std::string>{"splash", "MainWindow"}));
    ASSERT_EQ(messages.boxes.size(), 2u);
    EXPECT_EQ(messages.boxes[1].request.caption, "DirectX Error");
    EXPECT_EQ(messages.boxes[1].request.text, "Failed to create IDirectDraw object.\r\n");
    EXPECT_EQ(MainWindow, nullptr);
    EXPECT_EQ(SplashWindow, nullptr);
    EXPECT_FALSE(std::filesystem::exists(folder.File("tintora.dbg")));  // no first show ran
}

TEST_F(EntryTest, SplashShowsTheVersionLine)
{
    WriteSplash();
    TSplashWindow splash;
    splash.LoadPicture(folder.File("splash.bmp").string());
    EXPECT_EQ(splash.picture().size(), QSize(603, 479));
    EXPECT_FALSE(splash.isEnabled());
    EXPECT_TRUE(splash.StaysOnTop());
    EXPECT_EQ(VersionLine(), std::string("Version 1.0 - Build ") + "52");
    // The line is drawn in black near (10, 415): the picture is darker there than before.
    const QImage plain = MakeSplashPicture();
    // Counts pixels in a 140 by 15 area that differ from the plain picture; more than 50 means
    // text was drawn there.
    int changed = 0;
    for (int y = 415; y < 430; ++y)
        for (int x = 10; x < 150; ++x)
            changed += plain.pixel(x, y) != splash.picture().pixel(x, y);
    EXPECT_GT(changed, 50);
    splash.SendBehind();
    EXPECT_FALSE(splash.StaysOnTop());
}

}  // namespace
