#pragma once
// The drawing area's dispatch rules, free of widgets: which cursor the pointer shows and
// which press, move and release steps the next press runs (from the tool, its sub-tool,
// the selection and the zone of the selection under the pointer), how a move updates the
// two points around its step, and the Shift rule. The drawing area asks these on every
// pointer move and carries out the answer.
//
// Cursor numbers: 1 cross, 2 pencil, 3 eyedropper, 4 arrow, 5 arrow plus, 6 arrow minus,
// 7 arrow intersect, 8 bucket, 9 spray, 10 open hand, 11 to 14 the four stretch
// directions (\ | / -), 15 rotate, 20 zoom, 21 closed hand, 22 text, 23 no tool chosen
// (nothing paints: the pointer says so).

#include "editor/engine/Eg_tipos.h"
#include "platform/Numbers.h"

#include <cstdint>
#include <functional>

// The three steps a press installs, by the tool that owns them.
enum class TPassos : uint8_t {
    Nenhum,             // no step at all
    Selecionar,         // rectangle selection
    SelecionarPoly,     // polygon selection
    SelecionarVarinha,  // magic wand
    Arrastar,           // moving the selection
    Esticar,            // stretching it by a handle
    SelecionarZoom,     // zoom band and click
    Desenhar,           // line and shapes
    DesenharLapis,      // pencil, brush, spray
    Apagar,             // eraser
    Preenchimento,      // fill
    Gradiente,          // gradient
    PescarCor,          // eyedropper
    Texto,              // text: a press step only
};

// The cursor shown and the steps installed.
struct TDespacho {
    int32_t Cursor = 1;
    TPassos Passos = TPassos::Nenhum;
    // A handle under the pointer: the direction a stretch drags (else unchanged).
    bool MudaEsticar = false;
    TEsticar Esticar = teCentroCentro;
};

// How a move with a button held updates PontoInicial and PontoFinal around its step.
enum class TOrdemMovimento : uint8_t {
    Traco,   // pencil and eraser: the start advances to the last point, then the step
    Arrasto, // moving: the same, without the floating coordinates
    Banda,   // rectangle, eyedropper, gradient: the end moves, then the step
    Figura,  // shapes: the step removes the old figure, the end moves, the step draws anew
    Depois,  // everything else: the step sees the last move's point, then the end moves
};

struct TEstadoPassos {
    bool DesenhandoLapis = false, Apagando = false, ArrastandoSelecao = false, SelecionandoRetangulo = false,
         PescandoCor = false, DesenhandoGradiente = false, DesenhandoFigura = false;
};

constexpr int32_t kCursorSemFerramenta = 23;

class TEdFerramentas;

namespace AreaDispatch {

bool FerramentaDeSelecao(TFerramenta f);
// The selection tools' sub-tool (1 plain, 2 stretch handles, 3 rotate) whichever tool is
// current: another tool leaves the rectangle selection's record as it was.
int32_t SubTipoSelec(const TEdFerramentas& f);
// The cursor of a tool before the selection's mode and zone are looked at.
int32_t CursorDaFerramenta(TFerramenta f);
// The cursor and steps for the tool with its sub-tool (1 to 3 for the selection tools),
// whether a selection exists, its combine mode, and the zone under the pointer (0 outside,
// 10 inside, 11 to 18 the handles clockwise from the top-left), which is asked only when
// the rules need it.
TDespacho Despacha(TFerramenta f, int32_t subTipo, bool comSelecao, TSelecao modo, const std::function<int32_t()>& zona);
TOrdemMovimento Ordem(const TEstadoPassos& e);
// Shift makes lines 45 degrees and shapes squares and circles; other tools keep the point.
bool RestringeComShift(TFerramenta f);
TPoint RestringePonto(TPoint inicial, TPoint final);

}  // namespace AreaDispatch
