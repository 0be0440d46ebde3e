#include "textures/ui/Cpainelimagens.h"

#include "controls/QorSCrollBox.h"
#include "platform/Processors.h"
#include "textures/TextureTable.h"
#include "textures/ui/SetOrdem.h"

#include <QApplication>
#include <QDrag>
#include <QFontMetrics>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <thread>

CPainelImagens* TextureThumbnails = nullptr;

namespace {

constexpr int kGap = 3;             // between items and around them
constexpr int kFrame = 3;           // the frame around an item's image
constexpr int kDragThreshold = 50;  // pixels the mouse moves before a drag begins
const char* const kHintSuffix = "\n(double click to edit)";
const char* const kGroupedMark = "GROUPED";
const char* const kFailedMark = "NOT LOADED";

// Slots are told apart by their low 8 bits in the group (they are below 100).
bool SameSlot(int a, int b) { return (a & 0xFF) == (b & 0xFF); }

void SetFrameColour(QWidget* panel, const QColor& colour)
{
    if (!panel)
        return;
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, colour);
    panel->setPalette(p);
}

QColor ButtonFace() { return QApplication::palette().color(QPalette::Button); }

// The image control of one thumbnail: it passes presses, moves and double clicks to the
// panel object.
class ThumbImage : public QLabel {
public:
    ThumbImage(CPainelImagens& owner, CImagem& item, QWidget* parent) : QLabel(parent), owner_(owner), item_(item)
    {
        setProperty("slot", item.slot_);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        const QPoint p = e->position().toPoint();
        pressing_ = e->button() != Qt::RightButton;
        pressPos_ = p;
        owner_.MouseDown(item_, e->button(), p.x(), p.y());
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (!pressing_ || !owner_.DragEnabled || !(e->buttons() & ~Qt::RightButton))
            return;
        const QPoint d = e->position().toPoint() - pressPos_;
        if (std::abs(d.x()) < kDragThreshold && std::abs(d.y()) < kDragThreshold)
            return;
        pressing_ = false;
        // The drag carries the slot; the 3D views pick the part under it.
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setData("application/x-tintora-texture-slot", QByteArray::number(item_.slot_));
        drag->setMimeData(data);
        if (!pixmap().isNull())
            drag->setPixmap(pixmap().scaled(32, 32));
        drag->exec(Qt::CopyAction);
    }
    void mouseReleaseEvent(QMouseEvent*) override { pressing_ = false; }
    void mouseDoubleClickEvent(QMouseEvent*) override { owner_.DblClick(this); }

private:
    CPainelImagens& owner_;
    CImagem& item_;
    bool pressing_ = false;
    QPoint pressPos_;
};

}  // namespace

int NavigatePosition(int key, int selected, int count, int perLine)
{
    if (count <= 0)
        return -1;
    const int p = std::max(1, perLine);
    const int s = selected;
    int t = -1;
    switch (key) {
    case Qt::Key_Left:
        t = s - 1 < 0 ? count - 1 : s - 1;
        break;
    case Qt::Key_Right:
        t = s + 1 >= count ? 0 : s + 1;
        break;
    case Qt::Key_Up:
        if (s >= p) {
            t = s - p;
        } else {
            // The same column in the last row, or the row above it when the last row is
            // too short.
            const int rows = (count + p - 1) / p;
            t = s + p * (rows - 1);
            if (t >= count)
                t -= p;
        }
        break;
    case Qt::Key_Down:
        t = s + p >= count ? (s + p) % p : s + p;
        break;
    case Qt::Key_Home:
        t = 0;
        break;
    case Qt::Key_End:
        t = count - 1;
        break;
    default:
        return -1;
    }
    return t >= 0 && t < count ? t : -1;
}

int AutoItemSize(int ownerWidth, int count, int perLine)
{
    int size;
    if (count >= perLine)
        size = (ownerWidth - kGap) / perLine - kGap;
    else if (count > 0)
        size = (ownerWidth - kGap) / count - kGap;
    else
        size = ownerWidth - 2 * kGap;
    return size < 1 ? 1 : size;
}

