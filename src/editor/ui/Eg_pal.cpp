/*
 * The "Colors" dialog lets the user pick the foreground or background colour and its transparency.
 * Each side has a handed-in value ("Atual", set by SetCor) and a chosen value ("Selec", read by
 * GetCor); showEvent copies Atual into Selec, so nothing from an earlier showing carries over. The
 * seven spin edits, the slider BarraCor and the field QuadroCor each push their changes into the
 * others, and MudaCorPainel writes the result into the side's Selec values. Every programmatic
 * update runs with reagir_ false, so the spins' textChanged and the controls' OnChange callbacks
 * do not echo back. Call SetCor for both sides before exec() and GetCor after it.
 */
#include "editor/ui/Eg_pal.h"

#include "controls/Barracor.h"
#include "controls/EdSpinEdit.h"
#include "controls/Quadrcor.h"
#include "editor/ui/Eg_tela.h"
#include "platform/Numbers.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

// Created on the first ObtemEdPalheta call, with no parent, and not deleted in this file.
TEdPalheta* EdPalheta = nullptr;

// Every call returns the same dialog. The first call creates it.
TEdPalheta& ObtemEdPalheta()
{
    if (!EdPalheta)
        EdPalheta = new TEdPalheta();
    return *EdPalheta;
}

namespace {

uint8_t Vermelho(uint32_t c) { return RetornaValorR(c); }
uint8_t Verde(uint32_t c) { return RetornaValorG(c); }
uint8_t Azul(uint32_t c) { return RetornaValorB(c); }
// The fourth byte is always 0. Values outside 0..255 wrap when cast to uint8_t, but the callers
// pass spin values that lie within 0..255.
uint32_t Rgb(int32_t r, int32_t g, int32_t b) { return RGBA(uint8_t(r), uint8_t(g), uint8_t(b), 0); }

}  // namespace

