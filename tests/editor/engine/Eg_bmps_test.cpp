#include "editor/engine/Eg_bmps.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// The owner's texture surfaces: one BGRA buffer per texture number, and a log of events.
struct FakeHost {
    int32_t w, h;
    std::map<uint8_t, std::vector<uint8_t>> surfaces;
    std::set<uint8_t> failing;  // locks that give no address
    std::vector<std::string> log;
    std::map<uint8_t, TRect> written;

    FakeHost(int32_t w_, int32_t h_, std::vector<uint8_t> numbers) : w(w_), h(h_)
    {
        for (uint8_t n : numbers) {
            auto& s = surfaces[n];
            s.resize(size_t(w) * size_t(h) * 4);
            for (size_t k = 0; k < s.size(); ++k)
                s[k] = uint8_t(k * 7 + n * 31 + k / 4);
            for (size_t k = 3; k < s.size(); k += 4)
                s[k] = 255;  // opaque unless a test says otherwise
        }
    }
    void Bind(TGerenciaBitmaps& b)
    {
        b.TravaSuperfice = [this](uint8_t n, uint8_t** ap) {
            log.push_back("lock " + std::to_string(n));
            *ap = failing.count(n) ? nullptr : surfaces.at(n).data();
        };
        b.DestravaSuperficie = [this](uint8_t n) { log.push_back("unlock " + std::to_string(n)); };
        b.AlteraSuperficie = [this](uint8_t n) { log.push_back("change " + std::to_string(n)); };
        b.AreaEscrita = [this](uint8_t n, TRect r) { written[n] = r; };
    }
};

struct Store {
    TEdMapa mapa;
    TGerenciaBitmaps bmp{mapa};
    TNomesTextura names{};
    TIndicesTextura numbers{};

    Result Load(FakeHost& host, std::vector<uint8_t> nums, int32_t w, int32_t h)
    {
        host.Bind(bmp);
        bmp.NumTexturas = uint8_t(nums.size());
        for (size_t i = 0; i < nums.size(); ++i) {
            numbers[i] = nums[i];
            names[i] = "tex" + std::to_string(nums[i]) + ".bmp";
        }
        bmp.FixaTamanho({w, h});
        bmp.FixaApNomes(&names);
        bmp.FixaApIndices(&numbers);
        bmp.AssinalaEventoTransferencia(false);
        return bmp.CarregaSuperficies();
    }
};

TEST(EdBmp, LoadsTexturesSideBySideAndSplitsAlpha)
{
    FakeHost host(256, 256, {4, 7, 9});
    host.surfaces[7][3] = 17;  // one translucent pixel in the second texture
    Store s;
    ASSERT_TRUE(s.Load(host, {4, 7, 9}, 256, 256).ok);
    EXPECT_EQ(s.bmp.LarguraTotal, 768);
    EXPECT_EQ(s.bmp.AlturaTotal, 256);
    EXPECT_EQ(s.bmp.Legenda, " tex4.bmp  tex7.bmp  tex9.bmp  ");
    for (int i = 0; i < 3; ++i) {
        const auto& src = host.surfaces[s.numbers[size_t(i)]];
        for (int32_t y : {0, 100, 255})
            for (int32_t x : {0, 1, 128, 255}) {
                const uint8_t* p = &src[(size_t(y) * 256 + size_t(x)) * 4];
                const uint8_t* d = s.bmp.BmpDesenho.Bytes() + (size_t(y) * 768 + size_t(i) * 256 + size_t(x)) * 4;
                EXPECT_EQ(d[0], p[0]);
                EXPECT_EQ(d[1], p[1]);
                EXPECT_EQ(d[2], p[2]);
                EXPECT_EQ(d[3], 0) << "fourth byte";
                EXPECT_EQ(s.bmp.BmpDesenhoAlfa.Get(i * 256 + x, y), p[3]);
            }
    }
    EXPECT_EQ(s.bmp.BmpDesenhoAlfa.Get(256, 0), 17);  // the second texture starts at column 256
    EXPECT_EQ(s.bmp.BmpImagem, s.bmp.BmpDesenho);
    EXPECT_EQ(host.log, (std::vector<std::string>{"lock 4", "unlock 4", "lock 7", "unlock 7", "lock 9", "unlock 9"}));
    EXPECT_EQ(s.mapa.NumImagens, 3);
    EXPECT_EQ(s.mapa.LarguraImagem, 256);
}

