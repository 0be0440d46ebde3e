#include "editor/engine/EditorCommand.h"

#include "editor/engine/AreaDispatch.h"

#include "platform/Memory.h"

#include <new>
#include <string>
#include <utility>

bool TTransacao::Desfaz()
{
    if (!tocada_ || confirmada_ || desfeita_)
        return false;
    desfeita_ = true;
    return bool(motor_.EdUndo.VoltaAoAtual());
}

Result SemMemoria(const EditorEngine& motor)
{
    return Result::Failure(std::string(kNotEnoughMemory) + " for a picture of " +
                           std::to_string(motor.EdBmp.BmpDesenho.Width()) + " x " +
                           std::to_string(motor.EdBmp.BmpDesenho.Height()));
}

namespace {

// The drawing area follows what was put back; memory that runs out again meanwhile leaves
// the display as it is (the message still comes).
void Segue(const std::function<void()>& segue)
{
    if (!segue)
        return;
    try {
        segue();
    } catch (const std::bad_alloc&) {
    }
}

}  // namespace

CommandRunner::Fim CommandRunner::Run(EditorCommand& c, TAmbienteComando& a)
{
    if (!c.Enabled(a))
        return Fim::Desligado;
    TTransacao t(a.Motor);
    TTransacao* antes = std::exchange(a.Transacao, &t);
    try {
        TFeito f = c.Execute(a);
        a.Transacao = antes;
        return Conclui(f, a, t);
    } catch (const std::bad_alloc&) {
        a.Transacao = antes;
    }
    // Whatever the command had done goes back, touched or not (unless its step was kept).
    t.Toca();
    try {
        (void)t.Desfaz();
    } catch (const std::bad_alloc&) {
    }
    ::Segue(Lados.Segue);
    if (Lados.Avisa)
        Lados.Avisa(SemMemoria(a.Motor));
    return Fim::Falhou;
}

namespace {

// What the drawing area shows after a command.
void Apresenta(const CommandRunner::Ligacoes& l, const TFeito& f)
{
    switch (f.Then) {
    case TFeito::Display::None: break;
    case TFeito::Display::Show:
    case TFeito::Display::ShowAndWriteBack:
        if (l.Mostra)
            l.Mostra(f.Marked, f.Then == TFeito::Display::ShowAndWriteBack);
        break;
    case TFeito::Display::FollowUndo:
        if (f.Restored && l.SegueParte)
            l.SegueParte(*f.Restored);
        else if (l.Segue)
            l.Segue();
        break;
    }
}

}  // namespace

CommandRunner::Fim CommandRunner::Conclui(TFeito& f, TAmbienteComando& a, TTransacao& t)
{
    if (!f.Resultado) {
        // Nothing half done stays: the planes and the selection go back as they were.
        if (t.Desfaz()) {
            if (Lados.Segue)
                Lados.Segue();
        } else {
            Apresenta(Lados, f);
        }
        if (f.SelectionChanged && Lados.Cursor)
            Lados.Cursor();
        if (Lados.Avisa)
            Lados.Avisa(f.Resultado);
        return Fim::Falhou;
    }
    if (f.SelectionChanged && Lados.Barras)
        Lados.Barras();
    if (f.UndoPlanes != 0) {
        Result r = a.Motor.EdUndo.AdicionaImagens(f.UndoPlanes);
        if (!r) {
            // The engine put the newest step back (the transaction has nothing left to do).
            t.Confirma();
            if (Lados.Segue)
                Lados.Segue();
            if (Lados.Avisa)
                Lados.Avisa(r);
            return Fim::Falhou;
        }
    }
    t.Confirma();
    if (f.SelectionChanged && Lados.Cursor)
        Lados.Cursor();
    Apresenta(Lados, f);
    return Fim::Feito;
}

bool CommandRunner::GuardaPasso(EditorEngine& motor)
{
    // Work outside a command writes back what it paints: only that part is looked at.
    const Result r = motor.EdUndo.AdicionaPassoDoMouse();
    if (r)
        return true;
    if (Lados.Segue)
        Lados.Segue();
    if (Lados.Avisa)
        Lados.Avisa(r);
    return false;
}

