// The editor window's tool controls: the tool bar's clicks, the sub-tool bar (three buttons
// whose pictures, hints, grouping and state follow the current tool), the option panels,
// the combine-mode buttons and the help page of each tool. The tool state itself lives in
// the engine (TEdFerramentas); this is its face.

#include "editor/engine/EditorEngine.h"
#include "editor/ui/Eg_area.h"
#include "editor/ui/Eg_barras.h"
#include "editor/ui/Eg_brush.h"
#include "editor/ui/Eg_tela.h"

#include <QButtonGroup>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>

namespace {

// How the three buttons behave: push buttons; A: 1 and 2 one group, 3 a check button on
// its own; B: all three one group; C: 1 and 2 one group, 3 a push button.
enum class Tipo { Push, A, B, C };
// Which buttons are enabled: none; all; the first two; the first, the others only with a
// selection; as the zoom allows.
enum class Habilita { Nenhum, Todos, Dois, Selecao, Zoom };
// The option panel: none; by the selection sub-tool (1 PnSelec, 3 PnRotate); the others.
enum class Painel { Nenhum, Selecao, Largura, Fonte, Grad, Fill };

constexpr TFerramenta kSem = tfNulo;  // no sub-tool presses this button

struct LinhaBarra {
    TFerramenta ferramenta;
    std::array<int, 3> glifos;
    std::array<const char*, 3> dicas;
    Habilita habilita;
    Tipo tipo;
    std::array<TFerramenta, 3> baixo;  // the sub-tool that presses each button
    Painel painel;
};

const LinhaBarra kBarras[] = {
    {tfNulo, {-1, -1, -1}, {"", "", ""}, Habilita::Nenhum, Tipo::Push, {kSem, kSem, kSem}, Painel::Nenhum},
    {tfSelec, {0, 30, 31}, {"Rectangular Selection", "Resize", "Rotate"}, Habilita::Selecao, Tipo::A,
     {tfSelec, tfSelecR, tfSelecG}, Painel::Selecao},
    {tfSelecPoly, {1, 30, 31}, {"Free Selection", "Resize", "Rotate"}, Habilita::Selecao, Tipo::A,
     {tfSelec, tfSelecR, tfSelecG}, Painel::Selecao},
    {tfSelecVarinha, {2, 30, 31}, {"Magic Wand", "Resize", "Rotate"}, Habilita::Selecao, Tipo::A,
     {tfSelec, tfSelecR, tfSelecG}, Painel::Selecao},
    {tfZoom, {17, 39, 16}, {"Zoom out", "Actual Size", "Zoom in"}, Habilita::Zoom, Tipo::Push, {kSem, kSem, kSem},
     Painel::Nenhum},
    {tfLine, {12, 19, -1}, {"Line", "Arc", ""}, Habilita::Dois, Tipo::B, {tfLine, tfArc, kSem}, Painel::Largura},
    {tfPencil, {-1, -1, -1}, {"", "", ""}, Habilita::Nenhum, Tipo::Push, {kSem, kSem, kSem}, Painel::Largura},
    {tfSpray, {-1, -1, -1}, {"", "", ""}, Habilita::Nenhum, Tipo::Push, {kSem, kSem, kSem}, Painel::Largura},
    {tfBrush, {36, 37, 38}, {"Brush", "Brush", "Edit Brush"}, Habilita::Todos, Tipo::C,
     {tfBrush01, tfBrush02, kSem}, Painel::Largura},
    {tfEraser, {7, 28, 29}, {"Eraser", "Replace", "Replace all"}, Habilita::Todos, Tipo::C,
     {tfEraser, tfEraserSelec, kSem}, Painel::Largura},
    {tfFill, {-1, -1, -1}, {"", "", ""}, Habilita::Nenhum, Tipo::Push, {kSem, kSem, kSem}, Painel::Fill},
    {tfGrad, {9, 22, 23}, {"Linear Gradient Fill", "Rectangular Gradient Fill", "Elliptical Gradient Fill"},
     Habilita::Todos, Tipo::B, {tfGrad, tfGradRect, tfGradEllipse}, Painel::Grad},
    {tfEyed, {-1, -1, -1}, {"", "", ""}, Habilita::Nenhum, Tipo::Push, {kSem, kSem, kSem}, Painel::Nenhum},
    {tfEllipse, {13, 20, 21}, {"Ellipse", "Filled ellipse with border", "Filled ellipse"}, Habilita::Todos,
     Tipo::B, {tfEllipse, tfEllipseFB, tfEllipseF}, Painel::Largura},
    {tfRect, {14, 24, 25}, {"rectangle", "Filled rectangle with border", "Filled rectangle"}, Habilita::Todos,
     Tipo::B, {tfRect, tfRectFB, tfRectF}, Painel::Largura},
    {tfRound, {15, 26, 27}, {"Round rectangle", "Filled round rectangle with border", "Filled round rectangle"},
     Habilita::Todos, Tipo::B, {tfRound, tfRoundFB, tfRoundF}, Painel::Largura},
    {tfText, {32, 33, 34}, {"Left Align", "Center Align", "Right Align"}, Habilita::Todos, Tipo::B,
     {tfTextEsq, tfTextCen, tfTextDir}, Painel::Fonte},
};

const LinhaBarra& LinhaDe(TFerramenta f)
{
    for (const LinhaBarra& l : kBarras)
        if (l.ferramenta == f)
            return l;
    return kBarras[0];
}

// The picture of a glyph of the tool image list (36 and 37, the brush patterns, are drawn
// from the patterns themselves).
const char* ImagemGlifo(int glifo)
{
    switch (glifo) {
    case 0: return "sel_rect";
    case 1: return "sel_poly";
    case 2: return "magic_wand";
    case 30: return "resize";
    case 31: return "rotate";
    case 17: return "zoom_out";
    case 39: return "actual_size";
    case 16: return "zoom_in";
    case 12: return "line";
    case 19: return "arc";
    case 38: return "edit_brush";
    case 7: return "eraser";
    case 28: return "replace";
    case 29: return "replace_all";
    case 9: return "grad_linear";
    case 22: return "grad_rect";
    case 23: return "grad_ellipse";
    case 13: return "ellipse";
    case 20: return "ellipse_fb";
    case 21: return "ellipse_f";
    case 14: return "rect";
    case 24: return "rect_fb";
    case 25: return "rect_f";
    case 15: return "round_rect";
    case 26: return "round_rect_fb";
    case 27: return "round_rect_f";
    case 32: return "align_left";
    case 33: return "align_center";
    case 34: return "align_right";
    default: return "";
    }
}

struct PaginaAjuda {
    TFerramenta ferramenta;
    const char* pagina;
};

const PaginaAjuda kPaginas[] = {
    {tfNulo, "ed_interface.htm"},
    {tfSelec, "ed_selecao_rect.htm"},
    {tfSelecPoly, "ed_selecao_poly.htm"},
    {tfSelecVarinha, "ed_varinha.htm"},
    {tfZoom, "ed_zoom.htm"},
    {tfLine, "ed_linha.htm"},
    {tfPencil, "ed_lapis.htm"},
    {tfBrush, "ed_brush.htm"},
    {tfSpray, "ed_spray.htm"},
    {tfEraser, "ed_borracha.htm"},
    {tfFill, "ed_enchimento.htm"},
    {tfGrad, "ed_enchimento_gradiente.htm"},
    {tfEyed, "ed_conta_gotas.htm"},
    {tfEllipse, "ed_elipse.htm"},
    {tfRect, "ed_retangulo.htm"},
    {tfRound, "ed_retangulo_arredondado.htm"},
    {tfText, "ed_texto.htm"},
};

// A 32 x 32 pattern shrunk to a 20 x 20 picture, each pixel taken from source pixel
// (x * 32 / 20, y * 32 / 20); at twice the screen scale 40 x 40 pixels taken the same way.
QIcon GlifoDe(const Plane8& p)
{
    QIcon icone;
    for (int escala : {1, 2}) {
        const int lado = 20 * escala;
        QImage g(lado, lado, QImage::Format_Grayscale8);
        for (int y = 0; y < lado; ++y)
            for (int x = 0; x < lado; ++x)
                g.scanLine(y)[x] = p.Get(x * p.Width() / lado, y * p.Height() / lado);
        g.setDevicePixelRatio(escala);
        icone.addPixmap(QPixmap::fromImage(g));
    }
    return icone;
}

}  // namespace

