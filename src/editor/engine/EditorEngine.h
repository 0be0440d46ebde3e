#pragma once
// One paint-editor context: it owns the change map, the bitmap store, the selection, the
// image operations and the undo ring (and, as they come, the tools, pens, footer and
// guides), so that two contexts can live at once: the editor's own and the Load Image
// window's reduced one. The geometry and colour functions are free functions
// (platform/Numbers.h) and need no member.

#include "editor/engine/Eg_bmps.h"
#include "editor/engine/Eg_ferra.h"
#include "editor/engine/Eg_guias.h"
#include "editor/engine/Eg_img.h"
#include "editor/engine/Eg_mapa.h"
#include "editor/engine/Eg_penas.h"
#include "editor/engine/Eg_selec.h"
#include "editor/engine/Eg_undo.h"

// Which context: the editor's own, or the Load Image window's reduced one. The reduced
// context shows one picture from disk: it keeps no undo steps (Undo and Redo only read the
// selection again), consults no change map (every redisplay composes the whole drawing),
// writes nothing back and has no alpha picture.
enum class TContextoMotor { Editor, LoadImage };

class EditorEngine {
public:
    explicit EditorEngine(TContextoMotor contexto = TContextoMotor::Editor);
    EditorEngine(const EditorEngine&) = delete;
    EditorEngine& operator=(const EditorEngine&) = delete;

    TContextoMotor Contexto() const { return contexto_; }
    bool Reduzido() const { return contexto_ == TContextoMotor::LoadImage; }

    // Copies the drawing into the composed image under the change map's region (the
    // reduced context: the whole drawing).
    void ComposeMapped();

    TEdMapa EdMapa;
    TEdFerramentas EdFerra;
    TGerenciaBitmaps EdBmp;
    TEdSelecao EdSelecao;
    TEdImagem EdImagem;
    // Each step keeps the selection region with the pictures and gives it back to the
    // selection (the caller rebuilds its display copies).
    TEdUndo EdUndo;
    TEdPenas EdPenas{EdBmp, EdFerra, EdSelecao};
    TEdGuias EdGuias;

private:
    TContextoMotor contexto_;
};