QImage ThumbnailBitmap(const QImage& picture)
{
    QImage out;
    if (picture.isNull()) {
        out = QImage(kThumbnailSide, kThumbnailSide, QImage::Format_RGB32);
        out.fill(Qt::black);
        return out;
    }
    out = picture.scaled(kThumbnailSide, kThumbnailSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
              .convertToFormat(QImage::Format_RGB32);
    // A picture of the thumbnail's size comes back unscaled and may still share the
    // caller's pixels (a surface): keep a copy of our own.
    if (out.constBits() == picture.constBits())
        out = out.copy();
    // The source's fourth byte is the texture's alpha, which the thumbnail does not
    // show: make every pixel opaque.
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            row[x] |= 0xFF000000u;
    }
    return out;
}

// ---------------------------------------------------------------- CPainelImagens

CPainelImagens::CPainelImagens(QWidget* owner, int perLine, bool autoSize, int itemHeight, int itemWidth)
    : owner_(owner), itemWidth_(itemWidth), itemHeight_(itemHeight), autoSize_(autoSize), perLine_(std::max(1, perLine))
{
    if (owner_)
        owner_->setProperty("painelImagens", QVariant::fromValue<void*>(this));
}

CPainelImagens::~CPainelImagens()
{
    for (CImagem* item : items_) {
        delete item->panel.data();
        delete item;
    }
    if (owner_ && owner_->property("painelImagens").value<void*>() == this)
        owner_->setProperty("painelImagens", QVariant());
    if (TQorSCrollBox* box = TQorSCrollBox::Of(owner_))
        box->SetContentHeight(0);
    if (TextureThumbnails == this)
        TextureThumbnails = nullptr;
}

int CPainelImagens::Adiciona(int slot, const QImage& picture, const std::string& name, bool layOut)
{
    return AdicionaCopia(slot, ThumbnailBitmap(picture), picture.width(), picture.height(), name, layOut);
}

int CPainelImagens::AdicionaFalha(int slot, const std::string& name, bool layOut)
{
    QImage grey(kThumbnailSide, kThumbnailSide, QImage::Format_RGB32);
    grey.fill(QColor(160, 160, 160));
    const int n = AdicionaCopia(slot, grey, 0, 0, name, false);
    if (CImagem* item = ItemDaTextura(slot)) {
        item->failed = true;
        if (item->panel)
            item->panel->setToolTip(QString::fromStdString(name) + "\n(not loaded)");
        if (item->shownSize.isValid())
            ShowItem(*item, true);
    }
    if (layOut)
        Organiza(true, Count() - 1);
    return n;
}

int CPainelImagens::AdicionaCopia(int slot, const QImage& bitmap, int sourceWidth, int sourceHeight,
                                  const std::string& name, bool layOut)
{
    auto* item = new CImagem;
    item->bitmap = bitmap;
    item->name = name;
    item->slot_ = slot;
    item->width = sourceWidth;
    item->height = sourceHeight;
    if (owner_) {
        auto* panel = new QWidget(owner_);
        panel->setAutoFillBackground(true);
        panel->setToolTip(QString::fromStdString(name) + kHintSuffix);
        SetFrameColour(panel, ButtonFace());
        item->panel = panel;
        item->image = new ThumbImage(*this, *item, panel);
        panel->show();
    }
    items_.push_back(item);
    if (layOut)
        Organiza(true, Count() - 1);
    return slot;
}

void CPainelImagens::Atualiza(int slot, const QImage& picture)
{
    CImagem* item = ItemDaTextura(slot);
    // A texture that did not load keeps its mark.
    if (!item || item->failed)
        return;
    item->bitmap = ThumbnailBitmap(picture);
    ShowItem(*item, true);
}

void CPainelImagens::CalculaTamanho(int ownerWidth, int /*ownerHeight*/)
{
    if (!autoSize_)
        return;
    itemWidth_ = itemHeight_ = AutoItemSize(ownerWidth, Count(), perLine_);
}

