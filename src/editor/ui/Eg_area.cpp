#include "editor/ui/Eg_area.h"

#include "editor/ui/Eg_rodape.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>

#include <algorithm>

namespace {

// The display's fill: the Windows colour 0x00FFFF (red and green: yellow) as a pixel value.
const uint32_t kFundoTela = RetornaRGB(0x00FFFF);

Qt::CursorShape FormaCursor(int32_t n)
{
    switch (n) {
    case 4: case 5: case 6: case 7: case 15: return Qt::ArrowCursor;
    case 8: return Qt::PointingHandCursor;
    case 10: return Qt::OpenHandCursor;
    case 11: return Qt::SizeFDiagCursor;
    case 12: return Qt::SizeVerCursor;
    case 13: return Qt::SizeBDiagCursor;
    case 14: return Qt::SizeHorCursor;
    case 21: return Qt::ClosedHandCursor;
    case 22: return Qt::IBeamCursor;
    case 100: return Qt::BlankCursor;
    default: return Qt::CrossCursor;
    }
}

int32_t CursorDaFerramenta(TFerramenta f)
{
    switch (f) {
    case tfSelec: case tfSelecPoly: case tfSelecVarinha: return 4;
    case tfZoom: return 20;
    case tfPencil: return 2;
    case tfSpray: return 9;
    case tfFill: return 8;
    case tfEyed: return 3;
    case tfText: return 22;
    default: return 1;
    }
}

// A pencil dot of width w at (x, y) in the plane's pen colour and mode.
template <typename T>
void Ponto(RasterPlane<T>& p, int32_t x, int32_t y, int32_t w)
{
    if (w == 1) {
        DrawPixel(p, x, y);
    } else if (w == 2 || w == 3) {
        const int32_t hi = w == 2 ? 0 : 1;
        for (int32_t j = y - 1; j <= y + hi; ++j)
            for (int32_t i = x - 1; i <= x + hi; ++i)
                DrawPixel(p, i, j);
    } else if (w >= 4 && w <= 32) {
        const int32_t d = w / 2, odd = w % 2;
        p.SaveState();
        p.State.PenWidth = 1;
        p.State.Brush = BrushStyle::Solid;
        p.State.BrushColour = p.State.PenColour;
        DrawEllipse(p, {x - d, y - d, x + d + odd, y + d + odd});
        p.RestoreState();
    }
}

template <typename T>
void Traco(RasterPlane<T>& p, TPoint a, TPoint b, int32_t w)
{
    if (a == b) {
        Ponto(p, b.X, b.Y, w);
        return;
    }
    if (w < 1 || w > 32)
        return;
    p.SaveState();
    p.State.PenWidth = w;
    DrawLine(p, a.X, a.Y, b.X, b.Y);
    p.RestoreState();
}

}  // namespace

TCanvasScrollBox::TCanvasScrollBox(QWidget* parent) : QAbstractScrollArea(parent)
{
    setObjectName("EdArea");
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(true);
    tela_.Create(10, 10);
    FixaCor(kSysColorBtnFace);
}

TCanvasScrollBox::~TCanvasScrollBox() = default;

void TCanvasScrollBox::FixaMotor(EditorEngine* motor, TEdRodape* rodape)
{
    motor_ = motor;
    rodape_ = rodape;
    if (!motor_) {
        Apresentar = false;
        passoInicia_ = passoDurante_ = passoFinaliza_ = nullptr;
        Ocupado = DesenhandoLapis = false;
    }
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
    if (v == editarRGB_)
        return;
    editarRGB_ = v;
    if (rodape_)
        rodape_->SetMostrarRGB(v);
    ApresentaDesenho(false, false, false);
}

void TCanvasScrollBox::SetEditarAlfa(bool v)
{
    if (v == editarAlfa_)
        return;
    editarAlfa_ = v;
    if (rodape_)
        rodape_->SetMostrarAlfa(v);
    ApresentaDesenho(false, false, false);
}

