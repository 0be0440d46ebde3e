#include "editor/engine/Eg_img.h"

#include "platform/Numbers.h"
#include "platform/Processors.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <system_error>
#include <unordered_map>

void TEdImagem::Progresso(int64_t k, int64_t n)
{
    const uint8_t p = uint8_t(std::clamp(RoundHalfEven(100.0 / double(n) * double(k)), 0, 100));
    if (p == Percentual && k != n)
        return;
    Percentual = p;
    if (OnProgresso)
        OnProgresso(Percentual);
}

Result TEdImagem::Falha(const std::string& texto, const std::string& motivo)
{
    // The message says what could not be done and, on its own line, what was missing.
    return Result::Failure(texto + "\r\n(" + motivo + ")");
}

namespace {

// The rows of a progress step over rows of `largura` pixels: about 4 Mpixels, at least 64
// rows (the bar's repaint costs as much as turning a million pixels).
int32_t Banda(int32_t largura) { return std::max<int32_t>(64, (int32_t(1) << 22) / std::max<int32_t>(largura, 1)); }

// Rows top .. fim of the turned planes, shared out in runs of 64 rows (the turn's tiles)
// among the processors the program may use, each thread a quarter of a million pixels at
// least; without a thread to be had, this one does the piece.
template <typename Faz>
void EmPartes(int32_t top, int32_t fim, int64_t pixelsLinha, const Faz& faz)
{
    constexpr int32_t kLinhas = 64;
    const size_t blocos = size_t((fim - top + kLinhas - 1) / kLinhas);
    const size_t grao = size_t(std::max<int64_t>(1, (int64_t(1) << 18) / std::max<int64_t>(pixelsLinha * kLinhas, 1)));
    ForEachPiece(blocos, grao, [&](size_t de, size_t ate) {
        faz(top + int32_t(de) * kLinhas, std::min(top + int32_t(ate) * kLinhas, fim));
    });
}

}  // namespace

template <typename T>
void TEdImagem::FlipH(RasterPlane<T>& bmp)
{
    const int32_t w = bmp.Width(), h = bmp.Height();
    if (w < 2 || h == 0)
        return;
    for (int32_t y0 = 0, passo = Banda(w); y0 < h; y0 += passo) {
        const int32_t fim = std::min(y0 + passo, h);
        for (int32_t y = y0; y < fim; ++y)
            std::reverse(bmp.Row(y), bmp.Row(y) + w);
        Progresso(fim, h);
    }
}

template <typename T>
void TEdImagem::FlipV(RasterPlane<T>& bmp)
{
    const int32_t w = bmp.Width(), h = bmp.Height();
    if (w == 0 || h < 2)
        return;
    // Row y changes places with row h - 1 - y: the top half's bands do the work.
    const int32_t metade = h / 2;
    for (int32_t y0 = 0, passo = Banda(w); y0 < metade; y0 += passo) {
        const int32_t fim = std::min(y0 + passo, metade);
        for (int32_t y = y0; y < fim; ++y)
            std::swap_ranges(bmp.Row(y), bmp.Row(y) + w, bmp.Row(h - 1 - y));
        Progresso(fim, metade);
    }
}

template void TEdImagem::FlipH(Plane32&);
template void TEdImagem::FlipH(Plane8&);
template void TEdImagem::FlipV(Plane32&);
template void TEdImagem::FlipV(Plane8&);

