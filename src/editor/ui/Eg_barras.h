#pragma once
// Pieces the editor's two windows build their tool bars from: the tool buttons (the Load
// Image window shows the first four: the selections and zoom), a tool bar button, and the
// four combine-mode buttons of the selection tools.

#include "editor/engine/Eg_tipos.h"

#include <QString>

#include <array>
#include <span>

class QAbstractButton;
class QAction;
class QButtonGroup;
class QToolBar;
class QToolButton;
class QWidget;

struct TBotaoFerramenta {
    const char* nome;
    const char* dica;
    const char* imagem;  // the picture in the editor's resources
    TFerramenta ferramenta;
};

// The editor's tool bar, in its order.
std::span<const TBotaoFerramenta> BotoesFerramentas();

// A flat tool bar button with its name, picture (from the editor's resources) and hint.
QToolButton* BotaoBarra(QWidget* pai, const char* nome, const QString& imagem, const QString& dica, bool marcavel);
// Shows the picture on the button; an empty name leaves the button blank.
void FixaImagem(QToolButton* b, const QString& imagem);
// The picture beside a menu item.
void FixaImagem(QAction* a, const QString& imagem);

// BtSelec01 to BtSelec04 ("New", "Add", "Subtract", "Intersect Selection") on the bar, in
// one exclusive group, the first down.
std::array<QToolButton*, 4> CriaBotoesModoSelecao(QToolBar* barra, QButtonGroup* grupo);
// The combine mode of one of those buttons (tsIgual for any other).
TSelecao ModoDoBotao(const std::array<QToolButton*, 4>& botoes, const QAbstractButton* b);
