/*
 * Builds the tool bar pieces the editor's windows share: a static table of tool buttons handed out
 * as a span, a maker of flat, icon-only QToolButtons that also keep their picture name as the
 * "imagem" property, and the four combine-mode buttons placed in one button group. ModoDoBotao
 * finds a clicked button's mode by its position in the array CriaBotoesModoSelecao returned, so
 * kModos must keep the same order as those four buttons.
 */
#include "editor/ui/Eg_barras.h"

#include "editor/ui/Eg_icones.h"

#include <QAction>
#include <QButtonGroup>
#include <QToolBar>
#include <QToolButton>

namespace {

// Each entry gives the button's object name, hint, picture name and tool; BotoesFerramentas hands
// this order out unchanged.
const TBotaoFerramenta kBotoes[] = {
    {"BtSelec", "Rectangular Selection", "sel_rect", tfSelec},
    {"BtSelecPoly", "Polygonal Selection", "sel_poly", tfSelecPoly},
    {"BtMagic", "Magic Wand", "magic_wand", tfSelecVarinha},
    {"BtZoom", "Zoom", "zoom", tfZoom},
    {"BtPencil", "Pencil", "pencil", tfPencil},
    {"BtBrush", "Brush", "brush", tfBrush},
    {"BtSpray", "Spray", "spray", tfSpray},
    {"BtEraser", "Eraser", "eraser", tfEraser},
    {"BtFill", "Fill", "fill", tfFill},
    {"BtGrad", "Gradient Fill", "gradient", tfGrad},
    {"BtText", "Text", "text", tfText},
    {"BtEyed", "Eye Dropper", "eyedropper", tfEyed},
    {"BtLine", "Line", "line", tfLine},
    {"BtEllipse", "Ellipse", "ellipse", tfEllipse},
    {"BtRect", "Rectangle", "rect", tfRect},
    {"BtRound", "Round Rectangle", "round_rect", tfRound},
};

// Indexed by button position: entry i is the mode of the i-th button CriaBotoesModoSelecao creates
// (New, Add, Subtract, Intersect).
constexpr TSelecao kModos[] = {tsIgual, tsMais, tsMenos, tsInterseccao};

}  // namespace

std::span<const TBotaoFerramenta> BotoesFerramentas() { return kBotoes; }

QToolButton* BotaoBarra(QWidget* pai, const char* nome, const QString& imagem, const QString& dica, bool marcavel)
{
    auto* b = new QToolButton(pai);
    b->setObjectName(nome);
    b->setIconSize(QSize(20, 20));
    FixaImagem(b, imagem);
    b->setToolTip(dica);
    b->setCheckable(marcavel);
    b->setAutoRaise(true);
    return b;
}

void FixaImagem(QToolButton* b, const QString& imagem)
{
    b->setText(QString());
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // An empty name clears the icon instead of asking IconeEditor for one.
    b->setIcon(imagem.isEmpty() ? QIcon() : IconeEditor(imagem));
    // The picture name is stored on the button as a dynamic property, so it can be read back from
    // the button itself.
    b->setProperty("imagem", imagem);
}

void FixaImagem(QAction* a, const QString& imagem)
{
    a->setIcon(IconeEditor(imagem));
    a->setProperty("imagem", imagem);
}

std::array<QToolButton*, 4> CriaBotoesModoSelecao(QToolBar* barra, QButtonGroup* grupo)
{
    const std::array<QToolButton*, 4> b{
        BotaoBarra(barra, "BtSelec01", "sel_new", "New Selection", true),
        BotaoBarra(barra, "BtSelec02", "sel_add", "Add Selection", true),
        BotaoBarra(barra, "BtSelec03", "sel_sub", "Subtract Selection", true),
        BotaoBarra(barra, "BtSelec04", "sel_int", "Intersect Selection", true),
    };
    for (QToolButton* t : b) {
        barra->addWidget(t);
        grupo->addButton(t);
    }
    // New Selection starts down, which matches tsIgual, the fallback of ModoDoBotao.
    b[0]->setChecked(true);
    return b;
}

TSelecao ModoDoBotao(const std::array<QToolButton*, 4>& botoes, const QAbstractButton* b)
{
    for (size_t i = 0; i < botoes.size(); ++i)
        if (botoes[i] == b)
            return kModos[i];
    // A button that is not in the array, null included, gets the new-selection mode.
    return tsIgual;
}
