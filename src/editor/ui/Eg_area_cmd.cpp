// The drawing area's side of its commands: the runner's links (the message, the repaint and
// write-back, the window's bars), the commands of the menus handed to it, the two filters
// with their previews, the palette from the picture, the swatches' hints and the template
// files. The commands' pixel work is in editor/engine/EditorCommand.
//
// The target of a command is the floating pair while a selection exists, else the drawing
// pair; its place is the selection's box or the whole drawing. Commands that change pixels
// mark what they changed, redisplay with write-back and leave the change map empty.

#include "editor/ui/Eg_area.h"

#include "controls/Messages.h"
#include "editor/engine/Eg_templ.h"
#include "editor/ui/Eg_bc.h"
#include "editor/ui/Eg_luz.h"
#include "editor/ui/Eg_rodape.h"
#include "editor/ui/Eg_tela.h"
#include "textures/Eg_comv.h"

#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace {

// The hourglass for as long as the command runs, whatever way it ends.
class Ampulheta {
public:
    Ampulheta() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Ampulheta() { QGuiApplication::restoreOverrideCursor(); }
    Ampulheta(const Ampulheta&) = delete;
    Ampulheta& operator=(const Ampulheta&) = delete;
};

// The footer's bar for one operation: shown with its maximum, the progress event bound to
// it, and unbound and hidden at the end.
class Barra {
public:
    Barra(TEdRodape* rodape, TEventoProgresso& evento, int32_t maximo) : rodape_(rodape), evento_(evento)
    {
        if (!rodape_)
            return;
        rodape_->IniciaProgresso(maximo);
        evento_ = [r = rodape_](int32_t p) { r->SobreProgresso(p); };
    }
    ~Barra()
    {
        evento_ = nullptr;
        if (rodape_) {
            rodape_->SomarNaBarra(0);
            rodape_->FinalizaProgresso();
        }
    }
    // The share of the next operation starts here.
    void Soma(int32_t offset)
    {
        if (rodape_)
            rodape_->SomarNaBarra(offset);
    }
    Barra(const Barra&) = delete;
    Barra& operator=(const Barra&) = delete;

private:
    TEdRodape* rodape_;
    TEventoProgresso& evento_;
};

// The footer's bar for the commands the runner carries out.
class BarraRodape : public TBarraComando {
public:
    explicit BarraRodape(TEdRodape* rodape) : rodape_(rodape) {}
    void Inicia(TEventoProgresso& evento, int32_t maximo) override
    {
        if (!rodape_)
            return;
        rodape_->IniciaProgresso(maximo);
        evento = [r = rodape_](int32_t p) { r->SobreProgresso(p); };
    }
    void Soma(int32_t offset) override
    {
        if (rodape_)
            rodape_->SomarNaBarra(offset);
    }
    void Fim(TEventoProgresso& evento) override
    {
        evento = nullptr;
        if (rodape_) {
            rodape_->SomarNaBarra(0);
            rodape_->FinalizaProgresso();
        }
    }

private:
    TEdRodape* rodape_;
};

// The editor's help page for as long as a dialog is shown.
class HelpSalvo {
public:
    explicit HelpSalvo(std::string* help) : help_(help)
    {
        if (help_)
            salvo_ = *help_;
    }
    ~HelpSalvo()
    {
        if (help_)
            *help_ = salvo_;
    }
    HelpSalvo(const HelpSalvo&) = delete;
    HelpSalvo& operator=(const HelpSalvo&) = delete;

private:
    std::string* help_;
    std::string salvo_;
};

// Shows a filter dialog modally over a copy of the target's colour plane, the editor's
// help page set by the dialog while it shows; returns the dialog's result.
template <typename Dialogo>
int32_t ExecutaDialogoFiltro(Dialogo& d, Plane32& alvo, std::string* help)
{
    d.BitmapOriginal.Copia(ImagemDe(alvo));
    d.OnHelpEntrada = [help](const std::string& pagina) {
        if (help)
            *help = pagina;
    };
    HelpSalvo salvo(help);
    d.exec();
    return d.Resultado;
}

}  // namespace

Plane32& TCanvasScrollBox::AlvoCor() { return HasSelection() ? motor_->EdBmp.BmpFlutuante : motor_->EdBmp.BmpDesenho; }

void TCanvasScrollBox::MarcaAlvo()
{
    if (HasSelection())
        motor_->EdMapa.Mapeia(NormalizaRetangulo(RetanguloSelecao()));
    else
        motor_->EdMapa.Mapeia(TRect{0, 0, motor_->EdBmp.BmpDesenho.Width(), motor_->EdBmp.BmpDesenho.Height()});
}

