// Any name from an aircraft file: whatever it resolves to lies inside the base folder.
#include "platform/NameResolver.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Builds a temporary tree once, on the first call, and returns its "plane" folder as the base that
// every input resolves against.
const fs::path& Base()
{
    static fs::path base = [] {
        std::string t = (fs::temp_directory_path() / "tintora-fuzz-XXXXXX").string();
        fs::path root = ::mkdtemp(t.data());
        fs::create_directories(root / "outside");
        fs::create_directories(root / "plane" / "Model");
        fs::create_directories(root / "plane" / "texture.Blue");
        std::ofstream(root / "plane" / "Model" / "B737.MDL") << "x";
        // Three links test escapes: one to a sibling of the base, one relative "..", and one to a
        // path that does not exist.
        fs::create_directory_symlink(root / "outside", root / "plane" / "texture.link");
        fs::create_directory_symlink("..", root / "plane" / "up");
        fs::create_symlink(root / "nowhere", root / "plane" / "dangling");
        return root / "plane";
    }();
    return base;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string name(reinterpret_cast<const char*>(data), size);
    NameResolver::Resolved r = NameResolver::Resolve(Base(), name);
    // A refused name needs no further check.
    if (r.refused())
        return 0;
    // An accepted name must land inside the base even after following the links above.
    if (!NameResolver::IsInside(Base(), r.path))
        std::abort();
    // Any name that resolves must also pass the name check.
    if (!NameResolver::IsSafeName(name))
        std::abort();
    return 0;
}