void CPainelImagens::ShowItem(CImagem& item, bool force)
{
    if (!item.image)
        return;
    const QSize size(std::max(1, itemWidth_ - 2 * kFrame), std::max(1, itemHeight_ - 2 * kFrame));
    item.image->setGeometry(kFrame, kFrame, size.width(), size.height());
    if (!force && size == item.shownSize && item.grouped == item.shownGrouped)
        return;
    QImage picture = item.bitmap.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (item.failed && !picture.isNull()) {
        // A red cross over grey, the mark and the file's name, so the place says what
        // is missing.
        QPainter p(&picture);
        p.setPen(QPen(QColor(200, 0, 0), 2));
        p.drawLine(0, 0, picture.width() - 1, picture.height() - 1);
        p.drawLine(picture.width() - 1, 0, 0, picture.height() - 1);
        QFont font = item.image->font();
        font.setPixelSize(std::max(7, std::min(12, picture.height() / 6)));
        p.setFont(font);
        const QFontMetrics fm(font);
        const int th = fm.height();
        const QRect mark(0, picture.height() / 2 - th, picture.width(), th);
        p.fillRect(mark, QColor(255, 255, 255));
        p.setPen(QColor(200, 0, 0));
        p.drawText(mark, Qt::AlignCenter, kFailedMark);
        const QString name = QString::fromStdString(std::filesystem::path(item.name).filename().string());
        const QRect line(0, picture.height() / 2, picture.width(), th);
        p.fillRect(line, QColor(255, 255, 255));
        p.setPen(Qt::black);
        p.drawText(line, Qt::AlignCenter, fm.elidedText(name, Qt::ElideMiddle, picture.width()));
    }
    if (item.grouped) {
        QPainter p(&picture);
        p.setFont(item.image->font());
        const QFontMetrics fm(item.image->font());
        const int tw = fm.horizontalAdvance(kGroupedMark), th = fm.height();
        const QRect box(picture.width() / 2 - tw / 2, picture.height() / 2 - th / 2, tw, th);
        p.fillRect(box, QColor(255, 255, 0));
        p.setPen(QColor(255, 0, 0));
        p.drawText(box, Qt::AlignCenter, kGroupedMark);
    }
    item.image->setPixmap(QPixmap::fromImage(picture));
    item.shownSize = size;
    item.shownGrouped = item.grouped;
    ++stretches_;
}

int CPainelImagens::ContentHeight() const
{
    if (items_.empty())
        return 0;
    const int rows = (Count() + perLine_ - 1) / perLine_;
    return kGap + rows * (itemHeight_ + kGap);
}

void CPainelImagens::Organiza(bool select, int position)
{
    TQorSCrollBox* box = TQorSCrollBox::Of(owner_);
    if (!items_.empty()) {
        // On a scroll box the items take the width its contents have, which stays the
        // same whether its scroll bar shows or not.
        if (box)
            CalculaTamanho(box->ContentWidth(), box->viewport()->height());
        else if (owner_)
            CalculaTamanho(owner_->width(), owner_->height());
        int x = kGap, y = kGap;
        for (int k = 0; k < Count(); ++k) {
            CImagem& item = *items_[size_t(k)];
            if (item.panel)
                item.panel->setGeometry(x, y, itemWidth_, itemHeight_);
            ShowItem(item, false);
            if ((k + 1) % perLine_ == 0) {
                x = kGap;
                y += itemHeight_ + kGap;
            } else {
                x += itemWidth_ + kGap;
            }
        }
    }
    if (box)
        box->SetContentHeight(ContentHeight());
    if (select)
        Seleciona(position);
}

void CPainelImagens::Seleciona(int position)
{
    if (position == -1)
        position = selected_;
    if (position < 0 || position >= Count())
        return;
    if (selected_ != position && selected_ >= 0 && selected_ < Count())
        SetFrameColour(items_[size_t(selected_)]->panel, ButtonFace());
    SetFrameColour(items_[size_t(position)]->panel, Qt::black);
    selected_ = position;
}

