#include "editor/ui/Eg_area.h"

#include "controls/Messages.h"
#include "editor/ui/Eg_cursores.h"
#include "editor/ui/Eg_rodape.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>

#include <algorithm>

namespace {

// The display's fill: the Windows colour 0x00FFFF (red and green: yellow) as a pixel value.
const uint32_t kFundoTela = RetornaRGB(0x00FFFF);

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
    LigaRunner();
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
        motor_->EdImagem.OnMensagem = nullptr;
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
    // A turn that cannot be made says so.
    motor_->EdImagem.OnMensagem = [](const std::string& texto) { MessageDlg(texto, MsgIcon::Error, mbOK); };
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
    if (recria || mudou || planos_.SobreDesenhada || TemSobreposicao())
        MarcaSobreposicao();
}

void TCanvasScrollBox::ApresentaDesenho(bool recalcula, bool transfere, bool recriaRegioes)
{
    if (recalcula) {
        SincronizaTamanho();
        vista_.Recalcula();
        AjustaBarras();
    }
    SincronizaSelecao(recriaRegioes);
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
    SincronizaSelecao(false);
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
    TGerenciaBitmaps& b = motor_->EdBmp;
    CopiaFlutuantePara(b.BmpImagem, b.BmpImagemAlfa);
}

void TCanvasScrollBox::CopiaFlutuantePara(Plane32& cor, Plane8& alfa) { selecao_.CopiaFlutuantePara(cor, alfa, Canais()); }

void TCanvasScrollBox::AssentaPinturaFlutuante() { selecao_.AssentaPintura(Canais(), TornarFlutuante); }

void TCanvasScrollBox::MoveDesenhoParaImagem()
{
    if (!Apresentar || !motor_)
        return;
    motor_->ComposeMapped();
    ComposeFloating();
    ComposeTexto();
    Display();
}

void TCanvasScrollBox::Display()
{
    const TGerenciaBitmaps& b = motor_->EdBmp;
    const TPoint img = vista_.TamanhoImagem;
    const int32_t passo = vista_.FatorZoom;
    const TRect a = vista_.AreaFonte();
    const TEdSelecao& sel = motor_->EdSelecao;
    const bool cor = MostraCor();
    const ChaveTela chave{img, a, passo, cor, passo >= 2 && ViewLayout::MostraGrade(passo, MostrarGrade),
                          sel.RetornaRegiao() && sel.TipoIcone != tiNulo && sel.MIcones};
    // The view is as it was and the image holds no grid or handles: only the mapped pixels
    // of the composite changed, so only their part of the image is built again.
    if (planos_.Chave == chave && !chave.grade && !chave.icones && motor_->EdMapa.TemRegiao()) {
        for (const QRect& r : motor_->EdMapa.Regiao())
            MarcaSobreposicaoParte(DisplayParte(r));
        return;
    }
    // The visible part of the shown composite, cut at the drawing's edges, as colour pixels
    // (the alpha channel as grey, white opaque, through a copy of its own). A display image
    // of the same size is used again.
    const int32_t fw = a.Right - a.Left, fh = a.Bottom - a.Top;
    const TPoint lado{std::max(img.X, 0), std::max(img.Y, 0)};
    const bool telaFeita = planos_.Tela.Width() == lado.X && planos_.Tela.Height() == lado.Y;
    const bool fonteFeita = cor || (planos_.Fonte.Width() == fw && planos_.Fonte.Height() == fh);
    if ((!telaFeita && !planos_.Tela.Create(lado.X, lado.Y)) || (!fonteFeita && !planos_.Fonte.Create(fw, fh))) {
        // Without memory for the display images the view shows nothing; the next display
        // tries again.
        planos_.Chave.reset();
        planos_.Tela.Clear();
        planos_.Fonte.Clear();
        MarcaSobreposicao();
        return;
    }
    if (cor)
        planos_.Fonte.Clear();
    planos_.Chave = chave;
    // Zoomed in, the display image is black beyond the stretched pixels.
    planos_.Tela.Fill(passo >= 2 ? 0 : kFundoTela);
    const Plane32* fonte = &b.BmpImagem;
    RasterRect caixa{a.Left, a.Top, a.Right, a.Bottom};
    if (!cor) {
        for (int32_t y = 0; y < fh; ++y) {
            uint32_t* d = planos_.Fonte.Row(y);
            const uint8_t* s = b.BmpImagemAlfa.Row(a.Top + y) + a.Left;
            for (int32_t x = 0; x < fw; ++x)
                d[x] = uint32_t(s[x]) * 0x010101u;
        }
        fonte = &planos_.Fonte;
        caixa = {0, 0, fw, fh};
    }
    if (passo == 1) {
        CopyRect(*fonte, caixa, planos_.Tela, 0, 0);
    } else if (passo >= 2) {
        StretchNearest(*fonte, caixa, planos_.Tela, {0, 0, passo * fw, passo * fh});
        if (ViewLayout::MostraGrade(passo, MostrarGrade)) {
            planos_.Tela.SaveState();
            planos_.Tela.State = {};
            planos_.Tela.State.PenColour = 0;
            for (int32_t i = 0; i <= vista_.AreaComZoom.X + 1; ++i)
                DrawLine(planos_.Tela, i * passo, 0, i * passo, img.Y);
            for (int32_t j = 0; j <= vista_.AreaComZoom.Y + 1; ++j)
                DrawLine(planos_.Tela, 0, j * passo, img.X, j * passo);
            planos_.Tela.RestoreState();
        }
    } else {
        const TPoint d = Reduzida(a);
        StretchNearest(*fonte, caixa, planos_.Tela, {0, 0, d.X, d.Y});
    }
    // The handles belong to the display image; the outline only to what is put on screen.
    motor_->EdSelecao.MostraIcones(planos_.Tela);
    MarcaSobreposicao();
}