// Builds a fixed-size layout with the two side panels, seven radio and spin rows, the slider and
// the field. It leaves the red radio checked, so the slider starts on the red model.
TEdPalheta::TEdPalheta(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Colors");
    setObjectName("EdPalheta");
    setFixedSize(475, 314);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // Builds one side's frame with its label and two swatches: the handed-in colour at x 4 and the
    // chosen one at x 81. The label and swatches are returned through the reference parameters.
    auto painel = [this](const char* nome, int y, const char* rotulo, QLabel*& lb, QFrame*& atual, QFrame*& selec) {
        auto* p = new QFrame(this);
        p->setObjectName(nome);
        p->setGeometry(8, y, 160, 62);
        lb = new QLabel(rotulo, p);
        lb->setGeometry(5, 3, 150, 16);
        auto swatch = [p](int x, const QString& n) {
            auto* s = new QFrame(p);
            s->setObjectName(n);
            s->setGeometry(x, 22, 75, 20);
            s->setAutoFillBackground(true);
            return s;
        };
        atual = swatch(4, QString(nome) + "Atual");
        selec = swatch(81, QString(nome) + "Selec");
        // All four widgets report to eventFilter, so a press anywhere on a side's panel makes that
        // side the one being edited.
        for (QObject* o : std::initializer_list<QObject*>{p, lb, atual, selec})
            o->installEventFilter(this);
        return p;
    };
    PnFrente = painel("PnFrente", 8, "ForeGround", LbFrente, PnFrenteAtual, PnFrenteSelec);
    PnFundo = painel("PnFundo", 74, "BackGround", LbFundo, PnFundoAtual, PnFundoSelec);

    // Puts the seven radio buttons in one exclusive group, so exactly one of them is checked at
    // any time. AjustaBarraQuadroCor relies on this.
    auto* grupo = new QButtonGroup(this);
    struct Linha { QRadioButton** rb; TEdSpinEdit** se; const char* texto; int max; };
    // The max column is each spin's range: 255 for the channels, 359 for hue, and 100 for
    // saturation, brightness and transparency.
    const Linha linhas[] = {{&RbVermelho, &SeVermelho, "Red", 255},          {&RbVerde, &SeVerde, "Green", 255},
                            {&RbAzul, &SeAzul, "Blue", 255},                 {&RbMatiz, &SeMatiz, "Hue", 359},
                            {&RbSaturacao, &SeSaturacao, "Saturat", 100},    {&RbBrilho, &SeBrilho, "Bright", 100},
                            {&RbAlfa, &SeAlfa, "Transparency (%)", 100}};
    // Each row is 22 px below the one before, so the seventh row sits at 144 + 6 × 22 = 276.
    int y = 144;
    for (const Linha& l : linhas) {
        *l.rb = new QRadioButton(l.texto, this);
        (*l.rb)->setGeometry(4, y, 124, 20);
        grupo->addButton(*l.rb);
        *l.se = new TEdSpinEdit(this);
        (*l.se)->setGeometry(128, y, 44, 20);
        (*l.se)->MinValue = 0;
        (*l.se)->MaxValue = l.max;
        // Only the three channel spins get a 3-character limit. Rows are told apart by their
        // maximum of 255.
        if (l.max == 255)
            (*l.se)->setMaxLength(3);
        // These locals copy the widget pointers so the lambdas capture the widgets themselves. The
        // linhas array they were read from ends with the constructor.
        QRadioButton* rb = *l.rb;
        TEdSpinEdit* se = *l.se;
        connect(rb, &QRadioButton::clicked, this, [this, rb] { RadioClick(rb); });
        // Fires on every text change, including the ones this dialog makes itself. SpinChange
        // drops them while reagir_ is false.
        connect(se, &QLineEdit::textChanged, this, [this, se] { SpinChange(se); });
        y += 22;
    }
    RbVermelho->setChecked(true);

    BarraCor = new TBarraCor(this);
    BarraCor->setObjectName("BarraCor");
    BarraCor->SetMoldura(TMolduraCor{bvNone, bvNone, 1, 0, bsSingle});
    BarraCor->SetOrientacao(bcBaixoCima);
    BarraCor->setGeometry(176, 8, 30, 260);
    BarraCor->setFocusPolicy(Qt::StrongFocus);
    QuadroCor = new TQuadroCor(this);
    QuadroCor->setObjectName("QuadroCor");
    QuadroCor->SetMoldura(TMolduraCor{bvNone, bvNone, 1, 0, bsSingle});
    QuadroCor->setGeometry(210, 8, 260, 260);
    BarraCor->OnChange = [this] { BarraChange(); };
    QuadroCor->OnChange = [this] { QuadroChange(); };

    BtOk = new QPushButton("&OK", this);
    BtOk->setGeometry(310, 280, 75, 25);
    BtOk->setDefault(true);
    BtCancel = new QPushButton("&Cancel", this);
    BtCancel->setGeometry(392, 280, 75, 25);
    connect(BtOk, &QPushButton::clicked, this, [this] {
        // OK and Cancel set 1 and 2. Closing with Esc or the window's close button goes straight
        // to reject(), so Resultado keeps the 0 that showEvent set.
        Resultado = 1;
        accept();
    });
    connect(BtCancel, &QPushButton::clicked, this, [this] {
        Resultado = 2;
        reject();
    });

    // Form creation: the red slider, the RGB spins enabled.
    BarraCor->SetModelo(bcVermelho);
    // Range 0..255 for the red model, to match the red radio checked above.
    BarraCor->SetMaxima(255);
    BarraCor->SetMinima(0);
    // RGB spins on and HSB spins off, as the red radio requires.
    HabilitaBotoesRadio(true, false);
    setTabOrder(BarraCor, QuadroCor);
}

// Stores only the handed-in values. The alpha is the red byte of corAlfa, because the alpha colour
// is a grey. For example, an alpha of 255 gives a transparency of 0%. The Selec values are filled
// in only when the dialog shows.
void TEdPalheta::SetCor(TEdPalCor qual, uint32_t cor, uint32_t corAlfa)
{
    const uint8_t a = Vermelho(corAlfa);
    if (qual == epFrente) {
        CorFrenteAtual = cor;
        alfaFrente_ = a;
        TranspFrenteAtual = uint8_t(TransparenciaDeAlfa(a));
    } else {
        CorFundoAtual = cor;
        alfaFundo_ = a;
        TranspFundoAtual = uint8_t(TransparenciaDeAlfa(a));
    }
}