void CPainelImagens::FocaPainel()
{
    // On a scroll box the box takes the focus (and with it the keys), not its contents.
    if (TQorSCrollBox* box = TQorSCrollBox::Of(owner_))
        box->setFocus();
    else if (owner_)
        owner_->setFocus();
}

int CPainelImagens::TexturaSelecionada() const
{
    return selected_ >= 0 && selected_ < Count() ? items_[size_t(selected_)]->slot_ : -1;
}

int CPainelImagens::PosicaoDaTextura(int slot) const
{
    for (int i = 0; i < Count(); ++i)
        if (items_[size_t(i)]->slot_ == slot)
            return i;
    return Count();
}

CImagem* CPainelImagens::ItemDaTextura(int slot)
{
    const int p = PosicaoDaTextura(slot);
    return p < Count() ? items_[size_t(p)] : nullptr;
}

void CPainelImagens::Troca(int a, int b)
{
    if (a < 0 || b < 0 || a >= Count() || b >= Count() || a == b)
        return;
    std::swap(items_[size_t(a)], items_[size_t(b)]);
    // The owner's children follow the list's order.
    for (CImagem* item : items_)
        if (item->panel)
            item->panel->raise();
}

void CPainelImagens::SetPorLinha(int n)
{
    perLine_ = std::max(1, n);
    Organiza(false, -1);
}

int CPainelImagens::Agrupa(int slot, int width, int height)
{
    for (int i = 0; i < groupCount_; ++i)
        if (SameSlot(group_[size_t(i)].slot, slot))
            return 1;
    for (int i = 0; i < groupCount_; ++i)
        if (group_[size_t(i)].width != width || group_[size_t(i)].height != height)
            return 2;
    if (groupCount_ >= kGroupSize)
        return 3;
    group_[size_t(groupCount_)] = {slot, width, height};
    ++groupCount_;
    for (CImagem* item : items_)
        if (SameSlot(item->slot_, slot))
            item->grouped = true;
    Organiza(false, -1);
    return 0;
}

int CPainelImagens::Desagrupa(int slot)
{
    for (int i = 0; i < groupCount_; ++i) {
        if (!SameSlot(group_[size_t(i)].slot, slot))
            continue;
        std::move(group_.begin() + i + 1, group_.end(), group_.begin() + i);
        group_[kGroupSize - 1] = {};
        --groupCount_;
        for (CImagem* item : items_)
            if (SameSlot(item->slot_, slot))
                item->grouped = false;
        Organiza(false, -1);
        return 1;
    }
    return 0;
}

int CPainelImagens::EstaAgrupada(int slot) const
{
    for (int i = 0; i < groupCount_; ++i)
        if (SameSlot(group_[size_t(i)].slot, slot))
            return 1;
    return 0;
}

void CPainelImagens::DesagrupaTodas()
{
    group_.fill({});
    groupCount_ = 0;
    for (CImagem* item : items_)
        item->grouped = false;
    Organiza(false, -1);
}

bool CPainelImagens::DefineOrdem()
{
    if (groupCount_ < 1)
        return false;
    TSetOrder dialog(owner_ ? owner_->window() : nullptr);
    dialog.SizeFor(groupCount_);
    CPainelImagens order(dialog.painelOrdem, groupCount_, false, 64, 64);
    order.DragEnabled = false;
    for (int i = 0; i < groupCount_; ++i) {
        const GroupEntry& e = group_[size_t(i)];
        const CImagem* source = ItemDaTextura(e.slot);
        order.Adiciona(e.slot, source ? source->bitmap : QImage(), source ? source->name : std::string(), false);
        order.items_.back()->grouped = true;
    }
    order.SetGroup(group_, groupCount_);
    order.Organiza(true, order.Count() - 1);
    const bool ok = dialog.exec() == QDialog::Accepted;
    if (ok)
        group_ = order.Group();
    return ok;
}

void CPainelImagens::TeclaPressionada(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (OnEdit)
            OnEdit(nullptr, TexturaSelecionada());
        return;
    }
    const int t = NavigatePosition(key, selected_, Count(), perLine_);
    if (t >= 0)
        Seleciona(t);
}

