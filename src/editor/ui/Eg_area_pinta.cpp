// The painting tools' steps of the drawing area: shapes, pencil, brush and spray, eraser,
// fill, eyedropper and the text tool's start and end.
//
// Every step paints on the painting target: the floating pixels at the selection-relative
// points while a selection exists, else the drawing. Shapes are dragged as rubber bands
// drawn not-xor into the target itself; the area remembers where it drew the band, so the
// band is removed exactly where it lies, whatever the points have become since.

#include "editor/ui/Eg_area.h"

#include "editor/ui/Eg_rodape.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace {

// The spray's repeat timer on a QTimer.
class TimerSprayQt final : public TCanvasScrollBox::TTimerSpray {
public:
    void Inicia(int32_t ms, std::function<void()> tique) override
    {
        timer_.stop();
        QObject::disconnect(&timer_, nullptr, nullptr, nullptr);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, std::move(tique));
        timer_.start(ms);
    }
    void FixaIntervalo(int32_t ms) override { timer_.setInterval(ms); }
    void Para() override { timer_.stop(); }

private:
    QTimer timer_;
};

// Enter and Escape in the text box end the typing; other keys go on to the box.
class FiltroTeclasTexto final : public QObject {
public:
    FiltroTeclasTexto(QObject* dono, std::function<void()> fim) : QObject(dono), fim_(std::move(fim)) {}
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent*>(e)->key();
            if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Escape) {
                fim_();
                return true;
            }
        }
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void()> fim_;
};

TRect RetanguloDe(TPoint a, TPoint b) { return NormalizaRetangulo({a.X, a.Y, b.X, b.Y}); }

bool Vazio(TRect r) { return r.Right <= r.Left || r.Bottom <= r.Top; }

}  // namespace

// The current tool's figure on the painting target.
void TCanvasScrollBox::DesenhaLapis()
{
    const bool sel = HasSelection();
    if (sel)
        motor_->EdSelecao.FixaAtivada(false);
    motor_->EdPenas.Desenha(sel ? tbSelecao : tbDesenho, sel ? PontoInicialSelecao : PontoInicial,
                            sel ? PontoFinalSelecao : PontoFinal, canais_);
    if (sel && motor_->EdBmp.PegaModoEdicao() == PenMode::Copy) {
        selecao_.FlutuanteMudou();
        selecao_.Pintou();
    }
}

// ---- shapes ----

void TCanvasScrollBox::DesenhaBanda()
{
    const bool sel = HasSelection();
    banda_.Desenha(motor_->EdPenas, sel ? tbSelecao : tbDesenho, sel ? PontoInicialSelecao : PontoInicial,
                   sel ? PontoFinalSelecao : PontoFinal, canais_, RetanguloDe(PontoInicial, PontoFinal));
}

namespace {

void MapeiaFigura(TEdMapa& mapa, bool linha, TPoint a, TPoint b)
{
    if (linha)
        mapa.Mapeia(a, b);
    else
        mapa.Mapeia(RetanguloDe(a, b));
}

}  // namespace

void TCanvasScrollBox::IniciaDesenhar()
{
    TGerenciaBitmaps& b = motor_->EdBmp;
    b.FixaDesenhando(true);
    if (HasSelection())
        motor_->EdSelecao.FixaAtivada(false);
    b.FixaModoEdicao(PenMode::NotXor);
    banda_.Esquece();
    DesenhaBanda();
    TEdMapa& m = motor_->EdMapa;
    m.Limpa();
    m.SetInflar(motor_->EdFerra.PegaLargura() / 2 + 3);
    MapeiaFigura(m, motor_->EdFerra.PegaSubTipo() == tfLine, PontoInicial, PontoFinal);
    ApresentaDesenho(false, true, false);
    Estado.DesenhandoFigura = true;
    m.Limpa();
    if (rodape_) {
        rodape_->SetMostrarP2(true);
        rodape_->SetMostrarDimensao(true);
    }
}

