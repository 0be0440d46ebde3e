#pragma once
// The 3D area's timers: the idle redraw (every pass of the event loop with nothing
// else to do draws the views once, while it is on), the waits after which the views'
// device is made anew for the area's new size, once the sizes have settled (the area's
// own resize, a move or resize of the window), and the start-up's pause while the
// splash shows, before the area's timer that closes it starts.

#include <QTimer>
#include <functional>

// The main window's start-up timings, which tests shorten.
struct MainWindowOptions {
    int splashWaitMilliseconds = 2000;  // the pause while the splash shows
    int sizeMoveSettleMilliseconds = 200;
};

class ViewTimers {
public:
    // `idle` runs at each pass of the idle redraw, `settled` once a resize or move has
    // settled (after `options.sizeMoveSettleMilliseconds` for a move or resize of the
    // window). Both run in `context`.
    void Wire(QObject* context, const std::function<void()>& idle, const std::function<void()>& settled,
              const MainWindowOptions& options);
    int SplashWaitMilliseconds() const { return options_.splashWaitMilliseconds; }

    void SetIdleRedraw(bool on);
    bool IdleRedrawOn() const { return idleRedrawOn_; }
    // A pass of the idle redraw: true when the views are to be drawn. Without views
    // (`haveViews` false) the idle redraw stops, so that the loop does not spin.
    bool IdleTick(bool haveViews);
    // The 3D area changed size; with views, their device is made anew once it settles.
    void AreaResized(bool haveViews);
    // The window moved or changed size.
    void WindowMovedOrResized() { sizeMoveSettle_.start(options_.sizeMoveSettleMilliseconds); }

    QTimer* IdleRedrawTimer() { return &idleRedraw_; }
    QTimer* DeviceResizeTimer() { return &deviceResize_; }

    // How long the area's size must stay still before the device is made anew for it.
    static constexpr int kResizeSettleMilliseconds = 100;

private:
    QTimer idleRedraw_;
    QTimer deviceResize_;
    QTimer sizeMoveSettle_;
    MainWindowOptions options_{0, 0};
    bool idleRedrawOn_ = false;
};