void CPainelImagens::DblClick(QObject* sender)
{
    if (!OnEdit)
        return;
    OnEdit(sender, TexturaSelecionada());
    FocaPainel();
}

void CPainelImagens::MouseDown(CImagem& item, Qt::MouseButton button, int x, int y)
{
    Seleciona(PosicaoDaTextura(item.slot_));
    FocaPainel();
    if (button != Qt::RightButton)
        return;  // the image starts a drag when the mouse moves far enough
    QPoint p(x, y);
    if (item.image && item.panel)
        p = item.image->mapTo(item.panel.data(), p);
    RightPress(item, p.x(), p.y());
}

void CPainelImagens::RightPress(CImagem& item, int x, int y)
{
    if (OnRightMouseDown) {
        OnRightMouseDown(item.panel, x, y);
        return;
    }
    if (TQorSCrollBox* box = TQorSCrollBox::Of(owner_)) {
        if (box->OnMouseDown)
            box->OnMouseDown(item.panel, Qt::RightButton, x, y);
    } else if (auto* panel = qobject_cast<TQorPanel*>(owner_)) {
        if (panel->OnMouseDown)
            panel->OnMouseDown(item.panel, Qt::RightButton, x, y);
    }
}

void CPainelImagens::SetGroup(const std::array<GroupEntry, 10>& group, int count)
{
    group_ = group;
    groupCount_ = std::clamp(count, 0, kGroupSize);
}

void CPainelImagens::SwapGroupEntries(int a, int b)
{
    if (a < 0 || b < 0 || a >= groupCount_ || b >= groupCount_)
        return;
    std::swap(group_[size_t(a)], group_[size_t(b)]);
}

const CImagem* CPainelImagens::Item(int position) const
{
    return position >= 0 && position < Count() ? items_[size_t(position)] : nullptr;
}

// ---------------------------------------------------------------- the texture table's thumbnails

QImage SlotPicture(const TextureSlot& slot)
{
    const Surface* s = slot.SystemSurface.get();
    if (!s || s->format() != SurfaceFormat::Argb32)
        return {};
    return QImage(s->bits(), s->width(), s->height(), qsizetype(s->pitch()), QImage::Format_RGB32);
}

void AddTextureThumbnails(CPainelImagens& panel, const TextureTable& table)
{
    std::vector<int> withThumbnail;
    for (int n = 0; n < table.TextureCount(); ++n) {
        const TextureSlot* s = table.Slot(n);
        if (n != table.EnvSlot() && s && (s->Failed || s->SystemSurface))
            withThumbnail.push_back(n);
    }
    // Each picture is scaled straight to the thumbnail's size once, on as many
    // threads as there are cores; the items are then added in slot order.
    std::vector<QImage> bitmaps(withThumbnail.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < withThumbnail.size(); i = next++) {
            // A picture that cannot be scaled for want of memory leaves a black thumbnail.
            try {
                bitmaps[i] = ThumbnailBitmap(SlotPicture(*table.Slot(withThumbnail[i])));
            } catch (const std::bad_alloc&) {
                bitmaps[i] = QImage();
            }
        }
    };
    const size_t threads = size_t(WorkerCount(withThumbnail.size()));
    std::vector<std::thread> pool;
    for (size_t t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& t : pool)
        t.join();
    for (size_t i = 0; i < withThumbnail.size(); ++i) {
        const TextureSlot& s = *table.Slot(withThumbnail[i]);
        if (s.Failed) {
            panel.AdicionaFalha(withThumbnail[i], s.ThumbName, false);
            continue;
        }
        const QImage picture = SlotPicture(s);
        panel.AdicionaCopia(withThumbnail[i], bitmaps[i], picture.width(), picture.height(), s.ThumbName, false);
    }
}

void RefreshTextureThumbnail(const TextureTable& table, int slot)
{
    const TextureSlot* s = table.Slot(slot);
    if (TextureThumbnails && s)
        TextureThumbnails->Atualiza(slot, SlotPicture(*s));
}
