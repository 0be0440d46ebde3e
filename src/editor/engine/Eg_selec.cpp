/*
 * Keeps the selection regions (the selection, the one being drawn, the zoom band and the wand
 * band), their display copies and the animated outline drawn over the view. Points or bands become
 * source regions; Mudou must follow each change of a source and come before Formata. Formata then
 * builds the zoomed display copy through Portao, which refuses copies with too many rectangles and
 * warns once per refused region. The wand classifies pixels into a working mask, flood-fills from
 * the seed and scans the filled runs into the region in progress. A 100 ms timer steps Fase, which
 * shifts the 8x8 outline pattern used by PintaSobreposicao, and the OnApaga, OnMostra, OnMensagem
 * and OnQuantRects callbacks tell the view what to repaint or report.
 */
#include "editor/engine/Eg_selec.h"

#include <QCoreApplication>
#include <QPolygon>
#include <QTimer>

#include <algorithm>

namespace {

// Row bytes of the outline pattern for phase 1; PadraoLinha takes the other phases' rows from this
// same table, rotated.
constexpr uint8_t kPadrao1[8] = {0x0F, 0x87, 0xC3, 0xE1, 0xF0, 0x78, 0x3C, 0x1E};

// The window area to repaint for a display region: its box grown by one pixel on every
// side, since the outline's bottom and right edges lie one pixel outside the region.
QRegion AreaDoContorno(const QRegion& r)
{
    const QRect b = r.boundingRect();
    return b.isEmpty() ? QRegion() : QRegion(b.adjusted(-1, -1, 1, 1));
}

// A field-for-field copy with no normalisation, so a reversed TRect stays reversed.
RasterRect Raster(TRect r) { return {r.Left, r.Top, r.Right, r.Bottom}; }

}  // namespace

// Brushes[1] to [8] get one 8x8 mask per phase; Brushes[0] is left as it is and never read, since
// PintaSobreposicao clamps the phase to 1..8.
TEdSelecao::TEdSelecao() : timer_(std::make_unique<QTimer>())
{
    for (int k = 1; k <= 8; ++k) {
        // Bit x of the pattern row decides column x: a set bit gives 0 and a clear bit gives 255.
        Plane8& b = Brushes[size_t(k)];
        // 64 bytes; a pattern that cannot be had stays empty and fills nothing.
        (void)b.Create(8, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                b.Row(y)[x] = (PadraoLinha(k, y) >> x) & 1 ? 0 : 255;
    }
    // Each tick advances the phase once, so the pattern moves one row every 100 ms.
    timer_->setInterval(100);
    // The timer is the connection's context, so the connection ends with the timer, which this
    // object owns.
    QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] { SobreTempo(); });
}

// Stopped first, so no tick runs while the object is being torn down.
TEdSelecao::~TEdSelecao() { timer_->stop(); }

uint8_t TEdSelecao::PadraoLinha(int fase, int r)
{
    const int k = std::clamp(fase, 1, 8);
    // The + 8 keeps the index in 0..7 when r - (k - 1) is negative: phase 3, row 0 gives (-2 % 8 +
    // 8) % 8 = 6. Each later phase reads one row further back, so the pattern shifts down.
    return kPadrao1[((r - (k - 1)) % 8 + 8) % 8];
}

void TEdSelecao::FixaTipoSelecao(TSelecao t)
{
    // Returning early leaves ModoCombinacao alone, including an rcXor set elsewhere; this method
    // itself never picks rcXor.
    if (t == TipoSelecao)
        return;
    TipoSelecao = t;
    ModoCombinacao = t == tsMenos ? rcDiff : t == tsInterseccao ? rcAnd : rcOr;
}

// ---- Points ----

TPoint TEdSelecao::ValidaPonto(TPoint p) const
{
    // min and max let a reversed Limites still clamp correctly.
    return {std::clamp(p.X, std::min(Limites.Left, Limites.Right), std::max(Limites.Left, Limites.Right)),
            std::clamp(p.Y, std::min(Limites.Top, Limites.Bottom), std::max(Limites.Top, Limites.Bottom))};
}

TRect TEdSelecao::ValidaRetangulo(TRect r) const
{
    // Only the input is normalised; a rectangle wholly outside Limites comes back reversed. With
    // Limites 0..100, 150..200 gives Left 150 and Right 100.
    r = NormalizaRetangulo(r);
    r.Left = std::max(r.Left, Limites.Left);
    r.Top = std::max(r.Top, Limites.Top);
    r.Right = std::min(r.Right, Limites.Right);
    r.Bottom = std::min(r.Bottom, Limites.Bottom);
    return r;
}

