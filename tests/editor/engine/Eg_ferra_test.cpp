#include "editor/engine/Eg_ferra.h"

#include "fixtures/BmpHeaderCheck.h"
#include "fixtures/ImageFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

TEST(EdFerra, WidthsAreTakenOnlyInTheToolsRange)
{
    struct Caso {
        TFerramenta tool;
        int32_t value;
        bool taken;
    };
    const Caso casos[] = {
        {tfPencil, 0, false}, {tfPencil, 1, true},    {tfPencil, 32, true}, {tfBrush, 33, false},
        {tfFill, 0, true},    {tfFill, 255, true},    {tfFill, 256, false}, {tfSelecVarinha, 256, false},
        {tfSelecVarinha, 100, true}, {tfZoom, 5, false}, {tfText, 12, true},
    };
    for (const Caso& c : casos) {
        TEdFerramentas f;
        f.FixaTipo(c.tool);
        const int32_t antes = f.PegaLargura();
        EXPECT_EQ(f.FixaLargura(c.value), c.taken) << int(c.tool) << " " << c.value;
        EXPECT_EQ(f.PegaLargura(), c.taken ? c.value : antes) << int(c.tool) << " " << c.value;
        if (c.taken) {
            EXPECT_EQ(f.LarguraAtual, c.value);
        }
    }
}

TEST(EdFerra, SelectionSubToolsOutsideOneToThreeReadAsPlain)
{
    TEdFerramentas f;
    f.FixaTipo(tfSelecVarinha);  // its record starts with the wand's own tool value
    EXPECT_EQ(f.PegaSubTipo(), 1);
    EXPECT_EQ(f.SubTipoAtual, 1);
    f.FixaSubTipoSelec(3);
    EXPECT_EQ(f.PegaSubTipo(), 3);
    f.FixaTipo(tfSelecPoly);
    EXPECT_EQ(f.PegaSubTipo(), 3);
}

TEST(EdFerra, ZoomAndEyedropperHaveNoWidthOrSubTool)
{
    TEdFerramentas f;
    for (TFerramenta t : {tfZoom, tfEyed}) {
        f.FixaTipo(tfEraser);
        ASSERT_EQ(f.LarguraAtual, 12);
        ASSERT_EQ(f.SubTipoAtual, tfEraser);
        f.FixaTipo(t);
        EXPECT_EQ(f.LarguraAtual, 0) << int(t);
        EXPECT_EQ(f.SubTipoAtual, tfNulo) << int(t);
    }
}

TEST(EdFerra, SettingsRoundTripAndTolerancesAreHeld)
{
    TEditorConfig c = DefaultEditorConfig();
    c.InfoFerramentas[kSlotWand] = {tfSelecVarinha, 900};
    c.InfoFerramentas[kSlotFill] = {tfFill, -4};
    c.InfoFerramentas[kSlotBrush] = {tfBrush02, 7};
    c.InfoTexto.Tamanho = 14;
    TEdFerramentas f;
    f.CarregaConfig(c);
    EXPECT_EQ(f.Registros[krVarinha].Largura, 255);
    EXPECT_EQ(f.Registros[krFill].Largura, 0);
    EXPECT_EQ(f.PegaBrush(), &f.BmpBrush02);
    f.FixaTipo(tfText);
    EXPECT_EQ(f.PegaLargura(), 14);
    TEditorConfig back;
    f.SalvaConfig(back);
    EXPECT_EQ(back.InfoFerramentas[kSlotBrush], (TInfoFerramenta{tfBrush02, 7}));
    EXPECT_EQ(back.Ferramenta, tfText);
}

TEST(EdFerra, DefaultBrushesAreADiscAndASquare)
{
    TEdFerramentas f;
    // The disc leaves its box's corners white; the square fills them.
    EXPECT_EQ(f.BmpBrush01.Get(1, 1), 255);
    EXPECT_EQ(f.BmpBrush01.Get(16, 16), 0);
    EXPECT_EQ(f.BmpBrush02.Get(1, 1), 0);
    EXPECT_EQ(f.BmpBrush02.Get(30, 30), 0);
    EXPECT_EQ(f.BmpBrush02.Get(31, 31), 255);
    EXPECT_EQ(f.BmpBrush01.Get(0, 16), 255);
}

