// Times the aircraft scan on a generated simulator folder: 200 aircraft with 10
// variations and 40 textures each (about 80,000 files), older layout.
//   scan_catalogue [aircraft] [variations] [textures] [runs]
//   scan_catalogue --generate FOLDER [aircraft] [variations] [textures]   writes the tree only
//   scan_catalogue --folder FOLDER [runs]                                 scans a tree written so
// Prints the first scan of the process (what the user waits for at the program's start),
// the median of the runs for the scan (folders walked, settings files read), for filling
// the tree widget, and for the whole rescan as the program runs it. bench/scan_first.sh
// runs it beside scan_limit, the bare walk of the same tree.

#include "fixtures/AircraftTree.h"
#include "fixtures/Timing.h"
#include "shell/AircraftTree.h"
#include "shell/core/Catalogue.h"

#include <QApplication>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using fixtures::Clock;
using fixtures::Median;
using fixtures::Ms;


int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool generateOnly = argc > 2 && std::strcmp(argv[1], "--generate") == 0;
    const bool given = argc > 2 && std::strcmp(argv[1], "--folder") == 0;
    const int first = generateOnly || given ? 3 : 1;
    int aircraft = argc > first ? std::atoi(argv[first]) : 200;
    int variations = argc > first + 1 ? std::atoi(argv[first + 1]) : 10;
    int textures = argc > first + 2 ? std::atoi(argv[first + 2]) : 40;
    int runs = given ? (argc > 3 ? std::atoi(argv[3]) : 5) : argc > 4 ? std::atoi(argv[4]) : 5;
    QApplication app(argc, argv);

    fs::path sim;
    if (generateOnly || given) {
        sim = argv[2];
    } else {
        std::string templ = (fs::temp_directory_path() / "tintora-bench-XXXXXX").string();
        if (!::mkdtemp(templ.data()))
            return 1;
        sim = templ;
    }

    auto t0 = Clock::now();
    size_t files = 0;
    for (int a = 0; a < aircraft && !given; ++a) {
        fixtures::StockAircraft s = fixtures::MakeStockAircraft("Plane " + std::to_string(a), variations);
        s.manufacturer = (a % 3 == 0 ? "maker " : "Maker ") + std::to_string(a % 17);
        s.type = "Type " + std::to_string(a);
        s.texturesPerVariation = textures;
        s.textureSize = 4;
        fixtures::WriteStockAircraft(sim / "Aircraft" / ("plane" + std::to_string(a)), s);
        files += 3 + static_cast<size_t>(variations) * static_cast<size_t>(textures);
    }
    auto t1 = Clock::now();
    if (!given)
        std::printf("generate: %d aircraft x %d variations x %d textures = %zu files in %.0f ms\n", aircraft,
                    variations, textures, files, Ms(t0, t1));
    if (generateOnly)
        return 0;
    std::printf("scan_catalogue: load %s\n", fixtures::LoadAverage().c_str());
    {
        const double p0 = fixtures::ProcessMs();
        const auto a = Clock::now();
        const CatalogueResult res = AircraftCatalogue(false, false).Scan(sim);
        const double ms = Ms(a, Clock::now());
        std::printf("first scan: %zu variations in %.1f ms (processor %.1f ms)\n", res.List.size(), ms,
                    fixtures::ProcessMs() - p0);
    }

    std::vector<double> scan, fill, whole;
    size_t entries = 0;
    QTreeWidget tree;
    PrepareAircraftTree(&tree);
    for (int r = 0; r < runs; ++r) {
        auto a = Clock::now();
        CatalogueResult res = AircraftCatalogue(false, false).Scan(sim);
        auto b = Clock::now();
        FillAircraftTree(&tree, res.Roots);
        auto c = Clock::now();
        entries = res.List.size();
        scan.push_back(Ms(a, b));
        fill.push_back(Ms(b, c));
        auto d = Clock::now();
        ScanAircraft(&tree, sim.string(), false, false, nullptr);
        whole.push_back(Ms(d, Clock::now()));
    }
    std::printf("scan: %zu variations, median %.1f ms of %d runs\n", entries, Median(scan), runs);
    std::printf("tree fill: %d aircraft nodes, median %.1f ms\n", tree.topLevelItemCount(), Median(fill));
    std::printf("rescan (scan + fill): median %.1f ms\n", Median(whole));

    std::error_code ec;
    if (!given)
        fs::remove_all(sim, ec);
    return 0;
}