// ---- the runner ----

void TCanvasScrollBox::LigaRunner()
{
    CommandRunner::Ligacoes& l = runner_.Lados;
    l.Avisa = [](const Result& r) { AvisaFaltaMemoria(r); };
    l.Segue = [this] { AposUndo(); };
    l.SegueParte = [this](const QRegion& mudou) { AposUndo(mudou); };
    l.Barras = [this] { AvisaBarras(); };
    l.Cursor = [this] { MudaCursorEventoMouse(); };
    l.Mostra = [this](const std::optional<TRect>& regiao, bool transfere) {
        if (regiao) {
            motor_->EdMapa.Limpa();
            motor_->EdMapa.Mapeia(*regiao);
        }
        ApresentaDesenho(false, transfere, false);
        if (regiao)
            motor_->EdMapa.Limpa();
    };
}

TAmbienteComando TCanvasScrollBox::Ambiente()
{
    TAmbienteComando a{*motor_, selecao_};
    a.Canais = Canais();
    a.TornarFlutuante = TornarFlutuante;
    a.PosicaoDesenho = vista_.PosicaoDesenho;
    return a;
}

CommandRunner::Fim TCanvasScrollBox::Roda(std::unique_ptr<EditorCommand> c, bool ampulheta)
{
    if (!motor_ || !c)
        return CommandRunner::Fim::Desligado;
    BarraRodape barra(rodape_);
    TAmbienteComando a = Ambiente();
    a.Barra = &barra;
    std::optional<Ampulheta> cursor;
    if (ampulheta)
        cursor.emplace();
    // The runner handles memory that runs out in what it runs, the repaint included.
    if (protegendo_)
        return runner_.Run(*c, a);
    const Protecao p(protegendo_);
    return runner_.Run(*c, a);
}

void TCanvasScrollBox::FaltouMemoria()
{
    if (!motor_)
        return;
    try {
        AbandonaPressao();
    } catch (const std::bad_alloc&) {
    }
    runner_.FaltouMemoria(*motor_);
    if (HasSelection())
        motor_->EdSelecao.FixaAtivada(true);
}

void TCanvasScrollBox::AbandonaPressao()
{
    if (timerSpray_)
        timerSpray_->Para();
    Ocupado = false;
    Estado = {};
    SelecionandoVarinha = false;
    RetanguloFigura = {};
    TGerenciaBitmaps& b = motor_->EdBmp;
    b.FixaDesenhando(false);
    b.FixaModoEdicao(PenMode::Copy);
    b.FixaTrocarCores(false);
    // The guide is taken away (it would be drawn away later over the planes put back); the
    // rubber band is forgotten, the planes go back as a whole.
    motor_->EdGuias.SetAtivado(false);
    banda_.Esquece();
    TEdSelecao& s = motor_->EdSelecao;
    s.ExcluiRegiaoZoom();
    s.ExcluiRegiaoVarinha();
    if (SelecionandoPoligono) {
        SelecionandoPoligono = false;
        s.ApagaLinhas();
        s.ExcluiRegiaoTemp();
        s.EliminaPontos();
        if (MudaEstadoMenu)
            MudaEstadoMenu(true);
    }
    if (rodape_) {
        rodape_->SetMostrarP2(false);
        rodape_->SetMostrarDimensao(false);
        rodape_->FinalizaProgresso();
    }
    InstalaPassos(TPassos::Nenhum);
}

// ---- cut, paste, delete ----

void TCanvasScrollBox::CortaSelecao()
{
    if (Ocupado || !motor_ || !HasSelection())
        return;
    // The floating pair goes to the clipboard as for Copy; without that copy nothing is cut.
    if (Copia())
        Roda(comandos::Corta(), true);
}

void TCanvasScrollBox::CopiaClipboardParaSelecao()
{
    if (Ocupado || !motor_)
        return;
    TEdClipboard& c = *clipboard_;
    // The clipboard's images at their own sizes first: the alpha image counts only when it
    // matches the colour image. An image that is there but cannot be read for want of
    // memory is not pasted at all: never its colour without its transparency.
    auto le = [&c](Plane32& cor, Plane8& alfa, bool& temCor, bool& temAlfa) {
        Result lido = Result::Success();
        if (c.AbreClipboard()) {
            temCor = c.PegaRGBClipboard(cor, &lido);
            c.FechaClipboard();
        }
        if (lido && c.AbreClipboard()) {
            temAlfa = c.PegaAlfaClipboard(alfa, &lido);
            c.FechaClipboard();
        }
        temAlfa = temAlfa && alfa.Width() == cor.Width() && alfa.Height() == cor.Height();
        // Without our own alpha image, a picture with transparency (another program's)
        // brings its own alpha.
        if (lido && temCor && !temAlfa && c.AbreClipboard()) {
            alfa = Plane8();
            temAlfa = c.PegaAlfaDaImagemClipboard(alfa, &lido) && alfa.Width() == cor.Width() &&
                      alfa.Height() == cor.Height();
            c.FechaClipboard();
        }
        return lido;
    };
    Roda(comandos::Cola(le), true);
}