namespace {

// The turn, as a map from a destination pixel of the work square to the source pixel it
// samples (square coordinates): the square's side s = Round(max(w, h) x 1.42) + 2, the
// source drawn at ((s - w) div 2, (s - h) div 2), turned about the square's centre.
struct Giro {
    int64_t s, ox, oy, cx, cy;
    double cs, sn;
    Giro(int32_t graus, int32_t w, int32_t h)
    {
        s = int64_t(RoundHalfEven(double(std::max(w, h)) * 1.42)) + 2;
        ox = (s - w) / 2;
        oy = (s - h) / 2;
        cx = cy = s / 2;
        const double t = -double(graus) * std::numbers::pi / 180.0;
        cs = std::cos(t);
        sn = std::sin(t);
    }
    // The source pixel (in source-plane coordinates) that square pixel (x, y) samples.
    void Amostra(int64_t x, int64_t y, int64_t& sx, int64_t& sy) const
    {
        const double dx = double(x - cx), dy = double(y - cy);
        sx = int64_t(RoundHalfEven(dx * cs - dy * sn + double(cx))) - ox;
        sy = int64_t(RoundHalfEven(dx * sn + dy * cs + double(cy))) - oy;
    }
    // The box of square pixels whose samples can reach the source: the source's frame
    // turned forwards, grown by two pixels, within the square.
    RasterRect Caixa(int32_t w, int32_t h) const
    {
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        for (double px : {double(ox - 1), double(ox + w)})
            for (double py : {double(oy - 1), double(oy + h)}) {
                const double dx = px - double(cx), dy = py - double(cy);
                // The inverse of the sampling turn.
                const double qx = dx * cs + dy * sn + double(cx), qy = -dx * sn + dy * cs + double(cy);
                x0 = std::min(x0, qx), y0 = std::min(y0, qy), x1 = std::max(x1, qx), y1 = std::max(y1, qy);
            }
        auto lim = [this](double v) { return int32_t(std::clamp<double>(v, 0, double(s))); };
        return {lim(std::floor(x0) - 2), lim(std::floor(y0) - 2), lim(std::ceil(x1) + 3), lim(std::ceil(y1) + 3)};
    }
};

}  // namespace

Result TEdImagem::GiraQuartos(int32_t quartos, const Plane32& sc, Plane32& dc, const Plane8& sa, Plane8& da,
                              Region& r, uint8_t alfaFundo)
{
    const int32_t w = sc.Width(), h = sc.Height();
    const RasterRect caixa = RegionBox(*r);
    const TPoint c1 = EixoRetangulo({caixa.Left, caixa.Top, caixa.Right, caixa.Bottom});
    auto cabe = [this](int64_t largura, int64_t altura) { return largura * altura <= MaxPixelsTrabalho; };
    // Only the region's pixels over the source turn; the planes take the box of those.
    const QRegion fonte = r->translated(-caixa.Left, -caixa.Top) & QRect(0, 0, w, h);
    const RasterRect f = RegionBox(fonte);
    const bool impar = quartos % 2 != 0;
    const int32_t bw = impar ? f.Height() : f.Width(), bh = impar ? f.Width() : f.Height();
    Region girada;
    if (fonte.rectCount() == 1) {
        girada = QRegion(0, 0, bw, bh);
    } else if (!fonte.isEmpty()) {
        // A region of many rectangles turns as its mask (0 inside), and is made from the
        // turned mask's runs as from any picture, under the same gate.
        Plane8 dentro, mascara;
        if (!cabe(f.Width(), f.Height()) || !dentro.Reshape(f.Width(), f.Height()).ok || !mascara.Reshape(bw, bh).ok)
            return Falha(kMensagemSemMemoria,
                         "no memory for a turned mask of " + std::to_string(bw) + " x " + std::to_string(bh));
        dentro.Fill(255);
        dentro.State.BrushColour = 0;
        FillRegion(dentro, fonte.translated(-f.Left, -f.Top));
        TurnQuarters(dentro, {0, 0, f.Width(), f.Height()}, quartos, mascara, 0, bh);
        bool recusada = false;
        selecao_.CriaRegiaoApartirBitmap(mascara, girada, &recusada);
        if (recusada)
            return Result::Failure(TEdSelecao::kMensagemComplexa);
    }
    if (!girada)
        return Result::Failure("the turned region could not be made");
    const bool comAlfa = !sa.Empty();
    if (!cabe(bw, bh) || !reservaCor_.Reshape(bw, bh).ok || !reservaAlfa_.Reshape(bw, bh).ok)
        return Falha(kMensagemSemMemoria,
                     "no memory for turned planes of " + std::to_string(bw) + " x " + std::to_string(bh));
    // In bands of rows, a progress step each.
    for (int32_t y = 0, passo = Banda(bw); y < bh; y += passo) {
        const int32_t fim = std::min(y + passo, bh);
        EmPartes(y, fim, bw, [&](int32_t de, int32_t ate) {
            TurnQuarters(sc, f, quartos, reservaCor_, de, ate);
            if (comAlfa)
                TurnQuarters(sa, f, quartos, reservaAlfa_, de, ate);
            else
                std::fill(reservaAlfa_.Row(de), reservaAlfa_.Row(de) + size_t(ate - de) * size_t(bw), alfaFundo);
        });
        Progresso(fim, bh);
    }
    const TPoint c3 = EixoRetangulo({0, 0, bw, bh});
    girada->translate(c1.X - c3.X, c1.Y - c3.Y);
    // The destinations' pixels stay behind for the next turn (the source's, when they
    // were the destinations).
    dc.SwapPixels(reservaCor_);
    da.SwapPixels(reservaAlfa_);
    r = std::move(girada);
    return Result::Success();
}

