#include "editor/engine/Eg_undo.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace {

struct TileBox {
    int32_t x, y, w, h;
};

TileBox BoxOf(int32_t w, int32_t h, size_t index)
{
    const int32_t across = (w + TEdUndo::kTile - 1) / TEdUndo::kTile;
    const int32_t tx = int32_t(index % size_t(across)), ty = int32_t(index / size_t(across));
    const int32_t x = tx * TEdUndo::kTile, y = ty * TEdUndo::kTile;
    return {x, y, std::min(TEdUndo::kTile, w - x), std::min(TEdUndo::kTile, h - y)};
}

size_t TileCount(int32_t w, int32_t h)
{
    if (w <= 0 || h <= 0)
        return 0;
    return size_t((w + TEdUndo::kTile - 1) / TEdUndo::kTile) * size_t((h + TEdUndo::kTile - 1) / TEdUndo::kTile);
}

// A tile's rows to their box of the plane.
template <typename T>
void CopyTileToPlane(const std::vector<T>& tile, RasterPlane<T>& p, TileBox b)
{
    for (int32_t r = 0; r < b.h; ++r)
        std::memcpy(p.Row(b.y + r) + b.x, tile.data() + size_t(r) * size_t(b.w), size_t(b.w) * sizeof(T));
}

template <typename T>
bool SameAsPlane(const std::vector<T>& tile, const RasterPlane<T>& p, TileBox b)
{
    for (int32_t r = 0; r < b.h; ++r)
        if (std::memcmp(tile.data() + size_t(r) * size_t(b.w), p.Row(b.y + r) + b.x, size_t(b.w) * sizeof(T)))
            return false;
    return true;
}

}  // namespace

TEdUndo::TEdUndo(TGerenciaBitmaps& bmp, PegaRegiao pega, AssinalaRegiao assinala)
    : bmp_(bmp), pega_(std::move(pega)), assinala_(std::move(assinala))
{
}

template <typename T>
TEdUndo::Tiles<T> TEdUndo::Capture(const RasterPlane<T>& p, const Tiles<T>* prev)
{
    Tiles<T> t;
    t.w = p.Width();
    t.h = p.Height();
    const size_t n = TileCount(t.w, t.h);
    const bool share = prev && prev->w == t.w && prev->h == t.h;
    t.tiles.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const TileBox b = BoxOf(t.w, t.h, i);
        if (share && SameAsPlane(*prev->tiles[i], p, b)) {
            t.tiles[i] = prev->tiles[i];
            continue;
        }
        auto tile = std::make_shared<std::vector<T>>(size_t(b.w) * size_t(b.h));
        for (int32_t r = 0; r < b.h; ++r)
            std::memcpy(tile->data() + size_t(r) * size_t(b.w), p.Row(b.y + r) + b.x, size_t(b.w) * sizeof(T));
        t.tiles[i] = std::move(tile);
    }
    return t;
}

template <typename T>
QRegion TEdUndo::Restore(const Tiles<T>& t, RasterPlane<T>& p)
{
    QRegion changed;
    if (p.Width() != t.w || p.Height() != t.h) {
        const DrawState keep = p.State;
        (void)p.Create(t.w, t.h);  // a size a snapshot already held
        p.State = keep;
        changed = QRegion(0, 0, t.w, t.h);
        for (size_t i = 0; i < t.tiles.size(); ++i)
            CopyTileToPlane(*t.tiles[i], p, BoxOf(t.w, t.h, i));
        return changed;
    }
    for (size_t i = 0; i < t.tiles.size(); ++i) {
        const TileBox b = BoxOf(t.w, t.h, i);
        if (SameAsPlane(*t.tiles[i], p, b))
            continue;
        CopyTileToPlane(*t.tiles[i], p, b);
        changed += QRect(b.x, b.y, b.w, b.h);
    }
    return changed;
}

void TEdUndo::AdicionaImagens()
{
    if (!Ligado)
        return;
    // Whatever could be redone is gone; the oldest snapshot drops out of a full ring.
    slots_.resize(size_t(atual_));
    const Slot* prev = slots_.empty() ? nullptr : &slots_.back();
    Slot s;
    s.cor = Capture(bmp_.BmpDesenho, prev ? &prev->cor : nullptr);
    s.alfa = Capture(bmp_.BmpDesenhoAlfa, prev ? &prev->alfa : nullptr);
    s.flut = Capture(bmp_.BmpFlutuante, prev ? &prev->flut : nullptr);
    s.flutAlfa = Capture(bmp_.BmpFlutuanteAlfa, prev ? &prev->flutAlfa : nullptr);
    s.regiao = pega_ ? pega_() : std::nullopt;
    slots_.push_back(std::move(s));
    if (slots_.size() > size_t(kSlots))
        slots_.pop_front();
    atual_ = int32_t(slots_.size());
    Flags();
}

QRegion TEdUndo::RestoreSlot()
{
    const Slot& s = slots_[size_t(atual_ - 1)];
    QRegion changed = Restore(s.cor, bmp_.BmpDesenho);
    changed += Restore(s.alfa, bmp_.BmpDesenhoAlfa);
    Restore(s.flut, bmp_.BmpFlutuante);
    Restore(s.flutAlfa, bmp_.BmpFlutuanteAlfa);
    if (assinala_)
        assinala_(s.regiao);
    Flags();
    return changed;
}

QRegion TEdUndo::PegaImagemTras()
{
    if (atual_ <= 1)
        return {};
    --atual_;
    return RestoreSlot();
}

QRegion TEdUndo::PegaImagemFrente()
{
    if (atual_ >= Total())
        return {};
    ++atual_;
    return RestoreSlot();
}

void TEdUndo::Flags()
{
    PodeDesfazer = atual_ > 1;
    PodeRefazer = Total() > atual_;
    if (EstadoMudou)
        EstadoMudou(PodeDesfazer, PodeRefazer);
}

size_t TEdUndo::BytesGuardados() const
{
    std::unordered_set<const void*> seen;
    size_t bytes = 0;
    auto add = [&](const auto& t) {
        for (const auto& tile : t.tiles)
            if (seen.insert(tile.get()).second)
                bytes += tile->size() * sizeof((*tile)[0]);
    };
    for (const Slot& s : slots_) {
        add(s.cor);
        add(s.alfa);
        add(s.flut);
        add(s.flutAlfa);
    }
    return bytes;
}
