#include "editor/engine/Eg_undo.h"
#include "platform/TileArena.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct Engine {
    TEdMapa mapa;
    TGerenciaBitmaps bmp{mapa};
    std::optional<QRegion> selecao;
    TEdUndo undo{bmp, [this] { return selecao; }, [this](const std::optional<QRegion>& r) { selecao = r; }};
    int flagEvents = 0;

    Engine(int32_t w, int32_t h)
    {
        EXPECT_TRUE(bmp.BmpDesenho.Create(w, h).ok);
        EXPECT_TRUE(bmp.BmpDesenhoAlfa.Create(w, h).ok);
        bmp.BmpDesenhoAlfa.Fill(255);
        undo.EstadoMudou = [this](bool, bool) { ++flagEvents; };
        EXPECT_TRUE(undo.AdicionaImagens().ok);  // the snapshot taken at load
    }
    // Change n: one pixel in colour and one in alpha, in distinct tiles as n grows.
    void Change(int n)
    {
        bmp.BmpDesenho.Put(n * 10 % bmp.BmpDesenho.Width(), 0, uint32_t(n), PenMode::Copy);
        bmp.BmpDesenhoAlfa.Put(0, n % bmp.BmpDesenhoAlfa.Height(), uint8_t(n), PenMode::Copy);
        EXPECT_TRUE(undo.AdicionaImagens().ok);
    }
    Plane32 Colour() const { return bmp.BmpDesenho; }
};

TEST(EdUndo, LoadChangeUndoRedo)
{
    Engine e(100, 70);
    EXPECT_FALSE(e.undo.PodeDesfazer);
    EXPECT_FALSE(e.undo.PodeRefazer);
    const Plane32 loaded = e.Colour();
    e.Change(1);
    const Plane32 changed = e.Colour();
    EXPECT_TRUE(e.undo.PodeDesfazer);
    QRegion area;
    ASSERT_TRUE(e.undo.PegaImagemTras(&area).ok);
    EXPECT_EQ(e.Colour(), loaded);
    EXPECT_EQ(e.bmp.BmpDesenhoAlfa.Get(0, 1), 255);
    EXPECT_EQ(area, QRegion(0, 0, 64, 64));  // only the tile that differs came back
    EXPECT_FALSE(e.undo.PodeDesfazer);
    EXPECT_TRUE(e.undo.PodeRefazer);
    ASSERT_TRUE(e.undo.PegaImagemFrente().ok);
    EXPECT_EQ(e.Colour(), changed);
    EXPECT_FALSE(e.undo.PodeRefazer);
    // Nothing to do at either end.
    QRegion none(0, 0, 1, 1);
    ASSERT_TRUE(e.undo.PegaImagemFrente(&none).ok);
    EXPECT_TRUE(none.isEmpty());
    EXPECT_GT(e.flagEvents, 0);
}

TEST(EdUndo, NewChangeEndsRedo)
{
    Engine e(100, 10);
    e.Change(1);
    e.Change(2);
    e.Change(3);
    ASSERT_TRUE(e.undo.PegaImagemTras().ok);
    ASSERT_TRUE(e.undo.PegaImagemTras().ok);
    EXPECT_TRUE(e.undo.PodeRefazer);
    e.Change(4);
    EXPECT_FALSE(e.undo.PodeRefazer);
    EXPECT_EQ(e.undo.Total(), 3);
    EXPECT_EQ(e.undo.Atual(), 3);
    ASSERT_TRUE(e.undo.PegaImagemTras().ok);
    EXPECT_EQ(e.bmp.BmpDesenho.Get(10, 0), 1u);  // the state after change 1, not 2 or 3
    EXPECT_EQ(e.bmp.BmpDesenho.Get(20, 0), 0u);
}

