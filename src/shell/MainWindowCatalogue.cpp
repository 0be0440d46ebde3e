#include "shell/MainWindowCatalogue.h"

#include "shell/AircraftTree.h"
#include "shell/core/Config.h"
#include "shell/LoadingWnd.h"
#include "shell/MainWindow.h"
#include "shell/VariationDialog.h"
#include "shell/VariationsCommands.h"

#include <QAction>
#include <QMenu>
#include <QTreeWidget>

namespace {

VariationUi MainWindowUi(TMainWindow* w)
{
    VariationUi ui = DefaultVariationUi();
    ui.CloseOpenAircraft = [w] {
        if (AircraftOpen) {
            w->CloseAircraft();  // as File > Close, with its question
            if (AircraftOpen)
                return false;
        }
        if (w->AnimateMode->isChecked())
            w->AnimateMode->trigger();
        for (QAction* a : {w->Save, w->MainClose, w->ToolButton6, w->SaveFile, w->MTexture->menuAction()})
            a->setEnabled(false);
        RedrawView();
        return true;
    };
    ui.AfterDelete = [w] {
        if (w->ClearPick)
            w->ClearPick();
        w->setWindowTitle("Tintora");
    };
    ui.Rescan = [w] { RescanAircraft(w); };
    return ui;
}

// The dialog created at start-up, or one of the window's own when there is none.
TNewVariationDlg& Dialog(TMainWindow* w)
{
    if (NewVariationDlg)
        return *NewVariationDlg;
    auto* own = w->findChild<TNewVariationDlg*>(QString(), Qt::FindDirectChildrenOnly);
    return own ? *own : *new TNewVariationDlg(w);
}

}  // namespace

void RescanAircraft(TMainWindow* w)
{
    ScanAircraft(w->AExplorer, Config.FsPath, Config.FsxLayout != 0, false, LoadingWndZeltan);
}

void WireCatalogue(TMainWindow* w)
{
    QObject::connect(w->RefreshList1, &QAction::triggered, w, [w] { RescanAircraft(w); });
    auto create = [w] {
        CreateNewVariationCommand(w->AExplorer->currentItem(), AircraftList.get(), Dialog(w), MainWindowUi(w));
    };
    QObject::connect(w->miCreateNewVariation, &QAction::triggered, w, create);
    QObject::connect(w->btCreateNewVariation, &QAction::triggered, w, create);
    QObject::connect(w->miProperties, &QAction::triggered, w, [w] {
        VariationPropertiesCommand(w->AExplorer->currentItem(), AircraftList.get(), Dialog(w), MainWindowUi(w));
    });
    QObject::connect(w->miDeleteVariation, &QAction::triggered, w,
                     [w] { DeleteVariationCommand(w->AExplorer->currentItem(), AircraftList.get(), MainWindowUi(w)); });
}
