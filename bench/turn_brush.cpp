// A quarter turn and a brush stroke of a 2048 x 2048 texture beside two peer programs, in
// one run: (a) the paint editor's quarter turn of the whole picture, as the user makes it
// (the rotate panel at 90 degrees clockwise, its Apply button: the whole picture is
// selected, lifted and turned), each turn then dropped with Select > None; (b) a 32 px
// brush stroke across the picture (its middle row, a pointer move every 8 pixels) through
// mouse events on the drawing area zoomed out to show the whole picture, timed from the
// press to the stroke kept for Undo, repainted on the screen and its change uploaded to
// the card; the 3D view's frame that then shows it on the aircraft is timed apart and
// printed beside it, with the stroke and frame together (the frame is the 3D view's own
// cost, a bare frame of its scene on this machine's renderer); (c) the same two
// in GIMP in batch mode (the image turned, and its paintbrush at 32 px along the same
// points) and ImageMagick's -rotate 90 on the picture in its own cache format. The peers
// are timed net of their start, load and save: GIMP prints a line before and after N
// repetitions and the bench stamps the lines as they arrive; ImageMagick runs with N and
// with no turns and the difference is taken. Medians of several, the load before and
// after, and the goals (turn within 1.5 x GIMP's, brush at or below GIMP's).
//   LIBGL_ALWAYS_SOFTWARE=1 taskset -c 0,1 xvfb-run -a -s "-screen 0 2000x1200x24" build/bench/turn_brush [--turn-only]
// --turn-only: the program's quarter turns alone (more of them), for a profiler.
#include "OpenBenchSupport.h"

#include "editor/engine/EditorEngine.h"
#include "editor/ui/AreaMouse.h"
#include "editor/ui/Eg_area.h"
#include "editor/ui/Eg_tela.h"
#include "fixtures/Timing.h"
#include "model3d/Scene.h"
#include "model3d/ui/SceneViews.h"
#include "platform/render3d/GlContext.h"
#include "platform/render3d/Resources.h"
#include "textures/TextureTable.h"
#include "textures/ui/Cpainelimagens.h"

#include <QAction>
#include <QOpenGLFunctions_3_3_Core>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sched.h>
#include <string>
#include <sys/wait.h>
#include <vector>

using fixtures::Clock;
using fixtures::Median;
using fixtures::Ms;

namespace {

constexpr int kSide = 2048, kStep = 8, kRuns = 5;

int Cores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
}

// The stroke's points in picture coordinates: the middle row, from 16 to 2032.
std::vector<QPoint> StrokePoints()
{
    std::vector<QPoint> p;
    for (int x = 16; x <= kSide - 16; x += kStep)
        p.push_back(QPoint(x, kSide / 2));
    return p;
}

// Runs `command` through the shell with `input` on its standard input; each line it
// prints is stamped as it arrives. Returns false when it could not run or failed.
struct Stamped {
    std::string text;
    Clock::time_point at;
};
bool RunStamped(const std::string& command, std::vector<Stamped>& lines)
{
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return false;
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p))
        lines.push_back({buf, Clock::now()});
    const int rc = pclose(p);
    return rc != -1 && WIFEXITED(rc) && WEXITSTATUS(rc) == 0;
}

// The time in ms between the lines "mark <a>" and "mark <b>" GIMP printed.
double Between(const std::vector<Stamped>& lines, const std::string& a, const std::string& b)
{
    const Stamped *from = nullptr, *to = nullptr;
    for (const Stamped& l : lines) {
        if (l.text.find("mark " + a) != std::string::npos)
            from = &l;
        if (l.text.find("mark " + b) != std::string::npos)
            to = &l;
    }
    return from && to ? Ms(from->at, to->at) : -1;
}

