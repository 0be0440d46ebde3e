#pragma once
// Every file the program writes goes through here: the bytes are written to a
// temporary name in the same folder, flushed, checked and renamed over the old file.
// A failed write leaves the old file as it was and says why.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

struct WriteResult {
    bool ok = false;
    std::string error;  // empty when ok
    explicit operator bool() const { return ok; }
};

// Durability::Deferred leaves the flush to the caller, who writes many files and then
// flushes them together with FlushFileSystem (a folder copy).
enum class Durability { Flush, Deferred };

WriteResult WriteFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                                Durability durability = Durability::Flush);
WriteResult WriteFileAtomically(const std::filesystem::path& path, const std::string& bytes);

// Flushes everything written to the file system that holds `path`.
WriteResult FlushFileSystem(const std::filesystem::path& path);

// Reads a whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& out, std::string* error = nullptr);

// Test hook: when set, the next writes fail after the temporary file is written
// (as a full disk would), so callers' failure paths can be exercised.
void SimulateWriteFailureForTests(bool fail);