Result TEdImagem::RotationaBitmap(int32_t graus, const Plane32& sc, Plane32& dc, const Plane8& sa, Plane8& da,
                                  Region& r, uint32_t corFundo, uint8_t alfaFundo)
{
    const int32_t w = sc.Width(), h = sc.Height();
    if (!r || r->isEmpty() || w == 0 || h == 0)
        return Result::Failure("nothing selected to turn");
    // A whole number of quarter turns samples each pixel exactly once: copied instead,
    // when the alpha plane has every source pixel or none.
    if (!SoAmostragem && graus % 90 == 0 && (sa.Empty() || (sa.Width() >= w && sa.Height() >= h)))
        return GiraQuartos(((graus / 90) % 4 + 4) % 4, sc, dc, sa, da, r, alfaFundo);
    const RasterRect caixa = RegionBox(*r);
    const TPoint c1 = EixoRetangulo({caixa.Left, caixa.Top, caixa.Right, caixa.Bottom});

    // The region over the source pixels.
    auto cabe = [this](int64_t largura, int64_t altura) { return largura * altura <= MaxPixelsTrabalho; };
    Plane8 dentro;
    if (!cabe(w, h) || !dentro.Create(w, h).ok)
        return Falha(kMensagemSemMemoria, "no memory for the source mask");
    dentro.State.BrushColour = 1;
    FillRegion(dentro, r->translated(-caixa.Left, -caixa.Top));

    const Giro g(graus, w, h);
    const RasterRect area = g.Caixa(w, h);
    Plane8 mascara;
    if (!cabe(area.Width(), area.Height()) || !mascara.Create(area.Width(), area.Height()).ok)
        return Falha(kMensagemSemMemoria, "no memory for a turned mask of " + std::to_string(area.Width()) + " x " +
                                              std::to_string(area.Height()));
    mascara.Fill(255);
    const int32_t passo = Banda(mascara.Width());
    for (int32_t y = 0; y < mascara.Height(); ++y) {
        uint8_t* m = mascara.Row(y);
        for (int32_t x = 0; x < mascara.Width(); ++x) {
            int64_t sx, sy;
            g.Amostra(int64_t(area.Left) + x, int64_t(area.Top) + y, sx, sy);
            if (sx >= 0 && sy >= 0 && sx < w && sy < h && dentro.Row(int32_t(sy))[sx])
                m[x] = 0;
        }
        if ((y + 1) % passo == 0 || y + 1 == mascara.Height())
            Progresso(y + 1, mascara.Height());
    }
    Region girada;
    bool recusada = false;
    selecao_.CriaRegiaoApartirBitmap(mascara, girada, &recusada);
    if (recusada)
        return Result::Failure(TEdSelecao::kMensagemComplexa);
    if (!girada)
        return Result::Failure("the turned region could not be made");
    const RasterRect b = RegionBox(*girada);
    Plane32 novaCor;
    Plane8 novoAlfa;
    if (!cabe(b.Width(), b.Height()) || !novaCor.Create(b.Width(), b.Height()).ok ||
        !novoAlfa.Create(b.Width(), b.Height()).ok)
        return Falha(kMensagemSemMemoria, "no memory for turned planes of " + std::to_string(b.Width()) + " x " +
                                              std::to_string(b.Height()));
    for (int32_t y = 0; y < b.Height(); ++y) {
        uint32_t* d = novaCor.Row(y);
        uint8_t* a = novoAlfa.Row(y);
        for (int32_t x = 0; x < b.Width(); ++x) {
            int64_t sx, sy;
            g.Amostra(int64_t(area.Left) + b.Left + x, int64_t(area.Top) + b.Top + y, sx, sy);
            const bool fonte = sx >= 0 && sy >= 0 && sx < w && sy < h;
            d[x] = fonte ? sc.Row(int32_t(sy))[sx] : (corFundo & Plane32::kValueMask);
            a[x] = fonte && sa.Inside(int32_t(sx), int32_t(sy)) ? sa.Row(int32_t(sy))[sx] : alfaFundo;
        }
    }
    const TPoint c3 = EixoRetangulo({b.Left, b.Top, b.Right, b.Bottom});
    girada->translate(c1.X - c3.X, c1.Y - c3.Y);
    // The destinations keep their own pens and brushes.
    dc.SwapPixels(novaCor);
    da.SwapPixels(novoAlfa);
    r = std::move(girada);
    return Result::Success();
}

