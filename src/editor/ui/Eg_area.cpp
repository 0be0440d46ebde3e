#include "editor/ui/Eg_area.h"

#include "controls/Messages.h"
#include "editor/ui/Eg_cursores.h"
#include "editor/ui/Eg_rodape.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QScrollBar>

#include <algorithm>

namespace {

// The picture beside a stamp's outline, for the tools whose cursor is their stamp.
const char* EmblemaDoTraco(TFerramenta f, TFerramenta sub)
{
    switch (f) {
    case tfPencil: return "pencil";
    case tfBrush: return "brush";
    case tfSpray: return "spray";
    case tfEraser: return sub == tfEraserSelec ? "replace" : "eraser";
    default: return nullptr;
    }
}

// The text being typed, written into the composed image.
void ComposeTexto(EditorEngine& m, TCanaisPintura canais)
{
    if (!m.EdPenas.Digitando)
        return;
    const TEdPenas& t = m.EdPenas;
    TGerenciaBitmaps& b = m.EdBmp;
    if (canais.EditarRGB)
        t.Escreve(b.BmpImagem, RetornaRGB(b.CorFrente));
    if (canais.EditarAlfa)
        t.Escreve(b.BmpImagemAlfa, RetornaValorR(b.CorFrenteA));
}

// The mouse position of the event in image coordinates; true when it lies on the image.
bool NaImagem(const QMouseEvent* e, const ViewLayout& vista, const Plane32& tela, bool apresentar, int32_t& X,
              int32_t& Y)
{
    const QPoint p = e->position().toPoint();
    X = p.x() - vista.PosicaoImagem.X;
    Y = p.y() - vista.PosicaoImagem.Y;
    return apresentar && X >= 0 && Y >= 0 && X < tela.Width() && Y < tela.Height();
}

// The client area's and the drawing's sizes into the layout.
void SincronizaTamanho(ViewLayout& vista, QSize cliente, const EditorEngine* m)
{
    vista.LarguraCliente = cliente.width();
    vista.AlturaCliente = cliente.height();
    if (m) {
        vista.LarguraDesenho = m->EdBmp.BmpDesenho.Width();
        vista.AlturaDesenho = m->EdBmp.BmpDesenho.Height();
    }
}

}  // namespace

TCanvasScrollBox::TCanvasScrollBox(QWidget* parent) : QAbstractScrollArea(parent)
{
    setObjectName("EdArea");
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(true);
    // The display before the first layout: 400 bytes, and an empty one would do as well.
    (void)planos_.Tela.Create(10, 10);
    FixaCor(kSysColorBtnFace);
    clipboard_ = std::make_unique<TEdClipboard>();
    // The runner's links.
    CommandRunner::AreaHooks& l = runner_.Area;
    l.Tell = [this](const Result& r) {
        // The wait ends where the message starts.
        if (ampulheta_) {
            QGuiApplication::restoreOverrideCursor();
            ampulheta_ = false;
        }
        MessageDlg(r.error, MsgIcon::Error, mbOK);
    };
    l.Follow = [this] { AposUndo(); };
    l.FollowPart = [this](const QRegion& mudou) { AposUndo(mudou); };
    l.ToolBars = [this] { AjustaBarrasFerramentas(); };
    l.Cursor = [this] { MudaCursorEventoMouse(); };
    l.Show = [this](const std::optional<TRect>& regiao, bool transfere) {
        if (regiao) {
            motor_->EdMapa.Limpa();
            motor_->EdMapa.Mapeia(*regiao);
        }
        ApresentaDesenho(false, transfere, false);
        if (regiao)
            motor_->EdMapa.Limpa();
    };
}

TCanvasScrollBox::~TCanvasScrollBox() { FixaMotor(nullptr, nullptr); }

