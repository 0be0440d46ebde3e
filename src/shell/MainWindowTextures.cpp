// The Textures page of the main window: the thumbnails panel's events, the editing
// group's commands with their messages, and the thumbnails' pop-up menu.

#include "shell/MainWindow.h"

#include "controls/Messages.h"
#include "controls/QorSCrollBox.h"
#include "shell/OptionsCfg.h"
#include "shell/core/Config.h"
#include "textures/ui/Cpainelimagens.h"

#include <QAction>
#include <QMenu>
#include <string>

std::function<void(QMenu*, const QPoint&)> TMainWindow::TexturesMenuPresenter;

namespace {

void GroupError(const std::string& text) { MessageDlg(text, MsgIcon::Error, mbOK); }

}  // namespace

void TMainWindow::BuildTexturesPage()
{
    PopupPainelText = new QMenu(this);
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
    connect(Info1, &QAction::triggered, this, &TMainWindow::Info1Click);

    connect(Edit1, &QAction::triggered, this, [this] {
        if (!EditChannels)
            Edit1Click(Edit1);
    });
    connect(SaveText1, &QAction::triggered, this, &TMainWindow::SaveText);
    connect(SaveTextAs1, &QAction::triggered, this, &TMainWindow::SaveTextAs);
    connect(GroupTexture, &QAction::triggered, this, &TMainWindow::GroupTextureClick);
    connect(UngroupTexture, &QAction::triggered, this, &TMainWindow::UngroupTextureClick);
    connect(UngroupAll, &QAction::triggered, this, &TMainWindow::UngroupAllClick);
    connect(SetOrder1, &QAction::triggered, this, &TMainWindow::SetOrderClick);
    connect(btEdit, &QAction::triggered, this, [this] { Edit1Click(btEdit); });
    connect(miEditTexturePart, &QAction::triggered, this, [this] { Edit1Click(miEditTexturePart); });

    auto* box = qobject_cast<TQorSCrollBox*>(PainelTexturas);
    if (box) {
        box->OnResize = [this] { PainelTexturasResize(); };
        box->OnClick = [this] { PainelTexturasClick(); };
        box->OnKeyDown = [this](int& key, Qt::KeyboardModifiers m) { PainelTexturasKeyDown(key, m); };
        box->OnMouseDown = [this](QWidget* sender, Qt::MouseButton b, int x, int y) {
            PainelTexturasMouseDown(sender, b, x, y);
        };
    }
    OptionsCfgHooks.ThumbsPerLineChanged = [](int n) {
        if (TextureThumbnails)
            TextureThumbnails->SetPorLinha(n);
    };
}

void TMainWindow::PainelTexturasResize()
{
    if (TextureThumbnails)
        TextureThumbnails->Organiza(true, -1);
}

void TMainWindow::PainelTexturasClick() { PainelTexturas->setFocus(); }

void TMainWindow::PainelTexturasKeyDown(int& key, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & Qt::ControlModifier) {
        if (key == Qt::Key_A)
            UngroupAllClick();
        else if (key == Qt::Key_G)
            GroupTextureClick();
        else if (key == Qt::Key_U)
            UngroupTextureClick();
    }
    if (TextureThumbnails)
        TextureThumbnails->TeclaPressionada(key);
}

void TMainWindow::PainelTexturasMouseDown(QWidget* sender, Qt::MouseButton button, int x, int y)
{
    if (!AircraftOpen || EditingTexture || button != Qt::RightButton)
        return;
    const bool grouped = TextureThumbnails && TextureThumbnails->GroupCount() > 0;
    UngroupTexture->setEnabled(grouped);
    UngroupAll->setEnabled(grouped);
    SetOrder1->setEnabled(grouped);
    if (Config.UseBuiltInEditor) {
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
        connect(rgb, &QAction::triggered, this, [this, rgb] { Edit1Click(rgb); });
        connect(alpha, &QAction::triggered, this, [this, alpha] { Edit1Click(alpha); });
        Edit1->setMenu(EditChannels);
    }
    const QPoint at = sender ? sender->mapToGlobal(QPoint(x, y)) : QPoint(x, y);
    if (TexturesMenuPresenter)
        TexturesMenuPresenter(PopupPainelText, at);
    else
        PopupPainelText->popup(at);
}

void TMainWindow::Edit1Click(QObject* sender)
{
    if (TextureThumbnails)
        TextureThumbnails->DblClick(sender);
}

void TMainWindow::GroupTextureClick()
{
    if (!TextureThumbnails)
        return;
    CPainelImagens& panel = *TextureThumbnails;
    if (panel.GroupCount() >= kGroupSize) {
        GroupError("You can only group ten textures at a time.");
        return;
    }
    const int slot = panel.TexturaSelecionada();
    const CImagem* item = slot >= 0 ? panel.ItemDaTextura(slot) : nullptr;
    if (!item)
        return;
    switch (panel.Agrupa(slot, item->width, item->height)) {
    case 1:
        GroupError("Texture already grouped!");
        break;
    case 2: {
        const GroupEntry& first = panel.Group()[0];
        GroupError("You cannot group textures with different sizes.\n\nThis texture is " + std::to_string(item->width) +
                   " x " + std::to_string(item->height) + "\n\nCurrently grouped textures are " +
                   std::to_string(first.width) + " x " + std::to_string(first.height));
        break;
    }
    default:
        break;
    }
}

void TMainWindow::UngroupTextureClick()
{
    if (!TextureThumbnails)
        return;
    CPainelImagens& panel = *TextureThumbnails;
    const int slot = panel.TexturaSelecionada();
    if (slot < 0)
        return;
    if (panel.GroupCount() == 0)
        GroupError("There are no textures to ungroup.");
    else if (panel.EstaAgrupada(slot))
        panel.Desagrupa(slot);
    else
        GroupError("This texture was not grouped!");
}

void TMainWindow::UngroupAllClick()
{
    if (TextureThumbnails)
        TextureThumbnails->DesagrupaTodas();
}

void TMainWindow::SetOrderClick()
{
    if (TextureThumbnails)
        TextureThumbnails->DefineOrdem();
}