TPoint TCanvasScrollBox::Reduzida(const TRect& a) const
{
    const TPoint img = vista_.TamanhoImagem;
    const int32_t fw = a.Right - a.Left, fh = a.Bottom - a.Top;
    const bool inteira = fw == vista_.AreaComZoom.X && fh == vista_.AreaComZoom.Y;
    return {inteira ? img.X : std::min(img.X, RoundHalfEven(double(fw) * double(vista_.Escala))),
            inteira ? img.Y : std::min(img.Y, RoundHalfEven(double(fh) * double(vista_.Escala)))};
}

namespace {

// Zoomed out, image column i shows source column (2i + 1) x n div 2m of the n source
// columns stretched to m: the first column that shows source column c or one after it.
int32_t PrimeiraQueMostra(int64_t c, int64_t n, int64_t m)
{
    if (c <= 0)
        return 0;
    const int64_t k = (2 * m * c + n - 1) / n;  // (2i + 1) n >= 2 m c
    return int32_t(std::min<int64_t>(k / 2, m));
}

}  // namespace

QRect TCanvasScrollBox::DisplayParte(QRect mapeado)
{
    // The same pixels as the whole build: zoomed in, image pixel (x, y) shows composite
    // pixel (left + x div step, top + y div step) of the visible part; zoomed out, the
    // stretch's sample of it.
    const TGerenciaBitmaps& b = motor_->EdBmp;
    const TRect a = vista_.AreaFonte();
    const int32_t passo = vista_.FatorZoom;
    const bool cor = MostraCor();
    const int32_t l = std::max(mapeado.left(), a.Left), t = std::max(mapeado.top(), a.Top);
    const int32_t r = std::min(mapeado.right() + 1, a.Right), bo = std::min(mapeado.bottom() + 1, a.Bottom);
    if (r <= l || bo <= t)
        return {};
    if (passo < 1) {
        const int64_t fw = a.Right - a.Left, fh = a.Bottom - a.Top;
        const TPoint d = Reduzida(a);
        const int32_t x0 = PrimeiraQueMostra(l - a.Left, fw, d.X), x1 = PrimeiraQueMostra(r - a.Left, fw, d.X);
        const int32_t y0 = PrimeiraQueMostra(t - a.Top, fh, d.Y), y1 = PrimeiraQueMostra(bo - a.Top, fh, d.Y);
        if (x1 <= x0 || y1 <= y0 || x1 > planos_.Tela.Width() || y1 > planos_.Tela.Height())
            return {};
        std::vector<int32_t> colunas(size_t(x1 - x0));
        for (int32_t x = x0; x < x1; ++x)
            colunas[size_t(x - x0)] = a.Left + int32_t(((2 * int64_t(x) + 1) * fw) / (2 * int64_t(d.X)));
        for (int32_t y = y0; y < y1; ++y) {
            const int32_t sy = a.Top + int32_t(((2 * int64_t(y) + 1) * fh) / (2 * int64_t(d.Y)));
            uint32_t* dst = planos_.Tela.Row(y) + x0;
            if (cor) {
                const uint32_t* s = b.BmpImagem.Row(sy);
                for (size_t k = 0; k < colunas.size(); ++k)
                    dst[k] = s[colunas[k]];
            } else {
                const uint8_t* s = b.BmpImagemAlfa.Row(sy);
                for (size_t k = 0; k < colunas.size(); ++k)
                    dst[k] = uint32_t(s[colunas[k]]) * 0x010101u;
            }
        }
        return QRect(x0, y0, x1 - x0, y1 - y0);
    }
    const int32_t x0 = (l - a.Left) * passo, y0 = (t - a.Top) * passo;
    const int32_t x1 = std::min((r - a.Left) * passo, planos_.Tela.Width());
    const int32_t y1 = std::min((bo - a.Top) * passo, planos_.Tela.Height());
    if (x1 <= x0 || y1 <= y0)
        return {};
    for (int32_t y = y0; y < y1; ++y) {
        const int32_t sy = a.Top + y / passo;
        uint32_t* d = planos_.Tela.Row(y);
        if (cor) {
            const uint32_t* s = b.BmpImagem.Row(sy) + a.Left;
            for (int32_t x = x0; x < x1; ++x)
                d[x] = s[x / passo];
        } else {
            const uint8_t* s = b.BmpImagemAlfa.Row(sy) + a.Left;
            for (int32_t x = x0; x < x1; ++x)
                d[x] = uint32_t(s[x / passo]) * 0x010101u;
        }
    }
    return QRect(x0, y0, x1 - x0, y1 - y0);
}

