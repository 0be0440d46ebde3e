// Writes the demo simulator folder: one simulator of each layout with a few aircraft
// and paint variations, for trying the program by hand.
//   make_demo <folder>   writes <folder>/fs9 (older layout: Aircraft\...) and
//                        <folder>/fsx (newer layout: SimObjects\Airplanes, \Rotorcraft)
// A folder written earlier by this program is replaced; any other existing folder of
// those names is left alone and the program stops with an error.

#include "fixtures/AircraftTree.h"
#include "fixtures/BglAsm.h"
#include "fixtures/ImageFixtures.h"
#include "fixtures/MdlxWriter.h"
#include "platform/Surface.h"
#include "textures/Cbitmapestendido.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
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


// ---- the demo aircraft with a real model ------------------------------------------

constexpr int kSide = 256;

uint32_t Argb(int a, int r, int g, int b)
{
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// Livery colours of one paint variation.
struct Livery {
    int r, g, b;  // the cheatline and the fin
};

using Picture = std::vector<uint32_t>;

// The fuselage seen from the side: u runs from the nose to the tail, v from the top.
Picture FuselagePicture(const Livery& c, bool night)
{
    Picture p(size_t(kSide) * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const float u = (x + 0.5f) / kSide, v = (y + 0.5f) / kSide;
            const bool window = v > 0.30f && v < 0.38f && u > 0.22f && u < 0.62f && std::fmod(u * 40.0f, 1.0f) < 0.6f;
            uint32_t px;
            if (night)
                px = window ? Argb(255, 255, 214, 120) : Argb(255, 0, 0, 0);
            else if (u < 0.07f)
                px = Argb(255, 200, 30, 30);  // red nose
            else if (window)
                px = Argb(255, 150, 170, 200);  // windows: lit from inside at night
            else if (v > 0.45f && v < 0.55f)
                px = Argb(255, c.r, c.g, c.b);  // cheatline
            else if (v > 0.72f)
                px = Argb(255, 150, 155, 165);  // belly
            else
                px = Argb(255, 240, 240, 236);
            p[size_t(y) * kSide + x] = px;
        }
    return p;
}

// The wings from above: silver with little alpha (where the environment shows when
// reflections are on), opaque red tips and a dark walkway.
Picture WingsPicture()
{
    Picture p(size_t(kSide) * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const float u = (x + 0.5f) / kSide, v = (y + 0.5f) / kSide;
            uint32_t px = Argb(70, 196, 200, 210);
            if (u < 0.06f || u > 0.94f)
                px = Argb(255, 200, 30, 30);
            else if (std::abs(u - 0.5f) < 0.12f && std::abs(u - 0.5f) > 0.1f && v < 0.6f)
                px = Argb(255, 60, 60, 64);
            p[size_t(y) * kSide + x] = px;
        }
    return p;
}

// Tail surfaces in a few flat colours (an 8-bit picture).
std::vector<uint8_t> TailBmp(const Livery& c)
{
    fixtures::BmpSpec spec;
    spec.width = spec.height = kSide;
    spec.bpp = 8;
    spec.palette = {0x00ECF0F0u, uint32_t(c.b | c.g << 8 | c.r << 16), 0x001E1EC8u, 0x00404040u};
    spec.palette.resize(256, 0);
    spec.colorsUsed = 256;
    const size_t row = fixtures::BmpRowBytes(kSide, 8);
    spec.rows.assign(row * kSide, 0);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const float u = (x + 0.5f) / kSide, v = (y + 0.5f) / kSide;
            uint8_t i = 0;
            if (v < 0.42f)
                i = 1;
            else if (v < 0.5f)
                i = 2;
            if (u > 0.97f)
                i = 3;
            spec.rows[size_t(kSide - 1 - y) * row + size_t(x)] = i;  // bottom row first
        }
    return fixtures::BuildBmp(spec);
}

Picture PropellerPicture()
{
    Picture p(size_t(kSide) * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const float v = (y + 0.5f) / kSide;
            p[size_t(y) * kSide + x] = v < 0.07f || v > 0.93f ? Argb(255, 240, 200, 20) : Argb(255, 40, 40, 44);
        }
    return p;
}

