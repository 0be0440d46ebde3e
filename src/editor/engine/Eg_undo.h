#pragma once
// The editor's own undo and redo: up to ten snapshots in a ring of the drawing and
// floating-selection planes (colour and alpha) and the selection region, where no
// selection and an empty one differ. The first snapshot is taken at load, so the user can
// go back nine steps.
//
// A snapshot keeps each plane as 64 x 64 tiles shared with the snapshot before it: only
// tiles whose pixels differ from the previous snapshot are copied, so ten snapshots of an
// unchanged picture cost one picture. A tile is never written once it is kept, so two
// steps that hold the same tile hold the same pixels there: undo and redo look only at
// the tiles that the step they go to does not share with the step the planes hold, and
// copy back those whose pixels differ. (Should a step back or forward have stopped half
// way, the next one looks at every tile.) A tile's pixels come from the tile arena
// (TileArena.h): pages kept and reused as the ring drops old tiles and takes new ones. A
// floating plane's tile that holds what the drawing's tile at the same place held in the
// step before (the whole picture just lifted) shares that tile.
//
// Memory that cannot be had never ends the program and never leaves a step half made. A
// step whose copies cannot be had is not kept: the history stays as it was and the planes
// and the selection go back to the newest step, so the picture is what it was before the
// command that asked for the step. A step back or forward whose planes cannot be had again
// changes nothing. Either failure says "Not enough memory for a picture of W x H".

#include "editor/engine/Eg_bmps.h"
#include "platform/Result.h"

#include <QRegion>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TEdUndo {
public:
    static constexpr int kSlots = 10;
    static constexpr int32_t kTile = 64;

    // The selection's main region: read at a push, handed back at undo and redo.
    using PegaRegiao = std::function<std::optional<QRegion>()>;
    using AssinalaRegiao = std::function<void(const std::optional<QRegion>&)>;

    TEdUndo(TGerenciaBitmaps& bmp, PegaRegiao pega, AssinalaRegiao assinala);

    // The planes of a snapshot, for a step that knows which of them it may have changed.
    // kFlutuanteDoDesenho: the floating pair holds the newest step's drawing pair (the whole
    // drawing lifted, no selection before).
    enum Plano : unsigned {
        kCor = 1,
        kAlfa = 2,
        kFlutuante = 4,
        kFlutuanteAlfa = 8,
        kTodos = 15,
        kFlutuanteDoDesenho = 16
    };
    // A snapshot of the planes and the selection. Between steps the planes hold what the
    // newest step holds (a command that fails goes back to it), so a plane left out of
    // `mudados` keeps the newest step's tiles without a look at its pixels (when its size is
    // still theirs).
    Result AdicionaImagens(unsigned mudados = kTodos);
    // The snapshot that ends a mouse step of the drawing area. While no pixel is selected,
    // in the newest step and now, the drawing changed only where the store's write-backs
    // marked since that step (TGerenciaBitmaps::MapeadoDesdeOPasso): only the drawing's
    // tiles there are looked at, the others are the newest step's. Otherwise, as
    // AdicionaImagens().
    Result AdicionaPassoDoMouse();
    // Both give the area of the drawing that changed (empty when nothing was done).
    Result PegaImagemTras(QRegion* mudou = nullptr);
    Result PegaImagemFrente(QRegion* mudou = nullptr);
    // The planes and the selection as the newest step holds them (a command that could not
    // be finished); fails when there is no step or its planes cannot be had.
    Result VoltaAoAtual();

    int32_t Atual() const { return atual_; }
    int32_t Total() const { return int32_t(slots_.size()); }
    // false: no snapshot is ever taken (a context without undo).
    bool Ligado = true;
    bool PodeDesfazer = false;
    bool PodeRefazer = false;
    // Fired after every change of the two flags (the Undo and Redo menu items follow it).
    std::function<void(bool podeDesfazer, bool podeRefazer)> EstadoMudou;

    // Bytes held by the snapshots' tiles, each shared tile counted once.
    size_t BytesGuardados() const;

private:
    // A tile is a plane of its own, so that its memory is asked for as a plane's is.
    template <typename T>
    struct Tiles {
        int32_t w = 0, h = 0;
        std::vector<std::shared_ptr<const RasterPlane<T>>> tiles;
    };
    struct Slot {
        Tiles<uint32_t> cor, flut;
        Tiles<uint8_t> alfa, flutAlfa;
        std::optional<QRegion> regiao;
    };

    // `also`: tiles of another plane of the step before whose pixels p's tiles may hold.
    // `olhar`: when given (one flag a tile), only the flagged tiles may differ from prev's.
    template <typename T>
    static Result Capture(const RasterPlane<T>& p, const Tiles<T>* prev, const Tiles<T>* also,
                          const std::vector<char>* olhar, Tiles<T>& t);
    // A plane of the tiles' size when p has another, had before anything changes.
    template <typename T>
    static Result Prepare(const Tiles<T>& t, const RasterPlane<T>& p, RasterPlane<T>& fresh);
    // `agora`: the tiles p is known to hold (null: every tile is looked at).
    template <typename T>
    static QRegion Restore(const Tiles<T>& t, const Tiles<T>* agora, RasterPlane<T>& p, RasterPlane<T>& fresh);
    // `area`: when given, the part of the drawing outside it holds the newest step's pixels.
    Result Adiciona(unsigned mudados, const QRegion* area);
    // Puts slot `n` (1-based) back into the planes and the selection; nothing changes when
    // a plane it needs cannot be had. `deAgora`: the planes hold the newest step, whose
    // tiles tell those that need no look.
    Result RestoreSlot(int32_t n, QRegion& changed, bool deAgora);
    void Flags();

    TGerenciaBitmaps& bmp_;
    PegaRegiao pega_;
    AssinalaRegiao assinala_;
    std::deque<Slot> slots_;
    int32_t atual_ = 0;  // 1-based; 0 before the first snapshot
    // The planes hold the newest step's pixels: true once a step was kept or put back
    // whole, false while a restore is under way (and after one that could not finish).
    bool emDia_ = false;
};