namespace {

namespace fs = std::filesystem;

struct PastaTemporaria {
    fs::path p = fs::temp_directory_path() / ("ferra_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    PastaTemporaria()
    {
        fs::remove_all(p);
        fs::create_directories(p);
    }
    ~PastaTemporaria() { fs::remove_all(p); }
};

std::vector<uint8_t> Le(const fs::path& f)
{
    std::ifstream in(f, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void Grava(const fs::path& f, const std::vector<uint8_t>& b)
{
    std::ofstream(f, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// A 32 x 32 picture that is grey everywhere but for a black pixel at (1, 1) (white in the
// default disc) and a white one at (16, 16) (black in it): top-down 0xRRGGBB.
std::vector<uint32_t> Figura(int lado = 32)
{
    std::vector<uint32_t> px(size_t(lado * lado), 0x808080u);
    px[size_t(1 * lado + 1)] = 0x000000u;
    px[size_t(16 * lado + 16)] = 0xFFFFFFu;
    return px;
}

// The picture as a BMP of a given depth as users' paint programs write them: 1, 4 and 8
// bits through a colour table (whose index 2 is the grey), 16 bits as 5-5-5, 24 bits, and
// 32 bits top-down with bit fields.
std::vector<uint8_t> Arquivo(int bits, int lado = 32)
{
    const std::vector<uint32_t> px = Figura(lado);
    fixtures::BmpSpec s;
    s.width = s.height = lado;
    s.bpp = uint16_t(bits);
    if (bits == 24 || bits == 32) {
        s.rows = fixtures::RowsFromPicture(px, lado, lado, bits);
        if (bits == 32) {
            s.compression = 3;
            s.masks = {0xFF0000u, 0x00FF00u, 0x0000FFu};
            s.headerSize = 108;
            s.topDown = true;
            std::vector<uint8_t> invertido;
            const size_t linha = s.rows.size() / size_t(lado);
            for (int y = lado - 1; y >= 0; --y)
                invertido.insert(invertido.end(), s.rows.begin() + ptrdiff_t(size_t(y) * linha),
                                 s.rows.begin() + ptrdiff_t(size_t(y + 1) * linha));
            s.rows = invertido;
        }
        return fixtures::BuildBmp(s);
    }
    const size_t linha = fixtures::BmpRowBytes(lado, bits);
    s.rows.assign(linha * size_t(lado), 0);
    for (int y = 0; y < lado; ++y)
        for (int x = 0; x < lado; ++x) {
            const uint32_t c = px[size_t(y * lado + x)];
            uint8_t* d = s.rows.data() + size_t(lado - 1 - y) * linha;
            if (bits == 16) {
                const uint16_t v = c == 0 ? 0 : c == 0xFFFFFFu ? 0x7FFF : 0x4210;
                d[2 * x] = uint8_t(v);
                d[2 * x + 1] = uint8_t(v >> 8);
                continue;
            }
            const uint32_t i = c == 0 ? 0 : c == 0xFFFFFFu ? 1 : 2;
            const int porByte = 8 / bits;
            d[x / porByte] |= uint8_t((bits == 1 ? i & 1 : i) << (8 - bits * (x % porByte + 1)));
        }
    s.palette = {0x000000u, 0xFFFFFFu};
    if (bits > 1)
        s.palette.push_back(0x808080u);
    s.colorsUsed = uint32_t(s.palette.size());
    return fixtures::BuildBmp(s);
}

}  // namespace

TEST(EdFerra, BrushFilesGiveOnlyTheirPureBlackAndWhitePixels)
{
    // The 1-bit file cannot hold the grey: its (16, 16) white and (1, 1) black still come
    // through, and so does every other pixel, which it stores as black.
    for (int bits : {4, 8, 16, 24, 32}) {
        PastaTemporaria d;
        Grava(d.p / "BRUSH01.BMP", Arquivo(bits));
        Grava(d.p / "brush02.bmp", Arquivo(bits));  // a name in other letter case
        TEdFerramentas f;
        const TEdFerramentas padrao;
        f.CarregaBrushes(d.p);
        Plane8 esperado1 = padrao.BmpBrush01, esperado2 = padrao.BmpBrush02;
        for (Plane8* e : {&esperado1, &esperado2}) {
            e->Put(1, 1, 0, PenMode::Copy);
            e->Put(16, 16, 255, PenMode::Copy);
        }
        EXPECT_EQ(f.BmpBrush01, esperado1) << bits;
        EXPECT_EQ(f.BmpBrush02, esperado2) << bits;
        EXPECT_EQ(fs::path(f.ArquivoBrush02).filename(), "brush02.bmp");
        // Unchanged, with both files there: nothing is written.
        EXPECT_TRUE(f.SalvaBrushes().ok);
        EXPECT_EQ(Le(d.p / "BRUSH01.BMP"), Arquivo(bits)) << bits;
        EXPECT_EQ(Le(d.p / "brush02.bmp"), Arquivo(bits)) << bits;
        EXPECT_FALSE(fs::exists(d.p / "BRUSH02.BMP"));
    }
    PastaTemporaria d;
    Grava(d.p / "BRUSH01.BMP", Arquivo(1));
    TEdFerramentas f;
    f.CarregaBrushes(d.p);
    EXPECT_EQ(f.BmpBrush01.Get(1, 1), 0);
    EXPECT_EQ(f.BmpBrush01.Get(16, 16), 255);
    EXPECT_EQ(f.BmpBrush01.Get(0, 0), 0);
}

TEST(EdFerra, BrushFilesOfAnotherSizeOrKindLeaveThePattern)
{
    std::vector<uint8_t> rle = Arquivo(8);
    rle[30] = 1;  // run-length data
    std::vector<uint8_t> curto = Arquivo(24);
    curto.resize(curto.size() - 40);
    std::vector<uint8_t> noCabecalho = Arquivo(24);
    noCabecalho[10] = 14;  // the pixels would begin inside the header
    noCabecalho[11] = noCabecalho[12] = noCabecalho[13] = 0;
    const std::vector<uint8_t> casos[] = {Arquivo(24, 16), rle, curto, noCabecalho, {'B', 'M', 0, 0}};
    for (const std::vector<uint8_t>& arquivo : casos) {
        PastaTemporaria d;
        Grava(d.p / "BRUSH01.BMP", arquivo);
        TEdFerramentas f;
        f.CarregaBrushes(d.p);
        EXPECT_EQ(f.BmpBrush01, TEdFerramentas().BmpBrush01) << arquivo.size();
    }
}

TEST(EdFerra, ABrushColourTableEndsWhereThePixelsBegin)
{
    // Three colours stored, but the count says "all 256": the indices past the three
    // name pixel bytes, which here read as white.
    std::vector<uint8_t> arquivo = Arquivo(8);
    const uint32_t inicio = uint32_t(arquivo[10] | arquivo[11] << 8);
    ASSERT_EQ(inicio, 14u + 40u + 3u * 4u);
    std::fill(arquivo.begin() + 46, arquivo.begin() + 50, 0);
    std::replace(arquivo.begin() + inicio, arquivo.end(), uint8_t(2), uint8_t(255));
    PastaTemporaria d;
    Grava(d.p / "BRUSH01.BMP", arquivo);
    TEdFerramentas f;
    f.CarregaBrushes(d.p);
    Plane8 esperado = TEdFerramentas().BmpBrush01;
    esperado.Put(1, 1, 0, PenMode::Copy);
    esperado.Put(16, 16, 255, PenMode::Copy);
    EXPECT_EQ(f.BmpBrush01, esperado);
}

TEST(EdFerra, MissingOrChangedBrushesAreWrittenAs8BitFiles)
{
    PastaTemporaria d;
    Grava(d.p / "BRUSH01.BMP", Arquivo(24));
    TEdFerramentas f;
    f.CarregaBrushes(d.p);
    ASSERT_TRUE(f.SalvaBrushes().ok);
    // The existing unchanged file stays; the missing one is written out.
    EXPECT_EQ(Le(d.p / "BRUSH01.BMP"), Arquivo(24));
    const std::vector<uint8_t> b2 = Le(d.p / "BRUSH02.BMP");
    fixtures::ExpectBmpHeaders(b2, {2102, 1078, 32, 32, 8, 0, 1024});
    ASSERT_EQ(b2.size(), 2102u);
    EXPECT_EQ(fixtures::U32At(b2, 54 + 4 * 200), 0x00C8C8C8u);  // a grey table
    // The square's top-left pixel (1, 1) is stored in the second row from the bottom.
    EXPECT_EQ(b2[1078 + 30 * 32 + 1], 0);
    EXPECT_EQ(b2[1078 + 31 * 32 + 0], 255);

    f.BmpBrush01.Put(5, 5, 0, PenMode::Copy);
    ASSERT_TRUE(f.SalvaBrushes().ok);
    TEdFerramentas g;
    g.CarregaBrushes(d.p);
    EXPECT_EQ(g.BmpBrush01, f.BmpBrush01);
    EXPECT_EQ(g.BmpBrush02, f.BmpBrush02);
}

TEST(EdFerra, AFailedBrushWriteNamesEachFile)
{
    PastaTemporaria d;
    Grava(d.p / "arquivo", {1, 2, 3});
    TEdFerramentas f;
    f.CarregaBrushes(d.p / "arquivo" / "pasta");  // no folder can be made there
    const Result r = f.SalvaBrushes();
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("BRUSH01.BMP"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find("BRUSH02.BMP"), std::string::npos) << r.error;
    // Without a load there is no file to write.
    EXPECT_TRUE(TEdFerramentas().SalvaBrushes().ok);
}
