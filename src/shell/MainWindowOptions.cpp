#include "shell/MainWindowOptions.h"

#include "controls/Messages.h"
#include "model3d/ui/Visual3dInterface.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowCatalogue.h"
#include "shell/OptionsCfg.h"
#include "shell/core/Config.h"

#include <QAction>
#include <QScrollArea>
#include <QTimer>

const char* const kSimulatorFolderWhileEditing =
    "The Flight Simulator folder cannot be changed while a texture is in the editor.\nClose the editor first.";

void TMainWindow::OptionsClick()
{
    if (!OptionsScreen)
        return;
    OptionsScreen->exec();
    RedrawView();
}

void WireOptions(TMainWindow* w)
{
    QObject::connect(w->Options, &QAction::triggered, w, &TMainWindow::OptionsClick);
    QObject::connect(w->ToolButton18, &QAction::triggered, w, &TMainWindow::OptionsClick);
    OptionsCfgHooks.BackgroundColorChanged = [](uint32_t c) {
        if (Visual3d)
            Visual3d->SetBackgroundColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
        RedrawView();
    };
    OptionsCfgHooks.BackgroundPictureChanged = [](const std::string& path) {
        if (Visual3d)
            Visual3d->SetBackgroundBitmap(path);
    };
    OptionsCfgHooks.ExplorerColorChanged = [w](uint32_t c) { ApplyTexturesPageColor(w->PainelTexturas, c); };
    OptionsCfgHooks.AutoSaveChanged = [w](bool on, bool intervalChanged) {
        if (on && (!w->AutoSaveTimerObject() || intervalChanged))
            w->StartAutoSave();  // a running one takes the new interval
        else if (!on && w->AutoSaveTimerObject())
            w->StopAutoSave();
    };
    // The tree and the open aircraft belong to one simulator folder: an aircraft open
    // from the old one closes first, and while a texture is in the editor the folder
    // stays.
    OptionsCfgHooks.ReleaseSimulatorFolder = [w] {
        if (w->TextureEdit().Editing()) {
            MessageDlg(kSimulatorFolderWhileEditing, MsgIcon::Error, mbOK);
            return false;
        }
        if (AircraftOpen)
            w->CloseAircraft();
        return !AircraftOpen;
    };
    // The list and the tree stay as an open edit found them.
    OptionsCfgHooks.SimulatorFolderChanged = [w] {
        if (!w->TextureEdit().Editing())
            RescanAircraft(w);
    };
}

void UnwireOptions(TMainWindow* /*w*/)
{
    OptionsCfgHooks.BackgroundColorChanged = nullptr;
    OptionsCfgHooks.BackgroundPictureChanged = nullptr;
    OptionsCfgHooks.ExplorerColorChanged = nullptr;
    OptionsCfgHooks.AutoSaveChanged = nullptr;
    OptionsCfgHooks.ReleaseSimulatorFolder = nullptr;
    OptionsCfgHooks.SimulatorFolderChanged = nullptr;
}
