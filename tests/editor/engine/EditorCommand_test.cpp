// The menu commands and their runner without a widget: the undo step, the rollback of a
// command that fails half way, and a failure of memory at every plane each command asks for.
#include "editor/engine/EditorCommand.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <new>
#include <string>
#include <vector>

namespace {

// Every Mesa texture is 24 x 16, so the no-memory messages about the drawing name 24 x 16.
constexpr int32_t kW = 24, kH = 16;

// A clipboard that offers the picture `le` reads (none while `le` is empty).
struct Clipboard : CommandClipboard {
    // Read forwards to le, which fills the colour and alpha planes and says which of them it gave.
    std::function<Result(Plane32& cor, Plane8& alfa, bool& temCor, bool& temAlfa)> le;
    bool HasPicture() const override { return bool(le); }
    Result Read(Plane32& cor, Plane8& alfa, bool& temCor, bool& temAlfa) override
    {
        return le(cor, alfa, temCor, temAlfa);
    }
};

// An engine over one texture of kW x kH with a pattern, its first undo step taken, and the
// runner's links recorded.
struct Mesa {
    // The texture's pixels, 4 bytes each; locking the surface hands the engine this buffer.
    std::vector<uint8_t> surface;
    EditorEngine motor;
    SelectionMover selecao;
    Clipboard clipboard;
    CommandRunner runner;
    std::vector<std::string> avisos;
    // Counts of the runner's Follow, Show, Cursor and ToolBars calls.
    int segue = 0, mostra = 0, cursor = 0, barras = 0;
    // The region and transfer flag of the latest Show call.
    std::optional<TRect> regiao;
    bool transfere = false;

    Mesa() : surface(size_t(kW) * kH * 4)
    {
        // A pattern whose bytes differ from their neighbours, so a lost or shifted pixel shows in
        // the comparisons.
        for (size_t i = 0; i < surface.size(); ++i)
            surface[i] = uint8_t(i * 7 + i / 97);
        // Static, so the tables whose addresses are handed over below outlive this constructor.
        static TNomesTextura names{{"a.bmp"}};
        static TIndicesTextura numbers{};
        motor.EdBmp.TravaSuperfice = [this](uint8_t, uint8_t** ap) { *ap = surface.data(); };
        motor.EdBmp.NumTexturas = 1;
        motor.EdBmp.FixaTamanho({kW, kH});
        motor.EdBmp.FixaApNomes(&names);
        motor.EdBmp.FixaApIndices(&numbers);
        motor.EdBmp.AssinalaEventoTransferencia(false);
        // Loading reads the surface into the drawing planes and must succeed before anything else
        // can be tested.
        EXPECT_TRUE(motor.EdBmp.CarregaSuperficies().ok);
        motor.EdBmp.FixaCorFundo(0x00563412u);
        motor.EdBmp.FixaCorFundoA(0x222222u);
        motor.EdSelecao.FixaLimites({0, 0, kW, kH});
        motor.ComposeMapped();
        // The first undo step holds the loaded picture; Atual is 1 after it.
        EXPECT_TRUE(motor.EdUndo.AdicionaImagens().ok);
        selecao.FixaMotor(&motor);
        // The runner's area hooks are recorded here in place of a widget.
        CommandRunner::AreaHooks& l = runner.Area;
        l.Tell = [this](const Result& r) { avisos.push_back(r.error); };
        l.Follow = [this] {
            ++segue;
            // Follow makes the mover take the engine's selection again, as a widget would after
            // planes are put back.
            selecao.Toma();
        };
        l.ToolBars = [this] { ++barras; };
        l.Cursor = [this] { ++cursor; };
        l.Show = [this](const std::optional<TRect>& r, bool t) {
            ++mostra;
            regiao = r;
            transfere = t;
        };
    }
    // Every command sees the engine, the mover and this clipboard.
    CommandContext Ambiente()
    {
        CommandContext a{motor, selecao};
        a.Clipboard = &clipboard;
        return a;
    }
    CommandRunner::Ended Roda(EditorCommand& c)
    {
        CommandContext a = Ambiente();
        return runner.Run(c, a);
    }
    // A rectangle selected and lifted, kept as an undo step (what a drag of the selection
    // tool leaves).
    void Seleciona(TRect r)
    {
        // QRegion takes a width and a height, so the left and top edges are subtracted from the
        // right and bottom ones.
        motor.EdSelecao.AssinalaRegiao(QRegion(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top));
        motor.EdSelecao.RecriaRegioes();
        // Lifting moves the selected pixels into the floating planes.
        ASSERT_TRUE(selecao.Levanta({}, false).ok);
        // The composed image shows the floating pixels over the drawing, as after a redisplay.
        motor.EdMapa.Mapeia(TRect{0, 0, kW, kH});
        motor.ComposeMapped();
        // The floating pixels are drawn over the composed image, and the map is cleared, before
        // the step is kept.
        selecao.CopiaFlutuantePara(motor.EdBmp.BmpImagem, motor.EdBmp.BmpImagemAlfa, {});
        motor.EdMapa.Limpa();
        // This step makes Atual 2, so an undo goes back to the picture before the lift.
        ASSERT_TRUE(motor.EdUndo.AdicionaImagens().ok);
    }
};

// What the user has: the planes, the selection and the undo steps.
struct Estado {
    Plane32 desenho, flutuante;
    Plane8 desenhoAlfa, flutuanteAlfa;
    // The selection's count and box, then the undo position and total.
    int32_t quantidade = 0;
    TRect caixa{};
    int32_t atual = 0, total = 0;
    explicit Estado(const Mesa& m)
        : desenho(m.motor.EdBmp.BmpDesenho), flutuante(m.motor.EdBmp.BmpFlutuante),
          desenhoAlfa(m.motor.EdBmp.BmpDesenhoAlfa), flutuanteAlfa(m.motor.EdBmp.BmpFlutuanteAlfa),
          quantidade(m.selecao.Quantidade()), caixa(m.selecao.Retangulo()),
          atual(m.motor.EdUndo.Atual()), total(m.motor.EdUndo.Total())
    {
    }
};

// Everything a failed or refused command must leave alone is compared field by field.
void EsperaIgual(const Estado& antes, const Estado& depois)
{
    EXPECT_TRUE(depois.desenho == antes.desenho) << "the picture";
    EXPECT_TRUE(depois.desenhoAlfa == antes.desenhoAlfa) << "the picture's alpha";
    EXPECT_TRUE(depois.flutuante == antes.flutuante) << "the floating pixels";
    EXPECT_TRUE(depois.flutuanteAlfa == antes.flutuanteAlfa) << "the floating alpha";
    EXPECT_EQ(depois.quantidade, antes.quantidade) << "the selection";
    EXPECT_EQ(depois.caixa, antes.caixa);
    EXPECT_EQ(depois.atual, antes.atual);
    EXPECT_EQ(depois.total, antes.total);
}

// Whether the failure asked for has come.
bool Disparou()
{
    // If the armed failure is still pending, one of these 1000 allocations takes it and false
    // comes back; true means the command already met it.
    for (int i = 0; i < 1000; ++i) {
        Plane8 p;
        if (!p.Create(1, 1))
            return false;
    }
    return true;
}

// A command whose work is given by the test.
class Roteiro : public EditorCommand {
public:
    bool ligado = true;
    std::function<CommandOutcome(CommandContext&)> corpo;
    // ligado decides Enabled; Execute runs corpo, which each test supplies.
    bool Enabled(const CommandContext&) const override { return ligado; }
    CommandOutcome Execute(CommandContext& a) override { return corpo(a); }
};

}  // namespace

