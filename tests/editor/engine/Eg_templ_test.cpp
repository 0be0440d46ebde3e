/*
 * Tests the templ template reader and writer (TEdTemplate) and the engine commands GravaTemplate
 * and CarregaTemplate. Campos200 and Campos100 assemble version 200 and version 100 files field by
 * field, so any single field can be damaged. RegiaoBytes writes the region record the way another
 * program would. The tests check the exact bytes written and the round trip, the error code for
 * each damaged field or cut length, and that a refused read is fast and leaves the caller's planes
 * and region untouched. Through Motor they also check where a load places the floating selection,
 * the undo entry it adds, and that a failed save keeps the old file and leaves no temporary
 * behind.
 */
#include "editor/engine/Eg_templ.h"

#include "editor/engine/EditorEngine.h"
#include "platform/AtomicFile.h"
#include "platform/ByteIO.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace templ;
using Bytes = std::vector<uint8_t>;

Bytes LeArquivo(const std::filesystem::path& p)
{
    Bytes b;
    // A read failure is reported through the test, not thrown, and the bytes gathered so far are
    // returned.
    EXPECT_TRUE(ReadWholeFile(p, b).ok);
    return b;
}

void EscreveArquivo(const std::filesystem::path& p, const Bytes& b)
{
    // The write is not checked; a later read or load reports any problem.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// A w x h floating pair with a pattern in every byte that counts.
void Par(int32_t w, int32_t h, Plane32& cor, Plane8& alfa)
{
    ASSERT_TRUE(cor.Create(w, h).ok);
    ASSERT_TRUE(alfa.Create(w, h).ok);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // The low three bytes come from x and y, and the fourth byte is 0. For (1, 0) the
            // value is 8 | 2 << 8 | 4 << 16 = 0x00040208. Alpha wraps at 256.
            cor.Row(y)[x] = uint32_t((x * 7 + 1) & 0xFF) | uint32_t((y * 13 + 2) & 0xFF) << 8 |
                            uint32_t((x + y + 3) & 0xFF) << 16;
            alfa.Row(y)[x] = uint8_t(x * 20 + y);
        }
}

// Region data written field by field, as another program would.
Bytes RegiaoBytes(const std::vector<RasterRect>& rs, RasterRect caixa, int32_t tamanho = 32, int32_t tipo = 1,
                  std::optional<int32_t> n = {}, std::optional<int32_t> bytes = {})
{
    // A 32-byte header holds the header size, type, count, rectangle byte size, and bounding box.
    // It is followed by 16 bytes per rectangle. tamanho, tipo, n and bytes default to a
    // well-formed record, and any of them can be overridden to damage it.
    ByteWriter w;
    w.i32(tamanho), w.i32(tipo), w.i32(n.value_or(int32_t(rs.size()))), w.i32(bytes.value_or(int32_t(16 * rs.size())));
    w.i32(caixa.Left), w.i32(caixa.Top), w.i32(caixa.Right), w.i32(caixa.Bottom);
    for (const RasterRect& r : rs)
        w.i32(r.Left), w.i32(r.Top), w.i32(r.Right), w.i32(r.Bottom);
    return w.buffer();
}

// The fields of a version 200 file, each open to damage.
struct Campos200 {
    // The colour header and the alpha header each hold a size, so the two can be made to disagree.
    int32_t w = 6, h = 4, w2 = 6, h2 = 4;
    std::optional<int32_t> s;  // the region's size: as the data says unless set
    int32_t linhasCor = -1, linhasAlfa = -1;  // bytes written (-1: as the sizes say)
    // 32 + 2 x 16 = 64 bytes for an L of two rectangles inside a 6 x 4 box at (500, 20).
    Bytes regiao = RegiaoBytes({{500, 20, 503, 22}, {500, 22, 506, 24}}, {500, 20, 506, 24});
    Bytes Monta() const
    {
        ByteWriter b;
        b.bytes("200LVTTEMPLATE ", 15);
        // The product is taken in 64 bits before it is narrowed, so large widths and heights do
        // not overflow while computing it.
        b.i32(int32_t(int64_t(w) * h * 4)), b.i32(w), b.i32(h);
        // When linhasCor is set, the header can claim a huge picture while the file stays small.
        const int64_t nc = linhasCor >= 0 ? linhasCor : std::max<int64_t>(0, int64_t(w) * h * 4);
        for (int64_t i = 0; i < nc; ++i)
            b.u8(uint8_t(i % 4 == 3 ? 0 : i * 3));
        b.i32(int32_t(int64_t(w2) * h2)), b.i32(w2), b.i32(h2);
        const int64_t na = linhasAlfa >= 0 ? linhasAlfa : std::max<int64_t>(0, int64_t(w2) * h2);
        for (int64_t i = 0; i < na; ++i)
            b.u8(uint8_t(200 + i));
        b.i32(s.value_or(int32_t(regiao.size())));
        b.bytes(regiao.data(), regiao.size());
        return b.buffer();
    }
};

