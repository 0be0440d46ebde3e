// Memory that cannot be had, at every point of every editor command and mouse step that asks
// for any. Two sweeps: the planes' own injected failure (the command's planes, the
// clipboard's pictures, the stretch source, the undo step's tiles, the planes an undo or redo
// makes again), and every C++ allocation of 256 bytes or more failing in turn, as the
// system's allocator fails when memory runs out. Each point either tells the user "Not enough
// memory ..." and leaves the picture, the floating pixels, the selection, the undo steps and
// the texture as they were, or lets the command finish without the part it could not get (a
// stretch source that waits, a cursor outline left undrawn). No std::bad_alloc leaves a
// command: nothing ends the program.

#include "AreaFixture.h"
#include "AreaMouse.h"
#include "EditorSession.h"
#include "editor/ui/Eg_tela.h"
#include "support/FailingNew.h"
#include "support/MessageRecorder.h"
#include "support/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QPointingDevice>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <thread>
#include <vector>

// Every C++ allocation of this program comes here. Armed, the n-th one of at least kGrande
// bytes that the arming thread asks for throws std::bad_alloc.
namespace {
constexpr size_t kGrande = 256;
std::atomic<int> g_falhaEm{0};
std::atomic<bool> g_falhou{false};
std::atomic<std::thread::id> g_fio;

bool FalhaAgora(size_t n)
{
    if (n < kGrande || g_falhaEm.load(std::memory_order_relaxed) <= 0 ||
        std::this_thread::get_id() != g_fio.load(std::memory_order_relaxed))
        return false;
    if (g_falhaEm.fetch_sub(1, std::memory_order_relaxed) != 1)
        return false;
    g_falhou = true;
    return true;
}

// The n-th large allocation of this thread fails (0: none).
void FalhaAlocacao(int n)
{
    g_fio = std::this_thread::get_id();
    g_falhou = false;
    g_falhaEm = n;
}
}  // namespace

bool FailThisAllocation(size_t n) { return FalhaAgora(n); }

namespace {

// An area at zoom 1 over a texture of 64 x 48 (or the size given), the selection tool
// current.
struct Mem : Area {
    explicit Mem(QSize lado = {64, 48}) : Area(lado.width(), lado.height(), {300, 300})
    {
        // The toolkit's pointing device, made at the first mouse event, is the test's.
        (void)QPointingDevice::primaryPointingDevice();
        engine.EdBmp.FixaCorFundo(0x00563412u);
        engine.EdBmp.FixaCorFundoA(0x222222u);
        engine.EdFerra.FixaTipo(tfSelec);
        area.MudaCursorEventoMouse();
    }
    void Seleciona(QPoint de, QPoint ate) { DragAreaMouse(area, {de, (de + ate) / 2, ate}); }
    void Ferramenta(TFerramenta f)
    {
        engine.EdFerra.FixaTipo(f);
        area.MudaCursorEventoMouse();
    }
};

// What the user has: the planes, the selection, the undo steps, the texture.
struct Estado {
    Plane32 desenho, flutuante;
    Plane8 desenhoAlfa, flutuanteAlfa;
    bool selecao = false;
    TRect caixa{};
    int32_t atual = 0, total = 0;
    std::vector<uint8_t> textura;