TEST(EditorCommandRunner, KeepsTheStepAndHandsTheRegionOrDoesNothingWhenDisabled)
{
    Mesa m;
    Roteiro c;
    c.corpo = [](CommandContext& a) {
        a.Engine.EdBmp.BmpDesenho.Fill(0x123456);
        CommandOutcome f;
        f.Marked = TRect{1, 2, 3, 4};
        f.SelectionChanged = true;
        return f;
    };
    // Disabled: Refused, no new step and no hook called.
    c.ligado = false;
    EXPECT_EQ(m.Roda(c), CommandRunner::Ended::Refused);
    EXPECT_EQ(m.motor.EdUndo.Atual(), 1);
    EXPECT_EQ(m.mostra + m.barras + m.cursor, 0);
    c.ligado = true;
    // Enabled: a second undo step, one Show with the marked box and transfer, and the toolbars and
    // cursor refreshed once each.
    EXPECT_EQ(m.Roda(c), CommandRunner::Ended::Done);
    EXPECT_EQ(m.motor.EdUndo.Atual(), 2);
    EXPECT_EQ(m.mostra, 1);
    EXPECT_EQ(m.regiao, (TRect{1, 2, 3, 4}));
    EXPECT_TRUE(m.transfere);
    EXPECT_EQ(m.barras, 1);
    EXPECT_EQ(m.cursor, 1);
    EXPECT_TRUE(m.avisos.empty());
    // The step holds the change: undo brings the loaded picture back.
    ASSERT_TRUE(m.motor.EdUndo.PegaImagemTras().ok);
    EXPECT_NE(m.motor.EdBmp.BmpDesenho.Row(0)[0], 0x123456u);
}

