// The main window's view commands: zoom buttons and bar, Locate, the renderer, day and
// night, reflections, antialias, Animate Mode; idle redraw, the zoom repeat, the
// device re-created after a resize, autosave and the key preview.

#include "shell/MainWindow.h"

#include "controls/Messages.h"
#include "model3d/Scene.h"
#include "model3d/ui/Janela3d.h"
#include "platform/Numbers.h"
#include "shell/AircraftTree.h"
#include "shell/Cursors.h"
#include "shell/MainWindowCatalogue.h"
#include "shell/core/CameraFit.h"
#include "shell/core/Config.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QSlider>
#include <QToolBar>
#include <QToolButton>
#include <QPersistentModelIndex>
#include <QTreeWidget>

namespace {

// Which key the window's preview takes, and what it does with it.
class KeyPreview : public QObject {
public:
    explicit KeyPreview(TMainWindow* w) : QObject(w), w_(w) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // Only keys for the main window itself (not a floating bar, not the editor).
        auto* target = qobject_cast<QWidget*>(o);
        if (!target || (target != w_ && !w_->isAncestorOf(target)))
            return false;
        if (e->type() == QEvent::ShortcutOverride) {
            // The preview comes before any shortcut, and a key it uses reaches no
            // shortcut: each key acts once.
            auto* k = static_cast<QKeyEvent*>(e);
            if (w_->FormKeyDown(*k)) {
                e->accept();
                eaten_ = k->key();
                return true;
            }
            return false;
        }
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            if (eaten_ != 0 && k->key() == eaten_) {
                eaten_ = 0;
                return true;
            }
            eaten_ = 0;
            if (w_->FormKeyDown(*k))
                return true;
            // The tree takes no typed character, so typing does not jump between nodes.
            if (o == w_->AExplorer && !k->text().isEmpty() && k->text().at(0).isPrint())
                return true;
        }
        return false;
    }

private:
    TMainWindow* w_;
    int eaten_ = 0;
};

// Presses and releases of a tool bar button, by mouse button.
class ButtonWatch : public QObject {
public:
    ButtonWatch(QObject* parent, std::function<void(Qt::MouseButton)> down, std::function<void(Qt::MouseButton)> up)
        : QObject(parent), down_(std::move(down)), up_(std::move(up))
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonPress)
            down_(static_cast<QMouseEvent*>(e)->button());
        else if (e->type() == QEvent::MouseButtonRelease)
            up_(static_cast<QMouseEvent*>(e)->button());
        return false;
    }

private:
    std::function<void(Qt::MouseButton)> down_, up_;
};

// The tree's node was chosen (a change of the current node, a click, Enter): the open
// is decided once the tree's own handling is done.
void TreeNodeChosen(TMainWindow& w, QTreeWidgetItem* node, QTreeWidgetItem* previous, bool open)
{
    if (!open) {
        if (w.Tab->currentIndex() == 0)
            w.UpdateCreateButton(node);
        return;
    }
    // Decided once the click is done, so that the close's question does not run inside
    // the tree's own mouse handling; a refusal puts the old node back. Persistent
    // indexes: a rescan meanwhile deletes the nodes.
    QPointer<QTreeWidget> tree = w.AExplorer;
    const QPersistentModelIndex at(tree->indexFromItem(node)), before(tree->indexFromItem(previous));
    QTimer::singleShot(0, &w, [&w, tree, at, before] {
        if (!tree || !at.isValid() || tree->currentIndex() != QModelIndex(at))
            return;  // the tree moved on (or was filled anew) meanwhile
        if (!w.AExplorerChanging(tree, tree->currentItem())) {
            QSignalBlocker block(tree);
            if (before.isValid())
                tree->setCurrentIndex(before);
            else
                tree->setCurrentItem(nullptr);
        }
    });
}

}  // namespace