void CommandRunner::FaltouMemoria(EditorEngine& motor)
{
    try {
        (void)motor.EdUndo.VoltaAoAtual();
    } catch (const std::bad_alloc&) {
    }
    ::Segue(Lados.Segue);
    if (Lados.Avisa)
        Lados.Avisa(SemMemoria(motor));
}

namespace comandos {
namespace {

TRect Tudo(const EditorEngine& m) { return {0, 0, m.EdBmp.BmpDesenho.Width(), m.EdBmp.BmpDesenho.Height()}; }

// The bar of one operation, hidden at the end whatever way the operation ends.
class Barra {
public:
    Barra(TBarraComando* b, TEventoProgresso& evento, int32_t maximo) : b_(b), evento_(evento)
    {
        if (b_)
            b_->Inicia(evento_, maximo);
    }
    ~Barra()
    {
        if (b_)
            b_->Fim(evento_);
    }
    void Soma(int32_t offset)
    {
        if (b_)
            b_->Soma(offset);
    }
    Barra(const Barra&) = delete;
    Barra& operator=(const Barra&) = delete;

private:
    TBarraComando* b_;
    TEventoProgresso& evento_;
};

// The lift of step L for the Select commands: a lift whose memory cannot be had drops the
// selection, and the runner puts back whatever the command did before it.
Result Levanta(TAmbienteComando& a, bool paraGirar = false)
{
    Result r = paraGirar ? a.Selecao.LevantaParaGirar(a.Canais, a.TornarFlutuante)
                         : a.Selecao.Levanta(a.Canais, a.TornarFlutuante);
    if (!r)
        a.Selecao.Retira(false, true, a.Canais);
    return r;
}

class CmdUndo : public EditorCommand {
public:
    explicit CmdUndo(bool tras) : tras_(tras) {}
    bool Enabled(const TAmbienteComando& a) const override
    {
        return tras_ ? a.Motor.EdUndo.PodeDesfazer : a.Motor.EdUndo.PodeRefazer;
    }
    TFeito Execute(TAmbienteComando& a) override
    {
        // The composed image shows the floating pixels over the selection's box: that part
        // is composed again, whatever the step does to the selection.
        QRegion mudou;
        const Region& antes = a.Motor.EdSelecao.RetornaRegiao();
        if (a.Selecao.Existe() && antes)
            mudou = antes->boundingRect();
        QRegion posto;
        Result r = tras_ ? a.Motor.EdUndo.PegaImagemTras(&posto) : a.Motor.EdUndo.PegaImagemFrente(&posto);
        if (!r)
            return TFeito::Falha(std::move(r));
        TFeito f;
        f.UndoPlanes = 0;
        f.Then = TFeito::Display::FollowUndo;
        f.Restored = mudou + posto;
        return f;
    }

private:
    bool tras_;
};

class CmdCorta : public EditorCommand {
public:
    bool Enabled(const TAmbienteComando& a) const override { return a.Selecao.Existe(); }
    TFeito Execute(TAmbienteComando& a) override
    {
        TGerenciaBitmaps& b = a.Motor.EdBmp;
        b.BmpFlutuante.Fill(RetornaRGB(b.CorFundo));
        b.BmpFlutuanteAlfa.Fill(uint8_t(b.CorFundoA & 0xFF));
        a.Selecao.FlutuanteMudou();
        TFeito f;
        f.Marked = Tudo(a.Motor);
        return f;
    }
};

class CmdApaga : public EditorCommand {
public:
    bool Enabled(const TAmbienteComando& a) const override { return a.Selecao.Existe(); }
    TFeito Execute(TAmbienteComando& a) override
    {
        a.Selecao.Retira(false, true, a.Canais);
        TFeito f;
        f.SelectionChanged = true;
        f.Marked = Tudo(a.Motor);
        return f;
    }
};

class CmdSelecionaNada : public EditorCommand {
public:
    bool Enabled(const TAmbienteComando& a) const override { return a.Selecao.Existe(); }
    TFeito Execute(TAmbienteComando& a) override
    {
        a.Selecao.Retira(true, true, a.Canais);
        TFeito f;
        f.SelectionChanged = true;
        return f;
    }
};

class CmdSelecionaTudo : public EditorCommand {
public:
    explicit CmdSelecionaTudo(bool paraGirar = false) : paraGirar_(paraGirar) {}
    bool Enabled(const TAmbienteComando&) const override { return true; }
    TFeito Execute(TAmbienteComando& a) override
    {
        TFeito f;
        f.Then = TFeito::Display::Show;
        // The window's tool bars follow the selection, as after a selection by the mouse.
        f.SelectionChanged = true;
        a.Toca();
        // Without a selection to set down first, the floating pair is the whole drawing as
        // the step before holds it, and with Make Float the drawing stays as it was.
        if (!a.Selecao.Existe())
            f.UndoPlanes = TEdUndo::kFlutuanteDoDesenho |
                           (a.TornarFlutuante ? 0u : unsigned(TEdUndo::kCor | TEdUndo::kAlfa));
        if (a.Selecao.Existe())
            a.Selecao.Retira(true, true, a.Canais);
        TEdSelecao& s = a.Motor.EdSelecao;
        s.EliminaPontos();
        s.AdicionaPontosRect(Tudo(a.Motor), true);
        if (AreaDispatch::SubTipoSelec(a.Motor.EdFerra) == 2)
            s.FixaMIcones(true);
        s.CriaRegiaoTemp();
        s.AdicionaRegiaoTemp();
        if (Result r = Levanta(a, paraGirar_); !r) {
            f.Resultado = std::move(r);
            f.UndoPlanes = 0;
        }
        return f;
    }

private:
    bool paraGirar_;
};

class CmdSelecionaInverso : public EditorCommand {
public:
    bool Enabled(const TAmbienteComando& a) const override { return a.Selecao.Existe(); }
    TFeito Execute(TAmbienteComando& a) override
    {
        TFeito f;
        f.SelectionChanged = true;
        a.Toca();
        TEdSelecao& s = a.Motor.EdSelecao;
        s.FixaAtivada(false);
        s.EliminaPontos();
        s.SalvaRegiao();
        a.Selecao.Retira(true, true, a.Canais);
        s.RestauraRegiao();
        s.InverteRegiao(Tudo(a.Motor));
        const TRect caixa = s.RetanguloSelecionado();
        if (caixa.Right > caixa.Left && caixa.Bottom > caixa.Top) {
            const int32_t sub = AreaDispatch::SubTipoSelec(a.Motor.EdFerra);
            if (sub == 2 || sub == 3)
                s.FixaMIcones(true);
            if (Result r = Levanta(a); !r) {
                f.Resultado = std::move(r);
                f.UndoPlanes = 0;
            }
        } else {
            s.ExcluiRegiao();
            a.Selecao.Toma();
        }
        return f;
    }
};

class CmdEspelha : public EditorCommand {
public:
    CmdEspelha(bool h, bool v) : h_(h), v_(v) {}
    bool Enabled(const TAmbienteComando&) const override { return true; }
    TFeito Execute(TAmbienteComando& a) override
    {
        TGerenciaBitmaps& b = a.Motor.EdBmp;
        TEdImagem& img = a.Motor.EdImagem;
        TFeito f;
        Barra barra(a.Barra, img.OnProgresso, h_ && v_ ? 400 : 200);
        a.Motor.EdMapa.Limpa();
        auto soma = [&barra](int32_t feito) { barra.Soma(feito); };
        if (a.Selecao.Existe()) {
            f.Marked = a.Selecao.Espelha(h_, v_, a.Canais, soma);
            return f;
        }
        int32_t feito = 0;
        auto espelha = [&](auto& plano) {
            if (h_) {
                soma(feito);
                img.FlipHorizontal(plano);
                feito += 100;
            }
            if (v_) {
                soma(feito);
                img.FlipVertical(plano);
                feito += 100;
            }
        };
        if (a.Canais.EditarRGB)
            espelha(b.BmpDesenho);
        if (a.Canais.EditarAlfa)
            espelha(b.BmpDesenhoAlfa);
        f.Marked = Tudo(a.Motor);
        return f;
    }

private:
    bool h_, v_;
};

class CmdGira : public EditorCommand {
public:
    explicit CmdGira(int32_t graus) : graus_(graus) {}
    bool Enabled(const TAmbienteComando& a) const override { return a.Selecao.Existe(); }
    TFeito Execute(TAmbienteComando& a) override
    {
        TEdSelecao& s = a.Motor.EdSelecao;
        const bool icones = s.MIcones;
        s.FixaAtivada(false);
        s.FixaMIcones(false);
        TRect mudou{};
        Result girou = Result::Success();
        {
            Barra barra(a.Barra, a.Motor.EdImagem.OnProgresso, 100);
            girou = a.Selecao.Gira(graus_, mudou);
        }
        // A turn that could not be made leaves the selection as it was.
        s.FixaMIcones(girou || icones);
        s.FixaAtivada(a.Selecao.Existe());
        if (!girou) {
            TFeito f = TFeito::Falha(std::move(girou));
            f.Then = TFeito::Display::Show;
            return f;
        }
        // A stretch source that cannot be had now is taken at the first stretch.
        (void)a.Selecao.CopiaParaEsticar();
        a.Selecao.FlutuanteMudou();
        TFeito f;
        // Only the floating pixels turn: the drawing is as the step before holds it.
        f.UndoPlanes = TEdUndo::kFlutuante | TEdUndo::kFlutuanteAlfa;
        f.Marked = mudou;
        return f;
    }

private:
    int32_t graus_;
};

class CmdCola : public EditorCommand {
public:
    bool Enabled(const TAmbienteComando& a) const override { return a.Clipboard && a.Clipboard->HasPicture(); }
    TFeito Execute(TAmbienteComando& a) override
    {
        Plane32 cor;
        Plane8 alfa;
        bool temCor = false, temAlfa = false;
        if (Result r = a.Clipboard->Read(cor, alfa, temCor, temAlfa); !r)
            return TFeito::Falha(std::move(r));
        // Without a colour image the floating pixels stay as they are.
        if (!temCor || cor.Empty())
            return TFeito::Nada();
        if (Result r = a.Selecao.Cola(cor, alfa, temAlfa); !r)
            return TFeito::Falha(std::move(r));
        a.Toca();
        TGerenciaBitmaps& b = a.Motor.EdBmp;
        TEdSelecao& s = a.Motor.EdSelecao;
        if (!a.Selecao.Existe()) {
            // A rectangle of the image's size at the top-left corner of what is shown.
            s.FixaTipoSelecao(tsIgual);
            s.EliminaPontos();
            s.AdicionaPontosRect({0, 0, b.BmpFlutuante.Width(), b.BmpFlutuante.Height()}, false);
            s.CriaRegiaoTemp();
            s.AdicionaRegiaoTemp();
            s.MoveAreas({0, 0}, a.PosicaoDesenho);
            s.RecriaRegioes();
            a.Selecao.Toma();
        }
        // The selection tool in its stretch mode, the handles showing.
        a.Motor.EdFerra.FixaTipo(tfSelec);
        s.FixaTipoSelecao(tsIgual);
        a.Motor.EdFerra.FixaSubTipoSelec(2);
        if (a.Selecao.Existe()) {
            s.FixaTipoIcone(tiEsticar);
            s.FixaMIcones(true);
            s.CriaIcones();
        }
        // The stretch source is part of the pasted selection: without it nothing is pasted.
        if (Result r = a.Selecao.CopiaParaEsticar(); !r)
            return TFeito::Falha(std::move(r));
        a.Selecao.FlutuanteMudou();
        s.FixaAtivada(a.Selecao.Existe());
        TFeito f;
        f.SelectionChanged = true;
        // Only the pasted box is written back: the drawing under it has not changed.
        f.Marked = NormalizaRetangulo(a.Selecao.Retangulo());
        return f;
    }
};

}  // namespace

std::unique_ptr<EditorCommand> Desfaz() { return std::make_unique<CmdUndo>(true); }
std::unique_ptr<EditorCommand> Refaz() { return std::make_unique<CmdUndo>(false); }
std::unique_ptr<EditorCommand> Corta() { return std::make_unique<CmdCorta>(); }
std::unique_ptr<EditorCommand> Apaga() { return std::make_unique<CmdApaga>(); }
std::unique_ptr<EditorCommand> SelecionaTudo() { return std::make_unique<CmdSelecionaTudo>(); }
std::unique_ptr<EditorCommand> SelecionaNada() { return std::make_unique<CmdSelecionaNada>(); }
std::unique_ptr<EditorCommand> SelecionaInverso() { return std::make_unique<CmdSelecionaInverso>(); }
std::unique_ptr<EditorCommand> Espelha(bool horizontal, bool vertical)
{
    return std::make_unique<CmdEspelha>(horizontal, vertical);
}
std::unique_ptr<EditorCommand> Gira(int32_t graus) { return std::make_unique<CmdGira>(graus); }
std::unique_ptr<EditorCommand> SelecionaTudoParaGirar() { return std::make_unique<CmdSelecionaTudo>(true); }
std::unique_ptr<EditorCommand> Cola() { return std::make_unique<CmdCola>(); }

namespace {

class CmdConcluiFiltro : public EditorCommand {
public:
    CmdConcluiFiltro(TBitmapOriginal& original, bool aceito, std::optional<TRect> mostra)
        : original_(original), aceito_(aceito), mostra_(mostra)
    {
    }
    bool Enabled(const TAmbienteComando&) const override { return true; }
    TFeito Execute(TAmbienteComando& a) override
    {
        TGerenciaBitmaps& b = a.Motor.EdBmp;
        const bool sel = a.Selecao.Existe();
        if (!aceito_)
            original_.Restaura(ImagemDe(sel ? b.BmpFlutuante : b.BmpDesenho));
        original_.Libera();
        if (sel)
            a.Selecao.FlutuanteMudou();
        TFeito f;
        // Cancelled, the target is as it was before the dialog: no undo step.
        if (!aceito_)
            f.UndoPlanes = 0;
        f.Marked = mostra_;
        return f;
    }

private:
    TBitmapOriginal& original_;
    bool aceito_;
    std::optional<TRect> mostra_;
};

class CmdPalheta : public EditorCommand {
public:
    CmdPalheta(bool daSelecao, int32_t n, std::vector<TEntradaCorP>& destino)
        : daSelecao_(daSelecao), n_(n), destino_(destino)
    {
    }
    bool Enabled(const TAmbienteComando&) const override { return true; }
    TFeito Execute(TAmbienteComando& a) override
    {
        TGerenciaBitmaps& b = a.Motor.EdBmp;
        TEdImagem& img = a.Motor.EdImagem;
        Barra barra(a.Barra, img.OnProgresso, 100);
        const Region& regiao = a.Motor.EdSelecao.RetornaRegiao();
        if (daSelecao_ && a.Selecao.Existe() && regiao) {
            // Only the selected pixels count: everything else of the box is black.
            Plane32 trabalho;
            if (Result r = trabalho.Create(b.BmpFlutuante.Width(), b.BmpFlutuante.Height()); !r)
                return TFeito::Falha(std::move(r));
            const TRect caixa = a.Motor.EdSelecao.RetanguloSelecionado();
            CopyUnderRegion(b.BmpFlutuante, trabalho, regiao->translated(-caixa.Left, -caixa.Top));
            destino_ = img.MontaPalhetaPeloBitmap(trabalho, nullptr, n_, false);
        } else {
            destino_ = img.MontaPalhetaPeloBitmap(b.BmpDesenho, nullptr, n_, false);
        }
        barra.Soma(100);
        if (img.OnProgresso)
            img.OnProgresso(0);
        return TFeito::Nada();
    }

private:
    bool daSelecao_;
    int32_t n_;
    std::vector<TEntradaCorP>& destino_;
};

class CmdSaveTemplate : public EditorCommand {
public:
    CmdSaveTemplate(std::filesystem::path file, int32_t& code) : file_(std::move(file)), code_(code) {}
    bool Enabled(const TAmbienteComando& a) const override { return a.Selecao.Existe(); }
    TFeito Execute(TAmbienteComando& a) override
    {
        // Memory that runs out past the writer is this code's failure too.
        code_ = templ::kErroSemMemoria;
        std::string message;
        code_ = GravaTemplate(a.Motor, file_, message);
        return code_ == 0 ? TFeito::Nada() : TFeito::Falha(Result::Failure(std::move(message)));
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
    bool Enabled(const TAmbienteComando& a) const override { return !a.Selecao.Existe(); }
    TFeito Execute(TAmbienteComando& a) override
    {
        code_ = templ::kErroSemMemoria;
        std::string message;
        code_ = CarregaTemplate(a.Motor, file_, palette_, message);
        if (code_ != 0) {
            TFeito f = TFeito::Falha(Result::Failure(std::move(message)));
            // The picture and the selection went back as they were: the area follows.
            if (code_ == templ::kErroSemMemoria)
                f.Then = TFeito::Display::FollowUndo;
            return f;
        }
        // The template floats over the drawing in the selection tool, its handles
        // stretching it from the pixels just loaded (the stretch pair is their copy); the
        // rectangle selection's sub-tool goes back to the plain one, the handles staying.
        a.Selecao.Toma();
        TEdSelecao& s = a.Motor.EdSelecao;
        TEdFerramentas& ferra = a.Motor.EdFerra;
        ferra.FixaTipo(tfSelec);
        ferra.FixaSubTipoSelec(2);
        s.FixaTipoSelecao(tsIgual);
        if (a.Selecao.Existe()) {
            s.FixaTipoIcone(tiEsticar);
            s.FixaMIcones(true);
            s.CriaIcones();
        }
        a.Selecao.EsticarEmDia();
        ferra.FixaSubTipo(TFerramenta(1));
        TFeito f;
        // The engine kept the undo step with the reading.
        f.UndoPlanes = 0;
        f.SelectionChanged = true;
        f.Marked = Tudo(a.Motor);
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
    bool Enabled(const TAmbienteComando& a) const override { return !a.Selecao.Existe(); }
    TFeito Execute(TAmbienteComando&) override
    {
        setting_ = !setting_;
        return TFeito::Nada();
    }

private:
    bool& setting_;
};

}  // namespace

std::unique_ptr<EditorCommand> ConcluiFiltro(TBitmapOriginal& original, bool aceito, std::optional<TRect> mostra)
{
    return std::make_unique<CmdConcluiFiltro>(original, aceito, mostra);
}

std::unique_ptr<EditorCommand> Palheta(bool daSelecao, int32_t n, std::vector<TEntradaCorP>& destino)
{
    return std::make_unique<CmdPalheta>(daSelecao, n, destino);
}

}  // namespace comandos

std::unique_ptr<EditorCommand> comandos::SaveTemplate(std::filesystem::path file, int32_t& code)
{
    return std::make_unique<CmdSaveTemplate>(std::move(file), code);
}

std::unique_ptr<EditorCommand> comandos::LoadTemplate(std::filesystem::path file, TPaletaTemplate palette,
                                                      int32_t& code)
{
    return std::make_unique<CmdLoadTemplate>(std::move(file), palette, code);
}

std::unique_ptr<EditorCommand> comandos::MakeFloat(bool& setting) { return std::make_unique<CmdMakeFloat>(setting); }

namespace {

// The command an item stands for, with arguments that only its work reads.
std::unique_ptr<EditorCommand> ComandoDoItem(EditorItem item)
{
    static std::vector<TEntradaCorP> paleta;
    static int32_t codigo = 0;
    static bool ajuste = false;
    switch (item) {
    case EditorItem::Undo: return comandos::Desfaz();
    case EditorItem::Redo: return comandos::Refaz();
    case EditorItem::Cut: return comandos::Corta();
    case EditorItem::Delete: return comandos::Apaga();
    case EditorItem::Paste: return comandos::Cola();
    case EditorItem::MakeFloat: return comandos::MakeFloat(ajuste);
    case EditorItem::SelectAll: return comandos::SelecionaTudo();
    case EditorItem::SelectNone: return comandos::SelecionaNada();
    case EditorItem::SelectInverse: return comandos::SelecionaInverso();
    case EditorItem::Flip: return comandos::Espelha(true, false);
    case EditorItem::SaveTemplate: return comandos::SaveTemplate({}, codigo);
    case EditorItem::LoadTemplate: return comandos::LoadTemplate({}, {}, codigo);
    case EditorItem::PaletteFromPicture:
    case EditorItem::PaletteFromSelection:
        return comandos::Palheta(item == EditorItem::PaletteFromSelection, 0, paleta);
    case EditorItem::Resize:
    case EditorItem::Rotate: return comandos::Gira(0);
    }
    return nullptr;
}

}  // namespace

bool ItemEnabled(EditorItem item, const TAmbienteComando& a)
{
    const std::unique_ptr<EditorCommand> c = ComandoDoItem(item);
    // The palette command takes the whole picture when nothing is selected; the item that
    // names the selection as its source is offered only while there is one.
    if (item == EditorItem::PaletteFromSelection && !a.Selecao.Existe())
        return false;
    return c && c->Enabled(a);
}
