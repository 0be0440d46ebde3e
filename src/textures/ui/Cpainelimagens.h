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

// The side of every thumbnail's own copy of its texture's picture.
constexpr int kThumbnailSide = 128;
// The editing group's size.
constexpr int kGroupSize = 10;

// One thumbnail.
struct CImagem {
    QImage bitmap;              // 128 x 128 copy of the texture's picture
    QPointer<QLabel> image;     // the image control; its "slot" property holds the slot
    QPointer<QWidget> panel;    // the frame around it
    std::string name;           // the texture's path
    bool grouped = false;
    bool failed = false;        // the texture did not load: the item shows its name and a mark
    int slot_ = -1;             // the texture slot it shows
    int width = 0, height = 0;  // the size of the picture it was made from (the slot's)
    // What the image control shows now: its size and mark, so that a layout that
    // changes neither does not stretch again.
    QSize shownSize;
    bool shownGrouped = false;
};

// One entry of the editing group; a free entry holds -1 in all three.
struct GroupEntry {
    int slot = -1;
    int width = -1;
    int height = -1;
    bool operator==(const GroupEntry&) const = default;
};

// Where the thumbnail keys lead: the new position for `key` (a Qt::Key) from the
// selected position `selected` among `count` items, `perLine` to a row; -1 when the key
// does not move the selection (not a moving key, or an empty panel).
int NavigatePosition(int key, int selected, int count, int perLine);

// The side of automatically sized items on an owner `ownerWidth` wide.
int AutoItemSize(int ownerWidth, int count, int perLine);

// The 128 x 128 copy a thumbnail keeps of a picture of any size (smooth scaling).
QImage ThumbnailBitmap(const QImage& picture);

class CPainelImagens {
public:
    // `owner` is the widget the thumbnails sit on (the scroll box's inner widget or the
    // order dialog's panel); its "painelImagens" property points back to this object.
    // Fewer than 1 per line counts as 1.
    CPainelImagens(QWidget* owner, int perLine, bool autoSize, int itemHeight, int itemWidth);
    ~CPainelImagens();
    CPainelImagens(const CPainelImagens&) = delete;
    CPainelImagens& operator=(const CPainelImagens&) = delete;

    // Adds the thumbnail of `slot` from `picture` (any size); with `layOut` the panel is
    // laid out again selecting the new item. Returns the slot.
    int Adiciona(int slot, const QImage& picture, const std::string& name, bool layOut = true);
    // The same with the thumbnail's copy made already (ThumbnailBitmap) from a picture
    // of sourceWidth x sourceHeight.
    int AdicionaCopia(int slot, const QImage& bitmap, int sourceWidth, int sourceHeight, const std::string& name,
                      bool layOut);
    // Adds the place of a texture that did not load: its name and the failed mark.
    int AdicionaFalha(int slot, const std::string& name, bool layOut);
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
    // A press on an item's image: selects it and focuses the owner; the right button
    // goes on to OnRightMouseDown (else to the owner's focusable control's mouse-down),
    // the others may start a drag.
    void MouseDown(CImagem& item, Qt::MouseButton button, int x, int y);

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
    // Swaps group entries a and b (the order dialog's buttons).
    void SwapGroupEntries(int a, int b);
    // The height the laid-out items take, with the margins.
    int ContentHeight() const;
    // How many items the layouts have stretched anew since the panel was made (a
    // layout that changes no item's size or mark stretches none).
    int StretchCount() const { return stretches_; }

    // Called to edit a texture (double click, Enter, the Edit commands): sender, slot.
    std::function<void(QObject* sender, int slot)> OnEdit;
    // A right button press on an item: the item's frame and the point in it.
    std::function<void(QWidget* sender, int x, int y)> OnRightMouseDown;
    // Whether a press and move on an item may start a drag (the order dialog's panel
    // has none).
    bool DragEnabled = true;

private:
    void ShowItem(CImagem& item, bool force);
    void RightPress(CImagem& item, int x, int y);

    QPointer<QWidget> owner_;  // may go before the panel object does
    int itemWidth_, itemHeight_;
    bool autoSize_;
    int perLine_;
    std::vector<CImagem*> items_;
    int selected_ = -1;
    int groupCount_ = 0;
    std::array<GroupEntry, 10> group_{};
    int stretches_ = 0;
};

// The thumbnails panel of the open aircraft, null when none is open.
extern CPainelImagens* TextureThumbnails;

// The picture a thumbnail shows of a slot: its working surface, opaque. Null image when
// the slot has no surface. The image shares the surface's pixels (no copy): use it
// before the surface changes or goes.
QImage SlotPicture(const TextureSlot& slot);

// Adds a thumbnail for every file texture of the table that loaded (not the
// environment picture, not failed slots), without laying out between them; the
// pictures are scaled down in parallel.
void AddTextureThumbnails(CPainelImagens& panel, const TextureTable& table);

// Copies slot's working surface into its thumbnail when the panel exists.
void RefreshTextureThumbnail(const TextureTable& table, int slot);