TEST(EdBmp, WriteBackWritesExactlyTheMappedBytes)
{
    FakeHost host(8, 4, {1, 2, 3});
    Store s;
    ASSERT_TRUE(s.Load(host, {1, 2, 3}, 8, 4).ok);
    host.log.clear();
    const auto before = host.surfaces;
    // Change the composed image everywhere, then map one area across textures 0 and 1.
    s.bmp.BmpImagem.Fill(0x00ABCDEF);
    s.bmp.BmpImagemAlfa.Fill(0x42);
    s.mapa.SetInflar(0);
    s.mapa.Mapeia(TRect{6, 1, 10, 3});  // texture 0 columns 6-7, texture 1 columns 0-1, rows 1-2
    ASSERT_TRUE(s.bmp.TransfereSuperficies().ok);
    EXPECT_EQ(host.log, (std::vector<std::string>{"lock 1", "unlock 1", "change 1", "lock 2", "unlock 2", "change 2"}));
    EXPECT_EQ(host.surfaces[3], before.at(3));
    for (uint8_t n : {1, 2})
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 8; ++x) {
                const bool mapped = y >= 1 && y < 3 && (n == 1 ? x >= 6 : x < 2);
                const uint8_t* got = &host.surfaces[n][(size_t(y) * 8 + size_t(x)) * 4];
                const uint8_t* old = &before.at(n)[(size_t(y) * 8 + size_t(x)) * 4];
                const uint8_t want[4] = {0xEF, 0xCD, 0xAB, 0x42};
                for (int k = 0; k < 4; ++k)
                    ASSERT_EQ(got[k], mapped ? want[k] : old[k]) << int(n) << " " << x << "," << y << " byte " << k;
            }
    EXPECT_EQ(host.written[1], (TRect{6, 1, 8, 3}));
    EXPECT_EQ(host.written[2], (TRect{0, 1, 2, 3}));

    // No transfer wanted: no event at all, through the redisplay's step too.
    host.log.clear();
    s.bmp.SemTransferencia = true;
    s.bmp.TransfereImagem();
    EXPECT_TRUE(host.log.empty());
}

TEST(EdBmp, BackwardRectangleEndsThatTexturesListButEventsStillFire)
{
    FakeHost host(8, 4, {5});
    Store s;
    ASSERT_TRUE(s.Load(host, {5}, 8, 4).ok);
    host.log.clear();
    const auto before = host.surfaces;
    s.bmp.BmpImagem.Fill(0x00FFFFFF);
    // An empty piece (Left = Right) copies nothing and does not end the list; Right < Left
    // ends it, and the unlock and the change still fire.
    s.mapa.AcrescentaRetangulo(0, {8, 0, 8, 4});
    s.mapa.AcrescentaRetangulo(0, {0, 0, 1, 1});
    s.mapa.AcrescentaRetangulo(0, {5, 0, 2, 4});
    s.mapa.AcrescentaRetangulo(0, {0, 2, 8, 4});
    ASSERT_TRUE(s.bmp.TransfereSuperficies().ok);
    EXPECT_EQ(host.written[5], (TRect{0, 0, 1, 1}));
    auto want = before.at(5);
    std::fill(want.begin(), want.begin() + 3, 0xFF);
    EXPECT_EQ(host.surfaces[5], want);
    EXPECT_EQ(host.log, (std::vector<std::string>{"lock 5", "unlock 5", "change 5"}));
}

