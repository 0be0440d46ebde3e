#include "editor/engine/Eg_ferra.h"

#include "platform/AsciiCase.h"
#include "platform/AtomicFile.h"
#include "platform/ByteIO.h"

#include <algorithm>
#include <optional>
#include <system_error>

namespace {

constexpr int kLadoBrush = 32;
// A brush file is a small picture; anything larger than this is not one.
constexpr uint64_t kMaiorArquivoBrush = 1u << 20;
// A pixel of the reader that is neither pure white nor pure black.
constexpr uint32_t kNemBrancoNemPreto = 0xFF000000u;

using PixelsBrush = std::array<uint32_t, kLadoBrush * kLadoBrush>;

// One channel of a bit-field pixel scaled to 0..255 (a missing mask reads 0).
uint32_t Canal(uint32_t v, uint32_t mascara)
{
    if (mascara == 0)
        return 0;
    int desloca = 0;
    while (!(mascara & 1u)) {
        mascara >>= 1;
        ++desloca;
    }
    return uint32_t((uint64_t((v >> desloca) & mascara) * 255u + mascara / 2) / mascara);
}

// The pixels (0x00RRGGBB, top row first) of a BMP file of exactly 32 x 32: 1, 4 or 8 bits
// with a colour table, 16, 24 or 32 bits, plain or with bit fields; the old short header
// too. Anything else (another size, run-length data, a damaged file, pixels that begin
// inside the header) gives nothing. The colour table ends where the pixels begin.
std::optional<PixelsBrush> LeBmpBrush(std::span<const uint8_t> arquivo)
{
    ByteReader r(arquivo);
    if (r.u8() != 'B' || r.u8() != 'M')
        return std::nullopt;
    r.skip(8);
    const uint32_t inicioPixels = r.u32();
    const uint32_t tamCabecalho = r.u32();
    int32_t w = 0, h = 0;
    uint16_t bits = 0;
    uint32_t compressao = 0, usadas = 0;
    std::array<uint32_t, 3> mascaras{};
    size_t inicioTabela = 0, entradaTabela = 4;
    if (tamCabecalho == 12) {
        w = r.u16();
        h = int16_t(r.u16());
        r.skip(2);
        bits = r.u16();
        inicioTabela = 14 + 12;
        entradaTabela = 3;
    } else if (tamCabecalho >= 40 && tamCabecalho <= 1024) {
        w = r.i32();
        h = r.i32();
        r.skip(2);
        bits = r.u16();
        compressao = r.u32();
        r.skip(12);
        usadas = r.u32();
        r.skip(4);
        inicioTabela = 14 + size_t(tamCabecalho);
        if (compressao == 3) {
            // The masks sit in a longer header, or right after the short one.
            if (tamCabecalho == 40)
                inicioTabela += 12;
            for (uint32_t& m : mascaras)
                m = r.u32();
        }
    } else {
        return std::nullopt;
    }
    if (r.failed() || w != kLadoBrush || (h != kLadoBrush && h != -kLadoBrush))
        return std::nullopt;
    const bool paleta = bits == 1 || bits == 4 || bits == 8;
    if (!(paleta || bits == 16 || bits == 24 || bits == 32))
        return std::nullopt;
    if (!(compressao == 0 || (compressao == 3 && (bits == 16 || bits == 32))))
        return std::nullopt;
    // The pixels begin after the header and its masks; the colour table, in between,
    // holds only what fits there: pixel bytes are never read as colours.
    if (inicioPixels < inicioTabela)
        return std::nullopt;
    if (compressao == 0 && bits == 16)
        mascaras = {0x7C00u, 0x03E0u, 0x001Fu};
    if (compressao == 0 && bits == 32)
        mascaras = {0xFF0000u, 0x00FF00u, 0x0000FFu};

    std::array<uint32_t, 256> tabela{};
    size_t entradas = 0;
    if (paleta) {
        const size_t maximo = size_t(1) << bits;
        entradas = usadas == 0 || usadas > maximo ? maximo : usadas;
        entradas = std::min(entradas, (inicioPixels - inicioTabela) / entradaTabela);
        ByteReader t(arquivo);
        if (!t.seek(inicioTabela))
            return std::nullopt;
        for (size_t i = 0; i < entradas; ++i) {
            const uint32_t b = t.u8(), g = t.u8(), rr = t.u8();
            if (entradaTabela == 4)
                t.skip(1);
            tabela[i] = rr << 16 | g << 8 | b;
        }
        if (t.failed())
            return std::nullopt;
    }

    const size_t linha = (size_t(kLadoBrush) * bits + 31) / 32 * 4;
    if (uint64_t(inicioPixels) + linha * kLadoBrush > arquivo.size())
        return std::nullopt;
    PixelsBrush px{};
    for (int y = 0; y < kLadoBrush; ++y) {
        const uint8_t* d = arquivo.data() + inicioPixels + linha * size_t(h > 0 ? kLadoBrush - 1 - y : y);
        for (int x = 0; x < kLadoBrush; ++x) {
            uint32_t c = 0;
            if (paleta) {
                const int porByte = 8 / bits;
                const uint32_t byte = d[x / porByte];
                const uint32_t i = (byte >> (8 - bits * (x % porByte + 1))) & ((1u << bits) - 1);
                // An index past the colour table is no colour at all.
                c = i < entradas ? tabela[i] : kNemBrancoNemPreto;
            } else if (bits == 24) {
                c = uint32_t(d[3 * x + 2]) << 16 | uint32_t(d[3 * x + 1]) << 8 | d[3 * x];
            } else {
                const uint32_t v = bits == 16 ? uint32_t(d[2 * x] | d[2 * x + 1] << 8)
                                              : uint32_t(d[4 * x] | d[4 * x + 1] << 8 | d[4 * x + 2] << 16 |
                                                         uint32_t(d[4 * x + 3]) << 24);
                c = Canal(v, mascaras[0]) << 16 | Canal(v, mascaras[1]) << 8 | Canal(v, mascaras[2]);
            }
            px[size_t(y * kLadoBrush + x)] = c;
        }
    }
    return px;
}

// A 32 x 32 pattern as an 8-bit BMP with a grey colour table (index i is grey i).
std::vector<uint8_t> BmpBrush(const Plane8& p)
{
    constexpr uint32_t kTabela = 256 * 4, kPixels = kLadoBrush * kLadoBrush;
    constexpr uint32_t kInicio = 14 + 40 + kTabela;
    ByteWriter w;
    w.u8('B');
    w.u8('M');
    w.u32(kInicio + kPixels);
    w.u32(0);
    w.u32(kInicio);
    w.u32(40);
    w.i32(kLadoBrush);
    w.i32(kLadoBrush);
    w.u16(1);
    w.u16(8);
    w.u32(0);
    w.u32(kPixels);
    for (int i = 0; i < 4; ++i)  // resolutions, colours used (all 256) and important
        w.u32(0);
    for (uint32_t i = 0; i < 256; ++i) {
        for (int c = 0; c < 3; ++c)
            w.u8(uint8_t(i));
        w.u8(0);
    }
    for (int y = kLadoBrush - 1; y >= 0; --y)  // bottom row first
        for (int x = 0; x < kLadoBrush; ++x)
            w.u8(p.Get(x, y));
    return std::move(w.buffer());
}

// The brush file of a folder: the name as the program writes it, else a file of that
// name in other letter case, else the name as the program writes it.
std::filesystem::path ArquivoDaPasta(const std::filesystem::path& pasta, const std::string& nome)
{
    std::error_code ec;
    const std::filesystem::path exato = pasta / nome;
    if (std::filesystem::exists(exato, ec))
        return exato;
    for (std::filesystem::directory_iterator it(pasta, ec), fim; !ec && it != fim; it.increment(ec))
        if (AsciiCase::Compare(it->path().filename().string(), nome) == 0)
            return it->path();
    return exato;
}

// A white 32 x 32 pattern with a black figure in (1, 1, 31, 31).
Plane8 Padrao(bool elipse)
{
    Plane8 p;
    // 1 KB; a pattern that cannot be had stays empty, and the tool draws nothing with it.
    (void)p.Create(32, 32);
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
    } else if (t == tfZoom || t == tfEyed) {
        LarguraAtual = 0;
        SubTipoAtual = tfNulo;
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

void TEdFerramentas::CarregaBrushes(const std::filesystem::path& pasta)
{
    auto carrega = [&pasta](const char* nome, std::string& arquivo, Plane8& padrao) {
        const std::filesystem::path caminho = ArquivoDaPasta(pasta, nome);
        arquivo = caminho.string();
        std::vector<uint8_t> bytes;
        if (!ReadWholeFile(caminho, bytes, kMaiorArquivoBrush))
            return;
        const std::optional<PixelsBrush> px = LeBmpBrush(bytes);
        if (!px)
            return;
        for (int y = 0; y < kLadoBrush; ++y)
            for (int x = 0; x < kLadoBrush; ++x) {
                const uint32_t c = (*px)[size_t(y * kLadoBrush + x)];
                if (c == 0xFFFFFFu || c == 0)
                    padrao.Put(x, y, c == 0 ? 0 : 255, PenMode::Copy);
            }
    };
    carrega("BRUSH01.BMP", ArquivoBrush01, BmpBrush01);
    carrega("BRUSH02.BMP", ArquivoBrush02, BmpBrush02);
    BmpBrush01Salvo = BmpBrush01;
    BmpBrush02Salvo = BmpBrush02;
}

Result TEdFerramentas::SalvaBrushes()
{
    std::string falhas;
    auto salva = [&falhas](const std::string& arquivo, const Plane8& padrao, Plane8& salvo) {
        if (arquivo.empty())
            return;
        std::error_code ec;
        if (padrao == salvo && std::filesystem::exists(arquivo, ec))
            return;
        if (const WriteResult w = WriteFileAtomically(arquivo, BmpBrush(padrao)); !w) {
            falhas += (falhas.empty() ? "" : "\n") + ("Cannot write the brush file " + arquivo + ": " + w.error);
            return;
        }
        salvo = padrao;
    };
    salva(ArquivoBrush01, BmpBrush01, BmpBrush01Salvo);
    salva(ArquivoBrush02, BmpBrush02, BmpBrush02Salvo);
    return falhas.empty() ? Result::Success() : Result::Failure(falhas);
}