bool TEditor::Ocupado() const { return EdArea && EdArea->Ocupado; }

void TEditor::BarraFerramentaClick(QAbstractButton* sender)
{
    if (!motor_)
        return;
    // Typing ends first; a click of the text tool's own button then only ends it.
    if (motor_ && motor_->EdPenas.Digitando) {
        EdArea->FinalizaDigitacaoTexto();
        if (sender == GrupoFerramentas->button(tfText))
            sender = nullptr;
    }
    bool algum = false;
    for (QAbstractButton* b : GrupoFerramentas->buttons())
        algum = algum || b->isChecked();
    TFerramenta f = motor_->EdFerra.Tipo;
    if (!algum)
        f = tfNulo;
    else if (sender && GrupoFerramentas->id(sender) >= 0)
        f = TFerramenta(GrupoFerramentas->id(sender));
    FixaFerramenta(f);
}

void TEditor::AjustaBarrasFerramentas()
{
    if (!motor_)
        return;
    TEdFerramentas& ferra = motor_->EdFerra;
    const TFerramenta f = ferra.Tipo;
    const LinhaBarra& linha = LinhaDe(f);
    const TFerramenta sub = ferra.PegaSubTipo();
    const std::array<QToolButton*, 3> bts{Bt01, Bt02, Bt03};

    // Grouping first: an exclusive group keeps one button down, so it lets go while the
    // buttons are set.
    grupoSub_->setExclusive(false);
    for (QToolButton* b : bts)
        grupoSub_->removeButton(b);
    for (size_t i = 0; i < bts.size(); ++i) {
        QToolButton* b = bts[i];
        const bool marcavel = linha.tipo != Tipo::Push && !(linha.tipo == Tipo::C && i == 2);
        b->setChecked(false);
        b->setCheckable(marcavel);
        const bool agrupado = linha.tipo == Tipo::B || ((linha.tipo == Tipo::A || linha.tipo == Tipo::C) && i < 2);
        if (agrupado)
            grupoSub_->addButton(b, int(i) + 1);
        b->setChecked(marcavel && linha.baixo[i] != kSem && linha.baixo[i] == sub);

        const int glifo = linha.glifos[i];
        b->setProperty("glifo", glifo);
        b->setToolTip(linha.dicas[i]);
        if (glifo == 36 || glifo == 37) {
            FixaImagem(b, {});
            b->setIcon(glifosBrush_[size_t(glifo - 36)]);
            b->setProperty("imagem", glifo == 36 ? "brush01" : "brush02");
        } else {
            FixaImagem(b, ImagemGlifo(glifo));
        }
        bool ativo = false;
        switch (linha.habilita) {
        case Habilita::Nenhum: ativo = false; break;
        case Habilita::Todos: ativo = true; break;
        case Habilita::Dois: ativo = i < 2; break;
        case Habilita::Selecao:
            ativo = i == 0 || EdArea->Offers(i == 1 ? EditorItem::Resize : EditorItem::Rotate);
            break;
        case Habilita::Zoom:
            ativo = i == 0 ? EdArea->PodeZoomOut() : i == 1 ? EdArea->PodeActualSize() : EdArea->PodeZoomIn();
            break;
        }
        b->setEnabled(ativo);
    }
    grupoSub_->setExclusive(true);

    for (QFrame* p : {PnSelec, PnLargura, PnFonte, PnGrad, PnRotate, PnFill})
        p->hide();
    switch (linha.painel) {
    case Painel::Nenhum: break;
    case Painel::Selecao:
        if (sub == tfSelec)
            PnSelec->show();
        else if (sub == tfSelecG)
            PnRotate->show();
        break;
    case Painel::Largura: PnLargura->show(); break;
    case Painel::Fonte: PnFonte->show(); break;
    case Painel::Grad: PnGrad->show(); break;
    case Painel::Fill: PnFill->show(); break;
    }
    const bool tolerancia = f == tfSelecVarinha && sub == tfSelec;
    LbSimilar->setVisible(tolerancia);
    SpinSimilar->setVisible(tolerancia);

    if (f == tfGrad && FixaTipoGuia)
        FixaTipoGuia(sub == tfGradRect ? psRetangulo : sub == tfGradEllipse ? psElipse : psLinha);

    if (f == tfZoom || f == tfPencil || f == tfSpray || f == tfFill || f == tfEyed)
        ferra.SubTipoAtual = tfNulo;
    else if (f != tfNulo)
        ferra.SubTipoAtual = sub;

    // Any other tool puts the selection back to its plain state.
    if (f != tfNulo && f != tfFill && !TEdFerramentas::Selecao(f)) {
        for (TRegistroFerramenta r : {krSelec, krSelecPoly, krVarinha})
            ferra.Registros[size_t(r)].SubTipo = tfSelec;
        TEdSelecao& s = motor_->EdSelecao;
        s.TipoIcone = tiNulo;
        s.FixaMIcones(false);
        s.RestaurarIcones = false;
        EdArea->ApresentaDesenho(false, false, false);
    }
}