TEST(EdUndo, TwelveChangesReachBackNineSteps)
{
    Engine e(200, 12);
    std::vector<Plane32> after(13);
    for (int n = 1; n <= 12; ++n) {
        e.Change(n);
        after[size_t(n)] = e.Colour();
    }
    EXPECT_EQ(e.undo.Total(), 10);
    int steps = 0;
    while (e.undo.PodeDesfazer) {
        ASSERT_TRUE(e.undo.PegaImagemTras().ok);
        ++steps;
    }
    EXPECT_EQ(steps, 9);
    EXPECT_EQ(e.Colour(), after[3]);
    EXPECT_EQ(e.bmp.BmpDesenhoAlfa.Get(0, 3), 3);
    while (e.undo.PodeRefazer)
        ASSERT_TRUE(e.undo.PegaImagemFrente().ok);
    EXPECT_EQ(e.Colour(), after[12]);
}

TEST(EdUndo, SelectionNoneAndEmptyDiffer)
{
    Engine e(10, 10);  // snapshot 1: no selection
    e.selecao = QRegion();
    e.Change(1);  // snapshot 2: an empty selection
    e.selecao = QRegion(1, 1, 3, 3);
    e.Change(2);  // snapshot 3: a selection
    e.selecao = std::nullopt;
    ASSERT_TRUE(e.undo.PegaImagemTras().ok);
    ASSERT_TRUE(e.selecao.has_value());
    EXPECT_TRUE(e.selecao->isEmpty());
    ASSERT_TRUE(e.undo.PegaImagemTras().ok);
    EXPECT_FALSE(e.selecao.has_value());
    ASSERT_TRUE(e.undo.PegaImagemFrente().ok);
    ASSERT_TRUE(e.undo.PegaImagemFrente().ok);
    ASSERT_TRUE(e.selecao.has_value());
    EXPECT_EQ(*e.selecao, QRegion(1, 1, 3, 3));
}

TEST(EdUndo, FloatingPairComesBackWithItsSize)
{
    Engine e(10, 10);
    ASSERT_TRUE(e.bmp.BmpFlutuante.Create(3, 2).ok);
    ASSERT_TRUE(e.bmp.BmpFlutuanteAlfa.Create(3, 2).ok);
    e.bmp.BmpFlutuante.Fill(0x123456);
    e.bmp.BmpFlutuanteAlfa.Fill(7);
    ASSERT_TRUE(e.undo.AdicionaImagens().ok);
    const Plane32 floating = e.bmp.BmpFlutuante;
    e.bmp.BmpFlutuante = {};
    e.bmp.BmpFlutuanteAlfa = {};
    ASSERT_TRUE(e.undo.AdicionaImagens().ok);
    ASSERT_TRUE(e.undo.PegaImagemTras().ok);
    EXPECT_EQ(e.bmp.BmpFlutuante, floating);
    EXPECT_EQ(e.bmp.BmpFlutuanteAlfa.Width(), 3);
    EXPECT_EQ(e.bmp.BmpFlutuanteAlfa.Get(2, 1), 7);
    ASSERT_TRUE(e.undo.PegaImagemTras().ok);
    EXPECT_TRUE(e.bmp.BmpFlutuante.Empty());
}

TEST(EdUndo, SnapshotsShareUnchangedTiles)
{
    Engine e(256, 256);  // 16 tiles per plane
    const size_t one = e.undo.BytesGuardados();
    EXPECT_EQ(one, 256u * 256u * 5u);
    for (int n = 1; n < 10; ++n)
        e.Change(n);  // each change touches at most one colour tile and one alpha tile
    EXPECT_LE(e.undo.BytesGuardados(), one + 9u * (64u * 64u * 5u));
}

