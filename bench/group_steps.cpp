// Ten 2048 x 2048 textures side by side in the paint editor, opened from the main window
// (a group of ten on an aircraft of 100,000 triangles, its 3D view showing): ten brush
// strokes, one on each texture, then ten undo steps, ten redo steps, three zoom-outs and
// three zoom-ins, each through the editor's own menu action. Each step is timed from
// the action to the end of the event loop's work it left (the drawing area's repaint,
// the write-backs' frame of the view); beside it the same steps with one texture. One
// line per kind with the median and worst step and the goal (under 100 ms on 2 cores:
// run it under `taskset -c 0,1`; the cores it may use are printed), and where an undo's
// and a redo's time goes: the action itself, its write-backs (how many, how many
// pixels), the event loop after it, and the same steps with the 3D area hidden.
//   LIBGL_ALWAYS_SOFTWARE=1 taskset -c 0,1 xvfb-run -a -s "-screen 0 1600x1200x24" build/bench/group_steps
#include "OpenBenchSupport.h"

#include "editor/engine/EditorEngine.h"
#include "editor/ui/AreaMouse.h"
#include "editor/ui/Eg_area.h"
#include "editor/ui/Eg_tela.h"
#include "fixtures/Timing.h"
#include "model3d/Scene.h"
#include "model3d/ui/SceneViews.h"
#include "textures/TextureTable.h"
#include "textures/ui/Cpainelimagens.h"

#include <QAction>

#include <algorithm>
#include <cstdio>
#include <sched.h>
#include <string>
#include <vector>

using fixtures::Clock;
using fixtures::Median;
using fixtures::Ms;

namespace {

int Cores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
}

// Where a step's time goes: the action's own work (and of it the write-backs to the
// main window, with the pixels they wrote) and what it left for the event loop.
struct Parts {
    std::vector<double> action, writeBack, loop;
    double megapixels = 0;
    int writeBacks = 0;
};
double writeBackMs = 0, writeBackPixels = 0;
int writeBackCount = 0;

double Step(QAction* a, Parts& p)
{
    writeBackMs = writeBackPixels = 0;
    writeBackCount = 0;
    const auto t0 = Clock::now();
    a->trigger();
    const auto t1 = Clock::now();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const auto t2 = Clock::now();
    p.action.push_back(Ms(t0, t1));
    p.writeBack.push_back(writeBackMs);
    p.loop.push_back(Ms(t1, t2));
    p.megapixels += writeBackPixels / 1e6;
    p.writeBacks += writeBackCount;
    return Ms(t0, t2);
}

void Where(const Parts& p, size_t steps)
{
    std::printf("           of it: the action %.1f ms (its write-backs %.1f ms: %.1f a step, %.3f Mpixels a step), the "
                "event loop after it %.1f ms (medians)\n",
                Median(p.action), Median(p.writeBack), double(p.writeBacks) / double(steps),
                p.megapixels / double(steps), Median(p.loop));
}