void TCanvasScrollBox::FixaMotor(EditorEngine* motor, TEdRodape* rodape)
{
    if (motor_ && motor_ != motor) {
        TEdSelecao& s = motor_->EdSelecao;
        s.FixaAtivada(false);
        s.OnApaga = nullptr;
        s.OnMostra = nullptr;
        s.OnMensagem = nullptr;
    }
    selecao_.FixaMotor(motor);
    motor_ = motor;
    rodape_ = rodape;
    planos_.Chave.reset();
    if (!motor_) {
        Apresentar = false;
        InstalaPassos(TPassos::Nenhum);
        Ocupado = false;
        Estado = {};
        SelecionandoVarinha = SelecionandoPoligono = false;
        selecao_.FixaMotor(nullptr);
        return;
    }
    TEdSelecao& s = motor_->EdSelecao;
    s.OnApaga = [this](const QRegion&) { MarcaSobreposicao(); };
    s.OnMostra = [this] { MarcaSobreposicao(); };
    s.OnMensagem = [](const std::string& texto) { MessageDlg(texto, MsgIcon::Error, mbOK); };
}

void TCanvasScrollBox::FixaCor(uint32_t corFundoArea)
{
    QPalette pal = viewport()->palette();
    const QColor c = (corFundoArea & 0x80000000u)
                         ? QApplication::palette().color(QPalette::Button)
                         : QColor(RetornaValorR(corFundoArea), RetornaValorG(corFundoArea), RetornaValorB(corFundoArea));
    pal.setColor(QPalette::Window, c);
    viewport()->setPalette(pal);
}

// ---- zoom ----

void TCanvasScrollBox::FixaFatorZoom(int32_t n)
{
    if (!vista_.FixaFatorZoom(n))
        return;
    if (AoMudarZoom)
        AoMudarZoom();
    ApresentaDesenho(true, false, true);
}

void TCanvasScrollBox::IncFatorZoom()
{
    if (vista_.FatorZoom <= ViewLayout::kPassoMaximo - 1)
        FixaFatorZoom(vista_.FatorZoom + 1);
}

void TCanvasScrollBox::DecFatorZoom()
{
    if (vista_.FatorZoom >= ViewLayout::kPassoMinimo + 1)
        FixaFatorZoom(vista_.FatorZoom - 1);
}

// ---- channels ----

void TCanvasScrollBox::SetEditarRGB(bool v)
{
    if (v == canais_.EditarRGB)
        return;
    canais_.EditarRGB = v;
    if (rodape_)
        rodape_->SetMostrarRGB(v);
    ApresentaDesenho(false, false, false);
}

void TCanvasScrollBox::SetEditarAlfa(bool v)
{
    if (v == canais_.EditarAlfa)
        return;
    canais_.EditarAlfa = v;
    if (rodape_)
        rodape_->SetMostrarAlfa(v);
    ApresentaDesenho(false, false, false);
}

void TCanvasScrollBox::SetMostrarRGB(bool v)
{
    if (v == canais_.MostrarRGB)
        return;
    canais_.MostrarRGB = v;
    ApresentaDesenho(false, false, false);
}

// ---- layout ----

void TCanvasScrollBox::AjustaBarras()
{
    // The bars' ranges follow the layout; their positions are the layout's, so a change
    // made here is not taken for a scroll by the user.
    ajustandoBarras_ = true;
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    h->setRange(0, std::max(0, vista_.FaixaBarras.X - vista_.LarguraCliente));
    h->setPageStep(std::max(1, vista_.LarguraCliente));
    h->setSingleStep(vista_.ZoomInteiro);
    v->setRange(0, std::max(0, vista_.FaixaBarras.Y - vista_.AlturaCliente));
    v->setPageStep(std::max(1, vista_.AlturaCliente));
    v->setSingleStep(vista_.ZoomInteiro);
    h->setValue(vista_.PosicaoBarras.X);
    v->setValue(vista_.PosicaoBarras.Y);
    ajustandoBarras_ = false;
}