bool TEdSelecao::AdicionaPonto(TPoint p)
{
    // At the cap the point is dropped and Pontos is left unchanged.
    if (int32_t(Pontos.size()) >= kMaxPontos)
        return false;
    Pontos.push_back(ValidaPonto(p));
    return true;
}

bool TEdSelecao::AdicionaPontosRect(TRect r, bool valida)
{
    // All four corners or none are added.
    if (int32_t(Pontos.size()) + 4 > kMaxPontos)
        return false;
    if (valida)
        r = ValidaRetangulo(r);
    // Corners go clockwise from top-left, so the polygon CriaRegiaoTemp builds from Pontos traces
    // the rectangle.
    Pontos.insert(Pontos.end(), {{r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}});
    return true;
}

// ---- Coordinates ----

TPoint TEdSelecao::ParaJanela(TPoint p) const
{
    // At zoom 1 no rounding is done. Otherwise, with zoom 2, X 10, drawing position 3 and image
    // position 5, this gives 2 x 7 + 5 = 19.
    if (Zoom == 1.0f)
        return {p.X - PosicaoDesenho.X + PosicaoImagem.X, p.Y - PosicaoDesenho.Y + PosicaoImagem.Y};
    return {RoundHalfEven(double(Zoom) * (double(p.X) - PosicaoDesenho.X)) + PosicaoImagem.X,
            RoundHalfEven(double(Zoom) * (double(p.Y) - PosicaoDesenho.Y)) + PosicaoImagem.Y};
}

// The scaled offset alone; the image position is not added, unlike in ParaJanela.
int32_t TEdSelecao::ParaImagem(int32_t c, int32_t posicao) const
{
    if (Zoom == 1.0f)
        return c - posicao;
    return RoundHalfEven(double(Zoom) * (double(c) - posicao));
}

// ---- The gate and the display copies ----

bool TEdSelecao::Portao(size_t quantos, bool* avisado)
{
    // OnQuantRects is told the count on every call, accepted or not. With a null avisado every
    // refusal shows the message; with a flag it shows only while the flag is false, then sets it.
    const bool ok = quantos <= size_t(kMaxRetangulos);
    if (!ok && !(avisado && *avisado)) {
        MostraMensagemErroSelecao();
        if (avisado)
            *avisado = true;
    }
    if (OnQuantRects)
        OnQuantRects(this, int32_t(std::min<size_t>(quantos, size_t(INT32_MAX))));
    return ok;
}

void TEdSelecao::MostraMensagemErroSelecao()
{
    if (OnMensagem)
        OnMensagem(kMensagemComplexa);
}

// Any value other than the three named ones, fRegiao included, maps to the selection.
Region& TEdSelecao::FonteDe(Fonte f)
{
    switch (f) {
    case fTemp: return RegiaoTemp;
    case fZoom: return RegiaoZoom;
    case fVarinha: return RegiaoVarinha;
    default: return Regiao;
    }
}

Region& TEdSelecao::FormatadaDe(Fonte f)
{
    switch (f) {
    case fTemp: return RegiaoTempFormatada;
    case fZoom: return RegiaoZoomFormatada;
    case fVarinha: return RegiaoVarinhaFormatada;
    default: return RegiaoFormatada;
    }
}

namespace {

// The display copy: at zoom 1 the region moved by (image position - drawing position);
// otherwise scaled by the zoom, moved by (image position - Round(zoom x drawing position))
// and every rectangle grown by one pixel to the right and at the bottom, so that a
// zoomed outline has no seams. `portao` is asked before each build.
template <typename G>
Region DisplayCopy(const QRegion& fonte, float zoom, TPoint pd, TPoint pi, G&& portao)
{
    // The gate is asked twice: once for the source's rectangles and again for the scaled result,
    // which can have more of them.
    std::vector<RasterRect> rects = RegionRects(fonte);
    if (!portao(rects.size()))
        return std::nullopt;
    if (zoom == 1.0f)
        return fonte.translated(pi.X - pd.X, pi.Y - pd.Y);
    const double z = zoom;
    // The shift uses the rounded zoomed drawing position: zoom 2, drawing X 3 and image X 5 give 5
    // - 6 = -1.
    QRegion s = BuildRegionScaled(rects, z, z, pi.X - RoundHalfEven(z * pd.X), pi.Y - RoundHalfEven(z * pd.Y));
    if (s.isEmpty())
        return s;
    rects = RegionRects(s);
    if (!portao(rects.size()))
        return std::nullopt;
    return BuildRegionScaled(rects, 1, 1, 0, 0, true);
}

}  // namespace

void TEdSelecao::CriaRegiaoFormatada(const Region& origem, Region& destino)
{
    // Unlike Formata, an empty source leaves destino as it was. A refusal leaves destino empty and
    // shows the message each time.
    if (!origem)
        return;
    destino = DisplayCopy(*origem, Zoom, PosicaoDesenho, PosicaoImagem,
                          [this](size_t n) { return Portao(n, nullptr); });
}