void TCanvasScrollBox::ApagaSelecao()
{
    if (Ocupado || !motor_)
        return;
    Roda(comandos::Apaga(), false);
}

// ---- flips ----

void TCanvasScrollBox::ExecutaFlip(bool horizontal, bool vertical)
{
    if (Ocupado || !motor_)
        return;
    Roda(comandos::Espelha(horizontal, vertical), true);
}

void TCanvasScrollBox::ExecutaFlipHorizontal() { ExecutaFlip(true, false); }
void TCanvasScrollBox::ExecutaFlipVertical() { ExecutaFlip(false, true); }
void TCanvasScrollBox::ExecutaFlipAmbos() { ExecutaFlip(true, true); }

// ---- rotation ----

void TCanvasScrollBox::RotacionaImagem(int32_t graus)
{
    if (Ocupado || !motor_)
        return;
    if (!HasSelection()) {
        // Select All stays a step of its own, but the picture it leaves as it was is shown
        // once, by the turn (which shows it even when it cannot be made). Should Select All
        // fail, it puts everything back and shows it itself; should it select nothing (an
        // empty picture), there is no turn and it is shown here.
        {
            struct Devolve {
                CommandRunner::Ligacoes& l;
                decltype(CommandRunner::Ligacoes::Mostra) mostra = std::exchange(l.Mostra, nullptr);
                ~Devolve() { l.Mostra = std::move(mostra); }
            } devolve{runner_.Lados};
            Roda(comandos::SelecionaTudoParaGirar(), false);
        }
        if (!HasSelection() && runner_.Lados.Mostra)
            runner_.Lados.Mostra(std::nullopt, false);
    }
    Roda(comandos::Gira(graus), true);
}

// ---- the filters ----

void TCanvasScrollBox::BrilhoContraste()
{
    if (Ocupado || !motor_ || !Janela.DialogoBC)
        return;
    TEdBC& d = *Janela.DialogoBC;
    d.OnVisualizar = [this] { VisualizarBrilhoContraste(); };
    const bool aceito = ExecutaDialogoFiltro(d, AlvoCor(), Janela.HelpEntrada) == 1;
    d.OnVisualizar = nullptr;
    const TRect tudo{0, 0, motor_->EdBmp.BmpDesenho.Width(), motor_->EdBmp.BmpDesenho.Height()};
    Roda(comandos::ConcluiFiltro(d.BitmapOriginal, aceito, tudo), false);
}

void TCanvasScrollBox::VisualizaFiltro(TBitmapOriginal& original, TEventoProgresso& progresso,
                                       const std::function<void(const TImagem32&)>& filtro)
{
    Protegido([&] {
        {
            Ampulheta ampulheta;
            Barra barra(rodape_, progresso, 100);
            motor_->EdMapa.Limpa();
            Plane32& alvo = AlvoCor();
            original.Restaura(ImagemDe(alvo));
            filtro(ImagemDe(alvo));
            MarcaAlvo();
        }
        ApresentaDesenho(false, true, false);
        motor_->EdMapa.Limpa();
    });
}

void TCanvasScrollBox::VisualizarBrilhoContraste()
{
    if (!motor_ || !Janela.DialogoBC)
        return;
    TEdBC& d = *Janela.DialogoBC;
    VisualizaFiltro(d.BitmapOriginal, d.OnProgresso, [&d](const TImagem32& bmp) { d.AplicaBrilhoContraste(bmp); });
}

void TCanvasScrollBox::Luzes()
{
    if (Ocupado || !motor_ || !Janela.DialogoLuz)
        return;
    TEdLuz& d = *Janela.DialogoLuz;
    d.OnVisualizar = [this] { VisualizarLuzes(); };
    d.OnFechar = [this] { ApresentaDesenho(false, true, false); };
    const bool aceito = ExecutaDialogoFiltro(d, AlvoCor(), Janela.HelpEntrada) == 1;
    d.OnVisualizar = nullptr;
    d.OnFechar = nullptr;
    motor_->EdMapa.Limpa();
    // Accepted, the previews have shown the filtered target; cancelled, it is shown again.
    std::optional<TRect> mostra;
    if (!aceito)
        mostra = HasSelection()
                     ? NormalizaRetangulo(RetanguloSelecao())
                     : TRect{0, 0, motor_->EdBmp.BmpDesenho.Width(), motor_->EdBmp.BmpDesenho.Height()};
    Roda(comandos::ConcluiFiltro(d.BitmapOriginal, aceito, mostra), false);
}

