#include "editor/engine/EditorEngine.h"

EditorEngine::EditorEngine()
    : EdBmp(EdMapa),
      EdUndo(
          EdBmp, [this] { return RegiaoSelecao; },
          [this](const std::optional<QRegion>& r) { RegiaoSelecao = r; })
{
}

void EditorEngine::ComposeMapped()
{
    CopyUnderRegion(EdBmp.BmpDesenho, EdBmp.BmpImagem, EdMapa.Regiao());
    CopyUnderRegion(EdBmp.BmpDesenhoAlfa, EdBmp.BmpImagemAlfa, EdMapa.Regiao());
}
