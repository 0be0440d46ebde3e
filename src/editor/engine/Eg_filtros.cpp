#include "editor/engine/Eg_filtros.h"

#include "platform/Processors.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <numbers>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void TBitmapOriginal::Copia(const TImagem32& bmp)
{
    w_ = bmp.Bits ? std::max(bmp.Largura, 0) : 0;
    h_ = bmp.Bits ? std::max(bmp.Altura, 0) : 0;
    const size_t linha = size_t(w_) * 4;
    px_.resize(linha * size_t(h_));
    for (int32_t y = 0; y < h_; ++y)
        std::memcpy(px_.data() + linha * size_t(y), bmp.Linha(y), linha);
}

bool TBitmapOriginal::Restaura(const TImagem32& bmp) const
{
    if (bmp.Largura != w_ || bmp.Altura != h_ || (!bmp.Bits && w_ * h_ != 0))
        return false;
    const size_t linha = size_t(w_) * 4;
    for (int32_t y = 0; y < h_; ++y)
        std::memcpy(bmp.Linha(y), px_.data() + linha * size_t(y), linha);
    return true;
}

TLuz LuzPadrao()
{
    TLuz l;
    l.Modelo = lmSpot;
    l.Vermelho = l.Verde = l.Azul = 255;
    l.X = 30, l.Y = 30;
    l.Direcao = 90;
    l.Altitude = 50;
    l.Abertura = 60;
    l.Brilho = 150;
    l.Raio = 100;
    l.Penumbra = 20;
    l.Elevacao = 60;
    return l;
}

TLuz LuzGlobal()
{
    TLuz l = LuzPadrao();
    l.Modelo = lmAmbiente;
    l.Brilho = 100;
    return l;
}

void TFiltros::Progresso(int32_t y, int32_t altura)
{
    Percentual = uint8_t(std::clamp(RoundHalfEven(double(y) * (100.0 / double(altura))), 0, 100));
    if (OnProgresso)
        OnProgresso(Percentual);
}

void TFiltros::AplicaBrilhoContraste(const TImagem32& bmp, const TParametrosBC& p)
{
    if (bmp.Largura <= 0 || bmp.Altura <= 0 || !bmp.Bits)
        return;
    Percentual = 0;
    const double B = p.Brilho, I = p.Intensidade;
    const double C = p.Intensidade != 0 ? double(RoundHalfEven(I / 100 * p.Contraste + p.Contraste)) : p.Contraste;
    // The result depends on the byte alone, so one table serves every pixel.
    std::array<uint8_t, 256> tabela;
    for (int v = 0; v < 256; ++v) {
        const double r = v + B / 100 * 255 + C / 100 * (v - 127) + I / 100 * v;
        tabela[size_t(v)] = uint8_t(std::clamp(RoundHalfEven(r), 0, 255));
    }
    std::array<uint8_t, 256> igual;
    for (int v = 0; v < 256; ++v)
        igual[size_t(v)] = uint8_t(v);
    const uint8_t* tb = p.Azul ? tabela.data() : igual.data();
    const uint8_t* tg = p.Verde ? tabela.data() : igual.data();
    const uint8_t* tr = p.Vermelho ? tabela.data() : igual.data();
    for (int32_t y = 0; y < bmp.Altura; ++y) {
        uint8_t* px = bmp.Linha(y);
        for (int32_t x = 0; x < bmp.Largura; ++x, px += 4) {
            px[0] = tb[px[0]];
            px[1] = tg[px[1]];
            px[2] = tr[px[2]];
        }
        Progresso(y, bmp.Altura);
    }
}