// Returns the chosen colour and rebuilds the alpha grey. For example, a handed-in alpha of 128 is
// shown as 50%. If the user leaves it at 50%, 128 comes back. If they set 40%,
// AlfaDeTransparencia(40) is returned instead.
void TEdPalheta::GetCor(TEdPalCor qual, uint32_t& cor, uint32_t& corAlfa) const
{
    const bool frente = qual == epFrente;
    cor = frente ? CorFrenteSelec : CorFundoSelec;
    const uint8_t t = frente ? TranspFrenteSelec : TranspFundoSelec;
    const uint8_t tAtual = frente ? TranspFrenteAtual : TranspFundoAtual;
    // An untouched transparency gives back the alpha byte itself, not its rounded percentage.
    const uint8_t a = t == tAtual ? (frente ? alfaFrente_ : alfaFundo_) : AlfaDeTransparencia(t);
    // All three bytes carry the alpha.
    corAlfa = Rgb(a, a, a);
}

// Uses the low three bytes as red, green and blue. The colour shows only because the swatches are
// created with autoFillBackground.
void TEdPalheta::PintaPainel(QFrame* f, uint32_t cor)
{
    QPalette p = f->palette();
    p.setColor(QPalette::Window, QColor(Vermelho(cor), Verde(cor), Azul(cor)));
    f->setPalette(p);
}

// Resets the dialog from the handed-in values each time it shows. reagir_ stays false until the
// end, so none of the SetValue or slider updates below echo back.
void TEdPalheta::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Points the editor's help entry at this dialog's page.
    if (HelpEntrada)
        *HelpEntrada = kHelpPagina;
    reagir_ = false;
    Resultado = 0;
    CorFrenteSelec = CorFrenteAtual;
    CorFundoSelec = CorFundoAtual;
    TranspFrenteSelec = TranspFrenteAtual;
    TranspFundoSelec = TranspFundoAtual;
    PintaPainel(PnFrenteAtual, CorFrenteAtual);
    PintaPainel(PnFundoAtual, CorFundoAtual);
    PintaPainel(PnFrenteSelec, CorFrenteSelec);
    PintaPainel(PnFundoSelec, CorFundoSelec);
    PainelClick(EditarFrente);
    reagir_ = false;
    if (EditarFrente)
        AjustaSpinPelaCor(CorFrenteAtual, TranspFrenteAtual);
    else
        AjustaSpinPelaCor(CorFundoAtual, TranspFundoAtual);
    AjustaBarraQuadroCor();
    reagir_ = true;
    BarraCor->setFocus();
}

// Returns false after choosing a side, so the press still reaches the widget that was clicked.
bool TEdPalheta::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonPress) {
        for (QObject* f : std::initializer_list<QObject*>{PnFrente, LbFrente, PnFrenteAtual, PnFrenteSelec})
            if (o == f) {
                PainelClick(true);
                return false;
            }
        for (QObject* f : std::initializer_list<QObject*>{PnFundo, LbFundo, PnFundoAtual, PnFundoSelec})
            if (o == f) {
                PainelClick(false);
                return false;
            }
    }
    return QDialog::eventFilter(o, e);
}

// Loads a colour into all seven spins. Hue, saturation and brightness are computed from the red,
// green and blue spin values as they read after being set, not from cor, so both groups show the
// same colour.
void TEdPalheta::AjustaSpinPelaCor(uint32_t cor, uint8_t transp)
{
    SeVermelho->SetValue(Vermelho(cor));
    SeVerde->SetValue(Verde(cor));
    SeAzul->SetValue(Azul(cor));
    const THSV hsv = RGBParaHSV(uint8_t(SeVermelho->Value()), uint8_t(SeVerde->Value()), uint8_t(SeAzul->Value()));
    SeMatiz->SetValue(hsv.H);
    SeSaturacao->SetValue(hsv.S);
    SeBrilho->SetValue(hsv.V);
    SeAlfa->SetValue(transp);
}