struct Campos100 {
    // Width is stored as ws, but ws - 1 pixels per row are written. With ws = 11 the picture is 10
    // wide.
    int32_t ws = 11, h = 2;
    std::optional<int32_t> s;
    // A free fifteenth signature byte; the reader accepts space, 0 and '7' alike.
    uint8_t decimoQuinto = 'X';
    Bytes regiao = RegiaoBytes({{1, 1, 11, 3}}, {1, 1, 11, 3});
    Bytes Monta() const
    {
        ByteWriter b;
        b.bytes("100LVTTEMPLATE", 14);
        b.u8(decimoQuinto);
        b.i32(0), b.i32(ws), b.i32(h);
        for (int64_t i = 0; i < std::max<int64_t>(0, (int64_t(ws) - 1) * h); ++i)
            b.u8(uint8_t(i));
        b.i32(s.value_or(int32_t(regiao.size())));
        b.bytes(regiao.data(), regiao.size());
        return b.buffer();
    }
};

TEST(Template, TenByFiveWrites341BytesAndReadsBack)
{
    TempDir dir;
    Plane32 cor;
    Plane8 alfa;
    Par(10, 5, cor, alfa);
    const Region regiao = QRegion(500, 20, 10, 5);
    TEdTemplate t;
    t.NomeArquivo = dir / "decal.lvt";
    // A 10 x 5 file takes 15 + 12 + 200 + 12 + 50 + 4 + 48 = 341 bytes.
    ASSERT_EQ(t.GravarTemplate(cor, alfa, regiao), 0) << t.Motivo;

    ByteWriter esperado;
    esperado.bytes("200LVTTEMPLATE ", 15);
    esperado.i32(200), esperado.i32(10), esperado.i32(5);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 10; ++x) {
            const uint32_t v = cor.Row(y)[x];
            // Each colour pixel is written low byte first, with a zero fourth byte.
            esperado.u8(uint8_t(v)), esperado.u8(uint8_t(v >> 8)), esperado.u8(uint8_t(v >> 16)), esperado.u8(0);
        }
    esperado.i32(50), esperado.i32(10), esperado.i32(5);
    esperado.bytes(alfa.Row(0), 50);
    esperado.i32(48);
    const Bytes reg = RegiaoBytes({{500, 20, 510, 25}}, {500, 20, 510, 25});
    esperado.bytes(reg.data(), reg.size());
    const Bytes arquivo = LeArquivo(t.NomeArquivo);
    ASSERT_EQ(arquivo.size(), 341u);
    EXPECT_EQ(arquivo, esperado.buffer());

    Plane32 cor2;
    Plane8 alfa2;
    // Reading must replace the pixels without resetting the plane's brush state.
    alfa2.State.BrushColour = 77;
    Region lida;
    EXPECT_EQ(t.Versao(), 200);
    ASSERT_EQ(t.LerTemplate(cor2, alfa2, lida), 0) << t.Motivo;
    EXPECT_EQ(cor2, cor);
    EXPECT_EQ(alfa2, alfa);
    EXPECT_EQ(alfa2.State.BrushColour, 77u);
    ASSERT_TRUE(lida);
    EXPECT_EQ(*lida, *regiao);
}