void TMainWindow::SelectTreeNodeQuietly(QTreeWidgetItem* node)
{
    quietSelect_ = true;
    AExplorer->setCurrentItem(node);
    quietSelect_ = false;
    if (node)
        AExplorer->scrollToItem(node);
}

void TMainWindow::UpdateCreateButton(const QTreeWidgetItem* node)
{
    textureEdit_.SetCondition(btCreateNewVariation,
                              node && NodeLevel(node) == (Config.FsxLayout ? 1 : 0) && AircraftList);
}

void TMainWindow::WireOpenAndView(const MainWindowOptions& options)
{
    viewTimers_.Wire(this, [this] { IdleRedraw(); }, [this] { ExitSizeMove(); }, options);

    connect(MainClose, &QAction::triggered, this, &TMainWindow::CloseAircraft);
    connect(ToolButton6, &QAction::triggered, this, &TMainWindow::CloseAircraft);
    connect(TreeMenu().miReloadAircraft, &QAction::triggered, this, &TMainWindow::miReloadAircraftClick);
    connect(viewModes_->miExterno, &QAction::triggered, this, &TMainWindow::miExternoClick);
    connect(viewModes_->miVCockpit, &QAction::triggered, this, &TMainWindow::miVCockpitClick);
    connect(AExplorer, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node, QTreeWidgetItem* previous) {
        TreeNodeChosen(*this, node, previous, !quietSelect_);
    });
    // A click, a double click or Enter on the selected node opens it when it is not the
    // open one (after File > Close, or when the tree menu selected it).
    auto again = [this](QTreeWidgetItem* node) {
        if (node && node == AExplorer->currentItem())
            TreeNodeChosen(*this, node, node, true);
    };
    connect(AExplorer, &QTreeWidget::itemClicked, this, again);
    connect(AExplorer, &QTreeWidget::itemActivated, this, again);

    connect(tbZoom, &QSlider::valueChanged, this, &TMainWindow::tbZoomChange);
    connect(ToolButton15, &QAction::triggered, this, &TMainWindow::ToolButton15Click);
    auto watch = [this](QAction* a, std::function<void(Qt::MouseButton)> down, std::function<void(Qt::MouseButton)> up) {
        if (QWidget* b = ZoomBar->widgetForAction(a))
            b->installEventFilter(new ButtonWatch(this, std::move(down), std::move(up)));
    };
    watch(ToolButton13, [this](Qt::MouseButton b) { ToolbarButton974MouseDown(b); },
          [this](Qt::MouseButton b) { ToolbarButton974MouseUp(b); });
    watch(ToolButton14, [this](Qt::MouseButton b) { ZoomOut(b); },
          [this](Qt::MouseButton b) { ToolbarButton973MouseUp(b); });

    connect(AnimateMode, &QAction::triggered, this, &TMainWindow::AnimateModeClick);
    connect(renderer_->Software, &QAction::triggered, this, &TMainWindow::SoftwareClick);
    connect(renderer_->Hardware, &QAction::triggered, this, &TMainWindow::HardwareClick);
    connect(tbDay, &QAction::triggered, this, &TMainWindow::tbDayClick);
    connect(tbNight, &QAction::triggered, this, &TMainWindow::tbNightClick);
    connect(miShowReflections, &QAction::triggered, this, &TMainWindow::miShowReflectionsClick);
    connect(renderer_->imAntialias, &QAction::triggered, this, &TMainWindow::imAntialiasClick);

    qApp->installEventFilter(new KeyPreview(this));
}

// ------------------------------------------------------------- idle redraw

void TMainWindow::SetIdleRedraw(bool on) { viewTimers_.SetIdleRedraw(on); }

void TMainWindow::IdleRedraw()
{
    // Without a 3D system there is nothing to draw.
    if (viewTimers_.IdleTick(Visual3d != nullptr))
        RedrawView();
}

// ------------------------------------------------------------------ zoom

