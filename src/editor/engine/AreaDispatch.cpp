/*
 * Chooses, for the active tool, a cursor number and the kind of steps that mouse input will run.
 * For selection tools it asks the caller's zone function where the pointer is, so it can choose
 * between dragging, stretching a handle or a new selection. Ordem ranks the operations in
 * progress, and the Shift helpers keep a shape's end point on a diagonal.
 */
#include "editor/engine/AreaDispatch.h"

#include "editor/engine/Eg_ferra.h"

#include <cstdlib>

namespace AreaDispatch {

bool FerramentaDeSelecao(TFerramenta f) { return f == tfSelec || f == tfSelecPoly || f == tfSelecVarinha; }

int32_t SubTipoSelec(const TEdFerramentas& f)
{
    // When a selection tool is active, its own subtype is used. Otherwise the stored selection
    // subtype is used, and anything outside 1..3 becomes 1.
    if (TEdFerramentas::Selecao(f.Tipo))
        return f.PegaSubTipo();
    const TFerramenta s = f.Registros[krSelec].SubTipo;
    return s >= 1 && s <= 3 ? s : 1;
}

int32_t CursorDaFerramenta(TFerramenta f)
{
    switch (f) {
    case tfSelec: case tfSelecPoly: case tfSelecVarinha: return 4;
    case tfZoom: return 20;
    case tfPencil: return 2;
    case tfSpray: return 9;
    case tfFill: return 8;
    case tfEyed: return 3;
    case tfText: return 22;
    case tfNulo: return kCursorSemFerramenta;
    default: return 1;
    }
}

namespace {

TPassos PassosDaFerramenta(TFerramenta f)
{
    switch (f) {
    case tfSelec: return TPassos::Selecionar;
    case tfSelecPoly: return TPassos::SelecionarPoly;
    case tfSelecVarinha: return TPassos::SelecionarVarinha;
    case tfZoom: return TPassos::SelecionarZoom;
    case tfLine: case tfEllipse: case tfRect: case tfRound: return TPassos::Desenhar;
    case tfPencil: case tfBrush: case tfSpray: return TPassos::DesenharLapis;
    case tfEraser: return TPassos::Apagar;
    case tfFill: return TPassos::Preenchimento;
    case tfGrad: return TPassos::Gradiente;
    case tfEyed: return TPassos::PescarCor;
    case tfText: return TPassos::Texto;
    default: return TPassos::Nenhum;
    }
}

}  // namespace

TDespacho Despacha(TFerramenta f, int32_t subTipo, bool comSelecao, TSelecao modo, const std::function<int32_t()>& zona)
{
    TDespacho d;
    d.Cursor = CursorDaFerramenta(f);
    if (!FerramentaDeSelecao(f)) {
        d.Passos = PassosDaFerramenta(f);
        return d;
    }
    // The zone function is called only in the branches that need it.
    if (subTipo != 3 && comSelecao) {
        d.Cursor = 4 + int32_t(modo);
        if (modo == tsIgual) {
            // The handles clockwise from the top-left: four cursor shapes, eight directions.
            static constexpr TEsticar kAlca[8] = {teSuperiorEsquerda, teSuperiorCentro,  teSuperiorDireita,
                                                  teCentroDireita,    teInferiorDireita, teInferiorCentro,
                                                  teInferiorEsquerda, teCentroEsquerda};
            const int32_t z = zona();
            if (z == 10) {
                d.Cursor = 10;
            } else if (z >= 11 && z <= 18) {
                // Eight handle zones share four cursors, with opposite handles sharing one.
                // Example: zone 16 gives cursor 11 + 5 % 4 = 12 and the handle kAlca[5],
                // teInferiorCentro.
                d.Cursor = 11 + (z - 11) % 4;
                d.MudaEsticar = true;
                d.Esticar = kAlca[z - 11];
            } else {
                d.Cursor = 4;
            }
        }
    } else if (subTipo == 3) {
        const int32_t z = zona();
        // Subtype 3 maps zones 11..14 to cursor 15, which lies outside 11..14, so these zones do
        // not lead to stretch steps below.
        d.Cursor = z == 10 ? 10 : z >= 11 && z <= 14 ? 15 : 4;
    }
    // The cursor decides the steps: 10 means drag and 11..14 mean stretch. Otherwise subtype 2
    // runs no steps, and every other case uses the tool's own steps.
    if (d.Cursor == 10)
        d.Passos = TPassos::Arrastar;
    else if (d.Cursor >= 11 && d.Cursor <= 14)
        d.Passos = TPassos::Esticar;
    else if (subTipo == 2)
        d.Passos = TPassos::Nenhum;
    else
        d.Passos = PassosDaFerramenta(f);
    return d;
}

TOrdemMovimento Ordem(const TEstadoPassos& e)
{
    // Checked in this order, so a stroke wins over a drag, a drag over a rubber band, and a band
    // over a shape.
    if (e.DesenhandoLapis || e.Apagando)
        return TOrdemMovimento::Traco;
    if (e.ArrastandoSelecao)
        return TOrdemMovimento::Arrasto;
    if (e.SelecionandoRetangulo || e.PescandoCor || e.DesenhandoGradiente)
        return TOrdemMovimento::Banda;
    if (e.DesenhandoFigura)
        return TOrdemMovimento::Figura;
    return TOrdemMovimento::Depois;
}

bool RestringeComShift(TFerramenta f) { return f == tfLine || f == tfEllipse || f == tfRect || f == tfRound; }

TPoint RestringePonto(TPoint inicial, TPoint final)
{
    // The differences are taken in 64 bits so that extreme coordinates cannot overflow.
    const int64_t dx = std::llabs(int64_t(final.X) - inicial.X), dy = std::llabs(int64_t(final.Y) - inicial.Y);
    const auto b = int32_t(dx < dy ? dx : dy);
    // Moves the shorter distance along both axes toward the end point. Example: (10,10) to (40,20)
    // gives b = 10 and (20,20). (10,10) to (0,30) gives (0,20).
    return {inicial.X >= final.X ? inicial.X - b : inicial.X + b, inicial.Y < final.Y ? inicial.Y + b : inicial.Y - b};
}

}  // namespace AreaDispatch
