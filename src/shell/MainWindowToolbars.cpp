// The main window's tool bars (ToolbarDocking): docked in their rows, floating in
// windows of their own, and the placements the settings file keeps.
#include "shell/MainWindow.h"

#include "textures/ui/CTextureInfo.h"
#include "platform/DebugLog.h"
#include "shell/About.h"
#include "shell/core/AircraftInfo.h"
#include "shell/AircraftTree.h"
#include "shell/Application.h"
#include "shell/Artwork.h"
#include "shell/core/Config.h"
#include "textures/Eg_comv.h"
#include "shell/Cursors.h"
#include "controls/ErrorBox.h"
#include "controls/QorSCrollBox.h"
#include "shell/LoadingWnd.h"
#include "shell/MainWindowCatalogue.h"
#include "shell/Help.h"
#include "shell/MainWindowOptions.h"
#include "shell/MainWindowTreeMenu.h"
#include "controls/Messages.h"
#include "shell/Splash.h"
#include "model3d/Scene.h"
#include "model3d/ui/SceneViews.h"
#include "textures/TextureTable.h"
#include "textures/ui/Cpainelimagens.h"
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFontMetrics>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QSplitter>
#include <QTabWidget>
#include <QThread>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cfenv>
#include <clocale>

namespace {

// One caption per tool bar, indexed like the bars. It serves as the floating form's title, and
// RestoreToolbarLayout also sets it as the bar's own window title.
const char* const kFloatingCaptions[kToolbarCount] = {"Main Menu", "File Bar", "Edit Bar", "Zoom Bar",
                                                      "Environment Bar"};
// Room the window manager takes in a tool window's title bar for its buttons and margins.
constexpr int kCaptionButtonsWidth = 72;
// A stored rectangle that lies on no screen is moved onto the nearest one, so that
// a floating bar (the Main Menu bar above all) can always be reached.
QRect OntoAScreen(const QRect& r)
{
    // A rectangle counts as reachable when it overlaps some screen's available area by at least 16
    // by 8 pixels. Such a rectangle is returned unchanged.
    const auto screens = QGuiApplication::screens();
    for (QScreen* s : screens)
        if (s->availableGeometry().intersected(r).width() >= 16 && s->availableGeometry().intersected(r).height() >= 8)
            return r;
    // Without a primary screen, the stored rectangle is returned as it is.
    QScreen* s = QGuiApplication::primaryScreen();
    if (!s)
        return r;
    QRect a = s->availableGeometry();
    QRect out = r;
    out.setWidth(std::min(r.width(), a.width()));
    out.setHeight(std::min(r.height(), a.height()));
    // The rectangle is first shrunk to fit the area, then clamped so all of it lies inside. E.g.
    // an area 0..1919 wide and r at x 3000, 300 wide gives x = clamp(3000, 0, 1919 - 300 + 1) =
    // 1620.
    int x = std::clamp(r.x(), a.left(), a.right() - out.width() + 1);
    int y = std::clamp(r.y(), a.top(), a.bottom() - out.height() + 1);
    out.moveTo(x, y);
    return out;
}

// The grip of a floating tool bar's window.
class TDockGrip : public QWidget {
public:
    explicit TDockGrip(QWidget* parent) : QWidget(parent)
    {
        // CheckFloatAfterDrag adds this same 9 pixels when a torn-out bar is given a form.
        setFixedWidth(9);
        setCursor(Qt::SizeAllCursor);
        setToolTip("Drag onto the tool bar area to dock");
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QColor light = palette().color(QPalette::Light);
        const QColor dark = palette().color(QPalette::Dark);
        // Dark dots in two columns with light dots one pixel down and to the right, every 3
        // pixels, stopping short of the bottom margin.
        for (int y = 4; y + 2 < height() - 2; y += 3) {
            p.setPen(dark);
            p.drawPoint(3, y);
            p.drawPoint(6, y);
            p.setPen(light);
            p.drawPoint(4, y + 1);
            p.drawPoint(7, y + 1);
        }
    }
};

}  // namespace

// ---------------------------------------------------------- TMyCustomDockForm

TMyCustomDockForm::TMyCustomDockForm(TMainWindow* owner, int index)
    : QWidget(owner, Qt::Tool), owner_(owner), index_(index)
{
    setObjectName(QString("FloatingForm%1").arg(index));
    if (index == kMainMenuBar) {
        // The Main Menu bar cannot be closed: its window has no close box.
        setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    }
    setWindowTitle(kFloatingCaptions[index]);
    // Wide enough for the whole caption beside the title bar's buttons, however narrow
    // the bar inside.
    setMinimumWidth(QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(windowTitle()) +
                    kCaptionButtonsWidth);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Mouse events on the grip go to eventFilter, which drags the whole form and may dock it on
    // release.
    grip_ = new TDockGrip(this);
    grip_->installEventFilter(this);
    layout->addWidget(grip_);
}

