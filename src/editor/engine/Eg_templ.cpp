/*
 * Saves and loads template files, which hold a floating selection's colour picture, alpha plane
 * and region. Saving encodes the "200" layout and writes it atomically: signature, colour header
 * and 24-bit pixels, alpha header and bytes, then the region block after its size. Loading checks
 * the signature and hands the bytes to the version 100 or 200 reader. That reader checks every
 * size and the region before it builds new planes, and only then replaces the caller's pictures
 * and region. Failures return a numeric code and leave the reason in Motivo, which the free
 * functions turn into messages. CarregaTemplate loads into the engine's floating pair, then Coloca
 * makes the region the selection, copies the pair to the stretch source and adds an undo step.
 */
#include "editor/engine/Eg_templ.h"

#include "editor/engine/EditorEngine.h"
#include "platform/AtomicFile.h"
#include "platform/ByteIO.h"
#include "platform/Memory.h"

#include <unistd.h>

#include <cctype>
#include <cstring>
#include <new>
#include <system_error>

namespace fs = std::filesystem;
using namespace templ;

namespace {

// Fifteen bytes counting the trailing space; VersaoDe compares only the first 14, so the fifteenth
// byte of a read file is not checked.
constexpr char kAssinatura200[] = "200LVTTEMPLATE ";
constexpr size_t kTamanhoAssinatura = 15;
// The largest region block accepted: its header plus 16 bytes for each of kMaxRetangulos
// rectangles.
constexpr int64_t kMaxRegiao = int64_t(kRegionHeaderSize) + 16 * kMaxRetangulos;

// The system's error for a file that could not be written or read, in the numbers the
// messages have always shown: 2 not found, 3 path not found, 5 access denied, 100 read
// error, 101 write error or disk full.
int32_t CodigoDoSistema(const fs::path& arquivo, bool gravando)
{
    // Errors are swallowed: a status that cannot be read counts as neither a directory nor an
    // existing file.
    std::error_code ec;
    fs::path pasta = arquivo.parent_path();
    // A bare file name lies in the current directory.
    if (pasta.empty())
        pasta = ".";
    const fs::file_status sp = fs::status(pasta, ec);
    // Checked first, so a missing folder gives 3 whether writing or reading.
    if (!fs::is_directory(sp))
        return 3;
    const fs::file_status sa = fs::status(arquivo, ec);
    if (gravando) {
        // When writing, a target that is a directory or a folder without write access gives 5; any
        // other failure is reported as 101.
        if (fs::is_directory(sa) || ::access(pasta.c_str(), W_OK) != 0)
            return 5;
        return 101;
    }
    if (!fs::exists(sa))
        return 2;
    // When reading, an entry that exists but is not a regular file or cannot be read gives 5; a
    // readable file that still failed gives 100.
    if (!fs::is_regular_file(sa) || ::access(arquivo.c_str(), R_OK) != 0)
        return 5;
    return 100;
}

// The codes a region part is refused with, by version.
struct CodigosRegiao {
    // One code per way the region part can fail; version 100 maps several of them to the same
    // code.
    int32_t tamanho, zero, faixa, dados, cabecalho, retangulo, caixa;
};

// Reads the region part (its size, then the block) at the reader's place, checks it
// against the picture it belongs to and builds the region.
int32_t LeRegiao(ByteReader& leitor, int32_t w, int32_t h, CodigosRegiao c, Region& regiao, std::string& motivo)
{
    if (!leitor.has(4)) {
        motivo = "the region's size is missing";
        return c.tamanho;
    }
    const int32_t s = leitor.i32();
    // A size of 0 is refused with the same code as a region covering no pixel.
    if (s == 0) {
        motivo = "the region is empty";
        return c.zero;
    }
    // The size is signed, so a negative size fails here too.
    if (s < int32_t(kRegionHeaderSize) || s > kMaxRegiao) {
        motivo = "the region's size is out of range";
        return c.faixa;
    }
    if (uint64_t(s) > leitor.remaining()) {
        motivo = "the region is cut short";
        return c.dados;
    }
    const std::span<const uint8_t> bloco(leitor.data() + leitor.pos(), size_t(s));
    ByteReader r(bloco);
    // Four 32-bit header fields: the header's own size, a type that must be 1, the rectangle count
    // and the rectangle bytes (0 is allowed). For example, with n = 3 the block must hold exactly
    // 48 bytes after the header.
    const uint32_t tamanho = r.u32(), tipo = r.u32(), n = r.u32(), bytes = r.u32();
    const uint64_t esperado = uint64_t(n) * 16;
    if (r.failed() || tamanho != kRegionHeaderSize || tipo != 1 || esperado != bloco.size() - kRegionHeaderSize ||
        (bytes != 0 && bytes != esperado)) {
        motivo = "the region's header does not agree with its size";
        return c.cabecalho;
    }
    std::vector<RasterRect> rects;
    const Result lido = ReadRegionData(bloco, rects);
    if (!lido) {
        motivo = lido.error;
        return c.retangulo;
    }
    QRegion lida = BuildRegion(std::move(rects));
    // Rectangles without area (or none at all) select nothing: there is nothing to place.
    if (lida.isEmpty()) {
        motivo = "the region covers no pixel";
        return c.zero;
    }
    // Only the box's size is compared with the picture, not its place; Coloca moves a region that
    // lies beyond the drawing.
    const RasterRect caixa = RegionBox(lida);
    if (caixa.Width() > w || caixa.Height() > h) {
        motivo = "the region is larger than the picture";
        return c.caixa;
    }
    regiao = std::move(lida);
    return 0;
}

// The picture takes the new size and pixels; its pen and brush settings stay.
template <typename T>
void Adota(RasterPlane<T>& destino, RasterPlane<T>& novo)
{
    // Move assignment would replace the pen and brush state, so it is saved and put back.
    const DrawState s = destino.State;
    destino = std::move(novo);
    destino.State = s;
}

// The words of every picture whose memory cannot be had.
std::string SemMemoriaPara(int32_t w, int32_t h)
{
    return std::string(kNotEnoughMemory) + " for a picture of " + std::to_string(w) + " x " + std::to_string(h);
}

void PoeU32(uint8_t* p, uint32_t v)
{
    // Little-endian, matching what ByteReader reads back.
    p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16), p[3] = uint8_t(v >> 24);
}

}  // namespace