// GIMP in batch mode on a new 2048 x 2048 image filled with a gradient: n quarter turns
// of the image, and n paintbrush strokes (32 px, hardness 100) along the stroke's points,
// each step finished by reading a pixel of the result. The script prints a mark before
// and after each batch of steps and after an empty batch of the same shape; returns the
// time of one turn and of one stroke (each net of the empty batch), or -1.
bool GimpFigures(int n, double& turnMs, double& brushMs)
{
    std::string points;
    int count = 0;
    for (const QPoint& q : StrokePoints()) {
        points += " " + std::to_string(q.x()) + " " + std::to_string(q.y());
        count += 2;
    }
    const std::string nn = std::to_string(n);
    const std::string script =
        "(define (mark s) (display (string-append \"mark \" s \"\\n\")))\n"
        "(let* ((img (car (gimp-image-new 2048 2048 RGB)))\n"
        "       (layer (car (gimp-layer-new img 2048 2048 RGB-IMAGE \"bg\" 100 LAYER-MODE-NORMAL)))\n"
        "       (pts (list->vector (list" +
        points +
        ")))\n"
        "       (d 0))\n"
        "  (gimp-image-insert-layer img layer 0 0)\n"
        "  (gimp-context-set-foreground '(40 90 200))\n"
        "  (gimp-context-set-background '(250 200 20))\n"
        "  (gimp-drawable-edit-gradient-fill layer GRADIENT-LINEAR 0 FALSE 1 0 TRUE 0 0 2048 2048)\n"
        "  (gimp-context-set-brush \"2. Hardness 100\")\n"
        "  (gimp-context-set-brush-size 32)\n"
        "  (gimp-context-set-opacity 100)\n"
        "  (gimp-context-set-paint-mode LAYER-MODE-NORMAL)\n"
        "  (define (active) (car (gimp-image-get-active-drawable img)))\n"
        "  (define (turns k) (if (> k 0) (begin (gimp-image-rotate img ROTATE-90)\n"
        "                                       (gimp-drawable-get-pixel (active) 5 5) (turns (- k 1)))))\n"
        "  (define (strokes k) (if (> k 0) (begin (gimp-paintbrush (active) 0 " +
        std::to_string(count) +
        " pts PAINT-CONSTANT 0)\n"
        "                                         (gimp-drawable-get-pixel (active) 1024 1024) (strokes (- k 1)))))\n"
        "  (define (nothing k) (if (> k 0) (begin (gimp-drawable-get-pixel (active) 5 5) (nothing (- k 1)))))\n"
        "  (turns 1) (strokes 1)\n"
        "  (mark \"a\") (nothing " +
        nn +
        ") (mark \"b\")\n"
        "  (turns " +
        nn +
        ") (mark \"c\")\n"
        "  (strokes " +
        nn +
        ") (mark \"d\"))\n"
        "(gimp-quit 0)\n";
    const std::string file = (bench::fs::temp_directory_path() / "tintora-turn-brush.scm").string();
    if (FILE* f = std::fopen(file.c_str(), "w")) {
        std::fputs(script.c_str(), f);
        std::fclose(f);
    } else {
        return false;
    }
    std::vector<Stamped> lines;
    const bool ok = RunStamped("gimp -i -f -s --batch-interpreter plug-in-script-fu-eval -b - < '" + file +
                                   "' 2>/dev/null",
                               lines);
    std::remove(file.c_str());
    const double empty = Between(lines, "a", "b"), turns = Between(lines, "b", "c"), strokes = Between(lines, "c", "d");
    if (!ok || empty < 0 || turns < 0 || strokes < 0)
        return false;
    turnMs = (turns - empty) / n;
    brushMs = (strokes - empty) / n;
    return true;
}