TEST(EditorCommandRunner, AFailureAfterTheCommandChangedThePlanesPutsThemBackAndTellsOnce)
{
    struct Caso {
        const char* nome;
        bool toca;
        bool segue;  // the area follows the planes put back
    };
    // Touch marks the planes as changed before the failure; only in that case are they followed
    // after being put back.
    for (const Caso& k : {Caso{"touched", true, true}, Caso{"failed before any change", false, false}}) {
        SCOPED_TRACE(k.nome);
        Mesa m;
        const Estado antes(m);
        Roteiro c;
        c.corpo = [&k](CommandContext& a) {
            if (k.toca) {
                a.Touch();
                a.Engine.EdBmp.BmpDesenho.Fill(0x00FF00);
                a.Engine.EdSelecao.AssinalaRegiao(QRegion(0, 0, 4, 4));
            }
            // The command reports its own failure, and the runner tells these words exactly once.
            return CommandOutcome::Failure(Result::Failure("Not enough memory for a picture of 3 x 3"));
        };
        EXPECT_EQ(m.Roda(c), CommandRunner::Ended::Failed);
        EXPECT_EQ(m.avisos, std::vector<std::string>{"Not enough memory for a picture of 3 x 3"});
        // Follow is called only when the command touched the planes.
        EXPECT_EQ(m.segue, k.segue ? 1 : 0);
        // A failed command shows nothing.
        EXPECT_EQ(m.mostra, 0);
        EsperaIgual(antes, Estado(m));
    }
}

// An allocation that throws in the middle of a command, touched or not: whatever it did
// goes back, the area follows, and the user reads the words of every picture without
// memory, with the drawing's size.
TEST(EditorCommandRunner, AnAllocationThatThrowsInACommandPutsEverythingBackAndTellsOnce)
{
    for (bool toca : {true, false}) {
        SCOPED_TRACE(toca ? "touched" : "untouched");
        Mesa m;
        const Estado antes(m);
        Roteiro c;
        // In the untouched case the changes are made without Touch, yet a thrown bad_alloc puts
        // them back either way.
        c.corpo = [toca](CommandContext& a) -> CommandOutcome {
            if (toca)
                a.Touch();
            a.Engine.EdBmp.BmpDesenho.Fill(0x00FF00);
            a.Engine.EdSelecao.AssinalaRegiao(QRegion(0, 0, 4, 4));
            throw std::bad_alloc();
        };
        EXPECT_EQ(m.Roda(c), CommandRunner::Ended::Failed);
        // The runner writes the drawing's size, 24 x 16, into the message.
        EXPECT_EQ(m.avisos, std::vector<std::string>{"Not enough memory for a picture of 24 x 16"});
        EXPECT_EQ(m.segue, 1);
        EXPECT_EQ(m.mostra, 0);
        EsperaIgual(antes, Estado(m));
        // The region set before the throw is gone as well.
        EXPECT_FALSE(m.motor.EdSelecao.RetornaRegiao());
    }
}

// A turn that cannot be made (its work planes refused, a quarter turn too) fails through the
// runner alone: one message, its own words, and the picture shown as it stands.
TEST(EditorCommands, ATurnThatCannotBeMadeIsToldOnceByTheRunner)
{
    for (int32_t graus : {90, 30}) {
        SCOPED_TRACE(graus);
        Mesa m;
        // Box 3,2 to 13,9: a 10 x 7 selection.
        m.Seleciona({3, 2, 13, 9});
        const Estado antes(m);
        // A limit of 1 pixel refuses the work planes, for the quarter turn as for 30 degrees.
        m.motor.EdImagem.MaxPixelsTrabalho = 1;
        auto c = commands::Rotate(graus);
        EXPECT_EQ(m.Roda(*c), CommandRunner::Ended::Failed);
        ASSERT_EQ(m.avisos.size(), 1u);
        // The message begins with the image module's own no-memory words.
        EXPECT_EQ(m.avisos[0].rfind(TEdImagem::kMensagemSemMemoria, 0), 0u) << m.avisos[0];
        EXPECT_EQ(m.mostra, 1);
        // The area is shown once, without transfer, since the picture stands as it was.
        EXPECT_FALSE(m.transfere);
        EsperaIgual(antes, Estado(m));
    }
}

TEST(EditorCommandRunner, AStepThatCannotBeKeptLeavesThePlanesAsTheNewestStepHoldsThem)
{
    Mesa m;
    const Estado antes(m);
    Roteiro c;
    c.corpo = [](CommandContext& a) {
        a.Engine.EdBmp.BmpDesenho.Fill(0x00FF00);
        CommandOutcome f;
        f.Marked = TRect{0, 0, kW, kH};
        return f;
    };
    // With allocation 1 refused the command's result cannot be kept as a step, so the planes must
    // return to the newest step.
    FailPlaneAllocation(1);
    EXPECT_EQ(m.Roda(c), CommandRunner::Ended::Failed);
    FailPlaneAllocation(0);
    ASSERT_EQ(m.avisos.size(), 1u);
    EXPECT_EQ(m.avisos[0].rfind("Not enough memory for a picture of ", 0), 0u) << m.avisos[0];
    EXPECT_EQ(m.segue, 1);
    EXPECT_EQ(m.mostra, 0);
    // The newest step is the state from before the command.
    EsperaIgual(antes, Estado(m));
}

