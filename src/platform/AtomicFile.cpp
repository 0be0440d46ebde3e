#include "platform/AtomicFile.h"

#include "platform/FileHash.h"
#include "platform/Memory.h"
#include "platform/Surface.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace fs = std::filesystem;

// The largest texture file: a truecolour PCX of the largest picture, every byte a run.
static_assert(kMaxWholeFileSize >= uint64_t{kMaxSurfaceSide} * kMaxSurfaceSide * 3 * 2 + 128);

namespace {

bool g_simulateFailure = false;
int64_t g_simulatedRoom = -1;
void (*g_stepHook)(const char*) = nullptr;
void (*g_readHook)(const fs::path&) = nullptr;
thread_local uint64_t g_lastWrittenHash = 0;

constexpr std::string_view kTempSuffix = ".tmp";
constexpr std::string_view kOwnMark = ".tintora-";
constexpr size_t kTempDigits = 8;
// ".tintora-", the random digits, the check digits, ".tmp".
constexpr size_t kOwnTail = kOwnMark.size() + 2 * kTempDigits + kTempSuffix.size();
// The most of the target's name a temporary name holds: with the rest it stays within
// the 255 bytes a file name may have.
constexpr size_t kNameLimit = 200;

bool IsLowerHex(std::string_view digits)
{
    return digits.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// The check digits of a temporary name: FNV-1a (64 bits) over a text of our own and
// the name's other parts, folded to 32 bits.
uint32_t NameCheck(std::string_view target, std::string_view random)
{
    uint64_t h = 0xcbf29ce484222325ULL;
    auto feed = [&h](std::string_view part) {
        for (const char c : part) {
            h ^= static_cast<unsigned char>(c);
            h *= 0x100000001b3ULL;
        }
        h ^= 0xFF;  // the end of a part
        h *= 0x100000001b3ULL;
    };
    feed("TINTORA temporary name");
    feed(target);
    feed(random);
    return static_cast<uint32_t>(h ^ (h >> 32));
}

std::string Hex8(uint32_t v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(v));
    return buf;
}

}  // namespace

std::string TemporaryNameFor(const fs::path& target)
{
    static std::mt19937_64 rng{std::random_device{}()};
    std::string name = target.filename().string();
    if (name.size() > kNameLimit) {
        size_t cut = kNameLimit;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;  // not inside a letter of several bytes
        name.resize(cut ? cut : kNameLimit);
    }
    const std::string random = Hex8(static_cast<uint32_t>(rng()));
    return "." + name + std::string(kOwnMark) + random + Hex8(NameCheck(name, random)) + std::string(kTempSuffix);
}

bool IsTemporaryFileName(std::string_view name)
{
    if (name.size() < 2 + kOwnTail || name.front() != '.' || !name.ends_with(kTempSuffix))
        return false;
    const std::string_view tail = name.substr(name.size() - kOwnTail);
    const std::string_view target = name.substr(1, name.size() - 1 - kOwnTail);
    const std::string_view random = tail.substr(kOwnMark.size(), kTempDigits);
    const std::string_view check = tail.substr(kOwnMark.size() + kTempDigits, kTempDigits);
    return tail.starts_with(kOwnMark) && target.size() <= kNameLimit && IsLowerHex(random) && IsLowerHex(check) &&
           Hex8(NameCheck(target, random)) == check;
}

bool IsOlderTemporaryName(std::string_view name, std::string* target)
{
    const size_t kTail = 1 + kTempDigits + kTempSuffix.size();  // ".", the digits, ".tmp"
    if (name.size() < 2 + kTail || name.front() != '.' || !name.ends_with(kTempSuffix) ||
        name[name.size() - kTail] != '.' || !IsLowerHex(name.substr(name.size() - kTail + 1, kTempDigits)))
        return false;
    if (target)
        *target = std::string(name.substr(1, name.size() - kTail - 1));
    return true;
}