void WriteDxt(const fs::path& file, const Picture& picture, TextureFormatKind kind, bool topDown)
{
    auto surface = Surface::Create(SurfaceFormat::Argb32, kSide, kSide);
    std::memcpy(surface->bits(), picture.data(), picture.size() * 4);
    CBitmapEstendido writer;
    const Result r = writer.SalvaDXT(file, kind, kSide, kSide, *surface, 0, topDown);
    if (!r)
        throw std::runtime_error(file.string() + ": " + r.error);
}

void Write32BitFs70(const fs::path& file, const Picture& picture)
{
    fixtures::BmpSpec spec;
    spec.width = spec.height = kSide;
    spec.bpp = 32;
    spec.fs70 = true;
    spec.fs70Value = 512;  // the alpha channel counts
    spec.rows = fixtures::RowsFromPicture(picture, kSide, kSide, 32);
    if (!fixtures::WriteFile(file, fixtures::BuildBmp(spec)))
        throw std::runtime_error("cannot write " + file.string());
}

// The textures of one paint variation; the newer models' DXT rows are stored
// top-down. The files are in lower case whatever case the model names them in.
void WriteAircraftTextures(const fs::path& folder, const Livery& livery, bool newer)
{
    fs::create_directories(folder);
    WriteDxt(folder / "demo_fuselage.bmp", FuselagePicture(livery, false), kKindDxt1, newer);
    WriteDxt(folder / "demo_fuselage_l.bmp", FuselagePicture(livery, true), kKindDxt1, newer);
    Write32BitFs70(folder / "demo_wings.bmp", WingsPicture());
    if (!fixtures::WriteFile(folder / "demo_tail.bmp", TailBmp(livery)))
        throw std::runtime_error("cannot write the tail texture");
    WriteDxt(folder / "demo_prop.dds", PropellerPicture(), kKindDxt5, false);
}

// An aircraft of two variations with a real model: MDLX for the newer layout, the
// bytecode kind for the older one, whose model names its tail texture ".dds" where
// the file is a ".bmp", as shipped models often do.
void WriteModelAircraft(const fs::path& folder, bool newer)
{
    auto a = Aircraft("Tintora Aero", "Demo Prop", "Demo Prop", "demoprop", 2);
    a.texturesPerVariation = 0;
    a.variations[1].description = "Green cheatline.";
    fixtures::WriteStockAircraft(folder, a);
    AircraftTextureNames names;
    std::vector<uint8_t> model;
    if (newer) {
        model = BuildMdlx(MakeAircraftMdlx(names));
    } else {
        names.tail = "DEMO_TAIL.DDS";
        model = MakeAircraftBgl(names);
    }
    if (!fixtures::WriteFile(folder / "model" / "demoprop.mdl", model))
        throw std::runtime_error("cannot write the model");
    WriteAircraftTextures(folder / "texture", {30, 70, 170}, newer);
    WriteAircraftTextures(folder / "texture.1", {30, 140, 60}, newer);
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
        WriteModelAircraft(fs9 / "Aircraft" / "Demo Prop", false);
        fixtures::WriteFile(fs9 / "Texture" / "README.txt", "Textures shared by every aircraft go here.\r\n");

        fixtures::WriteStockAircraft(fsx / "SimObjects" / "Airplanes" / "Demo Jet", jet);
        fixtures::WriteStockAircraft(fsx / "SimObjects" / "Airplanes" / "Trainer", trainer);
        fixtures::WriteStockAircraft(fsx / "SimObjects" / "Rotorcraft" / "Demo Heli", heli);
        WriteModelAircraft(fsx / "SimObjects" / "Airplanes" / "Demo Prop", true);
        fixtures::WriteFile(fsx / "Texture" / "README.txt", "Textures shared by every aircraft go here.\r\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_demo: %s\n", e.what());
        return 1;
    }
    std::printf("Demo simulator folders written: %s (older layout) and %s (newer layout)\n", (root / "fs9").c_str(),
                (root / "fsx").c_str());
    return 0;
}