// ImageMagick's convert on a 2048 x 2048 picture in its cache format: n turns in one
// command against none, the difference for one turn (the load and the discarded output
// alike in both); -1 when it could not run.
double MagickTurnMs(int n)
{
    const std::string mpc = (bench::fs::temp_directory_path() / "tintora-turn-brush.mpc").string();
    if (std::system(("/usr/bin/convert -size 2048x2048 gradient:blue-yellow '" + mpc + "' 2>/dev/null").c_str()) != 0)
        return -1;
    auto run = [&](int turns) {
        std::string c = "/usr/bin/convert '" + mpc + "'";
        for (int i = 0; i < turns; ++i)
            c += " -rotate 90";
        c += " null: 2>/dev/null";
        const auto t0 = Clock::now();
        const int rc = std::system(c.c_str());
        return rc == 0 ? Ms(t0, Clock::now()) : -1.0;
    };
    std::vector<double> net;
    for (int k = 0; k < 3; ++k) {
        const double none = run(0), some = run(n);
        if (none < 0 || some < 0)
            return -1;
        net.push_back((some - none) / n);
    }
    std::error_code ec;
    bench::fs::remove(mpc, ec);
    bench::fs::remove(bench::fs::path(mpc).replace_extension(".cache"), ec);
    return Median(net);
}

