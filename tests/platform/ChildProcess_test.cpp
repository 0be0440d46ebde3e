// Starting the user's program: an argument list, the still-running code, and ending by
// request only.
#include "platform/ChildProcess.h"

#include "support/CoreEvents.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>

namespace {

bool Alive(int64_t pid) { return pid > 0 && ::kill(pid_t(pid), 0) == 0; }

TEST(ChildProcess, ExitCodeIsStillActiveUntilTheProgramEnds)
{
    TestCoreApplication();
    ChildProcess p;
    EXPECT_EQ(p.ExitCode(), -1);
    ASSERT_TRUE(p.Start("/bin/sh", {"-c", "sleep 1; exit 7"}).ok);
    EXPECT_EQ(p.ExitCode(), ChildProcess::kStillActive);
    EXPECT_TRUE(RunEventsUntil([&] { return p.ExitCode() != ChildProcess::kStillActive; }, 10000));
    EXPECT_EQ(p.ExitCode(), 7);
}

TEST(ChildProcess, AMissingProgramGivesTheSystemsText)
{
    TestCoreApplication();
    ChildProcess p;
    const Result r = p.Start("/nonexistent folder/editor", {"file.bmp"});
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("No such file"), std::string::npos) << r.error;
    EXPECT_FALSE(p.Started());
}

TEST(ChildProcess, EndingAsksAndLeavesARefusingProgramRunning)
{
    TestCoreApplication();
    // A program that ends when asked.
    ChildProcess polite;
    ASSERT_TRUE(polite.Start("/bin/sleep", {"30"}).ok);
    EXPECT_TRUE(polite.AskToEnd(3000));
    // One that ignores the request keeps running, also after its ChildProcess is gone.
    int64_t pid = 0;
    {
        ChildProcess stubborn;
        // It says when its trap is set, so that the request comes after it.
        TempDir dir;
        const std::string ready = (dir / "ready").string();
        ASSERT_TRUE(stubborn.Start("/bin/sh", {"-c", "trap '' TERM; : > \"$0\"; exec sleep 30", ready}).ok);
        pid = stubborn.ProcessId();
        ASSERT_TRUE(RunEventsUntil([&] { return std::filesystem::exists(ready); }, 10000));
        EXPECT_FALSE(stubborn.AskToEnd(300));
        EXPECT_FALSE(stubborn.Started());
    }
    EXPECT_TRUE(Alive(pid));
    {
        ChildProcess dropped;
        ASSERT_TRUE(dropped.Start("/bin/sleep", {"30"}).ok);
        const int64_t p2 = dropped.ProcessId();
        dropped.Release();
        EXPECT_TRUE(Alive(p2));
        ::kill(pid_t(p2), SIGKILL);
    }
    ::kill(pid_t(pid), SIGKILL);
}

}  // namespace