void TCanvasScrollBox::MarcaSobreposicao()
{
    planos_.SobreSuja = true;
    planos_.SobreParte = QRegion();
    viewport()->update();
}

void TCanvasScrollBox::MarcaSobreposicaoParte(QRect parte)
{
    if (parte.isEmpty())
        return;
    if (!planos_.SobreSuja)
        planos_.SobreParte += parte;
    viewport()->update(parte.translated(vista_.PosicaoImagem.X, vista_.PosicaoImagem.Y));
}

bool TCanvasScrollBox::TemSobreposicao() const
{
    if (motor_) {
        const TEdSelecao& s = motor_->EdSelecao;
        for (const Region* r : {&s.RegiaoFormatada, &s.RegiaoTempFormatada, &s.RegiaoZoomFormatada,
                                &s.RegiaoVarinhaFormatada})
            if (*r && !(*r)->isEmpty())
                return true;
        if (s.LinhasVisiveis || (motor_->EdPenas.Digitando && motor_->EdPenas.CursorVisivel))
            return true;
    }
    return false;
}

namespace {

// The display's pixels as the screen takes them (the fourth byte opaque).
void ParaTela(const Plane32& de, QImage& para, QRect r)
{
    for (int32_t y = r.top(); y <= r.bottom(); ++y) {
        const uint32_t* s = de.Row(y);
        auto* d = reinterpret_cast<uint32_t*>(para.scanLine(y));
        for (int32_t x = r.left(); x <= r.right(); ++x)
            d[x] = s[x] | 0xFF000000u;
    }
}

}  // namespace

const Plane32& TCanvasScrollBox::Sobreposicao()
{
    TPlanosTela& p = planos_;
    const QRect tudo(0, 0, p.Tela.Width(), p.Tela.Height());
    if (!p.SobreSuja) {
        if (p.SobreParte.isEmpty())
            return p.Sobre;
        // Only parts changed and nothing is drawn over them: those parts alone.
        if (p.Sobre.Width() == p.Tela.Width() && p.Sobre.Height() == p.Tela.Height() && p.Imagem.size() == tudo.size() &&
            !p.SobreDesenhada && !TemSobreposicao()) {
            for (const QRect& r : p.SobreParte & tudo) {
                CopyRect(p.Tela, {r.left(), r.top(), r.right() + 1, r.bottom() + 1}, p.Sobre, r.left(), r.top());
                ParaTela(p.Sobre, p.Imagem, r);
            }
            p.SobreParte = QRegion();
            return p.Sobre;
        }
    }
    p.SobreSuja = false;
    p.SobreParte = QRegion();
    p.Sobre = p.Tela;
    p.SobreDesenhada = TemSobreposicao();
    if (motor_)
        motor_->EdSelecao.PintaSobreposicao(p.Sobre, vista_.PosicaoImagem);
    PintaCaret(p.Sobre);
    if (p.Imagem.width() != p.Sobre.Width() || p.Imagem.height() != p.Sobre.Height())
        p.Imagem = QImage(p.Sobre.Width(), p.Sobre.Height(), QImage::Format_RGB32);
    ParaTela(p.Sobre, p.Imagem, tudo);
    return p.Sobre;
}