namespace {

// Holds a lock on a temporary file for as long as its write runs, so that the removal
// of stale temporary files leaves it alone. Taken on a descriptor of its own, which
// stays open until the temporary name is gone (renamed or removed).
struct TempLock {
    int fd = -1;
    explicit TempLock(const fs::path& tmp)
    {
        fd = ::open(tmp.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd >= 0)
            ::flock(fd, LOCK_EX);  // a file system without locks: the removal goes by age
    }
    ~TempLock()
    {
        if (fd >= 0)
            ::close(fd);
    }
    TempLock(const TempLock&) = delete;
    TempLock& operator=(const TempLock&) = delete;
};

std::string ErrnoText(const std::string& what, const fs::path& p)
{
    return what + " \"" + p.string() + "\": " + std::strerror(errno);
}

// Why an existing target may not be replaced, or nullptr. Its permission bits say
// whether the user may write it, so a file made read-only stays so even for the
// superuser, whom the system itself would let write anything.
const char* RefusedTarget(const fs::path& path, const struct stat& st)
{
    if (S_ISDIR(st.st_mode))
        return "it is a folder";
    if (!S_ISREG(st.st_mode))
        return "it is not a regular file";
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return kReadOnlyFileReason;
    if (::access(path.c_str(), W_OK) != 0)
        return errno == EROFS ? "the file is on a read-only file system" : "the user may not write the file";
    return nullptr;
}

}  // namespace

void SimulateWriteFailureForTests(bool fail) { g_simulateFailure = fail; }

void SimulateFreeRoomForTests(int64_t bytes) { g_simulatedRoom = bytes; }

FreeRoom FreeRoomFor(const fs::path& path)
{
    FreeRoom room;
    struct statvfs vfs;
    if (::statvfs(path.c_str(), &vfs) == 0) {
        room.block = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize ? vfs.f_bsize : room.block;
        room.bytes = uint64_t(vfs.f_bavail) * room.block;
    }
    if (g_simulatedRoom >= 0)
        room.bytes = uint64_t(g_simulatedRoom);
    return room;
}

void SetFileStepHookForTests(void (*hook)(const char* step)) { g_stepHook = hook; }

void FileStep(const char* step)
{
    if (g_stepHook)
        g_stepHook(step);
}

void SetWholeFileReadHookForTests(void (*hook)(const fs::path& path)) { g_readHook = hook; }

WriteResult WriteFileAtomically(const fs::path& path, std::span<const uint8_t> bytes, Durability durability)
{
    const std::span<const uint8_t> pieces[1] = {bytes};
    return WriteFileAtomically(path, pieces, durability);
}

WriteResult WriteFileAtomically(const fs::path& path, std::span<const std::span<const uint8_t>> pieces,
                                Durability durability)
{
    size_t total = 0;
    for (const auto& piece : pieces)
        total += piece.size();
    WriteResult r;
    fs::path dir = path.parent_path();
    if (dir.empty())
        dir = ".";
    fs::path tmp = dir / TemporaryNameFor(path);

    // Only a regular file that the user may write is replaced; it keeps its permissions.
    mode_t mode = 0644;
    bool replacing = false;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        if (const char* why = RefusedTarget(path, st)) {
            r.error = "Cannot replace \"" + path.string() + "\": " + why;
            return r;
        }
        mode = st.st_mode & 07777;
        replacing = true;
    }

    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        // The folder is named, not the temporary file: the user knows only the target.
        if (errno == ENOENT)
            r.error = "Cannot write \"" + path.string() + "\": the folder \"" + dir.string() + "\" does not exist";
        else
            r.error = ErrnoText("Cannot write", path);
        return r;
    }
    const TempLock lock(tmp);
    if (g_simulatedRoom >= 0 && total > uint64_t(g_simulatedRoom)) {  // the disk a test made full
        errno = ENOSPC;
        r.error = ErrnoText("Cannot write", path);
        ::close(fd);
        ::unlink(tmp.c_str());
        return r;
    }
    FileHasher hasher;
    if (replacing && ::fchmod(fd, mode) != 0) {  // the bits the creation mask took away
        r.error = ErrnoText("Cannot write", path);
        ::close(fd);
        ::unlink(tmp.c_str());
        return r;
    }
    for (const auto& bytes : pieces) {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                r.error = ErrnoText("Cannot write", path);
                ::close(fd);
                ::unlink(tmp.c_str());
                return r;
            }
            done += static_cast<size_t>(n);
        }
        hasher.Update(bytes);
    }
    if (durability == Durability::Flush && ::fsync(fd) != 0) {
        r.error = ErrnoText("Cannot flush", path);
        ::close(fd);
        ::unlink(tmp.c_str());
        return r;
    }
    if (::close(fd) != 0) {
        r.error = ErrnoText("Cannot close", path);
        ::unlink(tmp.c_str());
        return r;
    }
    // Check what landed before it replaces anything.
    struct stat tst;
    if (::stat(tmp.c_str(), &tst) != 0 || static_cast<size_t>(tst.st_size) != total || g_simulateFailure) {
        r.error = g_simulateFailure ? "Cannot write \"" + path.string() + "\": no space left on device"
                                    : "Cannot write \"" + path.string() + "\": short write";
        ::unlink(tmp.c_str());
        return r;
    }
    FileStep("write: about to rename");
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        r.error = ErrnoText("Cannot replace", path);
        ::unlink(tmp.c_str());
        return r;
    }
    g_lastWrittenHash = hasher.Final();
    r.ok = true;
    return r;
}

