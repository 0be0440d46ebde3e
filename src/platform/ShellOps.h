#pragma once
// Recursive folder copy and delete (what the variation commands need of the shell's
// file operation). Failures are returned with a reason, never hidden.

#include <filesystem>
#include <string>

namespace ShellOps {

// Copies every file and subfolder of `from` into the existing folder `to`, replacing
// files of the same name. Each file is written through WriteFileAtomically; links are
// copied as links, never followed; at most 64 folder levels. False with a reason on
// the first failure.
bool CopyFolderContents(const std::filesystem::path& from, const std::filesystem::path& to, std::string* error);

// Deletes a folder with everything in it (links are removed, not followed). A folder
// that does not exist is no failure. False with a reason when something stays.
bool DeleteFolder(const std::filesystem::path& folder, std::string* error);

}  // namespace ShellOps