void TCanvasScrollBox::paintEvent(QPaintEvent* e)
{
    if (!Apresentar || !motor_)
        return;
    Sobreposicao();
    if (planos_.Imagem.isNull())
        return;
    // Only what the screen asks for is drawn.
    QPainter p(viewport());
    const QPoint em(vista_.PosicaoImagem.X, vista_.PosicaoImagem.Y);
    const QRect imagem(em, planos_.Imagem.size());
    for (const QRect& r : e->region() & imagem)
        p.drawImage(r.topLeft(), planos_.Imagem, r.translated(-em));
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
    FlutuanteMudou();
    // The step brought back the drawing and the floating pixels as they were together.
    selecao_.EsquecePintura();
    TEdSelecao& s = motor_->EdSelecao;
    s.RecriaRegioes();
    TomaSelecao();
    // The selection tool's bars follow; without a selection it is the plain rectangle.
    if (Ferramenta() == tfSelec) {
        if (!HasSelection()) {
            motor_->EdFerra.FixaSubTipoSelec(1);
            s.TipoIcone = tiNulo;
            s.FixaMIcones(false);
        }
        AvisaBarras();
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
        MarcaTudo();
    }
    ApresentaDesenho(false, true, false);
    motor_->EdMapa.Limpa();
}

bool TCanvasScrollBox::AdicionaPasso() { return runner_.GuardaPasso(*motor_); }

void TCanvasScrollBox::RelerSelecao()
{
    TomaSelecao();
    if (!HasSelection()) {
        motor_->EdFerra.FixaSubTipoSelec(1);
        TEdSelecao& s = motor_->EdSelecao;
        s.TipoIcone = tiNulo;
        s.FixaMIcones(false);
    }
    AvisaBarras();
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
    Roda(comandos::Desfaz(), false);
}

void TCanvasScrollBox::Refaz()
{
    if (Ocupado || !motor_)
        return;
    if (motor_->Reduzido()) {
        RelerSelecao();
        return;
    }
    Roda(comandos::Refaz(), false);
}

void TCanvasScrollBox::CopiaParaClipboard()
{
    if (Ocupado || !motor_)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TGerenciaBitmaps& b = motor_->EdBmp;
    // The floating pixels, or the whole drawing (every texture side by side).
    const Plane32& cor = HasSelection() ? b.BmpFlutuante : b.BmpDesenho;
    const Plane8& alfa = HasSelection() ? b.BmpFlutuanteAlfa : b.BmpDesenhoAlfa;
    TEdClipboard& c = *clipboard_;
    c.AbreClipboard();
    c.LimpaClipboard();
    c.EnviaImagemClipboard(fiRGB, cor, alfa);
    // Without an alpha picture (the Load Image window's picture of an opaque file) the
    // colour image goes alone.
    if (TemAlfa())
        c.EnviaImagemClipboard(fiAlfa, cor, alfa);
    c.FechaClipboard();
    QApplication::restoreOverrideCursor();
    ApresentaDesenho(false, true, false);
}

void TCanvasScrollBox::SelecionaTudo()
{
    if (Ocupado || !motor_)
        return;
    Roda(comandos::SelecionaTudo(), false);
}

void TCanvasScrollBox::SelecionaNada()
{
    if (Ocupado || !motor_)
        return;
    Roda(comandos::SelecionaNada(), false);
}

void TCanvasScrollBox::SelecionaInverso()
{
    if (Ocupado || !motor_)
        return;
    Roda(comandos::SelecionaInverso(), false);
}

