// Template files at the sizes users cut, one line per figure beside its goal:
//
//   figure  value  goal
//
//   templates [--quick]   --quick: one run each
//
// Saving (to a temporary name, flushed and renamed) and loading a 2048 x 2048 floating
// selection whose region is a disc (2048 rectangles), in the system's temporary folder.

#include "editor/engine/Eg_templ.h"
#include "fixtures/Timing.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

using fixtures::Clock;
using fixtures::Median;
using fixtures::Ms;

namespace {

void Line(const char* figure, double ms, double goal)
{
    std::printf("%-44s %9.1f ms  %s %.0f ms\n", figure, ms, ms < goal ? "<" : "NOT <", goal);
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 && std::strcmp(argv[1], "--quick") == 0 ? 1 : 5;
    const int32_t side = 2048;
    Plane32 cor;
    Plane8 alfa;
    if (!cor.Create(side, side).ok || !alfa.Create(side, side).ok)
        return 1;
    uint32_t s = 99;
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) {
            s = s * 1664525u + 1013904223u;
            cor.Row(y)[x] = s >> 8;
            alfa.Row(y)[x] = uint8_t(s >> 3);
        }
    std::vector<RasterRect> disc;
    for (int32_t y = 0; y < side; ++y) {
        const double dy = y + 0.5 - side / 2.0;
        const int32_t half = int32_t(std::sqrt(std::max(0.0, side * side / 4.0 - dy * dy)));
        disc.push_back({300 + side / 2 - half, 40 + y, 300 + side / 2 + half, 41 + y});
    }
    const Region regiao = BuildRegion(disc);

    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("tintora-bench-" + std::to_string(::getpid()) + ".lvt");
    TEdTemplate t;
    t.NomeArquivo = file;
    std::vector<double> save, load, encode, decode, reference;
    for (int i = 0; i < runs; ++i) {
        // What the machine gives: one fresh buffer of the file's size, filled by a copy.
        const std::vector<uint8_t> from(size_t(side) * side * 5, uint8_t(i));
        auto t0 = Clock::now();
        std::vector<uint8_t> to(from.size());
        std::memcpy(to.data(), from.data(), from.size());
        reference.push_back(Ms(t0, Clock::now()));
        if (to[12345] != uint8_t(i))
            return 1;
    }
    for (int i = 0; i < runs; ++i) {
        auto t0 = Clock::now();
        const std::vector<uint8_t> bytes = TEdTemplate::Codifica(cor, alfa, regiao);
        encode.push_back(Ms(t0, Clock::now()));
        Plane32 c1;
        Plane8 a1;
        Region r1;
        t0 = Clock::now();
        t.LerDe(bytes, c1, a1, r1);
        decode.push_back(Ms(t0, Clock::now()));
    }
    for (int i = 0; i < runs; ++i) {
        auto t0 = Clock::now();
        if (t.GravarTemplate(cor, alfa, regiao) != 0) {
            std::fprintf(stderr, "save failed: %s\n", t.Motivo.c_str());
            return 1;
        }
        save.push_back(Ms(t0, Clock::now()));
        Plane32 c2;
        Plane8 a2;
        Region r2;
        t0 = Clock::now();
        const int32_t c = t.LerTemplate(c2, a2, r2);
        load.push_back(Ms(t0, Clock::now()));
        if (c != 0 || !(c2 == cor) || !r2 || *r2 != *regiao) {
            std::fprintf(stderr, "load failed: %s\n", t.Motivo.c_str());
            return 1;
        }
    }
    std::printf("template of %d x %d, %d region rectangles, %ju bytes\n", side, side, int(regiao->rectCount()),
                uintmax_t(std::filesystem::file_size(file)));
    std::filesystem::remove(file);
    std::printf("%-44s %9.1f ms\n", "reference: a fresh 20 MiB buffer copied", Median(reference));
    Line("template in memory: encode", Median(encode), 200);
    Line("template in memory: decode", Median(decode), 200);
    Line("template save 2048 x 2048", Median(save), 200);
    Line("template load 2048 x 2048", Median(load), 200);
    return 0;
}