// A zoom button pressed: the bar moves by 1 per tick of timer 1, the views redraw
// between events, until the release.
void TMainWindow::StartZoomRepeat(Qt::MouseButton button, bool out)
{
    if (!zoom_.PressButton(button == Qt::LeftButton, out))
        return;
    BaseJanelas->SetTimer(1, kZoomRepeatMilliseconds);
    SetIdleRedraw(true);
}

void TMainWindow::ToolbarButton974MouseDown(Qt::MouseButton button) { StartZoomRepeat(button, false); }

void TMainWindow::ZoomOut(Qt::MouseButton button) { StartZoomRepeat(button, true); }

void TMainWindow::ToolbarButton974MouseUp(Qt::MouseButton button)
{
    if (!zoom_.ReleaseButton(button == Qt::LeftButton))
        return;
    BaseJanelas->KillTimer(1);
    if (!AnimateMode->isChecked())
        SetIdleRedraw(false);
}

void TMainWindow::ToolbarButton973MouseUp(Qt::MouseButton button) { ToolbarButton974MouseUp(button); }

void TMainWindow::ZoomRepeatTick()
{
    if (zoom_.Mode() == ZoomRepeat::Drag) {
        if (CJanela3d* v = ZoomView(); v && v->Control()) {
            QWidget* c = v->Control();
            c->releaseMouse();
            c->setCursor(ScreenCursor(zoom_.OutDirection() ? crZoomOut : crZoomIn));
            c->grabMouse();
        }
    }
    if (const std::optional<int> p = zoom_.Tick(tbZoom->value(), tbZoom->minimum(), kNearestZoomPosition))
        tbZoom->setValue(*p);
}

void TMainWindow::tbZoomChange()
{
    // The camera stays on its side of the model: position 0 puts it at the model's
    // centre, beyond that it looks away from the model.
    if (tbZoom->value() > kNearestZoomPosition) {
        tbZoom->setValue(kNearestZoomPosition);
        return;
    }
    if (!AircraftOpen || !Visual3d)
        return;
    CJanela3d* v = ZoomView();
    float x = 0, y = 0, z = 0;
    if (!Visual3d->CameraPosition(v, x, y, z))
        return;
    Visual3d->SetCameraPosition(float(CameraXForZoom(tbZoom->value(), CameraDistance)), y, z, v);
    RedrawView();
}

void TMainWindow::ToolButton15Click()
{
    if (!AircraftOpen || !Visual3d)
        return;
    CJanela3d* v = ZoomView();
    if (!v)
        return;
    Visual3d->SetViewModelPosition(v, 0, 0, 0);
    const auto [fitted, y, z] = FittedCameraPosition(Extents);
    const float x = float(Trunc(fitted));
    Visual3d->SetCameraPosition(x, y, z, v);
    SetZoomPosition(x);
    RedrawView();
}

// ------------------------------------------------------------ Animate Mode

void TMainWindow::AnimateModeClick()
{
    Config.AnimateMode = Config.AnimateMode ? 0 : 1;
    AnimateMode->setChecked(Config.AnimateMode != 0);
    if (Config.AnimateMode) {
        if (Visual3d)
            BaseJanelas->SetTimer(2, 1000);
        FrameCount = 0;
    } else {
        if (Visual3d)
            BaseJanelas->KillTimer(2);
        SetIdleRedraw(false);
        if (Visual3d) {
            if (SceneDrawSettings.selectedPart >= 0)
                Visual3d->SetRotation(0, 1, 0, 0);
            Visual3d->SetOverlayText(2, 0, "", true);
        }
    }
    RedrawView();
}

// ---------------------------------------------------------------- renderer

