#pragma once
// One paint-editor context: it owns the change map, the bitmap store and the undo ring
// (and, as they come, the tools, pens, selection, footer and guides), so that two contexts
// can live at once: the editor's own and the Load Image window's reduced one. The
// geometry and colour functions are free functions (platform/Numbers.h) and need no member.

#include "editor/engine/Eg_bmps.h"
#include "editor/engine/Eg_mapa.h"
#include "editor/engine/Eg_undo.h"

#include <QRegion>

#include <optional>

class EditorEngine {
public:
    EditorEngine();
    EditorEngine(const EditorEngine&) = delete;
    EditorEngine& operator=(const EditorEngine&) = delete;

    // Copies the drawing into the composed image under the change map's region.
    void ComposeMapped();

    TEdMapa EdMapa;
    TGerenciaBitmaps EdBmp;
    // The selection's main region until the selection has its own class: none differs
    // from empty.
    std::optional<QRegion> RegiaoSelecao;
    TEdUndo EdUndo;
};
