#pragma once
// What a texture's file on disk was when the program read it or last wrote it, so that
// a save never replaces, unasked, a file another program changed meanwhile (a painter
// working on the paint kit elsewhere), and so that such a change can be offered for
// reloading. No widget code lives here: the question is the caller's.
//
// A file counts as changed when its size, modification time, status-change time or
// identity (device and inode: a program that writes a new file and renames it over the
// old one) differ from what was recorded, unless its bytes are the very bytes recorded
// (a hash of them is kept). Where everything agrees but the recording came so soon
// after the file's last write that a further write could carry the same times (file
// systems keep times in ticks, some in whole or even two seconds), the bytes decide.

#include "platform/Result.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

// The state of a file as the file system tells it.
struct DiskStamp {
    bool exists = false;
    uint64_t size = 0;
    int64_t modifiedNs = 0;  // modification time, nanoseconds since the epoch
    int64_t changedNs = 0;   // status-change time
    uint64_t device = 0, inode = 0;
    bool operator==(const DiskStamp&) const = default;
};

// Whether two names lead to the same file (links followed; a missing end is compared by
// its name).
bool SameFilePath(const std::filesystem::path& a, const std::filesystem::path& b);

// A regular file's stamp (a link followed); exists false for anything else.
DiskStamp DiskStampOf(const std::filesystem::path& path);

struct TextureDiskState {
    std::string path;        // the file recorded; empty: nothing recorded
    DiskStamp stamp;
    uint64_t hash = 0;       // of the file's bytes, when `hashed`
    bool hashed = false;
    int64_t recordedNs = 0;  // the wall clock when the stamp was taken
    bool recorded() const { return !path.empty(); }
};

// The state of a file whose bytes were just read: `before` is its stamp taken before
// the read. When the file changed during the read, the state keeps `before` without a
// hash, so that whatever the file holds now counts as a change.
TextureDiskState DiskStateOfRead(const std::filesystem::path& path, const DiskStamp& before,
                                 std::span<const uint8_t> bytes);

// The state of a file the program has just written, `hash` the hash of the bytes it
// wrote (LastWrittenFileHash).
TextureDiskState DiskStateOfWrite(const std::filesystem::path& path, uint64_t hash);

enum class DiskChange {
    Unchanged,  // the file holds what was recorded (or nothing was recorded)
    Changed,    // another program wrote the file
    Gone,       // the file was there and is no longer (or is no regular file)
};

// Compares the file with the recorded state. When the bytes show that a file whose
// times moved still holds what was recorded, the state takes the new stamp.
DiskChange CompareWithDisk(TextureDiskState& state);

// Whether a save that writes `target` would replace a file another program changed
// since it was recorded: true only when `target` is the recorded file and it changed.
bool ChangedSinceRecorded(TextureDiskState& state, const std::filesystem::path& target);

// The question before such a save replaces the file.
std::string ChangedFileReplaceQuestion(const std::string& file);
// The offer to read again a texture whose file changed while the aircraft is open.
std::string ChangedFileReloadQuestion(const std::string& file);

class TextureTable;

// Reads slot n's file again into the slot (a file texture that loaded): its picture,
// size, format and what the file tells; the drawn texture takes the new picture, the
// modified flag is cleared and the file's state recorded anew. `topDown` as the open
// read the aircraft's textures. A failure leaves the slot as it was.
Result ReloadTexture(TextureTable& table, int n, bool topDown);

// Removes the program's own temporary files that a save ended before its rename (the
// program killed, the power cut) left behind where saves of this aircraft write: the
// aircraft's folder, the folders right below it, and the folder of every texture the
// table loaded. Only files named as the file writer names them, that no write holds
// open, are removed (each one named in the debug log); the number removed.
int RemoveStaleTemporaryFiles(const TextureTable& table, const std::filesystem::path& aircraftFolder);