namespace {

constexpr double kRad = std::numbers::pi / 180;

// What a light needs in the loops, worked out once per run.
struct LuzPronta {
    TLampadaModelo Modelo;
    float IntensidadeR, IntensidadeG, IntensidadeB;
    int64_t X, Y;
    int64_t RaioOmni2;
    TPonto3D Posicao3D, Direcao3D;
    float RaioSpot;
    double CosMeiaAbertura;
    int32_t Penumbra;
};

LuzPronta Prepara(const TLuz& l, int32_t larguraOriginal)
{
    LuzPronta p{};
    p.Modelo = l.Modelo;
    p.X = l.X, p.Y = l.Y;
    p.IntensidadeR = float(l.Vermelho * (l.Brilho / 100.0));
    p.IntensidadeG = float(l.Verde * (l.Brilho / 100.0));
    p.IntensidadeB = float(l.Azul * (l.Brilho / 100.0));
    if (l.Modelo == lmOmni) {
        const double fator = (201 - l.Altitude) / 100.0;
        p.IntensidadeR = float(p.IntensidadeR * fator);
        p.IntensidadeG = float(p.IntensidadeG * fator);
        p.IntensidadeB = float(p.IntensidadeB * fator);
        const int64_t raio = RoundHalfEven(double(larguraOriginal / 2) * l.Raio / 100);
        p.RaioOmni2 = std::max<int64_t>(raio * raio, 1);
    } else if (l.Modelo == lmSpot) {
        p.Posicao3D = {float(l.X), float(l.Y), float(l.Altitude)};
        const int32_t meia = l.Abertura / 2;
        p.CosMeiaAbertura = std::cos(meia * kRad);
        p.RaioSpot = float(l.Raio);
        const int32_t e = l.Elevacao >= 90 ? 89 : l.Elevacao;
        const double L = std::tan(e * kRad) * l.Altitude;
        const double giro = (double(l.Direcao) - 90) * kRad;
        p.Direcao3D = VecNormalize3D(TPonto3D{float(std::cos(giro) * L), float(std::sin(giro) * L), -100.0f});
        p.Penumbra = l.Penumbra;
    }
    return p;
}

// The loops below run over one row at a time, light by light, in plain arithmetic without
// branches so that the compiler can work on several pixels at once. Sums are kept as
// doubles holding whole numbers; every step rounds exactly as the integer form would.

// Adding and taking away 1.5 x 2^52 leaves a double within +-2^51 rounded to a whole
// number, halves to the even neighbour (the default rounding of doubles), as RoundHalfEven
// does.
constexpr double kArredonda = 6755399441055744.0;

// One term added to a sum of 0..255: the term is held within what such a sum can take (a
// NaN counts as 0) before it is rounded, so no exponent makes it overflow, and the sum is
// held within 0..255 after the addition.
inline double Soma(double soma, double v)
{
    v = v == v ? v : 0.0;
    v = std::min(std::max(v, -512.0), 512.0);
    v = (v + kArredonda) - kArredonda;
    return std::min(std::max(soma + v, 0.0), 255.0);
}

// One row's working values: the channel fractions, the running sums, and a light's factor
// for each pixel (0 where the light does not reach).
struct Linha {
    std::vector<double> r, g, b, R, G, B, s;
    void Dimensiona(size_t largura)
    {
        for (std::vector<double>* v : {&r, &g, &b, &R, &G, &B, &s})
            v->resize(largura);
    }
};

#if defined(__SSE2__)
// Soma on two pixels at once.
inline __m128d Soma2(__m128d soma, __m128d v)
{
    v = _mm_and_pd(v, _mm_cmpord_pd(v, v));
    v = _mm_min_pd(_mm_max_pd(v, _mm_set1_pd(-512.0)), _mm_set1_pd(512.0));
    const __m128d arredonda = _mm_set1_pd(kArredonda);
    v = _mm_sub_pd(_mm_add_pd(v, arredonda), arredonda);
    return _mm_min_pd(_mm_max_pd(_mm_add_pd(soma, v), _mm_setzero_pd()), _mm_set1_pd(255.0));
}
#endif

// Adds one term to every pixel of a channel: Round(channel x k x f[x]), or Round(channel
// x k) when no factor is given.
void AcumulaCanal(const double* __restrict canal, double* __restrict soma, size_t largura, double k,
                  const double* __restrict f)
{
    size_t x = 0;
#if defined(__SSE2__)
    const __m128d kk = _mm_set1_pd(k);
    if (f) {
        for (; x + 2 <= largura; x += 2) {
            const __m128d v = _mm_mul_pd(_mm_mul_pd(_mm_loadu_pd(canal + x), kk), _mm_loadu_pd(f + x));
            _mm_storeu_pd(soma + x, Soma2(_mm_loadu_pd(soma + x), v));
        }
    } else {
        for (; x + 2 <= largura; x += 2) {
            const __m128d v = _mm_mul_pd(_mm_loadu_pd(canal + x), kk);
            _mm_storeu_pd(soma + x, Soma2(_mm_loadu_pd(soma + x), v));
        }
    }
#endif
    for (; x < largura; ++x)
        soma[x] = Soma(soma[x], f ? canal[x] * k * f[x] : canal[x] * k);
}

void Acumula(Linha& ln, size_t largura, float kR, float kG, float kB, const double* f)
{
    AcumulaCanal(ln.r.data(), ln.R.data(), largura, kR, f);
    AcumulaCanal(ln.g.data(), ln.G.data(), largura, kG, f);
    AcumulaCanal(ln.b.data(), ln.B.data(), largura, kB, f);
}

// A spot light's factor for each pixel of row y: s = |c| to the power Penumbra inside the
// cone, 0 outside it, where c is the cosine between the light's direction and the unit
// vector from the light to the pixel (a zero vector stays zero), in 32-bit floats. The
// length is summed in doubles, which hold the squares of 32-bit floats exactly. A quick
// test without the square root rules out pixels well outside the cone; its margin leaves
// every pixel near the cone's edge to the exact test.
struct Spot {
    float px, wy, wz, dx, dy, dz;
    double wy2, wz2, ddy, ddz, k, kk;
    int modo;  // the quick test by the cone's width: 1 narrow, 2 none, 3 about a half space