void TCanvasScrollBox::DuranteDesenhar()
{
    if (!Estado.DesenhandoFigura)
        return;
    const TRect antes = banda_.Retangulo();
    banda_.Remove(motor_->EdPenas);
    if (!Apresentar) {
        // The first of the two runs of a move only takes the old band away.
        RetanguloFigura = antes;
        return;
    }
    DesenhaBanda();
    TEdMapa& m = motor_->EdMapa;
    m.Limpa();
    m.Mapeia(NormalizaRetangulo(SomaRetangulos(antes, banda_.Retangulo())));
    ApresentaDesenho(false, true, false);
}

void TCanvasScrollBox::FinalizaDesenhar()
{
    if (!Estado.DesenhandoFigura)
        return;
    TGerenciaBitmaps& b = motor_->EdBmp;
    const TRect antes = banda_.Retangulo();
    banda_.Remove(motor_->EdPenas);
    b.FixaDesenhando(false);
    b.FixaModoEdicao(PenMode::Copy);
    // Released with the right button, the shape takes the colours swapped.
    const bool trocar = Botoes.UltimoBotao == Qt::RightButton;
    if (trocar)
        b.FixaTrocarCores(true);
    DesenhaLapis();
    if (trocar)
        b.FixaTrocarCores(false);
    TEdMapa& m = motor_->EdMapa;
    m.Limpa();
    MapeiaFigura(m, motor_->EdFerra.PegaSubTipo() == tfLine, PontoInicial, PontoFinal);
    // Where the last band lay is composed again too.
    m.Mapeia(antes);
    runner_.KeepUndoStep(*motor_);
    ApresentaDesenho(false, true, false);
    if (HasSelection())
        motor_->EdSelecao.FixaAtivada(true);
    Estado.DesenhandoFigura = false;
    m.Limpa();
    if (rodape_) {
        rodape_->SetMostrarP2(false);
        rodape_->SetMostrarDimensao(false);
    }
}

// ---- pencil, brush and spray ----

void TCanvasScrollBox::IniciaDesenharLapis()
{
    motor_->EdBmp.FixaTrocarCores(Botoes.BotaoDireito);
    if (motor_->EdFerra.Tipo == tfSpray) {
        if (!TimerSpray)
            TimerSpray = std::make_unique<TimerSprayQt>();
        TimerSpray->Para();
        TimerSpray->Inicia(400, [this] { SobreTempoSpray(); });
    }
    DesenhaLapis();
    TEdMapa& m = motor_->EdMapa;
    m.Limpa();
    m.SetInflar(motor_->EdFerra.PegaLargura() / 2 + 3);
    m.Mapeia(PontoInicial, PontoFinal);
    ApresentaDesenho(false, true, false);
    Estado.DesenhandoLapis = true;
}

// One move of a stroke: the figure from the previous point to this one, then this point
// becomes the previous one (so a spray tick without a move sprays again at the same point).
void TCanvasScrollBox::PassoDeTraco(bool trocar)
{
    motor_->EdBmp.FixaTrocarCores(trocar);
    DesenhaLapis();
    motor_->EdMapa.Limpa();
    motor_->EdMapa.Mapeia(RetanguloDe(PontoInicial, PontoFinal));
    PontoInicial = PontoFinal;
    PontoInicialSelecao = PontoFinalSelecao;
    ApresentaDesenho(false, true, false);
}

void TCanvasScrollBox::DuranteDesenharLapis()
{
    if (Estado.DesenhandoLapis)
        PassoDeTraco(Botoes.BotaoDireito);
}

void TCanvasScrollBox::SobreTempoSpray()
{
    Protegido([&] {
        if (!Estado.DesenhandoLapis || !motor_)
            return;
        if (TimerSpray)
            TimerSpray->FixaIntervalo(100);
        DuranteDesenharLapis();
    });
}

void TCanvasScrollBox::FinalizaDesenharLapis()
{
    if (!Estado.DesenhandoLapis)
        return;
    motor_->EdBmp.FixaTrocarCores(Botoes.BotaoDireito);
    Estado.DesenhandoLapis = false;
    if (TimerSpray)
        TimerSpray->Para();
    if (HasSelection())
        motor_->EdSelecao.FixaAtivada(true);
    TEdMapa& m = motor_->EdMapa;
    m.Limpa();
    m.Mapeia(PontoInicial, PontoFinal);
    runner_.KeepUndoStep(*motor_);
    ApresentaDesenho(false, true, false);
    m.Limpa();
}