// Copies all seven spin values into the field. Then, for the single checked radio, it sets the
// slider's model, range and position and the field's model, and redraws.
void TEdPalheta::AjustaBarraQuadroCor()
{
    TQuadroCor& q = *QuadroCor;
    q.CorVermelho = uint8_t(SeVermelho->Value());
    q.CorVerde = uint8_t(SeVerde->Value());
    q.CorAzul = uint8_t(SeAzul->Value());
    q.CorMatiz = uint16_t(SeMatiz->Value());
    q.CorSaturacao = uint8_t(SeSaturacao->Value());
    q.CorBrilho = uint8_t(SeBrilho->Value());
    q.CorAlfa = uint8_t(SeAlfa->Value());
    struct Modo { QRadioButton* rb; TBCModelo barra; int32_t max; TQCModelo quadro; TEdSpinEdit* se; };
    const Modo modos[] = {{RbVermelho, bcVermelho, 255, qcVermelho, SeVermelho},
                          {RbVerde, bcVerde, 255, qcVerde, SeVerde},
                          {RbAzul, bcAzul, 255, qcAzul, SeAzul},
                          {RbMatiz, bcMatiz, 359, qcMatiz, SeMatiz},
                          {RbSaturacao, bcBranco, 100, qcSaturacao, SeSaturacao},
                          {RbBrilho, bcBranco, 100, qcBrilho, SeBrilho},
                          {RbAlfa, bcBrancoInv, 100, qcAlfa, SeAlfa}};
    for (const Modo& m : modos)
        if (m.rb->isChecked()) {
            // Saturation and brightness share the bcBranco slider model. Which of the two it means
            // is decided by the radio, as BarraChange shows.
            BarraCor->SetModelo(m.barra);
            // The maximum is set before the position, so a hue up to 359 can follow a channel
            // model whose maximum was 255.
            BarraCor->SetMaxima(m.max);
            BarraCor->SetPosicao(m.se->Value());
            q.Modelo = m.quadro;
        }
    // In transparency mode the field's position is not recomputed from the colour.
    if (!RbAlfa->isChecked())
        q.AjustaPosicaoPelasCores();
    q.AtualizaBitmap();
}

// After one group has been changed through the field, the field holds the other group derived from
// it. The flags choose which group of spins is refreshed from it.
void TEdPalheta::PegaCoresQuadro(bool rgb, bool hsb)
{
    if (rgb) {
        SeVermelho->SetValue(QuadroCor->CorVermelho);
        SeVerde->SetValue(QuadroCor->CorVerde);
        SeAzul->SetValue(QuadroCor->CorAzul);
    }
    if (hsb) {
        SeMatiz->SetValue(QuadroCor->CorMatiz);
        SeSaturacao->SetValue(QuadroCor->CorSaturacao);
        SeBrilho->SetValue(QuadroCor->CorBrilho);
    }
}

// Takes the colour and transparency from the spins into the Selec values of the side being edited,
// and repaints that side's new-colour swatch.
void TEdPalheta::MudaCorPainel()
{
    const uint32_t cor = Rgb(SeVermelho->Value(), SeVerde->Value(), SeAzul->Value());
    const uint8_t t = uint8_t(SeAlfa->Value());
    if (EditarFrente) {
        CorFrenteSelec = cor;
        TranspFrenteSelec = t;
        PintaPainel(PnFrenteSelec, cor);
    } else {
        CorFundoSelec = cor;
        TranspFundoSelec = t;
        PintaPainel(PnFundoSelec, cor);
    }
}

