#include "platform/PaletteFile.h"

#include "platform/AtomicFile.h"

namespace {

struct Corrida {
    int32_t primeiro, pares;  // first entry, number of pairs
    int r0, g0, b0;           // the first entry of the run
    int dr, dg, db;           // step per pair
    int pr, pg, pb;           // the second entry of a pair, from the first
};

// The coloured runs: each fills pairs of entries stepping by 13 per pair.
constexpr Corrida kCorridas[] = {
    {0, 15, 255, 0, 0, 0, 13, 0, 0, 6, 0},
    {30, 5, 255, 194, 0, 0, 13, 0, 0, 7, 0},
    {40, 9, 251, 255, 0, -13, 0, 0, -7, 0, 0},
    {58, 3, 134, 255, 0, -13, 0, 0, -6, 0, 0},
    {64, 7, 95, 255, 0, -13, 0, 0, -6, 0, 0},
    {79, 5, 0, 255, 2, 0, 0, 13, 0, 0, 7},
    {89, 15, 0, 255, 67, 0, 0, 13, 0, 0, 6},
    {119, 4, 0, 249, 255, 0, -13, 0, 0, -7, 0},
    {128, 10, 0, 190, 255, 0, -13, 0, 0, -6, 0},
    {148, 5, 0, 61, 255, 0, -13, 0, 0, -7, 0},
    {158, 10, 4, 0, 255, 13, 0, 0, 7, 0, 0},
    {178, 7, 134, 0, 255, 13, 0, 0, 6, 0, 0},
};

}  // namespace

std::vector<TEntradaCorP> DefaultPaletteEntries(int32_t n)
{
    std::vector<TEntradaCorP> todas(kDefaultPaletteSize, kEntradaVazia);
    auto poe = [&todas](int32_t i, int r, int g, int b) {
        todas[size_t(i)] = TEntradaCorP{uint8_t(r), uint8_t(g), uint8_t(b), 255, tcNormal};
    };
    for (const Corrida& c : kCorridas)
        for (int k = 0; k < c.pares; ++k) {
            const int r = c.r0 + c.dr * k, g = c.g0 + c.dg * k, b = c.b0 + c.db * k;
            poe(c.primeiro + 2 * k, r, g, b);
            poe(c.primeiro + 2 * k + 1, r + c.pr, g + c.pg, b + c.pb);
        }
    poe(78, 4, 255, 0);
    poe(127, 0, 197, 255);
    const int azulVermelho[] = {225, 231, 238, 244, 251};
    for (int k = 0; k < 5; ++k)
        poe(192 + k, azulVermelho[k], 0, 255);
    auto cinza = [&poe](int32_t i, int v) { poe(i, v, v, v); };
    const int claros[] = {255, 253, 251, 249};
    for (int k = 0; k < 4; ++k)
        cinza(197 + k, claros[k]);
    struct Queda { int32_t primeiro, quantos; int inicio; };
    constexpr Queda kQuedas[] = {{201, 6, 246}, {207, 6, 233}, {213, 6, 220}, {219, 6, 207}, {225, 7, 194},
                                 {232, 6, 179}, {238, 6, 166}, {244, 6, 153}, {250, 6, 140}};
    for (const Queda& q : kQuedas)
        for (int k = 0; k < q.quantos; ++k)
            cinza(q.primeiro + k, q.inicio - 2 * k);
    const int medios[] = {128, 125, 123, 121, 119, 117};
    const int escuros[] = {63, 61, 58, 56, 54, 52};
    for (int k = 0; k < 5; ++k)
        for (int j = 0; j < 6; ++j) {
            cinza(256 + 6 * k + j, medios[j] - 13 * k);
            cinza(286 + 6 * k + j, escuros[j] - 13 * k);
        }
    cinza(316, 2);
    cinza(317, 4);
    cinza(318, 6);
    if (n < 1)
        return {};
    todas.resize(size_t(n), kEntradaVazia);
    return todas;
}

std::vector<uint8_t> EncodePalette(std::span<const TEntradaCorP> entries)
{
    std::vector<uint8_t> out;
    out.reserve(entries.size() * kPaletteEntryBytes);
    for (const TEntradaCorP& e : entries) {
        out.push_back(e.R);
        out.push_back(e.G);
        out.push_back(e.B);
        out.push_back(e.A);
        out.push_back(uint8_t(e.Tipo));
    }
    return out;
}

size_t DecodePaletteInto(std::span<const uint8_t> bytes, std::span<TEntradaCorP> entries)
{
    const size_t n = std::min(bytes.size() / kPaletteEntryBytes, entries.size());
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = bytes.data() + i * kPaletteEntryBytes;
        entries[i] = TEntradaCorP{p[0], p[1], p[2], p[3], TTipoCor(p[4])};
    }
    return n;
}

Result LoadPaletteFile(const std::filesystem::path& path, std::vector<TEntradaCorP>& entries)
{
    std::vector<uint8_t> bytes;
    uint64_t tamanho = 0;
    if (Result r = ReadFileStart(path, entries.size() * kPaletteEntryBytes, bytes, tamanho); !r)
        return r;
    std::vector<TEntradaCorP> copia = entries;
    DecodePaletteInto(bytes, copia);
    entries = std::move(copia);
    return Result::Success();
}

Result SavePaletteFile(const std::filesystem::path& path, std::span<const TEntradaCorP> entries)
{
    return WriteFileAtomically(path, EncodePalette(entries));
}
