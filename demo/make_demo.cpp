// Writes the demo simulator folders, for trying the program by hand.
//   make_demo <folder>   writes <folder>/fs9 (older layout: Aircraft\...) and
//                        <folder>/fsx (newer layout: SimObjects\Airplanes, \Rotorcraft)
// A folder written earlier by this program is replaced; any other existing folder of
// those names is left alone and the program stops with an error.

#include "DemoSimulator.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_demo <folder>\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    if (const std::string error = demo::WriteDemoSimulators(root); !error.empty()) {
        std::fprintf(stderr, "make_demo: %s\n", error.c_str());
        return 1;
    }
    std::printf("Demo simulator folders written: %s (older layout) and %s (newer layout)\n", (root / "fs9").c_str(),
                (root / "fsx").c_str());
    return 0;
}