// ---- eraser ----

namespace {

bool ApagaOuTroca(TFerramenta sub) { return sub == tfEraser || sub == tfEraserSelec; }

}  // namespace

void TCanvasScrollBox::IniciaApagar()
{
    if (!ApagaOuTroca(motor_->EdFerra.PegaSubTipo()))
        return;
    // The left button erases with the background, the right one with the foreground.
    motor_->EdBmp.FixaTrocarCores(Botoes.BotaoEsquerdo);
    DesenhaLapis();
    TEdMapa& m = motor_->EdMapa;
    m.Limpa();
    m.SetInflar(motor_->EdFerra.PegaLargura());
    m.Mapeia(RetanguloDe(PontoInicial, PontoFinal));
    ApresentaDesenho(false, true, false);
    Estado.Apagando = true;
}

void TCanvasScrollBox::DuranteApagar()
{
    if (Estado.Apagando && ApagaOuTroca(motor_->EdFerra.PegaSubTipo()))
        PassoDeTraco(Botoes.BotaoEsquerdo);
}

void TCanvasScrollBox::FinalizaApagar()
{
    if (!motor_)
        return;
    const TFerramenta sub = motor_->EdFerra.PegaSubTipo();
    TGerenciaBitmaps& b = motor_->EdBmp;
    if (ApagaOuTroca(sub)) {
        if (!Estado.Apagando)
            return;
        b.FixaTrocarCores(Botoes.BotaoEsquerdo);
        Estado.Apagando = false;
    } else if (sub == tfEraserAll) {
        const bool sel = HasSelection();
        TEdPenas& p = motor_->EdPenas;
        if (canais_.EditarRGB)
            p.TrocaCoresBitmap(sel ? b.BmpFlutuante : b.BmpDesenho);
        if (canais_.EditarAlfa)
            p.TrocaCoresBitmap(sel ? b.BmpFlutuanteAlfa : b.BmpDesenhoAlfa);
        if (sel) {
            selecao_.FlutuanteMudou();
            selecao_.Pintou();
        }
        MarcaTudo(*motor_);
    } else {
        return;
    }
    if (HasSelection())
        motor_->EdSelecao.FixaAtivada(true);
    ApresentaDesenho(false, true, false);
    runner_.KeepUndoStep(*motor_);
    motor_->EdMapa.Limpa();
}

void TCanvasScrollBox::ExecuteFinalizaApagar()
{
    Protegido([this] { FinalizaApagar(); });
}

// ---- fill ----

// The fill's band is the zoom tool's.
void TCanvasScrollBox::IniciaSelecionarPreenchimento() { IniciaSelecionarZoom(); }

void TCanvasScrollBox::DuranteSelecionarPreenchimento()
{
    if (Botoes.BotaoDireito || !motor_->EdSelecao.RegiaoZoom)
        return;
    motor_->EdSelecao.AlteraRegiaoZoom({PontoInicial.X, PontoInicial.Y, PontoFinal.X, PontoFinal.Y});
}

void TCanvasScrollBox::FinalizaSelecionarPreenchimento()
{
    if (Botoes.BotaoDireito)
        return;
    TEdSelecao& s = motor_->EdSelecao;
    TGerenciaBitmaps& b = motor_->EdBmp;
    s.ExcluiRegiaoZoom();
    const bool trocar = Botoes.UltimoBotao == Qt::RightButton;
    if (trocar)
        b.FixaTrocarCores(true);
    const bool sel = HasSelection();
    const auto tolerancia = uint8_t(Clamp(motor_->EdFerra.PegaLargura(), 0, 255));
    motor_->EdPenas.DesenhaPreenchimento(sel ? tbSelecao : tbDesenho, sel ? PontoInicialSelecao : PontoInicial,
                                         sel ? PontoFinalSelecao : PontoFinal, tolerancia, canais_);
    if (trocar)
        b.FixaTrocarCores(false);
    if (sel) {
        selecao_.FlutuanteMudou();
        selecao_.Pintou();
    }
    MarcaTudo(*motor_);
    runner_.KeepUndoStep(*motor_);
    ApresentaDesenho(false, true, false);
    motor_->EdMapa.Limpa();
    if (sel)
        s.FixaAtivada(true);
}