// Only the spins of the checked radio's group take typing.
void TEdPalheta::HabilitaBotoesRadio(bool rgb, bool hsb)
{
    for (TEdSpinEdit* s : {SeVermelho, SeVerde, SeAzul})
        s->setEnabled(rgb);
    for (TEdSpinEdit* s : {SeMatiz, SeSaturacao, SeBrilho})
        s->setEnabled(hsb);
}

// Makes one side the one being edited. The active side gets a raised frame, and boxes go round its
// two swatches. Its chosen values (not the handed-in ones) are loaded, so switching between the
// sides keeps each side's choice. reagir_ is always true on return.
void TEdPalheta::PainelClick(bool frente)
{
    reagir_ = false;
    EditarFrente = frente;
    QFrame* ativo = frente ? PnFrente : PnFundo;
    QFrame* outro = frente ? PnFundo : PnFrente;
    ativo->setFrameStyle(QFrame::Panel | QFrame::Raised);
    ativo->setLineWidth(2);
    outro->setFrameStyle(QFrame::NoFrame);
    const int frenteBorda = frente ? QFrame::Box | QFrame::Plain : QFrame::NoFrame;
    const int fundoBorda = frente ? QFrame::NoFrame : QFrame::Box | QFrame::Plain;
    PnFrenteAtual->setFrameStyle(frenteBorda);
    PnFrenteSelec->setFrameStyle(frenteBorda);
    PnFundoAtual->setFrameStyle(fundoBorda);
    PnFundoSelec->setFrameStyle(fundoBorda);
    if (frente)
        AjustaSpinPelaCor(CorFrenteSelec, TranspFrenteSelec);
    else
        AjustaSpinPelaCor(CorFundoSelec, TranspFundoSelec);
    AjustaBarraQuadroCor();
    reagir_ = true;
}

void TEdPalheta::RadioClick(QRadioButton* rb)
{
    // Restores the earlier reagir_ value rather than forcing it to true. A click that arrives
    // while the dialog is mid-update keeps the guard as it was.
    const bool eraReagir = reagir_;
    reagir_ = false;
    if (rb == RbVermelho || rb == RbVerde || rb == RbAzul)
        HabilitaBotoesRadio(true, false);
    else if (rb == RbMatiz || rb == RbSaturacao || rb == RbBrilho)
        HabilitaBotoesRadio(false, true);
    else
        // While the transparency is held, the colour spins show the colour and take no
        // typing, so OK gives back what they show.
        HabilitaBotoesRadio(false, false);
    AjustaBarraQuadroCor();
    reagir_ = eraReagir;
}

// Returns false for an empty text or a lone sign, which are partial input while the user types. In
// that case nothing moves.
bool TEdPalheta::MudaValorBarraQuadro(TEdSpinEdit* se)
{
    const QString t = se->text();
    if (t.isEmpty() || t == "-" || t == "+")
        return false;
    const int32_t v = se->Value();
    struct Par { TEdSpinEdit* se; QRadioButton* rb; };
    const Par pares[] = {{SeVermelho, RbVermelho}, {SeVerde, RbVerde},         {SeAzul, RbAzul},  {SeMatiz, RbMatiz},
                         {SeSaturacao, RbSaturacao}, {SeBrilho, RbBrilho}, {SeAlfa, RbAlfa}};
    // The slider follows this spin only if it is the component the slider currently holds.
    for (const Par& p : pares)
        if (p.se == se && p.rb->isChecked())
            BarraCor->SetPosicao(v);
    TQuadroCor& q = *QuadroCor;
    if (se == SeVermelho)
        q.CorVermelho = uint8_t(v);
    else if (se == SeVerde)
        q.CorVerde = uint8_t(v);
    else if (se == SeAzul)
        q.CorAzul = uint8_t(v);
    else if (se == SeMatiz)
        q.CorMatiz = uint16_t(v);
    else if (se == SeSaturacao)
        q.CorSaturacao = uint8_t(v);
    else if (se == SeBrilho)
        q.CorBrilho = uint8_t(v);
    else if (se == SeAlfa) {
        // A transparency change goes straight to the side's Selec values through MudaCorPainel,
        // whichever radio is checked.
        q.CorAlfa = uint8_t(v);
        MudaCorPainel();
        if (!RbAlfa->isChecked())
            q.AjustaPosicaoPelasCores();
    }
    q.AtualizaBitmap();
    return true;
}