TEST(Template, Version100ReadsThroughThePaletteAndLoadsOpaque)
{
    TEdTemplate t;
    for (int i = 0; i < 256; ++i)
        t.Paleta[size_t(i)] = 0xFF000000u | uint32_t(i) << 16 | uint32_t(255 - i);
    Campos100 f;
    f.decimoQuinto = ' ';
    Plane32 cor;
    Plane8 alfa;
    Region r;
    for (uint8_t quinze : {uint8_t(' '), uint8_t(0), uint8_t('7')}) {
        f.decimoQuinto = quinze;
        ASSERT_EQ(t.LerDe(f.Monta(), cor, alfa, r), 0) << t.Motivo;
    }
    ASSERT_EQ(cor.Width(), 10);
    ASSERT_EQ(cor.Height(), 2);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 10; ++x) {
            const uint32_t i = uint32_t(y * 10 + x);
            EXPECT_EQ(cor.Row(y)[x], i << 16 | (255 - i));
            EXPECT_EQ(alfa.Row(y)[x], 255);
        }
    // The record's (1, 1, 11, 3) comes back as a 10 x 2 region.
    EXPECT_EQ(*r, QRegion(1, 1, 10, 2));
}

TEST(Template, WrongSignatureShortFileAndMissingFileGiveMinus100)
{
    TempDir dir;
    Bytes outra = Campos200().Monta();
    // The first byte now spells another version.
    outra[0] = '3';
    Bytes baixa = Campos200().Monta();
    baixa[5] = 't';  // "200LVtTEMPLATE": the signature is compared exactly
    const std::pair<std::string, Bytes> arquivos[] = {
        {"other.lvt", outra}, {"lower.LVT", baixa}, {"ten.lvt", Bytes(10, '2')}, {"empty.lvt", {}}};
    for (const auto& [nome, bytes] : arquivos) {
        SCOPED_TRACE(nome);
        EscreveArquivo(dir / nome, bytes);
        TEdTemplate t;
        t.NomeArquivo = dir / nome;
        Plane32 cor;
        Plane8 alfa;
        Region r;
        EXPECT_EQ(t.LerTemplate(cor, alfa, r), kErroVersao);
        EXPECT_EQ(t.LerDe(bytes, cor, alfa, r), kErroVersao);
        EXPECT_TRUE(cor.Empty());
        EXPECT_FALSE(r);
    }
    TEdTemplate t;
    t.NomeArquivo = dir / "missing.lvt";
    Plane32 cor;
    Plane8 alfa;
    Region r;
    EXPECT_EQ(t.LerTemplate(cor, alfa, r), kErroVersao);
    // A directory in place of a file is refused the same way.
    t.NomeArquivo = dir.path();
    EXPECT_EQ(t.LerTemplate(cor, alfa, r), kErroVersao);
}