// The bar joins the horizontal layout after the grip, and the layout makes the form its parent.
void TMyCustomDockForm::Embed(QToolBar* bar)
{
    bar_ = bar;
    layout()->addWidget(bar);
    bar->show();
}

// The bar is handed back still parented to the form, and the empty form is hidden. With nothing
// embedded, it returns null.
QToolBar* TMyCustomDockForm::Release()
{
    QToolBar* b = bar_;
    if (b)
        layout()->removeWidget(b);
    bar_ = nullptr;
    hide();
    return b;
}

void TMyCustomDockForm::DoClose(QCloseEvent* e)
{
    // The Main Menu form refuses every close, even one the window manager offers despite the
    // missing close box.
    if (index_ == kMainMenuBar) {
        e->ignore();
        return;
    }
    e->accept();
    // The docking then stores the bar as hidden and unticks its Show item.
    owner_->Docking().FloatingFormClosed(index_);
}

void TMyCustomDockForm::closeEvent(QCloseEvent* e) { DoClose(e); }

void TMyCustomDockForm::keyPressEvent(QKeyEvent* e)
{
    // F1 opens the help context stored on the embedded bar. Without a bar, the key takes its
    // normal path.
    if (e->key() == Qt::Key_F1 && bar_) {
        OpenHelpContext(bar_->property("helpContext").toInt());
        return;
    }
    QWidget::keyPressEvent(e);
}

bool TMyCustomDockForm::eventFilter(QObject* o, QEvent* e)
{
    if (o != grip_)
        return false;
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() == Qt::LeftButton) {
            dragging_ = true;
            // The cursor's offset from the form's top-left is kept, so the form moves without
            // jumping under the cursor.
            dragOffset_ = me->globalPosition().toPoint() - pos();
        }
        // Every press, move and release on the grip is consumed, whichever button is used.
        return true;
    }
    case QEvent::MouseMove:
        if (dragging_)
            move(static_cast<QMouseEvent*>(e)->globalPosition().toPoint() - dragOffset_);
        return true;
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(e);
        if (dragging_ && me->button() == Qt::LeftButton) {
            dragging_ = false;
            ToolbarDocking& docking = owner_->Docking();
            // A drop outside any dock site (-1) leaves the form floating where it was dragged.
            const int site = docking.DockSiteAt(me->globalPosition().toPoint());
            if (site >= 0)
                docking.DockToolbar(index_, site);
        }
        return true;
    }
    default:
        return false;
    }
}

// ---------------------------------------------------------------- tool bars

void ToolbarDocking::ResizeToolbarRows()
{
    // Every bar from File Bar to Environment Bar is made as tall as the menu bar, so docked rows
    // line up. The Main Menu bar is left alone.
    const int h = window_.MenuBar->sizeHint().height();
    for (int i = kFileBar; i <= kEnvironmentBar; ++i)
        Bar(i)->setFixedHeight(h);
}

void ToolbarDocking::TakeBarOut(int index)
{
    // A floating bar leaves its form; a docked one leaves its tool bar area. A bar in neither is
    // left untouched.
    if (TMyCustomDockForm* host = HostOf(index)) {
        host->Release();
        return;
    }
    QToolBar* tb = Bar(index);
    if (window_.toolBarArea(tb) != Qt::NoToolBarArea)
        window_.removeToolBar(tb);
}

QAction* ToolbarDocking::ShowItem(int index) const
{
    switch (index) {
    case kFileBar: return window_.ShowFileBar;
    case kEditBar: return window_.ShowEditBar;
    case kZoomBar: return window_.ShowZoomBar;
    case kEnvironmentBar: return window_.ShowEnvironmentBar;
    // The Main Menu bar has no Show item, so callers use this only for File Bar to Environment
    // Bar.
    default: return nullptr;
    }
}

void TMainWindow::RestoreToolbarLayout() { docking_.RestoreToolbarLayout(); }