// Returns the code so that callers can write `return Falha(...)` with the reason kept.
int32_t TEdTemplate::Falha(int32_t codigo, std::string motivo)
{
    Motivo = std::move(motivo);
    return codigo;
}

std::vector<uint8_t> TEdTemplate::Codifica(const Plane32& cor, const Plane8& alfa, const Region& regiao)
{
    // 64-bit, so that w * h * 4 cannot overflow.
    const int64_t w = cor.Width(), h = cor.Height(), w2 = alfa.Width(), h2 = alfa.Height();
    // An empty colour picture gives an empty result, which GravarTemplate reports as kErroVazio.
    if (w * h == 0)
        return {};
    const std::vector<uint8_t> dadosRegiao = regiao ? WriteRegionData(*regiao) : std::vector<uint8_t>{};
    // For example, a 2 x 3 picture with a 2 x 3 alpha plane and no region needs 15 + 12 + 24 + 12
    // + 6 = 69 bytes.
    const size_t total = kTamanhoAssinatura + 12 + size_t(w * h * 4) + 12 + size_t(w2 * h2) +
                         (dadosRegiao.empty() ? 0 : 4 + dadosRegiao.size());
    std::vector<uint8_t> out(total);
    uint8_t* p = out.data();
    std::memcpy(p, kAssinatura200, kTamanhoAssinatura);
    p += kTamanhoAssinatura;
    // The header holds the pixel byte count, then the width and the height.
    PoeU32(p, uint32_t(w * h * 4)), PoeU32(p + 4, uint32_t(w)), PoeU32(p + 8, uint32_t(h));
    p += 12;
    for (int32_t y = 0; y < h; ++y) {
        const uint32_t* row = cor.Row(y);
        for (int32_t x = 0; x < w; ++x, p += 4)
            PoeU32(p, row[x] & 0x00FFFFFF);
    }
    PoeU32(p, uint32_t(w2 * h2)), PoeU32(p + 4, uint32_t(w2)), PoeU32(p + 8, uint32_t(h2));
    p += 12;
    if (w2 * h2 > 0) {
        std::memcpy(p, alfa.Row(0), size_t(w2 * h2));
        p += w2 * h2;
    }
    // A picture without a region has no region part (such a file does not load again).
    if (!dadosRegiao.empty()) {
        PoeU32(p, uint32_t(dadosRegiao.size()));
        std::memcpy(p + 4, dadosRegiao.data(), dadosRegiao.size());
    }
    return out;
}

