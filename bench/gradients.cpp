// The gradient tool at the sizes users paint, one line per figure beside its goal:
//
//   figure  value  goal
//
//   gradients [--quick]   --quick: one run each and one texture for the guide
//
// A linear gradient corner to corner and the two ring gradients centre to corner on one
// 2048 x 2048 colour plane; then the guide (a line, a rectangle, an ellipse) dragged over
// ten 2048 x 2048 textures side by side: each move removes and draws the guide, maps the
// pieces it touched, composes them and writes them back to the textures.

#include "editor/engine/EditorEngine.h"
#include "editor/engine/Eg_grad.h"
#include "fixtures/Timing.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using fixtures::Clock;
using fixtures::Median;
using fixtures::Ms;

namespace {

void Line(const std::string& figure, double ms, double goal)
{
    std::printf("%-52s %9.2f ms  %s %.0f ms\n", figure.c_str(), ms, ms < goal ? "<" : "NOT <", goal);
}

double Gradient(int runs, TGuias tipo, TPoint a, TPoint b)
{
    Plane32 p;
    if (!p.Create(2048, 2048).ok)
        return -1;
    std::vector<double> t;
    int32_t last = -1;
    for (int i = 0; i < runs; ++i) {
        p.Fill(0x00808080);
        TGradiente g;
        g.SetBitmap(&p);
        g.SetTipo(tipo);
        g.SetPtInicial(a);
        g.SetPtFinal(b);
        g.CorIni = 0x000000FF;
        g.CorFin = 0x00FF0000;
        g.OnProgresso = [&last](int32_t v) { last = v; };
        const auto t0 = Clock::now();
        g.Execute();
        t.push_back(Ms(t0, Clock::now()));
    }
    return Median(t);
}

struct Host {
    std::vector<std::vector<uint8_t>> surfaces;
    Host(int count, int32_t side) : surfaces(size_t(count), std::vector<uint8_t>(size_t(side) * side * 4, 0x60)) {}
};

// The worst and the median move of a guide dragged across the whole strip.
void DragGuide(EditorEngine& e, TGuias tipo, int moves, const char* name)
{
    TEdGuias& g = e.EdGuias;
    const int32_t W = e.EdBmp.LarguraTotal, H = e.EdBmp.AlturaTotal;
    g.SetCanvas(&e.EdBmp.BmpDesenho);
    g.SetTipo(tipo);
    g.SetPtInicial({W / 20, H / 2});
    g.SetPtFinal({W / 20 + 10, H / 2});
    g.SetAtivado(true);
    std::vector<double> t;
    for (int i = 1; i <= moves; ++i) {
        const TPoint to{W / 20 + int32_t(int64_t(W - W / 10) * i / moves), H / 2 + int32_t(int64_t(H / 3) * i / moves)};
        const auto t0 = Clock::now();
        const std::vector<TRect> old = g.Pedacos();
        g.SetPtFinal(to);
        e.EdMapa.Limpa();
        e.EdMapa.SetInflar(5);
        for (const TRect& r : old)
            e.EdMapa.Mapeia(r);
        for (const TRect& r : g.Pedacos())
            e.EdMapa.Mapeia(r);
        e.ComposeMapped();
        e.EdBmp.TransfereImagem();
        e.EdMapa.Limpa();
        t.push_back(Ms(t0, Clock::now()));
    }
    g.SetAtivado(false);
    Line(std::string("guide move, ") + name + ", median", Median(t), 16);
    const auto worst = std::max_element(t.begin(), t.end());
    std::vector<double> sorted = t;
    std::sort(sorted.begin(), sorted.end());
    Line(std::string("guide move, ") + name + ", 95th percentile", sorted[sorted.size() * 95 / 100], 16);
    Line(std::string("guide move, ") + name + ", worst (move " + std::to_string(worst - t.begin() + 1) + ")", *worst,
         16);
}

}  // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int runs = quick ? 1 : 5;
    Line("linear 2048 x 2048, corner to corner", Gradient(runs, psLinha, {0, 0}, {2047, 2047}), 250);
    Line("linear 2048 x 2048, corner to corner, reversed", Gradient(runs, psLinha, {2047, 0}, {0, 2047}), 250);
    Line("rectangles 2048 x 2048, centre to corner", Gradient(runs, psRetangulo, {1024, 1024}, {2047, 2047}), 250);
    Line("ellipses 2048 x 2048, centre to corner", Gradient(runs, psElipse, {1024, 1024}, {2047, 2047}), 250);

    const int count = quick ? 1 : 10;
    Host host(count, 2048);
    TNomesTextura names{};
    TIndicesTextura numbers{};
    for (int i = 0; i < count; ++i)
        names[size_t(i)] = "texture" + std::to_string(i) + ".bmp", numbers[size_t(i)] = uint8_t(i);
    auto e = std::make_unique<EditorEngine>();
    e->EdBmp.TravaSuperfice = [&host](uint8_t k, uint8_t** ap) { *ap = host.surfaces[k].data(); };
    e->EdBmp.NumTexturas = uint8_t(count);
    e->EdBmp.FixaTamanho({2048, 2048});
    e->EdBmp.FixaApNomes(&names);
    e->EdBmp.FixaApIndices(&numbers);
    e->EdBmp.AssinalaEventoTransferencia(false);
    if (!e->EdBmp.CarregaSuperficies().ok) {
        std::fprintf(stderr, "load failed\n");
        return 1;
    }
    std::printf("guide over %d x 2048 x 2048 (%d x 2048)\n", count, e->EdBmp.LarguraTotal);
    DragGuide(*e, psLinha, quick ? 40 : 200, "line");
    DragGuide(*e, psRetangulo, quick ? 40 : 200, "rectangle");
    DragGuide(*e, psElipse, quick ? 40 : 200, "ellipse");
    return 0;
}
