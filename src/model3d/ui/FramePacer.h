#pragma once
// Frames on request, at most one a display frame: a change asks for a frame and
// returns; the frame is drawn from the event loop once the display's frame interval
// since the last frame began has passed, however many requests came in between. A
// frame that took longer than the interval is followed at the next pass of the event
// loop by the one asked for meanwhile. A frame drawn at once (a redraw that is waited
// for) also counts as the last frame and answers the requests made before it.
//
// The pacer reads the time and waits on the clock it is given: the event loop's
// steady clock and timers unless a test gives its own.

#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

class QObject;

class FramePacer {
public:
    struct Clock {
        // Milliseconds since any fixed moment; never goes back.
        std::function<qint64()> now;
        // Calls `later` once after `milliseconds` (0: at the next pass of the event loop).
        std::function<void(int milliseconds, std::function<void()> later)> later;
    };

    // `draw` draws the frame the requests ask for; without a clock, the event loop's.
    explicit FramePacer(std::function<void()> draw, Clock clock = {});
    ~FramePacer();
    FramePacer(const FramePacer&) = delete;
    FramePacer& operator=(const FramePacer&) = delete;

    void Request();
    // A frame begins now: the pending request, if any, is answered by it.
    void Drawn();
    bool Pending() const { return pending_; }
    // Milliseconds between two display frames (from the refresh rate given).
    void SetRefreshRate(double hertz);
    int IntervalMs() const { return intervalMs_; }

private:
    void Due(unsigned wait);

    std::function<void()> draw_;
    // Owns the default clock's timers, so that none outlives the pacer.
    std::unique_ptr<QObject> timers_;
    Clock clock_;
    std::optional<qint64> lastStart_;
    bool pending_ = false;
    // Tells the wait under way from those a frame drawn at once has answered.
    unsigned wait_ = 0;
    int intervalMs_ = 16;
};