void TEdSelecao::Formata(Fonte f)
{
    Region& fonte = FonteDe(f);
    Region& destino = FormatadaDe(f);
    // Cleared first, so an empty source leaves no stale copy behind.
    destino.reset();
    if (!fonte)
        return;
    destino = DisplayCopy(*fonte, Zoom, PosicaoDesenho, PosicaoImagem,
                          [this, f](size_t n) { return Portao(n, &avisado_[f]); });
    // The region whose display was refused, so that putting the same region back (a
    // drop and restore around a drag) says nothing again.
    if (destino)
        recusada_[f].reset();
    else
        recusada_[f] = fonte;
}

void TEdSelecao::Mudou(Fonte f)
{
    const Region& r = FonteDe(f);
    // The warning flag stays set only when the new source equals the last refused one; any other
    // region clears it, so its refusal is reported again.
    avisado_[f] = recusada_[f] && r && *recusada_[f] == *r;
}

void TEdSelecao::ApagaRegiao(const Region& r)
{
    // Does nothing without a region or a callback.
    if (r && OnApaga)
        OnApaga(AreaDoContorno(*r));
}

void TEdSelecao::DeletaRegiao(Region& r, bool apaga)
{
    if (!r)
        return;
    if (apaga)
        ApagaRegiao(r);
    r.reset();
}

void TEdSelecao::RecriaRegioes()
{
    // Every display copy is rebuilt, for example after the zoom or the positions change; the
    // handles follow.
    for (Fonte f : {fRegiao, fTemp, fZoom, fVarinha})
        Formata(f);
    CriaIcones();
}

// ---- The selection in progress ----

void TEdSelecao::CriaRegiaoTemp()
{
    // Cleared before the count check, so fewer than two points leave no region in progress.
    RegiaoTemp.reset();
    RegiaoTempFormatada.reset();
    Mudou(fTemp);
    if (Pontos.size() < 2)
        return;
    QPolygon poly;
    poly.reserve(qsizetype(Pontos.size()));
    for (const TPoint& p : Pontos)
        poly << QPoint(p.X, p.Y);
    // Under winding fill, loops of a self-crossing outline stay inside.
    RegiaoTemp = QRegion(poly, Qt::WindingFill);
    Formata(fTemp);
}

void TEdSelecao::AlteraRegiaoTemp()
{
    // The old outline's area is repainted before rebuilding, since the new region may not cover
    // it.
    ApagaRegiao(RegiaoTempFormatada);
    CriaRegiaoTemp();
    MostraRegioes();
}

void TEdSelecao::AdicionaRegiaoTemp()
{
    if (!RegiaoTemp)
        return;
    if (Regiao) {
        // The mode comes from FixaTipoSelecao: minus subtracts, intersection keeps the overlap,
        // and anything else unites.
        switch (ModoCombinacao) {
        case rcAnd: Regiao = Regiao->intersected(*RegiaoTemp); break;
        case rcDiff: Regiao = Regiao->subtracted(*RegiaoTemp); break;
        case rcXor: Regiao = Regiao->xored(*RegiaoTemp); break;
        default: Regiao = Regiao->united(*RegiaoTemp); break;
        }
    } else {
        Regiao = RegiaoTemp;
    }
    Mudou(fRegiao);
    RegiaoTemp.reset();
    // Both old outlines are erased before the new copy is built, so the previous outline leaves no
    // trace.
    DeletaRegiao(RegiaoTempFormatada, true);
    DeletaRegiao(RegiaoFormatada, true);
    Formata(fRegiao);
    CriaIcones();
}

void TEdSelecao::ExcluiRegiaoTemp()
{
    RegiaoTemp.reset();
    Mudou(fTemp);
    DeletaRegiao(RegiaoTempFormatada, true);
}

void TEdSelecao::DesenhaLinhas(TPoint ponteiro)
{
    // The old rubber lines are erased before the new ones are set.
    if (LinhasVisiveis)
        ApagaLinhas();
    PontosFormatados.clear();
    // Points are stored in window coordinates so that painting needs no conversion; they go stale
    // if the zoom or position changes before the next call.
    for (const TPoint& p : Pontos)
        PontosFormatados.push_back(ParaJanela(p));
    PontoAtual = ParaJanela(ponteiro);
    LinhasVisiveis = true;
    MostraRegioes();
}