void TCanvasScrollBox::AjustaPosicaoDesenho(bool horizontal, bool vertical)
{
    SincronizaTamanho(vista_, viewport()->size(), motor_);
    if (horizontal)
        vista_.PosicaoBarras.X = horizontalScrollBar()->value();
    if (vertical)
        vista_.PosicaoBarras.Y = verticalScrollBar()->value();
    vista_.AjustaPosicaoDesenho(horizontal, vertical);
}

void TCanvasScrollBox::AjustaPosicaoImagem()
{
    SincronizaTamanho(vista_, viewport()->size(), motor_);
    vista_.AjustaPosicaoImagem();
}

void TCanvasScrollBox::SincronizaSelecao(bool recria)
{
    if (!motor_)
        return;
    TEdSelecao& s = motor_->EdSelecao;
    const bool mudou = s.Zoom != vista_.Escala || s.PosicaoDesenho != vista_.PosicaoDesenho ||
                       s.PosicaoImagem != vista_.PosicaoImagem;
    s.FixaLimites({0, 0, motor_->EdBmp.BmpDesenho.Width(), motor_->EdBmp.BmpDesenho.Height()});
    s.FixaZoom(vista_.Escala);
    s.FixaPosicaoDesenho(vista_.PosicaoDesenho);
    s.FixaPosicaoImagem(vista_.PosicaoImagem);
    const TPoint p = vista_.PosicaoImagem, t = vista_.TamanhoImagem;
    s.AjustaRegiaoClip({p.X, p.Y, p.X + std::max(t.X, 0), p.Y + std::max(t.Y, 0)});
    if (recria || mudou)
        s.RecriaRegioes();
    // Without anything drawn over the display image, a redisplay marks only what it builds.
    if (recria || mudou || planos_.SobreDesenhada || TemSobreposicao(motor_))
        MarcaSobreposicao();
}

void TCanvasScrollBox::ApresentaDesenho(bool recalcula, bool transfere, bool recriaRegioes)
{
    Protegido([&] {
        if (recalcula) {
            SincronizaTamanho(vista_, viewport()->size(), motor_);
            vista_.Recalcula();
            AjustaBarras();
        }
        SincronizaSelecao(recriaRegioes);
        if (motor_)
            motor_->EdMapa.GeraRetangulos();
        MoveDesenhoParaImagem();
        if (transfere && motor_ && motor_->EdBmp.TransfereImagem)
            motor_->EdBmp.TransfereImagem();
    });
}

void TCanvasScrollBox::AreaPaint()
{
    Protegido([&] {
        if (!Apresentar || !motor_)
            return;
        SincronizaTamanho(vista_, viewport()->size(), motor_);
        vista_.Reajusta();
        AjustaBarras();
        SincronizaSelecao(false);
        MoveDesenhoParaImagem();
    });
}

void TCanvasScrollBox::AreaResize() { AreaPaint(); }

void TCanvasScrollBox::AtualizaImagens()
{
    Protegido([&] {
        if (!motor_)
            return;
        MarcaTudo(*motor_);
        ApresentaDesenho(false, true, false);
        motor_->EdMapa.Limpa();
    });
}

// ---- display ----

void TCanvasScrollBox::MoveDesenhoParaImagem()
{
    if (!Apresentar || !motor_)
        return;
    motor_->ComposeMapped();
    selecao_.CopiaFlutuantePara(motor_->EdBmp.BmpImagem, motor_->EdBmp.BmpImagemAlfa, canais_);
    ComposeTexto(*motor_, canais_);
    Display();
}

void TCanvasScrollBox::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    AreaResize();
}

void TCanvasScrollBox::scrollContentsBy(int dx, int dy)
{
    if (ajustandoBarras_ || !Apresentar || !motor_)
        return;
    AjustaPosicaoImagem();
    AjustaPosicaoDesenho(dx != 0, dy != 0);
    ApresentaDesenho(false, false, true);
}

