#include "model3d/ui/FramePacer.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <cmath>

FramePacer::FramePacer(std::function<void()> draw, Clock clock)
    : draw_(std::move(draw)), timers_(std::make_unique<QObject>()), clock_(std::move(clock))
{
    if (!clock_.now) {
        auto steady = std::make_shared<QElapsedTimer>();
        steady->start();
        clock_.now = [steady] { return steady->elapsed(); };
    }
    if (!clock_.later) {
        QObject* timers = timers_.get();
        clock_.later = [timers](int ms, std::function<void()> later) {
            QTimer::singleShot(ms, Qt::PreciseTimer, timers, std::move(later));
        };
    }
}

FramePacer::~FramePacer() = default;

void FramePacer::Request()
{
    if (pending_)
        return;  // the coming frame shows this change too
    const qint64 since = lastStart_ ? clock_.now() - *lastStart_ : intervalMs_;
    pending_ = true;
    const unsigned wait = ++wait_;
    clock_.later(int(std::max<qint64>(0, intervalMs_ - since)), [this, wait] { Due(wait); });
}

void FramePacer::Due(unsigned wait)
{
    if (!pending_ || wait != wait_)
        return;  // answered by a frame drawn at once
    // The interval counts from the start of a frame: a frame that takes longer
    // than the interval is followed at once by the next one asked for meanwhile.
    Drawn();
    if (draw_)
        draw_();
}

void FramePacer::Drawn()
{
    pending_ = false;
    ++wait_;
    lastStart_ = clock_.now();
}

void FramePacer::SetRefreshRate(double hertz)
{
    // Screens that report nothing sensible get 60 frames a second.
    if (!(hertz >= 20 && hertz <= 500))
        hertz = 60;
    intervalMs_ = std::max(1, int(std::floor(1000.0 / hertz)));
}
