#pragma once
// The Textures page's pop-up menu: its items, which of them a right click on the
// thumbnails offers (the grouping commands only while textures are grouped, Edit's
// channel submenu while an outside editor is chosen), and its showing.

#include <QObject>
#include <functional>

class QAction;
class QMenu;
class QPoint;
class QWidget;

class TTexturesPageMenu : public QObject {
    Q_OBJECT
public:
    // The menu and its items, owned by `owner`.
    explicit TTexturesPageMenu(QWidget* owner);

    // Before the menu shows: the grouping commands follow `grouped`; Edit gets the
    // channel submenu (its items call `editChannel` with themselves) unless the built-in
    // editor is used.
    void Prepare(bool grouped, bool builtInEditor, const std::function<void(QObject*)>& editChannel);
    // Shows the menu at the screen point `at` through `presenter`, else QMenu::popup;
    // a menu that is off shows nothing.
    void Show(const QPoint& at, const std::function<void(QMenu*, const QPoint&)>& presenter);

    QMenu* PopupPainelText = nullptr;
    QAction* Edit1 = nullptr;
    QAction* SaveText1 = nullptr;
    QAction* SaveTextAs1 = nullptr;
    QAction* GroupTexture = nullptr;
    QAction* UngroupTexture = nullptr;
    QAction* UngroupAll = nullptr;
    QAction* SetOrder1 = nullptr;
    QAction* Info1 = nullptr;
    QMenu* EditChannels = nullptr;  // Edit's submenu with an outside editor, else null
};
