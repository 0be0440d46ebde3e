#include "editor/engine/Eg_undo.h"

#include "platform/Memory.h"
#include "platform/Processors.h"
#include "platform/TileArena.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <string>
#include <unordered_set>

namespace {

// The least a thread of a snapshot compares and copies (in bytes of tiles).
constexpr size_t kPieceBytes = size_t(4) << 20;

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
void CopyTileToPlane(const RasterPlane<T>& tile, RasterPlane<T>& p, TileBox b)
{
    for (int32_t r = 0; r < b.h; ++r)
        std::memcpy(p.Row(b.y + r) + b.x, tile.Row(r), size_t(b.w) * sizeof(T));
}

template <typename T>
bool SameAsPlane(const RasterPlane<T>& tile, const RasterPlane<T>& p, TileBox b)
{
    for (int32_t r = 0; r < b.h; ++r)
        if (std::memcmp(tile.Row(r), p.Row(b.y + r) + b.x, size_t(b.w) * sizeof(T)))
            return false;
    return true;
}

// What the user is told: the same words as for any picture whose memory cannot be had.
Result NoMemoryFor(int32_t w, int32_t h)
{
    return Result::Failure(std::string(kNotEnoughMemory) + " for a picture of " + std::to_string(w) + " x " +
                           std::to_string(h));
}

}  // namespace

TEdUndo::TEdUndo(TGerenciaBitmaps& bmp, PegaRegiao pega, AssinalaRegiao assinala)
    : bmp_(bmp), pega_(std::move(pega)), assinala_(std::move(assinala))
{
}

template <typename T>
Result TEdUndo::Capture(const RasterPlane<T>& p, const Tiles<T>* prev, const Tiles<T>* also, Tiles<T>& t)
{
    t.w = p.Width();
    t.h = p.Height();
    const size_t n = TileCount(t.w, t.h);
    const bool share = prev && prev->w == t.w && prev->h == t.h;
    const bool shareAlso = also && also->w == t.w && also->h == t.h;
    t.tiles.resize(n);
    // Each piece fills its own tiles; the first failure stops the others.
    std::atomic<bool> noPlane{false}, threw{false};
    auto piece = [&](size_t begin, size_t end) {
        try {
            for (size_t i = begin; i < end && !noPlane.load(std::memory_order_relaxed); ++i) {
                const TileBox b = BoxOf(t.w, t.h, i);
                if (share && SameAsPlane(*prev->tiles[i], p, b)) {
                    t.tiles[i] = prev->tiles[i];
                    continue;
                }
                if (shareAlso && SameAsPlane(*also->tiles[i], p, b)) {
                    t.tiles[i] = also->tiles[i];
                    continue;
                }
                auto tile = std::make_shared<RasterPlane<T>>();
                // The pixels from the tile arena, the plane object itself from the ordinary heap.
                const TileArenaScope fromArena;
                if (!tile->Reshape(b.w, b.h)) {
                    noPlane = true;
                    return;
                }
                for (int32_t r = 0; r < b.h; ++r)
                    std::memcpy(tile->Row(r), p.Row(b.y + r) + b.x, size_t(b.w) * sizeof(T));
                t.tiles[i] = std::move(tile);
            }
        } catch (const std::bad_alloc&) {
            threw = true;
            noPlane = true;
        }
    };
    // A large plane's tiles are compared and copied on every processor the program may
    // use: the copies of a picture met for the first time cost the faults of fresh memory
    // more than the copying, and those are taken in parallel.
    const size_t grain = std::max<size_t>(64, kPieceBytes / (size_t(kTile) * size_t(kTile) * sizeof(T)));
    ForEachPiece(n, grain, piece);
    if (threw)
        throw std::bad_alloc();
    if (noPlane)
        return NoMemoryFor(t.w, t.h);
    return Result::Success();
}

template <typename T>
Result TEdUndo::Prepare(const Tiles<T>& t, const RasterPlane<T>& p, RasterPlane<T>& fresh)
{
    if (p.Width() == t.w && p.Height() == t.h)
        return Result::Success();
    if (!fresh.Create(t.w, t.h))
        return NoMemoryFor(t.w, t.h);
    fresh.State = p.State;
    return Result::Success();
}

