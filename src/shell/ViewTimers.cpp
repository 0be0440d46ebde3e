/*
 * Connects the three timers to the window's callbacks and starts or stops them. Wire must run
 * first, because it makes the connections and sets the stored options.
 */
#include "shell/ViewTimers.h"

void ViewTimers::Wire(QObject* context, const std::function<void()>& idle, const std::function<void()>& settled,
                      const MainWindowOptions& options)
{
    idleRedraw_.setObjectName("IdleRedraw");
    idleRedraw_.setInterval(0);
    QObject::connect(&idleRedraw_, &QTimer::timeout, context, idle);
    deviceResize_.setObjectName("DeviceResize");
    deviceResize_.setSingleShot(true);
    deviceResize_.setInterval(kResizeSettleMilliseconds);
    QObject::connect(&deviceResize_, &QTimer::timeout, context, settled);
    // This timer gets no interval here; WindowMovedOrResized passes the wait on each start.
    sizeMoveSettle_.setSingleShot(true);
    // Until this runs, options_ is {0, 0}, so a move or resize settles with no wait.
    options_ = options;
    QObject::connect(&sizeMoveSettle_, &QTimer::timeout, context, settled);
}

void ViewTimers::SetIdleRedraw(bool on)
{
    // The flag outlives a stop made by IdleTick, so IdleRedrawOn still reports the setting.
    idleRedrawOn_ = on;
    if (on)
        idleRedraw_.start();
    else
        idleRedraw_.stop();
}

bool ViewTimers::IdleTick(bool haveViews)
{
    if (!haveViews) {
        idleRedraw_.stop();
        return false;
    }
    return idleRedrawOn_;
}

void ViewTimers::AreaResized(bool haveViews)
{
    // Restarting a running single-shot timer pushes its timeout back, so settled runs 100 ms after
    // the last resize.
    if (haveViews)
        deviceResize_.start();
}
