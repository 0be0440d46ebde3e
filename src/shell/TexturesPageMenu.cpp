#include "shell/TexturesPageMenu.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QWidget>

TTexturesPageMenu::TTexturesPageMenu(QWidget* owner) : QObject(owner)
{
    PopupPainelText = new QMenu(owner);
    PopupPainelText->setObjectName("PopupPainelText");
    auto item = [this](const char* name, const char* caption, const QKeySequence& shortcut = {}) {
        auto* a = PopupPainelText->addAction(caption);
        a->setObjectName(name);
        if (!shortcut.isEmpty()) {
            // Shown in the menu; the keys themselves reach the panel's key handler.
            a->setShortcut(shortcut);
            a->setShortcutContext(Qt::WidgetShortcut);
        }
        return a;
    };
    Edit1 = item("Edit1", "&Edit");
    PopupPainelText->addSeparator();
    SaveText1 = item("SaveText1", "&Save");
    SaveTextAs1 = item("SaveTextAs1", "Save &As...");
    PopupPainelText->addSeparator();
    GroupTexture = item("GroupTexture", "&Group", QKeySequence("Ctrl+G"));
    UngroupTexture = item("UngroupTexture", "&Ungroup", QKeySequence("Ctrl+U"));
    UngroupAll = item("UngroupAll", "Ungroup &All", QKeySequence("Ctrl+A"));
    SetOrder1 = item("SetOrder1", "Set &Order...");
    PopupPainelText->addSeparator();
    Info1 = item("Info1", "&Info...");
}

void TTexturesPageMenu::Prepare(bool grouped, bool builtInEditor, const std::function<void(QObject*)>& editChannel)
{
    UngroupTexture->setEnabled(grouped);
    UngroupAll->setEnabled(grouped);
    SetOrder1->setEnabled(grouped);
    if (builtInEditor) {
        if (EditChannels) {
            Edit1->setMenu(nullptr);
            delete EditChannels;
            EditChannels = nullptr;
        }
    } else if (!EditChannels) {
        EditChannels = new QMenu(PopupPainelText);
        EditChannels->setObjectName("EditChannels");
        QAction* rgb = EditChannels->addAction("&RGBChannel");
        rgb->setObjectName("RGBChannel");
        QAction* alpha = EditChannels->addAction("&AlphaChannel");
        alpha->setObjectName("AlphaChannel");
        connect(rgb, &QAction::triggered, this, [editChannel, rgb] { editChannel(rgb); });
        connect(alpha, &QAction::triggered, this, [editChannel, alpha] { editChannel(alpha); });
        Edit1->setMenu(EditChannels);
    }
}

void TTexturesPageMenu::Show(const QPoint& at, const std::function<void(QMenu*, const QPoint&)>& presenter)
{
    if (!PopupPainelText->isEnabled())
        return;
    if (presenter)
        presenter(PopupPainelText, at);
    else
        PopupPainelText->popup(at);
}
