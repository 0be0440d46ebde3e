/*
 * Builds the aircraft tree's pop-up menu, decides which of its items a node offers, and shows it.
 * WireTreeMenu puts one filter on the tree and its viewport: right-button presses are swallowed so
 * they never open a node, and each context-menu request goes to AExplorerMouseDown. That method
 * quietly selects the node, enables the items through ApplyEnables and shows the menu through
 * TreeMenuPresenter when one is set. ApplyEnables also runs on every change of the current node,
 * so the F4, F5 and F8 shortcuts, which sit on the tree, follow the current node's state.
 */
#include "shell/MainWindowTreeMenu.h"

#include "shell/AircraftTree.h"
#include "shell/MainWindow.h"
#include "shell/core/Config.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeWidget>

std::function<void(QMenu*, const QPoint&)> TreeMenuPresenter;
std::function<bool()> TreeMenuPartSelected;

// A level of zero or less counts as the top. In the newer layout a level-2 node gets {false, true,
// true, true, false, false}: Properties, Delete and Reload only. In the older layout every level
// from 1 down gets one shared row.
std::array<bool, tmTreeItemCount> TreeMenuEnables(bool newerLayout, int level)
{
    //                    create properties delete reload refresh expand
    if (newerLayout) {
        if (level <= 0)
            return {false, false, false, false, false, true};
        if (level == 1)
            return {true, false, false, false, true, true};
        return {false, true, true, true, false, false};
    }
    if (level <= 0)
        return {true, false, false, false, true, true};
    return {false, true, true, true, true, false};
}

TTreeMenu::TTreeMenu(QWidget* owner) : QObject(owner)
{
    PopupMenu = new QMenu(owner);
    PopupMenu->setObjectName("PopupMenu");
    auto treeItem = [this](const char* name, const char* caption, const QKeySequence& key = {}) {
        QAction* a = PopupMenu->addAction(caption);
        a->setObjectName(name);
        if (!key.isEmpty())
            a->setShortcut(key);
        return a;
    };
    // The items are added in menu order, which is not TreeMenuItem order; Prepare maps them
    // explicitly. Create New Variation starts disabled until Prepare runs for a node.
    miReloadAircraft = treeItem("miReloadAircraft", "Reload &Aircraft", QKeySequence(Qt::Key_F4));
    miCreateNewVariation = treeItem("miCreateNewVariation", "&Create New Variation");
    miCreateNewVariation->setEnabled(false);
    miDeleteVariation = treeItem("miDeleteVariation", "&Delete Variation");
    miProperties = treeItem("miProperties", "&Properties", QKeySequence(Qt::Key_F8));
    PopupMenu->addSeparator();
    RefreshList1 = treeItem("RefreshList1", "&Refresh List", QKeySequence(Qt::Key_F5));
    ExpandTree = treeItem("ExpandTree", "&Expand");
    PopupMenu->addSeparator();
    miEditTexturePart = treeItem("miEditTexturePart", "Edit &Texture");
}

void TTreeMenu::Prepare(bool newerLayout, int level, bool expanded, bool partEditable,
                        const std::function<void(QAction*, bool)>& enable)
{
    std::array<bool, tmTreeItemCount> on = TreeMenuEnables(newerLayout, level);
    // Listed in TreeMenuItem order so that items[i] matches on[i]. Edit Texture lies outside the
    // table.
    QAction* items[tmTreeItemCount] = {miCreateNewVariation, miProperties, miDeleteVariation,
                                       miReloadAircraft,     RefreshList1, ExpandTree};
    for (int i = 0; i < tmTreeItemCount; ++i) {
        // With `enable`, the caller decides how each state is applied (ApplyEnables routes it
        // through the texture edit link). Edit Texture is always set directly.
        if (enable)
            enable(items[i], on[static_cast<size_t>(i)]);
        else
            items[i]->setEnabled(on[static_cast<size_t>(i)]);
    }
    ExpandTree->setText(expanded ? "Co&llapse" : "E&xpand");
    miEditTexturePart->setEnabled(partEditable);
}

void TTreeMenu::Show(const QPoint& at)
{
    if (TreeMenuPresenter)
        TreeMenuPresenter(PopupMenu, at);
    else
        PopupMenu->popup(at);
}