    explicit Estado(const Mem& a)
        : desenho(a.engine.EdBmp.BmpDesenho), flutuante(a.engine.EdBmp.BmpFlutuante),
          desenhoAlfa(a.engine.EdBmp.BmpDesenhoAlfa), flutuanteAlfa(a.engine.EdBmp.BmpFlutuanteAlfa),
          selecao(a.area.HasSelection()), caixa(a.area.RetanguloSelecao()), atual(a.engine.EdUndo.Atual()),
          total(a.engine.EdUndo.Total()), textura(a.surface)
    {
    }
};

void EsperaIgual(const Estado& antes, const Estado& depois)
{
    EXPECT_TRUE(depois.desenho == antes.desenho) << "the picture";
    EXPECT_TRUE(depois.desenhoAlfa == antes.desenhoAlfa) << "the picture's alpha";
    EXPECT_TRUE(depois.flutuante == antes.flutuante) << "the floating pixels";
    EXPECT_TRUE(depois.flutuanteAlfa == antes.flutuanteAlfa) << "the floating alpha";
    EXPECT_EQ(depois.selecao, antes.selecao);
    EXPECT_EQ(depois.caixa, antes.caixa);
    EXPECT_EQ(depois.atual, antes.atual);
    EXPECT_EQ(depois.total, antes.total);
    EXPECT_TRUE(depois.textura == antes.textura) << "the texture";
}

// Whether the failure asked for has come: while it is still to come, one of these small
// planes meets it.
bool Disparou()
{
    for (int i = 0; i < 1000; ++i) {
        Plane8 p;
        if (!p.Create(1, 1))
            return false;
    }
    return true;
}

struct Caso {
    const char* nome;
    std::function<void(Mem&)> antes;  // what the user did before
    std::function<void(Mem&)> acao;   // the command that asks for memory
    // The words of a command that tells its own failure in its own way (the turn, the
    // template reader).
    const char* proprio = nullptr;
    // The command finished (by default: it kept an undo step).
    std::function<bool(const Mem&, const Estado&)> fez = nullptr;
    // It asks for planes (Copy asks for the clipboard's memory only).
    bool planos = true;
};

bool Passou(const Mem& a, const Estado& antes)
{
    return a.engine.EdUndo.Atual() != antes.atual || a.engine.EdUndo.Total() != antes.total;
}

// Copy finished: the clipboard holds the picture with its alpha picture.
bool Copiou(const Mem&, const Estado&)
{
    TEdClipboard c;
    return c.TemRGBClipboard() && c.TemAlfaClipboard();
}

// The clipboard as a test leaves it before a Copy: holding nothing of the editor's.
void EsvaziaClipboard() { QApplication::clipboard()->clear(); }

// Which failure the sweep injects: a plane's, or any large allocation's.
enum class Falha { Plano, Alocacao };

// How many failures a sweep met, and how many of them were told.
struct Contagem {
    int falhas = 0, avisos = 0;
};

// Runs the command on a fresh area once for each plane (or large allocation) it asks for,
// that one failing, until it asks for fewer.
Contagem Varre(const Caso& c, Falha modo, QSize lado = {64, 48})
{
    Contagem conta;
    const auto fez = c.fez ? c.fez : Passou;
    for (int n = 1; n < 1000; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        Mem a(lado);
        c.antes(a);
        const Estado antes(a);
        MessageRecorder mensagens;
        if (modo == Falha::Plano)
            FailPlaneAllocation(n);
        else
            FalhaAlocacao(n);
        try {
            c.acao(a);
        } catch (const std::bad_alloc&) {
            ADD_FAILURE() << "std::bad_alloc left the command";
        }
        const bool disparou = modo == Falha::Plano ? Disparou() : g_falhou.load();
        FailPlaneAllocation(0);
        FalhaAlocacao(0);
        if (!disparou) {
            // Past its last allocation: the command ran without a word.
            EXPECT_TRUE(mensagens.boxes.empty()) << mensagens.boxes[0].request.text;
            EXPECT_TRUE(fez(a, antes)) << "the command did nothing";
            return conta;
        }
        ++conta.falhas;
        if (mensagens.boxes.empty()) {
            // A copy that waits for later, an outline left undrawn: the command finished.
            EXPECT_TRUE(fez(a, antes)) << "a failure went untold";
            continue;
        }
        ++conta.avisos;
        EXPECT_EQ(mensagens.boxes.size(), 1u);
        const MessageRequest& m = mensagens.boxes[0].request;
        EXPECT_TRUE(m.text.rfind("Not enough memory for a picture of ", 0) == 0 ||
                    (c.proprio && m.text.rfind(c.proprio, 0) == 0))
            << m.text;
        EXPECT_EQ(m.icon, MsgIcon::Error);
        EsperaIgual(antes, Estado(a));
        // The area is usable at once: the same command runs now.
        MessageRecorder depois;
        c.acao(a);
        EXPECT_TRUE(depois.boxes.empty());
    }
    ADD_FAILURE() << "the command never stopped asking";
    return conta;
}

// A picture on the clipboard as the editor puts it: colour, and an alpha picture beside it.
void NossaImagem(int32_t w, int32_t h)
{
    Plane32 cor;
    Plane8 alfa;
    ASSERT_TRUE(cor.Create(w, h));
    ASSERT_TRUE(alfa.Create(w, h));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            cor.Row(y)[x] = uint32_t(x * 9 + y * 77) & 0xFFFFFFu;
            alfa.Row(y)[x] = uint8_t(x * 11 + y);
        }
    TEdClipboard c;
    ASSERT_TRUE(c.AbreClipboard());
    c.LimpaClipboard();
    c.EnviaImagemClipboard(fiRGB, cor, alfa);
    c.EnviaImagemClipboard(fiAlfa, cor, alfa);
    c.FechaClipboard();
}

