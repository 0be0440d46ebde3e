#include "editor/engine/EditorCommand.h"

#include "editor/engine/AreaDispatch.h"

#include "platform/Memory.h"

#include <new>
#include <string>
#include <utility>

bool CommandTransaction::RollBack()
{
    if (!touched_ || committed_ || rolledBack_)
        return false;
    rolledBack_ = true;
    return bool(engine_.EdUndo.VoltaAoAtual());
}

Result NotEnoughMemory(const EditorEngine& engine)
{
    return Result::Failure(std::string(kNotEnoughMemory) + " for a picture of " +
                           std::to_string(engine.EdBmp.BmpDesenho.Width()) + " x " +
                           std::to_string(engine.EdBmp.BmpDesenho.Height()));
}

namespace {

// The drawing area follows what was put back; memory that runs out again meanwhile leaves
// the display as it is (the message still comes).
void Follow(const std::function<void()>& follow)
{
    if (!follow)
        return;
    try {
        follow();
    } catch (const std::bad_alloc&) {
    }
}

}  // namespace

CommandRunner::Ended CommandRunner::Run(EditorCommand& c, CommandContext& a)
{
    if (!c.Enabled(a))
        return Ended::Refused;
    CommandTransaction t(a.Engine);
    CommandTransaction* outer = std::exchange(a.Transaction, &t);
    try {
        CommandOutcome f = c.Execute(a);
        a.Transaction = outer;
        return Finish(f, a, t);
    } catch (const std::bad_alloc&) {
        a.Transaction = outer;
    }
    // Whatever the command had done goes back, touched or not (unless its step was kept).
    t.Touch();
    try {
        (void)t.RollBack();
    } catch (const std::bad_alloc&) {
    }
    ::Follow(Area.Follow);
    if (Area.Tell)
        Area.Tell(NotEnoughMemory(a.Engine));
    return Ended::Failed;
}

namespace {

// What the drawing area shows after a command.
void Show(const CommandRunner::AreaHooks& l, const CommandOutcome& f)
{
    switch (f.Then) {
    case CommandOutcome::Display::None: break;
    case CommandOutcome::Display::Show:
    case CommandOutcome::Display::ShowAndWriteBack:
        if (l.Show)
            l.Show(f.Marked, f.Then == CommandOutcome::Display::ShowAndWriteBack);
        break;
    case CommandOutcome::Display::FollowUndo:
        if (f.Restored && l.FollowPart)
            l.FollowPart(*f.Restored);
        else if (l.Follow)
            l.Follow();
        break;
    }
}

}  // namespace

CommandRunner::Ended CommandRunner::Finish(CommandOutcome& f, CommandContext& a, CommandTransaction& t)
{
    if (!f.Status) {
        // Nothing half done stays: the planes and the selection go back as they were.
        if (t.RollBack()) {
            if (Area.Follow)
                Area.Follow();
        } else {
            Show(Area, f);
        }
        if (f.SelectionChanged && Area.Cursor)
            Area.Cursor();
        if (Area.Tell)
            Area.Tell(f.Status);
        return Ended::Failed;
    }
    if (f.SelectionChanged && Area.ToolBars)
        Area.ToolBars();
    if (f.UndoPlanes != 0) {
        Result r = a.Engine.EdUndo.AdicionaImagens(f.UndoPlanes);
        if (!r) {
            // The engine put the newest step back (the transaction has nothing left to do).
            t.Commit();
            if (Area.Follow)
                Area.Follow();
            if (Area.Tell)
                Area.Tell(r);
            return Ended::Failed;
        }
    }
    t.Commit();
    if (f.SelectionChanged && Area.Cursor)
        Area.Cursor();
    Show(Area, f);
    return Ended::Done;
}

bool CommandRunner::KeepUndoStep(EditorEngine& engine)
{
    // Work outside a command writes back what it paints: only that part is looked at.
    const Result r = engine.EdUndo.AdicionaPassoDoMouse();
    if (r)
        return true;
    if (Area.Follow)
        Area.Follow();
    if (Area.Tell)
        Area.Tell(r);
    return false;
}

void CommandRunner::OutOfMemory(EditorEngine& engine)
{
    try {
        (void)engine.EdUndo.VoltaAoAtual();
    } catch (const std::bad_alloc&) {
    }
    ::Follow(Area.Follow);
    if (Area.Tell)
        Area.Tell(NotEnoughMemory(engine));
}