    Spot(int32_t y, const LuzPronta& l)
    {
        px = l.Posicao3D.x;
        wy = float(y) - l.Posicao3D.y, wz = 0.0f - l.Posicao3D.z;
        dx = l.Direcao3D.x, dy = l.Direcao3D.y, dz = l.Direcao3D.z;
        wy2 = double(wy) * wy, wz2 = double(wz) * wz;
        ddy = double(wy) * dy, ddz = double(wz) * dz;
        k = l.CosMeiaAbertura, kk = k * k;
        modo = k > 0.001 ? 1 : k < -0.001 ? 2 : 3;
    }

    // |c| of pixel x, and whether the pixel lies in the cone.
    bool Pixel(int32_t x, double& base) const
    {
        const float wx = float(x) - px;
        const double len2 = double(wx) * wx + wy2 + wz2;
        const double dot = double(wx) * dx + ddy + ddz;
        const bool fora = modo == 1 ? dot <= 0 || dot * dot < kk * len2 * 0.999
                          : modo == 2 ? false
                                      : dot < -0.001 * std::sqrt(len2);
        const float len = float(std::sqrt(len2));
        float c = 0;
        if (len != 0) {
            const float inv = 1.0f / len;
            c = wx * inv * dx + wy * inv * dy + wz * inv * dz;
        }
        base = std::fabs(double(c));
        return !fora && !(k > c);
    }
};

// |c| to a whole power: by squaring for the usual exponents, through pow beyond them.
inline double Potencia(double base, int32_t e)
{
    if (e < -64 || e > 64)
        return std::pow(base, double(e));
    double r = 1;
    for (uint32_t n = uint32_t(e < 0 ? -e : e); n; n >>= 1) {
        if (n & 1)
            r *= base;
        if (n > 1)
            base *= base;
    }
    return e < 0 ? 1 / r : r;
}

// Lights row y with one spot light: for each pixel in the cone, Round(channel x intensity
// x s), then Round(channel x highlight x s), each added to the channel's sum.
void IluminaSpot(Linha& ln, int32_t y, size_t largura, const LuzPronta& l)
{
    const Spot sp(y, l);
    const double* __restrict r = ln.r.data();
    const double* __restrict g = ln.g.data();
    const double* __restrict b = ln.b.data();
    double* __restrict R = ln.R.data();
    double* __restrict G = ln.G.data();
    double* __restrict B = ln.B.data();
    const double kR = l.IntensidadeR, kG = l.IntensidadeG, kB = l.IntensidadeB, kS = l.RaioSpot;
    const int32_t e = l.Penumbra;
    size_t x = 0;
#if defined(__SSE2__)
    {
        const __m128d wy2 = _mm_set1_pd(sp.wy2), wz2 = _mm_set1_pd(sp.wz2);
        const __m128d ddx = _mm_set1_pd(double(sp.dx)), ddy = _mm_set1_pd(sp.ddy), ddz = _mm_set1_pd(sp.ddz);
        const __m128d k = _mm_set1_pd(sp.k), kk = _mm_set1_pd(sp.kk), zero = _mm_setzero_pd();
        const __m128 px = _mm_set1_ps(sp.px), wy = _mm_set1_ps(sp.wy), wz = _mm_set1_ps(sp.wz);
        const __m128 dx = _mm_set1_ps(sp.dx), dy = _mm_set1_ps(sp.dy), dz = _mm_set1_ps(sp.dz);
        const __m128 um = _mm_set1_ps(1.0f), zerof = _mm_setzero_ps();
        const __m128d abs = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFFll));
        const __m128d umd = _mm_set1_pd(1.0);
        const __m128d vR = _mm_set1_pd(kR), vG = _mm_set1_pd(kG), vB = _mm_set1_pd(kB), vS = _mm_set1_pd(kS);
        const bool pow = e < -64 || e > 64;
        const uint32_t n0 = uint32_t(e < 0 ? -int64_t(e) : e);
        for (; x + 2 <= largura; x += 2) {
            const __m128 wx = _mm_sub_ps(_mm_cvtepi32_ps(_mm_set_epi32(0, 0, int32_t(x + 1), int32_t(x))), px);
            const __m128d wxd = _mm_cvtps_pd(wx);
            const __m128d len2 = _mm_add_pd(_mm_add_pd(_mm_mul_pd(wxd, wxd), wy2), wz2);
            const __m128d dot = _mm_add_pd(_mm_add_pd(_mm_mul_pd(wxd, ddx), ddy), ddz);
            __m128d fora;
            if (sp.modo == 1) {
                fora = _mm_or_pd(_mm_cmple_pd(dot, zero),
                                 _mm_cmplt_pd(_mm_mul_pd(dot, dot), _mm_mul_pd(_mm_mul_pd(kk, len2), _mm_set1_pd(0.999))));
                if (_mm_movemask_pd(fora) == 3)
                    continue;
            } else {
                fora = zero;
            }
            const __m128d raiz = _mm_sqrt_pd(len2);
            if (sp.modo == 3)
                fora = _mm_cmplt_pd(dot, _mm_mul_pd(_mm_set1_pd(-0.001), raiz));
            const __m128 len = _mm_cvtpd_ps(raiz);
            const __m128 nulo = _mm_cmpeq_ps(len, zerof);
            const __m128 inv = _mm_div_ps(um, _mm_or_ps(_mm_and_ps(nulo, um), _mm_andnot_ps(nulo, len)));
            const __m128 prod = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_mul_ps(wx, inv), dx), _mm_mul_ps(_mm_mul_ps(wy, inv), dy)),
                                           _mm_mul_ps(_mm_mul_ps(wz, inv), dz));
            const __m128d c = _mm_cvtps_pd(_mm_andnot_ps(nulo, prod));
            const __m128d fora2 = _mm_or_pd(fora, _mm_cmpgt_pd(k, c));
            const int m = _mm_movemask_pd(fora2);
            if (m == 3)
                continue;
            __m128d base = _mm_and_pd(c, abs), sv;
            if (pow) {
                double bb[2];
                _mm_storeu_pd(bb, base);
                sv = _mm_set_pd(std::pow(bb[1], double(e)), std::pow(bb[0], double(e)));
            } else {
                sv = umd;
                for (uint32_t n = n0; n; n >>= 1) {
                    if (n & 1)
                        sv = _mm_mul_pd(sv, base);
                    if (n > 1)
                        base = _mm_mul_pd(base, base);
                }
                if (e < 0)
                    sv = _mm_div_pd(umd, sv);
            }
            sv = _mm_andnot_pd(fora2, sv);
            const __m128d cr = _mm_loadu_pd(r + x), cg = _mm_loadu_pd(g + x), cb = _mm_loadu_pd(b + x);
            _mm_storeu_pd(R + x, Soma2(Soma2(_mm_loadu_pd(R + x), _mm_mul_pd(_mm_mul_pd(cr, vR), sv)),
                                       _mm_mul_pd(_mm_mul_pd(cr, vS), sv)));
            _mm_storeu_pd(G + x, Soma2(Soma2(_mm_loadu_pd(G + x), _mm_mul_pd(_mm_mul_pd(cg, vG), sv)),
                                       _mm_mul_pd(_mm_mul_pd(cg, vS), sv)));
            _mm_storeu_pd(B + x, Soma2(Soma2(_mm_loadu_pd(B + x), _mm_mul_pd(_mm_mul_pd(cb, vB), sv)),
                                       _mm_mul_pd(_mm_mul_pd(cb, vS), sv)));
        }
    }