std::vector<TEntradaCorP> TEdImagem::MontaPalhetaPeloBitmap(const Plane32& cor, const Plane8* alfa, int32_t n,
                                                            bool usaAlfa)
{
    constexpr int32_t kLado = 128;
    n = std::max(n, 0);
    Plane32 amostra;
    Plane8 amostraAlfa;
    // 80 KB; a sample that cannot be had stays empty and gives a palette of no colours.
    (void)amostra.Create(kLado, kLado);
    (void)amostraAlfa.Create(kLado, kLado);
    StretchNearest(cor, {0, 0, cor.Width(), cor.Height()}, amostra, {0, 0, kLado, kLado});
    const bool comAlfa = usaAlfa && alfa;
    if (comAlfa)
        StretchNearest(*alfa, {0, 0, alfa->Width(), alfa->Height()}, amostraAlfa, {0, 0, kLado, kLado});

    struct Cor {
        uint8_t r, g, b, a;
        uint16_t conta;
        int64_t chave = 0;
    };
    std::vector<Cor> cores;
    std::unordered_map<uint32_t, size_t> indice;
    for (int32_t y = 0; y < kLado; ++y) {
        for (int32_t x = 0; x < kLado; ++x) {
            const uint32_t v = amostra.Row(y)[x];
            const uint8_t a = comAlfa ? amostraAlfa.Row(y)[x] : 0;
            const uint32_t chave = (v & 0x00FFFFFFu) | uint32_t(a) << 24;
            auto [it, novo] = indice.try_emplace(chave, cores.size());
            if (novo)
                cores.push_back({uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), a, 1});
            else
                ++cores[it->second].conta;
        }
        Progresso(y + 1, kLado);
    }
    // By count, most frequent first: each position takes the first entry with the largest
    // count among those from it to the end. Only the first N positions are ever used, so
    // only they are sorted.
    auto ordena = [this](std::vector<Cor>& v, size_t ate, auto maior) {
        const int64_t passos = int64_t(std::min(ate, v.size()));
        for (size_t i = 0; i + 1 < v.size() && i < ate; ++i) {
            size_t m = i;
            for (size_t j = i + 1; j < v.size(); ++j)
                if (maior(v[j], v[m]))
                    m = j;
            if (m != i)
                std::swap(v[i], v[m]);
            Progresso(int64_t(i) + 1, passos);
        }
        if (passos > 0)
            Progresso(passos, passos);
    };
    ordena(cores, size_t(n), [](const Cor& a, const Cor& b) { return a.conta > b.conta; });
    const size_t m = std::min(size_t(n), cores.size());
    cores.resize(m);
    for (Cor& c : cores) {
        const THSV hsv = RGBParaHSV(c.r, c.g, c.b);
        constexpr int64_t k = 255;
        c.chave = usaAlfa ? hsv.H * k * k * k * k + hsv.V * k * k + hsv.S * k + c.a : hsv.H * k * k + hsv.V * k + hsv.S;
    }
    ordena(cores, m, [](const Cor& a, const Cor& b) { return a.chave > b.chave; });
    std::vector<TEntradaCorP> out(static_cast<size_t>(n));
    for (size_t i = 0; i < out.size(); ++i) {
        if (i < m)
            out[i] = {cores[i].r, cores[i].g, cores[i].b, usaAlfa ? cores[i].a : uint8_t(255), tcNormal};
        else
            out[i] = {0, 0, 0, usaAlfa ? uint8_t(0) : uint8_t(255), tcNormal};
    }
    return out;
}
