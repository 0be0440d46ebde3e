// Frames on request: requests between two frames give one frame, the next frame
// waits for the display's interval counted from the start of the last one, and after
// a frame that took longer than that interval the next one asked for is drawn at the
// next pass of the event loop.
#include "model3d/ui/FramePacer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <thread>

namespace {

// Passes of the event loop that do not wait for anything.
void Passes()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Runs the event loop until `done` or two seconds.
template <class F>
bool SpinUntil(F done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

}  // namespace

TEST(FramePacerTest, RequestsShareAFrameTheIntervalCountsFromItsStartAndALongFrameIsFollowedAtOnce)
{
    int frames = 0;
    std::chrono::milliseconds frameTakes{0};
    FramePacer pacer([&] {
        ++frames;
        std::this_thread::sleep_for(frameTakes);
    });
    pacer.SetRefreshRate(20);  // 50 ms between frames
    ASSERT_EQ(pacer.IntervalMs(), 50);

    // The first request is drawn at once; the ones made before it draws share it.
    pacer.Request();
    pacer.Request();
    pacer.Request();
    EXPECT_TRUE(pacer.Pending());
    Passes();
    EXPECT_EQ(frames, 1);
    EXPECT_FALSE(pacer.Pending());

    // Right after a quick frame the next one waits for the interval.
    QElapsedTimer sinceFrame;
    sinceFrame.start();
    pacer.Request();
    Passes();
    if (sinceFrame.elapsed() < pacer.IntervalMs()) {
        EXPECT_EQ(frames, 1) << "drawn before the display's interval had passed";
    }
    ASSERT_TRUE(SpinUntil([&] { return frames == 2; }));

    // A frame longer than the interval: what was asked for while it was drawn (here,
    // right after it) comes at the next pass, with no second wait.
    frameTakes = std::chrono::milliseconds(70);
    pacer.Request();
    ASSERT_TRUE(SpinUntil([&] { return frames == 3; }));
    frameTakes = std::chrono::milliseconds(0);
    pacer.Request();
    Passes();
    EXPECT_EQ(frames, 4) << "the frame after a long one waited for another interval";

    // A frame drawn at once answers the request made before it.
    pacer.Request();
    pacer.Drawn();
    EXPECT_FALSE(pacer.Pending());
    Passes();
    EXPECT_EQ(frames, 4);
}