void ToolbarDocking::RestoreToolbarLayout()
{
    // While restored_ is false, RecordDockedPlacement ignores the Move and Resize events these
    // steps cause, so the stored placements are only read here.
    restored_ = false;
    for (int i = 0; i < kToolbarCount; ++i) {
        TakeBarOut(i);
        Bar(i)->setWindowTitle(kFloatingCaptions[i]);
    }
    // Docked bars: rows and order within a row as they were.
    for (int site : {kDockUpper, kDockLower}) {
        std::vector<int> order;
        for (int i = 0; i < kToolbarCount; ++i)
            if (Config.Toolbars[i].DockSite == site)
                order.push_back(i);
        // Bars are ordered by stored Top, then by Left, to read row by row; equal placements keep
        // index order.
        std::stable_sort(order.begin(), order.end(), [](int a, int b) {
            const auto &pa = Config.Toolbars[a], &pb = Config.Toolbars[b];
            return pa.Top != pb.Top ? pa.Top < pb.Top : pa.Left < pb.Left;
        });
        const Qt::ToolBarArea area = site == kDockUpper ? Qt::TopToolBarArea : Qt::BottomToolBarArea;
        // Tops within half the menu bar's height (at least 4) share a row. E.g. with a 22-pixel
        // menu bar the tolerance is 11: tops 0, 3 and 26 give rows {0, 3} and {26}, with one break
        // before the third bar.
        const int rowTolerance = std::max(4, window_.MenuBar->sizeHint().height() / 2);
        bool first = true;
        int rowTop = 0;
        for (int i : order) {
            const int top = Config.Toolbars[i].Top;
            // Each bar is compared with the top of its row's first bar, not with the previous bar.
            if (!first && std::abs(top - rowTop) > rowTolerance)
                window_.addToolBarBreak(area);
            if (first || std::abs(top - rowTop) > rowTolerance)
                rowTop = top;
            first = false;
            window_.addToolBar(area, Bar(i));
            Bar(i)->setVisible(true);
        }
    }
    for (int i = 0; i < kToolbarCount; ++i) {
        const ToolbarPlacement& p = Config.Toolbars[i];
        if (p.DockSite == kDockFloating)
            FloatToolbar(i, QRect(p.Left, p.Top, p.WidthOrRight - p.Left, p.HeightOrBottom - p.Top));
    }
    for (int i = kFileBar; i <= kEnvironmentBar; ++i) {
        const bool visible = Config.Toolbars[i].Visible != 0;
        // For a floating bar the stored visibility applies to its form, otherwise to the bar, and
        // the Show item follows either way.
        if (TMyCustomDockForm* host = HostOf(i))
            host->setVisible(visible);
        else
            Bar(i)->setVisible(visible);
        ShowItem(i)->setChecked(visible);
    }
    // The Main Menu bar is always shown, whatever its stored Visible.
    if (TMyCustomDockForm* host = HostOf(kMainMenuBar))
        host->show();
    else
        window_.MenuBar->setVisible(true);
    ResizeToolbarRows();
    restored_ = true;
    // Only now is each docked bar's geometry written back to Config; floating and form-hosted bars
    // are skipped.
    for (int i = 0; i < kToolbarCount; ++i)
        RecordDockedPlacement(i);
}

void ToolbarDocking::FloatToolbar(int index, const QRect& requested)
{
    QToolBar* tb = Bar(index);
    // A bar hidden while docked stays hidden inside its new form. A bar already in a form never
    // counts as hidden here.
    const bool wasHidden = tb->isHidden() && !HostOf(index);
    TakeBarOut(index);
    TMyCustomDockForm* host = FormFor(index);
    host->Embed(tb);
    QRect r = requested;
    // An empty request, such as a bar torn out of an area, takes the form's size hint.
    if (r.width() < 1 || r.height() < 1)
        r.setSize(host->sizeHint());
    // The layout is activated first, so minimumSizeHint already includes the bar just embedded.
    host->layout()->activate();
    r.setSize(r.size().expandedTo(host->minimumSizeHint()));  // never below what the bar needs
    host->resize(r.size());
    r = OntoAScreen(r);
    host->move(r.topLeft());
    ToolbarPlacement& p = Config.Toolbars[index];
    p.DockSite = kDockFloating;
    p.Left = r.left();
    p.Top = r.top();
    // E.g. left 100 and width 300 are stored as right 400, which RestoreToolbarLayout reads back
    // as 400 - 100 = 300.
    p.WidthOrRight = r.left() + r.width();
    p.HeightOrBottom = r.top() + r.height();
    // The Main Menu form shows even when its stored Visible is 0.
    if (!wasHidden && (index == kMainMenuBar || p.Visible))
        host->show();
}

void ToolbarDocking::DockToolbar(int index, int site)
{
    QToolBar* tb = Bar(index);
    TakeBarOut(index);
    // Any site other than kDockLower goes to the top area.
    window_.addToolBar(site == kDockLower ? Qt::BottomToolBarArea : Qt::TopToolBarArea, tb);
    tb->setVisible(true);
    Config.Toolbars[index].DockSite = site;
    if (index != kMainMenuBar)
        tb->setFixedHeight(window_.MenuBar->sizeHint().height());
    // Recorded once the event loop has turned, after the main window has placed the bar.
    QTimer::singleShot(0, &window_, [this, index] { RecordDockedPlacement(index); });
}