void TEdSelecao::ApagaLinhas()
{
    if (OnApaga && LinhasVisiveis) {
        TRect b{PontoAtual.X, PontoAtual.Y, PontoAtual.X, PontoAtual.Y};
        for (const TPoint& p : PontosFormatados)
            b = SomaRetangulos(b, {p.X, p.Y, p.X, p.Y});
        // The box of all points and the pointer, grown by one pixel on each side: a box of 10..20
        // gives QRect(9, ..., width 13), which covers 9..21.
        OnApaga(QRegion(QRect(b.Left - 1, b.Top - 1, b.Right - b.Left + 3, b.Bottom - b.Top + 3)));
    }
    LinhasVisiveis = false;
}

// ---- Bands ----

void TEdSelecao::FixaBanda(Fonte f, TRect r, bool apaga)
{
    r = ValidaRetangulo(r);
    // The Altera forms erase the old outline and show the new one; the Cria forms build silently.
    if (apaga)
        ApagaRegiao(FormatadaDe(f));
    FonteDe(f) = QRegion(ToQRect(Raster(r)));
    Mudou(f);
    Formata(f);
    if (apaga)
        MostraRegioes();
}

void TEdSelecao::ExcluiBanda(Fonte f)
{
    FonteDe(f).reset();
    Mudou(f);
    DeletaRegiao(FormatadaDe(f), true);
}

void TEdSelecao::CriaRegiaoZoom(TRect r) { FixaBanda(fZoom, r, false); }
void TEdSelecao::AlteraRegiaoZoom(TRect r) { FixaBanda(fZoom, r, true); }
void TEdSelecao::ExcluiRegiaoZoom() { ExcluiBanda(fZoom); }
void TEdSelecao::CriaRegiaoVarinha(TRect r) { FixaBanda(fVarinha, r, false); }
void TEdSelecao::AlteraRegiaoVarinha(TRect r) { FixaBanda(fVarinha, r, true); }
void TEdSelecao::ExcluiRegiaoVarinha() { ExcluiBanda(fVarinha); }

// ---- The selection ----

void TEdSelecao::AssinalaRegiao(const Region& r)
{
    // No display copy is built here, so the new region shows only after a later Formata(fRegiao)
    // or RecriaRegioes.
    Regiao.reset();
    DeletaRegiao(RegiaoFormatada, true);
    Regiao = r;
    Mudou(fRegiao);
}

void TEdSelecao::RestauraRegiao()
{
    // With nothing saved, the current selection is kept.
    if (!RegiaoSalva)
        return;
    Regiao = RegiaoSalva;
    Mudou(fRegiao);
    Formata(fRegiao);
}

void TEdSelecao::ExcluiRegiao()
{
    Regiao.reset();
    Mudou(fRegiao);
    DeletaRegiao(RegiaoFormatada, true);
}

void TEdSelecao::InverteRegiao(TRect r)
{
    if (!Regiao)
        return;
    // The xor inverts the selection inside r only; without a selection nothing happens.
    Regiao = Regiao->xored(QRegion(ToQRect(Raster(NormalizaRetangulo(r)))));
    Mudou(fRegiao);
    DeletaRegiao(RegiaoFormatada, true);
    Formata(fRegiao);
    CriaIcones();
}

TRect TEdSelecao::RetanguloSelecionado() const
{
    const RasterRect b = RegionBox(Regiao);
    return {b.Left, b.Top, b.Right, b.Bottom};
}

int32_t TEdSelecao::RetornaQuantidade()
{
    // Only the selection and the wand band are counted.
    Quantidade = (Regiao ? 1 : 0) + (RegiaoVarinha ? 1 : 0);
    return Quantidade;
}

// ---- Regions from pixels ----

namespace {

// The band normalised, clamped into the bitmap and normalised again (edges inclusive).
TRect BandaNoBitmap(TRect b, int32_t w, int32_t h)
{
    // With w 100, the band (120, -5, 30, 40) normalises to (30, -5, 120, 40) and clamps to (30, 0,
    // 99, 40).
    b = NormalizaRetangulo(b);
    b = {std::clamp(b.Left, 0, w - 1), std::clamp(b.Top, 0, h - 1), std::clamp(b.Right, 0, w - 1),
         std::clamp(b.Bottom, 0, h - 1)};
    return NormalizaRetangulo(b);
}

// The inclusive value range of one channel, grown from the band's pixels and then by the
// tolerance.
struct Faixa {
    uint8_t min, max;
    void Alarga(uint8_t v)
    {
        // The else is enough because min <= max always holds.
        if (v < min)
            min = v;
        else if (v > max)
            max = v;
    }
    void Tolera(uint8_t t)
    {
        // Clamped to 0..255: min 10 with tolerance 20 gives 0.
        min = uint8_t(std::max(0, int(min) - t));
        max = uint8_t(std::min(255, int(max) + t));
    }
    bool Contem(uint8_t v) const { return v >= min && v <= max; }
};

}  // namespace