void Line(const char* what, int textures, const std::vector<double>& ms)
{
    const double worst = ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());
    std::printf("  %-20s %2d texture%s: median %7.1f ms, worst %7.1f ms (%zu steps; goal each < 100 ms: %s)\n", what,
                textures, textures > 1 ? "s" : " ", Median(ms), worst, ms.size(), worst < 100 ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv)
{
    bench::PrepareDrawingApplication();
    QApplication app(argc, argv);
    bench::OpenBench b;
    if (!b.StartTubeWithEditor(argv[0], 10))
        return 1;
    TMainWindow& w = *b.window;
    std::vector<int> textureSlots;
    for (int s = 0; s < AircraftTextures.TextureCount(); ++s)
        if (s != AircraftTextures.EnvSlot() && !AircraftTextures.Slot(s)->Failed &&
            AircraftTextures.Slot(s)->Width == 2048)
            textureSlots.push_back(s);
    if (textureSlots.size() < 10) {
        std::fprintf(stderr, "%zu textures of 2048 x 2048 loaded\n", textureSlots.size());
        return 1;
    }
    std::printf("group_steps: %d cores, load %s\n", Cores(), bench::LoadAverage().c_str());
    for (int n : {1, 10}) {
        if (n > 1)
            for (int i = 0; i < n; ++i)
                TextureThumbnails->Agrupa(textureSlots[size_t(i)], 2048, 2048);
        Config.EditorAutosize = 0;
        Config.EditorWidth = 1200;
        Config.EditorHeight = 800;
        if (!w.EditTexture(textureSlots[0], false)) {
            std::fprintf(stderr, "the editor did not open\n");
            return 1;
        }
        bench::OpenBench::Settle(300);
        Editor->FixaFerramenta(tfBrush);
        Editor->Motor()->EdFerra.Registros[krBrush].SubTipo = tfBrush01;
        Editor->Motor()->EdFerra.FixaLargura(32);
        TCanvasScrollBox& area = *Editor->EdArea;
        // Ten strokes, one on each texture (at the start zoom the area shows the picture
        // at its size: strokes go where the area shows texture i).
        std::vector<double> strokes, undo, redo, zoomOut, zoomIn;
        Parts undoParts, redoParts, zoomParts;
        const auto link = Editor->AlteraSuperficie;
        Editor->AlteraSuperficie = [link](uint8_t k, TRect r) {
            const auto t = Clock::now();
            link(k, r);
            writeBackMs += Ms(t, Clock::now());
            if (k < 254) {
                ++writeBackCount;
                writeBackPixels += r.Right > r.Left && r.Bottom > r.Top
                                       ? double(r.Right - r.Left) * double(r.Bottom - r.Top)
                                       : 2048.0 * 2048.0;
            }
        };
        for (int i = 0; i < 10; ++i) {
            const int x = n > 1 ? std::min(i * 110 + 20, area.viewport()->width() - 60) : 40 + i * 30;
            std::vector<QPoint> path;
            for (int k = 0; k < 20; ++k)
                path.push_back(QPoint(x + k * 2, 40 + k * 20));
            const auto t0 = Clock::now();
            DragAreaMouse(area, path);
            QCoreApplication::processEvents();
            strokes.push_back(Ms(t0, Clock::now()));
        }
        for (int i = 0; i < 10; ++i)
            undo.push_back(Step(Editor->MnUndo, undoParts));
        for (int i = 0; i < 10; ++i)
            redo.push_back(Step(Editor->MnRedo, redoParts));
        // The same undo steps with the 3D area hidden: no frame of the view (and none of its
        // texture uploads) follows them.
        std::vector<double> undoHidden, redoHidden;
        Parts undoHiddenParts, redoHiddenParts;
        w.BaseJanelas->hide();
        for (int i = 0; i < 10; ++i)
            undoHidden.push_back(Step(Editor->MnUndo, undoHiddenParts));
        for (int i = 0; i < 10; ++i)
            redoHidden.push_back(Step(Editor->MnRedo, redoHiddenParts));
        w.BaseJanelas->show();
        bench::OpenBench::Settle(200);
        for (int i = 0; i < 3; ++i)
            zoomOut.push_back(Step(Editor->MnZoomOut, zoomParts));
        for (int i = 0; i < 3; ++i)
            zoomIn.push_back(Step(Editor->MnZoomIn, zoomParts));
        Line("stroke", n, strokes);
        Line("undo", n, undo);
        Where(undoParts, undo.size());
        Line("redo", n, redo);
        Where(redoParts, redo.size());
        Line("undo, 3D area hidden", n, undoHidden);
        Where(undoHiddenParts, undoHidden.size());
        Line("redo, 3D area hidden", n, redoHidden);
        Where(redoHiddenParts, redoHidden.size());
        Line("zoom out", n, zoomOut);
        Line("zoom in", n, zoomIn);
        Where(zoomParts, zoomOut.size() + zoomIn.size());
        Editor->AlteraSuperficie = link;
        Editor->close();
        bench::OpenBench::Settle(200);
    }
    std::printf("load at the end %s\n", bench::LoadAverage().c_str());
    delete Editor;
    Editor = nullptr;
    return 0;
}
