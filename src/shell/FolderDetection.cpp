#include "shell/FolderDetection.h"

#include "controls/Messages.h"
#include "platform/NameResolver.h"
#include "shell/OptionsCfg.h"
#include "shell/core/Config.h"
#include "shell/core/SimulatorDetection.h"

bool HasNewerLayout(const char* folder)
{
    std::error_code ec;
    std::filesystem::path p = NameResolver::FindEntry(folder, "SimObjects");
    return !p.empty() && std::filesystem::is_directory(p, ec);
}

bool DetectSimulatorFolder(QWidget* owner)
{
    std::string folder = StripQuotes(ChooseSimulatorFolder(owner));
    if (folder.empty())
        return false;
    // Stored at once, so checked here as OK checks a typed folder.
    if (!FitsConfigText(folder)) {
        MessageDlg("The Flight Simulator path is too long: at most " + std::to_string(kConfigTextField - 1) +
                       " bytes fit the settings.",
                   MsgIcon::Error, mbOK);
        return false;
    }
    if (!IsSimulatorFolder(folder)) {
        MessageDlg("Invalid Flight Simulator path! Could not find the Aircraft folder.", MsgIcon::Error, mbOK);
        return false;
    }
    Config.FsPath = folder;
    Config.FsxLayout = HasNewerLayout(folder.c_str()) ? 1 : 0;
    return true;
}
