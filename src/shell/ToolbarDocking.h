#pragma once
// The main window's five tool bars and where they are: docked in the window's upper or
// lower tool bar area, in their rows, or floating in windows of their own; the floating
// window made for each (kept while the bar is docked, for its next float), the press a
// drag of a docked bar starts from, and the placements the settings file keeps
// (recorded only once the stored layout has been put back).

#include "shell/core/Config.h"

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <array>

class QAction;
class QEvent;
class QObject;
class QToolBar;
class TMainWindow;
class TMyCustomDockForm;

class ToolbarDocking {
public:
    explicit ToolbarDocking(TMainWindow& window) : window_(window) {}

    QToolBar* Bar(int index) const { return bars_[index]; }
    void SetBar(int index, QToolBar* bar) { bars_[index] = bar; }
    // The index of `bar`; -1 when it is none of the five.
    int Index(const QObject* bar) const;

    // The floating window made for bar `index`; null before its first float.
    TMyCustomDockForm* Form(int index) const;
    // The floating window that carries bar `index` now; null when the bar is docked.
    TMyCustomDockForm* HostOf(int index) const;
    void HideForms();

    // The stored layout put back (the window's first show): the docked bars in their
    // rows and order, the floating ones in their windows, each shown as stored.
    void RestoreToolbarLayout();
    bool Restored() const { return restored_; }
    // Floats bar `index` in its own window at the frame position and client size of
    // `rect`, and records it.
    void FloatToolbar(int index, const QRect& rect);
    // Docks bar `index` into the upper (kDockUpper) or lower (kDockLower) area.
    void DockToolbar(int index, int site);
    // Where a bar released at a screen point docks: kDockUpper, kDockLower, or -1.
    int DockSiteAt(const QPoint& globalPos) const;
    // Brings the placement of a docked bar up to date (a band move or a dock drop).
    void RecordDockedPlacement(int index);
    // The rows of the tool bar areas follow the Main Menu bar's height.
    void ResizeToolbarRows();
    // A floating bar's window was closed: the bar is hidden, and its View item unticked.
    void FloatingFormClosed(int index);
    // View > the bar's item: the bar shown or hidden, the item alike, the setting written.
    void ShowBarClick(int index);
    // The window's event filter for its bars: a left press and release that drags a
    // docked bar out floats it there; a docked bar's move or resize is recorded.
    void BarEvent(int index, QEvent* e);

private:
    // The bar leaves its floating window or its tool bar area.
    void TakeBarOut(int index);
    // Dropped outside the tool bar areas, the bar floats in its own window there.
    void CheckFloatAfterDrag(int index);
    QAction* ShowItem(int index) const;
    // The floating window for bar `index`, made at the first call.
    TMyCustomDockForm* FormFor(int index);

    TMainWindow& window_;
    std::array<QToolBar*, kToolbarCount> bars_{};
    std::array<QPointer<TMyCustomDockForm>, kToolbarCount> hosts_{};
    std::array<QPoint, kToolbarCount> pressPos_{};
    bool restored_ = false;
};