void TCanvasScrollBox::VisualizarLuzes()
{
    if (!motor_ || !Janela.DialogoLuz)
        return;
    TEdLuz& d = *Janela.DialogoLuz;
    VisualizaFiltro(d.BitmapOriginal, d.OnProgresso, [&d](const TImagem32& bmp) { d.AplicaLuzes(bmp); });
}

// ---- the palette from the picture ----

void TCanvasScrollBox::CriaPalhetaPelaTextura(bool daSelecao, std::vector<TEntradaCorP>& destino)
{
    constexpr int32_t kEntradas = 320;
    Roda(comandos::Palheta(daSelecao, kEntradas, destino), false);
}

// ---- template files ----

int32_t TCanvasScrollBox::GravaTemplate(const std::filesystem::path& arquivo)
{
    if (!motor_)
        return 0;
    std::string mensagem;
    int32_t codigo = 0;
    bool faltou = false;
    Protegido([&] {
        faltou = true;
        Ampulheta ampulheta;
        codigo = ::GravaTemplate(*motor_, arquivo, mensagem);
        faltou = false;
    });
    if (faltou)
        return templ::kErroSemMemoria;
    if (codigo != 0)
        MessageDlg(mensagem, MsgIcon::Error, mbOK);
    return codigo;
}

int32_t TCanvasScrollBox::CarregaTemplate(const std::filesystem::path& arquivo)
{
    if (Ocupado || !motor_ || HasSelection())
        return 0;
    std::string mensagem;
    int32_t codigo = 0;
    // Memory that runs out past the reader (the display of the new selection) is told by
    // the protection, which puts the picture and the selection back.
    bool faltou = false;
    Protegido([&] {
        faltou = true;
        Ampulheta ampulheta;
        // Version 100's indices are the simulator's texture colours.
        const TEdComVersao local;
        const TEdComVersao& comv = EdComVersao ? *EdComVersao : local;
        codigo = ::CarregaTemplate(*motor_, arquivo, PaletaTemplate(comv.WindowsPalette), mensagem);
        if (codigo == 0) {
            // The template floats over the drawing in the selection tool, its handles
            // stretching it from the pixels just loaded (the stretch pair is their copy).
            TomaSelecao();
            TEdSelecao& s = motor_->EdSelecao;
            motor_->EdFerra.FixaTipo(tfSelec);
            motor_->EdFerra.FixaSubTipoSelec(2);
            s.FixaTipoSelecao(tsIgual);
            if (HasSelection()) {
                s.FixaTipoIcone(tiEsticar);
                s.FixaMIcones(true);
                s.CriaIcones();
            }
            selecao_.EsticarEmDia();
            MarcaTudo();
            ApresentaDesenho(false, true, false);
            motor_->EdMapa.Limpa();
            // Back to the plain rectangle selection; the handles stay.
            motor_->EdFerra.FixaSubTipo(TFerramenta(1));
            AvisaBarras();
            MudaCursorEventoMouse();
        } else if (codigo == templ::kErroSemMemoria) {
            // The picture and the selection went back as they were: the window follows.
            AposUndo();
        }
        faltou = false;
    });
    if (faltou)
        return templ::kErroSemMemoria;
    if (codigo != 0)
        MessageDlg(mensagem, MsgIcon::Error, mbOK);
    return codigo;
}

// ---- the swatches' hints ----

std::string TCanvasScrollBox::TextoHintCor(uint32_t cor, uint32_t corA)
{
    return "R:" + std::to_string(RetornaValorR(cor)) + ", G:" + std::to_string(RetornaValorG(cor)) +
           ", B:" + std::to_string(RetornaValorB(cor)) +
           ", A:" + std::to_string(TransparenciaDeAlfa(RetornaValorR(corA)));
}

void TCanvasScrollBox::AjustaHintPaineisCores()
{
    if (!motor_)
        return;
    const TGerenciaBitmaps& b = motor_->EdBmp;
    if (Janela.PnCorFrente)
        Janela.PnCorFrente->setToolTip(QString::fromStdString(TextoHintCor(b.CorFrente, b.CorFrenteA)));
    if (Janela.PnCorFundo)
        Janela.PnCorFundo->setToolTip(QString::fromStdString(TextoHintCor(b.CorFundo, b.CorFundoA)));
}
