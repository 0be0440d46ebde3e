#pragma once
// The aircraft tree's pop-up menu: which items a node offers, in either layout, and
// its showing on a right click, the Menu key, Shift+F10 or a request from the 3D view.

#include <array>
#include <functional>

class QMenu;
class QPoint;
class TMainWindow;

enum TreeMenuItem { tmCreate, tmProperties, tmDelete, tmReload, tmRefresh, tmExpand, tmTreeItemCount };

// Every item's state for a node of `level` (0 the top) in the newer or older layout.
// Each row sets every item, so nothing stays as an earlier node left it.
std::array<bool, tmTreeItemCount> TreeMenuEnables(bool newerLayout, int level);

void WireTreeMenu(TMainWindow* w);

// Shows the menu; tests replace it. Default: QMenu::popup at the point (screen).
extern std::function<void(QMenu*, const QPoint&)> TreeMenuPresenter;
// Whether a model part is selected (Edit Texture); none until the 3D view says so.
extern std::function<bool()> TreeMenuPartSelected;