template <typename T, typename F>
void TEdSelecao::Varinha(const RasterPlane<T>& bmp, TRect b, F dentro)
{
    const int32_t w = bmp.Width(), h = bmp.Height();
    // The working mask is kept from one use to the next: only the rows examined, and
    // those the run scan reads below them, are written.
    Plane8& mask = mascaraVarinha_;
    // On a size change the mask is made again; if that fails nothing changes.
    if ((mask.Width() != w || mask.Height() != h) && !mask.Create(w, h).ok)
        return;
    // Classification: 2 inside the colour range, 1 outside; the first row at or below
    // the seed's row without a 2 stops it.
    int32_t parada = h - 1, direita = -1;
    for (int32_t y = 0; y < h; ++y) {
        const T* src = bmp.Row(y);
        uint8_t* m = mask.Row(y);
        int32_t ultimo = -1;
        for (int32_t x = 0; x < w; ++x) {
            const bool d = dentro(src[x]);
            m[x] = d ? 2 : 1;
            if (d)
                ultimo = x;
        }
        // direita is the rightmost inside column seen in any classified row.
        direita = std::max(direita, ultimo);
        if (ultimo < 0 && y >= b.Top) {
            parada = y;
            break;
        }
    }
    // The scan covers ten more columns past direita and ten rows past the stop, capped to the
    // bitmap. If no row stops it, parada stays h - 1 and the scan takes every row.
    const int32_t largura = int32_t(std::min<int64_t>(int64_t(direita) + 11, w));
    const int32_t altura = int32_t(std::min<int64_t>(int64_t(parada) + 10, h));
    // Rows after the stop inside the scanned height are set to 255, neither class, so stale mask
    // rows never join the area. With seed row 5 and row 12 the first empty one, rows 13 to 21 are
    // filled and altura is 22.
    for (int32_t y = parada + 1; y < altura; ++y)
        std::fill(mask.Row(y), mask.Row(y) + w, uint8_t(255));
    mask.State.BrushColour = 0;
    mask.State.Mode = PenMode::Copy;
    // Fills the connected class-2 area at the seed (the band's top-left) with 0; the run scan then
    // collects those pixels.
    FloodFillSurface<uint8_t>(mask, b.Left, b.Top, 2);
    std::vector<RasterRect> runs;
    RasterRect box = Raster(b);
    ScanRuns<uint8_t>(mask, 0, largura, altura, runs, box);
    RegiaoTemp.reset();
    RegiaoTempFormatada.reset();
    Mudou(fTemp);
    // No runs or a refusal leave no region in progress and the selection unchanged.
    if (runs.empty() || !Portao(runs.size(), nullptr))
        return;
    RegiaoTemp = BuildRegion(std::move(runs));
    // The found area joins the selection under the current combination mode.
    AdicionaRegiaoTemp();
}

void TEdSelecao::CriaRegiaoTempBmp32(const Plane32& bmp, TRect banda, uint8_t tolerancia)
{
    if (bmp.Empty())
        return;
    const TRect b = BandaNoBitmap(banda, bmp.Width(), bmp.Height());
    // The seed pixel starts each range, so it always lies inside its own range.
    const uint32_t seed = bmp.Row(b.Top)[b.Left];
    Faixa c[3];
    // Only the three low bytes are ranged; the top byte never affects the wand.
    for (int k = 0; k < 3; ++k)
        c[k] = {uint8_t(seed >> (8 * k)), uint8_t(seed >> (8 * k))};
    for (int32_t y = b.Top; y <= b.Bottom; ++y)
        for (int32_t x = b.Left; x <= b.Right; ++x) {
            const uint32_t v = bmp.Row(y)[x];
            for (int k = 0; k < 3; ++k)
                c[k].Alarga(uint8_t(v >> (8 * k)));
        }
    // Band reds of 100..120 with tolerance 10 give 90..130.
    if (tolerancia > 0)
        for (Faixa& f : c)
            f.Tolera(tolerancia);
    Varinha(bmp, b, [c](uint32_t v) {
        return c[0].Contem(uint8_t(v)) && c[1].Contem(uint8_t(v >> 8)) && c[2].Contem(uint8_t(v >> 16));
    });
}

void TEdSelecao::CriaRegiaoTempBmp8(const Plane8& bmp, TRect banda, uint8_t tolerancia)
{
    if (bmp.Empty())
        return;
    const TRect b = BandaNoBitmap(banda, bmp.Width(), bmp.Height());
    Faixa c{bmp.Row(b.Top)[b.Left], bmp.Row(b.Top)[b.Left]};
    for (int32_t y = b.Top; y <= b.Bottom; ++y)
        for (int32_t x = b.Left; x <= b.Right; ++x)
            c.Alarga(bmp.Row(y)[x]);
    if (tolerancia > 0)
        c.Tolera(tolerancia);
    Varinha(bmp, b, [c](uint8_t v) { return c.Contem(v); });
}