void TCanvasScrollBox::SetMostrarRGB(bool v)
{
    if (v == mostrarRGB_)
        return;
    mostrarRGB_ = v;
    ApresentaDesenho(false, false, false);
}

// ---- layout ----

void TCanvasScrollBox::SincronizaTamanho()
{
    const QSize c = viewport()->size();
    vista_.LarguraCliente = c.width();
    vista_.AlturaCliente = c.height();
    if (motor_) {
        vista_.LarguraDesenho = motor_->EdBmp.BmpDesenho.Width();
        vista_.AlturaDesenho = motor_->EdBmp.BmpDesenho.Height();
    }
}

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
    SincronizaTamanho();
    if (horizontal)
        vista_.PosicaoBarras.X = horizontalScrollBar()->value();
    if (vertical)
        vista_.PosicaoBarras.Y = verticalScrollBar()->value();
    vista_.AjustaPosicaoDesenho(horizontal, vertical);
}

void TCanvasScrollBox::AjustaPosicaoImagem()
{
    SincronizaTamanho();
    vista_.AjustaPosicaoImagem();
}

void TCanvasScrollBox::ApresentaDesenho(bool recalcula, bool transfere, bool /*recriaRegioes*/)
{
    if (recalcula) {
        SincronizaTamanho();
        vista_.Recalcula();
        AjustaBarras();
    }
    // The selection's display copies are rebuilt by the selection itself once it has them.
    if (motor_)
        motor_->EdMapa.GeraRetangulos();
    MoveDesenhoParaImagem();
    if (transfere && motor_ && motor_->EdBmp.TransfereImagem)
        motor_->EdBmp.TransfereImagem();
}

void TCanvasScrollBox::AreaPaint()
{
    if (!Apresentar || !motor_)
        return;
    SincronizaTamanho();
    vista_.Reajusta();
    AjustaBarras();
    MoveDesenhoParaImagem();
}

void TCanvasScrollBox::AreaResize() { AreaPaint(); }

void TCanvasScrollBox::AtualizaImagens()
{
    if (!motor_)
        return;
    motor_->EdMapa.Limpa();
    motor_->EdMapa.Mapeia(TRect{0, 0, motor_->EdBmp.BmpDesenho.Width(), motor_->EdBmp.BmpDesenho.Height()});
    ApresentaDesenho(false, true, false);
    motor_->EdMapa.Limpa();
}

// ---- display ----

void TCanvasScrollBox::ComposeFloating()
{
    if (!HasSelection() || !motor_->RegiaoSelecao)
        return;
    TGerenciaBitmaps& b = motor_->EdBmp;
    const int32_t ox = RetanguloSelecao.Left, oy = RetanguloSelecao.Top;
    for (const QRect& r : *motor_->RegiaoSelecao) {
        const RasterRect fonte{r.left() - ox, r.top() - oy, r.right() + 1 - ox, r.bottom() + 1 - oy};
        if (editarRGB_)
            CopyRect(b.BmpFlutuante, fonte, b.BmpImagem, r.left(), r.top());
        if (editarAlfa_)
            CopyRect(b.BmpFlutuanteAlfa, fonte, b.BmpImagemAlfa, r.left(), r.top());
    }
}

void TCanvasScrollBox::MoveDesenhoParaImagem()
{
    if (!Apresentar || !motor_)
        return;
    motor_->ComposeMapped();
    ComposeFloating();
    Display();
    viewport()->update();
}