// ---- cursor and footer ----

void TCanvasScrollBox::CalculaMostraPosicaoCursor(int32_t X, int32_t Y)
{
    PosicaoCursor = vista_.ParaDesenho(X, Y);
    PosicaoCursorImagem = {X, Y};
    if (!rodape_)
        return;
    if (rodape_->Valores().MostrarP2)
        rodape_->SetP2(PosicaoCursor);
    else
        rodape_->SetP1(PosicaoCursor);
}

// ---- commands ----

void TCanvasScrollBox::AposUndo(const std::optional<QRegion>& mudou)
{
    selecao_.FlutuanteMudou();
    // The step brought back the drawing and the floating pixels as they were together.
    selecao_.EsquecePintura();
    TEdSelecao& s = motor_->EdSelecao;
    s.RecriaRegioes();
    selecao_.Toma();
    // The selection tool's bars follow; without a selection it is the plain rectangle.
    if (motor_->EdFerra.Tipo == tfSelec) {
        if (!HasSelection()) {
            motor_->EdFerra.FixaSubTipoSelec(1);
            s.TipoIcone = tiNulo;
            s.FixaMIcones(false);
        }
        AjustaBarrasFerramentas();
    }
    if (mudou) {
        // The floating pixels show over the selection's box as it is now.
        QRegion parte = *mudou;
        const Region& regiao = s.RetornaRegiao();
        if (HasSelection() && regiao)
            parte += regiao->boundingRect();
        motor_->EdMapa.Limpa();
        motor_->EdMapa.MapeiaRegiao(parte & QRect(0, 0, motor_->EdBmp.BmpDesenho.Width(), motor_->EdBmp.BmpDesenho.Height()));
    } else {
        MarcaTudo(*motor_);
    }
    ApresentaDesenho(false, true, false);
    motor_->EdMapa.Limpa();
}

void TCanvasScrollBox::RelerSelecao()
{
    selecao_.Toma();
    if (!HasSelection()) {
        motor_->EdFerra.FixaSubTipoSelec(1);
        TEdSelecao& s = motor_->EdSelecao;
        s.TipoIcone = tiNulo;
        s.FixaMIcones(false);
    }
    AjustaBarrasFerramentas();
    ApresentaDesenho(false, false, false);
}

void TCanvasScrollBox::Desfaz()
{
    if (Ocupado || !motor_)
        return;
    if (motor_->Reduzido()) {
        RelerSelecao();
        return;
    }
    // Nothing to go back to: nothing is redrawn or written back.
    Roda(commands::Desfaz(), false);
}

void TCanvasScrollBox::Refaz()
{
    if (Ocupado || !motor_)
        return;
    if (motor_->Reduzido()) {
        RelerSelecao();
        return;
    }
    Roda(commands::Refaz(), false);
}

bool TCanvasScrollBox::CopiaParaClipboard()
{
    if (Ocupado || !motor_)
        return false;
    Result feito = Result::Success();
    TEdClipboard& c = *clipboard_;
    {
        const struct Ampulheta {
            Ampulheta() { QApplication::setOverrideCursor(Qt::WaitCursor); }
            ~Ampulheta() { QApplication::restoreOverrideCursor(); }
        } ampulheta;
        try {
            const TGerenciaBitmaps& b = motor_->EdBmp;
            // The floating pixels, or the whole drawing (every texture side by side).
            const Plane32& cor = HasSelection() ? b.BmpFlutuante : b.BmpDesenho;
            const Plane8& alfa = HasSelection() ? b.BmpFlutuanteAlfa : b.BmpDesenhoAlfa;
            c.AbreClipboard();
            c.LimpaClipboard();
            // Without an alpha picture (the Load Image window's picture of an opaque file)
            // the colour image goes alone.
            if (c.EnviaImagemClipboard(fiRGB, cor, alfa, &feito) && selecao_.TemAlfa())
                (void)c.EnviaImagemClipboard(fiAlfa, cor, alfa, &feito);
        } catch (const std::bad_alloc&) {
            feito = NotEnoughMemory(*motor_);
        }
        // Never the colour without its transparency: nothing reaches the clipboard then.
        if (!feito)
            c.AbandonaClipboard();
        c.FechaClipboard();
    }
    if (!feito) {
        MessageDlg(feito.error, MsgIcon::Error, mbOK);
        return false;
    }
    ApresentaDesenho(false, true, false);
    return true;
}

