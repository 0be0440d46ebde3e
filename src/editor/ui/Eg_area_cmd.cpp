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
class FooterProgress : public CommandProgress {
public:
    explicit FooterProgress(TEdRodape* rodape) : rodape_(rodape) {}
    void Start(TEventoProgresso& event, int32_t maximum) override
    {
        if (!rodape_)
            return;
        rodape_->IniciaProgresso(maximum);
        event = [r = rodape_](int32_t p) { r->SobreProgresso(p); };
    }
    void Offset(int32_t offset) override
    {
        if (rodape_)
            rodape_->SomarNaBarra(offset);
    }
    void Finish(TEventoProgresso& event) override
    {
        event = nullptr;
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

// The target's colour plane, and its place marked in the change map.
Plane32& AlvoCor(EditorEngine& m, const SelectionMover& s)
{
    return s.Existe() ? m.EdBmp.BmpFlutuante : m.EdBmp.BmpDesenho;
}

void MarcaAlvo(EditorEngine& m, const SelectionMover& s)
{
    if (s.Existe())
        m.EdMapa.Mapeia(NormalizaRetangulo(s.Retangulo()));
    else
        m.EdMapa.Mapeia(TRect{0, 0, m.EdBmp.BmpDesenho.Width(), m.EdBmp.BmpDesenho.Height()});
}

}  // namespace

// ---- the runner ----

CommandContext TCanvasScrollBox::Ambiente()
{
    CommandContext a{*motor_, selecao_};
    a.Channels = canais_;
    a.TornarFlutuante = TornarFlutuante;
    a.PosicaoDesenho = vista_.PosicaoDesenho;
    a.Clipboard = clipboard_.get();
    return a;
}

bool TCanvasScrollBox::Offers(EditorItem item)
{
    return motor_ && ItemEnabled(item, Ambiente());
}

CommandRunner::Ended TCanvasScrollBox::Roda(std::unique_ptr<EditorCommand> c, bool ampulheta)
{
    if (!motor_ || !c)
        return CommandRunner::Ended::Refused;
    FooterProgress progress(rodape_);
    CommandContext a = Ambiente();
    a.Progress = &progress;
    // The hourglass for as long as the command runs, or until its message shows.
    struct Espera {
        bool& ligada;
        const bool minha;
        Espera(bool& b, bool liga) : ligada(b), minha(liga && !b)
        {
            if (minha) {
                QGuiApplication::setOverrideCursor(Qt::WaitCursor);
                ligada = true;
            }
        }
        ~Espera()
        {
            if (minha && ligada)
                QGuiApplication::restoreOverrideCursor();
            if (minha)
                ligada = false;
        }
        Espera(const Espera&) = delete;
        Espera& operator=(const Espera&) = delete;
    } espera(ampulheta_, ampulheta);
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
    // The press under way ends where it stands: the rubber band, the guide, the bands and
    // the polygon in progress are forgotten, the pens back to plain painting.
    try {
        if (TimerSpray)
            TimerSpray->Para();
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
    } catch (const std::bad_alloc&) {
    }
    runner_.OutOfMemory(*motor_);
    if (HasSelection())
        motor_->EdSelecao.FixaAtivada(true);
}

// ---- cut, paste, delete ----

void TCanvasScrollBox::CortaSelecao()
{
    if (Ocupado || !motor_)
        return;
    // The floating pair goes to the clipboard as for Copy, when there is a cut to make;
    // without that copy nothing is cut.
    std::unique_ptr<EditorCommand> corta = commands::Cut();
    if (corta->Enabled(Ambiente()) && CopiaParaClipboard())
        Roda(std::move(corta), true);
}

void TCanvasScrollBox::CopiaClipboardParaSelecao()
{
    if (Ocupado || !motor_)
        return;
    Roda(commands::Paste(), true);
}

void TCanvasScrollBox::ApagaSelecao()
{
    if (Ocupado || !motor_)
        return;
    Roda(commands::Delete(), false);
}

// ---- flips ----

void TCanvasScrollBox::ExecutaFlipHorizontal()
{
    if (!Ocupado)
        Roda(commands::Flip(true, false), true);
}

void TCanvasScrollBox::ExecutaFlipVertical()
{
    if (!Ocupado)
        Roda(commands::Flip(false, true), true);
}

void TCanvasScrollBox::ExecutaFlipAmbos()
{
    if (!Ocupado)
        Roda(commands::Flip(true, true), true);
}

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
                CommandRunner::AreaHooks& l;
                decltype(CommandRunner::AreaHooks::Show) mostra = std::exchange(l.Show, nullptr);
                ~Devolve() { l.Show = std::move(mostra); }
            } devolve{runner_.Area};
            Roda(commands::SelectAllToRotate(), false);
        }
        if (!HasSelection() && runner_.Area.Show)
            runner_.Area.Show(std::nullopt, false);
    }
    Roda(commands::Rotate(graus), true);
}