uint64_t LastWrittenFileHash() { return g_lastWrittenHash; }

std::vector<fs::path> RemoveStaleTemporaryFiles(const fs::path& folder)
{
    // Where no lock can be taken, a temporary file or folder untouched for this long is
    // no command's any more.
    constexpr time_t kUnlockedAgeSeconds = 10 * 60;
    std::vector<fs::path> removed;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path p = it->path();
        if (!IsTemporaryFileName(p.filename().string()))
            continue;
        struct stat st;
        if (::lstat(p.c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))
            continue;  // a link or a pipe of that name is not ours
        const bool isFolder = S_ISDIR(st.st_mode);
        const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (isFolder ? O_DIRECTORY : 0));
        if (fd < 0)
            continue;
        bool stale = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (!stale && errno != EWOULDBLOCK && errno != EINTR)
            stale = std::time(nullptr) - st.st_mtime > kUnlockedAgeSeconds;
        if (stale) {
            // Removed while the lock is held, so no command takes the folder up meanwhile.
            std::error_code gone;
            if (isFolder ? (fs::remove_all(p, gone), !gone) : ::unlink(p.c_str()) == 0)
                removed.push_back(p);
        }
        ::close(fd);
    }
    return removed;
}

WriteResult WriteFileAtomically(const fs::path& path, const std::string& bytes)
{
    return WriteFileAtomically(path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

Result LinkedWriteTarget(const fs::path& path, const fs::path& bound, fs::path& target)
{
    target = path;
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(path, ec)))
        return Result::Success();
    // Followed link by link, so that a chain ending in nothing still names its file.
    fs::path at = fs::absolute(path, ec);
    for (int hops = 0; fs::is_symlink(fs::symlink_status(at, ec)); ++hops) {
        if (hops >= 40)
            return Result::Failure("Cannot write \"" + path.string() + "\": its links lead in a circle");
        const fs::path next = fs::read_symlink(at, ec);
        if (ec)
            return Result::Failure("Cannot write \"" + path.string() + "\": its link cannot be read");
        at = (next.is_absolute() ? next : at.parent_path() / next).lexically_normal();
    }
    // The folder holding the file, with its own links followed.
    const fs::path folder = fs::weakly_canonical(at.parent_path(), ec);
    if (ec || !fs::is_directory(folder, ec))
        return Result::Failure("Cannot write \"" + path.string() + "\": it is a link to \"" + at.string() +
                               "\", whose folder does not exist");
    at = folder / at.filename();
    if (!bound.empty()) {
        const fs::path root = fs::weakly_canonical(fs::absolute(bound, ec), ec);
        const fs::path rel = at.lexically_relative(root);
        if (root.empty() || rel.empty() || *rel.begin() == "..")
            return Result::Failure("Cannot write \"" + path.string() + "\": it is a link to \"" + at.string() +
                                   "\", outside the folder \"" + bound.string() + "\"; it is not replaced");
    }
    target = at;
    return Result::Success();
}