// Another program's picture with transparency of its own.
void ImagemTranslucida(int w, int h)
{
    QImage q(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            q.setPixel(x, y, qRgba(x * 10, y * 10, 200, (x * 25) & 0xFF));
    QApplication::clipboard()->setImage(q);
}

// A drag on a stretch handle at the selection's lower right corner.
void EsticaPelaAlca(Mem& a, QPoint canto, QPoint ate)
{
    DragAreaMouse(a.area, {canto, (canto + ate) / 2, ate});
}

// The commands and mouse steps of both sweeps; `lvt` is where the template case saves its
// piece first.
std::vector<Caso> Casos(const std::filesystem::path& lvt)
{
    auto seleciona = [](Mem& a) { a.Seleciona({10, 10}, {30, 25}); };
    const std::vector<QPoint> traco = {{5, 5}, {20, 9}, {30, 30}};
    return {
        {"pencil stroke",
         [](Mem& a) { a.Ferramenta(tfPencil); },
         [](Mem& a) { DragAreaMouse(a.area, {{5, 5}, {20, 9}, {30, 30}}); }},
        // The stamp tools' moves draw the cursor's outline too.
        {"brush stroke",
         [](Mem& a) {
             a.engine.EdFerra.Registros[krBrush].SubTipo = tfBrush01;
             a.Ferramenta(tfBrush);
             a.engine.EdFerra.FixaLargura(8);
         },
         [=](Mem& a) { DragAreaMouse(a.area, traco); }},
        {"spray stroke", [](Mem& a) { a.Ferramenta(tfSpray); }, [=](Mem& a) { DragAreaMouse(a.area, traco); }},
        {"line", [](Mem& a) { a.Ferramenta(tfLine); }, [=](Mem& a) { DragAreaMouse(a.area, traco); }},
        {"rectangle shape",
         [](Mem& a) { a.Ferramenta(tfRect); },
         [](Mem& a) { DragAreaMouse(a.area, {{4, 4}, {30, 20}, {40, 30}}); }},
        {"fill", [](Mem& a) { a.Ferramenta(tfFill); }, [](Mem& a) { DragAreaMouse(a.area, {{20, 20}, {20, 20}}); }},
        {"gradient",
         [](Mem& a) { a.Ferramenta(tfGrad); },
         [](Mem& a) { DragAreaMouse(a.area, {{5, 5}, {30, 20}, {50, 40}}); }},
        {"rectangle", [](Mem&) {}, seleciona},
        {"a new rectangle sets the old one down",
         seleciona,
         [](Mem& a) { a.Seleciona({35, 20}, {50, 40}); }},
        {"Select All over a selection", seleciona, [](Mem& a) { a.area.SelecionaTudo(); }},
        {"Select None", seleciona, [](Mem& a) { a.area.SelecionaNada(); }},
        {"Select Inverse", seleciona, [](Mem& a) { a.area.SelecionaInverso(); }},
        {"stretch by a handle",
         [=](Mem& a) {
             seleciona(a);
             a.area.FixaSubTipoSelec(2);
         },
         [](Mem& a) { EsticaPelaAlca(a, {30, 25}, {44, 33}); }},
        {"stretch of pixels flipped since the handles showed",
         [=](Mem& a) {
             seleciona(a);
             a.area.FixaSubTipoSelec(2);
             a.area.ExecutaFlipHorizontal();
         },
         [](Mem& a) { EsticaPelaAlca(a, {30, 25}, {40, 31}); }},
        {"flip of the picture", [](Mem&) {}, [](Mem& a) { a.area.ExecutaFlipVertical(); }},
        {"flip of a selection", seleciona, [](Mem& a) { a.area.ExecutaFlipAmbos(); }},
        {"cut", seleciona, [](Mem& a) { a.area.CortaSelecao(); }},
        {"copy of a selection",
         [=](Mem& a) {
             seleciona(a);
             EsvaziaClipboard();
         },
         [](Mem& a) { a.area.CopiaParaClipboard(); }, nullptr, Copiou, false},
        {"copy of the picture", [](Mem&) { EsvaziaClipboard(); }, [](Mem& a) { a.area.CopiaParaClipboard(); },
         nullptr, Copiou, false},
        {"paste of the editor's picture with its alpha",
         [](Mem&) { NossaImagem(20, 12); },
         [](Mem& a) { a.area.CopiaClipboardParaSelecao(); }},
        {"paste of another program's translucent picture",
         [](Mem&) { ImagemTranslucida(16, 10); },
         [](Mem& a) { a.area.CopiaClipboardParaSelecao(); }},
        {"paste into a selection",
         [=](Mem& a) {
             NossaImagem(8, 6);
             seleciona(a);
         },
         [](Mem& a) { a.area.CopiaClipboardParaSelecao(); }},
        {"paste in the stretch mode",
         [=](Mem& a) {
             NossaImagem(12, 9);
             a.area.FixaSubTipoSelec(2);
         },
         [](Mem& a) { a.area.CopiaClipboardParaSelecao(); }},
        {"turn", seleciona, [](Mem& a) { a.area.RotacionaImagem(90); }, TEdImagem::kMensagemSemMemoria},
        {"turn in the stretch mode",
         [=](Mem& a) {
             seleciona(a);
             a.area.FixaSubTipoSelec(2);
         },
         [](Mem& a) { a.area.RotacionaImagem(30); },
         TEdImagem::kMensagemSemMemoria},
        {"redo of a lift",
         [=](Mem& a) {
             seleciona(a);
             a.area.Desfaz();
         },
         [](Mem& a) { a.area.Refaz(); }},
        {"undo of a stretch",
         [=](Mem& a) {
             seleciona(a);
             a.area.FixaSubTipoSelec(2);
             EsticaPelaAlca(a, {30, 25}, {44, 33});
         },
         [](Mem& a) { a.area.Desfaz(); }},
        {"template",
         [=](Mem& a) {
             seleciona(a);
             ASSERT_EQ(a.area.GravaTemplate(lvt), 0);
             a.area.SelecionaNada();
         },
         [=](Mem& a) { a.area.CarregaTemplate(lvt); },
         "Not enough memory to read a template of "},
    };
}

}  // namespace