void TCanvasScrollBox::SelecionaTudo()
{
    if (Ocupado || !motor_)
        return;
    Roda(commands::SelecionaTudo(), false);
}

void TCanvasScrollBox::SelecionaNada()
{
    if (Ocupado || !motor_)
        return;
    Roda(commands::SelecionaNada(), false);
}

void TCanvasScrollBox::SelecionaInverso()
{
    if (Ocupado || !motor_)
        return;
    Roda(commands::SelecionaInverso(), false);
}

// ---- mouse ----

void TCanvasScrollBox::VerificaBotoesShift(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods, bool duplo)
{
    Botoes.BotaoEsquerdo = buttons.testFlag(Qt::LeftButton);
    Botoes.BotaoDireito = buttons.testFlag(Qt::RightButton);
    Botoes.TeclaShift = mods.testFlag(Qt::ShiftModifier);
    Botoes.CliqueDuplo = duplo;
}

void TCanvasScrollBox::AtualizaCursorTela()
{
    try {
        ChaveCursor k;
        k.numero = Cursor.Numero;
        k.escalaTela = viewport()->devicePixelRatioF();
        const TFerramenta f = motor_ ? motor_->EdFerra.Tipo : tfNulo;
        const char* emblema = motor_ ? EmblemaDoTraco(f, motor_->EdFerra.PegaSubTipo()) : nullptr;
        Plane8 pegada;
        if (emblema) {
            // The pixels one stamp covers, drawn by the tool's own stamp round the pointer's pixel.
            const int32_t w = std::clamp(motor_->EdFerra.PegaLargura(), 1, 32);
            const int32_t c = w / 2 + 2;
            // At most 36 x 36 bytes; a stamp that cannot be had stays empty and draws nothing.
            (void)pegada.Create(w + 4, w + 4);
            pegada.State = {};
            pegada.State.PenColour = 255;
            pegada.State.BrushColour = 255;
            if (f == tfBrush)
                motor_->EdPenas.DesenhaBrush(pegada, c, c);
            else
                motor_->EdPenas.DesenhaPixel(pegada, c, c);
            k.emblema = emblema;
            k.origem = {-c, -c};
            k.pegada.assign(pegada.Bytes(), pegada.Bytes() + pegada.ByteCount());
            k.escala = vista_.Escala;
            // Where the pointer lies inside its pixel, so that the outline sits on the grid.
            if (vista_.FatorZoom >= 1) {
                const int32_t s = vista_.ZoomInteiro;
                k.desvio = {PosicaoCursorImagem.X - (PosicaoCursor.X - vista_.PosicaoDesenho.X) * s,
                            PosicaoCursorImagem.Y - (PosicaoCursor.Y - vista_.PosicaoDesenho.Y) * s};
                k.desvio = {std::clamp(k.desvio.x(), 0, s - 1), std::clamp(k.desvio.y(), 0, s - 1)};
            }
        } else if (Cursor.Numero == 20) {
            // The zoom's right button zooms out.
            k.menos = Botoes.BotaoDireito;
        }
        if (Cursor.Chave && *Cursor.Chave == k)
            return;
        Cursor.Chave = k;
        for (const auto& [chave, feito] : Cursor.Feitos)
            if (chave == k) {
                viewport()->setCursor(feito);
                return;
            }
        const QCursor feito = emblema ? CursorDePegada(pegada, k.origem, k.escala, k.desvio, k.emblema, k.escalaTela)
                                      : CursorEditor(k.numero, k.menos, k.escalaTela);
        // A zoom of up to 16 gives 256 places inside a pixel; more are made again.
        if (Cursor.Feitos.size() >= 256)
            Cursor.Feitos.clear();
        Cursor.Feitos.emplace_back(k, feito);
        viewport()->setCursor(feito);
    } catch (const std::bad_alloc&) {
        // Without memory for the outline the cursor stays as it was; the next move tries
        // again.
        Cursor.Chave.reset();
    }
}