#endif
    for (; x < largura; ++x) {
        double base;
        if (!sp.Pixel(int32_t(x), base))
            continue;
        const double sv = Potencia(base, e);
        R[x] = Soma(Soma(R[x], r[x] * kR * sv), r[x] * kS * sv);
        G[x] = Soma(Soma(G[x], g[x] * kG * sv), g[x] * kS * sv);
        B[x] = Soma(Soma(B[x], b[x] * kB * sv), b[x] * kS * sv);
    }
}

// An omni light's factor (255 - t) / 255 for each pixel of row y, 0 beyond its reach.
void FatorOmni(Linha& ln, int32_t y, size_t largura, const LuzPronta& l)
{
    double* __restrict s = ln.s.data();
    // Squares of offsets within 32 bits sum without overflow in 64 unsigned bits.
    const int64_t dy = int64_t(y) - l.Y;
    const uint64_t dy2 = uint64_t(dy * dy);
    const uint64_t alcance = uint64_t(l.RaioOmni2);
    for (size_t x = 0; x < largura; ++x) {
        const int64_t dx = int64_t(x) - l.X;
        const uint64_t d2 = uint64_t(dx * dx) + dy2;
        const uint64_t t = std::min<uint64_t>(d2, alcance) * 255 / alcance;
        s[x] = d2 > alcance ? 0.0 : double(float(255 - int32_t(t)) / 255.0f);
    }
}