TEST(Template, DamagedFilesAreRefusedWithTheirCodes)
{
    struct Case {
        std::string nome;
        Bytes bytes;
        int32_t codigo;
    };
    std::vector<Case> cases;
    auto c200 = [&](std::string nome, auto muda, int32_t codigo) {
        Campos200 f;
        muda(f);
        cases.push_back({"200 " + nome, f.Monta(), codigo});
    };
    auto c100 = [&](std::string nome, auto muda, int32_t codigo) {
        Campos100 f;
        muda(f);
        cases.push_back({"100 " + nome, f.Monta(), codigo});
    };
    // Cut at every tenth: the code of the part the cut falls in.
    const Bytes bom200 = Campos200().Monta();  // 15 | 12 | 96 | 12 | 24 | 4 | 64
    auto parte200 = [](size_t n) {
        return n < 15 ? kErroVersao : n < 27 ? k200CabecalhoCor : n < 123 ? k200LinhaCor : n < 135 ? k200CabecalhoAlfa
               : n < 159 ? k200LinhaAlfa : n < 163 ? k200TamanhoRegiao : k200DadosRegiao;
    };
    for (int i = 0; i < 10; ++i) {
        const size_t n = bom200.size() * size_t(i) / 10;
        cases.push_back({"200 cut at " + std::to_string(n), Bytes(bom200.begin(), bom200.begin() + long(n)), parte200(n)});
    }
    // The bytes are 99 in all. Cutting at i = 5 gives 49, which falls in the region size field.
    const Bytes bom100 = Campos100().Monta();  // 15 | 12 | 20 | 4 | 48
    auto parte100 = [](size_t n) {
        return n < 15 ? kErroVersao : n < 27 ? k100Cabecalho : n < 47 ? k100Linha : n < 51 ? k100TamanhoRegiao
                                                                                   : k100DadosRegiao;
    };
    for (int i = 0; i < 10; ++i) {
        const size_t n = bom100.size() * size_t(i) / 10;
        cases.push_back({"100 cut at " + std::to_string(n), Bytes(bom100.begin(), bom100.begin() + long(n)), parte100(n)});
    }
    // Each header field at 0, -1, its limit and one past.
    for (auto [v, codigo] : {std::pair{0, k200TamanhoCor}, {-1, k200TamanhoCor}, {65536, k200LinhaCor}, {65537, k200LarguraCor},
                             {INT32_MIN, k200TamanhoCor}})
        c200("W " + std::to_string(v), [v](Campos200& f) { f.w = v, f.linhasCor = 96; }, codigo);
    for (auto [v, codigo] : {std::pair{0, k200TamanhoCor}, {-1, k200TamanhoCor}, {32768, k200LinhaCor}, {32769, k200AlturaCor}})
        c200("H " + std::to_string(v), [v](Campos200& f) { f.h = v, f.linhasCor = 96; }, codigo);
    // A width of 65537 is refused for its size before the mismatch with the colour width is
    // noticed.
    for (auto [v, codigo] : {std::pair{0, k200AlfaDiferente}, {-1, k200AlfaDiferente}, {65536, k200AlfaDiferente},
                             {65537, k200LarguraAlfa}, {5, k200AlfaDiferente}})
        c200("W2 " + std::to_string(v), [v](Campos200& f) { f.w2 = v, f.linhasAlfa = 24; }, codigo);
    for (auto [v, codigo] : {std::pair{0, k200AlfaDiferente}, {-1, k200AlfaDiferente}, {32768, k200AlfaDiferente},
                             {32769, k200AlturaAlfa}})
        c200("H2 " + std::to_string(v), [v](Campos200& f) { f.h2 = v, f.linhasAlfa = 24; }, codigo);
    // Both sides at their limits still make a picture too large as a whole.
    c200("65536 x 32768 pixels", [](Campos200& f) { f.w = f.w2 = 65536, f.h = f.h2 = 32768, f.linhasCor = 96, f.linhasAlfa = 0; },
         k200Grande);
    // The region size must be at least 32 and at most 32 + 16 x 200000. A size in range that the
    // data cannot fill gives k200DadosRegiao; a size the header cannot fill gives
    // k200CabecalhoRegiao.
    for (auto [v, codigo] : {std::pair{0, k200RegiaoZero}, {-1, k200FaixaRegiao}, {31, k200FaixaRegiao},
                             {32 + 16 * 200000, k200DadosRegiao}, {33 + 16 * 200000, k200FaixaRegiao},
                             {INT32_MAX, k200FaixaRegiao}, {65, k200DadosRegiao}, {63, k200CabecalhoRegiao}})
        c200("S " + std::to_string(v), [v](Campos200& f) { f.s = v; }, codigo);
    const std::vector<RasterRect> dois{{500, 20, 503, 22}, {500, 22, 506, 24}};
    const RasterRect caixa{500, 20, 506, 24};
    c200("header size 0", [&](Campos200& f) { f.regiao = RegiaoBytes(dois, caixa, 0); }, k200CabecalhoRegiao);
    c200("header size 33", [&](Campos200& f) { f.regiao = RegiaoBytes(dois, caixa, 33); }, k200CabecalhoRegiao);
    c200("type 2", [&](Campos200& f) { f.regiao = RegiaoBytes(dois, caixa, 32, 2); }, k200CabecalhoRegiao);
    c200("count 3 for two", [&](Campos200& f) { f.regiao = RegiaoBytes(dois, caixa, 32, 1, 3); }, k200CabecalhoRegiao);
    c200("count -1", [&](Campos200& f) { f.regiao = RegiaoBytes(dois, caixa, 32, 1, -1); }, k200CabecalhoRegiao);
    // With 32-bit arithmetic, (2^28 + 2) x 16 becomes 32, so the count must not be checked through
    // that product.
    c200("count 2^28 + 2 wraps to 32", [&](Campos200& f) { f.regiao = RegiaoBytes(dois, caixa, 32, 1, (1 << 28) + 2); },
         k200CabecalhoRegiao);
    c200("rectangle bytes 16", [&](Campos200& f) { f.regiao = RegiaoBytes(dois, caixa, 32, 1, 2, 16); }, k200CabecalhoRegiao);
    c200("rectangle reversed", [&](Campos200& f) { f.regiao = RegiaoBytes({{503, 20, 500, 22}}, caixa); },
         k200RetanguloRegiao);
    c200("rectangle far out", [&](Campos200& f) { f.regiao = RegiaoBytes({{0, 0, INT32_MAX, 2}}, caixa); },
         k200RetanguloRegiao);
    c200("no rectangles", [&](Campos200& f) { f.regiao = RegiaoBytes({}, caixa); }, k200RegiaoZero);
    // Zero width and zero height rectangles leave no area.
    c200("rectangles without area",
         [&](Campos200& f) { f.regiao = RegiaoBytes({{500, 20, 500, 22}, {501, 21, 504, 21}}, caixa); }, k200RegiaoZero);
    c200("region wider than the picture", [&](Campos200& f) { f.regiao = RegiaoBytes({{500, 20, 507, 22}}, caixa); },
         k200CaixaRegiao);
    c200("region beyond the box", [&](Campos200& f) { f.regiao = RegiaoBytes({{0, 0, 2, 2}, {10, 3, 12, 4}}, caixa); },
         k200CaixaRegiao);
    // Ws 1 names a picture with no columns. Ws 32768, written with its full rows, loads.
    for (auto [v, codigo] : {std::pair{0, k100Tamanho}, {1, k100Tamanho}, {-1, k100Tamanho}, {INT32_MIN, k100Tamanho},
                             {32768, 0}, {32769, k100Largura}})
        c100("Ws " + std::to_string(v), [v](Campos100& f) { f.ws = v; }, codigo);
    for (auto [v, codigo] : {std::pair{0, k100Tamanho}, {-1, k100Tamanho}, {32768, 0}, {32769, k100Altura}})
        c100("H " + std::to_string(v), [v](Campos100& f) { f.h = v; }, codigo);
    for (auto [v, codigo] : {std::pair{0, k100RegiaoZero}, {-1, k100Regiao}, {INT32_MAX, k100Regiao}, {49, k100DadosRegiao}})
        c100("S " + std::to_string(v), [v](Campos100& f) { f.s = v; }, codigo);
    c100("type 0", [](Campos100& f) { f.regiao = RegiaoBytes({{1, 1, 11, 3}}, {}, 32, 0); }, k100Regiao);
    c100("rectangle without area", [](Campos100& f) { f.regiao = RegiaoBytes({{1, 1, 11, 1}}, {}); }, k100RegiaoZero);
    c100("region higher than the picture", [](Campos100& f) { f.regiao = RegiaoBytes({{1, 1, 11, 4}}, {}); }, k100Regiao);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.nome);
        Plane32 cor;
        Plane8 alfa;
        // Each case starts from a 3 x 2 pair and a one-pixel region, so a refused read can be seen
        // to change neither.
        Par(3, 2, cor, alfa);
        const Plane32 cor0 = cor;
        const Plane8 alfa0 = alfa;
        Region r = QRegion(1, 1, 1, 1);
        TEdTemplate t;
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(t.LerDe(c.bytes, cor, alfa, r), c.codigo) << t.Motivo;
        // No field makes the reader make room for what the file does not hold (which
        // takes seconds); the bound leaves room for a busy machine.
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
        if (c.codigo == 0)  // a field at its limit, with the rows it names
            continue;
        EXPECT_FALSE(t.Motivo.empty());
        EXPECT_EQ(cor, cor0);
        EXPECT_EQ(alfa, alfa0);
        EXPECT_EQ(*r, QRegion(1, 1, 1, 1));
    }
}