void TCanvasScrollBox::InstalaPassos(TPassos p)
{
    using C = TCanvasScrollBox;
    struct Tres {
        Passo inicia, durante, finaliza;
    };
    // Indexed by TPassos.
    static constexpr Tres kPassos[] = {
        {nullptr, nullptr, nullptr},
        {&C::IniciaSelecionar, &C::DuranteSelecionar, &C::FinalizaSelecionar},
        {&C::IniciaSelecionarPoly, &C::DuranteSelecionarPoly, &C::FinalizaSelecionarPoly},
        {&C::IniciaSelecionarVarinha, &C::DuranteSelecionarVarinha, &C::FinalizaSelecionarVarinha},
        {&C::IniciaArrastar, &C::DuranteArrastar, &C::FinalizaArrastar},
        {&C::IniciaEsticar, &C::DuranteEsticar, &C::FinalizaEsticar},
        {&C::IniciaSelecionarZoom, &C::DuranteSelecionarZoom, &C::FinalizaSelecionarZoom},
        {&C::IniciaDesenhar, &C::DuranteDesenhar, &C::FinalizaDesenhar},
        {&C::IniciaDesenharLapis, &C::DuranteDesenharLapis, &C::FinalizaDesenharLapis},
        {&C::IniciaApagar, &C::DuranteApagar, &C::FinalizaApagar},
        {&C::IniciaSelecionarPreenchimento, &C::DuranteSelecionarPreenchimento,
         &C::FinalizaSelecionarPreenchimento},
        {&C::IniciaDesenharGradiente, &C::DuranteDesenharGradiente, &C::FinalizaDesenharGradiente},
        {&C::IniciaPescarCor, &C::DurantePescarCor, &C::FinalizaPescarCor},
        {&C::IniciaDigitacaoTexto, nullptr, nullptr},
    };
    static_assert(std::size(kPassos) == size_t(TPassos::Texto) + 1);
    Steps.Tipo = p;
    const Tres& t = kPassos[size_t(p)];
    Steps.Inicia = t.inicia;
    Steps.Durante = t.durante;
    Steps.Finaliza = t.finaliza;
}

void TCanvasScrollBox::MudaCursorEventoMouse()
{
    const TFerramenta f = motor_ ? motor_->EdFerra.Tipo : tfNulo;
    const bool comSelecao = HasSelection() && motor_;
    const TSelecao modo = motor_ ? motor_->EdSelecao.TipoSelecao : tsIgual;
    const int32_t sub = motor_ ? AreaDispatch::SubTipoSelec(motor_->EdFerra) : 1;
    const TDespacho d = AreaDispatch::Despacha(f, sub, comSelecao, modo, [this] {
        return motor_ ? motor_->EdSelecao.RetornaTipoCursor(PosicaoCursor, PosicaoCursorImagem) : 0;
    });
    if (d.MudaEsticar)
        selecao_.TipoEsticar = d.Esticar;
    InstalaPassos(d.Passos);
    // The new cursor shows at once; a stamp's outline also follows the width, the zoom and
    // the pointer's place in its pixel.
    Cursor.Numero = d.Cursor;
    AtualizaCursorTela();
}

void TCanvasScrollBox::RodaPasso(Passo p)
{
    if (p && motor_)
        (this->*p)();
}

