#include "model3d/ui/FramePacer.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

FramePacer::FramePacer(std::function<void()> draw) : draw_(std::move(draw)), timer_(std::make_unique<QTimer>())
{
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] {
        // The interval counts from the start of a frame: a frame that takes longer
        // than the interval is followed at once by the next one asked for meanwhile.
        Drawn();
        if (draw_)
            draw_();
    });
}

FramePacer::~FramePacer() = default;

void FramePacer::Request()
{
    if (timer_->isActive())
        return;  // the coming frame shows this change too
    const qint64 since = last_.isValid() ? last_.elapsed() : intervalMs_;
    timer_->start(int(std::max<qint64>(0, intervalMs_ - since)));
}

void FramePacer::Drawn()
{
    timer_->stop();
    last_.start();
}

bool FramePacer::Pending() const { return timer_->isActive(); }

void FramePacer::SetRefreshRate(double hertz)
{
    // Screens that report nothing sensible get 60 frames a second.
    if (!(hertz >= 20 && hertz <= 500))
        hertz = 60;
    intervalMs_ = std::max(1, int(std::floor(1000.0 / hertz)));
}