// ---- eyedropper ----

void TCanvasScrollBox::PescaCor()
{
    if (!motor_)
        return;
    TGerenciaBitmaps& b = motor_->EdBmp;
    uint32_t c = 0;
    if (HasSelection() && motor_->EdSelecao.Dentro(PontoFinal.X, PontoFinal.Y))
        c = b.CorDoPixel(tbSelecao, PontoFinal.X - RetanguloSelecao().Left, PontoFinal.Y - RetanguloSelecao().Top);
    else
        c = b.CorDoPixel(tbDesenho, PontoFinal.X, PontoFinal.Y);
    const uint8_t r = uint8_t(c >> 16), g = uint8_t(c >> 8), bl = uint8_t(c), a = uint8_t(c >> 24);
    if (rodape_)
        rodape_->RGBA(r, g, bl, uint8_t(100 - RoundHalfEven(a / 255.0 * 100)));
    if (!Estado.PescandoCor)
        return;
    const uint32_t cor = RGBA(r, g, bl, 0), cinza = RGBA(a, a, a, 0);
    if (pescaDireito_) {
        if (canais_.EditarRGB)
            b.FixaCorFundo(cor);
        if (canais_.EditarAlfa)
            b.FixaCorFundoA(cinza);
    } else {
        if (canais_.EditarRGB)
            b.FixaCorFrente(cor);
        if (canais_.EditarAlfa)
            b.FixaCorFrenteA(cinza);
    }
    if (AoMudarCores)
        AoMudarCores();
}

void TCanvasScrollBox::IniciaPescarCor()
{
    Estado.PescandoCor = true;
    pescaDireito_ = Botoes.BotaoDireito && !Botoes.BotaoEsquerdo;
    PescaCor();
}

void TCanvasScrollBox::DurantePescarCor()
{
    if (Estado.PescandoCor)
        PescaCor();
}

void TCanvasScrollBox::FinalizaPescarCor()
{
    if (!Estado.PescandoCor)
        return;
    PescaCor();
    Estado.PescandoCor = false;
}

// ---- text ----

void TCanvasScrollBox::MapeiaTexto(TRect antes)
{
    // The old and the new place of the text, with room for overhanging glyphs: nothing of
    // an earlier preview stays behind in the composed image or the textures.
    const TRect agora = motor_->EdPenas.RetanguloComMargem();
    TEdMapa& m = motor_->EdMapa;
    m.Limpa();
    m.SetInflar(std::max(antes.Bottom - antes.Top, agora.Bottom - agora.Top) / 2 + 1);
    if (!Vazio(antes))
        m.Mapeia(antes);
    if (!Vazio(agora))
        m.Mapeia(agora);
    ApresentaDesenho(false, true, false);
    m.Limpa();
}

void TCanvasScrollBox::IniciaDigitacaoTexto()
{
    TEdPenas& t = motor_->EdPenas;
    const TRect antes = t.Texto.isEmpty() ? TRect{} : t.RetanguloComMargem();
    // The engine may outlive this area: its caret timer then finds no area to repaint.
    t.OnCursor = [area = QPointer<TCanvasScrollBox>(this)] {
        if (area)
            area->MarcaSobreposicao();
    };
    t.AjustaFonte(motor_->EdFerra.Texto);
    t.AjustaInicioTexto(PontoInicial);
    t.AjustaPosicaoCursor(t.IndiceCursor, vista_);
    t.AjustaCursorAtivo(true);
    RetiraSelecoes(true, true, false, true);
    t.Digitando = true;
    if (texto_.Edit)
        texto_.Edit->setFocus();
    MapeiaTexto(antes);
    t.MostraCursorJa();
    if (MudaEstadoMenu)
        MudaEstadoMenu(false);
}

