#pragma once
// The bitmap store: the edited textures (1 to 10, all of one size) side by side in one
// colour plane and one alpha plane, the composed image that is shown and written back,
// the floating-selection and stretch-source pairs, the copies taken at load and at each
// save, and the current colours and pens. Textures are read from and written back to the
// owner's surfaces through the lock, unlock and change events.
//
// Colour planes hold pixel values (blue in the low byte, fourth byte 0); alpha lives in the
// alpha planes only. Texture i occupies columns i x width to (i + 1) x width - 1. There is
// no row limit: ten 2048-pixel textures make rows of 20480 pixels.

#include "editor/engine/Eg_mapa.h"
#include "editor/engine/Eg_tipos.h"
#include "platform/Raster.h"
#include "platform/Result.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Texture N was written back inside Area (its own coordinates, right and bottom exclusive);
// a write-back of several apart pieces tells each.
using TEventoAreaEscrita = std::function<void(uint8_t N, TRect Area)>;

class TGerenciaBitmaps {
public:
    explicit TGerenciaBitmaps(TEdMapa& mapa);

    // The owner's events.
    TEventoTravaSuperficie TravaSuperfice;
    TEventoDestravaSuperficie DestravaSuperficie;
    TEventoAlteraSuperficie AlteraSuperficie;
    TEventoAreaEscrita AreaEscrita;
    // The write-back step a redisplay fires.
    TEventoTransfereImagem TransfereImagem;
    // false binds TransfereImagem to TransfereSuperficies.
    void AssinalaEventoTransferencia(bool nenhum);
    // A write-back found texture `indice` (its place in the group) locked away: its
    // surface keeps its pixels and its 3D view stops following. Heard once until a
    // write-back to it succeeds again.
    std::function<void(int indice)> OnFalhaEscrita;

    Plane32 BmpImagem, BmpEsticar, BmpDesenho, BmpFlutuante, BmpSalvo;
    Plane8 BmpImagemAlfa, BmpEsticarAlfa, BmpDesenhoAlfa, BmpFlutuanteAlfa, BmpSalvoAlfa;

    void FixaTamanho(TPoint tamanho);
    void FixaApNomes(const TNomesTextura* nomes);
    void FixaApIndices(const TIndicesTextura* indices);
    void FixaPosVisual(TVisualizacao v) { PosVisual = v; }

    // Reads every texture. A texture whose lock gives no address fails the whole load:
    // the store is left empty rather than opening on blank pixels; every lock is unlocked.
    Result CarregaSuperficies();
    // Writes the change map's rectangles of the composed image back. A texture whose lock
    // gives no address is neither read nor written; its unlock still fires and the result
    // names it.
    Result TransfereSuperficies();
    // The part of the drawing that the change map marked at every write-back since the
    // undo ring last kept or put back the planes, with what it marks now: a mouse step
    // maps and writes back everything it paints, so its changes lie inside. Nothing when
    // redisplays do not write back through TransfereSuperficies (then no part is known).
    std::optional<QRegion> MapeadoDesdeOPasso() const;
    // The undo ring kept or put back the planes: the mapped part starts again empty.
    void EsqueceMapeado() { mapeado_ = QRegion(); }
    void SalvaBitmaps();
    // The same for the one texture whose index (its texture slot) is `indice`: its
    // change detection starts again from its pixels; the others keep theirs.
    void SalvaBitmap(int32_t indice);
    // A picture that belongs to no texture (the Load Image window's): the drawing, the
    // composed image and the saved copy become copies of it, their alpha planes copies of
    // `alfa` when one of the picture's size is given (else empty); the floating and
    // stretch pairs are left empty.
    void CarregaBitmap(const Plane32& imagem, const Plane8* alfa = nullptr);
    void VerificaTexturasAlteradas(TEstadosTextura& estados) const;
    // Destino becomes a copy of origem: its size, pixels, pen and brush. A copy whose memory
    // cannot be had leaves destino as it was.
    static Result CopiaBitmap(const Plane32& origem, Plane32& destino);
    static Result CopiaBitmap(const Plane8& origem, Plane8& destino);

    void FixaCorFrente(uint32_t c);
    void FixaCorFrenteA(uint32_t c);
    void FixaCorFundo(uint32_t c);
    void FixaCorFundoA(uint32_t c);
    void FixaTrocarCores(bool b);
    void FixaDesenhando(bool b);
    void FixaModoEdicao(PenMode m);
    PenMode PegaModoEdicao() const { return BmpDesenho.State.Mode; }

    // Blue, green, red of the colour plane and the alpha byte (from the low byte up); 0
    // outside the drawing's bounds, and outside the asked pair's own size.
    uint32_t CorDoPixel(TTipoBitmap tipo, int32_t x, int32_t y) const;

    bool TrocarCores = false;
    bool Desenhando = false;
    uint32_t CorFrente = 0, CorFundo = 0;    // Windows colour values: red in the low byte
    uint32_t CorFrenteA = 0, CorFundoA = 0;  // alpha as the grey (a, a, a)
    uint8_t NumTexturas = 0;
    bool SemTransferencia = false;
    TVisualizacao PosVisual = tvNulo;
    int32_t LarguraTextura = 0, AlturaTextura = 0;
    int32_t LarguraTotal = 0, AlturaTotal = 0;
    std::string Legenda;
    TNomesTextura Nomes{};
    TIndicesTextura Indices{};

private:
    // TransfereImagem as AssinalaEventoTransferencia(false) binds it.
    struct Transferencia {
        TGerenciaBitmaps* b;
        void operator()() const { (void)b->TransfereSuperficies(); }
    };
    void AplicaCores();
    TEdMapa& mapa_;
    QRegion mapeado_;
    bool temNomes_ = false, temIndices_ = false;
    std::array<bool, kMaxEditTextures> falhaAvisada_{};
};