template <typename T>
void TEdSelecao::RegiaoDeBitmap(const RasterPlane<T>& bmp, Region& r, bool* recusada)
{
    const int32_t w = bmp.Width(), h = bmp.Height();
    RasterRect box{w, h, -w, -h};
    std::vector<RasterRect> runs;
    ScanRuns<T>(bmp, T(0), w, h, runs, box);
    r.reset();
    if (recusada)
        *recusada = false;
    if (runs.empty())
        return;
    // Told already, as far as the gate knows, when the caller tells it itself.
    bool calado = true;
    if (!Portao(runs.size(), recusada ? &calado : nullptr)) {
        if (recusada)
            *recusada = true;
        return;
    }
    r = BuildRegion(std::move(runs));
}

void TEdSelecao::CriaRegiaoApartirBitmap(const Plane8& bmp, Region& r, bool* recusada)
{
    RegiaoDeBitmap(bmp, r, recusada);
}
void TEdSelecao::CriaRegiaoApartirBitmap(const Plane32& bmp, Region& r, bool* recusada)
{
    RegiaoDeBitmap(bmp, r, recusada);
}

// ---- The animated outline ----

void TEdSelecao::LigaTimer(bool b)
{
    // The wish is recorded even when no application exists and the timer cannot start.
    timerLigado_ = b;
    if (b && QCoreApplication::instance())
        timer_->start();
    else
        timer_->stop();
}

void TEdSelecao::FixaAtivada(bool b)
{
    if (b == Ativada)
        return;
    Ativada = b;
    // During a tick SobreTempo restarts the timer itself from Ativada, so it is left alone here.
    if (!EmSobreTempo)
        LigaTimer(b);
}

void TEdSelecao::SobreTempo()
{
    // Stopped during the repaint so no tick overlaps it; restarted only if still active.
    LigaTimer(false);
    EmSobreTempo = true;
    // Cycles 1..8: 8 % 8 + 1 = 1.
    Fase = uint8_t(Fase % 8 + 1);
    MostraRegioes();
    EmSobreTempo = false;
    if (Ativada)
        LigaTimer(true);
}

void TEdSelecao::MostraRegioes()
{
    if (OnMostra)
        OnMostra();
}

void TEdSelecao::MascaraContorno(const QRegion& regiao, RasterRect clip, Plane8& mascara)
{
    // The mask covers the clip area; a negative width or height counts as 0.
    const int32_t w = std::max(0, clip.Width()), h = std::max(0, clip.Height());
    // A mask that cannot be had stays empty: the outline is then not drawn this time.
    if (mascara.Width() != w || mascara.Height() != h)
        (void)mascara.Create(w, h);
    mascara.Fill(0);
    if (w == 0 || h == 0 || regiao.isEmpty())
        return;
    mascara.State = DrawState{};
    const int32_t ox = clip.Left, oy = clip.Top;
    // A line in mask coordinates from `de` to `ate` along one axis at `em` on the other,
    // cut to the mask first so that a far-off line costs nothing; it leaves out its end.
    auto linha = [&](bool vertical, int32_t em, int32_t de, int32_t ate) {
        const int32_t lado = vertical ? w : h, comprimento = vertical ? h : w;
        const int32_t o = vertical ? ox : oy, oa = vertical ? oy : ox;
        // Both ends are clipped to the mask, and the end point is excluded, matching the exclusive
        // right and bottom edges.
        em -= o;
        de = std::max(de - oa, 0);
        ate = std::min(ate - oa, comprimento);
        if (em < 0 || em >= lado || ate <= de)
            return;
        if (vertical)
            DrawLine(mascara, em, de, em, ate);
        else
            DrawLine(mascara, de, em, ate, em);
    };
    // Horizontal lines invert (an edge that two stacked rectangles share is drawn twice
    // and vanishes); vertical lines are white. One rectangle gets a frame on its own
    // border pixels; several get their top and left edges on the region's first pixels
    // and their bottom and right edges one pixel outside.
    const int32_t d = regiao.rectCount() == 1 ? 1 : 0;
    for (const bool vertical : {false, true}) {
        mascara.State.Mode = vertical ? PenMode::Copy : PenMode::NotXor;
        mascara.State.PenColour = vertical ? 255 : 0;
        for (const QRect& q : regiao) {
            const RasterRect r = FromQRect(q);
            const int32_t de = vertical ? r.Top : r.Left, ate = vertical ? r.Bottom : r.Right;
            linha(vertical, vertical ? r.Left : r.Top, de, ate);
            linha(vertical, (vertical ? r.Right : r.Bottom) - d, de, ate);
        }
    }
}

