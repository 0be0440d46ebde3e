// Times creating and deleting a variation whose texture folder holds 40 textures of
// 1 MiB each (about what a detailed aircraft carries), on the temp folder's disk.
//   variation_create [textures] [KiB per texture] [runs]

#include "fixtures/AircraftTree.h"
#include "fixtures/Timing.h"
#include "shell/core/Catalogue.h"
#include "shell/core/Variations.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using fixtures::Clock;
using fixtures::Median;
using fixtures::Ms;


int main(int argc, char** argv)
{
    int textures = argc > 1 ? std::atoi(argv[1]) : 40;
    int kib = argc > 2 ? std::atoi(argv[2]) : 1024;
    int runs = argc > 3 ? std::atoi(argv[3]) : 3;
    std::string templ = (fs::temp_directory_path() / "tintora-bench-XXXXXX").string();
    if (!::mkdtemp(templ.data()))
        return 1;
    const fs::path sim = templ;
    const fs::path jet = sim / "Aircraft" / "Jet";
    fixtures::StockAircraft a = fixtures::MakeStockAircraft("Jet", 1);
    a.texturesPerVariation = 0;
    fixtures::WriteStockAircraft(jet, a);
    std::string bytes(static_cast<size_t>(kib) * 1024, '\x5a');
    for (int t = 0; t < textures; ++t)
        fixtures::WriteFile(jet / "texture" / ("t" + std::to_string(t) + ".bmp"), bytes);

    std::vector<double> create, erase;
    for (int r = 0; r < runs; ++r) {
        CatalogueResult scan = AircraftCatalogue(false, false).Scan(sim);
        auto t0 = Clock::now();
        VariationResult made = CreateVariation(*scan.List[0], {"Copy", "Copy", "", "", "", ""});
        auto t1 = Clock::now();
        if (!made.ok) {
            std::fprintf(stderr, "create failed: %s\n", made.error.c_str());
            return 1;
        }
        scan = AircraftCatalogue(false, false).Scan(sim);
        const CAircraftInfo* copy = nullptr;
        for (const auto& e : scan.List)
            if (e->Title == "Copy")
                copy = e.get();
        auto t2 = Clock::now();
        VariationResult gone = DeleteVariation(*copy);
        auto t3 = Clock::now();
        if (!gone.ok)
            return 1;
        create.push_back(Ms(t0, t1));
        erase.push_back(Ms(t2, t3));
    }
    double mb = textures * kib / 1024.0;
    std::printf("create variation (%d textures, %.0f MiB copied): median %.1f ms (%.0f MiB/s)\n", textures, mb,
                Median(create), mb / (Median(create) / 1000.0));
    std::printf("delete variation: median %.1f ms\n", Median(erase));
    std::error_code ec;
    fs::remove_all(sim, ec);
    return 0;
}