// Runs the event loop's work a step left (the area's repaint, the write-backs' frame).
void Drain()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv)
{
    const bool turnOnly = argc > 1 && std::string(argv[1]) == "--turn-only";
    bench::PrepareDrawingApplication();
    QApplication app(argc, argv);
    bench::OpenBench b;
    if (!b.StartTubeWithEditor(argv[0], 1))
        return 1;
    TMainWindow& w = *b.window;
    int slot = -1;
    for (int s = 0; s < AircraftTextures.TextureCount(); ++s)
        if (s != AircraftTextures.EnvSlot() && !AircraftTextures.Slot(s)->Failed &&
            AircraftTextures.Slot(s)->Width == kSide && AircraftTextures.Slot(s)->Height == kSide)
            slot = s;
    if (slot < 0) {
        std::fprintf(stderr, "no 2048 x 2048 texture loaded\n");
        return 1;
    }
    std::printf("turn_brush: %d cores, load %s\n", Cores(), bench::LoadAverage().c_str());
    Config.EditorAutosize = 0;
    Config.EditorWidth = 1300;
    Config.EditorHeight = 1150;
    if (!w.EditTexture(slot, false)) {
        std::fprintf(stderr, "the editor did not open\n");
        return 1;
    }
    bench::OpenBench::Settle(300);
    TCanvasScrollBox& area = *Editor->EdArea;

    // (a) The quarter turn, as the rotate panel's Apply makes it, then dropped.
    Editor->FixaFerramenta(tfSelec);
    Editor->SeAngulo->setValue(90);
    Editor->RbDireita->setChecked(true);
    std::vector<double> turn, click, drop, sampled;
    for (bool bySampling : {false, true}) {
        if (bySampling && turnOnly)
            break;
        // Beside it, the same turn sampled pixel by pixel through the general rotation.
        Editor->Motor()->EdImagem.SoAmostragem = bySampling;
        for (int i = 0; i < (turnOnly ? 8 * kRuns : kRuns) + 1; ++i) {
            const auto t0 = Clock::now();
            Editor->BtAplicar->click();
            const auto tc = Clock::now();
            Drain();
            const auto t1 = Clock::now();
            Editor->MnSelectNone->trigger();
            Drain();
            if (i > 0) {  // the first is a warm-up
                (bySampling ? sampled : turn).push_back(Ms(t0, t1));
                if (!bySampling) {
                    click.push_back(Ms(t0, tc));
                    drop.push_back(Ms(t1, Clock::now()));
                }
            }
        }
    }
    if (turnOnly) {
        std::printf("  program: quarter turn of the whole picture median %7.1f ms (the click %.1f, the frame after it "
                    "%.1f)\n",
                    Median(turn), Median(click), Median(turn) - Median(click));
        Editor->close();
        delete Editor;
        Editor = nullptr;
        return 0;
    }
    Editor->Motor()->EdImagem.SoAmostragem = false;
    if (area.HasSelection()) {
        std::fprintf(stderr, "the turn was not dropped\n");
        return 1;
    }

    // (b) The stroke, the whole picture in view.
    while (area.Vista().Escala * kSide > float(area.viewport()->width()) && area.FatorZoom() > -8)
        Editor->MnZoomOut->trigger();
    bench::OpenBench::Settle(200);
    Editor->FixaFerramenta(tfBrush);
    Editor->Motor()->EdFerra.Registros[krBrush].SubTipo = tfBrush01;
    Editor->Motor()->EdFerra.FixaLargura(32);
    const float z = area.Vista().Escala;
    std::vector<QPoint> path;
    for (const QPoint& q : StrokePoints())
        path.push_back(QPoint(int(float(q.x()) * z), int(float(q.y()) * z)));
    auto gl = render3d::GlContext::Shared();
    render3d::Texture& card = *AircraftTextures.Slot(slot)->D3DTexture;
    std::vector<double> brush, frame, whole;
    for (int i = 0; i < kRuns + 1; ++i) {
        const auto t0 = Clock::now();
        DragAreaMouse(area, path);
        area.viewport()->repaint();
        if (gl && gl->MakeCurrent()) {
            card.GlTexture(*gl);
            gl->F().glFinish();
        }
        const auto t1 = Clock::now();
        Drain();
        if (i > 0) {
            brush.push_back(Ms(t0, t1));
            frame.push_back(Ms(t1, Clock::now()));
            whole.push_back(Ms(t0, Clock::now()));
        }
    }
    std::printf("  program: quarter turn of the whole picture median %7.1f ms (worst %.1f; of it the click %.1f, the "
                "event loop after it %.1f), its drop %.1f ms\n",
                Median(turn), *std::max_element(turn.begin(), turn.end()), Median(click),
                Median(turn) - Median(click), Median(drop));
    std::printf("  program: the same turn through the general rotation (every pixel sampled) median %7.1f ms\n",
                Median(sampled));
    std::printf("  program: 32 px brush stroke across the picture (%zu moves, view at %.3f; kept for Undo, repainted, "
                "uploaded) median %7.1f ms (worst %.1f)\n",
                path.size(), double(z), Median(brush), *std::max_element(brush.begin(), brush.end()));
    std::printf("  program: the 3D view's frame after it median %7.1f ms; stroke and frame median %7.1f ms (worst %.1f)\n",
                Median(frame), Median(whole), *std::max_element(whole.begin(), whole.end()));
    Editor->close();
    for (int s = 0; s < AircraftTextures.TextureCount(); ++s)
        if (TextureSlot* t = AircraftTextures.Slot(s)) {
            t->Modified = false;
            Editor->TexturaSalva(s);
        }
    bench::OpenBench::Settle(200);

    // (c) The peers, one after the other on the same cores.
    std::vector<double> gimpTurn, gimpBrush;
    for (int k = 0; k < 3; ++k) {
        double t = 0, s = 0;
        if (GimpFigures(8, t, s)) {
            gimpTurn.push_back(t);
            gimpBrush.push_back(s);
        }
    }
    const double magick = MagickTurnMs(8);
    if (gimpTurn.empty()) {
        std::printf("  GIMP: did not run (gimp -i in batch mode)\n");
    } else {
        std::printf("  GIMP (batch): quarter turn median %7.1f ms, 32 px paintbrush stroke median %7.1f ms\n",
                    Median(gimpTurn), Median(gimpBrush));
        const double rt = Median(turn) / Median(gimpTurn), rb = Median(brush) / Median(gimpBrush);
        std::printf("  GOAL quarter turn within 1.5 x GIMP's: x%.2f, %s\n", rt, rt <= 1.5 ? "met" : "NOT met");
        std::printf("  GOAL brush stroke at or below GIMP's: x%.2f, %s (with the 3D view's frame: x%.2f)\n", rb,
                    rb <= 1.0 ? "met" : "NOT met", Median(whole) / Median(gimpBrush));
    }
    if (magick < 0)
        std::printf("  ImageMagick: did not run (/usr/bin/convert)\n");
    else
        std::printf("  ImageMagick: -rotate 90 median %7.1f ms\n", magick);
    std::printf("load at the end %s\n", bench::LoadAverage().c_str());
    delete Editor;
    Editor = nullptr;
    return 0;
}
