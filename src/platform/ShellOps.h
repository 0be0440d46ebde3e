#pragma once
// Recursive folder copy and delete (what the variation commands need of the shell's
// file operation). Failures are returned with a reason, never hidden.

#include "platform/Result.h"

#include <filesystem>

namespace ShellOps {

// Copies every file and subfolder of `from` into the existing folder `to`, replacing
// files of the same name. Each file is written through WriteFileAtomically; links are
// copied as links, never followed; at most 64 folder levels. Fails with the reason of
// the first failure.
Result CopyFolderContents(const std::filesystem::path& from, const std::filesystem::path& to);

// Deletes a folder with everything in it (links are removed, not followed). A folder
// that does not exist is no failure. Fails with the reason when something stays.
Result DeleteFolder(const std::filesystem::path& folder);

}  // namespace ShellOps