void TCanvasScrollBox::Display()
{
    const TGerenciaBitmaps& b = motor_->EdBmp;
    const TPoint img = vista_.TamanhoImagem;
    tela_.Create(std::max(img.X, 0), std::max(img.Y, 0));
    tela_.Fill(kFundoTela);
    // The visible part of the shown composite, cut at the drawing's edges, as colour pixels
    // (the alpha channel as grey, white opaque).
    const TRect a = vista_.AreaFonte();
    const int32_t fw = a.Right - a.Left, fh = a.Bottom - a.Top;
    fonte_.Create(fw, fh);
    for (int32_t y = 0; y < fh; ++y) {
        uint32_t* d = fonte_.Row(y);
        if (mostrarRGB_) {
            std::copy_n(b.BmpImagem.Row(a.Top + y) + a.Left, fw, d);
        } else {
            const uint8_t* s = b.BmpImagemAlfa.Row(a.Top + y) + a.Left;
            for (int32_t x = 0; x < fw; ++x)
                d[x] = uint32_t(s[x]) * 0x010101u;
        }
    }
    const int32_t passo = vista_.FatorZoom;
    if (passo == 1) {
        CopyRect(fonte_, {0, 0, fw, fh}, tela_, 0, 0);
    } else if (passo >= 2) {
        trabalho_.Create(img.X, img.Y);
        StretchNearest(fonte_, {0, 0, fw, fh}, trabalho_, {0, 0, passo * fw, passo * fh});
        if (ViewLayout::MostraGrade(passo, MostrarGrade)) {
            trabalho_.State = {};
            trabalho_.State.PenColour = 0;
            for (int32_t i = 0; i <= vista_.AreaComZoom.X + 1; ++i)
                for (int32_t y = 0; y < img.Y; ++y)
                    DrawPixel(trabalho_, i * passo, y);
            for (int32_t j = 0; j <= vista_.AreaComZoom.Y + 1; ++j)
                for (int32_t x = 0; x < img.X; ++x)
                    DrawPixel(trabalho_, x, j * passo);
        }
        CopyRect(trabalho_, {0, 0, img.X, img.Y}, tela_, 0, 0);
    } else {
        const bool inteira = fw == vista_.AreaComZoom.X && fh == vista_.AreaComZoom.Y;
        const int32_t dw = inteira ? img.X : std::min(img.X, RoundHalfEven(double(fw) * double(vista_.Escala)));
        const int32_t dh = inteira ? img.Y : std::min(img.Y, RoundHalfEven(double(fh) * double(vista_.Escala)));
        StretchNearest(fonte_, {0, 0, fw, fh}, tela_, {0, 0, dw, dh});
    }
    imagem_ = QImage(tela_.Width(), tela_.Height(), QImage::Format_RGB32);
    for (int32_t y = 0; y < tela_.Height(); ++y) {
        const uint32_t* s = tela_.Row(y);
        auto* d = reinterpret_cast<uint32_t*>(imagem_.scanLine(y));
        for (int32_t x = 0; x < tela_.Width(); ++x)
            d[x] = s[x] | 0xFF000000u;
    }
}

void TCanvasScrollBox::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    if (Apresentar && motor_ && !imagem_.isNull())
        p.drawImage(vista_.PosicaoImagem.X, vista_.PosicaoImagem.Y, imagem_);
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

// ---- selection ----

