#pragma once
// The floating pixels of a selection, free of widgets: lifting the selected pixels out of the
// drawing, moving them, stretching them by a handle, flipping and turning them, stamping the
// paint put on them into the drawing, and dropping them (set down or discarded). The count and
// the box are the engine's selection's; what the mover keeps is whether that selection is the
// one whose pixels float (the drawing area takes it at the points where a selection is made,
// put back or dropped; a region waiting to be combined with a new one is not taken), the
// stretch direction and the box a stretch started from, and whether the stretch source still
// matches the floating pixels.
//
// Every operation that asks for memory asks for all of it before it changes anything, so a
// failure leaves the planes and the selection as they were and comes back as a Result whose
// reason starts with "Not enough memory". Operations that change pixels give the part of the
// drawing to compose and write back; the drawing area translates the mouse into these calls
// and repaints what they return.

#include "editor/engine/EditorEngine.h"
#include "editor/engine/Eg_penas.h"
#include "platform/Raster.h"

#include <functional>
#include <optional>

class SelectionMover {
public:
    // The engine of this editing run (null when none). What was taken stays until the area
    // takes the selection again or forgets it (IniciaVariaveis at the start of a run).
    void FixaMotor(EditorEngine* motor);

    // The taken selection's count and bounding box in drawing coordinates, read from the
    // engine's selection (0 and an empty box while none is taken).
    int32_t Quantidade() const;
    TRect Retangulo() const;
    bool Existe() const { return Quantidade() > 0; }
    // The engine's selection becomes the taken one (an empty region is dropped: it selects
    // nothing); the outline runs exactly while a selection exists.
    void Toma();
    // No selection is taken any more; the engine's selection is left alone.
    void Esquece();

    // The drawing has an alpha picture of its own size.
    bool TemAlfa() const;

    // The floating pixels changed by anything but a stretch: the next stretch starts from
    // them as they are now.
    void FlutuanteMudou() { esticarVelho_ = true; }
    // The stretch source is a copy of the floating pixels as they are (a template load).
    void EsticarEmDia() { esticarVelho_ = false; }
    bool EsticarVelho() const { return esticarVelho_; }
    // A painting tool changed the floating pixels since they were lifted or last set down.
    void Pintou() { pintou_ = true; }
    void EsquecePintura() { pintou_ = false; }
    bool PintouFlutuante() const { return pintou_; }

    // The handle a stretch drags (teCentroCentro: none, the stretch does nothing).
    TEsticar TipoEsticar = teCentroCentro;

    // The stretch source copied from the floating pair now when the handles of sub-tool 2
    // show, else left to the first stretch. A copy that cannot be had leaves it to then too.
    Result CopiaParaEsticar();

    // Lifts the pixels under the selection's box into the floating pair (both planes had
    // before anything changes) and takes the stretch source; unless they also stay in the
    // drawing (`tornarFlutuante`), the selected part of the drawing is painted with the
    // background in the edited channels. On failure nothing but the count and box changed.
    Result Levanta(TCanaisPintura canais, bool tornarFlutuante);
    // The same for a turn that follows at once (the rotate panel's Apply with nothing
    // selected): with the whole drawing selected, nothing is copied. Where the drawing is
    // painted with the background, its pixels move to the floating plane and it takes the
    // floating plane's memory, painted whole; elsewhere the floating plane only takes the
    // size, and the turn reads the drawing. The stretch source is left to be taken again.
    Result LevantaParaGirar(TCanaisPintura canais, bool tornarFlutuante);

    // Drops the selection: `assenta` copies the composed image (which shows the floating
    // pixels over the drawing) onto the drawing in the edited channels; `esvazia` empties the
    // floating and stretch pairs. The handles hide and the selection tools' sub-tool is 1.
    void Retira(bool assenta, bool esvazia, TCanaisPintura canais);

    // The floating pixels under the selection region into a colour and alpha pair of the
    // drawing's size, in the edited channels.
    void CopiaFlutuantePara(Plane32& cor, Plane8& alfa, TCanaisPintura canais) const;
    // Before the floating pixels move or stretch: what was painted on them since they were
    // lifted also goes into the drawing under them (with Make Float only, where the lifted
    // pixels stay in the drawing too).
    void AssentaPintura(TCanaisPintura canais, bool tornarFlutuante);

    // Moving: the outline stops and the handles hide at the start; each step moves the
    // region by the pointer's travel and gives the union of the old and new box; the end
    // shows the outline (and the handles that showed) again.
    void IniciaMover(TCanaisPintura canais, bool tornarFlutuante);
    TRect Move(TPoint de, TPoint para);
    void FinalizaMover();

    // Stretching by the handle TipoEsticar from the box the selection had at the start: the
    // start takes the stretch source when it no longer matches (a failure: no handle, this
    // stretch does nothing, the next one tries again); each step resizes the box by the
    // pointer's travel from the press (never turning it over) and scales the source into new
    // floating planes, giving the union of the old and new box, or nothing when the step
    // changed nothing; the end tells whether the stretch changed anything (an undo step is
    // due).
    Result IniciaEsticar(TCanaisPintura canais, bool tornarFlutuante);
    struct Passo {
        Result resultado = Result::Success();
        std::optional<TRect> mudou;
    };
    Passo Estica(TPoint inicial, TPoint final);
    bool FinalizaEsticar();

    // Mirrors the floating pixels (in the edited channels) and the region inside its box;
    // `antes` is told before each plane's mirror with the share done so far (0, 100, ...).
    TRect Espelha(bool horizontal, bool vertical, TCanaisPintura canais, const std::function<void(int32_t)>& antes);
    // Turns the floating pixels and the region clockwise by `graus` (the quarter turns
    // exactly); gives the union of the old and new box. A turn that cannot be made leaves
    // them as they were and fails with its reason.
    Result Gira(int32_t graus, TRect& mudou);

    // The clipboard's picture into the floating pair: an empty pair takes the picture's size,
    // a selection keeps its own, filled from its top-left corner. The alpha comes from
    // `alfa` when `temAlfa`, else the pair is opaque; a drawing without an alpha picture
    // floats colour only. The planes that must be had come first.
    Result Cola(const Plane32& cor, const Plane8& alfa, bool temAlfa);

private:
    EditorEngine* motor_ = nullptr;
    // The engine's selection is the taken one.
    bool tomada_ = false;
    TRect inicioEsticar_{};
    bool esticarVelho_ = false;
    bool pintou_ = false;
    // After LevantaParaGirar: the floating plane holds the drawing's pixels in name only,
    // until the turn (or Toma, which any step back or forward calls).
    bool corNoDesenho_ = false, alfaNoDesenho_ = false;
};
