#pragma once
// Every file the program writes goes through here: the bytes are written to a
// temporary name in the same folder, flushed, checked and renamed over the old file.
// A failed write leaves the old file as it was and says why.

#include "platform/Result.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

// The writers' result: the shared Result under the name its callers know.
using WriteResult = Result;

// Durability::Deferred leaves the flush to the caller, who writes many files and then
// flushes them together with FlushFileSystem (a folder copy).
enum class Durability { Flush, Deferred };

WriteResult WriteFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                                Durability durability = Durability::Flush);
WriteResult WriteFileAtomically(const std::filesystem::path& path, const std::string& bytes);

// Flushes everything written to the file system that holds `path`.
WriteResult FlushFileSystem(const std::filesystem::path& path);

// Reads a whole file into `out`; a failure ("Cannot open ...", "Cannot read ...")
// leaves `out` empty.
Result ReadWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& out);

// Test hook: when set, the next writes fail after the temporary file is written
// (as a full disk would), so callers' failure paths can be exercised.
void SimulateWriteFailureForTests(bool fail);