void TCanvasScrollBox::AssinalaSelecao(const std::optional<QRegion>& regiao)
{
    if (!motor_)
        return;
    motor_->RegiaoSelecao = regiao;
    if (regiao && !regiao->isEmpty()) {
        const QRect r = regiao->boundingRect();
        QuantidadeSelecao = int32_t(regiao->rectCount());
        RetanguloSelecao = {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    } else {
        QuantidadeSelecao = 0;
        RetanguloSelecao = {};
    }
}

void TCanvasScrollBox::IniciaVariaveis()
{
    QuantidadeSelecao = 0;
    RetanguloSelecao = {};
    PontoInicialSelecao = PontoFinalSelecao = {};
}

void TCanvasScrollBox::CalculaCoordenadasSelecao()
{
    PontoInicialSelecao = {PontoInicial.X - RetanguloSelecao.Left, PontoInicial.Y - RetanguloSelecao.Top};
    PontoFinalSelecao = {PontoFinal.X - RetanguloSelecao.Left, PontoFinal.Y - RetanguloSelecao.Top};
}

void TCanvasScrollBox::RetiraSelecoes(bool commit, bool undo, bool writeBack, bool empty)
{
    if (QuantidadeSelecao == 0 || !motor_)
        return;
    TGerenciaBitmaps& b = motor_->EdBmp;
    if (commit) {
        if (editarRGB_)
            TGerenciaBitmaps::CopiaBitmap(b.BmpImagem, b.BmpDesenho);
        if (editarAlfa_)
            TGerenciaBitmaps::CopiaBitmap(b.BmpImagemAlfa, b.BmpDesenhoAlfa);
    }
    motor_->RegiaoSelecao.reset();
    if (empty) {
        b.BmpFlutuante.Create(0, 0);
        b.BmpFlutuanteAlfa.Create(0, 0);
        b.BmpEsticar.Create(0, 0);
        b.BmpEsticarAlfa.Create(0, 0);
    }
    QuantidadeSelecao = 0;
    RetanguloSelecao = {};
    if (undo)
        motor_->EdUndo.AdicionaImagens();
    MudaCursorEventoMouse();
    ApresentaDesenho(false, writeBack, false);
}

// ---- mouse ----

void TCanvasScrollBox::VerificaBotoesShift(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    BotaoEsquerdo = buttons.testFlag(Qt::LeftButton);
    BotaoDireito = buttons.testFlag(Qt::RightButton);
    TeclaShift = mods.testFlag(Qt::ShiftModifier);
}

void TCanvasScrollBox::MudaCursorEventoMouse()
{
    const int32_t antes = cursor_;
    cursor_ = CursorDaFerramenta(Ferramenta);
    // Painting tools whose figures are not drawn yet install no steps.
    if (Ferramenta == tfPencil) {
        passoInicia_ = &TCanvasScrollBox::IniciaDesenharLapis;
        passoDurante_ = &TCanvasScrollBox::DuranteDesenharLapis;
        passoFinaliza_ = &TCanvasScrollBox::FinalizaDesenharLapis;
    } else {
        passoInicia_ = passoDurante_ = passoFinaliza_ = nullptr;
    }
    if (cursor_ != antes)
        viewport()->setCursor(FormaCursor(cursor_));
}

void TCanvasScrollBox::AreaMouseDown(Qt::MouseButton, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods,
                                     int32_t X, int32_t Y, bool duplo)
{
    VerificaBotoesShift(buttons, mods);
    CliqueDuplo = duplo;
    if (Ocupado || !motor_)
        return;
    Ocupado = true;
    CalculaMostraPosicaoCursor(X, Y);
    if (BotaoEsquerdo || BotaoDireito) {
        PontoInicial = PontoFinal = PosicaoCursor;
        if (HasSelection())
            CalculaCoordenadasSelecao();
        if (passoInicia_)
            (this->*passoInicia_)();
    }
}

void TCanvasScrollBox::AreaMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods, int32_t X, int32_t Y)
{
    VerificaBotoesShift(buttons, mods);
    if (!motor_)
        return;
    CalculaMostraPosicaoCursor(X, Y);
    if (!Ocupado) {
        MudaCursorEventoMouse();
        return;
    }
    if (!(BotaoEsquerdo || BotaoDireito))
        return;
    if (DesenhandoLapis) {
        PontoInicial = PontoFinal;
        PontoFinal = PosicaoCursor;
        if (HasSelection())
            CalculaCoordenadasSelecao();
        if (passoDurante_)
            (this->*passoDurante_)();
    }
}

void TCanvasScrollBox::AreaMouseUp(Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods,
                                   int32_t, int32_t)
{
    VerificaBotoesShift(buttons, mods);
    UltimoBotao = button;
    if (BotaoEsquerdo || BotaoDireito || !Ocupado)
        return;
    Ocupado = false;
    if (passoFinaliza_ && motor_)
        (this->*passoFinaliza_)();
}

