// Frames on request: requests between two frames give one frame, the next frame
// waits for the display's interval counted from the start of the last one, and after
// a frame that took longer than that interval the next one asked for is drawn at the
// next pass of the event loop. The pacer runs on a clock of the test's own.
#include "model3d/ui/FramePacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Time moves only when the test moves it; calls handed to the clock run when their
// time has come, in the order of that time.
struct TestClock {
    qint64 now = 1000;
    std::vector<std::pair<qint64, std::function<void()>>> waiting;

    FramePacer::Clock Clock()
    {
        return {[this] { return now; },
                [this](int ms, std::function<void()> later) { waiting.emplace_back(now + ms, std::move(later)); }};
    }
    // Moves the time on by `ms` (none: a pass of the event loop), running each call
    // at its time, the ones those calls hand in included.
    void Advance(qint64 ms = 0)
    {
        const qint64 until = now + ms;
        for (;;) {
            auto next = std::min_element(waiting.begin(), waiting.end(),
                                         [](const auto& a, const auto& b) { return a.first < b.first; });
            if (next == waiting.end() || next->first > until)
                break;
            now = std::max(now, next->first);
            auto call = std::move(next->second);
            waiting.erase(next);
            call();
        }
        now = std::max(now, until);
    }
};

}  // namespace

TEST(FramePacerTest, RequestsShareAFrameTheIntervalCountsFromItsStartAndALongFrameIsFollowedAtOnce)
{
    TestClock clock;
    int frames = 0;
    qint64 frameTakes = 0;
    FramePacer pacer(
        [&] {
            ++frames;
            clock.now += frameTakes;
        },
        clock.Clock());
    pacer.SetRefreshRate(20);  // 50 ms between frames
    ASSERT_EQ(pacer.IntervalMs(), 50);

    // The first request is drawn at once; the ones made before it draws share it.
    pacer.Request();
    pacer.Request();
    pacer.Request();
    EXPECT_TRUE(pacer.Pending());
    clock.Advance();
    EXPECT_EQ(frames, 1);
    EXPECT_FALSE(pacer.Pending());

    // Right after a quick frame the next one waits for the interval, counted from the
    // start of that frame.
    clock.Advance(20);
    pacer.Request();
    clock.Advance(29);
    EXPECT_EQ(frames, 1) << "drawn before the display's interval had passed";
    EXPECT_TRUE(pacer.Pending());
    clock.Advance(1);
    EXPECT_EQ(frames, 2);

    // A frame longer than the interval: what was asked for while it was drawn (here,
    // right after it) comes at the next pass, with no second wait.
    frameTakes = 70;
    pacer.Request();
    clock.Advance(50);
    ASSERT_EQ(frames, 3);
    frameTakes = 0;
    pacer.Request();
    clock.Advance();
    EXPECT_EQ(frames, 4) << "the frame after a long one waited for another interval";

    // A frame drawn at once answers the request made before it, and the next request
    // waits for the interval from it.
    pacer.Request();
    clock.Advance(30);
    pacer.Drawn();
    EXPECT_FALSE(pacer.Pending());
    clock.Advance(10);
    EXPECT_EQ(frames, 4);
    pacer.Request();
    clock.Advance(39);  // past the time the answered request waited for
    EXPECT_EQ(frames, 4) << "drawn before the interval from the frame drawn at once had passed";
    clock.Advance(1);
    EXPECT_EQ(frames, 5);
}
