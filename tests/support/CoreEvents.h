#pragma once
// An event loop for headless tests of classes that need one (timers, file watches,
// started programs), without a QApplication.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

inline QCoreApplication& TestCoreApplication()
{
    static int argc = 1;
    static char name[] = "tintora-test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Runs events until `done` holds or `ms` have passed; gives `done` at the end.
template <typename F>
bool RunEventsUntil(F done, int ms)
{
    TestCoreApplication();
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    return done();
}

inline void RunEvents(int ms)
{
    RunEventsUntil([] { return false; }, ms);
}
