#pragma once
// The paint editor's tool state: the current tool, the sub-tool and width of every tool
// group, the text tool's font settings and the two custom brush patterns. The drawing
// area reads the current tool, sub-tool and width for every mouse step; the editor
// window shows them on its tool bars and option panels (it listens through the hooks
// below) and copies the records from and back to the editor's settings.
//
// The selection tools share the sub-tools 1 (plain), 2 (stretch handles) and 3 (rotate),
// stored as the tool values of the same number (tfSelec, tfSelecR, tfSelecG).

#include "editor/engine/Eg_tipos.h"
#include "platform/Raster.h"

#include "platform/Result.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

// The records, one per tool group.
enum TRegistroFerramenta {
    krSelec, krSelecPoly, krVarinha, krLine, krPencil, krBrush, krSpray, krEraser, krGrad, krEllipse, krRect,
    krRound, krFill, kRegistroCount,
};

class TEdFerramentas {
public:
    TEdFerramentas();

    TFerramenta Tipo = tfNulo;
    std::array<TInfoFerramenta, kRegistroCount> Registros{};
    TInfoFerramentaTexto Texto;
    // The width and sub-tool of the current tool as last set (the pen width of the
    // painting steps).
    int32_t LarguraAtual = 0;
    TFerramenta SubTipoAtual = tfNulo;

    // The two brush patterns (32 x 32; 0 paints, 255 does not) and their copies as loaded.
    Plane8 BmpBrush01, BmpBrush02, BmpBrush01Salvo, BmpBrush02Salvo;
    std::string ArquivoBrush01, ArquivoBrush02;

    // The record of a tool group, -1 for a tool without one (none, zoom, eyedropper, text).
    static int RegistroDe(TFerramenta t);
    static bool Selecao(TFerramenta t) { return t == tfSelec || t == tfSelecPoly || t == tfSelecVarinha; }
    // The magic wand's and the fill's width is a colour tolerance of 0 to 255.
    static bool Tolerancia(TFerramenta t) { return t == tfSelecVarinha || t == tfFill; }

    // The editor's settings: the 11 stored records and the text record in; tolerances
    // held to 0 to 255. The two selection records are not stored.
    void CarregaConfig(const TEditorConfig& c);
    void SalvaConfig(TEditorConfig& c) const;

    // Makes t the current tool (nothing when it already is): width and sub-tool from its
    // record, then FerramentaMudou.
    void FixaTipo(TFerramenta t);
    // Widths: 0 to 255 for the wand and the fill, 1 to 32 for every other tool; any other
    // value is ignored (false). For the text tool the width is the font size.
    bool FixaLargura(int32_t v);
    // The sub-tool of the current tool's record.
    void FixaSubTipo(TFerramenta s);
    // The sub-tool of the three selection records.
    void FixaSubTipoSelec(int32_t n);
    // The current tool's width (for the text tool its font size); 0 without a record.
    int32_t PegaLargura() const;
    // The current tool's sub-tool; 0 without a record. A selection record holding
    // anything but 1 to 3 (the wand's stored default) reads as 1.
    TFerramenta PegaSubTipo() const;
    // The pattern the brush stamps with: that of the brush record's sub-tool, or none.
    const Plane8* PegaBrush() const;

    // The brush files BRUSH01.BMP and BRUSH02.BMP of a folder (the program's; a name in
    // other letter case is taken when that is all there is). A 32 x 32 picture gives its
    // pure white and pure black pixels to the pattern; a missing file, a picture of
    // another size or one that cannot be read leaves the pattern as it is. The copies
    // taken here tell SalvaBrushes what changed.
    void CarregaBrushes(const std::filesystem::path& pasta);
    // Writes each pattern that changed since CarregaBrushes, or whose file is missing, as
    // an 8-bit grey BMP (through a temporary file). A failure names the file and why; the
    // other pattern is still written.
    Result SalvaBrushes();

    // Heard after FixaTipo changed the tool (the window presses its button, loads the
    // spins, adjusts its bars and help page).
    std::function<void()> FerramentaMudou;

private:
    int32_t& LarguraDe(TFerramenta t);
};
