#pragma once
// One temporary folder per fuzz program, made on first use and removed at exit, for the
// targets whose readers take files: each input is written into it, and whatever an
// input leaves is cleared before the next one, so no input builds a folder tree of its
// own; and a watch that tells whether a reader changed anything in it.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <sys/inotify.h>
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

// Tells whether anything below a folder changed: every folder of the tree as it stands
// when the watch begins (not through links) is watched for entries made, removed, renamed,
// written or given other attributes, so that a target can show that a reader only reads.
class ChangeWatch {
public:
    explicit ChangeWatch(const std::filesystem::path& root)
    {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ < 0)
            std::abort();
        constexpr uint32_t kMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB |
                                   IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_DONT_FOLLOW;
        auto watch = [&](const std::filesystem::path& p) {
            if (::inotify_add_watch(fd_, p.c_str(), kMask) < 0)
                std::abort();
        };
        watch(root);
        std::error_code ec;
        for (std::filesystem::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code sec;
            if (!it->is_symlink(sec) && it->is_directory(sec))
                watch(it->path());
        }
    }
    ~ChangeWatch() { ::close(fd_); }
    ChangeWatch(const ChangeWatch&) = delete;
    ChangeWatch& operator=(const ChangeWatch&) = delete;

    // Forgets what happened so far (the target's own writes of an input).
    void Forget() { (void)Changed(); }
    // Whether anything changed since the last call.
    bool Changed()
    {
        alignas(struct inotify_event) char buffer[4096];
        bool any = false;
        while (::read(fd_, buffer, sizeof buffer) > 0)
            any = true;
        return any;
    }

private:
    int fd_ = -1;
};

}  // namespace fuzz
