#include "editor/ui/Eg_barras.h"

#include <QButtonGroup>
#include <QToolBar>
#include <QToolButton>

namespace {

const TBotaoFerramenta kBotoes[] = {
    {"BtSelec", "Rectangular Selection", "[ ]", tfSelec}, {"BtSelecPoly", "Polygonal Selection", "/\\", tfSelecPoly},
    {"BtMagic", "Magic Wand", "*", tfSelecVarinha},        {"BtZoom", "Zoom", "Z", tfZoom},
    {"BtPencil", "Pencil", "P", tfPencil},                 {"BtBrush", "Brush", "B", tfBrush},
    {"BtSpray", "Spray", "S", tfSpray},                    {"BtEraser", "Eraser", "E", tfEraser},
    {"BtFill", "Fill", "F", tfFill},                       {"BtGrad", "Gradient Fill", "G", tfGrad},
    {"BtText", "Text", "T", tfText},                       {"BtEyed", "Eye Dropper", "I", tfEyed},
    {"BtLine", "Line", "\\", tfLine},                      {"BtEllipse", "Ellipse", "O", tfEllipse},
    {"BtRect", "Rectangle", "[]", tfRect},                 {"BtRound", "Round Rectangle", "()", tfRound},
};

constexpr TSelecao kModos[] = {tsIgual, tsMais, tsMenos, tsInterseccao};

}  // namespace

std::span<const TBotaoFerramenta> BotoesFerramentas() { return kBotoes; }

QToolButton* BotaoBarra(QWidget* pai, const char* nome, const QString& texto, const QString& dica, bool marcavel)
{
    auto* b = new QToolButton(pai);
    b->setObjectName(nome);
    b->setText(texto);
    b->setToolTip(dica);
    b->setCheckable(marcavel);
    b->setAutoRaise(true);
    return b;
}

std::array<QToolButton*, 4> CriaBotoesModoSelecao(QToolBar* barra, QButtonGroup* grupo)
{
    const std::array<QToolButton*, 4> b{
        BotaoBarra(barra, "BtSelec01", "=", "New Selection", true),
        BotaoBarra(barra, "BtSelec02", "+", "Add Selection", true),
        BotaoBarra(barra, "BtSelec03", "-", "Subtract Selection", true),
        BotaoBarra(barra, "BtSelec04", "&&", "Intersect Selection", true),
    };
    for (QToolButton* t : b) {
        barra->addWidget(t);
        grupo->addButton(t);
    }
    b[0]->setChecked(true);
    return b;
}

TSelecao ModoDoBotao(const std::array<QToolButton*, 4>& botoes, const QAbstractButton* b)
{
    for (size_t i = 0; i < botoes.size(); ++i)
        if (botoes[i] == b)
            return kModos[i];
    return tsIgual;
}
