#include "platform/ShellOps.h"

#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <vector>

namespace fs = std::filesystem;

namespace ShellOps {

namespace {

Result Fail(const std::string& what, const fs::path& p, const std::error_code& ec)
{
    return Result::Failure(what + " \"" + p.string() + "\"" + (ec ? ": " + ec.message() : std::string()));
}

// The same reason for the functions that hand it back through a string.
bool Fail(std::string* error, const std::string& what, const fs::path& p, const std::error_code& ec)
{
    if (error)
        *error = Fail(what, p, ec).error;
    return false;
}

constexpr int kMaxDepth = 64;

Result CopyContents(const fs::path& from, const fs::path& to, int depth)
{
    std::error_code ec;
    if (depth > kMaxDepth)
        return Fail("Too many nested folders in", from, ec);
    if (!fs::is_directory(fs::symlink_status(from, ec)))
        return Fail("Cannot find the folder", from, ec);
    if (!fs::is_directory(to, ec))
        return Fail("Cannot find the folder", to, ec);
    fs::directory_iterator it(from, ec), end;
    if (ec)
        return Fail("Cannot read the folder", from, ec);
    std::vector<fs::directory_entry> entries;
    for (; it != end; it.increment(ec)) {
        if (ec)
            return Fail("Cannot read the folder", from, ec);
        entries.push_back(*it);
    }
    for (const auto& e : entries) {
        if (IsTemporaryFileName(e.path().filename().string()))
            continue;
        fs::path target = to / e.path().filename();
        fs::file_status st = e.symlink_status(ec);
        if (ec)
            return Fail("Cannot read", e.path(), ec);
        if (fs::is_symlink(st)) {
            fs::remove(target, ec);
            fs::copy_symlink(e.path(), target, ec);
            if (ec)
                return Fail("Cannot copy", e.path(), ec);
        } else if (fs::is_directory(st)) {
            if (!fs::is_directory(target, ec) && !fs::create_directory(target, ec))
                return Fail("Cannot create the folder", target, ec);
            if (Result r = CopyContents(e.path(), target, depth + 1); !r)
                return r;
        } else if (fs::is_regular_file(st)) {
            std::vector<uint8_t> bytes;
            if (Result r = ReadWholeFile(e.path(), bytes); !r)
                return r;
            WriteResult w = WriteFileAtomically(target, std::span<const uint8_t>(bytes), Durability::Deferred);
            if (!w)
                return Result::Failure(w.error);
        }
        // Sockets, pipes and devices have no place in a texture folder: left out.
    }
    return Result::Success();
}

}  // namespace

Result CopyFolderContents(const fs::path& from, const fs::path& to)
{
    // The files are flushed together once the whole folder is copied: a flush per file
    // makes a folder of large textures take seconds.
    if (Result r = CopyContents(from, to, 0); !r)
        return r;
    WriteResult w = FlushFileSystem(to);
    if (!w)
        return Result::Failure(w.error);
    return Result::Success();
}

fs::path MakeTemporaryFolder(const fs::path& target, std::string* error)
{
    std::error_code ec;
    for (int attempt = 0; attempt < 16; ++attempt) {
        fs::path folder = target.parent_path() / TemporaryNameFor(target);
        if (fs::create_directory(folder, ec))
            return folder;
        if (ec)
            break;
    }
    Fail(error, "Cannot create a folder beside", target, ec);
    return {};
}

bool RenameFolder(const fs::path& from, const fs::path& to, std::string* error)
{
    // A plain rename would put the folder in place of an empty folder of that name.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    const int why = errno;
    if (why != EINVAL && why != ENOSYS)
        return Fail(error, "Cannot rename the folder", from, std::error_code(why, std::generic_category()));
    // A file system that cannot promise that: the name is checked first.
    std::error_code ec;
    if (fs::exists(fs::symlink_status(to, ec)))
        return Fail(error, "Cannot rename the folder", from, std::make_error_code(std::errc::file_exists));
    fs::rename(from, to, ec);
    if (ec)
        return Fail(error, "Cannot rename the folder", from, ec);
    return true;
}

Result DeleteFolder(const fs::path& folder)
{
    std::error_code ec;
    fs::file_status st = fs::symlink_status(folder, ec);
    if (!fs::exists(st))
        return Result::Success();
    if (!fs::is_directory(st))
        return Fail("Not a folder:", folder, {});
    fs::remove_all(folder, ec);
    if (ec || fs::exists(fs::symlink_status(folder)))
        return Fail("Cannot delete the folder", folder, ec);
    return Result::Success();
}

}  // namespace ShellOps