void TEditor::BtAuxClick(int n)
{
    if (!motor_ || n < 1 || n > 3)
        return;
    TEdFerramentas& ferra = motor_->EdFerra;
    const TFerramenta f = ferra.Tipo;
    const LinhaBarra& linha = LinhaDe(f);
    auto subTipo = [&linha, &ferra, n] {
        if (linha.baixo[size_t(n - 1)] != kSem)
            ferra.FixaSubTipo(linha.baixo[size_t(n - 1)]);
    };
    switch (f) {
    case tfSelec:
    case tfSelecPoly:
    case tfSelecVarinha: {
        // The area shows the handles of the sub-tool (a stretch starts from the pixels as
        // they are now); a Rotate button let up hides them.
        TEdSelecao& s = motor_->EdSelecao;
        if (EdArea->HasSelection() && n == 1)
            s.RestaurarIcones = false;
        EdArea->FixaSubTipoSelec(n);
        if (EdArea->HasSelection() && n == 3 && !Bt03->isChecked()) {
            s.FixaMIcones(false);
            EdArea->ApresentaDesenho(false, false, false);
        }
        AjustaBarrasFerramentas();
        break;
    }
    case tfZoom:
        if (n == 1)
            EdArea->DecFatorZoom();
        else if (n == 2)
            EdArea->FixaFatorZoom(1);
        else
            EdArea->IncFatorZoom();
        break;
    case tfLine:
        ferra.FixaSubTipo(n == 1 ? tfLine : n == 2 ? tfArc : tfCurve);
        break;
    case tfBrush:
        if (n < 3) {
            subTipo();
            break;
        }
        {
            // Edit Brush: the pattern of the brush's sub-tool goes to the brush editor and,
            // on OK, comes back into it and its button.
            const TFerramenta b = ferra.Registros[krBrush].SubTipo;
            Plane8* padrao = b == tfBrush01 ? &ferra.BmpBrush01 : b == tfBrush02 ? &ferra.BmpBrush02 : nullptr;
            QImage imagem(32, 32, QImage::Format_RGB32);
            imagem.fill(Qt::white);
            if (padrao)
                for (int y = 0; y < 32; ++y)
                    for (int x = 0; x < 32; ++x)
                        imagem.setPixel(x, y, padrao->Get(x, y) == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
            TFormBrush& d = ObtemFormBrush();
            d.AssinalaDesenho(imagem);
            d.move(frameGeometry().topLeft() + QPoint(20, 20));
            SalvaHelpEntrada();
            const int resultado = ExecutaFormBrush ? ExecutaFormBrush(d) : d.exec();
            if (resultado == 1 && padrao) {
                d.RetornaDesenho(imagem);
                for (int y = 0; y < 32; ++y)
                    for (int x = 0; x < 32; ++x)
                        padrao->Put(x, y, (imagem.pixel(x, y) & 0xFFFFFF) == 0 ? 0 : 255, PenMode::Copy);
                MostraGlifosBrush();
                AjustaBarrasFerramentas();
            }
            RestauraHelpEntrada();
        }
        break;
    case tfEraser:
        if (n < 3) {
            subTipo();
            break;
        }
        {
            // Replace all, then the sub-tool the eraser had.
            const TFerramenta antes = ferra.PegaSubTipo();
            ferra.FixaSubTipo(tfEraserAll);
            EdArea->ExecuteFinalizaApagar();
            ferra.FixaSubTipo(antes);
            AjustaBarrasFerramentas();
        }
        break;
    case tfGrad:
        subTipo();
        if (FixaTipoGuia)
            FixaTipoGuia(n == 1 ? psLinha : n == 2 ? psRetangulo : psElipse);
        break;
    case tfEllipse:
    case tfRect:
    case tfRound:
        subTipo();
        break;
    case tfText:
        subTipo();
        EdArea->AtualizaTexto();
        break;
    default:
        break;
    }
}

void TEditor::BtSelecClick(QAbstractButton* sender)
{
    if (!motor_)
        return;
    motor_->EdSelecao.FixaTipoSelecao(ModoDoBotao({BtSelec01, BtSelec02, BtSelec03, BtSelec04}, sender));
}

void TEditor::AjustaHelpEntrada()
{
    if (!motor_)
        return;
    for (const PaginaAjuda& p : kPaginas)
        if (p.ferramenta == motor_->EdFerra.Tipo)
            HelpEntrada = p.pagina;
}

void TEditor::MostraGlifosBrush()
{
    if (!motor_)
        return;
    glifosBrush_[0] = GlifoDe(motor_->EdFerra.BmpBrush01);
    glifosBrush_[1] = GlifoDe(motor_->EdFerra.BmpBrush02);
}
