// Every command a user reaches in the main window, the paint editor and each dialog does
// something: each action and button is connected (or wired through its press and
// release), unless it is one of the few items below that have no effect by design.
#include "editor/ui/Eg_bc.h"
#include "editor/ui/Eg_brush.h"
#include "editor/ui/Eg_editor3.h"
#include "editor/ui/Eg_ldimg.h"
#include "editor/ui/Eg_luz.h"
#include "editor/ui/Eg_pal.h"
#include "editor/ui/Eg_tela.h"
#include "model3d/ui/Visual3dStandIn.h"
#include "shell/About.h"
#include "shell/Help.h"
#include "shell/LoadingWnd.h"
#include "shell/MainWindow.h"
#include "shell/OptionsCfg.h"
#include "shell/ShellTestSupport.h"
#include "shell/VariationDialog.h"
#include "shell/core/Config.h"
#include "controls/QORPDIAG.h"
#include "textures/ui/CTextureInfo.h"
#include "textures/ui/Fmconvtext.h"
#include "textures/ui/SetOrdem.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAction>
#include <QActionGroup>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QMenu>
#include <QRadioButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

namespace {

// QObject::receivers is protected; its address taken through a class that makes it
// public can be called on any object.
struct Peek : QObject {
    using QObject::receivers;
};
int Receivers(const QObject* o, const char* signal)
{
    int (QObject::*receivers)(const char*) const = &Peek::receivers;
    return (o->*receivers)(signal);
}

// The menus and tool buttons that show an action, and its group, connect to its
// triggered signal themselves: only the connections beyond theirs do something.
bool Connected(const QAction* a)
{
    const QActionGroup* group = a->actionGroup();
    if (group && Receivers(group, SIGNAL(triggered(QAction*))) > 0)
        return true;  // the group's handler serves its items
    int own = Receivers(a, SIGNAL(triggered(bool))) - (group ? 1 : 0);
    for (const QObject* o : a->associatedObjects())
        if (qobject_cast<const QMenu*>(o) || qobject_cast<const QToolButton*>(o))
            --own;
    return own + Receivers(a, SIGNAL(toggled(bool))) > 0;
}

bool Connected(const QAbstractButton* b)
{
    if (auto* box = qobject_cast<const QDialogButtonBox*>(b->parent()))
        return Receivers(box, SIGNAL(accepted())) + Receivers(box, SIGNAL(rejected())) +
                   Receivers(box, SIGNAL(clicked(QAbstractButton*))) >
               0;
    if (Receivers(b, SIGNAL(clicked(bool))) + Receivers(b, SIGNAL(toggled(bool))) + Receivers(b, SIGNAL(pressed())) +
            Receivers(b, SIGNAL(released())) >
        0)
        return true;
    if (const QButtonGroup* g = b->group())
        return Receivers(g, SIGNAL(buttonClicked(QAbstractButton*))) + Receivers(g, SIGNAL(idClicked(int))) +
                   Receivers(g, SIGNAL(buttonToggled(QAbstractButton*, bool))) + Receivers(g, SIGNAL(idToggled(int, bool))) >
               0;
    return false;
}

bool Connected(const QAbstractSlider* s)
{
    return Receivers(s, SIGNAL(valueChanged(int))) + Receivers(s, SIGNAL(sliderMoved(int))) +
               Receivers(s, SIGNAL(sliderReleased())) >
           0;
}

// "window/name" for the messages and the table.
std::string NameOf(const QWidget* top, const QObject* o)
{
    QString name = o->objectName();
    if (name.isEmpty()) {
        if (auto* a = qobject_cast<const QAction*>(o))
            name = "'" + a->text() + "'";
        else if (auto* b = qobject_cast<const QAbstractButton*>(o))
            name = "'" + b->text() + "'";
    }
    return (top->objectName() + "/" + name).toStdString();
}

// Items that do nothing by design, each with its reason. (None today: every item the
// windows show has an effect.)
const std::map<std::string, const char*> kWithoutEffect = {};

// Walks one window: every action, button and slider that a user can reach. The
// unconnected ones go into `loose`.
void Walk(const QWidget* top, std::set<std::string>& loose, int& seen)
{
    std::set<const QAction*> actions;
    for (const QAction* a : top->findChildren<QAction*>())
        actions.insert(a);
    for (const QAction* a : top->actions())
        actions.insert(a);
    for (const QAction* a : actions) {
        if (a->isSeparator() || a->menu() || qobject_cast<const QWidgetAction*>(a))
            continue;  // a submenu's own item, a widget in a tool bar (walked below)
        ++seen;
        if (!Connected(a))
            loose.insert(NameOf(top, a));
    }
    for (const QAbstractButton* b : top->findChildren<QAbstractButton*>()) {
        if (qobject_cast<const QCheckBox*>(b) || qobject_cast<const QRadioButton*>(b))
            continue;  // a setting, read when the dialog is accepted
        if (auto* t = qobject_cast<const QToolButton*>(b); t && (t->defaultAction() || t->menu()))
            continue;  // shows an action (walked above) or opens a menu
        ++seen;
        if (!Connected(b))
            loose.insert(NameOf(top, b));
    }
    for (const QAbstractSlider* s : top->findChildren<QAbstractSlider*>()) {
        ++seen;
        if (!Connected(s))
            loose.insert(NameOf(top, s));
    }
}

}  // namespace

