#pragma once
// "The program's folder": where the program keeps its own files (tintora.cfg,
// tintora.dbg, EDITOR.LVP, brushes, exchange files). It is the executable's folder
// when that is writable, else the per-user data folder; an installed program (its
// resources in ../share/tintora/ from the executable) always uses the per-user data
// folder. Read-only resources (splash.bmp, help/) are looked up beside the executable
// first, then in ../share/tintora/.

#include <filesystem>
#include <string>

namespace ProgramFolder {

// The folder for the program's own files (created when missing).
std::filesystem::path Writable();

// Path of a file in the writable program folder.
std::filesystem::path File(const std::string& name);

// Path of a read-only resource: beside the executable when present there, else in
// ../share/tintora/ from it, else in the writable folder.
std::filesystem::path Resource(const std::string& name);

// The executable's own folder.
std::filesystem::path ExecutableFolder();

// Tests (and the command line) point the service at a folder of their choosing;
// an empty path goes back to the automatic choice.
void Override(const std::filesystem::path& folder);

}  // namespace ProgramFolder