WriteResult FlushFileSystem(const fs::path& path)
{
    WriteResult r;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        r.error = ErrnoText("Cannot open", path);
        return r;
    }
    if (::syncfs(fd) != 0) {
        r.error = ErrnoText("Cannot flush", path);
        ::close(fd);
        return r;
    }
    ::close(fd);
    r.ok = true;
    return r;
}

namespace {

Result RefuseRead(const fs::path& path, const char* why)
{
    return Result::Failure("Cannot read \"" + path.string() + "\": " + why);
}

const char* NotARegularFile(const struct stat& st)
{
    if (S_ISREG(st.st_mode))
        return nullptr;
    return S_ISDIR(st.st_mode) ? "it is a folder" : "not a regular file";
}

// Opens a regular file for reading (a link is followed) and gives its status. Pipes,
// devices and folders are refused before they are opened.
Result OpenRegularFile(const fs::path& path, int& fd, struct stat& st)
{
    fd = -1;
    // Asked before the open, so that a pipe or a device is never opened at all.
    if (::stat(path.c_str(), &st) != 0)
        return Result::Failure(ErrnoText("Cannot open", path));
    if (const char* why = NotARegularFile(st))
        return RefuseRead(path, why);
    // Non-blocking, should the name be swapped for a pipe between the two looks.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return Result::Failure(ErrnoText("Cannot open", path));
    Result r = ::fstat(fd, &st) != 0 ? Result::Failure(ErrnoText("Cannot read", path)) : Result::Success();
    if (r)
        if (const char* why = NotARegularFile(st))
            r = RefuseRead(path, why);
    if (!r) {
        ::close(fd);
        fd = -1;
    }
    return r;
}

}  // namespace

Result ReadFileStart(const fs::path& path, size_t count, std::vector<uint8_t>& out, uint64_t& fileSize)
{
    out.clear();
    fileSize = 0;
    int fd;
    struct stat st;
    if (Result r = OpenRegularFile(path, fd, st); !r)
        return r;
    fileSize = static_cast<uint64_t>(st.st_size);
    out.resize(static_cast<size_t>(std::min<uint64_t>(count, fileSize)));
    size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const Result r = n < 0 ? Result::Failure(ErrnoText("Cannot read", path))
                                   : RefuseRead(path, "the file changed while it was read");
            ::close(fd);
            out.clear();
            return r;
        }
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    return Result::Success();
}

Result ReadWholeFile(const fs::path& path, std::vector<uint8_t>& out, uint64_t maxSize)
{
    out.clear();
    auto refuse = [&](const char* why) { return RefuseRead(path, why); };
    int fd;
    struct stat st;
    if (Result r = OpenRegularFile(path, fd, st); !r)
        return r;
    auto fail = [&](Result r) {
        ::close(fd);
        out.clear();
        out.shrink_to_fit();
        return r;
    };
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    if (size > maxSize) {
        char why[96];
        std::snprintf(why, sizeof why, "too large (%llu bytes; the limit is %llu)",
                      static_cast<unsigned long long>(size), static_cast<unsigned long long>(maxSize));
        return fail(refuse(why));
    }
    if (g_readHook)
        g_readHook(path);

    out.resize(static_cast<size_t>(size));
    size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(Result::Failure(ErrnoText("Cannot read", path)));
        if (n == 0)
            return fail(refuse("the file changed while it was read"));
        done += static_cast<size_t>(n);
    }
    // One byte more must find the end of the file.
    uint8_t extra;
    ssize_t more;
    while ((more = ::read(fd, &extra, 1)) < 0 && errno == EINTR) {
    }
    if (more < 0)
        return fail(Result::Failure(ErrnoText("Cannot read", path)));
    if (more > 0)
        return fail(refuse("the file changed while it was read"));
    ::close(fd);
    return Result::Success();
}
