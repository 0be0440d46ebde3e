#pragma once
// Frames on request, at most one a display frame: a change asks for a frame and
// returns; the frame is drawn from the event loop once the display's frame interval
// since the last frame began has passed, however many requests came in between. A
// frame that took longer than the interval is followed at the next pass of the event
// loop by the one asked for meanwhile. A frame drawn at once (a redraw that is waited
// for) also counts as the last frame and answers the requests made before it.

#include <QElapsedTimer>

#include <functional>
#include <memory>

class QTimer;

class FramePacer {
public:
    // `draw` draws the frame the requests ask for.
    explicit FramePacer(std::function<void()> draw);
    ~FramePacer();
    FramePacer(const FramePacer&) = delete;
    FramePacer& operator=(const FramePacer&) = delete;

    void Request();
    // A frame begins now: the pending request, if any, is answered by it.
    void Drawn();
    bool Pending() const;
    // Milliseconds between two display frames (from the refresh rate given).
    void SetRefreshRate(double hertz);
    int IntervalMs() const { return intervalMs_; }

private:
    std::function<void()> draw_;
    std::unique_ptr<QTimer> timer_;
    QElapsedTimer last_;
    int intervalMs_ = 16;
};
