// Writes the demo simulator folder: one simulator of each layout with a few aircraft
// and paint variations, for trying the program by hand.
//   make_demo <folder>   writes <folder>/fs9 (older layout: Aircraft\...) and
//                        <folder>/fsx (newer layout: SimObjects\Airplanes, \Rotorcraft)
// A folder written earlier by this program is replaced; any other existing folder of
// those names is left alone and the program stops with an error.

#include "fixtures/AircraftTree.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

const char* kMarker = ".tintora-demo";

fixtures::StockAircraft Aircraft(const std::string& manufacturer, const std::string& type, const std::string& base,
                                 const std::string& model, int variations)
{
    fixtures::StockAircraft a = fixtures::MakeStockAircraft(base, variations);
    a.manufacturer = manufacturer;
    a.type = type;
    a.modelName = model;
    a.texturesPerVariation = 3;
    a.textureSize = 64;
    return a;
}

bool Prepare(const fs::path& folder)
{
    std::error_code ec;
    if (fs::exists(folder, ec)) {
        if (!fs::exists(folder / kMarker, ec)) {
            std::fprintf(stderr, "make_demo: %s exists and was not written by make_demo; left alone\n", folder.c_str());
            return false;
        }
        fs::remove_all(folder, ec);
        if (ec) {
            std::fprintf(stderr, "make_demo: cannot replace %s: %s\n", folder.c_str(), ec.message().c_str());
            return false;
        }
    }
    fixtures::WriteFile(folder / kMarker, "Demo simulator folder written by make_demo.\n");
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_demo <folder>\n");
        return 2;
    }
    const fs::path root = argv[1];
    try {
        const fs::path fs9 = root / "fs9", fsx = root / "fsx";
        if (!Prepare(fs9) || !Prepare(fsx))
            return 1;

        auto jet = Aircraft("Demo Aircraft Co.", "Demo Jet", "Demo Jet", "demojet", 3);
        auto trainer = Aircraft("Tintora Aero", "Trainer T2", "Trainer T2", "trainer", 2);
        trainer.variations[1].description = "Two-tone trainer livery.\\nSecond line of the description.";
        auto heli = Aircraft("Rotor Works", "Demo Heli", "Demo Heli", "demoheli", 2);

        fixtures::WriteStockAircraft(fs9 / "Aircraft" / "Demo Jet", jet);
        fixtures::WriteStockAircraft(fs9 / "Aircraft" / "Trainer", trainer);
        fixtures::WriteFile(fs9 / "Texture" / "README.txt", "Textures shared by every aircraft go here.\r\n");

        fixtures::WriteStockAircraft(fsx / "SimObjects" / "Airplanes" / "Demo Jet", jet);
        fixtures::WriteStockAircraft(fsx / "SimObjects" / "Airplanes" / "Trainer", trainer);
        fixtures::WriteStockAircraft(fsx / "SimObjects" / "Rotorcraft" / "Demo Heli", heli);
        fixtures::WriteFile(fsx / "Texture" / "README.txt", "Textures shared by every aircraft go here.\r\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_demo: %s\n", e.what());
        return 1;
    }
    std::printf("Demo simulator folders written: %s (older layout) and %s (newer layout)\n", (root / "fs9").c_str(),
                (root / "fsx").c_str());
    return 0;
}
