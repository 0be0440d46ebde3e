// A Wine prefix whose system registry holds any text, and the detection of the installed
// simulators run on it as the first start and the Options dialog run it: reading the
// prefix never fails, every simulator it offers is an uninstall entry of one of the two
// simulators whose folder exists inside the prefix's drives (once, letter case aside),
// the folder check agrees with what lies on disk, and nothing in the prefix changes.
//
// The first byte steers: bit 0 puts the registry's signature line first, bit 1 an
// uninstall entry's key line after it, so that most inputs reach the entries' values.
#include "FuzzFolder.h"
#include "platform/AsciiCase.h"
#include "platform/NameResolver.h"
#include "platform/Registry.h"
#include "shell/core/SimulatorDetection.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The prefix: drive C with a simulator of each layout, a folder that is none and a file,
// drive D linked to a folder of its own; no drive leads outside the prefix.
struct Prefix {
    fuzz::Folder folder{"registry"};
    fs::path root, drives[2];
    std::unique_ptr<fuzz::ChangeWatch> watch;
    Prefix()
    {
        root = folder / "prefix";
        const fs::path c = root / "drive_c", d = root / "drive_d";
        fs::create_directories(c / "FS9" / "Aircraft");
        fs::create_directories(c / "Program Files" / "Microsoft Games" / "Microsoft Flight Simulator X" / "SimObjects" /
                               "Airplanes");
        fs::create_directories(c / "Games" / "NotASim" / "Texture");
        fs::create_directories(d / "fs2004" / "AIRCRAFT");
        fuzz::WriteFile(c / "file.txt", "x");
        fs::create_directories(root / "dosdevices");
        fs::create_directory_symlink("../drive_c", root / "dosdevices" / "c:");
        fs::create_directory_symlink("../drive_d", root / "dosdevices" / "d:");
        drives[0] = fs::canonical(c);
        drives[1] = fs::canonical(d);
        watch = std::make_unique<fuzz::ChangeWatch>(folder.path());
    }
};

Prefix& Wine()
{
    static Prefix p;
    return p;
}

// What IsSimulatorFolder looks for, found by listing the folders.
bool HasChild(const fs::path& folder, const std::string& lowerName, fs::path* found = nullptr)
{
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (AsciiCase::ToLower(it->path().filename().string()) == lowerName && it->is_directory(ec)) {
            if (found)
                *found = it->path();
            return true;
        }
    return false;
}

bool LooksLikeSimulator(const fs::path& folder)
{
    fs::path sim;
    return HasChild(folder, "aircraft") || (HasChild(folder, "simobjects", &sim) && HasChild(sim, "airplanes"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    Prefix& wine = Wine();
    std::string text;
    if (data[0] & 1)
        text = "WINE REGISTRY Version 2\n";
    if (data[0] & 2)
        text += "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Flight Simulator 9] 1\n";
    text.append(reinterpret_cast<const char*>(data + 1), size - 1);
    fuzz::WriteFile(wine.root / "system.reg", text);
    wine.watch->Forget();

    const Registry registry = Registry::OpenPrefix(wine.root);
    const std::vector<DetectedSimulator> found = DetectInstalledSimulators(registry);
    const size_t entries = registry.SubkeyNames(Registry::Hive::LocalMachine, kUninstallKey).size();
    FUZZ_CHECK(found.size() <= entries);
    for (size_t i = 0; i < found.size(); ++i) {
        const DetectedSimulator& d = found[i];
        FUZZ_CHECK(AsciiCase::ToUpper(d.displayName.substr(0, 26)) == "MICROSOFT FLIGHT SIMULATOR");
        FUZZ_CHECK(!d.location.empty() && d.location == StripQuotes(d.location));
        std::error_code ec;
        FUZZ_CHECK(fs::is_directory(d.folder, ec));
        const fs::path real = fs::canonical(d.folder, ec);
        FUZZ_CHECK(!ec && std::any_of(std::begin(wine.drives), std::end(wine.drives),
                                 [&](const fs::path& drive) { return NameResolver::IsInside(drive, real); }));
        for (size_t k = 0; k < i; ++k)
            FUZZ_CHECK(!AsciiCase::Equal(found[k].folder.string(), d.folder.string()));
        // The folder the user picks from the list is then checked as a typed one.
        FUZZ_CHECK(IsSimulatorFolder(d.folder.string()) == LooksLikeSimulator(d.folder));
        FUZZ_CHECK(IsSimulatorFolder(d.folder.string() + "/") == LooksLikeSimulator(d.folder));
    }
    // The detection only reads.
    FUZZ_CHECK(!wine.watch->Changed());
    return 0;
}