// ---- the filters ----

void TCanvasScrollBox::BrilhoContraste()
{
    if (Ocupado || !motor_ || !Janela.DialogoBC)
        return;
    TEdBC& d = *Janela.DialogoBC;
    d.OnVisualizar = [this] { VisualizarBrilhoContraste(); };
    const bool aceito = ExecutaDialogoFiltro(d, AlvoCor(*motor_, selecao_), Janela.HelpEntrada) == 1;
    d.OnVisualizar = nullptr;
    const TRect tudo{0, 0, motor_->EdBmp.BmpDesenho.Width(), motor_->EdBmp.BmpDesenho.Height()};
    Roda(commands::FinishFilter(d.BitmapOriginal, aceito, tudo), false);
}

void TCanvasScrollBox::VisualizaFiltro(TBitmapOriginal& original, TEventoProgresso& progresso,
                                       const std::function<void(const TImagem32&)>& filtro)
{
    Protegido([&] {
        {
            Ampulheta ampulheta;
            Barra barra(rodape_, progresso, 100);
            motor_->EdMapa.Limpa();
            Plane32& alvo = AlvoCor(*motor_, selecao_);
            original.Restaura(ImagemDe(alvo));
            filtro(ImagemDe(alvo));
            MarcaAlvo(*motor_, selecao_);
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
    const bool aceito = ExecutaDialogoFiltro(d, AlvoCor(*motor_, selecao_), Janela.HelpEntrada) == 1;
    d.OnVisualizar = nullptr;
    d.OnFechar = nullptr;
    motor_->EdMapa.Limpa();
    // Accepted, the previews have shown the filtered target; cancelled, it is shown again.
    std::optional<TRect> mostra;
    if (!aceito)
        mostra = HasSelection()
                     ? NormalizaRetangulo(RetanguloSelecao())
                     : TRect{0, 0, motor_->EdBmp.BmpDesenho.Width(), motor_->EdBmp.BmpDesenho.Height()};
    Roda(commands::FinishFilter(d.BitmapOriginal, aceito, mostra), false);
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
    Roda(commands::Palette(daSelecao, kEntradas, destino), false);
}

// ---- template files ----

int32_t TCanvasScrollBox::GravaTemplate(const std::filesystem::path& arquivo)
{
    // Memory that runs out before the command runs is told by the protection.
    int32_t codigo = templ::kErroSemMemoria;
    Protegido([&] {
        std::unique_ptr<EditorCommand> grava = commands::SaveTemplate(arquivo, codigo);
        codigo = 0;
        Roda(std::move(grava), true);
    });
    return codigo;
}

int32_t TCanvasScrollBox::CarregaTemplate(const std::filesystem::path& arquivo)
{
    if (Ocupado)
        return 0;
    int32_t codigo = templ::kErroSemMemoria;
    Protegido([&] {
        // Version 100's indices are the simulator's texture colours.
        const TEdComVersao local;
        const TEdComVersao& comv = EdComVersao ? *EdComVersao : local;
        std::unique_ptr<EditorCommand> carrega =
            commands::LoadTemplate(arquivo, PaletaTemplate(comv.WindowsPalette), codigo);
        codigo = 0;
        Roda(std::move(carrega), true);
    });
    return codigo;
}

// ---- the swatches' hints ----

std::string TextoHintCor(uint32_t cor, uint32_t corA)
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
