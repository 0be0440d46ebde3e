// A template file of any bytes loaded on an editor engine that holds a picture, as the
// editor's Load Template does: a refused file leaves the engine as it was (drawing,
// floating pixels, selection, undo) and gives the message for its code; an accepted one
// floats over the drawing where the drawing reaches it, the stretch source is its copy,
// its pixels show where the selection lies, and undo and redo take it away and bring it
// back exactly, the drawing untouched throughout.
//
// The first byte steers: bit 0 puts a signature first (bit 1 picks the version), so that
// most inputs get past it; bit 2 picks a drawing of two textures side by side.
#include "FuzzEngine.h"
#include "FuzzFolder.h"
#include "editor/engine/Eg_templ.h"
#include "platform/Memory.h"
#include "textures/Eg_comv.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

fuzz::Folder& Files()
{
    static fuzz::Folder f("template");
    return f;
}

const TPaletaTemplate& Palette()
{
    static const TPaletaTemplate p = [] {
        const TEdComVersao comv;
        return PaletaTemplate(comv.WindowsPalette);
    }();
    return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    std::string bytes;
    if (data[0] & 1)
        bytes = (data[0] & 2) ? "100LVTTEMPLATE " : "200LVTTEMPLATE ";
    bytes.append(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::filesystem::path file = Files() / "t.lvt";
    fuzz::WriteFile(file, bytes);

    fuzz::EngineOnPicture p(16, 12, (data[0] & 4) ? 2 : 1);
    EditorEngine& e = p.e;
    TGerenciaBitmaps& b = e.EdBmp;
    const Plane32 drawing = b.BmpDesenho;
    const Plane8 drawingAlpha = b.BmpDesenhoAlfa;
    const Plane32 floating = b.BmpFlutuante;
    const Plane8 floatingAlpha = b.BmpFlutuanteAlfa;
    const int32_t steps = e.EdUndo.Total();

    std::string message = "x";
    const int32_t code = CarregaTemplate(e, file, Palette(), message);
    FUZZ_CHECK(b.BmpDesenho == drawing && b.BmpDesenhoAlfa == drawingAlpha);
    if (code != 0) {
        FUZZ_CHECK(message.rfind("Error loading template: ", 0) == 0 || IsNotEnoughMemory(message));
        FUZZ_CHECK(b.BmpFlutuante == floating && b.BmpFlutuanteAlfa == floatingAlpha);
        FUZZ_CHECK(!e.EdSelecao.RetornaRegiao() && e.EdUndo.Total() == steps);
        return 0;
    }
    FUZZ_CHECK(message.empty());
    const Region& region = e.EdSelecao.RetornaRegiao();
    FUZZ_CHECK(region && !region->isEmpty());
    const QRegion loaded = *region;
    const TRect box = e.EdSelecao.RetanguloSelecionado();
    FUZZ_CHECK(box.Left < b.LarguraTotal && box.Top < b.AlturaTotal);
    FUZZ_CHECK(box.Right - box.Left <= b.BmpFlutuante.Width() && box.Bottom - box.Top <= b.BmpFlutuante.Height());
    FUZZ_CHECK(b.BmpFlutuanteAlfa.Width() == b.BmpFlutuante.Width() &&
          b.BmpFlutuanteAlfa.Height() == b.BmpFlutuante.Height());
    FUZZ_CHECK(b.BmpEsticar == b.BmpFlutuante && b.BmpEsticarAlfa == b.BmpFlutuanteAlfa);
    FUZZ_CHECK(e.EdUndo.Total() == steps + 1);

    // Shown as the drawing area composes it: each of the region's rectangles from the
    // floating pixels at the region's box.
    Plane32 shown = b.BmpImagem;
    for (const QRect& r : loaded) {
        const RasterRect from{r.left() - box.Left, r.top() - box.Top, r.right() + 1 - box.Left,
                              r.bottom() + 1 - box.Top};
        CopyRect(b.BmpFlutuante, from, shown, r.left(), r.top());
    }
    int checked = 0;
    for (const QRect& r : loaded) {
        for (int y = r.top(); y <= r.bottom() && checked < 4096; ++y)
            for (int x = r.left(); x <= r.right() && checked < 4096; ++x, ++checked)
                if (x >= 0 && y >= 0 && x < shown.Width() && y < shown.Height())
                    FUZZ_CHECK(shown.Get(x, y) == b.BmpFlutuante.Get(x - box.Left, y - box.Top));
    }

    // Undo takes it away, redo brings it back.
    const Plane32 loadedPixels = b.BmpFlutuante;
    const Plane8 loadedAlpha = b.BmpFlutuanteAlfa;
    (void)e.EdUndo.PegaImagemTras();
    FUZZ_CHECK(!e.EdSelecao.RetornaRegiao() && b.BmpFlutuante == floating && b.BmpFlutuanteAlfa == floatingAlpha);
    FUZZ_CHECK(b.BmpDesenho == drawing && b.BmpDesenhoAlfa == drawingAlpha);
    (void)e.EdUndo.PegaImagemFrente();
    FUZZ_CHECK(e.EdSelecao.RetornaRegiao() && *e.EdSelecao.RetornaRegiao() == loaded);
    FUZZ_CHECK(b.BmpFlutuante == loadedPixels && b.BmpFlutuanteAlfa == loadedAlpha);
    FUZZ_CHECK(b.BmpDesenho == drawing && b.BmpDesenhoAlfa == drawingAlpha);
    return 0;
}