TEST(EditorCommands, EveryCommandAtEveryAllocationTellsAndChangesNothingOrFinishes)
{
    // A 10 x 7 selection for the cases that need one.
    auto seleciona = [](Mesa& m) { m.Seleciona({3, 2, 13, 9}); };
    auto nada = [](Mesa&) {};
    // A picture of 7 x 5 read from the clipboard, with an alpha picture of its size.
    auto le = [](Plane32& cor, Plane8& alfa, bool& temCor, bool& temAlfa) {
        // A failure of either plane is returned at once; the planes are filled only once both
        // exist.
        Result r = cor.Create(7, 5);
        if (r)
            r = alfa.Create(7, 5);
        if (!r)
            return r;
        cor.Fill(0x00ABCDEF);
        alfa.Fill(0x40);
        temCor = temAlfa = true;
        return r;
    };
    struct Caso {
        const char* nome;
        std::function<void(Mesa&)> antes;
        std::function<std::unique_ptr<EditorCommand>()> comando;
        const char* proprio = nullptr;  // a command that says its own words
        bool pede = true;               // it asks for memory at all
    };
    // delete asks for no plane, so it is the only case with no message at any n; turn may use its
    // own words.
    const std::vector<Caso> casos = {
        {"flip of the picture", nada, [] { return commands::Flip(true, true); }},
        {"flip of a selection", seleciona, [] { return commands::Flip(false, true); }},
        {"cut", seleciona, [] { return commands::Cut(); }},
        {"delete", seleciona, [] { return commands::Delete(); }, nullptr, false},
        {"Select All", nada, [] { return commands::SelecionaTudo(); }},
        {"Select All over a selection", seleciona, [] { return commands::SelecionaTudo(); }},
        {"Select None", seleciona, [] { return commands::SelecionaNada(); }},
        {"Select Inverse", seleciona, [] { return commands::SelecionaInverso(); }},
        {"turn", seleciona, [] { return commands::Rotate(90); }, TEdImagem::kMensagemSemMemoria},
        {"paste", [&](Mesa& m) { m.clipboard.le = le; }, [] { return commands::Paste(); }},
        {"paste into a selection",
         [&](Mesa& m) {
             seleciona(m);
             m.clipboard.le = le;
         },
         [] { return commands::Paste(); }},
        {"redo of a lift",
         [&](Mesa& m) {
             seleciona(m);
             ASSERT_TRUE(m.motor.EdUndo.PegaImagemTras().ok);
             m.selecao.Toma();
         },
         [] { return commands::Refaz(); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        int avisados = 0;
        bool terminou = false;
        // n is the plane allocation that fails; it rises until the command finishes without
        // reaching it, with 200 as the bound.
        for (int n = 1; n < 200 && !terminou; ++n) {
            SCOPED_TRACE("allocation " + std::to_string(n));
            Mesa m;
            c.antes(m);
            const Estado antes(m);
            auto cmd = c.comando();
            FailPlaneAllocation(n);
            m.Roda(*cmd);
            // The probe runs before the failure is disarmed, so a failure still pending is seen.
            const bool disparou = Disparou();
            FailPlaneAllocation(0);
            // A change in the undo position or total is the sign that the command completed.
            const bool mudou = m.motor.EdUndo.Atual() != antes.atual || m.motor.EdUndo.Total() != antes.total;
            // The failure never came: the command finished without it and must have told nothing.
            if (!disparou) {
                EXPECT_TRUE(m.avisos.empty()) << m.avisos[0];
                EXPECT_TRUE(mudou) << "the command did nothing";
                terminou = true;
                break;
            }
            if (m.avisos.empty()) {
                // A copy that waits for later: the command finished.
                EXPECT_TRUE(mudou) << "a failure went untold";
                continue;
            }
            ++avisados;
            // Exactly one message, either of the no-memory kind or in the command's own words.
            ASSERT_EQ(m.avisos.size(), 1u);
            EXPECT_TRUE(m.avisos[0].rfind("Not enough memory for a picture of ", 0) == 0 ||
                        (c.proprio && m.avisos[0].rfind(c.proprio, 0) == 0))
                << m.avisos[0];
            // If the area was shown with transfer after a failure, the planes must have been
            // followed first.
            EXPECT_EQ(m.mostra == 0 || !m.transfere || m.segue > 0, true) << "a failed command wrote back";
            EsperaIgual(antes, Estado(m));
        }
        EXPECT_TRUE(terminou) << "the command never stopped asking";
        // Every case but delete must produce at least one message.
        EXPECT_EQ(avisados >= 1, c.pede);
    }
}

TEST(SelectionMover, LiftMovesTheSelectedPixelsAndLeavesTheBackgroundOrTheDrawing)
{
    // tornar selects Make Float, which leaves the drawing's pixels in place.
    for (bool tornar : {false, true}) {
        SCOPED_TRACE(tornar ? "Make Float" : "plain");
        Mesa m;
        const Plane32 desenho = m.motor.EdBmp.BmpDesenho;
        // A 5 x 2 region at (4, 3); its box is {4, 3, 9, 5}.
        m.motor.EdSelecao.AssinalaRegiao(QRegion(4, 3, 5, 2));
        ASSERT_TRUE(m.selecao.Levanta({}, tornar).ok);
        EXPECT_TRUE(m.selecao.Existe());
        EXPECT_EQ(m.selecao.Retangulo(), (TRect{4, 3, 9, 5}));
        const TGerenciaBitmaps& b = m.motor.EdBmp;
        ASSERT_EQ(b.BmpFlutuante.Width(), 5);
        ASSERT_EQ(b.BmpFlutuante.Height(), 2);
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 5; ++x) {
                // Only the low 24 bits, the colour, are compared.
                EXPECT_EQ(b.BmpFlutuante.Row(y)[x] & 0xFFFFFFu, desenho.Row(3 + y)[4 + x] & 0xFFFFFFu);
                const uint32_t fica = b.BmpDesenho.Row(3 + y)[4 + x] & 0xFFFFFFu;
                // A plain lift leaves the background colour, as RetornaRGB gives it, where the
                // pixels were.
                if (tornar)
                    EXPECT_EQ(fica, desenho.Row(3 + y)[4 + x] & 0xFFFFFFu);
                else
                    EXPECT_EQ(fica, RetornaRGB(0x00563412u) & 0xFFFFFFu);
            }
        // Outside the box the drawing is untouched.
        EXPECT_EQ(b.BmpDesenho.Row(2)[4], desenho.Row(2)[4]);
        EXPECT_EQ(b.BmpDesenho.Row(3)[9], desenho.Row(3)[9]);
    }
}

TEST(SelectionMover, ALiftWhoseMemoryCannotBeHadChangesNoPixel)
{
    // The first and then the second plane the lift asks for is refused.
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        Mesa m;
        const Plane32 desenho = m.motor.EdBmp.BmpDesenho;
        m.motor.EdSelecao.AssinalaRegiao(QRegion(4, 3, 5, 2));
        FailPlaneAllocation(n);
        const Result r = m.selecao.Levanta({}, false);
        FailPlaneAllocation(0);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error.rfind("Not enough memory for a picture of ", 0), 0u);
        // In both cases the drawing stays as it was.
        EXPECT_TRUE(m.motor.EdBmp.BmpDesenho == desenho);
    }
}

