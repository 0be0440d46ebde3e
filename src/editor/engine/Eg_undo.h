#pragma once
// The editor's own undo and redo: up to ten snapshots in a ring of the drawing and
// floating-selection planes (colour and alpha) and the selection region, where no
// selection and an empty one differ. The first snapshot is taken at load, so the user can
// go back nine steps.
//
// A snapshot keeps each plane as 64 x 64 tiles shared with the snapshot before it: only
// tiles whose pixels differ from the previous snapshot are copied, so ten snapshots of an
// unchanged picture cost one picture. Undo and redo copy back only the tiles that differ
// from what the planes hold.

#include "editor/engine/Eg_bmps.h"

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

    void AdicionaImagens();
    // Both return the area of the drawing that changed (empty when nothing was done).
    QRegion PegaImagemTras();
    QRegion PegaImagemFrente();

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
    template <typename T>
    struct Tiles {
        int32_t w = 0, h = 0;
        std::vector<std::shared_ptr<const std::vector<T>>> tiles;
    };
    struct Slot {
        Tiles<uint32_t> cor, flut;
        Tiles<uint8_t> alfa, flutAlfa;
        std::optional<QRegion> regiao;
    };

    template <typename T>
    static Tiles<T> Capture(const RasterPlane<T>& p, const Tiles<T>* prev);
    template <typename T>
    static QRegion Restore(const Tiles<T>& t, RasterPlane<T>& p);
    QRegion RestoreSlot();
    void Flags();

    TGerenciaBitmaps& bmp_;
    PegaRegiao pega_;
    AssinalaRegiao assinala_;
    std::deque<Slot> slots_;
    int32_t atual_ = 0;  // 1-based; 0 before the first snapshot
};
