// Prints the simulator chooser's lines (display name and the folder it resolves to)
// for a Wine prefix, and how long reading the registry and detecting took.
//   fsdetect [--prefix DIR] [runs]      (default prefix: $WINEPREFIX, else ~/.wine)

#include "fixtures/Timing.h"
#include "platform/Registry.h"
#include "shell/core/SimulatorDetection.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::filesystem::path prefix = Registry::DefaultPrefix();
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--prefix") == 0 && i + 1 < argc)
            prefix = argv[++i];
        else
            runs = std::max(1, std::atoi(argv[i]));
    }
    Result hives;
    Registry registry = Registry::OpenPrefix(prefix, &hives);
    if (!hives)
        std::printf("note: %s\n", hives.error.c_str());
    std::vector<DetectedSimulator> lines = DetectInstalledSimulators(registry);
    for (const DetectedSimulator& d : lines)
        std::printf("%s\t%s\n", d.displayName.c_str(), d.folder.string().c_str());
    if (lines.empty())
        std::printf("(no simulator found: the folder browser would open)\n");

    std::vector<double> open, detect;
    for (int r = 0; r < runs; ++r) {
        auto t0 = fixtures::Clock::now();
        Registry again = Registry::OpenPrefix(prefix);
        auto t1 = fixtures::Clock::now();
        (void)DetectInstalledSimulators(again);
        auto t2 = fixtures::Clock::now();
        open.push_back(fixtures::Ms(t0, t1));
        detect.push_back(fixtures::Ms(t1, t2));
    }
    std::printf("keys %zu\nread registry ms %.2f\ndetect ms %.2f\n", registry.KeyCount(), fixtures::Median(open),
                fixtures::Median(detect));
    return 0;
}
