/*
 * Builds one editor context by wiring its parts to each other, and copies the drawing into the
 * composed image: the whole of it in the reduced context, otherwise only under the change map's
 * region.
 */
#include "editor/engine/EditorEngine.h"

// The undo ring reads and restores the selection region through these lambdas, which capture this.
EditorEngine::EditorEngine(TContextoMotor contexto)
    : EdBmp(EdMapa),
      EdImagem(EdSelecao),
      EdUndo(
          EdBmp, [this] { return EdSelecao.RetornaRegiaoComValores(); },
          [this](const Region& r) { EdSelecao.AssinalaRegiao(r); }),
      contexto_(contexto)
{
    EdUndo.Ligado = !Reduzido();
}

void EditorEngine::ComposeMapped()
{
    if (Reduzido()) {
        CopyRect(EdBmp.BmpDesenho, {0, 0, EdBmp.BmpDesenho.Width(), EdBmp.BmpDesenho.Height()}, EdBmp.BmpImagem, 0,
                 0);
        return;
    }
    CopyUnderRegion(EdBmp.BmpDesenho, EdBmp.BmpImagem, EdMapa.Regiao());
    CopyUnderRegion(EdBmp.BmpDesenhoAlfa, EdBmp.BmpImagemAlfa, EdMapa.Regiao());
}
