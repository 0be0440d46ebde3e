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

// The least a thread of a snapshot or a restore compares and copies (in bytes of tiles).
constexpr size_t kPieceBytes = size_t(4) << 20;

template <typename T>
size_t Grain()
{
    return std::max<size_t>(64, kPieceBytes / (size_t(TEdUndo::kTile) * size_t(TEdUndo::kTile) * sizeof(T)));
}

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

// One flag a tile of a w x h plane: the tiles the region touches.
std::vector<char> TilesUnder(const QRegion& r, int32_t w, int32_t h)
{
    const int32_t across = (w + TEdUndo::kTile - 1) / TEdUndo::kTile;
    std::vector<char> flags(TileCount(w, h), 0);
    for (const QRect& q : r & QRect(0, 0, w, h)) {
        const int32_t x0 = q.left() / TEdUndo::kTile, x1 = q.right() / TEdUndo::kTile;
        const int32_t y0 = q.top() / TEdUndo::kTile, y1 = q.bottom() / TEdUndo::kTile;
        for (int32_t ty = y0; ty <= y1; ++ty)
            std::fill(flags.begin() + ptrdiff_t(ty) * across + x0, flags.begin() + ptrdiff_t(ty) * across + x1 + 1, 1);
    }
    return flags;
}

// The flagged tiles of a w x h plane as a region (each row of tiles in runs).
QRegion RegionOfTiles(const std::vector<char>& flags, int32_t w, int32_t h)
{
    const int32_t across = (w + TEdUndo::kTile - 1) / TEdUndo::kTile;
    QRegion r;
    for (size_t i = 0; i < flags.size();) {
        if (!flags[i]) {
            ++i;
            continue;
        }
        const size_t rowEnd = (i / size_t(across) + 1) * size_t(across);
        size_t j = i;
        while (j < rowEnd && flags[j])
            ++j;
        const TileBox a = BoxOf(w, h, i), b = BoxOf(w, h, j - 1);
        r += QRect(a.x, a.y, b.x + b.w - a.x, a.h);
        i = j;
    }
    return r;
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
Result TEdUndo::Capture(const RasterPlane<T>& p, const Tiles<T>* prev, const Tiles<T>* also,
                        const std::vector<char>* olhar, Tiles<T>& t)
{
    t.w = p.Width();
    t.h = p.Height();
    const size_t n = TileCount(t.w, t.h);
    const bool share = prev && prev->w == t.w && prev->h == t.h;
    const bool shareAlso = also && also->w == t.w && also->h == t.h;
    t.tiles.resize(n);
    // Of a plane changed in a known part, the tiles elsewhere are the step before's and
    // only those in it are compared.
    std::vector<size_t> indices;
    if (share && olhar && olhar->size() == n) {
        for (size_t i = 0; i < n; ++i) {
            if ((*olhar)[i])
                indices.push_back(i);
            else
                t.tiles[i] = prev->tiles[i];
        }
    } else {
        olhar = nullptr;
    }
    const size_t count = olhar ? indices.size() : n;
    // Each piece fills its own tiles; the first failure stops the others.
    std::atomic<bool> noPlane{false}, threw{false};
    auto piece = [&](size_t begin, size_t end) {
        try {
            for (size_t k = begin; k < end && !noPlane.load(std::memory_order_relaxed); ++k) {
                const size_t i = olhar ? indices[k] : k;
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
    ForEachPiece(count, Grain<T>(), piece);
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
QRegion TEdUndo::Restore(const Tiles<T>& t, const Tiles<T>* agora, RasterPlane<T>& p, RasterPlane<T>& fresh)
{
    const size_t n = t.tiles.size();
    const bool novo = p.Width() != t.w || p.Height() != t.h;
    if (novo)
        p = std::move(fresh);  // Prepare made the plane of this size
    // The tiles to look at: every one of a plane made anew or of unknown pixels, else
    // those the step does not share with the tiles the plane holds.
    std::vector<size_t> indices;
    const bool porIdentidade = !novo && agora && agora->w == t.w && agora->h == t.h;
    if (porIdentidade) {
        for (size_t i = 0; i < n; ++i)
            if (agora->tiles[i] != t.tiles[i])
                indices.push_back(i);
    }
    const size_t count = porIdentidade ? indices.size() : n;
    std::vector<char> posto(n, 0);
    ForEachPiece(count, Grain<T>(), [&](size_t begin, size_t end) {
        for (size_t k = begin; k < end; ++k) {
            const size_t i = porIdentidade ? indices[k] : k;
            const TileBox b = BoxOf(t.w, t.h, i);
            if (!novo && SameAsPlane(*t.tiles[i], p, b))
                continue;
            CopyTileToPlane(*t.tiles[i], p, b);
            posto[i] = 1;
        }
    });
    if (novo)
        return QRegion(0, 0, t.w, t.h);
    return RegionOfTiles(posto, t.w, t.h);
}

Result TEdUndo::AdicionaImagens(unsigned mudados) { return Adiciona(mudados, nullptr); }

Result TEdUndo::AdicionaPassoDoMouse()
{
    auto seleciona = [](const std::optional<QRegion>& r) { return r && !r->isEmpty(); };
    std::optional<QRegion> area;
    if (Ligado && emDia_ && atual_ > 0 && !seleciona(slots_[size_t(atual_ - 1)].regiao) &&
        !seleciona(pega_ ? pega_() : std::nullopt))
        area = bmp_.MapeadoDesdeOPasso();
    return Adiciona(kTodos, area ? &*area : nullptr);
}

Result TEdUndo::Adiciona(unsigned mudados, const QRegion* area)
{
    if (!Ligado)
        return Result::Success();
    Result feito = Result::Success();
    try {
        // Every copy is made before the history changes.
        const Slot* prev = atual_ > 0 ? &slots_[size_t(atual_ - 1)] : nullptr;
        Slot s;
        // The drawing's tiles a known part of it touches.
        std::optional<std::vector<char>> olhar;
        if (area)
            olhar = TilesUnder(*area, bmp_.BmpDesenho.Width(), bmp_.BmpDesenho.Height());
        // A plane the step left alone keeps the newest step's tiles.
        auto capture = [&](unsigned plano, const auto& p, const auto* antes, const auto* also, auto& t) {
            const bool igual = !(mudados & plano) || (plano >= kFlutuante && (mudados & kFlutuanteDoDesenho));
            if (igual && antes && antes->w == p.Width() && antes->h == p.Height()) {
                t = *antes;
                return Result::Success();
            }
            const bool doDesenho = plano <= kAlfa && olhar && p.Width() == bmp_.BmpDesenho.Width() &&
                                   p.Height() == bmp_.BmpDesenho.Height();
            return Capture(p, antes, also, doDesenho ? &*olhar : nullptr, t);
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
            emDia_ = true;
            bmp_.EsqueceMapeado();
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
    return RestoreSlot(atual_, changed, false);
}

Result TEdUndo::RestoreSlot(int32_t n, QRegion& changed, bool deAgora)
{
    const Slot& s = slots_[size_t(n - 1)];
    const Slot* agora = deAgora && emDia_ && atual_ > 0 ? &slots_[size_t(atual_ - 1)] : nullptr;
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
    emDia_ = false;
    changed = Restore(s.cor, agora ? &agora->cor : nullptr, bmp_.BmpDesenho, cor);
    changed += Restore(s.alfa, agora ? &agora->alfa : nullptr, bmp_.BmpDesenhoAlfa, alfa);
    Restore(s.flut, agora ? &agora->flut : nullptr, bmp_.BmpFlutuante, flut);
    Restore(s.flutAlfa, agora ? &agora->flutAlfa : nullptr, bmp_.BmpFlutuanteAlfa, flutAlfa);
    if (assinala_)
        assinala_(s.regiao);
    emDia_ = true;
    bmp_.EsqueceMapeado();
    return Result::Success();
}

Result TEdUndo::PegaImagemTras(QRegion* mudou)
{
    QRegion changed;
    if (atual_ > 1) {
        if (Result r = RestoreSlot(atual_ - 1, changed, true); !r)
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
        if (Result r = RestoreSlot(atual_ + 1, changed, true); !r)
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
