// A brush stroke in the paint editor while the main window's 3D views show the
// aircraft: a 32 px brush stroke of 40 pointer moves (one every 8 ms, as a hand with a
// 125 Hz mouse) through mouse events on the drawing area, on the demo aircraft's
// fuselage texture and on a generated fuselage of 100,000 triangles with a 2048 x 2048
// texture, with the views hidden, one view and four views. Per case: the median and
// worst time of a move (its event, write-back and upload included), the median and
// worst time from a move to the end of the frame that shows it, how late the moves were
// handled after the hand made them (the moves made while the thread was busy are
// delivered together afterwards, as queued pointer events are), the frames drawn and
// the stroke's length. Beside it, in the same run, the stroke with every write-back
// drawing the views at once inside its event (the way it was). Goals: a move with views
// showing within 1.2 times the move with them hidden; on the generated aircraft, the
// stroke shown within one bare frame plus one display interval after the move, the bare
// frame being the machine's own frame for the 3D view's scene (bench/render3d_limit's
// one view at 1024 x 768 and four at 1920 x 1080), measured in the same run.
//   LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 2000x1200x24" build/bench/paint_with_views
#include "BareScene.h"
#include "OpenBenchSupport.h"

#include "editor/engine/EditorEngine.h"
#include "editor/ui/AreaMouse.h"
#include "editor/ui/Eg_area.h"
#include "editor/ui/Eg_tela.h"
#include "fixtures/Timing.h"
#include "model3d/Scene.h"
#include "model3d/ui/SceneViews.h"
#include "model3d/ui/Janela3d.h"
#include "model3d/ui/ViewSurface.h"
#include "model3d/ui/Visual3d.h"
#include "textures/TextureTable.h"
#include "textures/ui/Cpainelimagens.h"

#include <QEventLoop>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using fixtures::Clock;
using fixtures::Median;
using fixtures::Ms;

