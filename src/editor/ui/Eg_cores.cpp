// The editor window's colour swatches and the pictures of its menu items: a double click on
// either swatch opens "Colors" on both colours with that one chosen; a swatch pressed and
// moved 20 pixels is dragged, and dropped on the palette it writes its colour and alpha
// into the entry under the drop point.

#include "controls/Palhetacores.h"
#include "editor/engine/EditorEngine.h"
#include "editor/ui/Eg_area.h"
#include "editor/ui/Eg_barras.h"
#include "editor/ui/Eg_pal.h"
#include "editor/ui/Eg_tela.h"

#include <QAction>
#include <QFrame>
#include <QMouseEvent>

namespace {

// How far a pressed swatch moves before it is dragged.
constexpr int kDistanciaArraste = 20;

}  // namespace

void TEditor::MostraImagensMenu()
{
    const std::pair<QAction*, const char*> imagens[] = {
        {MnLoadTemplate, "template_load"},
        {MnSaveTemplate, "template_save"},
        {MnLoadImage, "load_image"},
        {MnUndo, "undo"},
        {MnRedo, "redo"},
        {MnCut, "cut"},
        {MnCopy, "copy"},
        {MnDelete, "delete"},
        {MnPaste, "paste"},
        {MnFlipBoth, "flip_both"},
        {MnFlipHorizontal, "flip_horizontal"},
        {MnFlipVertical, "flip_vertical"},
        {MnBrilhoContraste, "brightness"},
        {MnLights, "lights"},
        {MnSelectAll, "select_all"},
        {MnSelectNone, "select_none"},
        {MnSelectInverse, "select_inverse"},
        {MnZoomIn, "zoom_in"},
        {MnZoomOut, "zoom_out"},
        {MnActualSize, "actual_size"},
        {MnShowGrid, "grid"},
    };
    for (const auto& [a, nome] : imagens)
        FixaImagem(a, nome);
}

void TEditor::LigaPaineisCores()
{
    for (QFrame* f : {PnCorFrente, PnCorFundo})
        f->installEventFilter(this);
}

bool TEditor::eventFilter(QObject* o, QEvent* e)
{
    QFrame* painel = o == PnCorFrente ? PnCorFrente : o == PnCorFundo ? PnCorFundo : nullptr;
    if (!painel)
        return QWidget::eventFilter(o, e);
    switch (e->type()) {
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            arraste_ = {};
            DialogoCoresPainel(painel == PnCorFrente);
            return true;
        }
        break;
    case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(e);
        if (m->button() == Qt::LeftButton) {
            arraste_ = {painel, m->globalPosition().toPoint(), false};
            return true;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(e);
        if (arraste_.painel == painel && (m->buttons() & Qt::LeftButton) && !arraste_.arrastando &&
            (m->globalPosition().toPoint() - arraste_.inicio).manhattanLength() >= kDistanciaArraste) {
            arraste_.arrastando = true;
            painel->setCursor(Qt::DragCopyCursor);
        }
        if (arraste_.arrastando)
            return true;
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* m = static_cast<QMouseEvent*>(e);
        if (m->button() != Qt::LeftButton || arraste_.painel != painel)
            break;
        const bool arrastando = arraste_.arrastando;
        arraste_ = {};
        painel->unsetCursor();
        if (arrastando)
            SoltaPainelCor(painel == PnCorFrente, m->globalPosition().toPoint());
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(o, e);
}

int TEditor::MostraDialogoCores(TEdPalheta& d)
{
    d.HelpEntrada = &HelpEntrada;
    // Centred on the editor, but never left of 80 pixels into it.
    const QRect g = frameGeometry();
    int x = g.left() + (g.width() - d.width()) / 2;
    const int y = g.top() + (g.height() - d.height()) / 2;
    if (x < g.left() + 80)
        x = g.left() + 80;
    d.move(x, y);
    SalvaHelpEntrada();
    d.exec();
    RestauraHelpEntrada();
    d.HelpEntrada = nullptr;
    return d.Resultado;
}

void TEditor::DialogoCoresPainel(bool frente)
{
    if (!motor_)
        return;
    TGerenciaBitmaps& b = motor_->EdBmp;
    TEdPalheta& d = ObtemEdPalheta();
    d.SetCor(epFrente, b.CorFrente, b.CorFrenteA);
    d.SetCor(epFundo, b.CorFundo, b.CorFundoA);
    d.EditarFrente = frente;
    if (MostraDialogoCores(d) != 1 || !motor_)
        return;
    uint32_t cor, alfa;
    d.GetCor(epFrente, cor, alfa);
    b.FixaCorFrente(cor);
    b.FixaCorFrenteA(alfa);
    d.GetCor(epFundo, cor, alfa);
    b.FixaCorFundo(cor);
    b.FixaCorFundoA(alfa);
    PintaPaineisCores();
    EdArea->AtualizaTexto();
}

void TEditor::SoltaPainelCor(bool frente, QPoint global)
{
    if (!motor_)
        return;
    // Only a drop on the part of the palette that shows counts.
    const QWidget* vista = PalhetaCores->parentWidget();
    const QPoint p = PalhetaCores->mapFromGlobal(global);
    if (!PalhetaCores->rect().contains(p) || (vista && !vista->rect().contains(vista->mapFromGlobal(global))))
        return;
    const TGerenciaBitmaps& b = motor_->EdBmp;
    const uint32_t cor = frente ? b.CorFrente : b.CorFundo;
    const uint32_t alfa = frente ? b.CorFrenteA : b.CorFundoA;
    // The entry keeps its kind, as an entry edited in "Colors" does.
    const TEntradaCorP antes = PalhetaCores->GetEntrada(PalhetaCores->QuadradoApartirPosicao(p.x(), p.y()));
    PalhetaCores->SetEntradaCorXY(p.x(), p.y(),
                                  TEntradaCorP{RetornaValorR(cor), RetornaValorG(cor), RetornaValorB(cor),
                                               uint8_t(alfa & 0xFF), antes.Tipo});
}