TEST(SelectionMover, MoveAndStretchGiveTheUnionOfTheBoxesAndNeverTurnTheBoxOver)
{
    Mesa m;
    m.Seleciona({4, 4, 8, 8});
    m.selecao.IniciaMover({}, false);
    // A move of (3, 1) puts the box at {7, 5, 11, 9} and returns its union with the old box, {4,
    // 4, 11, 9}.
    EXPECT_EQ(m.selecao.Move({0, 0}, {3, 1}), (TRect{4, 4, 11, 9}));
    EXPECT_EQ(m.selecao.Retangulo(), (TRect{7, 5, 11, 9}));
    m.selecao.FinalizaMover();

    struct Passo {
        TEsticar alca;
        TPoint ate;
        std::optional<TRect> caixa;  // nothing: the step does nothing
    };
    // Each step starts from {7, 5, 11, 9}: bottom-right by (4, 2) gives {7, 5, 15, 11};
    // centre-left by -2 moves the left edge to 5; a top moved 5 to 10 would pass the bottom at 9;
    // a right edge moved by -4 to 7 would meet the left edge at 7.
    const Passo passos[] = {
        {teInferiorDireita, {4, 2}, TRect{7, 5, 15, 11}},
        {teCentroEsquerda, {-2, 0}, TRect{5, 5, 11, 9}},
        {teSuperiorCentro, {0, 5}, std::nullopt},   // the top would pass the bottom
        {teCentroDireita, {-4, 0}, std::nullopt},   // the right would meet the left
        {teCentroCentro, {3, 3}, std::nullopt},     // no handle
    };
    for (const Passo& p : passos) {
        SCOPED_TRACE(int(p.alca));
        m.selecao.TipoEsticar = p.alca;
        ASSERT_TRUE(m.selecao.IniciaEsticar({}, false).ok);
        const SelectionMover::Passo feito = m.selecao.Estica({0, 0}, p.ate);
        EXPECT_TRUE(feito.resultado.ok);
        // A step reports a change only when the case gives an expected box.
        ASSERT_EQ(feito.mudou.has_value(), p.caixa.has_value());
        if (p.caixa) {
            EXPECT_EQ(m.motor.EdSelecao.RetanguloSelecionado(), *p.caixa);
            EXPECT_EQ(m.motor.EdBmp.BmpFlutuante.Width(), p.caixa->Right - p.caixa->Left);
            // The changed area is the normalised union of the new box and the one before.
            EXPECT_EQ(*feito.mudou, NormalizaRetangulo(SomaRetangulos(*p.caixa, TRect{7, 5, 11, 9})));
        } else {
            EXPECT_EQ(m.motor.EdSelecao.RetanguloSelecionado(), (TRect{7, 5, 11, 9}));
        }
        // Each stretch starts from the box as it was before its press.
        m.motor.EdSelecao.RestauraRegiao();
        m.motor.EdSelecao.RecriaRegioes();
    }
}