namespace {

constexpr int kMoves = 40, kMoveEveryMs = 8;

struct StrokeFigures {
    std::vector<double> moves, shown, late;  // late: after the hand made the move
    int frames = 0;
    double strokeMs = 0;
};

double Worst(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

// One stroke along row `y` of the picture, the moves coming from a timer as from the
// pointer; the frames are the views' own, drawn whenever the event loop gets to them.
StrokeFigures Stroke(TCanvasScrollBox& area, int y, int step)
{
    StrokeFigures f;
    std::vector<Clock::time_point> waiting;  // moves handled and not shown yet
    std::vector<QMetaObject::Connection> links;
    if (Visual3d && Visual3d->ViewCount() > 0)
        if (CJanela3d* v = Visual3d->View(0); v && v->SurfaceWindow() && v->Surface()->isVisible())
            links.push_back(QObject::connect(v->SurfaceWindow(), &ViewSurface::FrameShown, [&] {
                const auto now = Clock::now();
                for (auto t : waiting)
                    f.shown.push_back(Ms(t, now));
                waiting.clear();
                ++f.frames;
            }));
    auto at = [&](int i) { return QPoint(20 + i * step, y); };
    SendAreaMouse(area, QEvent::MouseMove, at(0), Qt::NoButton, Qt::NoButton);
    SendAreaMouse(area, QEvent::MouseButtonPress, at(0), Qt::LeftButton, Qt::LeftButton);
    QEventLoop loop;
    QTimer hand;
    hand.setTimerType(Qt::PreciseTimer);
    hand.setInterval(kMoveEveryMs);
    int i = 0;
    const auto start = Clock::now();
    // Every move the hand made since the last tick is delivered now, as the pointer's
    // events queued while the thread was busy would be.
    QObject::connect(&hand, &QTimer::timeout, [&] {
        while (i < kMoves && Ms(start, Clock::now()) >= double((i + 1) * kMoveEveryMs)) {
            ++i;
            const auto t0 = Clock::now();
            f.late.push_back(std::max(0.0, Ms(start, t0) - double(i * kMoveEveryMs)));
            SendAreaMouse(area, QEvent::MouseMove, at(i), Qt::NoButton, Qt::LeftButton);
            f.moves.push_back(Ms(t0, Clock::now()));
            waiting.push_back(t0);
        }
        if (i == kMoves) {
            hand.stop();
            loop.quit();
        }
    });
    hand.start();
    loop.exec();
    f.strokeMs = Ms(start, Clock::now());
    SendAreaMouse(area, QEvent::MouseButtonRelease, at(kMoves), Qt::LeftButton, Qt::NoButton);
    // The last moves' frame.
    const auto until = Clock::now() + std::chrono::seconds(2);
    while (!links.empty() && !waiting.empty() && Clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    for (auto& l : links)
        QObject::disconnect(l);
    return f;
}

void Print(const char* aircraft, const char* views, const StrokeFigures& f, double hiddenMedian)
{
    std::printf("  %-9s %-30s move median %6.2f ms worst %6.2f ms (x%.2f of hidden)", aircraft, views,
                Median(f.moves), Worst(f.moves), hiddenMedian > 0 ? Median(f.moves) / hiddenMedian : 1.0);
    if (!f.shown.empty())
        std::printf("  shown after median %6.1f ms worst %6.1f ms, %d frames", Median(f.shown), Worst(f.shown),
                    f.frames);
    std::printf("  handled late median %5.1f ms worst %5.1f ms  stroke %.0f ms\n", Median(f.late), Worst(f.late),
                f.strokeMs);
}

// The bare frame of one view at 1024 x 768 and of four at 1920 x 1080 (medians over
// 40 frames, as bench/render3d_limit takes them); 0 where no OpenGL 3.3 window opens.
struct BareFrames {
    double one = 0, four = 0;
};
BareFrames MeasureBareFrames()
{
    const bench::SheetMesh mesh;
    BareFrames out;
    const struct {
        int views, width, height;
        double* into;
    } cases[] = {{1, 1024, 768, &out.one}, {4, 1920, 1080, &out.four}};
    for (const auto& c : cases) {
        bench::BareScene scene;
        if (!scene.Start(mesh, c.width, c.height, c.views))
            continue;
        for (int i = 0; i < 3; ++i)
            scene.Frame();
        std::vector<double> frames;
        for (int i = 0; i < 40; ++i)
            frames.push_back(scene.Frame());
        *c.into = Median(frames);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    bench::PrepareDrawingApplication();
    QApplication app(argc, argv);
    const BareFrames bare = MeasureBareFrames();
    bench::OpenBench b;
    if (!b.Start(argv[0], bench::TubeAircraft(1)))
        return 1;
    TMainWindow& w = *b.window;
    Config.EditorAutosize = 0;
    Config.EditorWidth = 900;
    Config.EditorHeight = 700;
    b.AddEditor();

    std::printf("paint_with_views: %d moves a stroke, one every %d ms, 32 px brush; load %s\n", kMoves, kMoveEveryMs,
                bench::LoadAverage().c_str());
    const double hertz = w.screen() ? w.screen()->refreshRate() : 0;
    const double displayInterval = 1000.0 / (hertz >= 20 && hertz <= 500 ? hertz : 60.0);
    std::printf("bare frame: one view %.2f ms, four views %.2f ms; display interval %.1f ms\n", bare.one, bare.four,
                displayInterval);
    for (const char* name : {"Tintora Aero Demo Prop", "Bench Tube"}) {
        if (b.Click(b.Variation(name)) < 0) {
            std::fprintf(stderr, "%s did not open\n", name);
            return 1;
        }
        int slot = -1;
        for (const d3dMeshEntry& m : Scene.meshTable)
            if (m.textureSlot >= 0) {
                slot = m.textureSlot;
                break;
            }
        TextureThumbnails->Seleciona(TextureThumbnails->PosicaoDaTextura(slot));
        TextureThumbnails->DblClick(nullptr);
        if (slot < 0 || !w.TextureEdit().Editing()) {
            std::fprintf(stderr, "the editor did not open on %s\n", name);
            return 1;
        }
        const TextureSlot* texture = AircraftTextures.Slot(slot);
        size_t triangles = 0;
        for (const auto& e : Scene.meshTable)
            triangles += e.indices.size() / 3;
        const char* shortName = std::string(name).find("Tube") != std::string::npos ? "generated" : "demo";
        std::printf("%s aircraft: %zu triangles in %d meshes, texture %d x %d\n", shortName, triangles,
                    Scene.MeshCount(), texture->Width, texture->Height);
        Editor->FixaFerramenta(tfBrush);
        Editor->Motor()->EdFerra.Registros[krBrush].SubTipo = tfBrush01;
        Editor->Motor()->EdFerra.FixaLargura(32);
        TCanvasScrollBox& area = *Editor->EdArea;
        w.raise();
        bench::OpenBench::Settle(200);

        // The write-back as it was: the views drawn at once inside the event.
        const auto link = Editor->AlteraSuperficie;
        auto atOnce = [&](uint8_t n, TRect r) {
            link(n, r);
            if (n < 254)
                RedrawView();
        };
        const int rows = std::min(texture->Height, 560) - 20;
        const int step = std::clamp((std::min(texture->Width, 860) - 40) / kMoves, 2, 12);
        int row = 40;
        auto nextRow = [&] {
            row = row + 40 > rows ? 40 : row + 40;
            return row;
        };
        Stroke(area, nextRow(), step);  // warm-up
        w.BaseJanelas->hide();
        bench::OpenBench::Settle(100);
        std::vector<double> hiddenMoves;
        StrokeFigures hidden;
        for (int k = 0; k < 3; ++k) {
            StrokeFigures s = Stroke(area, nextRow(), step);
            hiddenMoves.insert(hiddenMoves.end(), s.moves.begin(), s.moves.end());
            hidden.late.insert(hidden.late.end(), s.late.begin(), s.late.end());
            hidden.strokeMs += s.strokeMs / 3;
        }
        hidden.moves = hiddenMoves;
        w.BaseJanelas->show();
        bench::OpenBench::Settle(300);
        const double base = Median(hidden.moves);
        Print(shortName, "views hidden (3 strokes)", hidden, 0);
        for (QAction* views : {w.ViewModes().OneView, w.ViewModes().FourViews}) {
            views->trigger();
            bench::OpenBench::Settle(600);
            const bool four = views == w.ViewModes().FourViews;
            Stroke(area, nextRow(), step);  // warm-up of the new views
            const StrokeFigures paced = Stroke(area, nextRow(), step);
            Editor->AlteraSuperficie = atOnce;
            const StrokeFigures old = Stroke(area, nextRow(), step);
            Editor->AlteraSuperficie = link;
            Print(shortName, four ? "four views" : "one view", paced, base);
            Print(shortName, four ? "four views, drawn inside the event" : "one view, drawn inside the event", old,
                  base);
            std::printf("  GOAL %s, %s: move within 1.2 x the move with the views hidden: x%.2f, %s\n", shortName,
                        four ? "four views" : "one view", Median(paced.moves) / base,
                        Median(paced.moves) <= 1.2 * base ? "met" : "NOT met");
            const double bareFrame = four ? bare.four : bare.one;
            if (std::string(shortName) == "generated" && bareFrame > 0 && !paced.shown.empty()) {
                const double limit = bareFrame + displayInterval;
                std::printf("  GOAL %s, %s: stroke shown within one bare frame plus one display interval "
                            "(%.1f + %.1f ms): median %.1f ms, %s\n",
                            shortName, four ? "four views" : "one view", bareFrame, displayInterval,
                            Median(paced.shown), Median(paced.shown) <= limit ? "met" : "NOT met");
            }
        }
        Editor->close();
        // The strokes are not kept: the next aircraft opens without asking.
        for (int s = 0; s < AircraftTextures.TextureCount(); ++s)
            if (TextureSlot* t = AircraftTextures.Slot(s)) {
                t->Modified = false;
                Editor->TexturaSalva(s);
            }
        w.ViewModes().OneView->trigger();
        w.Tab->setCurrentIndex(0);  // the tree's page, where a click opens
        bench::OpenBench::Settle(300);
    }
    std::printf("load at the end %s\n", bench::LoadAverage().c_str());
    Editor->close();
    delete Editor;
    Editor = nullptr;
    return 0;
}
