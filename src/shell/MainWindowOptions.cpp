#include "shell/MainWindowOptions.h"

#include "model3d/ui/Visual3dInterface.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowCatalogue.h"
#include "shell/OptionsCfg.h"
#include "shell/core/Config.h"

#include <QAction>
#include <QScrollArea>
#include <QTimer>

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
    OptionsCfgHooks.ExplorerColorChanged = [w](uint32_t c) { w->ApplyTexturesPageColor(c); };
    OptionsCfgHooks.AutoSaveChanged = [w](bool on, bool intervalChanged) {
        if (on && (!w->AutoSaveTimerObject() || intervalChanged))
            w->StartAutoSave();  // a running one takes the new interval
        else if (!on && w->AutoSaveTimerObject())
            w->StopAutoSave();
    };
    OptionsCfgHooks.SimulatorFolderChanged = [w] { RescanAircraft(w); };
}

void UnwireOptions(TMainWindow* /*w*/)
{
    OptionsCfgHooks.BackgroundColorChanged = nullptr;
    OptionsCfgHooks.BackgroundPictureChanged = nullptr;
    OptionsCfgHooks.ExplorerColorChanged = nullptr;
    OptionsCfgHooks.AutoSaveChanged = nullptr;
    OptionsCfgHooks.SimulatorFolderChanged = nullptr;
}