TEST(ActionsWired, EveryActionAndButtonDoesSomethingOrIsListedWithItsReason)
{
    ProgramFolderForTest program;
    MessageRecorder messages;
    Visual3dStandIn::Install({});
    Config = DefaultConfig();
    auto window = std::make_unique<TMainWindow>(MainWindowOptions{0, 0});
    ASSERT_TRUE(window->FormCreate());

    std::vector<std::unique_ptr<QWidget>> windows;
    auto* editor = new TEditor(window.get());
    window->WireEditor(*editor);
    windows.emplace_back(new TOptionsScreen);
    windows.emplace_back(new TChooseFS);
    windows.emplace_back(new TNewVariationDlg);
    windows.emplace_back(new TAboutBox);
    windows.emplace_back(new THelpWindow);
    windows.emplace_back(new TLoadingWndZeltan);
    windows.emplace_back(new TTextureInfo);
    windows.emplace_back(new TFmConvTexture);
    windows.emplace_back(new TSetOrder);
    windows.emplace_back(new TEdLoadImage);
    windows.emplace_back(new TEdPalheta);
    windows.emplace_back(new TFormBrush);
    windows.emplace_back(new TEdBC);
    windows.emplace_back(new TEdLuz);
    windows.emplace_back(new TJanelaEditor3);

    std::set<std::string> loose;
    int seen = 0;
    Walk(window.get(), loose, seen);
    Walk(editor, loose, seen);
    TOpenTexture picture;  // the picture-open dialog with its preview
    Walk(picture.OpenTexture(), loose, seen);
    for (const auto& w : windows)
        Walk(w.get(), loose, seen);
    EXPECT_GT(seen, 150);

    // The zoom buttons work while held: their press starts the repeat, the release ends it.
    for (QAction* zoom : {window->ToolButton13, window->ToolButton14}) {
        QWidget* button = window->ZoomBar->widgetForAction(zoom);
        ASSERT_TRUE(button);
        QTest::mousePress(button, Qt::LeftButton);
        EXPECT_TRUE(window->BaseJanelas->TimerActive(1)) << zoom->objectName().toStdString();
        QTest::mouseRelease(button, Qt::LeftButton);
        EXPECT_FALSE(window->BaseJanelas->TimerActive(1)) << zoom->objectName().toStdString();
        loose.erase(NameOf(window.get(), zoom));
    }

    for (const auto& [name, reason] : kWithoutEffect) {
        EXPECT_TRUE(loose.count(name)) << name << " is listed as without effect (" << reason << ") but is connected";
        loose.erase(name);
    }
    for (const std::string& name : loose)
        ADD_FAILURE() << name << " is connected to nothing";

    windows.clear();
    delete editor;
    window.reset();
    SetVisual3dFactory({});
}
