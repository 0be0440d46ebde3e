#pragma once
// The drawing area's commands, free of widgets: each menu command is a small object that
// says whether it can act now (`Enabled`) and does its pixel work (`Execute`), giving a
// result and the part of the drawing it changed. One runner carries them out: it keeps the
// undo step, and when a command fails it puts the planes and the selection back as the
// newest undo step holds them and tells the user why; then it hands the changed part to
// the drawing area to repaint and write back. A command's failure reaches the user only
// through its result, which the runner shows.
//
// A command that changes the planes before it may still fail says so (`TTransacao::Toca`);
// the runner commits the transaction once the undo step is kept, and a transaction that was
// touched and not committed rolls back. Memory that runs out anywhere in a command (an
// allocation that throws) is the same failure: whatever the command did goes back and the
// user reads "Not enough memory ...". The mouse steps of the drawing area go through the
// same door (`CommandRunner::FaltouMemoria`).

#include "editor/engine/EditorEngine.h"
#include "editor/engine/Eg_filtros.h"
#include "editor/engine/SelectionMover.h"

#include <QRegion>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The planes are put back as the newest undo step holds them unless the command's work is
// committed.
class TTransacao {
public:
    explicit TTransacao(EditorEngine& motor) : motor_(motor) {}
    // Not committed: the planes go back; should even that fail, they stay as the command
    // left them, which the command's own failure has already told.
    ~TTransacao() { (void)Desfaz(); }
    TTransacao(const TTransacao&) = delete;
    TTransacao& operator=(const TTransacao&) = delete;
    // The planes or the selection are about to change.
    void Toca() { tocada_ = true; }
    bool Tocada() const { return tocada_; }
    void Confirma() { confirmada_ = true; }
    // Rolls back now when touched and not committed; true when the planes were put back.
    bool Desfaz();

private:
    EditorEngine& motor_;
    bool tocada_ = false;
    bool confirmada_ = false;
    bool desfeita_ = false;
};

// The footer's progress bar for one operation (nothing in a context without a footer).
class TBarraComando {
public:
    virtual ~TBarraComando() = default;
    // The bar counts to `maximo`; `evento` is bound to it until Fim.
    virtual void Inicia(TEventoProgresso& evento, int32_t maximo) = 0;
    // The share of the next operation starts at `offset`.
    virtual void Soma(int32_t offset) = 0;
    virtual void Fim(TEventoProgresso& evento) = 0;
};

// What a command works on.
struct TAmbienteComando {
    EditorEngine& Motor;
    SelectionMover& Selecao;
    TCanaisPintura Canais{};
    // The lifted pixels also stay in the drawing.
    bool TornarFlutuante = false;
    // The drawing position shown at the view's top-left corner.
    TPoint PosicaoDesenho{};
    TBarraComando* Barra = nullptr;
    TTransacao* Transacao = nullptr;
    void Toca()
    {
        if (Transacao)
            Transacao->Toca();
    }
};

// What a command did.
struct TFeito {
    Result Resultado = Result::Success();
    // Something changed: an undo step is kept (unless Passo is false).
    bool Mudou = true;
    bool Passo = true;
    // The planes the command may have changed (TEdUndo::Plano): the undo step looks only
    // at these.
    unsigned Planos = TEdUndo::kTodos;
    // The planes and the selection were put back from an undo step: the area follows them
    // (in place of the repaint below).
    bool Segue = false;
    // With Segue: the part of the drawing whose composed pixels may differ (the pixels the
    // step put back and where the floating pixels were shown before it); none: all of it.
    std::optional<QRegion> Restaurada;
    // Marked in the change map before the repaint; written back when Transfere.
    std::optional<TRect> Regiao;
    bool Transfere = true;
    // false: nothing is repainted (the command left everything as it was).
    bool Redesenha = true;
    // The window's tool bars follow (before the undo step); the pointer's cursor and steps
    // follow (after it).
    bool Barras = false;
    bool Cursor = false;

    // A failure repaints nothing unless the command asks (Redesenha): a repaint then comes
    // before the message, of the picture as it stands.
    static TFeito Falha(Result r)
    {
        TFeito f;
        f.Resultado = std::move(r);
        f.Mudou = false;
        f.Redesenha = false;
        return f;
    }
    static TFeito Nada()
    {
        TFeito f;
        f.Mudou = false;
        f.Redesenha = false;
        return f;
    }
};

