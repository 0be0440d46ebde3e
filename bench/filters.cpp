// The editor's image filters at the sizes users edit, one line per figure beside its goal:
//
//   figure  value  goal
//
//   filters [--quick]   --quick: one run each instead of five

#include "editor/engine/Eg_filtros.h"
#include "fixtures/Timing.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

using fixtures::Clock;
using fixtures::Median;
using fixtures::Ms;

namespace {

std::vector<uint8_t> Picture(int32_t w, int32_t h)
{
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
    uint32_t s = 12345;
    for (uint8_t& b : px) {
        s = s * 1664525u + 1013904223u;
        b = uint8_t(s >> 24);
    }
    return px;
}

double Time(int runs, const std::function<void()>& prepare, const std::function<void()>& work)
{
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        prepare();
        const auto a = Clock::now();
        work();
        t.push_back(Ms(a, Clock::now()));
    }
    return Median(t);
}

void Line(const char* figure, double ms, double goal)
{
    std::printf("%-52s %9.1f ms  %s %.0f ms\n", figure, ms, ms < goal ? "<" : "NOT <", goal);
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 && std::strcmp(argv[1], "--quick") == 0 ? 1 : 5;
    TFiltros f;
    int32_t last = 0;
    f.OnProgresso = [&](int32_t p) { last = p; };

    const int32_t side = 2048;
    const std::vector<uint8_t> original = Picture(side, side);
    std::vector<uint8_t> work = original;
    auto restore = [&] { work = original; };
    const TImagem32 one{work.data(), side, side, ptrdiff_t(side) * 4};
    const TParametrosBC bc{20, 35, -10, true, true, true};
    Line("brightness/contrast 2048 x 2048", Time(runs, restore, [&] { f.AplicaBrilhoContraste(one, bc); }), 20);

    const std::vector<uint8_t> tenOriginal = Picture(side * 10, side);
    std::vector<uint8_t> ten = tenOriginal;
    const TImagem32 strip{ten.data(), side * 10, side, ptrdiff_t(side) * 40};
    Line("brightness/contrast ten 2048 x 2048 side by side",
         Time(runs, [&] { ten = tenOriginal; }, [&] { f.AplicaBrilhoContraste(strip, bc); }), 200);

    // The most lights the dialog holds (21): the global light, one omni and 19 spots as Add
    // makes them (60 degree cones from altitude 50) spread over the picture; then the same
    // with wide, high spots whose cones each cover most of it; then the omni made a 20th
    // wide spot.
    std::vector<TLuz> luzes(static_cast<size_t>(kMaxLuzes));
    luzes[0] = LuzGlobal();
    luzes[0].Brilho = 60;
    luzes[1] = LuzPadrao();
    luzes[1].Modelo = lmOmni;
    luzes[1].X = 1024, luzes[1].Y = 1024;
    for (int i = 2; i < kMaxLuzes; ++i) {
        luzes[size_t(i)] = LuzPadrao();
        luzes[size_t(i)].X = 100 * i, luzes[size_t(i)].Y = 90 * i;
        luzes[size_t(i)].Direcao = 17 * i;
    }
    auto lights = [&](const char* figure) {
        Line(figure, Time(runs, restore, [&] { f.AplicaLuzes(one, luzes.data(), kMaxLuzes, side); }), 1000);
    };
    lights("lights (global, one omni, 19 new spots) 2048 x 2048");
    for (int i = 2; i < kMaxLuzes; ++i) {
        luzes[size_t(i)].Altitude = 40 + 7 * i;
        luzes[size_t(i)].Abertura = 40 + 5 * i;
    }
    lights("lights (global, one omni, 19 wide spots) 2048 x 2048");
    luzes[1] = LuzPadrao();
    luzes[1].X = 100, luzes[1].Y = 90;
    luzes[1].Direcao = 17, luzes[1].Altitude = 47, luzes[1].Abertura = 45;
    lights("lights (global, 20 wide spots) 2048 x 2048");
    std::printf("(last progress %d)\n", last);
    return 0;
}