int32_t TEdTemplate::GravarTemplate(const Plane32& cor, const Plane8& alfa, const Region& regiao)
{
    Motivo.clear();
    std::vector<uint8_t> bytes;
    try {
        // Building the byte vector can run out of memory.
        bytes = Codifica(cor, alfa, regiao);
    } catch (const std::bad_alloc&) {
        return Falha(kErroSemMemoria, std::string(kNotEnoughMemory) + " to write the template");
    }
    if (bytes.empty())
        return Falha(kErroVazio, "the floating selection is empty: nothing was written");
    // Either the whole file is written or the old file stays.
    const WriteResult w = WriteFileAtomically(NomeArquivo, bytes);
    if (!w)
        return Falha(CodigoDoSistema(NomeArquivo, true), w.error);
    return 0;
}

int32_t TEdTemplate::VersaoDe(std::span<const uint8_t> d)
{
    // Too short even for a signature: this code is not kErroVersao, so LerTemplate reports it with
    // the generic reason.
    if (d.size() < kTamanhoAssinatura)
        return -101;
    if (std::memcmp(d.data(), "100LVTTEMPLATE", 14) == 0)
        return 100;
    if (std::memcmp(d.data(), "200LVTTEMPLATE", 14) == 0)
        return 200;
    return kErroVersao;
}

int32_t TEdTemplate::Versao()
{
    std::vector<uint8_t> inicio;
    uint64_t tamanho = 0;
    // Only the signature's bytes are read, so a file that is not a template is refused without
    // loading it all.
    const Result r = ReadFileStart(NomeArquivo, kTamanhoAssinatura, inicio, tamanho);
    if (!r)
        return Falha(kErroVersao, r.error);
    return VersaoDe(inicio);
}

int32_t TEdTemplate::LerTemplate(Plane32& cor, Plane8& alfa, Region& regiao)
{
    Motivo.clear();
    const int32_t v = Versao();
    // Motivo holds the read error when Versao failed to open the file; otherwise the generic
    // reason is used.
    if (v != 100 && v != 200)
        return Falha(kErroVersao, Motivo.empty() ? "the file is not a template" : Motivo);
    // The pictures and the region are taken only at the end: memory that runs out on the
    // way leaves them as they were.
    try {
        std::vector<uint8_t> dados;
        const Result r = ReadWholeFile(NomeArquivo, dados);
        if (!r)
            return Falha(CodigoDoSistema(NomeArquivo, false), r.error);
        // LerDe checks the version again, now on the whole data.
        return LerDe(dados, cor, alfa, regiao);
    } catch (const std::bad_alloc&) {
        std::error_code ec;
        // The size only goes into the message, and shows 0 when it cannot be had.
        const uintmax_t tamanho = fs::file_size(NomeArquivo, ec);
        return Falha(kErroSemMemoria, std::string(kNotEnoughMemory) + " to read a template of " +
                                          std::to_string(ec ? 0 : tamanho) + " bytes");
    }
}

int32_t TEdTemplate::LerDe(std::span<const uint8_t> d, Plane32& cor, Plane8& alfa, Region& regiao)
{
    Motivo.clear();
    switch (VersaoDe(d)) {
    case 100:
        return Ler100(d, cor, alfa, regiao);
    case 200:
        return Ler200(d, cor, alfa, regiao);
    default:
        return Falha(kErroVersao, "the file is not a template");
    }
}

