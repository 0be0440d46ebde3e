#pragma once
// A variation folder of the newer layout may hold a "texture.cfg" whose [fltsim]
// section lists the folders the simulator takes each texture from that the variation
// folder lacks:
//
//     [fltsim]
//     fallback.1=..\texture.common
//     fallback.2=..\..\Other Plane\texture
//
// The paths are relative to the folder that holds the texture.cfg, with ".." allowed,
// either separator and names in any letter case. They are read from fallback.1 on, up
// to the first number that is missing or empty. Only the variation folder's own list
// counts: a fallback folder's own texture.cfg is not read.
//
// A fallback is not followed when it leads outside the simulator folder (by its ".."
// components, as an absolute path, or through a link), back to the folder itself or to
// a folder listed before it, or to a folder that does not exist; each such one is
// named, with the reason, in `notFollowed`, and so is a fallback folder whose own
// texture.cfg falls back to the folder again (a circle, which is never walked).

#include <filesystem>
#include <string>
#include <vector>

struct TextureFallbacks {
    // The folders to look in, in the file's order, each one once.
    std::vector<std::filesystem::path> folders;
    // One line for each fallback not followed, saying which and why.
    std::vector<std::string> notFollowed;
    // The folder holds a texture.cfg that could not be read: which folders it names is
    // not known.
    bool unreadable = false;
};

// The fallbacks of the texture.cfg in `folder` (found without regard to letter case);
// none when there is no such file. `simulatorFolder` bounds where they may lead; when it
// is empty, the folder above `folder` (the aircraft's) bounds them.
TextureFallbacks ReadTextureFallbacks(const std::filesystem::path& folder,
                                      const std::filesystem::path& simulatorFolder);
