// The processor time the program takes while it waits with an aircraft open and
// nothing moves (goal: near zero), beside the time while idle redraw runs (a zoom
// button held), measured with getrusage of the process.
//   LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1600x1200x24" build/bench/idle_cpu
#include "OpenBenchSupport.h"
#include "platform/render3d/GlContext.h"

#include <QEventLoop>
#include <QTimer>

#include <sys/resource.h>

namespace {

double CpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (double(u.ru_utime.tv_sec) + double(u.ru_stime.tv_sec)) * 1e3 +
           (double(u.ru_utime.tv_usec) + double(u.ru_stime.tv_usec)) / 1e3;
}

// Runs the application's own event loop for a while; the processor time it took.
double RunFor(int milliseconds)
{
    const double before = CpuMs();
    // An event loop of its own: the application's quit would close the window.
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    return CpuMs() - before;
}

}  // namespace

int main(int argc, char** argv)
{
    render3d::GlContext::PrepareApplication();  // the views draw as in the program
    QApplication app(argc, argv);
    bench::OpenBench b;
    if (!b.Start(argv[0]))
        return 1;
    if (b.Click(b.Variation("Tintora Aero Demo Prop")) < 0) {
        std::fprintf(stderr, "the demo aircraft did not open\n");
        return 1;
    }
    bench::OpenBench::Settle(1000);
    const int frames0 = FrameCount;
    const double idle = RunFor(10000);
    const int idleFrames = FrameCount - frames0;
    b.window->ToolbarButton974MouseDown(Qt::LeftButton);
    const int frames1 = FrameCount;
    const double held = RunFor(2000);
    const int heldFrames = FrameCount - frames1;
    b.window->ToolbarButton974MouseUp(Qt::LeftButton);
    std::printf("aircraft open, nothing moving, 10 s: %.1f ms of processor time (%.2f %%), %d frames drawn (goal: "
                "near zero)\n",
                idle, idle / 100.0, idleFrames);
    std::printf("Zoom In held, 2 s: %.1f ms of processor time (%.0f %%), %d frames drawn\n", held, held / 20.0,
                heldFrames);
    return 0;
}