void TCanvasScrollBox::AreaMouseDown(Qt::MouseButton, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods,
                                     int32_t X, int32_t Y, bool duplo)
{
    Protegido([&] {
        // The viewport keeps the mouse while a button is held (the toolkit's grab), so the right
        // button's drag is followed wherever the pointer goes.
        VerificaBotoesShift(buttons, mods, duplo);
        // A second press while one is handled only updates the flags above.
        if (Ocupado || !motor_)
            return;
        Ocupado = true;
        CalculaMostraPosicaoCursor(X, Y);
        if (Cursor.Numero == 20)
            AtualizaCursorTela();
        if (Botoes.BotaoEsquerdo || Botoes.BotaoDireito) {
            PontoInicial = PontoFinal = PosicaoCursor;
            if (HasSelection())
                CalculaCoordenadasSelecao();
            RodaPasso(Steps.Inicia);
        }
        if (!motor_ || !AreaDispatch::FerramentaDeSelecao(motor_->EdFerra.Tipo))
            return;
        if (motor_->EdFerra.Tipo == tfSelecPoly && Botoes.CliqueDuplo) {
            // The double click closes the polygon; the next move without a press installs the
            // steps again.
            RodaPasso(Steps.Finaliza);
            InstalaPassos(TPassos::Nenhum);
        }
        if (Botoes.BotaoDireito) {
            // A right click with a selection tool drops the selection.
            RetiraSelecoes(true, true, false, true);
            AjustaBarrasFerramentas();
        } else if (Cursor.Numero == 10) {
            Cursor.Numero = 21;
            AtualizaCursorTela();
        }
    });
}

void TCanvasScrollBox::AreaMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods, int32_t X, int32_t Y)
{
    Protegido([&] {
        VerificaBotoesShift(buttons, mods, false);
        if (!motor_)
            return;
        CalculaMostraPosicaoCursor(X, Y);
        if (!Ocupado) {
            MudaCursorEventoMouse();
            if (motor_->EdFerra.Tipo == tfEyed) {
                PontoFinal = PosicaoCursor;
                if (HasSelection())
                    CalculaCoordenadasSelecao();
                PescaCor();
            }
            if (motor_->EdFerra.Tipo != tfSelecPoly)
                return;
        }
        auto fim = [this] {
            PontoFinal = PosicaoCursor;
            RecalculaPontoMovel();
        };
        if (Botoes.BotaoEsquerdo || Botoes.BotaoDireito) {
            switch (AreaDispatch::Ordem(Estado)) {
            case TOrdemMovimento::Traco:
                PontoInicial = PontoFinal;
                fim();
                if (HasSelection())
                    CalculaCoordenadasSelecao();
                RodaPasso(Steps.Durante);
                break;
            case TOrdemMovimento::Arrasto:
                PontoInicial = PontoFinal;
                fim();
                RodaPasso(Steps.Durante);
                break;
            case TOrdemMovimento::Banda:
                fim();
                if (HasSelection())
                    CalculaCoordenadasSelecao();
                RodaPasso(Steps.Durante);
                break;
            case TOrdemMovimento::Figura:
                // The first run takes the previous figure away, the second draws the new one
                // and shows it.
                Apresentar = false;
                RodaPasso(Steps.Durante);
                fim();
                if (HasSelection())
                    CalculaCoordenadasSelecao();
                Apresentar = true;
                RodaPasso(Steps.Durante);
                break;
            case TOrdemMovimento::Depois:
                // Stretch and bands: the step sees the pointer of the previous move.
                RodaPasso(Steps.Durante);
                fim();
                if (HasSelection())
                    CalculaCoordenadasSelecao();
                break;
            }
        } else if (motor_->EdFerra.Tipo == tfSelecPoly && AreaDispatch::SubTipoSelec(motor_->EdFerra) != 2 &&
                   AreaDispatch::SubTipoSelec(motor_->EdFerra) != 3) {
            // The rubber band of the polygon in progress follows the pointer.
            fim();
            RodaPasso(Steps.Durante);
        }
    });
}