// Applies one spin's change to the slider and the field. Then it refreshes the other colour group
// from the field: channels update HSB, and hue, saturation or brightness update RGB. The
// transparency spin was already handled in MudaValorBarraQuadro.
void TEdPalheta::SpinChange(TEdSpinEdit* se)
{
    if (!reagir_)
        return;
    reagir_ = false;
    const bool mudou = MudaValorBarraQuadro(se);
    if (mudou && se != SeAlfa) {
        if (se == SeVermelho || se == SeVerde || se == SeAzul)
            PegaCoresQuadro(false, true);
        else
            PegaCoresQuadro(true, false);
        // In transparency mode the colour spins are disabled, so the swatch is not rewritten from
        // them here.
        if (!RbAlfa->isChecked())
            MudaCorPainel();
    }
    reagir_ = true;
}

// Maps the slider's model to the spin and field component it moves, then refreshes the other
// colour group from the field.
void TEdPalheta::BarraChange()
{
    if (!reagir_)
        return;
    reagir_ = false;
    const int32_t p = BarraCor->Posicao();
    TQuadroCor& q = *QuadroCor;
    switch (BarraCor->Modelo()) {
    case bcAzul:
    case bcVerde:
    case bcVermelho: {
        // Picks the spin for the channel model, for example bcVerde → SeVerde.
        TEdSpinEdit* se = BarraCor->Modelo() == bcAzul ? SeAzul : BarraCor->Modelo() == bcVerde ? SeVerde : SeVermelho;
        se->SetValue(p);
        (BarraCor->Modelo() == bcAzul ? q.CorAzul : BarraCor->Modelo() == bcVerde ? q.CorVerde : q.CorVermelho) =
            uint8_t(p);
        PegaCoresQuadro(false, true);
        break;
    }
    // bcBranco serves both saturation and brightness, so the checked radio decides which one
    // moves.
    case bcBranco:
        if (RbSaturacao->isChecked()) {
            SeSaturacao->SetValue(p);
            q.CorSaturacao = uint8_t(p);
            PegaCoresQuadro(true, false);
        } else if (RbBrilho->isChecked()) {
            SeBrilho->SetValue(p);
            q.CorBrilho = uint8_t(p);
            PegaCoresQuadro(true, false);
        }
        break;
    case bcMatiz:
        SeMatiz->SetValue(p);
        q.CorMatiz = uint16_t(p);
        PegaCoresQuadro(true, false);
        break;
    case bcBrancoInv:
        SeAlfa->SetValue(p);
        q.CorAlfa = uint8_t(p);
        (EditarFrente ? TranspFrenteSelec : TranspFundoSelec) = uint8_t(p);
        break;
    case bcPicture: break;
    }
    if (!RbAlfa->isChecked())
        MudaCorPainel();
    q.AtualizaBitmap();
    reagir_ = true;
}

// The field moves the components other than the one the slider holds. Each component whose radio
// is not checked is copied back into its spin. Transparency is not in the table, so the field
// never changes it here.
void TEdPalheta::QuadroChange()
{
    if (!reagir_)
        return;
    reagir_ = false;
    const TQuadroCor& q = *QuadroCor;
    struct Par { QRadioButton* rb; TEdSpinEdit* se; int32_t v; };
    const Par pares[] = {{RbVermelho, SeVermelho, q.CorVermelho}, {RbVerde, SeVerde, q.CorVerde},
                         {RbAzul, SeAzul, q.CorAzul},             {RbMatiz, SeMatiz, q.CorMatiz},
                         {RbSaturacao, SeSaturacao, q.CorSaturacao}, {RbBrilho, SeBrilho, q.CorBrilho}};
    for (const Par& p : pares)
        if (!p.rb->isChecked())
            p.se->SetValue(p.v);
    MudaCorPainel();
    reagir_ = true;
}
