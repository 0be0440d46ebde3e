#include "editor/engine/EditorEngine.h"

EditorEngine::EditorEngine()
    : EdBmp(EdMapa),
      EdImagem(EdSelecao),
      EdUndo(
          EdBmp, [this] { return EdSelecao.RetornaRegiaoComValores(); },
          [this](const Region& r) { EdSelecao.AssinalaRegiao(r); })
{
}

void EditorEngine::ComposeMapped()
{
    CopyUnderRegion(EdBmp.BmpDesenho, EdBmp.BmpImagem, EdMapa.Regiao());
    CopyUnderRegion(EdBmp.BmpDesenhoAlfa, EdBmp.BmpImagemAlfa, EdMapa.Regiao());
}
