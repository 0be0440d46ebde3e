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

// The shared resources of an installed program: PREFIX/share/tintora beside PREFIX/bin.
fs::path InstalledResourceFolder(const fs::path& exeDir)
{
    return exeDir.parent_path() / "share" / "tintora";
}

bool IsInstalled(const fs::path& exeDir)
{
    std::error_code ec;
    return fs::is_directory(InstalledResourceFolder(exeDir), ec);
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
        // An installed program's folder belongs to the system, not to the user, even
        // where the user may write it.
        fs::path exeDir = ExecutableFolder();
        if (!IsInstalled(exeDir) && IsWritableFolder(exeDir))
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
    const fs::path exeDir = ExecutableFolder();
    fs::path beside = exeDir / name;
    if (fs::exists(beside, ec))
        return beside;
    fs::path installed = InstalledResourceFolder(exeDir) / name;
    if (fs::exists(installed, ec))
        return installed;
    return File(name);
}

void Override(const fs::path& folder) { OverrideFolder() = folder; }

}  // namespace ProgramFolder
