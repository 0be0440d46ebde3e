// One aircraft folder whose aircraft.cfg and model.cfg hold any bytes, and the aircraft
// scan of the simulator folder around it, in both layouts: the scan never fails, gives
// one aircraft node (when the file has a title) whose variation nodes point one to one
// at the list's entries, every model file and texture folder an entry names lies inside
// the aircraft's folder (or is refused and left empty), and nothing on disk changes.
//
// The input is split at its first zero byte: aircraft.cfg before it, model.cfg (in the
// folders "model" and "model.alt") after it; without one there is no model.cfg.
#include "FuzzFolder.h"
#include "platform/AsciiCase.h"
#include "platform/IniFile.h"
#include "platform/NameResolver.h"
#include "shell/core/Catalogue.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The simulator folder with one aircraft folder: its model and texture folders, and
// links out of it, back to it and to one of its own folders.
struct Simulator {
    fuzz::Folder folder{"scan"};
    fs::path fs9, plane, planeReal;
    std::unique_ptr<fuzz::ChangeWatch> watch;
    Simulator()
    {
        fs9 = folder / "fs";
        plane = fs9 / "Aircraft" / "Plane";
        const fs::path outside = folder / "outside";
        fs::create_directories(outside);
        fuzz::WriteFile(outside / "model.cfg", "[models]\nnormal=far\n");
        fuzz::WriteFile(outside / "far.mdl", "x");
        for (const char* m : {"model", "model.alt"}) {
            fs::create_directories(plane / m);
            fuzz::WriteFile(plane / m / "Plane.mdl", "x");
            fuzz::WriteFile(plane / m / "plane_interior.MDL", "x");
        }
        for (const char* t : {"texture", "Texture.1", "texture.Blue", "texture.Blue.Night"})
            fs::create_directories(plane / t);
        fs::create_directory_symlink(outside, plane / "texture.out");
        fs::create_directory_symlink("..", plane / "texture.up");
        fs::create_directory_symlink(".", plane / "texture.self");
        fs::create_directory_symlink("texture.Blue", plane / "texture.same");
        fs::create_directory_symlink(outside, plane / "model.out");
        planeReal = fs::canonical(plane);
        watch = std::make_unique<fuzz::ChangeWatch>(folder.path());
    }
};

Simulator& Sim()
{
    static Simulator s;
    return s;
}

void CheckEntries(const CatalogueResult& r, const Simulator& s, bool fsx, bool titled)
{
    if (!titled) {
        FUZZ_CHECK(r.List.empty());
        return;
    }
    // The aircraft node, alone on its level, holds one node per entry.
    const std::vector<CatalogueNode>* level = &r.Roots;
    if (fsx) {
        FUZZ_CHECK(r.Roots.size() == 1);
        level = &r.Roots[0].Children;
    }
    FUZZ_CHECK(level->size() == 1 && (*level)[0].Index == -1);
    const CatalogueNode& aircraft = (*level)[0];
    FUZZ_CHECK(aircraft.Children.size() == r.List.size());
    std::vector<bool> seen(r.List.size(), false);
    for (const CatalogueNode& v : aircraft.Children) {
        FUZZ_CHECK(v.Index >= 0 && size_t(v.Index) < r.List.size() && !seen[size_t(v.Index)] && v.Children.empty());
        seen[size_t(v.Index)] = true;
        FUZZ_CHECK(v.Text == r.List[size_t(v.Index)]->Variation);
    }
    const std::string cfg = (s.plane / "aircraft.cfg").string();
    for (const auto& e : r.List) {
        FUZZ_CHECK(e->CfgFile == cfg && e->CfgFolder == s.plane.string() + "/");
        FUZZ_CHECK(e->NodeText == aircraft.Text && !e->Title.empty() && !e->Variation.empty());
        FUZZ_CHECK(e->Section.find("FLTSIM") != std::string::npos);
        const int32_t n = FltsimNumber(e->Section);
        FUZZ_CHECK(e->NextNumber == INT32_MAX || e->NextNumber > n);
        for (const std::string& k : e->Keys)
            FUZZ_CHECK(k.find('=') != std::string::npos);
        // Models: inside the aircraft's folder, or refused and empty.
        if (!e->ModelSafe)
            FUZZ_CHECK(e->ModelFile.empty() && e->VcModelFile.empty() && !e->Usable());
        for (const std::string* m : {&e->ModelFile, &e->VcModelFile})
            if (!m->empty())
                FUZZ_CHECK(NameResolver::IsInside(s.planeReal, *m) && m->size() > 4 &&
                      AsciiCase::Equal(std::string_view(*m).substr(m->size() - 4), ".mdl"));
        if (!fsx)
            FUZZ_CHECK(e->VcModelFile.empty());
        // Texture folders: inside the aircraft's folder and not the folder itself.
        if (!e->TextureFolderSafe) {
            FUZZ_CHECK(e->TextureFolder.empty() && !e->Usable());
        } else {
            FUZZ_CHECK(!e->TextureFolder.empty() && NameResolver::IsInside(s.planeReal, e->TextureFolder));
            std::error_code ec;
            FUZZ_CHECK(!fs::equivalent(e->TextureFolder, s.planeReal, ec) || ec);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Simulator& s = Sim();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find('\0');
    const std::string_view aircraftCfg = input.substr(0, cut);
    fuzz::WriteFile(s.plane / "aircraft.cfg", aircraftCfg);
    for (const char* m : {"model", "model.alt"}) {
        std::error_code ec;
        if (cut == std::string_view::npos)
            fs::remove(s.plane / m / "model.cfg", ec);
        else
            fuzz::WriteFile(s.plane / m / "model.cfg", input.substr(cut + 1));
    }
    s.watch->Forget();

    IniFile ini = IniFile::FromBytes(std::string(aircraftCfg));
    const bool titled = !ini.ReadString("fltsim.0", "title").empty();

    const CatalogueResult older = AircraftCatalogue(false, false).Scan(s.fs9);
    CheckEntries(older, s, false, titled);
    if (!titled)
        FUZZ_CHECK(older.Roots.empty());

    // The newer layout's reading of the same file, with the interior models.
    CatalogueResult newer;
    newer.Roots.push_back({"Airplanes", -1, {}});
    {
        AircraftCatalogue one(true, false);
        one.ReadAircraftCfg(nullptr, s.plane / "aircraft.cfg");
        CatalogueResult got = one.Take();
        newer.List = std::move(got.List);
        newer.Roots[0].Children = std::move(got.Roots);
    }
    CheckEntries(newer, s, true, titled);
    FUZZ_CHECK(newer.List.size() == older.List.size());

    // The scan only reads.
    FUZZ_CHECK(!s.watch->Changed());
    return 0;
}
