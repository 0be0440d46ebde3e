#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool g_simulateFailure = false;

std::string TempName(const fs::path& target)
{
    static std::mt19937_64 rng{std::random_device{}()};
    char buf[32];
    std::snprintf(buf, sizeof buf, ".%08llx.tmp", static_cast<unsigned long long>(rng() & 0xffffffffULL));
    return "." + target.filename().string() + buf;
}

std::string ErrnoText(const std::string& what, const fs::path& p)
{
    return what + " \"" + p.string() + "\": " + std::strerror(errno);
}

}  // namespace

void SimulateWriteFailureForTests(bool fail) { g_simulateFailure = fail; }

WriteResult WriteFileAtomically(const fs::path& path, std::span<const uint8_t> bytes, Durability durability)
{
    WriteResult r;
    fs::path dir = path.parent_path();
    if (dir.empty())
        dir = ".";
    fs::path tmp = dir / TempName(path);

    // Keep the permissions of the file being replaced.
    mode_t mode = 0644;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0)
        mode = st.st_mode & 07777;

    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        r.error = ErrnoText("Cannot create", tmp);
        return r;
    }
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
    if (::stat(tmp.c_str(), &tst) != 0 || static_cast<size_t>(tst.st_size) != bytes.size() || g_simulateFailure) {
        r.error = g_simulateFailure ? "Cannot write \"" + path.string() + "\": no space left on device"
                                    : "Cannot write \"" + path.string() + "\": short write";
        ::unlink(tmp.c_str());
        return r;
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        r.error = ErrnoText("Cannot replace", path);
        ::unlink(tmp.c_str());
        return r;
    }
    r.ok = true;
    return r;
}

WriteResult WriteFileAtomically(const fs::path& path, const std::string& bytes)
{
    return WriteFileAtomically(path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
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

Result ReadWholeFile(const fs::path& path, std::vector<uint8_t>& out)
{
    out.clear();
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return Result::Failure(ErrnoText("Cannot open", path));
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.insert(out.end(), buf, buf + n);
    const bool bad = std::ferror(f) != 0;
    const int readErrno = errno;
    std::fclose(f);
    if (bad) {
        out.clear();
        errno = readErrno;
        return Result::Failure(ErrnoText("Cannot read", path));
    }
    return Result::Success();
}