TEST(Template, WhatRealFilesCarryStillLoads)
{
    Plane32 cor;
    Plane8 alfa;
    Region r;
    TEdTemplate t;
    // Bytes after the region, a rectangle byte size left 0, an empty rectangle, a box
    // that says something else.
    Campos200 f;
    // The rectangle byte size is 0, one rectangle is empty, the box disagrees with the rectangles,
    // and five extra bytes follow. The region still loads as the 500..506 x 20..24 box.
    f.regiao = RegiaoBytes({{500, 20, 500, 22}, {500, 20, 506, 24}}, {0, 0, 1, 1}, 32, 1, 2, 0);
    Bytes b = f.Monta();
    b.insert(b.end(), {'e', 'x', 't', 'r', 'a'});
    ASSERT_EQ(t.LerDe(b, cor, alfa, r), 0) << t.Motivo;
    EXPECT_EQ(*r, QRegion(500, 20, 6, 4));
    EXPECT_EQ(cor.Row(0)[1], 0x00120F0Cu);  // bytes 4 to 7 of the rows: blue 12, green 15, red 18, 0
}

TEST(Template, TenWideTexturesRoundTrip)
{
    Plane32 cor;
    Plane8 alfa;
    Par(20480, 3, cor, alfa);
    // A five-pixel hole splits the middle row, so this is not a single rectangle.
    const Region regiao = QRegion(0, 0, 20480, 3).subtracted(QRegion(9000, 1, 5, 1));
    const Bytes b = TEdTemplate::Codifica(cor, alfa, regiao);
    Plane32 cor2;
    Plane8 alfa2;
    Region r;
    TEdTemplate t;
    ASSERT_EQ(t.LerDe(b, cor2, alfa2, r), 0) << t.Motivo;
    EXPECT_EQ(cor2, cor);
    EXPECT_EQ(alfa2, alfa);
    EXPECT_EQ(*r, *regiao);
}

