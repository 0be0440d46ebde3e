#include "shell/MainWindowCatalogue.h"

#include "shell/AircraftTree.h"
#include "shell/core/Config.h"
#include "shell/LoadingWnd.h"
#include "shell/MainWindow.h"
#include "shell/VariationDialog.h"
#include "shell/VariationsCommands.h"

#include "platform/DebugLog.h"
#include "shell/core/AircraftInfo.h"
#include "shell/core/Variations.h"

#include <QAction>
#include <QMenu>
#include <QTreeWidget>

#include <set>

namespace fs = std::filesystem;

namespace {

void Walk(QTreeWidgetItem* node, const std::function<void(QTreeWidgetItem*)>& f)
{
    f(node);
    for (int i = 0; i < node->childCount(); ++i)
        Walk(node->child(i), f);
}

void WalkTree(QTreeWidget* tree, const std::function<void(QTreeWidgetItem*)>& f)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        Walk(tree->topLevelItem(i), f);
}

QTreeWidgetItem* NodeAt(QTreeWidget* tree, const QStringList& path)
{
    QTreeWidgetItem* found = nullptr;
    for (const QString& text : path) {
        const int count = found ? found->childCount() : tree->topLevelItemCount();
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < count && !next; ++i) {
            QTreeWidgetItem* c = found ? found->child(i) : tree->topLevelItem(i);
            if (c->text(0) == text)
                next = c;
        }
        if (!next)
            return found;  // as far as the path still leads
        found = next;
    }
    return found;
}

// A command's rescan: the nodes that were expanded are expanded again.
void RescanKeepingExpanded(TMainWindow* w)
{
    std::vector<QStringList> expanded;
    WalkTree(w->AExplorer, [&](QTreeWidgetItem* n) {
        if (n->isExpanded())
            expanded.push_back(TreePath(n));
    });
    RescanAircraft(w);
    for (const QStringList& p : expanded) {
        QTreeWidgetItem* n = NodeAt(w->AExplorer, p);
        if (n && TreePath(n) == p)
            n->setExpanded(true);
    }
}

void SelectAfterRescan(TMainWindow* w, const TreeSelection& s)
{
    QTreeWidgetItem* node = nullptr;
    if (!s.Section.empty())
        WalkTree(w->AExplorer, [&](QTreeWidgetItem* n) {
            const CAircraftInfo* e = AircraftEntry(AircraftList.get(), AircraftIndexOf(n));
            if (!node && e && e->CfgFile == s.CfgFile && e->Section == s.Section)
                node = n;
        });
    if (!node)
        node = NodeAt(w->AExplorer, s.Path);
    if (!node)
        return;
    for (QTreeWidgetItem* p = node->parent(); p; p = p->parent())
        p->setExpanded(true);
    w->SelectTreeNodeQuietly(node);
}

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
    ui.Rescan = [w] { RescanKeepingExpanded(w); };
    ui.Select = [w](const TreeSelection& s) { SelectAfterRescan(w, s); };
    ui.FsxLayout = Config.FsxLayout != 0;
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
    RemoveLeftoversOfListedAircraft();
}

void RemoveLeftoversOfListedAircraft()
{
    if (!AircraftList)
        return;
    std::set<std::string> folders;
    for (const auto& e : *AircraftList)
        if (e && !e->CfgFile.empty())
            folders.insert(fs::path(e->CfgFile).parent_path().string());
    for (const std::string& f : folders)
        for (const std::string& line : RemoveVariationLeftovers(f, Config.FsxLayout != 0, Config.FsPath))
            DebugLog::Line(line);
}

void WireCatalogue(TMainWindow* w)
{
    QObject::connect(w->TreeMenu().RefreshList1, &QAction::triggered, w, [w] { RescanAircraft(w); });
    // None of them runs while a texture is out in an editor, whichever way it is reached
    // (the tree menu, its shortcuts, the Edit bar, the Delete key): the edit turns the
    // items and the button off.
    auto create = [w] {
        CreateNewVariationCommand(w->AExplorer->currentItem(), AircraftList.get(), Dialog(w), MainWindowUi(w));
    };
    QObject::connect(w->TreeMenu().miCreateNewVariation, &QAction::triggered, w, create);
    QObject::connect(w->btCreateNewVariation, &QAction::triggered, w, create);
    QObject::connect(w->TreeMenu().miProperties, &QAction::triggered, w, [w] {
        VariationPropertiesCommand(w->AExplorer->currentItem(), AircraftList.get(), Dialog(w), MainWindowUi(w));
    });
    QObject::connect(w->TreeMenu().miDeleteVariation, &QAction::triggered, w, [w] {
        DeleteVariationCommand(w->AExplorer->currentItem(), AircraftList.get(), MainWindowUi(w));
    });
}