TEST(EdBmp, ChangeReport)
{
    FakeHost host(4, 2, {0, 1});
    host.surfaces[1][4 * 5 + 3] = 254;
    Store s;
    ASSERT_TRUE(s.Load(host, {0, 1}, 4, 2).ok);
    TEstadosTextura st;
    s.bmp.VerificaTexturasAlteradas(st);
    EXPECT_EQ(st[0].Translucida, 0);  // every alpha 255
    EXPECT_EQ(st[1].Translucida, 1);  // a single 254
    EXPECT_EQ(st[1].Indice, 1);
    EXPECT_EQ(st[0].Alterada + st[1].Alterada, 0);

    // A change of the fourth byte alone is no change; one of red is.
    const Plane32 loaded = s.bmp.BmpDesenho;
    s.bmp.BmpDesenho.Row(0)[5] |= 0xFF000000;
    s.bmp.VerificaTexturasAlteradas(st);
    EXPECT_EQ(st[1].Alterada, 0);
    s.bmp.BmpDesenho.Row(0)[5] ^= 0x00010000;
    s.bmp.BmpDesenhoAlfa.Row(1)[0] = 3;  // alpha in texture 0
    s.bmp.VerificaTexturasAlteradas(st);
    EXPECT_EQ(st[0].Alterada, 1);
    EXPECT_EQ(st[1].Alterada, 1);
    EXPECT_EQ(st[2].Indice + st[2].Alterada, 0);

    // Back to the loaded pixels by content: unchanged again; after a save, unchanged too.
    s.bmp.BmpDesenho = loaded;
    s.bmp.BmpDesenhoAlfa.Row(1)[0] = host.surfaces[0][4 * 4 + 3];
    s.bmp.VerificaTexturasAlteradas(st);
    EXPECT_EQ(st[0].Alterada + st[1].Alterada, 0);
    s.bmp.BmpDesenhoAlfa.Row(0)[0] = 9;
    s.bmp.SalvaBitmaps();
    s.bmp.VerificaTexturasAlteradas(st);
    EXPECT_EQ(st[0].Alterada, 0);

    // Both changed, one saved (by its slot): only the other one is still changed.
    s.bmp.BmpDesenho.Row(1)[1] ^= 0x00000100;
    s.bmp.BmpDesenho.Row(1)[6] ^= 0x00000100;
    s.bmp.SalvaBitmap(1);
    s.bmp.VerificaTexturasAlteradas(st);
    EXPECT_EQ(st[0].Alterada, 1);
    EXPECT_EQ(st[1].Alterada, 0);
    s.bmp.SalvaBitmap(7);  // a slot the editor does not hold changes nothing
    s.bmp.VerificaTexturasAlteradas(st);
    EXPECT_EQ(st[0].Alterada, 1);
    s.bmp.SalvaBitmap(0);
    s.bmp.VerificaTexturasAlteradas(st);
    EXPECT_EQ(st[0].Alterada, 0);
}

TEST(EdBmp, ColourUnderAlphaZeroIsKept)
{
    FakeHost host(2, 1, {3});
    auto& px = host.surfaces[3];
    const std::vector<uint8_t> original = {0x12, 0x34, 0x56, 0x00, 0xFE, 0xDC, 0xBA, 0x00};
    px = original;
    Store s;
    ASSERT_TRUE(s.Load(host, {3}, 2, 1).ok);
    EXPECT_EQ(s.bmp.CorDoPixel(tbDesenho, 0, 0), 0x00563412u);
    px.assign(8, 0xAA);
    s.mapa.Mapeia(TRect{0, 0, 2, 1});
    ASSERT_TRUE(s.bmp.TransfereSuperficies().ok);
    EXPECT_EQ(px, original);
}

TEST(EdBmp, FailedLockIsNeitherReadNorWritten)
{
    FakeHost host(4, 2, {1, 2});
    host.failing = {2};
    Store s;
    Result r = s.Load(host, {1, 2}, 4, 2);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("2"), std::string::npos);
    EXPECT_EQ(s.bmp.LarguraTotal, 0);  // nothing opened on blank pixels
    EXPECT_EQ(host.log, (std::vector<std::string>{"lock 1", "unlock 1", "lock 2", "unlock 2"}));

    // A lock that fails during the write-back: texture 2 is skipped, texture 1 written.
    host.failing.clear();
    ASSERT_TRUE(s.Load(host, {1, 2}, 4, 2).ok);
    host.failing = {2};
    host.log.clear();
    const auto before = host.surfaces;
    s.bmp.BmpImagem.Fill(0);
    s.mapa.Mapeia(TRect{0, 0, 8, 2});
    r = s.bmp.TransfereSuperficies();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(host.log, (std::vector<std::string>{"lock 1", "unlock 1", "change 1", "lock 2", "unlock 2"}));
    EXPECT_NE(host.surfaces[1], before.at(1));
    EXPECT_EQ(host.surfaces[2], before.at(2));
}