void TCanvasScrollBox::FinalizaDigitacaoTexto()
{
    Protegido([&] {
        if (!motor_ || !motor_->EdPenas.Digitando)
            return;
        TEdPenas& t = motor_->EdPenas;
        TGerenciaBitmaps& b = motor_->EdBmp;
        TEdSelecao& s = motor_->EdSelecao;
        t.AjustaCursorAtivo(false);
        setFocus();
        const TRect antes = t.RetanguloComMargem();
        // Ended once: the tool change below may be heard as a request to end the typing.
        t.Digitando = false;
        TPoint canto{};
        int32_t deslocamento = 0;
        if (const Region regiao = t.CriaRegiaoTexto(canto, deslocamento)) {
            // The text becomes floating pixels over the drawing's pixels behind it.
            t.EscreveFinal(b.BmpDesenho, b.BmpFlutuante, deslocamento, canto, RetornaRGB(b.CorFrente));
            t.EscreveFinal(b.BmpDesenhoAlfa, b.BmpFlutuanteAlfa, deslocamento, canto, RetornaValorR(b.CorFrenteA));
            s.AssinalaRegiao(regiao->translated(-deslocamento, 0));
            s.RecriaRegioes();
            selecao_.Toma();
            // A stretch source that cannot be had now is taken at the first stretch.
            (void)CopiaSelecaoParaEsticar();
            if (!TornarFlutuante)
                PintaRegiaoSelecao();
            motor_->EdFerra.FixaTipo(tfSelec);
            motor_->EdFerra.FixaSubTipoSelec(1);
            runner_.KeepUndoStep(*motor_);
            MudaCursorEventoMouse();
        }
        // The preview goes: composed and written back as the drawing and the selection show it.
        t.AjustaTexto(QString(), 0, vista_);
        if (texto_.Edit) {
            const QSignalBlocker bloqueio(texto_.Edit);
            texto_.Edit->clear();
        }
        MapeiaTexto(antes);
        t.OnCursor = nullptr;
        if (MudaEstadoMenu)
            MudaEstadoMenu(true);
    });
}

void TCanvasScrollBox::TextoChange()
{
    Protegido([&] {
        if (!motor_ || !texto_.Edit)
            return;
        TEdPenas& t = motor_->EdPenas;
        const TRect antes = t.RetanguloComMargem();
        t.AjustaTexto(texto_.Edit->text(), texto_.Edit->cursorPosition(), vista_);
        texto_.Edit->deselect();
        if (t.Digitando) {
            MapeiaTexto(antes);
            t.MostraCursorJa();
        }
    });
}

void TCanvasScrollBox::AtualizaTexto()
{
    Protegido([&] {
        if (!motor_ || !motor_->EdPenas.Digitando)
            return;
        TEdPenas& t = motor_->EdPenas;
        const TRect antes = t.RetanguloComMargem();
        t.AjustaFonte(motor_->EdFerra.Texto);
        t.AjustaPosicaoCursor(t.IndiceCursor, vista_);
        MapeiaTexto(antes);
    });
}

void TCanvasScrollBox::LigaTextoEdit(QLineEdit* edit)
{
    if (texto_.Edit) {
        QObject::disconnect(texto_.Edit, nullptr, this, nullptr);
        delete texto_.Filtro;
        texto_.Filtro = nullptr;
    }
    texto_.Edit = edit;
    if (!edit)
        return;
    edit->setMaxLength(TEdPenas::kMaxTexto);
    connect(edit, &QLineEdit::textChanged, this, [this] { TextoChange(); });
    connect(edit, &QLineEdit::cursorPositionChanged, this, [this](int, int pos) {
        if (!motor_ || !motor_->EdPenas.Digitando)
            return;
        Protegido([&] {
            motor_->EdPenas.AjustaPosicaoCursor(pos, vista_);
            motor_->EdPenas.MostraCursorJa();
            MarcaSobreposicao();
        });
    });
    connect(edit, &QObject::destroyed, this, [this] {
        texto_.Edit = nullptr;
        texto_.Filtro = nullptr;
    });
    texto_.Filtro = new FiltroTeclasTexto(edit, [this] {
        if ((motor_ ? motor_->EdFerra.Tipo : tfNulo) != tfText)
            return;
        setFocus();
        AjustaBarrasFerramentas();
        FinalizaDigitacaoTexto();
    });
    edit->installEventFilter(texto_.Filtro);
}