TEST(EdMemoria, EveryCommandAtEveryAllocationTellsOrFinishes)
{
    TempDir dir;
    for (const Caso& c : Casos(dir.path() / "piece.lvt")) {
        if (!c.planos)
            continue;
        SCOPED_TRACE(c.nome);
        EXPECT_GE(Varre(c, Falha::Plano).avisos, 1);
    }
}

// Beside the planes, every other allocation of 256 bytes or more: the template file's
// bytes, the fill's region, the turned region, the cursor's outline, the clipboard's alpha
// picture, the undo step's lists, the regions' rectangles. On a texture of 1024 x 512 each
// of these commands and mouse steps asks for some.
TEST(EdMemoria, EveryLargeAllocationOfEveryCommandAndMouseStepTellsOrFinishes)
{
    TempDir dir;
    for (const Caso& c : Casos(dir.path() / "piece.lvt")) {
        SCOPED_TRACE(c.nome);
        EXPECT_GE(Varre(c, Falha::Alocacao, {1024, 512}).falhas, 1) << "the sweep met no allocation";
    }
}

// Redo after undoing a lift, through the window's Edit menu: the plane it needs cannot be
// made, so the user is told and the picture stays without the selection; Redo stays
// offered and works once the memory is there.
TEST(EdMemoria, RedoOfALiftThatCannotBeMadeAgainChangesNothing)
{
    EditorSession s(64);
    TEditor& e = *s.editor;
    e.FixaFerramenta(tfSelec);
    DragAreaMouse(*e.EdArea, {{8, 8}, {20, 14}, {28, 23}});
    ASSERT_TRUE(e.EdArea->HasSelection());
    e.MnUndo->trigger();
    ASSERT_FALSE(e.EdArea->HasSelection());
    ASSERT_TRUE(e.MnRedo->isEnabled());
    const std::vector<uint8_t> textura = s.host.surfaces[4];
    MessageRecorder mensagens;
    FailPlaneAllocation(1);
    e.MnRedo->trigger();
    FailPlaneAllocation(0);
    ASSERT_EQ(mensagens.boxes.size(), 1u);
    EXPECT_EQ(mensagens.boxes[0].request.text, "Not enough memory for a picture of 20 x 15");
    EXPECT_FALSE(e.EdArea->HasSelection());
    EXPECT_EQ(s.host.surfaces[4], textura);
    EXPECT_TRUE(e.MnRedo->isEnabled());
    e.MnRedo->trigger();
    EXPECT_TRUE(e.EdArea->HasSelection());
    EXPECT_EQ(e.EdArea->RetanguloSelecao(), (TRect{8, 8, 28, 23}));
}