// The commands' core on an engine: placement, what a failed load leaves, a failed save.
struct Motor {
    EditorEngine e;
    explicit Motor(int32_t largura)
    {
        // These totals are what the load compares the saved position against.
        e.EdBmp.LarguraTotal = largura;
        e.EdBmp.AlturaTotal = 256;
    }
};

TEST(Template, LoadPlacesTheSelectionWhereTheDrawingReachesIt)
{
    TempDir dir;
    {
        Motor m(1024);
        Par(10, 5, m.e.EdBmp.BmpFlutuante, m.e.EdBmp.BmpFlutuanteAlfa);
        m.e.EdSelecao.AssinalaRegiao(QRegion(500, 20, 10, 5));
        std::string msg = "x";
        ASSERT_EQ(GravaTemplate(m.e, dir / "at500.lvt", msg), 0);
        EXPECT_EQ(msg, "");
    }
    // The file was saved at (500, 20). Widths 1024 and 501 keep that position, because x 500 lies
    // inside them. Widths 256 and 500 do not, and the selection goes to (0, 0).
    for (auto [largura, x, y] : {std::tuple{256, 0, 0}, {1024, 500, 20}, {500, 0, 0}, {501, 500, 20}}) {
        SCOPED_TRACE(largura);
        Motor m(largura);
        std::string msg;
        ASSERT_EQ(CarregaTemplate(m.e, dir / "at500.lvt", {}, msg), 0);
        EXPECT_EQ(msg, "");
        EXPECT_EQ(m.e.EdSelecao.RetanguloSelecionado(), (TRect{x, y, x + 10, y + 5}));
        EXPECT_EQ(m.e.EdBmp.BmpFlutuante.Width(), 10);
        // Loading also copies the floating pair into the stretch pair.
        EXPECT_EQ(m.e.EdBmp.BmpEsticar, m.e.EdBmp.BmpFlutuante);
        EXPECT_EQ(m.e.EdBmp.BmpEsticarAlfa, m.e.EdBmp.BmpFlutuanteAlfa);
        // Each load adds exactly one undo entry.
        EXPECT_EQ(m.e.EdUndo.Total(), 1);
    }
}