void TEdSelecao::PintaSobreposicao(Plane32& alvo, TPoint origem)
{
    // The window area alvo covers, cut to the clip region's bounding box.
    RasterRect area{origem.X, origem.Y, origem.X + alvo.Width(), origem.Y + alvo.Height()};
    if (RegiaoClip) {
        const RasterRect c = RegionBox(*RegiaoClip);
        area = {std::max(area.Left, c.Left), std::max(area.Top, c.Top), std::min(area.Right, c.Right),
                std::min(area.Bottom, c.Bottom)};
    }
    const Plane8& padrao = Brushes[size_t(std::clamp<int>(Fase, 1, 8))];
    if (area.Right > area.Left && area.Bottom > area.Top) {
        for (const Region* r : {&RegiaoFormatada, &RegiaoTempFormatada, &RegiaoZoomFormatada, &RegiaoVarinhaFormatada}) {
            if (!*r || (*r)->isEmpty())
                continue;
            MascaraContorno(**r, area, mascara_);
            for (int32_t y = 0; y < mascara_.Height(); ++y) {
                const uint8_t* m = mascara_.Row(y);
                const int32_t wy = y + area.Top;
                uint32_t* d = alvo.Row(wy - origem.Y) + (area.Left - origem.X);
                const uint8_t* prow = padrao.Row(wy & 7);
                for (int32_t x = 0; x < mascara_.Width(); ++x)
                    if (m[x])
                        d[x] = prow[(x + area.Left) & 7] ? 0x00FFFFFFu : 0u;
            }
        }
    }
    if (!LinhasVisiveis)
        return;
    // The polygon lines use not-xor with pen 0; saving and restoring the state leaves alvo's
    // drawing state as it was.
    alvo.SaveState();
    alvo.State = DrawState{};
    alvo.State.Mode = PenMode::NotXor;
    alvo.State.PenColour = 0;
    auto linha = [&](TPoint a, TPoint b) {
        DrawLine(alvo, a.X - origem.X, a.Y - origem.Y, b.X - origem.X, b.Y - origem.Y);
    };
    // The polygon closes through the pointer: last point to pointer, then pointer to first point.
    if (PontosFormatados.size() >= 2) {
        for (size_t i = 1; i < PontosFormatados.size(); ++i)
            linha(PontosFormatados[i - 1], PontosFormatados[i]);
        linha(PontosFormatados.back(), PontoAtual);
        linha(PontoAtual, PontosFormatados.front());
    } else if (PontosFormatados.size() == 1) {
        linha(PontosFormatados.front(), PontoAtual);
    }
    alvo.RestoreState();
}

// ---- Handles ----

void TEdSelecao::CriaIcones()
{
    // Cleared first, so without a selection every handle is zero.
    PontosIcones.fill({});
    RetangulosIcones.fill({});
    if (!Regiao)
        return;
    const TRect s = RetanguloSelecionado();
    // ParaImagem does not add the image position, so handles are offsets from it.
    const TRect b{ParaImagem(s.Left, PosicaoDesenho.X), ParaImagem(s.Top, PosicaoDesenho.Y),
                  ParaImagem(s.Right, PosicaoDesenho.X), ParaImagem(s.Bottom, PosicaoDesenho.Y)};
    // A box collapsed to one point gets no handles.
    if (b.Left == b.Right && b.Top == b.Bottom)
        return;
    // Slot 0 stays unused; 1 is top-left, then clockwise to 8 at the left middle.
    const int32_t mx = b.Left + (b.Right - b.Left) / 2, my = b.Top + (b.Bottom - b.Top) / 2;
    const TPoint p[9] = {{}, {b.Left, b.Top}, {mx, b.Top}, {b.Right, b.Top}, {b.Right, my},
                         {b.Right, b.Bottom}, {mx, b.Bottom}, {b.Left, b.Bottom}, {b.Left, my}};
    for (size_t i = 1; i <= 8; ++i) {
        PontosIcones[i] = p[i];
        RetangulosIcones[i] = CriaRetangulo(p[i], 5);
    }
}

void TEdSelecao::FixaMIcones(bool b)
{
    if (b == MIcones)
        return;
    // RestaurarIcones is set only when the handles are turned off.
    RestaurarIcones = MIcones && !b;
    MIcones = b;
}