template <typename T>
QRegion TEdUndo::Restore(const Tiles<T>& t, RasterPlane<T>& p, RasterPlane<T>& fresh)
{
    QRegion changed;
    if (p.Width() != t.w || p.Height() != t.h) {
        // Prepare made the plane of this size.
        p = std::move(fresh);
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

Result TEdUndo::AdicionaImagens(unsigned mudados)
{
    if (!Ligado)
        return Result::Success();
    Result feito = Result::Success();
    try {
        // Every copy is made before the history changes.
        const Slot* prev = atual_ > 0 ? &slots_[size_t(atual_ - 1)] : nullptr;
        Slot s;
        // A plane the step left alone keeps the newest step's tiles.
        auto capture = [&](unsigned plano, const auto& p, const auto* antes, const auto* also, auto& t) {
            const bool igual = !(mudados & plano) || (plano >= kFlutuante && (mudados & kFlutuanteDoDesenho));
            if (igual && antes && antes->w == p.Width() && antes->h == p.Height()) {
                t = *antes;
                return Result::Success();
            }
            return Capture(p, antes, also, t);
        };
        const Tiles<uint32_t>* semCor = nullptr;
        const Tiles<uint8_t>* semAlfa = nullptr;
        feito = capture(kCor, bmp_.BmpDesenho, prev ? &prev->cor : nullptr, semCor, s.cor);
        if (feito)
            feito = capture(kAlfa, bmp_.BmpDesenhoAlfa, prev ? &prev->alfa : nullptr, semAlfa, s.alfa);
        // The floating pixels of a selection just lifted are the drawing's of the step before.
        const bool doDesenho = (mudados & kFlutuanteDoDesenho) && prev;
        if (feito)
            feito = capture(kFlutuante, bmp_.BmpFlutuante, doDesenho ? &prev->cor : prev ? &prev->flut : nullptr,
                            prev ? &prev->cor : nullptr, s.flut);
        if (feito)
            feito = capture(kFlutuanteAlfa, bmp_.BmpFlutuanteAlfa,
                            doDesenho ? &prev->alfa : prev ? &prev->flutAlfa : nullptr, prev ? &prev->alfa : nullptr,
                            s.flutAlfa);
        if (feito) {
            s.regiao = pega_ ? pega_() : std::nullopt;
            slots_.push_back(std::move(s));
            // Whatever could be redone is gone; the oldest snapshot drops out of a full ring.
            slots_.erase(slots_.begin() + atual_, slots_.end() - 1);
            if (slots_.size() > size_t(kSlots))
                slots_.pop_front();
            atual_ = int32_t(slots_.size());
            Flags();
            return Result::Success();
        }
    } catch (const std::bad_alloc&) {
        feito = NoMemoryFor(bmp_.BmpDesenho.Width(), bmp_.BmpDesenho.Height());
    }
    // Not kept: the picture and the selection go back to the newest step (when even that
    // cannot be had, they stay as the command left them).
    (void)VoltaAoAtual();
    return feito;
}

Result TEdUndo::VoltaAoAtual()
{
    if (atual_ <= 0)
        return Result::Failure("there is no step to go back to");
    QRegion changed;
    return RestoreSlot(atual_, changed);
}

Result TEdUndo::RestoreSlot(int32_t n, QRegion& changed)
{
    const Slot& s = slots_[size_t(n - 1)];
    Plane32 cor, flut;
    Plane8 alfa, flutAlfa;
    Result r = Prepare(s.cor, bmp_.BmpDesenho, cor);
    if (r)
        r = Prepare(s.alfa, bmp_.BmpDesenhoAlfa, alfa);
    if (r)
        r = Prepare(s.flut, bmp_.BmpFlutuante, flut);
    if (r)
        r = Prepare(s.flutAlfa, bmp_.BmpFlutuanteAlfa, flutAlfa);
    if (!r)
        return r;
    changed = Restore(s.cor, bmp_.BmpDesenho, cor);
    changed += Restore(s.alfa, bmp_.BmpDesenhoAlfa, alfa);
    Restore(s.flut, bmp_.BmpFlutuante, flut);
    Restore(s.flutAlfa, bmp_.BmpFlutuanteAlfa, flutAlfa);
    if (assinala_)
        assinala_(s.regiao);
    return Result::Success();
}

Result TEdUndo::PegaImagemTras(QRegion* mudou)
{
    QRegion changed;
    if (atual_ > 1) {
        if (Result r = RestoreSlot(atual_ - 1, changed); !r)
            return r;
        --atual_;
        Flags();
    }
    if (mudou)
        *mudou = changed;
    return Result::Success();
}

Result TEdUndo::PegaImagemFrente(QRegion* mudou)
{
    QRegion changed;
    if (atual_ < Total()) {
        if (Result r = RestoreSlot(atual_ + 1, changed); !r)
            return r;
        ++atual_;
        Flags();
    }
    if (mudou)
        *mudou = changed;
    return Result::Success();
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
                bytes += tile->ByteCount();
    };
    for (const Slot& s : slots_) {
        add(s.cor);
        add(s.alfa);
        add(s.flut);
        add(s.flutAlfa);
    }
    return bytes;
}
