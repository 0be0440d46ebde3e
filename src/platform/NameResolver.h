#pragma once
// Names that come from the simulator's files (aircraft.cfg, sim.cfg, model.cfg, model
// files) are untrusted and written for a file system that ignores letter case. Every
// lookup of such a name goes through here:
//  - the name is split on '\' and '/'; empty and "." components are skipped;
//  - ".." components, a leading separator (a root), drive letters ("C:") and
//    components longer than 255 bytes are refused;
//  - each component is matched against the folder's entries, an exact match first,
//    else the first entry (in byte order of names) equal without regard to ASCII case;
//  - the result must stay inside `root` (by default the base folder) after links are
//    followed.
// A name that cannot be resolved that way is missing or refused, never a path
// somewhere else.

#include <filesystem>
#include <string>
#include <string_view>

namespace NameResolver {

enum class Status {
    Found,    // every component exists; `path` is the real path
    Missing,  // a component does not exist; `path` is the best guess inside the base
    Refused,  // unsafe name, it leads outside the root, or through a dangling link; `path` is empty
};

struct Resolved {
    Status status = Status::Refused;
    std::filesystem::path path;
    bool linked = false;  // a link was followed on the way (else `path` lies lexically below the base)
    bool found() const { return status == Status::Found; }
    bool refused() const { return status == Status::Refused; }
    explicit operator bool() const { return found(); }
};

// True when the name has no "..", no root and no drive letter.
bool IsSafeName(std::string_view name);

// Resolves `name` below the folder `base`, which must lie inside `root` (an empty root
// means `base` itself). For Missing, `path` holds the components that exist, resolved,
// followed by the rest as written: usable in a message or as a "does not exist yet"
// path, always inside `base`. An empty name resolves to `base`.
Resolved Resolve(const std::filesystem::path& base, std::string_view name, const std::filesystem::path& root = {});

// The entry of `folder` whose name equals `component` (exact first, else without
// regard to case); empty when there is none. `component` must be a single name.
std::filesystem::path FindEntry(const std::filesystem::path& folder, std::string_view component);

// True when `path` (after links) lies inside `root` (after links), or is it.
bool IsInside(const std::filesystem::path& root, const std::filesystem::path& path);

}  // namespace NameResolver