int ToolbarDocking::DockSiteAt(const QPoint& globalPos) const
{
    if (!window_.frameGeometry().contains(globalPos))
        return -1;
    const QWidget* cw = window_.centralWidget();
    const QRect client(cw->mapToGlobal(QPoint(0, 0)), cw->size());
    constexpr int kReach = 8;  // a drop just inside the client area still docks
    // A drop within 8 pixels below the central widget's top docks upper. E.g. with the client top
    // at 60, y 65 docks there and y 70 does not.
    if (globalPos.y() < client.top() + kReach)
        return kDockUpper;
    if (globalPos.y() > client.bottom() - kReach)
        return kDockLower;
    // Between the two bands, and anywhere outside the main window's frame, there is no site.
    return -1;
}

void ToolbarDocking::RecordDockedPlacement(int index)
{
    if (!restored_)
        return;
    QToolBar* tb = Bar(index);
    // A bar floating on its own, or hosted in a form, has a different parent or is a window, so no
    // docked placement is taken.
    if (tb->isWindow() || tb->parentWidget() != &window_)
        return;
    const Qt::ToolBarArea area = window_.toolBarArea(tb);
    int site;
    int areaTop;
    if (area == Qt::TopToolBarArea) {
        site = kDockUpper;
        areaTop = 0;
    } else if (area == Qt::BottomToolBarArea) {
        site = kDockLower;
        // A bottom-area Top is measured from just below the central widget, so a bar in the first
        // lower row stores 0.
        areaTop = window_.centralWidget()->geometry().bottom() + 1;
    } else {
        return;
    }
    ToolbarPlacement& p = Config.Toolbars[index];
    p.DockSite = site;
    // Left and Top are at least 0 and the size at least 1. Docked placements hold width and
    // height, where floating ones hold right and bottom.
    p.Left = std::max(0, tb->x());
    p.Top = std::max(0, tb->y() - areaTop);
    p.WidthOrRight = std::max(1, tb->width());
    p.HeightOrBottom = std::max(1, tb->height());
}

void ToolbarDocking::CheckFloatAfterDrag(int index)
{
    QToolBar* tb = Bar(index);
    // A bar that is still the main window's child but has become a window of its own was dropped
    // by Qt's dragging outside every area.
    if (tb->parentWidget() == &window_ && tb->isWindow()) {
        // Dropped outside the tool bar areas: the bar floats in its own window there.
        const QRect g = tb->geometry();
        // The width grows by the grip's 9 pixels, so the bar keeps its own width beside the grip.
        FloatToolbar(index, QRect(g.topLeft(), QSize(g.width() + 9, g.height())));
    }
}

void ToolbarDocking::FloatingFormClosed(int index)
{
    if (index == kMainMenuBar)
        return;
    Config.Toolbars[index].Visible = 0;
    ShowItem(index)->setChecked(false);
}

void ToolbarDocking::ShowBarClick(int index)
{
    QToolBar* tb = Bar(index);
    TMyCustomDockForm* host = HostOf(index);
    // The new state is the opposite of the current one, read from the form when the bar floats.
    const bool visible = host ? host->isHidden() : tb->isHidden();
    if (host)
        host->setVisible(visible);
    else
        tb->setVisible(visible);
    ShowItem(index)->setChecked(visible);
    Config.Toolbars[index].Visible = visible ? 1 : 0;
    // The settings file is written at once, on every toggle.
    SaveSettingsFile();
}

void ToolbarDocking::BarEvent(int index, QEvent* e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() == Qt::LeftButton)
            pressPos_[index] = me->globalPosition().toPoint();
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(e);
        const QPoint at = me->globalPosition().toPoint();
        if (me->button() == Qt::LeftButton &&
            (at - pressPos_[index]).manhattanLength() >= QApplication::startDragDistance())
            QTimer::singleShot(0, &window_, [this, index] { CheckFloatAfterDrag(index); });
        break;
    }
    case QEvent::Move:
    case QEvent::Resize:
        // During RestoreToolbarLayout, these calls return without recording.
        RecordDockedPlacement(index);
        break;
    default:
        break;
    }
}

bool TMainWindow::eventFilter(QObject* o, QEvent* e)
{
    if (const int index = docking_.Index(o); index >= 0)
        docking_.BarEvent(index, e);
    // Events on a bar are only watched here; they always go on to QMainWindow.
    return QMainWindow::eventFilter(o, e);
}