void TCanvasScrollBox::AreaMouseUp(Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods,
                                   int32_t, int32_t)
{
    Protegido([&] {
        // The release position is not taken: the release steps use the last move's point.
        VerificaBotoesShift(buttons, mods, false);
        Botoes.UltimoBotao = button;
        // Only the release of a press that was handled ends it.
        if (Botoes.BotaoEsquerdo || Botoes.BotaoDireito || !Ocupado)
            return;
        Ocupado = false;
        const TPassos p = Steps.Tipo;
        const bool comSelecao = HasSelection();
        RodaPasso(Steps.Finaliza);
        if (Cursor.Numero == 20)
            AtualizaCursorTela();
        // A painting tool that worked on the floating pixels changed them.
        if (comSelecao && HasSelection() && p >= TPassos::Desenhar && p <= TPassos::Gradiente)
            selecao_.FlutuanteMudou();
    });
}

void TCanvasScrollBox::RecalculaPontoMovel()
{
    if (!Botoes.TeclaShift || !(Botoes.BotaoEsquerdo || Botoes.BotaoDireito) ||
        !AreaDispatch::RestringeComShift((motor_ ? motor_->EdFerra.Tipo : tfNulo)))
        return;
    PontoFinal = AreaDispatch::RestringePonto(PontoInicial, PontoFinal);
}

void TCanvasScrollBox::mousePressEvent(QMouseEvent* e)
{
    int32_t X = 0, Y = 0;
    if (NaImagem(e, vista_, planos_.Tela, Apresentar, X, Y))
        AreaMouseDown(e->button(), e->buttons(), e->modifiers(), X, Y, false);
}

void TCanvasScrollBox::mouseDoubleClickEvent(QMouseEvent* e)
{
    // A double click arrives in place of the second press.
    int32_t X = 0, Y = 0;
    if (NaImagem(e, vista_, planos_.Tela, Apresentar, X, Y))
        AreaMouseDown(e->button(), e->buttons(), e->modifiers(), X, Y, true);
}

void TCanvasScrollBox::mouseMoveEvent(QMouseEvent* e)
{
    // Outside the image only a press being handled, or a polygon's band, follows the mouse.
    int32_t X = 0, Y = 0;
    if (NaImagem(e, vista_, planos_.Tela, Apresentar, X, Y) || (Apresentar && (Ocupado || SelecionandoPoligono)))
        AreaMouseMove(e->buttons(), e->modifiers(), X, Y);
}

void TCanvasScrollBox::mouseReleaseEvent(QMouseEvent* e)
{
    int32_t X = 0, Y = 0;
    NaImagem(e, vista_, planos_.Tela, Apresentar, X, Y);
    AreaMouseUp(e->button(), e->buttons(), e->modifiers(), X, Y);
}

void TCanvasScrollBox::keyPressEvent(QKeyEvent* e)
{
    // The arrow keys move a selection, they never scroll; Escape ends a polygon in progress.
    // Other keys go to the editor window (its Ctrl keys are its menu items' shortcuts).
    const bool shift = e->modifiers().testFlag(Qt::ShiftModifier);
    switch (e->key()) {
    case Qt::Key_Left: ArrastaSelecao(37, shift); break;
    case Qt::Key_Up: ArrastaSelecao(38, shift); break;
    case Qt::Key_Right: ArrastaSelecao(39, shift); break;
    case Qt::Key_Down: ArrastaSelecao(40, shift); break;
    case Qt::Key_Escape:
        if (!SelecionandoPoligono) {
            e->ignore();
            return;
        }
        CancelaSelecaoPoly();
        break;
    default: e->ignore(); return;
    }
    e->accept();
}