// Every tile differs from the step before: each step holds a whole picture of its own.
TEST(EdUndo, TilesLiveInTheArenaAndATurningRingReusesThoseItDrops)
{
    const size_t before = TileArenaNow().blocksInUse;
    {
        Engine e(512, 512);  // 64 tiles a plane
        EXPECT_EQ(TileArenaNow().blocksInUse - before, 128u);
        auto whole = [&](int n) {
            e.bmp.BmpDesenho.Fill(uint32_t(n));
            e.bmp.BmpDesenhoAlfa.Fill(uint8_t(n));
            ASSERT_TRUE(e.undo.AdicionaImagens().ok);
        };
        for (int n = 1; n <= 10; ++n)
            whole(n);  // the ring is full and has dropped the load's step
        const TileArenaFigures turned = TileArenaNow();
        EXPECT_EQ(turned.blocksInUse - before, 10u * 128u);
        for (int n = 11; n <= 30; ++n)
            whole(n);
        EXPECT_EQ(TileArenaNow().blocksInUse - before, 10u * 128u);
        EXPECT_LE(TileArenaNow().pagesTaken, turned.pagesTaken) << "the dropped tiles' memory was taken again";
        EXPECT_EQ(e.undo.BytesGuardados(), 10u * 512u * 512u * 5u);
        while (e.undo.PodeDesfazer)
            ASSERT_TRUE(e.undo.PegaImagemTras().ok);
        EXPECT_EQ(e.bmp.BmpDesenho.Get(511, 511), 21u);
        EXPECT_EQ(e.bmp.BmpDesenhoAlfa.Get(0, 0), 21);
    }
    EXPECT_EQ(TileArenaNow().blocksInUse, before);
}

}  // namespace

