#pragma once
// A temporary folder for one test, removed when the test ends. When no folder can be
// made the test fails (an exception out of its body or its fixture's constructor),
// and nothing is removed.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>

class TempDir {
public:
    TempDir()
    {
        std::string templ = (std::filesystem::temp_directory_path() / "tintora-test-XXXXXX").string();
        if (!::mkdtemp(templ.data()))
            throw std::runtime_error("Cannot make a temporary folder \"" + templ + "\": " + std::strerror(errno));
        path_ = templ;
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};
