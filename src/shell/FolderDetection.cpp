#include "shell/FolderDetection.h"

#include "platform/NameResolver.h"
#include "shell/core/Config.h"

#include <QFileDialog>

bool HasNewerLayout(const char* folder)
{
    std::error_code ec;
    std::filesystem::path p = NameResolver::FindEntry(folder, "SimObjects");
    return !p.empty() && std::filesystem::is_directory(p, ec);
}

bool DetectSimulatorFolder(QWidget* owner)
{
    QString chosen = QFileDialog::getExistingDirectory(owner, "Select Microsoft Flight Simulator folder");
    if (chosen.isEmpty())
        return false;
    std::string folder = chosen.toStdString();
    if (!FitsConfigText(folder))
        return false;
    Config.FsPath = folder;
    Config.FsxLayout = HasNewerLayout(folder.c_str()) ? 1 : 0;
    return true;
}