// A stroke whose undo step cannot be kept: the user is told, the texture shows what it
// showed before the stroke, and Undo goes back no further than it did.
TEST(EdMemoria, AStrokeWhoseStepCannotBeKeptIsTakenBackAndTold)
{
    EditorSession s(64);
    TEditor& e = *s.editor;
    e.FixaFerramenta(tfPencil);
    DragAreaMouse(*e.EdArea, {{2, 2}, {12, 2}});
    ASSERT_TRUE(e.MnUndo->isEnabled());
    const std::vector<uint8_t> textura = s.host.surfaces[4];
    const int32_t passos = e.Motor()->EdUndo.Atual();
    TCanvasScrollBox& area = *e.EdArea;
    SendAreaMouse(area, QEvent::MouseMove, {5, 30}, Qt::NoButton, Qt::NoButton);
    SendAreaMouse(area, QEvent::MouseButtonPress, {5, 30}, Qt::LeftButton, Qt::LeftButton);
    SendAreaMouse(area, QEvent::MouseMove, {40, 34}, Qt::NoButton, Qt::LeftButton);
    SendAreaMouse(area, QEvent::MouseMove, {50, 50}, Qt::NoButton, Qt::LeftButton);
    ASSERT_NE(s.host.surfaces[4], textura) << "the stroke shows on the texture as it is drawn";
    // The release keeps the step: its tile is the first plane asked for.
    MessageRecorder mensagens;
    FailPlaneAllocation(1);
    SendAreaMouse(area, QEvent::MouseButtonRelease, {50, 50}, Qt::LeftButton, Qt::NoButton);
    FailPlaneAllocation(0);
    ASSERT_EQ(mensagens.boxes.size(), 1u);
    EXPECT_EQ(mensagens.boxes[0].request.text, "Not enough memory for a picture of 64 x 64");
    EXPECT_EQ(s.host.surfaces[4], textura);
    EXPECT_EQ(e.Motor()->EdUndo.Atual(), passos);
    e.MnUndo->trigger();
    EXPECT_FALSE(e.MnUndo->isEnabled()) << "the first stroke was the only step";
}
