#include "editor/engine/Eg_filtros.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <thread>
#include <vector>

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

// One term, held within what a sum of 0..255 can take before it becomes an integer, so
// no exponent makes it overflow.
inline int32_t Termo(double v)
{
    v = v == v ? v : 0.0;
    v = v < -512.0 ? -512.0 : v > 512.0 ? 512.0 : v;
    // Adding and taking away 1.5 x 2^52 leaves v rounded to a whole number, halves to the
    // even neighbour (the default rounding of doubles), as RoundHalfEven does, without
    // branches.
    constexpr double kArredonda = 6755399441055744.0;
    return int32_t((v + kArredonda) - kArredonda);
}

// The unit vector of a pixel's offset (a zero vector stays zero), as VecNormalize3D but
// with the length summed in doubles, which hold the squares of 32-bit floats exactly.
inline double Comprimento2(const TPonto3D& a) { return double(a.x) * a.x + double(a.y) * a.y + double(a.z) * a.z; }

inline TPonto3D Normaliza(const TPonto3D& a, double len2)
{
    const float len = float(std::sqrt(len2));
    if (len == 0)
        return {0, 0, 0};
    const float k = 1.0f / len;
    return {a.x * k, a.y * k, a.z * k};
}

// A quick test without the square root for pixels well outside a spot's cone; a margin
// leaves every pixel near the cone's edge to the exact test.
inline bool ForaDoCone(const TPonto3D& W, double len2, const LuzPronta& l)
{
    const double dot = double(W.x) * l.Direcao3D.x + double(W.y) * l.Direcao3D.y + double(W.z) * l.Direcao3D.z;
    const double k = l.CosMeiaAbertura;
    if (k > 0.001)
        return dot <= 0 || dot * dot < k * k * len2 * 0.999;
    if (k < -0.001)
        return false;
    return dot < -0.001 * std::sqrt(len2);
}

// |c| to a whole power: by squaring for the usual exponents, through pow beyond them.
inline double Potencia(double base, int32_t e)
{
    if (e < -64 || e > 64)
        return std::pow(base, double(e));
    uint32_t n = uint32_t(e < 0 ? -e : e);
    double r = 1, b = base;
    while (n) {
        if (n & 1)
            r *= b;
        b *= b;
        n >>= 1;
    }
    return e < 0 ? 1 / r : r;
}

inline int32_t Soma(int32_t s, int32_t t) { return std::clamp(s + t, 0, 255); }

// Lights one row.
void IluminaLinha(uint8_t* px, int32_t y, int32_t largura, const std::vector<LuzPronta>& prontas,
                  const std::array<float, 256>& fracao)
{
    for (int32_t x = 0; x < largura; ++x, px += 4) {
        const double b = fracao[px[0]], g = fracao[px[1]], r = fracao[px[2]];
        int32_t R = 0, G = 0, B = 0;
        for (const LuzPronta& l : prontas) {
            switch (l.Modelo) {
            case lmAmbiente:
                R = Soma(R, Termo(r * l.IntensidadeR));
                G = Soma(G, Termo(g * l.IntensidadeG));
                B = Soma(B, Termo(b * l.IntensidadeB));
                break;
            case lmOmni: {
                const int64_t dx = x - l.X, dy = y - l.Y;
                const int64_t d2 = dx * dx + dy * dy;
                if (d2 > l.RaioOmni2)
                    break;
                const int64_t t = std::min<int64_t>(d2 * 255 / l.RaioOmni2, 255);
                const double f = float(255 - t) / 255.0f;
                R = Soma(R, Termo(r * l.IntensidadeR * f));
                G = Soma(G, Termo(g * l.IntensidadeG * f));
                B = Soma(B, Termo(b * l.IntensidadeB * f));
                break;
            }
            case lmSpot: {
                const TPonto3D W = VecSub3D(TPonto3D{float(x), float(y), 0.0f}, l.Posicao3D);
                const double len2 = Comprimento2(W);
                if (ForaDoCone(W, len2, l))
                    break;
                const float c = VecDot3D(Normaliza(W, len2), l.Direcao3D);
                if (l.CosMeiaAbertura > c)
                    break;
                const double s = Potencia(std::fabs(c), l.Penumbra);
                R = Soma(R, Termo(r * l.IntensidadeR * s));
                G = Soma(G, Termo(g * l.IntensidadeG * s));
                B = Soma(B, Termo(b * l.IntensidadeB * s));
                R = Soma(R, Termo(r * l.RaioSpot * s));
                G = Soma(G, Termo(g * l.RaioSpot * s));
                B = Soma(B, Termo(b * l.RaioSpot * s));
                break;
            }
            }
        }
        px[0] = uint8_t(B);
        px[1] = uint8_t(G);
        px[2] = uint8_t(R);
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

    // Rows are independent: bands of rows are lit on several threads, and the progress
    // of each row is told on this thread once its band is done.
    const int64_t trabalhoLinha = int64_t(bmp.Largura) * std::max<int32_t>(quantidade, 1);
    const int32_t linhasPorBanda = 64;
    const int32_t threads = trabalhoLinha * linhasPorBanda < 200000
                                ? 1
                                : int32_t(std::clamp(std::thread::hardware_concurrency(), 1u, 16u));
    for (int32_t y0 = 0; y0 < bmp.Altura; y0 += linhasPorBanda) {
        const int32_t y1 = std::min(bmp.Altura, y0 + linhasPorBanda);
        auto faixa = [&](int32_t primeira) {
            for (int32_t y = y0 + primeira; y < y1; y += threads)
                IluminaLinha(bmp.Linha(y), y, bmp.Largura, prontas, fracao);
        };
        if (threads == 1) {
            faixa(0);
        } else {
            std::vector<std::thread> pool;
            for (int32_t t = 1; t < threads; ++t)
                pool.emplace_back(faixa, t);
            faixa(0);
            for (std::thread& t : pool)
                t.join();
        }
        for (int32_t y = y0; y < y1; ++y)
            Progresso(y, bmp.Altura);
    }
}
