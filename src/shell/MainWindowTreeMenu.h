#pragma once
// The aircraft tree's pop-up menu: its items, which of them a node offers, in either
// layout, and its showing on a right click, the Menu key, Shift+F10 or a request from
// the 3D view.

#include <QObject>
#include <array>
#include <functional>

class QAction;
class QMenu;
class QPoint;
class QWidget;
class TMainWindow;

enum TreeMenuItem { tmCreate, tmProperties, tmDelete, tmReload, tmRefresh, tmExpand, tmTreeItemCount };

// Every item's state for a node of `level` (0 the top) in the newer or older layout.
// Each row sets every item, so nothing stays as an earlier node left it.
std::array<bool, tmTreeItemCount> TreeMenuEnables(bool newerLayout, int level);

// The menu (PopupMenu) and its items, owned by the window; the window wires them.
class TTreeMenu : public QObject {
    Q_OBJECT
public:
    explicit TTreeMenu(QWidget* owner);

    // Before the menu shows, for a node of `level` that is `expanded` or not: every
    // item as TreeMenuEnables says (through `enable` when given), Expand or Collapse,
    // and Edit Texture on when `partEditable` (an aircraft is open and a model part is
    // picked).
    void Prepare(bool newerLayout, int level, bool expanded, bool partEditable,
                 const std::function<void(QAction*, bool)>& enable = {});
    // Shows the menu at the screen point `at` through TreeMenuPresenter, else QMenu::popup.
    void Show(const QPoint& at);

    QMenu* PopupMenu = nullptr;
    QAction* miReloadAircraft = nullptr;
    QAction* miCreateNewVariation = nullptr;
    QAction* miDeleteVariation = nullptr;
    QAction* miProperties = nullptr;
    QAction* RefreshList1 = nullptr;
    QAction* ExpandTree = nullptr;
    QAction* miEditTexturePart = nullptr;
};

void WireTreeMenu(TMainWindow* w);

// Shows the menu; tests replace it. Default: QMenu::popup at the point (screen).
extern std::function<void(QMenu*, const QPoint&)> TreeMenuPresenter;
// Whether a model part is selected (Edit Texture); none until the 3D view says so.
extern std::function<bool()> TreeMenuPartSelected;