namespace {

// Edit Texture is offered only when an aircraft is open, TreeMenuPartSelected is set and it
// returns true. Until the 3D view installs that callback, it stays off.
void ApplyEnables(TMainWindow* w, const QTreeWidgetItem* node)
{
    TextureEditLink& edits = w->TextureEdit();
    w->TreeMenu().Prepare(Config.FsxLayout != 0, NodeLevel(node), node->isExpanded(),
                          AircraftOpen && TreeMenuPartSelected && TreeMenuPartSelected(),
                          [&edits](QAction* item, bool on) { edits.SetCondition(item, on); });
}

class TreeMenuFilter : public QObject {
public:
    explicit TreeMenuFilter(TMainWindow* w) : QObject(w), w_(w) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // The tree's own handling would make the pressed node current, which opens it:
        // the right button only asks for the menu.
        if ((e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease ||
             e->type() == QEvent::MouseButtonDblClick) &&
            o == w_->AExplorer->viewport() && static_cast<QMouseEvent*>(e)->button() == Qt::RightButton)
            return true;
        if (e->type() != QEvent::ContextMenu)
            return false;
        auto* c = static_cast<QContextMenuEvent*>(e);
        QTreeWidget* tree = w_->AExplorer;
        // A mouse request uses the node under the cursor. A keyboard request passes MiddleButton
        // with a null point, which AExplorerMouseDown treats as the current node at its row's
        // centre.
        if (c->reason() == QContextMenuEvent::Mouse)
            w_->AExplorerMouseDown(Qt::RightButton, tree->viewport()->mapFromGlobal(c->globalPos()));
        else
            w_->AExplorerMouseDown(Qt::MiddleButton, {});  // the Menu key, Shift+F10: the selected node
        // Consumed, so the tree's own context-menu handling never runs as well.
        return true;
    }

private:
    TMainWindow* w_;
};

}  // namespace

void TMainWindow::AExplorerMouseDown(Qt::MouseButton button, const QPoint& pos)
{
    // Nothing is offered while a texture is being edited, and the left button never asks for the
    // menu.
    if (textureEdit_.Editing() || button == Qt::LeftButton)
        return;
    QTreeWidgetItem* node = nullptr;
    QPoint at;
    if (button == Qt::RightButton) {
        // The node becomes the selection without being opened: the menu acts on it
        // even when its model cannot be read.
        node = AExplorer->itemAt(pos);
        if (node)
            SelectTreeNodeQuietly(node);
        at = AExplorer->viewport()->mapToGlobal(pos);
    } else {
        // At the node, or where the caller says (a 3D view's right click).
        node = AExplorer->currentItem();
        if (node)
            at = AExplorer->viewport()->mapToGlobal(pos.isNull() ? AExplorer->visualItemRect(node).center() : pos);
    }
    // Empty space, or a tree with no current node, shows no menu.
    if (!node)
        return;
    ApplyEnables(this, node);
    TreeMenu().Show(at);
}

void TMainWindow::ExpandClick()
{
    QTreeWidgetItem* node = AExplorer->currentItem();
    if (!node)
        return;
    if (node->isExpanded()) {
        // Children are collapsed before their parent, so the whole subtree comes back closed when
        // it is expanded again. Expanding instead opens every level below the node at once.
        std::function<void(QTreeWidgetItem*)> collapse = [&](QTreeWidgetItem* n) {
            for (int i = 0; i < n->childCount(); ++i)
                collapse(n->child(i));
            n->setExpanded(false);
        };
        collapse(node);
    } else {
        AExplorer->expandRecursively(AExplorer->indexFromItem(node));
    }
}

void WireTreeMenu(TMainWindow* w)
{
    auto* filter = new TreeMenuFilter(w);
    w->AExplorer->installEventFilter(filter);
    w->AExplorer->viewport()->installEventFilter(filter);
    // The shortcuts (F4, F5, F8) work while the tree has the focus, for its node.
    TTreeMenu& menu = w->TreeMenu();
    // With WidgetWithChildrenShortcut on actions added to the tree, these keys fire only while the
    // focus is inside the tree.
    for (QAction* a : {menu.miReloadAircraft, menu.RefreshList1, menu.miProperties}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        w->AExplorer->addAction(a);
    }
    // A null current node (the tree emptied) leaves the item states as they were.
    QObject::connect(w->AExplorer, &QTreeWidget::currentItemChanged, w, [w](QTreeWidgetItem* node) {
        if (node)
            ApplyEnables(w, node);
    });
    QObject::connect(menu.ExpandTree, &QAction::triggered, w, &TMainWindow::ExpandClick);
}
