// The editor engine's core work at the sizes users edit: ten 2048 x 2048 textures with the
// undo ring full (its tiles and the arena pages they lie in), undo and redo of a
// whole-picture change, and a flood fill of a 2048 x 2048 area. One line per figure,
// beside its goal:
//
//   figure  value  goal
//
//   editor_core [--quick]   --quick: one texture for the memory figure, three runs each

#include "editor/engine/EditorEngine.h"
#include "fixtures/Timing.h"
#include "platform/TileArena.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using fixtures::Clock;
using fixtures::Median;
using fixtures::Ms;

namespace {

// The process's resident and peak resident memory, in MiB.
double StatusMiB(const char* key)
{
    // Reads the Linux per-process status file, where each line reads "Key:   value kB", so a key
    // passed with its colon, such as "VmRSS:", matches the start of a line and the number after it
    // is in kilobytes.
    std::ifstream f("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(key);
    // Only the first n characters are compared, and substr(n + 1) drops the key and one more
    // character; stod then skips the spaces and stops at " kB". For example, "VmRSS:   409600 kB"
    // gives 409600 / 1024 = 400 MiB.
    while (std::getline(f, line))
        if (line.compare(0, n, key) == 0)
            return std::stod(line.substr(n + 1)) / 1024.0;
    // A key that is not found, or a file that does not open, gives 0 rather than an error.
    return 0;
}

// Holds the pixels the engine reads from: count surfaces of side x side pixels at 4 bytes each, so
// one surface of side 2048 takes 16 MiB.
struct Host {
    int32_t side;
    std::vector<std::vector<uint8_t>> surfaces;
    Host(int count, int32_t s) : side(s), surfaces(size_t(count))
    {
        for (size_t i = 0; i < surfaces.size(); ++i) {
            surfaces[i].resize(size_t(s) * size_t(s) * 4);
            // Each byte gets a value that changes every 16 bytes and is shifted by 13 per surface,
            // wrapping at 256, so the surfaces are neither blank nor alike.
            for (size_t k = 0; k < surfaces[i].size(); ++k)
                surfaces[i][k] = uint8_t((k >> 4) + i * 13);
        }
    }
};

// The callback set below captures host by reference, so host has to outlive the engine's use of
// it.
void Load(EditorEngine& e, Host& host, TNomesTextura& names, TIndicesTextura& numbers)
{
    const int n = int(host.surfaces.size());
    for (int i = 0; i < n; ++i) {
        names[size_t(i)] = "texture" + std::to_string(i) + ".bmp";
        numbers[size_t(i)] = uint8_t(i);
    }
    // Hands the engine the start of host surface k. Here k must stay below the count set on the
    // next line.
    e.EdBmp.TravaSuperfice = [&host](uint8_t k, uint8_t** ap) { *ap = host.surfaces[k].data(); };
    e.EdBmp.NumTexturas = uint8_t(n);
    e.EdBmp.FixaTamanho({host.side, host.side});
    e.EdBmp.FixaApNomes(&names);
    e.EdBmp.FixaApIndices(&numbers);
    e.EdBmp.AssinalaEventoTransferencia(false);
    // Processor time and minor page faults are taken before the load and read after the first
    // snapshot, so the printed figures cover both steps together.
    const double c0 = fixtures::ProcessMs();
    const long f0 = fixtures::MinorFaults();
    auto t0 = Clock::now();
    if (!e.EdBmp.CarregaSuperficies().ok)
        std::fprintf(stderr, "load failed\n");
    auto t1 = Clock::now();
    if (!e.EdUndo.AdicionaImagens().ok)
        std::fprintf(stderr, "first snapshot failed\n");
    std::printf("load %.1f ms, first snapshot %.1f ms (processor %.1f ms, %ld page faults)\n", Ms(t0, t1),
                Ms(t1, Clock::now()), fixtures::ProcessMs() - c0, fixtures::MinorFaults() - f0);
}

// Map, compose and write back what changed, then take the step's snapshot.
void Finish(EditorEngine& e, TRect area)
{
    // The changed rectangle is mapped, composed and written back, and then the map is cleared so
    // the next step starts from an empty map.
    e.EdMapa.Mapeia(area);
    e.ComposeMapped();
    e.EdBmp.TransfereImagem();
    e.EdMapa.Limpa();
}

void WholePicture(EditorEngine& e, uint32_t colour, uint8_t alpha)
{
    // The region and the rectangle both span the whole picture. Colour goes to the drawing plane
    // and alpha to its alpha plane, and both planes are filled.
    const QRegion all(0, 0, e.EdBmp.LarguraTotal, e.EdBmp.AlturaTotal);
    e.EdBmp.BmpDesenho.State.BrushColour = colour;
    e.EdBmp.BmpDesenhoAlfa.State.BrushColour = alpha;
    FillRegion(e.EdBmp.BmpDesenho, all);
    FillRegion(e.EdBmp.BmpDesenhoAlfa, all);
    Finish(e, {0, 0, e.EdBmp.LarguraTotal, e.EdBmp.AlturaTotal});
}

}  // namespace

int main(int argc, char** argv)
{
    // Only the first argument is checked. Quick mode cuts the runs from 7 to 3 and the textures
    // from 10 to 1.
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    std::printf("editor_core: load %s\n", fixtures::LoadAverage().c_str());
    const int runs = quick ? 3 : 7;

    // 1. Ten 2048 x 2048 textures, ten strokes (one a whole-picture change), ring full.
    {
        const int count = quick ? 1 : 10;
        Host host(count, 2048);
        // Read after the host surfaces are filled, so taking it from the peak leaves them out. Ten
        // textures of 2048 hold 160 MiB.
        const double before = StatusMiB("VmRSS:");
        TNomesTextura names{};
        TIndicesTextura numbers{};
        auto e = std::make_unique<EditorEngine>();
        auto t0 = Clock::now();
        Load(*e, host, names, numbers);
        const double loadMs = Ms(t0, Clock::now());
        std::vector<double> pushMs;
        for (int s = 0; s < 10; ++s) {
            // The fifth of the ten steps changes the whole picture. Each other step draws a
            // 12-pixel line from x = 100 to 100 pixels before the right edge, dropping 300 rows;
            // at s = 0 it runs from y = 100 to y = 400.
            if (s == 4) {
                WholePicture(*e, 0x00336699, 200);
            } else {
                auto& d = e->EdBmp.BmpDesenho;
                d.State.PenWidth = 12;
                d.State.PenColour = uint32_t(0x00102030 * (s + 1));
                const int32_t y = 100 + s * 150, x1 = e->EdBmp.LarguraTotal - 100;
                DrawLine(d, 100, y, x1, y + 300);
                // Each side is widened by 8, more than half the 12-pixel pen, so the line's width
                // stays inside the mapped area. At s = 0 on 2048 the rectangle is {92, 92, 1956,
                // 408}.
                Finish(*e, {100 - 8, y - 8, x1 + 8, y + 308});
            }
            // Only the snapshot is timed; drawing and Finish fall outside pushMs.
            auto p0 = Clock::now();
            if (!e->EdUndo.AdicionaImagens().ok)
                std::fprintf(stderr, "snapshot failed\n");
            pushMs.push_back(Ms(p0, Clock::now()));
        }
        // VmHWM is the process's peak since it started, so it also counts the host surfaces and
        // the load.
        const double peak = StatusMiB("VmHWM:");
        std::printf("textures %d x 2048x2048: load %.1f ms, snapshot median %.1f ms\n", count, loadMs, Median(pushMs));
        std::printf("undo ring: %d snapshots, %.0f MiB of tiles\n", e->EdUndo.Total(),
                    double(e->EdUndo.BytesGuardados()) / (1024.0 * 1024.0));
        const TileArenaFigures arena = TileArenaNow();
        std::printf("tile arena: %zu tiles in %zu pages of 2 MiB (%.0f MiB, %zu of them kept empty)\n",
                    arena.blocksInUse, arena.pagesTaken, double(arena.pagesTaken) * 2.0, arena.pagesKeptEmpty);
        std::printf("editor peak memory  %.0f MiB  goal < 2048 MiB  (process peak %.0f MiB, host surfaces %.0f MiB)\n",
                    peak - before, peak, before);
    }

    // 2. Undo and redo of a whole-picture change on 2048 x 2048, recomposed and written back.
    {
        Host host(1, 2048);
        TNomesTextura names{};
        TIndicesTextura numbers{};
        EditorEngine e;
        Load(e, host, names, numbers);
        std::vector<double> undoMs, redoMs;
        for (int r = 0; r < runs; ++r) {
            // The colour and alpha differ on each run (r = 1 gives 0x00224466 with alpha 101), so
            // each snapshot differs from the one before it.
            WholePicture(e, uint32_t(0x00112233 * (r + 1)), uint8_t(100 + r));
            if (!e.EdUndo.AdicionaImagens().ok)
                std::fprintf(stderr, "snapshot failed\n");
            // Undo comes first and redo second, so every run ends with its change back in place.
            for (bool back : {true, false}) {
                auto t0 = Clock::now();
                QRegion area;
                if (!(back ? e.EdUndo.PegaImagemTras(&area) : e.EdUndo.PegaImagemFrente(&area)).ok)
                    std::fprintf(stderr, "undo failed\n");
                // QRect's x + width is one past the last column, and likewise for y + height. The
                // timed span includes Finish.
                const QRect b = area.boundingRect();
                Finish(e, {b.x(), b.y(), b.x() + b.width(), b.y() + b.height()});
                (back ? undoMs : redoMs).push_back(Ms(t0, Clock::now()));
            }
        }
        std::printf("undo whole picture 2048x2048  %.1f ms  goal < 50 ms\n", Median(undoMs));
        std::printf("redo whole picture 2048x2048  %.1f ms  goal < 50 ms\n", Median(redoMs));
    }

    // 3. A flood fill of a 2048 x 2048 area.
    {
        std::vector<double> fillMs;
        for (int r = 0; r < runs; ++r) {
            // Each run creates a fresh plane and fills it white, so each fill starts from the same
            // picture.
            Plane32 p;
            (void)p.Create(2048, 2048);
            p.Fill(0x00FFFFFF);
            p.State.BrushColour = 0x00FF0000;
            auto t0 = Clock::now();
            // Only the fill call is timed, not the plane's creation and clearing.
            FloodFillSurface(p, 1024, 1024, 0x00FFFFFFu);
            fillMs.push_back(Ms(t0, Clock::now()));
        }
        std::printf("flood fill 2048x2048  %.1f ms  goal < 50 ms\n", Median(fillMs));
    }
    // Returns 0 even when a step printed a failure.
    return 0;
}