namespace commands {
namespace {

TRect Whole(const EditorEngine& m) { return {0, 0, m.EdBmp.BmpDesenho.Width(), m.EdBmp.BmpDesenho.Height()}; }

// The bar of one operation, hidden at the end whatever way the operation ends.
class Bar {
public:
    Bar(CommandProgress* p, TEventoProgresso& event, int32_t maximum) : p_(p), event_(event)
    {
        if (p_)
            p_->Start(event_, maximum);
    }
    ~Bar()
    {
        if (p_)
            p_->Finish(event_);
    }
    void Offset(int32_t offset)
    {
        if (p_)
            p_->Offset(offset);
    }
    Bar(const Bar&) = delete;
    Bar& operator=(const Bar&) = delete;

private:
    CommandProgress* p_;
    TEventoProgresso& event_;
};

// The lift of step L for the Select commands: a lift whose memory cannot be had drops the
// selection, and the runner puts back whatever the command did before it.
Result Lift(CommandContext& a, bool toRotate = false)
{
    Result r = toRotate ? a.Selection.LevantaParaGirar(a.Channels, a.TornarFlutuante)
                        : a.Selection.Levanta(a.Channels, a.TornarFlutuante);
    if (!r)
        a.Selection.Retira(false, true, a.Channels);
    return r;
}

class CmdUndo : public EditorCommand {
public:
    explicit CmdUndo(bool back) : back_(back) {}
    bool Enabled(const CommandContext& a) const override
    {
        return back_ ? a.Engine.EdUndo.PodeDesfazer : a.Engine.EdUndo.PodeRefazer;
    }
    CommandOutcome Execute(CommandContext& a) override
    {
        // The composed image shows the floating pixels over the selection's box: that part
        // is composed again, whatever the step does to the selection.
        QRegion changed;
        const Region& before = a.Engine.EdSelecao.RetornaRegiao();
        if (a.Selection.Existe() && before)
            changed = before->boundingRect();
        QRegion putBack;
        Result r = back_ ? a.Engine.EdUndo.PegaImagemTras(&putBack) : a.Engine.EdUndo.PegaImagemFrente(&putBack);
        if (!r)
            return CommandOutcome::Failure(std::move(r));
        CommandOutcome f;
        f.UndoPlanes = 0;
        f.Then = CommandOutcome::Display::FollowUndo;
        f.Restored = changed + putBack;
        return f;
    }

private:
    bool back_;
};

class CmdCut : public EditorCommand {
public:
    bool Enabled(const CommandContext& a) const override { return a.Selection.Existe(); }
    CommandOutcome Execute(CommandContext& a) override
    {
        TGerenciaBitmaps& b = a.Engine.EdBmp;
        b.BmpFlutuante.Fill(RetornaRGB(b.CorFundo));
        b.BmpFlutuanteAlfa.Fill(uint8_t(b.CorFundoA & 0xFF));
        a.Selection.FlutuanteMudou();
        CommandOutcome f;
        f.Marked = Whole(a.Engine);
        return f;
    }
};

class CmdDelete : public EditorCommand {
public:
    bool Enabled(const CommandContext& a) const override { return a.Selection.Existe(); }
    CommandOutcome Execute(CommandContext& a) override
    {
        a.Selection.Retira(false, true, a.Channels);
        CommandOutcome f;
        f.SelectionChanged = true;
        f.Marked = Whole(a.Engine);
        return f;
    }
};

class CmdSelecionaNada : public EditorCommand {
public:
    bool Enabled(const CommandContext& a) const override { return a.Selection.Existe(); }
    CommandOutcome Execute(CommandContext& a) override
    {
        a.Selection.Retira(true, true, a.Channels);
        CommandOutcome f;
        f.SelectionChanged = true;
        return f;
    }
};

class CmdSelecionaTudo : public EditorCommand {
public:
    explicit CmdSelecionaTudo(bool toRotate = false) : toRotate_(toRotate) {}
    bool Enabled(const CommandContext&) const override { return true; }
    CommandOutcome Execute(CommandContext& a) override
    {
        CommandOutcome f;
        f.Then = CommandOutcome::Display::Show;
        // The window's tool bars follow the selection, as after a selection by the mouse.
        f.SelectionChanged = true;
        a.Touch();
        // Without a selection to set down first, the floating pair is the whole drawing as
        // the step before holds it, and with Make Float the drawing stays as it was.
        if (!a.Selection.Existe())
            f.UndoPlanes = TEdUndo::kFlutuanteDoDesenho |
                           (a.TornarFlutuante ? 0u : unsigned(TEdUndo::kCor | TEdUndo::kAlfa));
        if (a.Selection.Existe())
            a.Selection.Retira(true, true, a.Channels);
        TEdSelecao& s = a.Engine.EdSelecao;
        s.EliminaPontos();
        s.AdicionaPontosRect(Whole(a.Engine), true);
        if (AreaDispatch::SubTipoSelec(a.Engine.EdFerra) == 2)
            s.FixaMIcones(true);
        s.CriaRegiaoTemp();
        s.AdicionaRegiaoTemp();
        if (Result r = Lift(a, toRotate_); !r) {
            f.Status = std::move(r);
            f.UndoPlanes = 0;
        }
        return f;
    }

private:
    bool toRotate_;
};

class CmdSelecionaInverso : public EditorCommand {
public:
    bool Enabled(const CommandContext& a) const override { return a.Selection.Existe(); }
    CommandOutcome Execute(CommandContext& a) override
    {
        CommandOutcome f;
        f.SelectionChanged = true;
        a.Touch();
        TEdSelecao& s = a.Engine.EdSelecao;
        s.FixaAtivada(false);
        s.EliminaPontos();
        s.SalvaRegiao();
        a.Selection.Retira(true, true, a.Channels);
        s.RestauraRegiao();
        s.InverteRegiao(Whole(a.Engine));
        const TRect box = s.RetanguloSelecionado();
        if (box.Right > box.Left && box.Bottom > box.Top) {
            const int32_t sub = AreaDispatch::SubTipoSelec(a.Engine.EdFerra);
            if (sub == 2 || sub == 3)
                s.FixaMIcones(true);
            if (Result r = Lift(a); !r) {
                f.Status = std::move(r);
                f.UndoPlanes = 0;
            }
        } else {
            s.ExcluiRegiao();
            a.Selection.Toma();
        }
        return f;
    }
};

class CmdFlip : public EditorCommand {
public:
    CmdFlip(bool h, bool v) : h_(h), v_(v) {}
    bool Enabled(const CommandContext&) const override { return true; }
    CommandOutcome Execute(CommandContext& a) override
    {
        TGerenciaBitmaps& b = a.Engine.EdBmp;
        TEdImagem& img = a.Engine.EdImagem;
        CommandOutcome f;
        Bar bar(a.Progress, img.OnProgresso, h_ && v_ ? 400 : 200);
        a.Engine.EdMapa.Limpa();
        auto offset = [&bar](int32_t done) { bar.Offset(done); };
        if (a.Selection.Existe()) {
            f.Marked = a.Selection.Espelha(h_, v_, a.Channels, offset);
            return f;
        }
        int32_t done = 0;
        auto flip = [&](auto& plane) {
            if (h_) {
                offset(done);
                img.FlipHorizontal(plane);
                done += 100;
            }
            if (v_) {
                offset(done);
                img.FlipVertical(plane);
                done += 100;
            }
        };
        if (a.Channels.EditarRGB)
            flip(b.BmpDesenho);
        if (a.Channels.EditarAlfa)
            flip(b.BmpDesenhoAlfa);
        f.Marked = Whole(a.Engine);
        return f;
    }

private:
    bool h_, v_;
};

class CmdRotate : public EditorCommand {
public:
    explicit CmdRotate(int32_t degrees) : degrees_(degrees) {}
    bool Enabled(const CommandContext& a) const override { return a.Selection.Existe(); }
    CommandOutcome Execute(CommandContext& a) override
    {
        TEdSelecao& s = a.Engine.EdSelecao;
        const bool handles = s.MIcones;
        s.FixaAtivada(false);
        s.FixaMIcones(false);
        TRect changed{};
        Result turned = Result::Success();
        {
            Bar bar(a.Progress, a.Engine.EdImagem.OnProgresso, 100);
            turned = a.Selection.Gira(degrees_, changed);
        }
        // A turn that could not be made leaves the selection as it was.
        s.FixaMIcones(turned || handles);
        s.FixaAtivada(a.Selection.Existe());
        if (!turned) {
            CommandOutcome f = CommandOutcome::Failure(std::move(turned));
            f.Then = CommandOutcome::Display::Show;
            return f;
        }
        // A stretch source that cannot be had now is taken at the first stretch.
        (void)a.Selection.CopiaParaEsticar();
        a.Selection.FlutuanteMudou();
        CommandOutcome f;
        // Only the floating pixels turn: the drawing is as the step before holds it.
        f.UndoPlanes = TEdUndo::kFlutuante | TEdUndo::kFlutuanteAlfa;
        f.Marked = changed;
        return f;
    }

private:
    int32_t degrees_;
};

class CmdPaste : public EditorCommand {
public:
    bool Enabled(const CommandContext& a) const override { return a.Clipboard && a.Clipboard->HasPicture(); }
    CommandOutcome Execute(CommandContext& a) override
    {
        Plane32 colour;
        Plane8 alpha;
        bool hasColour = false, hasAlpha = false;
        if (Result r = a.Clipboard->Read(colour, alpha, hasColour, hasAlpha); !r)
            return CommandOutcome::Failure(std::move(r));
        // Without a colour image the floating pixels stay as they are.
        if (!hasColour || colour.Empty())
            return CommandOutcome::Nothing();
        if (Result r = a.Selection.Cola(colour, alpha, hasAlpha); !r)
            return CommandOutcome::Failure(std::move(r));
        a.Touch();
        TGerenciaBitmaps& b = a.Engine.EdBmp;
        TEdSelecao& s = a.Engine.EdSelecao;
        if (!a.Selection.Existe()) {
            // A rectangle of the image's size at the top-left corner of what is shown.
            s.FixaTipoSelecao(tsIgual);
            s.EliminaPontos();
            s.AdicionaPontosRect({0, 0, b.BmpFlutuante.Width(), b.BmpFlutuante.Height()}, false);
            s.CriaRegiaoTemp();
            s.AdicionaRegiaoTemp();
            s.MoveAreas({0, 0}, a.PosicaoDesenho);
            s.RecriaRegioes();
            a.Selection.Toma();
        }
        // The selection tool in its stretch mode, the handles showing.
        a.Engine.EdFerra.FixaTipo(tfSelec);
        s.FixaTipoSelecao(tsIgual);
        a.Engine.EdFerra.FixaSubTipoSelec(2);
        if (a.Selection.Existe()) {
            s.FixaTipoIcone(tiEsticar);
            s.FixaMIcones(true);
            s.CriaIcones();
        }
        // The stretch source is part of the pasted selection: without it nothing is pasted.
        if (Result r = a.Selection.CopiaParaEsticar(); !r)
            return CommandOutcome::Failure(std::move(r));
        a.Selection.FlutuanteMudou();
        s.FixaAtivada(a.Selection.Existe());
        CommandOutcome f;
        f.SelectionChanged = true;
        // Only the pasted box is written back: the drawing under it has not changed.
        f.Marked = NormalizaRetangulo(a.Selection.Retangulo());
        return f;
    }
};

}  // namespace

std::unique_ptr<EditorCommand> Desfaz() { return std::make_unique<CmdUndo>(true); }
std::unique_ptr<EditorCommand> Refaz() { return std::make_unique<CmdUndo>(false); }
std::unique_ptr<EditorCommand> Cut() { return std::make_unique<CmdCut>(); }
std::unique_ptr<EditorCommand> Delete() { return std::make_unique<CmdDelete>(); }
std::unique_ptr<EditorCommand> SelecionaTudo() { return std::make_unique<CmdSelecionaTudo>(); }
std::unique_ptr<EditorCommand> SelecionaNada() { return std::make_unique<CmdSelecionaNada>(); }
std::unique_ptr<EditorCommand> SelecionaInverso() { return std::make_unique<CmdSelecionaInverso>(); }
std::unique_ptr<EditorCommand> Flip(bool horizontal, bool vertical)
{
    return std::make_unique<CmdFlip>(horizontal, vertical);
}
std::unique_ptr<EditorCommand> Rotate(int32_t degrees) { return std::make_unique<CmdRotate>(degrees); }
std::unique_ptr<EditorCommand> SelectAllToRotate() { return std::make_unique<CmdSelecionaTudo>(true); }
std::unique_ptr<EditorCommand> Paste() { return std::make_unique<CmdPaste>(); }

namespace {

class CmdFinishFilter : public EditorCommand {
public:
    CmdFinishFilter(TBitmapOriginal& original, bool accepted, std::optional<TRect> shown)
        : original_(original), accepted_(accepted), shown_(shown)
    {
    }
    bool Enabled(const CommandContext&) const override { return true; }
    CommandOutcome Execute(CommandContext& a) override
    {
        TGerenciaBitmaps& b = a.Engine.EdBmp;
        const bool selected = a.Selection.Existe();
        if (!accepted_)
            original_.Restaura(ImagemDe(selected ? b.BmpFlutuante : b.BmpDesenho));
        original_.Libera();
        if (selected)
            a.Selection.FlutuanteMudou();
        CommandOutcome f;
        // Cancelled, the target is as it was before the dialog: no undo step.
        if (!accepted_)
            f.UndoPlanes = 0;
        f.Marked = shown_;
        return f;
    }

private:
    TBitmapOriginal& original_;
    bool accepted_;
    std::optional<TRect> shown_;
};

class CmdPalette : public EditorCommand {
public:
    CmdPalette(bool fromSelection, int32_t n, std::vector<TEntradaCorP>& target)
        : fromSelection_(fromSelection), n_(n), target_(target)
    {
    }
    bool Enabled(const CommandContext&) const override { return true; }
    CommandOutcome Execute(CommandContext& a) override
    {
        TGerenciaBitmaps& b = a.Engine.EdBmp;
        TEdImagem& img = a.Engine.EdImagem;
        Bar bar(a.Progress, img.OnProgresso, 100);
        const Region& region = a.Engine.EdSelecao.RetornaRegiao();
        if (fromSelection_ && a.Selection.Existe() && region) {
            // Only the selected pixels count: everything else of the box is black.
            Plane32 work;
            if (Result r = work.Create(b.BmpFlutuante.Width(), b.BmpFlutuante.Height()); !r)
                return CommandOutcome::Failure(std::move(r));
            const TRect box = a.Engine.EdSelecao.RetanguloSelecionado();
            CopyUnderRegion(b.BmpFlutuante, work, region->translated(-box.Left, -box.Top));
            target_ = img.MontaPalhetaPeloBitmap(work, nullptr, n_, false);
        } else {
            target_ = img.MontaPalhetaPeloBitmap(b.BmpDesenho, nullptr, n_, false);
        }
        bar.Offset(100);
        if (img.OnProgresso)
            img.OnProgresso(0);
        return CommandOutcome::Nothing();
    }

private:
    bool fromSelection_;
    int32_t n_;
    std::vector<TEntradaCorP>& target_;
};

class CmdSaveTemplate : public EditorCommand {
public:
    CmdSaveTemplate(std::filesystem::path file, int32_t& code) : file_(std::move(file)), code_(code) {}
    bool Enabled(const CommandContext& a) const override { return a.Selection.Existe(); }
    CommandOutcome Execute(CommandContext& a) override
    {
        // Memory that runs out past the writer is this code's failure too.
        code_ = templ::kErroSemMemoria;
        std::string message;
        code_ = GravaTemplate(a.Engine, file_, message);
        return code_ == 0 ? CommandOutcome::Nothing() : CommandOutcome::Failure(Result::Failure(std::move(message)));
    }

private:
    std::filesystem::path file_;
    int32_t& code_;
};

class CmdLoadTemplate : public EditorCommand {
public:
    CmdLoadTemplate(std::filesystem::path file, TPaletaTemplate palette, int32_t& code)
        : file_(std::move(file)), palette_(palette), code_(code)
    {
    }
    bool Enabled(const CommandContext& a) const override { return !a.Selection.Existe(); }
    CommandOutcome Execute(CommandContext& a) override
    {
        code_ = templ::kErroSemMemoria;
        std::string message;
        code_ = CarregaTemplate(a.Engine, file_, palette_, message);
        if (code_ != 0) {
            CommandOutcome f = CommandOutcome::Failure(Result::Failure(std::move(message)));
            // The picture and the selection went back as they were: the area follows.
            if (code_ == templ::kErroSemMemoria)
                f.Then = CommandOutcome::Display::FollowUndo;
            return f;
        }
        // The template floats over the drawing in the selection tool, its handles
        // stretching it from the pixels just loaded (the stretch pair is their copy); the
        // rectangle selection's sub-tool goes back to the plain one, the handles staying.
        a.Selection.Toma();
        TEdSelecao& s = a.Engine.EdSelecao;
        TEdFerramentas& tools = a.Engine.EdFerra;
        tools.FixaTipo(tfSelec);
        tools.FixaSubTipoSelec(2);
        s.FixaTipoSelecao(tsIgual);
        if (a.Selection.Existe()) {
            s.FixaTipoIcone(tiEsticar);
            s.FixaMIcones(true);
            s.CriaIcones();
        }
        a.Selection.EsticarEmDia();
        tools.FixaSubTipo(TFerramenta(1));
        CommandOutcome f;
        // The engine kept the undo step with the reading.
        f.UndoPlanes = 0;
        f.SelectionChanged = true;
        f.Marked = Whole(a.Engine);
        return f;
    }

private:
    std::filesystem::path file_;
    TPaletaTemplate palette_;
    int32_t& code_;
};

class CmdMakeFloat : public EditorCommand {
public:
    explicit CmdMakeFloat(bool& setting) : setting_(setting) {}
    bool Enabled(const CommandContext& a) const override { return !a.Selection.Existe(); }
    CommandOutcome Execute(CommandContext&) override
    {
        setting_ = !setting_;
        return CommandOutcome::Nothing();
    }

private:
    bool& setting_;
};

}  // namespace

std::unique_ptr<EditorCommand> FinishFilter(TBitmapOriginal& original, bool accepted, std::optional<TRect> shown)
{
    return std::make_unique<CmdFinishFilter>(original, accepted, shown);
}

std::unique_ptr<EditorCommand> Palette(bool fromSelection, int32_t n, std::vector<TEntradaCorP>& target)
{
    return std::make_unique<CmdPalette>(fromSelection, n, target);
}

}  // namespace commands

