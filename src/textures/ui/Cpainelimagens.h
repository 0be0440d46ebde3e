#pragma once
// The thumbnails of the open aircraft's textures on the Textures page: one item per
// file texture, laid out in rows, with the selection, the keyboard, the double click
// that edits, and the editing group of up to 10 textures of one size that the paint
// editor opens side by side.

#include <QImage>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QObject;
class QWidget;
class TextureTable;
struct TextureSlot;

// One thumbnail.
struct CImagem {
    QImage bitmap;              // 128 x 128 copy of the texture's picture
    QPointer<QLabel> image;     // the image control; its "slot" property holds the slot
    QPointer<QWidget> panel;    // the frame around it
    std::string name;           // the texture's path
    bool grouped = false;
    int slot_ = -1;             // the texture slot it shows
};

// One entry of the editing group; a free entry holds -1 in all three.
struct GroupEntry {
    int slot = -1;
    int width = -1;
    int height = -1;
};

class CPainelImagens {
public:
    // `owner` is the widget the thumbnails sit on (the scroll box's inner widget or the
    // order dialog's panel); its "painelImagens" property points back to this object.
    CPainelImagens(QWidget* owner, int perLine, bool autoSize, int itemHeight, int itemWidth);
    ~CPainelImagens();
    CPainelImagens(const CPainelImagens&) = delete;
    CPainelImagens& operator=(const CPainelImagens&) = delete;

    // Adds the thumbnail of `slot` from `picture` (any size); with `layOut` the panel is
    // laid out again selecting the new item. Returns the slot.
    int Adiciona(int slot, const QImage& picture, const std::string& name, bool layOut = true);
    // Copies the picture again into the slot's thumbnail.
    void Atualiza(int slot, const QImage& picture);
    void CalculaTamanho(int ownerWidth, int ownerHeight);
    // Lays the items out; with `select`, selects `position` (-1 keeps the selection).
    void Organiza(bool select, int position);
    void Seleciona(int position);
    void FocaPainel();
    int TexturaSelecionada() const;      // slot of the selected item, -1 for none
    int PosicaoDaTextura(int slot) const;  // list position, Count() when none
    CImagem* ItemDaTextura(int slot);
    void Troca(int a, int b);
    void SetPorLinha(int n);
    int Agrupa(int slot, int width, int height);  // 0 added, 1 already, 2 other size, 3 full
    int Desagrupa(int slot);                      // 1 removed, 0 not grouped
    int EstaAgrupada(int slot) const;
    void DesagrupaTodas();
    // The Set Order dialog; true when the user pressed OK.
    bool DefineOrdem();
    void TeclaPressionada(int key);  // a Qt::Key
    void DblClick(QObject* sender);

    QWidget* Owner() const { return owner_; }
    int Count() const { return int(items_.size()); }
    int Selected() const { return selected_; }
    int PerLine() const { return perLine_; }
    int ItemWidth() const { return itemWidth_; }
    int ItemHeight() const { return itemHeight_; }
    int GroupCount() const { return groupCount_; }
    const std::array<GroupEntry, 10>& Group() const { return group_; }
    void SetGroup(const std::array<GroupEntry, 10>& group, int count);
    const CImagem* Item(int position) const;

    // Called to edit a texture (double click, Enter, the Edit commands): sender, slot.
    std::function<void(QObject* sender, int slot)> OnEdit;
    // A right button press on an item: the item's frame and the point in it.
    std::function<void(QWidget* sender, int x, int y)> OnRightMouseDown;

private:
    QWidget* owner_;
    int itemWidth_, itemHeight_;
    bool autoSize_;
    int perLine_;
    std::vector<CImagem*> items_;
    int selected_ = -1;
    int groupCount_ = 0;
    std::array<GroupEntry, 10> group_{};
};

// The thumbnails panel of the open aircraft, null when none is open.
extern CPainelImagens* TextureThumbnails;

// The picture a thumbnail shows of a slot: its working surface, opaque. Null image when
// the slot has no surface.
QImage SlotPicture(const TextureSlot& slot);

// Adds a thumbnail for every file texture of the table that loaded (not the
// environment picture, not failed slots), without laying out between them.
void AddTextureThumbnails(CPainelImagens& panel, const TextureTable& table);

// Copies slot's working surface into its thumbnail when the panel exists.
void RefreshTextureThumbnail(const TextureTable& table, int slot);