// Lights one row, light by light over the whole row; each pixel meets the lights in their
// order, as when it is lit alone.
void IluminaLinha(uint8_t* px, int32_t y, int32_t largura, const std::vector<LuzPronta>& prontas,
                  const std::array<float, 256>& fracao, Linha& ln)
{
    const size_t w = size_t(largura);
    ln.Dimensiona(w);
    for (size_t x = 0; x < w; ++x) {
        const uint8_t* p = px + 4 * x;
        ln.b[x] = fracao[p[0]], ln.g[x] = fracao[p[1]], ln.r[x] = fracao[p[2]];
        ln.R[x] = ln.G[x] = ln.B[x] = 0.0;
    }
    for (const LuzPronta& l : prontas) {
        switch (l.Modelo) {
        case lmAmbiente:
            Acumula(ln, w, l.IntensidadeR, l.IntensidadeG, l.IntensidadeB, nullptr);
            break;
        case lmOmni:
            FatorOmni(ln, y, w, l);
            Acumula(ln, w, l.IntensidadeR, l.IntensidadeG, l.IntensidadeB, ln.s.data());
            break;
        case lmSpot:
            IluminaSpot(ln, y, w, l);
            break;
        }
    }
    for (size_t x = 0; x < w; ++x) {
        uint8_t* p = px + 4 * x;
        p[0] = uint8_t(ln.B[x]);
        p[1] = uint8_t(ln.G[x]);
        p[2] = uint8_t(ln.R[x]);
    }
}

}  // namespace

void TFiltros::AplicaLuzes(const TImagem32& bmp, const TLuz* luzes, int32_t quantidade, int32_t larguraOriginal)
{
    if (bmp.Largura <= 0 || bmp.Altura <= 0 || !bmp.Bits)
        return;
    Percentual = 0;
    quantidade = std::clamp(quantidade, 0, kMaxLuzes);
    std::vector<LuzPronta> prontas;
    prontas.reserve(size_t(quantidade));
    for (int32_t i = 0; i < quantidade; ++i)
        prontas.push_back(Prepara(luzes[i], larguraOriginal));
    std::array<float, 256> fracao;
    for (int v = 0; v < 256; ++v)
        fracao[size_t(v)] = float(v) / 255.0f;

    // Rows are independent: worker threads take rows one at a time as they come free, and
    // this thread, working too, tells each row's progress in order once it and all rows
    // before it are done.
    const int64_t trabalho = int64_t(bmp.Largura) * bmp.Altura * std::max<int32_t>(quantidade, 1);
    const int32_t threads = trabalho < 2000000
                                ? 1
                                : std::min(UsableProcessors(), 16);
    std::atomic<int32_t> proxima{0};
    std::vector<std::atomic<bool>> pronta(size_t(bmp.Altura));
    auto trabalha = [&](Linha& ln, bool umaLinha) {
        for (;;) {
            const int32_t y = proxima.fetch_add(1, std::memory_order_relaxed);
            if (y >= bmp.Altura)
                return false;
            IluminaLinha(bmp.Linha(y), y, bmp.Largura, prontas, fracao, ln);
            pronta[size_t(y)].store(true, std::memory_order_release);
            if (umaLinha)
                return true;
        }
    };
    std::vector<std::thread> pool;
    for (int32_t t = 1; t < threads; ++t) {
        // Without a further thread the rows left go to those already running.
        try {
            pool.emplace_back([&] {
                Linha ln;
                trabalha(ln, false);
            });
        } catch (const std::system_error&) {
            break;
        }
    }
    Linha ln;
    int32_t contada = 0;
    auto conta = [&] {
        while (contada < bmp.Altura && pronta[size_t(contada)].load(std::memory_order_acquire))
            Progresso(contada++, bmp.Altura);
    };
    while (trabalha(ln, true))
        conta();
    for (std::thread& t : pool)
        t.join();
    conta();
}