// ---- mouse ----

void TCanvasScrollBox::VerificaBotoesShift(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods, bool duplo)
{
    Botoes.BotaoEsquerdo = buttons.testFlag(Qt::LeftButton);
    Botoes.BotaoDireito = buttons.testFlag(Qt::RightButton);
    Botoes.TeclaShift = mods.testFlag(Qt::ShiftModifier);
    Botoes.CliqueDuplo = duplo;
}

void TCanvasScrollBox::MostraCursor(int32_t n)
{
    cursor_.Numero = n;
    AtualizaCursorTela();
}

void TCanvasScrollBox::AtualizaCursorTela()
{
    ChaveCursor k;
    k.numero = cursor_.Numero;
    k.escalaTela = viewport()->devicePixelRatioF();
    const TFerramenta f = Ferramenta();
    const char* emblema = motor_ ? EmblemaDoTraco(f, motor_->EdFerra.PegaSubTipo()) : nullptr;
    Plane8 pegada;
    if (emblema) {
        // The pixels one stamp covers, drawn by the tool's own stamp round the pointer's pixel.
        const int32_t w = std::clamp(Largura(), 1, 32);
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
    } else if (cursor_.Numero == 20) {
        // The zoom's right button zooms out.
        k.menos = Botoes.BotaoDireito;
    }
    if (cursor_.Chave && *cursor_.Chave == k)
        return;
    cursor_.Chave = k;
    for (const auto& [chave, feito] : cursor_.Feitos)
        if (chave == k) {
            viewport()->setCursor(feito);
            return;
        }
    const QCursor feito = emblema ? CursorDePegada(pegada, k.origem, k.escala, k.desvio, k.emblema, k.escalaTela)
                                  : CursorEditor(k.numero, k.menos, k.escalaTela);
    // A zoom of up to 16 gives 256 places inside a pixel; more are made again.
    if (cursor_.Feitos.size() >= 256)
        cursor_.Feitos.clear();
    cursor_.Feitos.emplace_back(k, feito);
    viewport()->setCursor(feito);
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
    passos_.Tipo = p;
    const Tres& t = kPassos[size_t(p)];
    passos_.Inicia = t.inicia;
    passos_.Durante = t.durante;
    passos_.Finaliza = t.finaliza;
}

void TCanvasScrollBox::MudaCursorEventoMouse()
{
    const TFerramenta f = Ferramenta();
    const bool comSelecao = HasSelection() && motor_;
    const TSelecao modo = motor_ ? motor_->EdSelecao.TipoSelecao : tsIgual;
    const TDespacho d = AreaDispatch::Despacha(f, SubTipoSelec(), comSelecao, modo, [this] {
        return motor_ ? motor_->EdSelecao.RetornaTipoCursor(PosicaoCursor, PosicaoCursorImagem) : 0;
    });
    if (d.MudaEsticar)
        selecao_.TipoEsticar = d.Esticar;
    InstalaPassos(d.Passos);
    // The new cursor shows at once; a stamp's outline also follows the width, the zoom and
    // the pointer's place in its pixel.
    MostraCursor(d.Cursor);
}

void TCanvasScrollBox::RodaPasso(Passo p)
{
    if (p && motor_)
        (this->*p)();
}

void TCanvasScrollBox::CoordenadasSeSelecao()
{
    if (HasSelection())
        CalculaCoordenadasSelecao();
}

void TCanvasScrollBox::AvisaBarras()
{
    if (AjustaBarrasFerramentas)
        AjustaBarrasFerramentas();
}

void TCanvasScrollBox::AreaMouseDown(Qt::MouseButton, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods,
                                     int32_t X, int32_t Y, bool duplo)
{
    // The viewport keeps the mouse while a button is held (the toolkit's grab), so the right
    // button's drag is followed wherever the pointer goes.
    VerificaBotoesShift(buttons, mods, duplo);
    // A second press while one is handled only updates the flags above.
    if (Ocupado || !motor_)
        return;
    Ocupado = true;
    CalculaMostraPosicaoCursor(X, Y);
    if (cursor_.Numero == 20)
        AtualizaCursorTela();
    if (Botoes.BotaoEsquerdo || Botoes.BotaoDireito) {
        PontoInicial = PontoFinal = PosicaoCursor;
        CoordenadasSeSelecao();
        RodaPasso(passos_.Inicia);
    }
    if (!motor_ || !AreaDispatch::FerramentaDeSelecao(Ferramenta()))
        return;
    if (Ferramenta() == tfSelecPoly && Botoes.CliqueDuplo) {
        // The double click closes the polygon; the next move without a press installs the
        // steps again.
        RodaPasso(passos_.Finaliza);
        InstalaPassos(TPassos::Nenhum);
    }
    if (Botoes.BotaoDireito) {
        // A right click with a selection tool drops the selection.
        RetiraSelecoes(true, true, false, true);
        AvisaBarras();
    } else if (cursor_.Numero == 10) {
        MostraCursor(21);
    }
}

