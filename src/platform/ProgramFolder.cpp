#include "platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

fs::path& OverrideFolder()
{
    static fs::path folder;
    return folder;
}

bool IsWritableFolder(const fs::path& p)
{
    std::error_code ec;
    return fs::is_directory(p, ec) && ::access(p.c_str(), W_OK) == 0;
}

}  // namespace

namespace ProgramFolder {

fs::path ExecutableFolder()
{
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return fs::current_path(ec);
    return exe.parent_path();
}

fs::path Writable()
{
    if (!OverrideFolder().empty())
        return OverrideFolder();
    static const fs::path chosen = [] {
        fs::path exeDir = ExecutableFolder();
        if (IsWritableFolder(exeDir))
            return exeDir;
        QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        fs::path p = data.isEmpty() ? fs::path(getenv("HOME") ? getenv("HOME") : "/tmp") / ".tintora"
                                    : fs::path(data.toStdString());
        std::error_code ec;
        fs::create_directories(p, ec);
        return p;
    }();
    return chosen;
}

fs::path File(const std::string& name) { return Writable() / name; }

fs::path Resource(const std::string& name)
{
    std::error_code ec;
    fs::path beside = ExecutableFolder() / name;
    if (fs::exists(beside, ec))
        return beside;
    return File(name);
}

void Override(const fs::path& folder) { OverrideFolder() = folder; }

}  // namespace ProgramFolder