class EditorCommand {
public:
    virtual ~EditorCommand() = default;
    virtual bool Enabled(const TAmbienteComando& a) const = 0;
    virtual TFeito Execute(TAmbienteComando& a) = 0;
};

class CommandRunner {
public:
    // The drawing area's side.
    struct Ligacoes {
        // Tells the user why a command could not be finished.
        std::function<void(const Result&)> Avisa;
        // The planes and the selection came back from an undo step: the selection display,
        // the tool bars and the whole picture follow.
        std::function<void()> Segue;
        // The same after an undo step that changed only `mudou` of the drawing (Segue when
        // this is not set).
        std::function<void(const QRegion& mudou)> SegueParte;
        std::function<void()> Barras;
        std::function<void()> Cursor;
        // Marks the region (when any), repaints, writes back when asked.
        std::function<void(const std::optional<TRect>& regiao, bool transfere)> Mostra;
    };
    Ligacoes Lados;

    enum class Fim { Desligado, Feito, Falhou };
    Fim Run(EditorCommand& c, TAmbienteComando& a);
    // Keeps the undo step of work done outside a command (a filter's dialog, a mouse step).
    // When its copies cannot be had the engine has put the planes back as the newest step
    // holds them: the area follows and the user is told; false then.
    bool GuardaPasso(EditorEngine& motor);
    // Memory ran out in work done outside a command (a mouse step, a file read into the
    // selection): the planes and the selection go back as the newest undo step holds them,
    // the area follows and the user is told.
    void FaltouMemoria(EditorEngine& motor);

private:
    // The undo step, the repaint and the message after the command's work.
    Fim Conclui(TFeito& f, TAmbienteComando& a, TTransacao& t);
};

// What the user is told when memory runs out in the middle of editing: the words of every
// picture whose memory cannot be had, with the size of the drawing.
Result SemMemoria(const EditorEngine& motor);

// The commands of the Edit, Select and Image menus. Each acts on the floating pixels while
// a selection exists, else on the whole drawing (every texture side by side).
namespace comandos {

// Undo and Redo: a step whose planes cannot be had again changes nothing.
std::unique_ptr<EditorCommand> Desfaz();
std::unique_ptr<EditorCommand> Refaz();
// Cut (the copy to the clipboard comes first, from the area): the floating pixels filled
// with the background colour and alpha, the outline staying.
std::unique_ptr<EditorCommand> Corta();
// Delete: the selection and its floating pixels dropped.
std::unique_ptr<EditorCommand> Apaga();
// Select All, None and Inverse.
std::unique_ptr<EditorCommand> SelecionaTudo();
std::unique_ptr<EditorCommand> SelecionaNada();
std::unique_ptr<EditorCommand> SelecionaInverso();
// The mirrors of the target in the edited channels; each mirror of each plane fills its own
// hundred of the bar.
std::unique_ptr<EditorCommand> Espelha(bool horizontal, bool vertical);
// Turns the selection clockwise (the caller selects the whole drawing first when nothing is
// selected). A turn that cannot be made changes nothing and fails with its reason; the
// picture is shown again all the same.
std::unique_ptr<EditorCommand> Gira(int32_t graus);
// Select All before a Gira that follows at once: the same step, its lift copying nothing
// (SelectionMover::LevantaParaGirar).
std::unique_ptr<EditorCommand> SelecionaTudoParaGirar();
// Paste: `le` reads the clipboard's colour picture and its alpha picture (temAlfa: one
// matching the colour picture's size). Reading fails only for want of memory.
using LeituraClipboard = std::function<Result(Plane32& cor, Plane8& alfa, bool& temCor, bool& temAlfa)>;
std::unique_ptr<EditorCommand> Cola(LeituraClipboard le);
// The end of a filter's dialog, whose previews have filtered the target's colour plane
// (the floating pixels while a selection exists, else the drawing): accepted, the target
// as it is becomes an undo step; cancelled, it gets the copy taken before the dialog back.
// Either way the copy is freed, and `mostra` (none: the previews have shown it all) is
// shown again and written back.
std::unique_ptr<EditorCommand> ConcluiFiltro(TBitmapOriginal& original, bool aceito, std::optional<TRect> mostra);
// A palette of `n` entries into `destino`, built from the floating pixels (outside the
// region black) when asked and a selection exists, else from the whole drawing. It changes
// nothing; without memory for the work copy `destino` stays as it was.
std::unique_ptr<EditorCommand> Palheta(bool daSelecao, int32_t n, std::vector<TEntradaCorP>& destino);

}  // namespace comandos