void TCanvasScrollBox::AreaMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods, int32_t X, int32_t Y)
{
    VerificaBotoesShift(buttons, mods, false);
    if (!motor_)
        return;
    CalculaMostraPosicaoCursor(X, Y);
    if (!Ocupado) {
        MudaCursorEventoMouse();
        if (Ferramenta() == tfEyed) {
            PontoFinal = PosicaoCursor;
            CoordenadasSeSelecao();
            PescaCor();
        }
        if (Ferramenta() != tfSelecPoly)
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
            CoordenadasSeSelecao();
            RodaPasso(passos_.Durante);
            break;
        case TOrdemMovimento::Arrasto:
            PontoInicial = PontoFinal;
            fim();
            RodaPasso(passos_.Durante);
            break;
        case TOrdemMovimento::Banda:
            fim();
            CoordenadasSeSelecao();
            RodaPasso(passos_.Durante);
            break;
        case TOrdemMovimento::Figura:
            // The first run takes the previous figure away, the second draws the new one
            // and shows it.
            Apresentar = false;
            RodaPasso(passos_.Durante);
            fim();
            CoordenadasSeSelecao();
            Apresentar = true;
            RodaPasso(passos_.Durante);
            break;
        case TOrdemMovimento::Depois:
            // Stretch and bands: the step sees the pointer of the previous move.
            RodaPasso(passos_.Durante);
            fim();
            CoordenadasSeSelecao();
            break;
        }
    } else if (Ferramenta() == tfSelecPoly && SubTipoSelec() != 2 && SubTipoSelec() != 3) {
        // The rubber band of the polygon in progress follows the pointer.
        fim();
        RodaPasso(passos_.Durante);
    }
}

void TCanvasScrollBox::AreaMouseUp(Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods,
                                   int32_t, int32_t)
{
    // The release position is not taken: the release steps use the last move's point.
    VerificaBotoesShift(buttons, mods, false);
    Botoes.UltimoBotao = button;
    // Only the release of a press that was handled ends it.
    if (Botoes.BotaoEsquerdo || Botoes.BotaoDireito || !Ocupado)
        return;
    Ocupado = false;
    const TPassos p = passos_.Tipo;
    const bool comSelecao = HasSelection();
    RodaPasso(passos_.Finaliza);
    if (cursor_.Numero == 20)
        AtualizaCursorTela();
    // A painting tool that worked on the floating pixels changed them.
    if (comSelecao && HasSelection() && p >= TPassos::Desenhar && p <= TPassos::Gradiente)
        FlutuanteMudou();
}

void TCanvasScrollBox::RecalculaPontoMovel()
{
    if (!Botoes.TeclaShift || !(Botoes.BotaoEsquerdo || Botoes.BotaoDireito) ||
        !AreaDispatch::RestringeComShift(Ferramenta()))
        return;
    PontoFinal = AreaDispatch::RestringePonto(PontoInicial, PontoFinal);
}

bool TCanvasScrollBox::NaImagem(const QMouseEvent* e, int32_t& X, int32_t& Y) const
{
    const QPoint p = e->position().toPoint();
    X = p.x() - vista_.PosicaoImagem.X;
    Y = p.y() - vista_.PosicaoImagem.Y;
    return Apresentar && X >= 0 && Y >= 0 && X < planos_.Tela.Width() && Y < planos_.Tela.Height();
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
    // Outside the image only a press being handled, or a polygon's band, follows the mouse.
    int32_t X = 0, Y = 0;
    if (NaImagem(e, X, Y) || (Apresentar && (Ocupado || SelecionandoPoligono)))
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