std::unique_ptr<EditorCommand> commands::SaveTemplate(std::filesystem::path file, int32_t& code)
{
    return std::make_unique<CmdSaveTemplate>(std::move(file), code);
}

std::unique_ptr<EditorCommand> commands::LoadTemplate(std::filesystem::path file, TPaletaTemplate palette,
                                                      int32_t& code)
{
    return std::make_unique<CmdLoadTemplate>(std::move(file), palette, code);
}

std::unique_ptr<EditorCommand> commands::MakeFloat(bool& setting) { return std::make_unique<CmdMakeFloat>(setting); }

namespace {

// The command an item stands for, with arguments that only its work reads.
std::unique_ptr<EditorCommand> CommandOfItem(EditorItem item)
{
    static std::vector<TEntradaCorP> palette;
    static int32_t code = 0;
    static bool setting = false;
    switch (item) {
    case EditorItem::Undo: return commands::Desfaz();
    case EditorItem::Redo: return commands::Refaz();
    case EditorItem::Cut: return commands::Cut();
    case EditorItem::Delete: return commands::Delete();
    case EditorItem::Paste: return commands::Paste();
    case EditorItem::MakeFloat: return commands::MakeFloat(setting);
    case EditorItem::SelectAll: return commands::SelecionaTudo();
    case EditorItem::SelectNone: return commands::SelecionaNada();
    case EditorItem::SelectInverse: return commands::SelecionaInverso();
    case EditorItem::Flip: return commands::Flip(true, false);
    case EditorItem::SaveTemplate: return commands::SaveTemplate({}, code);
    case EditorItem::LoadTemplate: return commands::LoadTemplate({}, {}, code);
    case EditorItem::PaletteFromPicture:
    case EditorItem::PaletteFromSelection:
        return commands::Palette(item == EditorItem::PaletteFromSelection, 0, palette);
    case EditorItem::Resize:
    case EditorItem::Rotate: return commands::Rotate(0);
    }
    return nullptr;
}

}  // namespace

bool ItemEnabled(EditorItem item, const CommandContext& a)
{
    const std::unique_ptr<EditorCommand> c = CommandOfItem(item);
    // The palette command takes the whole picture when nothing is selected; the item that
    // names the selection as its source is offered only while there is one.
    if (item == EditorItem::PaletteFromSelection && !a.Selection.Existe())
        return false;
    return c && c->Enabled(a);
}
