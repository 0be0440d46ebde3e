// The Textures page's Info command: the texture information dialog for the selected
// thumbnail's slot; and the picture-open dialog that answers the editor's Load Image.

#include "shell/MainWindow.h"
#include "textures/TextureTable.h"
#include "textures/ui/CTextureInfo.h"
#include "textures/ui/Cpainelimagens.h"

void TMainWindow::Info1Click()
{
    if (!TextureThumbnails || !SaveTable)
        return;
    const int slot = TextureThumbnails->TexturaSelecionada();
    const TextureSlot* s = slot >= 0 ? SaveTable->Slot(slot) : nullptr;
    if (!s)
        return;
    TTextureInfo dialog(this);
    dialog.Mostra(*s);
    TTextureInfo::Presenter(dialog);
}

TOpenTexture& TMainWindow::OpenTexture()
{
    if (!openTexture_)
        openTexture_ = std::make_unique<TOpenTexture>(this);
    return *openTexture_;
}

void TMainWindow::LoadImageForEditor(QObject* sender, QImage*& bitmap, std::string& name)
{
    OpenTexture().LoadImageForEditor(sender, bitmap, name);
}