TEST(Template, FailedLoadLeavesTheFloatingSelectionAsItWas)
{
    TempDir dir;
    Bytes cortado = Campos200().Monta();
    // 150 falls between 135 and 159, inside the alpha rows.
    cortado.resize(150);  // in the alpha rows
    EscreveArquivo(dir / "bad.lvt", cortado);
    Motor m(256);
    Par(4, 4, m.e.EdBmp.BmpFlutuante, m.e.EdBmp.BmpFlutuanteAlfa);
    m.e.EdSelecao.AssinalaRegiao(QRegion(2, 2, 4, 4));
    const Plane32 cor0 = m.e.EdBmp.BmpFlutuante;
    const Plane8 alfa0 = m.e.EdBmp.BmpFlutuanteAlfa;
    std::string msg;
    EXPECT_EQ(CarregaTemplate(m.e, dir / "bad.lvt", {}, msg), k200LinhaAlfa);
    EXPECT_EQ(msg, "Error loading template: the alpha rows are cut short.");
    EXPECT_EQ(m.e.EdBmp.BmpFlutuante, cor0);
    EXPECT_EQ(m.e.EdBmp.BmpFlutuanteAlfa, alfa0);
    EXPECT_EQ(*m.e.EdSelecao.RetornaRegiao(), QRegion(2, 2, 4, 4));
    EXPECT_EQ(m.e.EdUndo.Total(), 0);
    EXPECT_EQ(CarregaTemplate(m.e, dir / "none.lvt", {}, msg), kErroVersao);
    // Opening a missing file is reported with the path and the system's error text.
    EXPECT_EQ(msg, "Error loading template: cannot open \"" + (dir / "none.lvt").string() +
                       "\": No such file or directory.");
    // A picture of another kind picked by mistake.
    EscreveArquivo(dir / "picture.bmp", Bytes{'B', 'M', 0x46, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0, 0x28, 0, 0, 0, 1, 0});
    EXPECT_EQ(CarregaTemplate(m.e, dir / "picture.bmp", {}, msg), kErroVersao);
    EXPECT_EQ(msg, "Error loading template: the file is not a template.");
    EXPECT_EQ(m.e.EdBmp.BmpFlutuante, cor0);
}

TEST(Template, FailedSaveLeavesTheOldTemplateAndGivesItsCode)
{
    TempDir dir;
    const Bytes antigo = Campos200().Monta();
    EscreveArquivo(dir / "old.lvt", antigo);
    std::filesystem::create_directory(dir / "folder.lvt");
    EscreveArquivo(dir / "file", {1});
    Motor m(256);
    Par(10, 5, m.e.EdBmp.BmpFlutuante, m.e.EdBmp.BmpFlutuanteAlfa);
    m.e.EdSelecao.AssinalaRegiao(QRegion(0, 0, 10, 5));
    struct Case {
        std::string nome;
        std::filesystem::path arquivo;
        bool discoCheio;
        int32_t codigo;
    } cases[] = {
        {"disk full", dir / "old.lvt", true, 101},
        {"missing folder", dir / "no" / "t.lvt", false, 3},
        {"a file for a folder", dir / "file" / "t.lvt", false, 3},
        {"a folder of that name", dir / "folder.lvt", false, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nome);
        // Simulated write failure is turned off again right after the save, so it cannot affect
        // the file read below or the later cases.
        SimulateWriteFailureForTests(c.discoCheio);
        std::string msg;
        EXPECT_EQ(GravaTemplate(m.e, c.arquivo, msg), c.codigo);
        SimulateWriteFailureForTests(false);
        // Failures other than an empty selection are reported by their code number alone.
        EXPECT_EQ(msg, "Error saving template: " + std::to_string(c.codigo));
        // A failed save, even to the same name, must leave the old file's bytes as they were.
        EXPECT_EQ(LeArquivo(dir / "old.lvt"), antigo);
    }
    std::vector<std::string> nomes;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        nomes.push_back(e.path().filename().string());
    std::sort(nomes.begin(), nomes.end());
    // The listing shows no temporary left behind by any failed save.
    EXPECT_EQ(nomes, (std::vector<std::string>{"file", "folder.lvt", "old.lvt"}));  // no temporary left
    // A good save replaces it whole.
    std::string msg;
    ASSERT_EQ(GravaTemplate(m.e, dir / "old.lvt", msg), 0);
    EXPECT_EQ(LeArquivo(dir / "old.lvt").size(), 341u);
    // An empty floating selection writes nothing and says so.
    Motor vazio(256);
    // With no floating picture, the save is refused before any file is created.
    EXPECT_EQ(GravaTemplate(vazio.e, dir / "empty.lvt", msg), kErroVazio);
    EXPECT_EQ(msg, "Error saving template: the selection is empty.");
    EXPECT_FALSE(std::filesystem::exists(dir / "empty.lvt"));
}

}  // namespace