void TEdSelecao::MostraIcones(Plane32& display) const
{
    if (!Regiao || TipoIcone == tiNulo || !MIcones)
        return;
    display.SaveState();
    display.State = DrawState{};
    display.State.Mode = PenMode::NotXor;
    display.State.PenColour = 0;
    display.State.Brush = BrushStyle::Clear;
    // Five nested not-xor squares, half-sizes 0 to 4.
    auto marca = [&](TPoint p) {
        for (int32_t k = 0; k <= 4; ++k)
            DrawRectangle(display, {p.X - k, p.Y - k, p.X + k, p.Y + k});
    };
    // Rotate mode marks the four corners in PontosBordas; the right and bottom sides are drawn one
    // pixel in.
    if (TipoIcone == tiGirar) {
        for (size_t i = 1; i <= 4; ++i)
            marca(PontosBordas[i]);
        const TPoint* c = PontosBordas.data();
        DrawLine(display, c[1].X, c[1].Y, c[2].X - 1, c[2].Y);
        DrawLine(display, c[2].X - 1, c[2].Y, c[3].X - 1, c[3].Y - 1);
        DrawLine(display, c[3].X - 1, c[3].Y - 1, c[4].X, c[4].Y - 1);
        DrawLine(display, c[4].X, c[4].Y - 1, c[1].X, c[1].Y);
    } else {
        for (size_t i = 1; i <= 8; ++i)
            marca(PontosIcones[i]);
        // When zoomed, the frame reaches one pixel further right and down, like the grown display
        // copies.
        const int32_t g = Zoom == 1.0f ? 0 : 1;
        DrawRectangle(display, {PontosIcones[1].X, PontosIcones[1].Y, PontosIcones[5].X + g, PontosIcones[5].Y + g});
    }
    display.RestoreState();
}

int32_t TEdSelecao::RetornaTipoCursor(TPoint desenho, TPoint imagem) const
{
    // 10 means inside the selection and 0 outside; a handle hit gives 10 + its index, and the
    // lowest index wins where handles overlap.
    const int32_t zona = Dentro(desenho.X, desenho.Y) ? 10 : 0;
    if (!MIcones)
        return zona;
    if (TipoIcone == tiEsticar) {
        for (int32_t i = 1; i <= 8; ++i)
            if (DentroDoRetangulo(imagem, RetangulosIcones[size_t(i)]))
                return 10 + i;
        return zona;
    }
    // Rotate mode's corner handles are never placed: an unplaced (empty) rectangle
    // catches nothing.
    for (int32_t i = 1; i <= 4; ++i) {
        const TRect& r = RetangulosBordas[size_t(i)];
        if (r.Right > r.Left && DentroDoRetangulo(imagem, r))
            return 10 + i;
    }
    return zona;
}

// ---- Reshaping ----

void TEdSelecao::MoveAreas(TPoint de, TPoint para)
{
    // Both regions move, but their display copies are not rebuilt here.
    const int32_t dx = CheckedSub(para.X, de.X), dy = CheckedSub(para.Y, de.Y);
    if (Regiao)
        Regiao->translate(dx, dy);
    if (RegiaoTemp)
        RegiaoTemp->translate(dx, dy);
    if (Ativada)
        MostraRegioes();
    CriaIcones();
}

void TEdSelecao::EsticaRegiao(TRect alvo)
{
    if (!Regiao || Regiao->isEmpty())
        return;
    const TRect b = RetanguloSelecionado();
    // Scale from the selection box to the target: a box 50 wide stretched to 100 gives 2.
    const float sx = float(double(alvo.Right - alvo.Left) / double(b.Right - b.Left));
    const float sy = float(double(alvo.Bottom - alvo.Top) / double(b.Bottom - b.Top));
    const std::vector<RasterRect> rects = RegionRects(*Regiao);
    DeletaRegiao(RegiaoFormatada, true);
    QRegion s = BuildRegionScaled(rects, double(sx), double(sy), 0, 0);
    const RasterRect nb = RegionBox(s);
    // The scaled region is moved so that its box's top-left lands on the target's top-left; no
    // display copy is built here.
    Regiao = s.translated(alvo.Left - nb.Left, alvo.Top - nb.Top);
}

void TEdSelecao::Flip(bool horizontal, bool vertical)
{
    if (Regiao && !Regiao->isEmpty()) {
        const TRect b = RetanguloSelecionado();
        // Mirroring maps x to sx - x: with a box of 10..30 (sx 40), a rectangle 12..15 becomes
        // 25..28.
        const int32_t sx = b.Left + b.Right, sy = b.Top + b.Bottom;
        std::vector<RasterRect> rects = RegionRects(*Regiao);
        for (RasterRect& r : rects) {
            if (horizontal)
                r = {sx - r.Right, r.Top, sx - r.Left, r.Bottom};
            if (vertical)
                r = {r.Left, sy - r.Bottom, r.Right, sy - r.Top};
        }
        DeletaRegiao(RegiaoFormatada, true);
        Regiao = BuildRegion(std::move(rects));
        Formata(fRegiao);
    }
    // The view is repainted even when there was nothing to flip.
    MostraRegioes();
}