bool TCanvasScrollBox::NaImagem(const QMouseEvent* e, int32_t& X, int32_t& Y) const
{
    const QPoint p = e->position().toPoint();
    X = p.x() - vista_.PosicaoImagem.X;
    Y = p.y() - vista_.PosicaoImagem.Y;
    return Apresentar && X >= 0 && Y >= 0 && X < tela_.Width() && Y < tela_.Height();
}

void TCanvasScrollBox::mousePressEvent(QMouseEvent* e)
{
    int32_t X = 0, Y = 0;
    if (NaImagem(e, X, Y))
        AreaMouseDown(e->button(), e->buttons(), e->modifiers(), X, Y, false);
}

void TCanvasScrollBox::mouseDoubleClickEvent(QMouseEvent* e)
{
    // A double click arrives in place of the second press.
    int32_t X = 0, Y = 0;
    if (NaImagem(e, X, Y))
        AreaMouseDown(e->button(), e->buttons(), e->modifiers(), X, Y, true);
}

void TCanvasScrollBox::mouseMoveEvent(QMouseEvent* e)
{
    // Outside the image only a press being handled follows the mouse.
    int32_t X = 0, Y = 0;
    if (NaImagem(e, X, Y) || (Apresentar && Ocupado))
        AreaMouseMove(e->buttons(), e->modifiers(), X, Y);
}

void TCanvasScrollBox::mouseReleaseEvent(QMouseEvent* e)
{
    int32_t X = 0, Y = 0;
    NaImagem(e, X, Y);
    AreaMouseUp(e->button(), e->buttons(), e->modifiers(), X, Y);
}

void TCanvasScrollBox::keyPressEvent(QKeyEvent* e)
{
    // The arrow keys move a selection, they do not scroll; the editor window's Ctrl keys are
    // its menu items' shortcuts, which act through the items, once.
    e->ignore();
}

// ---- the pencil ----

void TCanvasScrollBox::DesenhaLapis()
{
    TGerenciaBitmaps& b = motor_->EdBmp;
    const bool sel = HasSelection();
    const TPoint p = sel ? PontoInicialSelecao : PontoInicial;
    const TPoint q = sel ? PontoFinalSelecao : PontoFinal;
    if (editarRGB_)
        Traco(sel ? b.BmpFlutuante : b.BmpDesenho, p, q, Largura);
    if (editarAlfa_)
        Traco(sel ? b.BmpFlutuanteAlfa : b.BmpDesenhoAlfa, p, q, Largura);
}

void TCanvasScrollBox::IniciaDesenharLapis()
{
    motor_->EdBmp.FixaTrocarCores(BotaoDireito);
    DesenhaLapis();
    motor_->EdMapa.Limpa();
    motor_->EdMapa.SetInflar(Largura / 2 + 3);
    motor_->EdMapa.Mapeia(PontoInicial, PontoFinal);
    ApresentaDesenho(false, true, false);
    DesenhandoLapis = true;
}

void TCanvasScrollBox::DuranteDesenharLapis()
{
    motor_->EdBmp.FixaTrocarCores(BotaoDireito);
    DesenhaLapis();
    motor_->EdMapa.Limpa();
    motor_->EdMapa.Mapeia(TRect{PontoInicial.X, PontoInicial.Y, PontoFinal.X, PontoFinal.Y});
    PontoInicial = PontoFinal;
    PontoInicialSelecao = PontoFinalSelecao;
    ApresentaDesenho(false, true, false);
}

void TCanvasScrollBox::FinalizaDesenharLapis()
{
    motor_->EdBmp.FixaTrocarCores(BotaoDireito);
    DesenhandoLapis = false;
    motor_->EdMapa.Limpa();
    motor_->EdMapa.Mapeia(PontoInicial, PontoFinal);
    motor_->EdUndo.AdicionaImagens();
    ApresentaDesenho(false, true, false);
    motor_->EdMapa.Limpa();
}