namespace {
const char* const kRenderModeRefused = "You must close the aircraft before changing the render mode.";

// Software (false) or Hardware (true) chosen. The clicked item ticked or unticked
// itself already: it is put back when nothing changes.
void ChooseRenderer(TMainWindow& w, bool hardware)
{
    if (AircraftOpen || !Visual3d) {
        w.Renderer().PutBack(hardware);
        if (AircraftOpen)
            MessageDlg(kRenderModeRefused, MsgIcon::Error, mbOK);
        return;
    }
    Visual3d->RecreateDevice(w.BaseJanelas->width(), w.BaseJanelas->height(), hardware);
    w.Renderer().Choose(hardware);
    // The software device draws without reflections.
    w.miShowReflections->setEnabled(hardware);
    Config.Reflections = hardware && w.miShowReflections->isChecked() ? 1 : 0;
    RedrawView();
}
}  // namespace

void TMainWindow::SoftwareClick() { ChooseRenderer(*this, false); }

void TMainWindow::HardwareClick() { ChooseRenderer(*this, true); }

void TMainWindow::imAntialiasClick()
{
    Config.Antialias = Config.Antialias ? 0 : 1;
    renderer_->imAntialias->setChecked(Config.Antialias != 0);
    if (Config.Antialias && Visual3d) {
        Visual3d->RecreateDevice(BaseJanelas->width(), BaseJanelas->height(), renderer_->HardwareChosen());
        RedrawView();
    }
}

// ---------------------------------------------------------- day and night

void TMainWindow::tbDayClick()
{
    tbDay->setChecked(true);
    if (DayLighting)
        return;
    DayLighting = 1;
    if (Visual3d) {
        const uint32_t c = Config.BackgroundColor;
        Visual3d->SetBackgroundColor(uint8_t(c & 0xFF), uint8_t((c >> 8) & 0xFF), uint8_t((c >> 16) & 0xFF));
    }
    AmbientLightBarChange();
    DirectionalLightBarChange();
    AmbientLightBar->setEnabled(true);
    DirectionalLightBar->setEnabled(true);
    RedrawView();
}

void TMainWindow::tbNightClick()
{
    tbNight->setChecked(true);
    if (!DayLighting)
        return;
    if (Visual3d) {
        Visual3d->SetBackgroundColor(0, 0, 0);
        Visual3d->SetAmbientLight(0.15f);
        Visual3d->SetDirectionalLight(0);
    }
    DayLighting = 0;
    AmbientLightBar->setEnabled(false);
    DirectionalLightBar->setEnabled(false);
    RedrawView();
}

void TMainWindow::miShowReflectionsClick()
{
    Config.Reflections = miShowReflections->isChecked() ? 1 : 0;
    SaveSettingsFile();
    RedrawView();
}

// ------------------------------------------------------------------ resize

void TMainWindow::BaseJanelasResize() { viewTimers_.AreaResized(Visual3d != nullptr); }

// ---------------------------------------------------------------- autosave

void TMainWindow::AutoSaveTimer()
{
    saveFlow_.AutoSaveTick(
        AircraftOpen, [this] { ReloadOutsideEditorBitmap(); }, [this](bool all) { return SaveAllTextures(all, true); });
}

// ------------------------------------------------------------------- keys

bool TMainWindow::FormKeyDown(const QKeyEvent& e)
{
    if (textureEdit_.Editing())
        return false;
    const int key = e.key();
    const bool ctrl = e.modifiers() & Qt::ControlModifier;
    if (key == Qt::Key_F5 && !ctrl) {
        RescanAircraft(this);
        return true;
    }
    if (key == Qt::Key_Delete && e.modifiers() == Qt::NoModifier) {
        const QTreeWidgetItem* node = AExplorer->currentItem();
        int level = 0;
        for (const QTreeWidgetItem* p = node ? node->parent() : nullptr; p; p = p->parent())
            ++level;
        if (node && level > (Config.FsxLayout ? 1 : 0)) {
            TreeMenu().miDeleteVariation->trigger();
            return true;
        }
        return false;
    }
    if (key == Qt::Key_Z && ctrl) {
        if (Undo->isEnabled())
            Undo->trigger();
        return true;
    }
    return false;
}
