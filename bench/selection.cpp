// The selection's work at the sizes users edit: the magic wand on a livery picture of
// 2048 x 2048 and on ten of them side by side (20480 x 2048), the region of a livery mask,
// and one tick of the animated outline of a 200,000-rectangle selection painted over a
// 1920 x 1080 window. One line per figure, beside its goal:
//
//   selection [--quick]   --quick: three runs each instead of seven

#include "editor/engine/Eg_selec.h"
#include "fixtures/ImageFixtures.h"
#include "fixtures/Timing.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using fixtures::Clock;
using fixtures::Median;
using fixtures::Ms;

namespace {

Plane32 Livery(int32_t w, int32_t h, int copies)
{
    const std::vector<uint32_t> one = fixtures::LiveryLikePicture(w, h);
    Plane32 p;
    if (!p.Create(w * copies, h).ok)
        std::fprintf(stderr, "no memory for the picture\n");
    for (int32_t y = 0; y < h; ++y)
        for (int c = 0; c < copies; ++c)
            for (int32_t x = 0; x < w; ++x)
                p.Row(y)[c * w + x] = one[size_t(y) * size_t(w) + size_t(x)] & 0x00FFFFFFu;
    return p;
}

double Time(int runs, const std::function<void()>& f)
{
    std::vector<double> ms;
    for (int r = 0; r < runs; ++r) {
        auto t0 = Clock::now();
        f();
        ms.push_back(Ms(t0, Clock::now()));
    }
    return Median(ms);
}

void Line(const char* figure, double ms, const char* goal, const std::string& note = {})
{
    std::printf("%-44s %8.1f ms  %s%s\n", figure, ms, goal, note.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int runs = quick ? 3 : 7;

    for (int copies : {1, 10}) {
        const Plane32 p = Livery(2048, 2048, copies);
        for (int tol : {0, 255}) {
            // One selection object, as the editor keeps it: the wand clicked again.
            int64_t rects = 0;
            TEdSelecao s;
            s.FixaLimites({0, 0, p.Width(), p.Height()});
            auto t0 = Clock::now();
            s.CriaRegiaoTempBmp32(p, {10, 10, 10, 10}, uint8_t(tol));
            const double first = Ms(t0, Clock::now());
            const double ms = Time(runs, [&] {
                s.ExcluiRegiao();
                s.CriaRegiaoTempBmp32(p, {10, 10, 10, 10}, uint8_t(tol));
                rects = s.RetornaRegiao() ? s.RetornaRegiao()->rectCount() : -1;
            });
            const std::string name = "wand " + std::to_string(p.Width()) + " x 2048, tolerance " + std::to_string(tol);
            Line(name.c_str(), ms, copies == 1 ? "goal < 50 ms" : "(no goal)",
                 "  (" + std::to_string(rects) + " rectangles; first use " + std::to_string(int(first)) + " ms)");
        }
    }

    {
        // The mask of the fuselage's white: broken by panel lines, windows and lettering.
        const std::vector<uint32_t> pic = fixtures::LiveryLikePicture(2048, 2048);
        Plane8 mask;
        (void)mask.Create(2048, 2048);
        for (int32_t y = 0; y < 2048; ++y)
            for (int32_t x = 0; x < 2048; ++x)
                mask.Row(y)[x] = (pic[size_t(y) * 2048 + size_t(x)] & 0x00FFFFFFu) == 0x00F5F5F2u ? 0 : 255;
        int64_t rects = 0;
        TEdSelecao s;
        int32_t runsCount = 0;
        s.OnQuantRects = [&](TEdSelecao*, int32_t n) { runsCount = n; };
        const double ms = Time(runs, [&] {
            Region r;
            s.CriaRegiaoApartirBitmap(mask, r);
            rects = r ? r->rectCount() : -1;
        });
        Line("region of a 2048 x 2048 livery mask", ms, "goal < 20 ms",
             "  (" + std::to_string(runsCount) + " runs, " + std::to_string(rects) + " rectangles)");
    }

    {
        // 200,000 rectangles of 2 x 1 pixels over 1600 x 1000 window pixels, odd rows
        // shifted, so that no two rows coalesce.
        std::vector<RasterRect> rs;
        for (int32_t i = 0; i < 200000; ++i) {
            const int32_t y = i / 200, x = (i % 200) * 8 + (y % 2) * 4;
            rs.push_back({x, y, x + 2, y + 1});
        }
        TEdSelecao s;
        s.AssinalaRegiao(BuildRegion(rs));
        s.AjustaRegiaoClip({0, 0, 1920, 1080});
        const double recria1 = Time(runs, [&] { s.RecriaRegioes(); });
        Plane32 window;
        (void)window.Create(1920, 1080);
        s.OnMostra = [&] { s.PintaSobreposicao(window, {0, 0}); };
        const double tick = Time(runs, [&] { s.SobreTempo(); });
        Line("outline tick, 200,000 rectangles, 1920 x 1080", tick, "goal < 30 ms",
             "  (" + std::to_string(s.RegiaoFormatada ? s.RegiaoFormatada->rectCount() : -1) + " rectangles shown)");
        Line("display copies at zoom 1, 200,000 rectangles", recria1, "(no goal)");
        s.FixaZoom(4);
        Line("display copies at zoom 4, 200,000 rectangles", Time(runs, [&] { s.RecriaRegioes(); }), "(no goal)");
        s.FixaZoom(0.3f);
        Line("display copies at zoom 0.3, 200,000 rectangles", Time(runs, [&] { s.RecriaRegioes(); }), "(no goal)");
        Line("select inverse of 200,000 rectangles", Time(runs, [&] { s.InverteRegiao({0, 0, 1600, 1000}); }),
             "(no goal)");
    }
    return 0;
}