int32_t TEdTemplate::Ler200(std::span<const uint8_t> d, Plane32& cor, Plane8& alfa, Region& regiao)
{
    ByteReader r(d);
    if (!r.skip(kTamanhoAssinatura))
        return Falha(k200Assinatura, "the file is shorter than its signature");
    if (!r.has(12))
        return Falha(k200CabecalhoCor, "the colour header is cut short");
    // The stored byte count is skipped: the size comes from the width and the height.
    r.i32();
    const int32_t w = r.i32(), h = r.i32();
    // Too wide and too high are tested before "no pixels", so each failure keeps its own code.
    if (w > kMaxLargura)
        return Falha(k200LarguraCor, "the colour image is too wide");
    if (h > kMaxAltura)
        return Falha(k200AlturaCor, "the colour image is too high");
    if (w < 1 || h < 1)
        return Falha(k200TamanhoCor, "the colour image has no pixels");
    const int64_t pixels = int64_t(w) * h;
    if (pixels > kRasterMaxPixels)
        return Falha(k200Grande, "the picture is larger than the editor holds");
    // For example, a 100 x 50 picture needs 20,000 colour bytes left in the data.
    if (uint64_t(pixels) * 4 > r.remaining())
        return Falha(k200LinhaCor, "the colour rows are cut short");
    const uint8_t* pxCor = r.data() + r.pos();
    r.skip(size_t(pixels) * 4);
    if (!r.has(12))
        return Falha(k200CabecalhoAlfa, "the alpha header is cut short");
    r.i32();
    const int32_t w2 = r.i32(), h2 = r.i32();
    if (w2 > kMaxLargura)
        return Falha(k200LarguraAlfa, "the alpha image is too wide");
    if (h2 > kMaxAltura)
        return Falha(k200AlturaAlfa, "the alpha image is too high");
    // The alpha plane must match the colour picture's size exactly.
    if (w2 != w || h2 != h)
        return Falha(k200AlfaDiferente, "the alpha image's size differs from the colour image's");
    if (uint64_t(pixels) > r.remaining())
        return Falha(k200LinhaAlfa, "the alpha rows are cut short");
    const uint8_t* pxAlfa = r.data() + r.pos();
    r.skip(size_t(pixels));
    Region lida;
    std::string motivo;
    // The reader now stands at the region part's size.
    const int32_t c = LeRegiao(r, w, h,
                               {k200TamanhoRegiao, k200RegiaoZero, k200FaixaRegiao, k200DadosRegiao,
                                k200CabecalhoRegiao, k200RetanguloRegiao, k200CaixaRegiao},
                               lida, motivo);
    if (c != 0)
        return Falha(c, motivo);

    Plane32 novaCor;
    Plane8 novoAlfa;
    // Planes are created only after every check, so a failure here leaves the caller's pictures
    // and region untouched.
    if (!novaCor.Create(w, h) || !novoAlfa.Create(w, h))
        return Falha(k200Grande, SemMemoriaPara(int32_t(w), h));
    for (int32_t y = 0; y < h; ++y) {
        uint32_t* row = novaCor.Row(y);
        const uint8_t* q = pxCor + size_t(y) * size_t(w) * 4;
        for (int32_t x = 0; x < w; ++x, q += 4)
            row[x] = uint32_t(q[0]) | uint32_t(q[1]) << 8 | uint32_t(q[2]) << 16;
    }
    std::memcpy(novoAlfa.Row(0), pxAlfa, size_t(pixels));
    Adota(cor, novaCor);
    Adota(alfa, novoAlfa);
    regiao = std::move(lida);
    return 0;
}

int32_t TEdTemplate::Ler100(std::span<const uint8_t> d, Plane32& cor, Plane8& alfa, Region& regiao)
{
    ByteReader r(d);
    if (!r.skip(kTamanhoAssinatura))
        return Falha(k100Assinatura, "the file is shorter than its signature");
    if (!r.has(12))
        return Falha(k100Cabecalho, "the header is cut short");
    r.i32();
    // Version 100 stores one more than the picture's width: a stored 65 means 64 columns of one
    // palette byte each.
    const int32_t ws = r.i32(), h = r.i32();
    if (ws > kMaxLargura100)
        return Falha(k100Largura, "the image is too wide");
    if (h > kMaxAltura)
        return Falha(k100Altura, "the image is too high");
    const int64_t w = int64_t(ws) - 1;
    if (w < 1 || h < 1 || w * h > kRasterMaxPixels)
        return Falha(k100Tamanho, "the image has no pixels, or more than the editor holds");
    const int64_t pixels = w * h;
    if (uint64_t(pixels) > r.remaining())
        return Falha(k100Linha, "the rows are cut short");
    const uint8_t* px = r.data() + r.pos();
    r.skip(size_t(pixels));
    Region lida;
    std::string motivo;
    const int32_t c = LeRegiao(r, int32_t(w), h,
                               {k100TamanhoRegiao, k100RegiaoZero, k100Regiao, k100DadosRegiao, k100Regiao,
                                k100Regiao, k100Regiao},
                               lida, motivo);
    if (c != 0)
        return Falha(c, motivo);

    Plane32 novaCor;
    Plane8 novoAlfa;
    if (!novaCor.Create(int32_t(w), h) || !novoAlfa.Create(int32_t(w), h))
        return Falha(k100Tamanho, SemMemoriaPara(int32_t(w), h));
    for (int32_t y = 0; y < h; ++y) {
        uint32_t* row = novaCor.Row(y);
        const uint8_t* q = px + size_t(y) * size_t(w);
        for (int32_t x = 0; x < w; ++x)
            row[x] = Paleta[q[x]] & 0x00FFFFFF;
    }
    // Version 100 has no alpha part, so the picture is fully opaque.
    novoAlfa.Fill(255);
    Adota(cor, novaCor);
    Adota(alfa, novoAlfa);
    regiao = std::move(lida);
    return 0;
}

TPaletaTemplate PaletaTemplate(std::span<const PaletteEntry> entradas)
{
    TPaletaTemplate p{};
    // Packs each entry as 0xRRGGBB; entries past the palette's size are ignored, and a short list
    // leaves the rest 0.
    for (size_t i = 0; i < entradas.size() && i < p.size(); ++i)
        p[i] = uint32_t(entradas[i].red) << 16 | uint32_t(entradas[i].green) << 8 | entradas[i].blue;
    return p;
}

