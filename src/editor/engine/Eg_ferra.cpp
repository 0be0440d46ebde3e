#include "editor/engine/Eg_ferra.h"

namespace {

// A white 32 x 32 pattern with a black figure in (1, 1, 31, 31).
Plane8 Padrao(bool elipse)
{
    Plane8 p;
    p.Create(32, 32);
    p.Fill(255);
    p.State.PenColour = 0;
    p.State.PenWidth = 1;
    p.State.Mode = PenMode::Copy;
    p.State.BrushColour = 0;
    p.State.Brush = BrushStyle::Solid;
    if (elipse)
        DrawEllipse(p, RasterRect{1, 1, 31, 31});
    else
        DrawRectangle(p, RasterRect{1, 1, 31, 31});
    return p;
}

// Records of the settings' slots, in the slots' order.
constexpr TRegistroFerramenta kRegistroDoSlot[kToolSlotCount] = {
    krLine, krPencil, krBrush, krSpray, krEraser, krGrad, krEllipse, krRect, krRound, krVarinha, krFill,
};

}  // namespace

TEdFerramentas::TEdFerramentas()
{
    auto r = [this](TRegistroFerramenta i, TFerramenta s, int32_t w) { Registros[size_t(i)] = {s, w}; };
    r(krSelec, tfSelec, 0);
    r(krSelecPoly, tfSelec, 0);
    r(krVarinha, tfSelecVarinha, 12);
    r(krLine, tfLine, 1);
    r(krPencil, tfNulo, 1);
    r(krBrush, tfNulo, 12);
    r(krSpray, tfNulo, 12);
    r(krEraser, tfEraser, 12);
    r(krGrad, tfGrad, 1);
    r(krEllipse, tfEllipse, 1);
    r(krRect, tfRect, 1);
    r(krRound, tfRound, 1);
    r(krFill, tfFill, 12);
    Texto = TInfoFerramentaTexto{};
    BmpBrush01 = Padrao(true);
    BmpBrush02 = Padrao(false);
    BmpBrush01Salvo = BmpBrush01;
    BmpBrush02Salvo = BmpBrush02;
}

int TEdFerramentas::RegistroDe(TFerramenta t)
{
    switch (t) {
    case tfSelec: return krSelec;
    case tfSelecPoly: return krSelecPoly;
    case tfSelecVarinha: return krVarinha;
    case tfLine: return krLine;
    case tfPencil: return krPencil;
    case tfBrush: return krBrush;
    case tfSpray: return krSpray;
    case tfEraser: return krEraser;
    case tfGrad: return krGrad;
    case tfEllipse: return krEllipse;
    case tfRect: return krRect;
    case tfRound: return krRound;
    case tfFill: return krFill;
    default: return -1;
    }
}

void TEdFerramentas::CarregaConfig(const TEditorConfig& c)
{
    for (int s = 0; s < kToolSlotCount; ++s) {
        TInfoFerramenta info = c.InfoFerramentas[size_t(s)];
        const TRegistroFerramenta r = kRegistroDoSlot[s];
        if (r == krVarinha || r == krFill)
            info.Largura = info.Largura < 0 ? 0 : info.Largura > 255 ? 255 : info.Largura;
        Registros[size_t(r)] = info;
    }
    Texto = c.InfoTexto;
}

void TEdFerramentas::SalvaConfig(TEditorConfig& c) const
{
    for (int s = 0; s < kToolSlotCount; ++s)
        c.InfoFerramentas[size_t(s)] = Registros[size_t(kRegistroDoSlot[s])];
    c.InfoTexto = Texto;
    c.Ferramenta = Tipo;
}

void TEdFerramentas::FixaTipo(TFerramenta t)
{
    if (t == Tipo)
        return;
    Tipo = t;
    if (t == tfText || RegistroDe(t) >= 0) {
        LarguraAtual = PegaLargura();
        SubTipoAtual = PegaSubTipo();
    }
    if (FerramentaMudou)
        FerramentaMudou();
}

int32_t& TEdFerramentas::LarguraDe(TFerramenta t)
{
    if (t == tfText)
        return Texto.Tamanho;
    return Registros[size_t(RegistroDe(t))].Largura;
}

bool TEdFerramentas::FixaLargura(int32_t v)
{
    if (Tipo != tfText && RegistroDe(Tipo) < 0)
        return false;
    const bool ok = Tolerancia(Tipo) ? (v >= 0 && v <= 255) : (v >= 1 && v <= 32);
    if (!ok)
        return false;
    LarguraDe(Tipo) = v;
    LarguraAtual = v;
    return true;
}

void TEdFerramentas::FixaSubTipo(TFerramenta s)
{
    if (Tipo == tfText)
        Texto.SubTipo = s;
    else if (const int r = RegistroDe(Tipo); r >= 0)
        Registros[size_t(r)].SubTipo = s;
    else
        return;
    SubTipoAtual = s;
}

void TEdFerramentas::FixaSubTipoSelec(int32_t n)
{
    for (TRegistroFerramenta r : {krSelec, krSelecPoly, krVarinha})
        Registros[size_t(r)].SubTipo = TFerramenta(n);
    SubTipoAtual = TFerramenta(n);
}

int32_t TEdFerramentas::PegaLargura() const
{
    if (Tipo == tfText)
        return Texto.Tamanho;
    const int r = RegistroDe(Tipo);
    return r >= 0 ? Registros[size_t(r)].Largura : 0;
}

TFerramenta TEdFerramentas::PegaSubTipo() const
{
    if (Tipo == tfText)
        return Texto.SubTipo;
    const int r = RegistroDe(Tipo);
    if (r < 0)
        return tfNulo;
    const TFerramenta s = Registros[size_t(r)].SubTipo;
    if (Selecao(Tipo) && (s < 1 || s > 3))
        return TFerramenta(1);
    return s;
}

const Plane8* TEdFerramentas::PegaBrush() const
{
    switch (Registros[krBrush].SubTipo) {
    case tfBrush01: return &BmpBrush01;
    case tfBrush02: return &BmpBrush02;
    default: return nullptr;
    }
}