TEST(SelectionMover, AStretchStepWithoutMemoryEndsTheStretchWhereItWas)
{
    Mesa m;
    m.Seleciona({4, 4, 8, 8});
    m.selecao.TipoEsticar = teInferiorDireita;
    ASSERT_TRUE(m.selecao.IniciaEsticar({}, false).ok);
    const Plane32 flutuante = m.motor.EdBmp.BmpFlutuante;
    FailPlaneAllocation(1);
    // The first plane this step asks for is refused.
    const SelectionMover::Passo p = m.selecao.Estica({0, 0}, {5, 5});
    FailPlaneAllocation(0);
    EXPECT_FALSE(p.resultado.ok);
    EXPECT_FALSE(p.mudou.has_value());
    // The stretch ends, and the handle goes back to teCentroCentro.
    EXPECT_EQ(m.selecao.TipoEsticar, teCentroCentro);
    EXPECT_TRUE(m.motor.EdBmp.BmpFlutuante == flutuante);
    EXPECT_EQ(m.motor.EdSelecao.RetanguloSelecionado(), (TRect{4, 4, 8, 8}));
    // Nothing changed: the end asks for no undo step.
    EXPECT_FALSE(m.selecao.FinalizaEsticar());
}

namespace {

// A filter's previews change the target's colour plane in place.
void Filtra(Plane32& alvo)
{
    // XOR with 0x00FFFFFF inverts the colour bits and keeps the top byte.
    for (int32_t y = 0; y < alvo.Height(); ++y)
        for (int32_t x = 0; x < alvo.Width(); ++x)
            alvo.Row(y)[x] ^= 0x00FFFFFFu;
}

TEST(EditorCommands, AFilterAcceptedIsOneUndoStepAndCancelledLeavesTheTargetAsBefore)
{
    struct Caso {
        const char* nome;
        bool selecao, aceito;
    } casos[] = {{"accepted on the picture", false, true},
                 {"cancelled on the picture", false, false},
                 {"accepted on a selection", true, true},
                 {"cancelled on a selection", true, false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Mesa m;
        if (c.selecao)
            m.Seleciona({3, 2, 13, 9});
        const Estado antes(m);
        // The filter acts on the floating pixels when there is a selection, otherwise on the
        // drawing.
        Plane32& alvo = c.selecao ? m.motor.EdBmp.BmpFlutuante : m.motor.EdBmp.BmpDesenho;
        TBitmapOriginal original;
        // The copy is taken before the previews change the target.
        original.Copia(ImagemDe(alvo));
        Filtra(alvo);
        const Plane32 filtrado = alvo;
        const TRect mostra{1, 2, 3, 4};
        // FinishFilter gets the copy, whether the dialog was accepted, and the area to show.
        auto cmd = commands::FinishFilter(original, c.aceito, mostra);
        EXPECT_EQ(m.Roda(*cmd), CommandRunner::Ended::Done);
        EXPECT_TRUE(m.avisos.empty());
        // FinishFilter releases the copy in both outcomes.
        EXPECT_EQ(original.Largura(), 0) << "the copy is freed";
        EXPECT_EQ(m.mostra, 1);
        ASSERT_TRUE(m.regiao.has_value());
        EXPECT_EQ(*m.regiao, mostra);
        EXPECT_TRUE(m.transfere);
        if (!c.aceito) {
            // Cancel puts the target back from the copy and keeps no step.
            EsperaIgual(antes, Estado(m));
            continue;
        }
        EXPECT_TRUE(alvo == filtrado);
        // Accept keeps the filtered target and adds exactly one step.
        EXPECT_EQ(m.motor.EdUndo.Total(), antes.total + 1);
        // Undo gives back the target as it was before the dialog.
        ASSERT_TRUE(m.motor.EdUndo.PegaImagemTras().ok);
        // The selection is taken again after the undo, as Follow would.
        m.selecao.Toma();
        EXPECT_TRUE(m.motor.EdBmp.BmpDesenho == antes.desenho);
        EXPECT_TRUE(m.motor.EdBmp.BmpFlutuante == antes.flutuante);
    }
}

TEST(EditorCommands, AFilterWhoseStepCannotBeKeptPutsTheTargetBackAndTells)
{
    for (const bool selecao : {false, true}) {
        SCOPED_TRACE(selecao ? "a selection" : "the picture");
        bool terminou = false;
        int avisados = 0;
        for (int n = 1; n < 100 && !terminou; ++n) {
            SCOPED_TRACE("allocation " + std::to_string(n));
            Mesa m;
            if (selecao)
                m.Seleciona({3, 2, 13, 9});
            const Estado antes(m);
            Plane32& alvo = selecao ? m.motor.EdBmp.BmpFlutuante : m.motor.EdBmp.BmpDesenho;
            TBitmapOriginal original;
            original.Copia(ImagemDe(alvo));
            Filtra(alvo);
            // Accepted, with no area to show.
            auto cmd = commands::FinishFilter(original, true, std::nullopt);
            FailPlaneAllocation(n);
            const CommandRunner::Ended fim = m.Roda(*cmd);
            const bool disparou = Disparou();
            FailPlaneAllocation(0);
            if (!disparou) {
                EXPECT_EQ(fim, CommandRunner::Ended::Done);
                EXPECT_TRUE(m.avisos.empty());
                terminou = true;
                break;
            }
            if (m.avisos.empty())
                continue;
            ++avisados;
            EXPECT_EQ(fim, CommandRunner::Ended::Failed);
            ASSERT_EQ(m.avisos.size(), 1u);
            EXPECT_EQ(m.avisos[0].rfind("Not enough memory for a picture of ", 0), 0u) << m.avisos[0];
            EXPECT_EQ(m.segue, 1) << "the area follows the planes put back";
            EsperaIgual(antes, Estado(m));
        }
        EXPECT_TRUE(terminou);
        // At least one allocation must fail in a way that is told.
        EXPECT_GE(avisados, 1);
    }
}

TEST(EditorCommands, APaletteChangesNothingAndWithoutMemoryLeavesTheOldOne)
{
    for (const bool selecao : {false, true}) {
        SCOPED_TRACE(selecao ? "from a selection" : "from the picture");
        Mesa m;
        if (selecao)
            m.Seleciona({3, 2, 13, 9});
        const Estado antes(m);
        std::vector<TEntradaCorP> palheta;
        // true takes the colours from the selection, or from the whole picture when there is none;
        // 320 entries go into palheta.
        auto cmd = commands::Palette(true, 320, palheta);
        EXPECT_EQ(m.Roda(*cmd), CommandRunner::Ended::Done);
        EXPECT_EQ(palheta.size(), 320u);
        EXPECT_TRUE(m.avisos.empty());
        EXPECT_EQ(m.mostra, 0) << "nothing to show again";
        EsperaIgual(antes, Estado(m));
    }
    // The selection's work copy cannot be had: told, the old palette kept.
    Mesa m;
    m.Seleciona({3, 2, 13, 9});
    const Estado antes(m);
    // Three entries with a known red value stand for the old palette.
    std::vector<TEntradaCorP> palheta(3);
    palheta[1].R = 77;
    auto cmd = commands::Palette(true, 320, palheta);
    FailPlaneAllocation(1);
    const CommandRunner::Ended fim = m.Roda(*cmd);
    FailPlaneAllocation(0);
    EXPECT_EQ(fim, CommandRunner::Ended::Failed);
    ASSERT_EQ(m.avisos.size(), 1u);
    EXPECT_EQ(m.avisos[0].rfind("Not enough memory for a picture of ", 0), 0u) << m.avisos[0];
    ASSERT_EQ(palheta.size(), 3u);
    // The old entries survive the failure untouched.
    EXPECT_EQ(palheta[1].R, 77);
    EsperaIgual(antes, Estado(m));
}

// Each menu item and sub-tool button is offered exactly while the runner would carry out its
// command: in a fresh picture, over a selection with a picture on the clipboard, and after the
// selection was undone.
TEST(EditorItems, EachIsOfferedExactlyWhileItsCommandCanAct)
{
    TempDir dir;
    const std::filesystem::path lvt = dir.path() / "piece.lvt";
    // A 2 x 2 colour picture with no alpha.
    auto le = [](Plane32& cor, Plane8&, bool& temCor, bool&) {
        temCor = true;
        return cor.Create(2, 2);
    };
    struct Quadro {
        const char* nome;
        std::function<void(Mesa&)> prepara;
        std::set<EditorItem> ofertas;
    };
    using I = EditorItem;
    // Offered in every case: Select All, Flip and palette from picture.
    const std::set<I> sempre{I::SelectAll, I::Flip, I::PaletteFromPicture};
    auto com = [&sempre](std::set<I> s) {
        s.insert(sempre.begin(), sempre.end());
        return s;
    };
    // A fresh picture has no selection and nothing to undo; a selection adds undo and the
    // selection items; undoing it offers redo.
    const std::vector<Quadro> quadros = {
        {"a fresh picture", [](Mesa&) {}, com({I::MakeFloat, I::LoadTemplate})},
        {"a selection and a picture on the clipboard",
         [&le](Mesa& m) {
             m.Seleciona({3, 2, 13, 9});
             m.clipboard.le = le;
         },
         com({I::Undo, I::Cut, I::Delete, I::Paste, I::SelectNone, I::SelectInverse, I::SaveTemplate,
              I::PaletteFromSelection, I::Resize, I::Rotate})},
        {"the selection undone",
         [](Mesa& m) {
             m.Seleciona({3, 2, 13, 9});
             ASSERT_TRUE(m.motor.EdUndo.PegaImagemTras().ok);
             m.selecao.Toma();
         },
         com({I::Redo, I::MakeFloat, I::LoadTemplate})},
    };
    std::vector<TEntradaCorP> palheta;
    int32_t codigo = 0;
    bool flutua = false;
    // Resize and Rotate both run a quarter turn.
    auto comando = [&](I item) -> std::unique_ptr<EditorCommand> {
        switch (item) {
        case I::Undo: return commands::Desfaz();
        case I::Redo: return commands::Refaz();
        case I::Cut: return commands::Cut();
        case I::Delete: return commands::Delete();
        case I::Paste: return commands::Paste();
        case I::MakeFloat: return commands::MakeFloat(flutua);
        case I::SelectAll: return commands::SelecionaTudo();
        case I::SelectNone: return commands::SelecionaNada();
        case I::SelectInverse: return commands::SelecionaInverso();
        case I::Flip: return commands::Flip(false, true);
        case I::SaveTemplate: return commands::SaveTemplate(lvt, codigo);
        // The template file is never created in the temporary folder.
        case I::LoadTemplate: return commands::LoadTemplate(dir.path() / "none.lvt", {}, codigo);
        case I::PaletteFromPicture: return commands::Palette(false, 16, palheta);
        case I::PaletteFromSelection: return commands::Palette(true, 16, palheta);
        case I::Resize:
        case I::Rotate: return commands::Rotate(90);
        }
        return nullptr;
    };
    for (const Quadro& q : quadros) {
        SCOPED_TRACE(q.nome);
        // Every item from the first enumerator up to Rotate.
        for (int i = 0; i <= int(I::Rotate); ++i) {
            const I item = I(i);
            SCOPED_TRACE(i);
            Mesa m;
            q.prepara(m);
            const bool oferta = q.ofertas.count(item) > 0;
            // The item is offered exactly when it is in the case's set.
            EXPECT_EQ(ItemEnabled(item, m.Ambiente()), oferta);
            // The runner turns down what the item does not offer, and changes nothing then.
            if (item == I::PaletteFromSelection)
                continue;  // without a selection its command takes the whole picture
            const Estado antes(m);
            const CommandRunner::Ended fim = m.Roda(*comando(item));
            // The runner refuses exactly the items that are not offered.
            EXPECT_EQ(fim != CommandRunner::Ended::Refused, oferta);
            if (!oferta)
                EsperaIgual(antes, Estado(m));
        }
    }
}

// The count and the box are the engine's selection's once it is taken: a move of the region
// shows at once; a region set down and waiting to be combined with a new one is not taken.
TEST(SelectionMover, ReadsTheTakenSelectionFromTheEngine)
{
    Mesa m;
    m.Seleciona({3, 2, 13, 9});
    TEdSelecao& s = m.motor.EdSelecao;
    // A move of (4, 1) takes the box from {3, 2, 13, 9} to {7, 3, 17, 10}, and the mover sees it
    // at once.
    s.MoveAreas({0, 0}, {4, 1});
    s.RecriaRegioes();
    EXPECT_EQ(m.selecao.Retangulo(), (TRect{7, 3, 17, 10}));
    EXPECT_EQ(m.selecao.Quantidade(), 1);
    s.SalvaRegiao();
    // The mover drops the selection; restoring the saved region puts it back in the engine only.
    m.selecao.Retira(true, true, {});
    s.RestauraRegiao();
    ASSERT_TRUE(s.RetornaRegiao());
    // The engine has a region, yet the mover reports none and an empty box until it takes it.
    EXPECT_FALSE(m.selecao.Existe());
    EXPECT_EQ(m.selecao.Retangulo(), (TRect{}));
    m.selecao.Toma();
    // After Toma the box is the engine's again.
    EXPECT_EQ(m.selecao.Retangulo(), (TRect{7, 3, 17, 10}));
}

}  // namespace
