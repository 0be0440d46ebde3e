#pragma once
// The editor's image operations on a colour plane and its alpha plane: mirroring, turning
// the floating selection with its region by whole degrees, and building a palette from
// a picture. Long operations report their progress in percent (Percentual, OnProgresso)
// after each band of rows (about 4 Mpixels, at least 64 rows) or step, as
// Round(100 / n x k), the event only when the value changes.
// The clipboard transfer of the same pairs lives in the editor's user interface
// (editor/ui/Eg_clip).

#include "editor/engine/Eg_selec.h"
#include "editor/engine/Eg_tipos.h"
#include "platform/PaletteEntry.h"
#include "platform/Raster.h"
#include "platform/RegionData.h"
#include "platform/Result.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Which plane of a colour and alpha pair an operation treats.
enum TFormatoImagem : uint8_t { fiRGB, fiAlfa };

class TEdImagem {
public:
    static constexpr const char* kMensagemSemMemoria = "There is not enough memory to rotate the selection.";

    // The selection whose gate builds the turned region.
    explicit TEdImagem(TEdSelecao& selecao) : selecao_(selecao) {}

    uint8_t Percentual = 0;
    TEventoProgresso OnProgresso;
    // The largest work plane a turn allocates, in pixels (tests lower it to see a refusal).
    int64_t MaxPixelsTrabalho = kRasterMaxPixels;
    // Every angle by sampling, whole quarter turns too (the tests and the benchmark hold
    // the quarter turns' own path against it).
    bool SoAmostragem = false;

    // In place; a plane too small to change (under 2 pixels across the flip) is left.
    void FlipHorizontal(Plane32& bmp) { FlipH(bmp); }
    void FlipHorizontal(Plane8& bmp) { FlipH(bmp); }
    void FlipVertical(Plane32& bmp) { FlipV(bmp); }
    void FlipVertical(Plane8& bmp) { FlipV(bmp); }

    // Turns the colour and alpha pair and the selection region by `graus` degrees,
    // clockwise on the screen for a positive angle, by nearest-neighbour sampling. The
    // region's box lies over the source pixels (source pixel (0, 0) at the box's top-left
    // corner); the turned region keeps the box's centre, and the destination planes take
    // the turned region's box. Pixels turned in from outside the source take the fills.
    // The sources may be the destinations. Without a region, or when the turned region
    // cannot be made or the planes cannot be allocated, nothing changes and the result says
    // why in the words the user is shown: kMensagemSemMemoria with what was missing on a
    // line of its own, or the selection's kMensagemComplexa. A whole number of quarter
    // turns gives the same pixels and region without sampling: the pixels are copied in
    // tiles into planes kept from the last turn (the source's planes when they were the
    // destinations).
    Result RotationaBitmap(int32_t graus, const Plane32& sc, Plane32& dc, const Plane8& sa, Plane8& da, Region& r,
                           uint32_t corFundo, uint8_t alfaFundo);

    // N entries from a 128 x 128 sample of the picture: its most frequent colours (with
    // usaAlfa, colour and alpha), ordered by hue, brightness and saturation (and alpha),
    // largest first; entries beyond the distinct colours are black (alpha 0 with usaAlfa,
    // else 255).
    std::vector<TEntradaCorP> MontaPalhetaPeloBitmap(const Plane32& cor, const Plane8* alfa, int32_t n,
                                                     bool usaAlfa);

private:
    template <typename T>
    void FlipH(RasterPlane<T>& bmp);
    template <typename T>
    void FlipV(RasterPlane<T>& bmp);
    Result GiraQuartos(int32_t quartos, const Plane32& sc, Plane32& dc, const Plane8& sa, Plane8& da, Region& r,
                       uint8_t alfaFundo);
    void Progresso(int64_t k, int64_t n);
    Result Falha(const std::string& texto, const std::string& motivo);

    TEdSelecao& selecao_;
    // The planes a quarter turn writes before they take the destinations' place.
    Plane32 reservaCor_;
    Plane8 reservaAlfa_;
};