std::string MensagemGravarTemplate(int32_t codigo)
{
    if (codigo == kErroVazio)
        return "Error saving template: the selection is empty.";
    return "Error saving template: " + std::to_string(codigo);
}

std::string MensagemCarregarTemplate(int32_t codigo, const std::string& motivo)
{
    // Memory says what every picture says.
    if (IsNotEnoughMemory(motivo))
        return motivo;
    if (motivo.empty())
        return "Error loading template: " + std::to_string(codigo);
    // The reason goes on after the colon as a clause of the sentence.
    std::string razao = motivo;
    // Only a capital followed by a lowercase letter is lowered: "The region" becomes "the region",
    // while "OK" stays as it is.
    if (razao.size() > 1 && std::isupper(static_cast<unsigned char>(razao[0])) &&
        std::islower(static_cast<unsigned char>(razao[1])))
        razao[0] = char(std::tolower(static_cast<unsigned char>(razao[0])));
    return "Error loading template: " + razao + ".";
}

int32_t GravaTemplate(EditorEngine& motor, const fs::path& arquivo, std::string& mensagem)
{
    TEdTemplate t;
    t.NomeArquivo = arquivo;
    const int32_t c = t.GravarTemplate(motor.EdBmp.BmpFlutuante, motor.EdBmp.BmpFlutuanteAlfa,
                                       motor.EdSelecao.RetornaRegiao());
    // A memory failure already carries its full words in Motivo.
    mensagem = c == 0 ? std::string() : c == kErroSemMemoria ? t.Motivo : MensagemGravarTemplate(c);
    return c;
}

namespace {

// The template just read becomes the selection, its stretch source and an undo step.
int32_t Coloca(EditorEngine& motor, const Region& regiao, std::string& mensagem)
{
    TGerenciaBitmaps& b = motor.EdBmp;
    TEdSelecao& s = motor.EdSelecao;
    s.AssinalaRegiao(regiao);
    // Rebuilds the display copies from the newly assigned region.
    s.RecriaRegioes();
    // Saved where the drawing does not reach: it comes in at the top left corner.
    const RasterRect caixa = RegionBox(regiao);
    // For example, a region whose box starts at x = 800 in a drawing 640 wide is moved by (-800,
    // -y) so that its box starts at (0, 0).
    if (caixa.Left >= b.LarguraTotal || caixa.Top >= b.AlturaTotal) {
        s.MoveAreas({caixa.Left, caixa.Top}, {0, 0});
        s.RecriaRegioes();
    }
    // The floating pair is copied as the stretch source; the alpha copy is tried only when the
    // colour copy succeeded.
    Result feito = TGerenciaBitmaps::CopiaBitmap(b.BmpFlutuante, b.BmpEsticar);
    if (feito)
        feito = TGerenciaBitmaps::CopiaBitmap(b.BmpFlutuanteAlfa, b.BmpEsticarAlfa);
    // The copy's failure is what the caller is told; putting the newest step back is all
    // that can be done beside it.
    if (!feito)
        (void)motor.EdUndo.VoltaAoAtual();
    else
        feito = motor.EdUndo.AdicionaImagens();  // puts the newest step back when it fails
    if (!feito) {
        mensagem = feito.error;
        return kErroSemMemoria;
    }
    return 0;
}

}  // namespace

int32_t CarregaTemplate(EditorEngine& motor, const fs::path& arquivo, const TPaletaTemplate& paleta,
                        std::string& mensagem)
{
    TEdTemplate t;
    t.NomeArquivo = arquivo;
    t.Paleta = paleta;
    TGerenciaBitmaps& b = motor.EdBmp;
    Region regiao;
    const int32_t c = t.LerTemplate(b.BmpFlutuante, b.BmpFlutuanteAlfa, regiao);
    if (c != 0) {
        mensagem = MensagemCarregarTemplate(c, t.Motivo);
        return c;
    }
    mensagem.clear();
    try {
        // Coloca can throw when memory runs out.
        return Coloca(motor, regiao, mensagem);
    } catch (const std::bad_alloc&) {
        // The floating pair holds the template already: it and the selection go back.
        try {
            (void)motor.EdUndo.VoltaAoAtual();
        } catch (const std::bad_alloc&) {
        }
        mensagem = SemMemoriaPara(b.BmpDesenho.Width(), b.BmpDesenho.Height());
        return kErroSemMemoria;
    }
}
