#pragma once
// One temporary folder per fuzz program, made on first use and removed at exit, for the
// targets whose readers take files: each input is written into it, and whatever an
// input leaves is cleared before the next one, so no input builds a folder tree of its own.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <unistd.h>

// A property the target checks: on failure it names itself and stops the run.
#define FUZZ_CHECK(cond)                                                                   \
    do {                                                                                   \
        if (!(cond)) {                                                                     \
            std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                  \
        }                                                                                  \
    } while (0)

namespace fuzz {

class Folder {
public:
    explicit Folder(const char* name)
    {
        // In memory where the system has such a folder: the writers flush every file.
        std::error_code ec;
        const std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                          : std::filesystem::temp_directory_path();
        std::string t = (base / (std::string("tintora-") + name + "-XXXXXX")).string();
        if (!::mkdtemp(t.data()))
            std::abort();
        root_ = t;
    }
    ~Folder()
    {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    const std::filesystem::path& path() const { return root_; }
    std::filesystem::path operator/(const std::string& name) const { return root_ / name; }

private:
    std::filesystem::path root_;
};

inline void WriteFile(const std::filesystem::path& file, std::string_view bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out)
        std::abort();
}

// Every entry below a folder (relative path, then size; -1 for a folder, -2 for a link),
// to tell that a reader left a tree as it found it.
inline std::map<std::string, int64_t> Listing(const std::filesystem::path& root)
{
    std::map<std::string, int64_t> out;
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string rel = it->path().string().substr(root.string().size());
        std::error_code sec;
        if (it->is_symlink(sec))
            out[rel] = -2;
        else if (it->is_directory(sec))
            out[rel] = -1;
        else
            out[rel] = int64_t(it->file_size(sec));
    }
    return out;
}

}  // namespace fuzz
