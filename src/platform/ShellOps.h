#pragma once
// Recursive folder copy and delete (what the variation commands need of the shell's
// file operation). Failures are returned with a reason, never hidden.

#include "platform/Result.h"

#include <filesystem>

namespace ShellOps {

// Copies every file and subfolder of `from` into the existing folder `to`, replacing
// files of the same name. Each file is written through WriteFileAtomically; links are
// copied as links, never followed; at most 64 folder levels. What a write cut short
// left behind (IsTemporaryFileName) is not copied. Fails with the reason of the first
// failure.
Result CopyFolderContents(const std::filesystem::path& from, const std::filesystem::path& to);

// Makes a new, empty folder beside `target` under a temporary name of the form the
// atomic writer uses (TemporaryNameFor): a folder is filled there and renamed to
// `target` once it is whole. Empty, with a reason, when it cannot be made.
std::filesystem::path MakeTemporaryFolder(const std::filesystem::path& target, std::string* error);

// Renames the folder `from` to `to`, which must not exist: nothing is ever replaced.
bool RenameFolder(const std::filesystem::path& from, const std::filesystem::path& to, std::string* error);

// Deletes a folder with everything in it (links are removed, not followed). A folder
// that does not exist is no failure. Fails with the reason when something stays.
Result DeleteFolder(const std::filesystem::path& folder);

}  // namespace ShellOps