namespace {

// A step whose copies cannot be had is not kept: the history stays as it was and the
// planes and the selection are the newest step's again. A step back or forward whose
// planes cannot be made again changes nothing.
TEST(EdUndo, MemoryThatCannotBeHadKeepsTheHistoryAndThePictureWhole)
{
    Engine e(100, 70);
    e.Change(1);
    const Plane32 kept = e.Colour();
    const Plane8 keptAlpha = e.bmp.BmpDesenhoAlfa;
    // A change in the second tile of each plane, and a selection, not yet kept.
    e.bmp.BmpDesenho.Put(90, 3, 0x00ABCDEFu, PenMode::Copy);
    e.bmp.BmpDesenhoAlfa.Put(90, 3, 9, PenMode::Copy);
    e.selecao = QRegion(2, 2, 5, 5);
    for (int n : {1, 2}) {  // the colour tile, the alpha tile
        FailPlaneAllocation(n);
        const Result r = e.undo.AdicionaImagens();
        FailPlaneAllocation(0);
        ASSERT_FALSE(r.ok) << n;
        EXPECT_EQ(r.error, "Not enough memory for a picture of 100 x 70");
        EXPECT_EQ(e.Colour(), kept);
        EXPECT_EQ(e.bmp.BmpDesenhoAlfa, keptAlpha);
        EXPECT_FALSE(e.selecao.has_value());
        EXPECT_EQ(e.undo.Atual(), 2);
        EXPECT_EQ(e.undo.Total(), 2);
        e.bmp.BmpDesenho.Put(90, 3, 0x00ABCDEFu, PenMode::Copy);
        e.bmp.BmpDesenhoAlfa.Put(90, 3, 9, PenMode::Copy);
        e.selecao = QRegion(2, 2, 5, 5);
    }
    // A floating pair kept, undone; its planes cannot be made again for the redo.
    ASSERT_TRUE(e.bmp.BmpFlutuante.Create(3, 2).ok);
    ASSERT_TRUE(e.bmp.BmpFlutuanteAlfa.Create(3, 2).ok);
    e.bmp.BmpFlutuante.Fill(0x123456);
    ASSERT_TRUE(e.undo.AdicionaImagens().ok);
    const Plane32 floating = e.bmp.BmpFlutuante;
    ASSERT_TRUE(e.undo.PegaImagemTras().ok);
    ASSERT_TRUE(e.bmp.BmpFlutuante.Empty());
    const Plane32 before = e.Colour();
    FailPlaneAllocation(1);
    const Result redo = e.undo.PegaImagemFrente();
    FailPlaneAllocation(0);
    ASSERT_FALSE(redo.ok);
    EXPECT_EQ(redo.error, "Not enough memory for a picture of 3 x 2");
    EXPECT_TRUE(e.bmp.BmpFlutuante.Empty());
    EXPECT_EQ(e.Colour(), before);
    EXPECT_FALSE(e.selecao.has_value());
    EXPECT_EQ(e.undo.Atual(), 2);
    EXPECT_TRUE(e.undo.PodeRefazer);
    ASSERT_TRUE(e.undo.PegaImagemFrente().ok);
    EXPECT_EQ(e.bmp.BmpFlutuante, floating);
    EXPECT_EQ(e.selecao, QRegion(2, 2, 5, 5));
}


// A mouse step's snapshot: with the store's write-back bound, it takes what the write-backs
// since the newest step and the change map now mark; without it, the whole drawing.
TEST(EdUndo, AMouseStepKeepsWhatTheWriteBacksAndTheMapMarkedOrElseEverything)
{
    for (bool ligada : {true, false}) {
        SCOPED_TRACE(ligada ? "write-back bound" : "no write-back");
        Engine e(300, 200);
        if (ligada)
            e.bmp.AssinalaEventoTransferencia(false);
        const Plane32 antes = e.Colour();
        const Plane8 antesAlfa = e.bmp.BmpDesenhoAlfa;
        // A dab written back, then a line in another tile marked but not yet written back
        // (a shape's release keeps its step before the redisplay).
        e.bmp.BmpDesenho.Put(10, 10, 0x00FF0000u, PenMode::Copy);
        e.bmp.BmpDesenhoAlfa.Put(11, 10, 77, PenMode::Copy);
        e.mapa.Mapeia(TRect{8, 8, 14, 13});
        if (e.bmp.TransfereImagem)
            e.bmp.TransfereImagem();
        e.mapa.Limpa();
        for (int32_t x = 130; x < 260; ++x)
            e.bmp.BmpDesenho.Put(x, 150, 0x000000FFu, PenMode::Copy);
        e.mapa.Mapeia(TRect{130, 150, 260, 151});
        ASSERT_TRUE(e.undo.AdicionaPassoDoMouse().ok);
        e.mapa.Limpa();
        const Plane32 depois = e.Colour();
        const Plane8 depoisAlfa = e.bmp.BmpDesenhoAlfa;
        ASSERT_TRUE(e.undo.PegaImagemTras().ok);
        EXPECT_EQ(e.Colour(), antes);
        EXPECT_EQ(e.bmp.BmpDesenhoAlfa, antesAlfa);
        ASSERT_TRUE(e.undo.PegaImagemFrente().ok);
        EXPECT_EQ(e.Colour(), depois);
        EXPECT_EQ(e.bmp.BmpDesenhoAlfa, depoisAlfa);
    }
}

// A picture large enough that its step is taken in pieces on several threads: every tile
// of every piece comes back, and a tile that cannot be had in any piece keeps nothing.
TEST(EdUndo, ALargePictureStepIsWholeOrNotKept)
{
    Engine e(2048, 1024);  // 512 colour tiles
    auto paint = [&](uint32_t seed) {
        for (int32_t y = 0; y < 1024; ++y)
            for (int32_t x = 0; x < 2048; ++x)
                e.bmp.BmpDesenho.Row(y)[x] = (uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u ^ seed) & 0xFFFFFFu;
    };
    paint(1);
    ASSERT_TRUE(e.undo.AdicionaImagens().ok);
    const Plane32 first = e.Colour();
    paint(2);
    for (int n : {1, 200, 300, 512}) {  // the first tile, tiles of either half, the last tile
        FailPlaneAllocation(n);
        const Result r = e.undo.AdicionaImagens();
        FailPlaneAllocation(0);
        ASSERT_FALSE(r.ok) << n;
        EXPECT_EQ(r.error, "Not enough memory for a picture of 2048 x 1024");
        EXPECT_EQ(e.Colour(), first) << n;
        EXPECT_EQ(e.undo.Total(), 2);
        paint(2);
    }
    ASSERT_TRUE(e.undo.AdicionaImagens().ok);
    const Plane32 second = e.Colour();
    ASSERT_TRUE(e.undo.PegaImagemTras().ok);
    EXPECT_EQ(e.Colour(), first);
    ASSERT_TRUE(e.undo.PegaImagemFrente().ok);
    EXPECT_EQ(e.Colour(), second);
}

}  // namespace
