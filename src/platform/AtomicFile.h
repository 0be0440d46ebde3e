#pragma once
// Every file the program writes goes through here: the bytes are written to a
// temporary name in the same folder, flushed, checked and renamed over the old file.
// A failed write leaves the old file as it was and says why.
//
// An existing target is replaced only when it is a regular file the user may write:
// a read-only file (no write permission bit, whoever runs the program), a folder, a
// pipe or a device is refused ("Cannot replace ...: the file is read-only"). A replaced
// file keeps its permission bits.

#include "platform/Result.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The reason a read-only target is refused with (its write permission bits are off).
inline constexpr const char* kReadOnlyFileReason = "the file is read-only";

// The writers' result: the shared Result under the name its callers know.
using WriteResult = Result;

// Durability::Deferred leaves the flush to the caller, who writes many files and then
// flushes them together with FlushFileSystem (a folder copy).
enum class Durability { Flush, Deferred };

WriteResult WriteFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                                Durability durability = Durability::Flush);
WriteResult WriteFileAtomically(const std::filesystem::path& path, const std::string& bytes);
// The same for a file made of pieces, written one after the other.
WriteResult WriteFileAtomically(const std::filesystem::path& path, std::span<const std::span<const uint8_t>> pieces,
                                Durability durability = Durability::Flush);

// The file a write of `path` replaces. When `path` is a symbolic link (to a file, or to
// nothing yet), the write goes through it: the target is the file the link names (links
// followed to the end), replaced in its own folder, so the link stays a link. That file
// must lie inside `bound` (after links); a link that leads elsewhere is refused with the
// reason. An empty bound follows links anywhere. A path that is no link is its own target.
Result LinkedWriteTarget(const std::filesystem::path& path, const std::filesystem::path& bound,
                         std::filesystem::path& target);

// The temporary name a write of `target` goes to first, in the same folder (and the
// name a folder command fills or removes a folder under): "." + the target's name (its
// first 200 bytes) + ".tintora-" + eight hexadecimal digits drawn at random + eight
// more that check the name + ".tmp". The check digits are a hash of the name's other
// parts that no other program computes: a user's own ".backup.20261218.tmp", or a name
// some other tool makes, is never taken for one of ours.
std::string TemporaryNameFor(const std::filesystem::path& target);
// True for a name this program's writes make (the check digits agree). A write cut
// short (a crash, a power cut) leaves such a file or folder behind: it is nobody's
// picture, and no copy takes it along.
bool IsTemporaryFileName(std::string_view name);
// True for a name of the form older builds gave their temporary files and folders:
// "." + a name + "." + eight lowercase hexadecimal digits + ".tmp", and `target` the
// name it was made for. Such a name proves nothing (users name their own folders so);
// only what lies inside it can tell one of ours.
bool IsOlderTemporaryName(std::string_view name, std::string* target = nullptr);
// The hash (FileBytesHashOf) of the bytes the last successful WriteFileAtomically on
// this thread wrote; a caller that keeps it knows later whether the file still holds them.
uint64_t LastWrittenFileHash();

// Removes from `folder` (not below it) what writes and folder commands ended before
// their rename left behind: regular files with names this program makes
// (IsTemporaryFileName) that no write of any running program holds (a write holds a
// lock on its temporary file until it is renamed), and folders with such names (a
// folder being filled, or one moved aside to be deleted) that no running command holds
// (ShellOps::FolderHold), with all they hold. Links of such names are not ours and
// stay, and so does everything else whatever its name. The paths removed.
std::vector<std::filesystem::path> RemoveStaleTemporaryFiles(const std::filesystem::path& folder);

// The room left for the user's files on the file system that holds `path`, and the
// size of its blocks; the room is the largest value when it cannot be told.
struct FreeRoom {
    uint64_t bytes = UINT64_MAX;
    uint64_t block = 4096;
};
FreeRoom FreeRoomFor(const std::filesystem::path& path);

// Flushes everything written to the file system that holds `path`.
WriteResult FlushFileSystem(const std::filesystem::path& path);

// The largest file any reader takes whole. The largest picture a texture reader accepts
// is kMaxSurfaceSide x kMaxSurfaceSide (16384 x 16384); the largest file that holds
// one is a truecolour PCX whose every byte needs a run count: 2 bytes for each of its
// 3 bytes a pixel, 1.5 GiB plus 128 bytes of header (a 32-bit BMP of it is 1 GiB, a
// 32-bit DDS with its smaller copies 1.33 GiB). The limit is the next power of two,
// 2 GiB, which leaves a third more. Model files are far smaller: the model bounds
// (4 million vertices and 4 million polygons) come to well under 256 MiB of records.
inline constexpr uint64_t kMaxWholeFileSize = uint64_t{2} << 30;

// Reads a whole file into `out`. Only a regular file is read (a link is followed to
// what it names); a folder, a pipe or a device is refused at once, without waiting on
// it, and so is a file larger than `maxSize`. The size is taken before the read and
// exactly that many bytes are read: a file that grows or shrinks meanwhile is refused.
// A failure ("Cannot open ...", "Cannot read ...") leaves `out` empty.
Result ReadWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& out,
                     uint64_t maxSize = kMaxWholeFileSize);

// Reads the first `count` bytes of a regular file (fewer when the file is shorter) and
// gives its size; refuses what ReadWholeFile refuses, but no size is too large.
Result ReadFileStart(const std::filesystem::path& path, size_t count, std::vector<uint8_t>& out,
                     uint64_t& fileSize);

// Test hook: when set, called by ReadWholeFile once the size is taken and before the
// bytes are read, so a test can change the file in between.
void SetWholeFileReadHookForTests(void (*hook)(const std::filesystem::path& path));

// Test hook: when set, the next writes fail after the temporary file is written
// (as a full disk would), so callers' failure paths can be exercised.
void SimulateWriteFailureForTests(bool fail);

// Test hook: a disk with `bytes` of room left (a negative value: the real disk).
// FreeRoomFor tells that room, and a WriteFileAtomically of more bytes fails as the
// disk would ("No space left on device"). A test gives room back from a step hook
// (SetFileStepHookForTests), as a removed file gives its room back.
void SimulateFreeRoomForTests(int64_t bytes);

// Test hook: when set, called with a short name at every step of a command that
// changes files (a write about to rename its temporary file, each file a folder copy
// wrote, each entry a folder removal took, and the steps of the variation commands),
// so that a test can end the program there as a kill would.
void SetFileStepHookForTests(void (*hook)(const char* step));
// Tells the hook (if any) that the step `step` is reached.
void FileStep(const char* step);