TEST(EdBmp, PixelQueryBoundsEachPairBySize)
{
    FakeHost host(4, 4, {0});
    Store s;
    ASSERT_TRUE(s.Load(host, {0}, 4, 4).ok);
    ASSERT_TRUE(s.bmp.BmpFlutuante.Create(2, 2).ok);
    ASSERT_TRUE(s.bmp.BmpFlutuanteAlfa.Create(2, 2).ok);
    s.bmp.BmpFlutuante.Fill(0x123456);
    s.bmp.BmpFlutuanteAlfa.Fill(0x80);
    EXPECT_EQ(s.bmp.CorDoPixel(tbSelecao, 1, 1), 0x80123456u);
    EXPECT_EQ(s.bmp.CorDoPixel(tbSelecao, 3, 3), 0u);  // inside the drawing, outside the pair
    EXPECT_EQ(s.bmp.CorDoPixel(tbDesenho, 4, 0), 0u);
    EXPECT_EQ(s.bmp.CorDoPixel(tbDesenho, -1, 0), 0u);
    EXPECT_NE(s.bmp.CorDoPixel(tbDesenho, 3, 3), 0u);
}

TEST(EdBmp, ColoursPensAndModes)
{
    TEdMapa m;
    TGerenciaBitmaps b(m);
    b.FixaCorFrente(0x0000FF);   // red, as a Windows colour value
    b.FixaCorFundo(0xFF0000);    // blue
    b.FixaCorFrenteA(0x808080);
    b.FixaCorFundoA(0x101010);
    EXPECT_EQ(b.BmpDesenho.State.PenColour, 0xFF0000u);  // red in bits 16-23 of a pixel
    EXPECT_EQ(b.BmpDesenho.State.BrushColour, 0x0000FFu);
    EXPECT_EQ(b.BmpFlutuanteAlfa.State.PenColour, 0x80u);
    b.FixaTrocarCores(true);
    EXPECT_EQ(b.BmpFlutuante.State.PenColour, 0x0000FFu);
    EXPECT_EQ(b.BmpDesenhoAlfa.State.BrushColour, 0x80u);
    b.FixaDesenhando(true);
    EXPECT_EQ(b.BmpDesenho.State.PenColour, 0u);
    EXPECT_EQ(b.BmpDesenhoAlfa.State.BrushColour, 0xFFu);
    b.FixaDesenhando(false);
    EXPECT_EQ(b.BmpFlutuante.State.PenColour, 0x0000FFu);  // back, still swapped
    b.FixaModoEdicao(PenMode::NotXor);
    EXPECT_EQ(b.PegaModoEdicao(), PenMode::NotXor);
    EXPECT_EQ(b.BmpFlutuanteAlfa.State.Mode, PenMode::NotXor);
    EXPECT_EQ(b.BmpImagem.State.Mode, PenMode::Copy);
}

TEST(EdBmp, TenWideTexturesHaveNoRowLimit)
{
    std::vector<uint8_t> nums = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    FakeHost host(2048, 2, nums);
    Store s;
    ASSERT_TRUE(s.Load(host, nums, 2048, 2).ok);
    EXPECT_EQ(s.bmp.LarguraTotal, 20480);
    EXPECT_EQ(s.bmp.BmpDesenhoAlfa.Get(9 * 2048 + 2047, 1), 255);
    s.bmp.BmpImagem.Fill(0x010203);
    s.mapa.Mapeia(TRect{20000, 0, 20480, 2});
    ASSERT_TRUE(s.bmp.TransfereSuperficies().ok);
    EXPECT_EQ(host.surfaces[9][(2047 + 2048) * 4], 0x03);
}

}  // namespace
