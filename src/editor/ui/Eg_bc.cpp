/*
 * Builds the Brightness & Contrast dialog's widgets and wires them so that a finished change asks
 * for a preview. Each slider runs from 0 to 200 and is kept at its spin edit's value plus 100. The
 * two are synced both ways, and the slider's signals are blocked when the spin edit moves it, so
 * no loop forms. LeValores copies the widgets into atual_, and MudancaTerminada previews only when
 * atual_ differs from visto_, the last previewed settings; AplicaBrilhoContraste filters with
 * atual_.
 */
#include "editor/ui/Eg_bc.h"

#include "controls/EdSpinEdit.h"
#include "controls/EdTrackBar.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

TEdBC::TEdBC(QWidget* parent) : QDialog(parent)
{
    setObjectName("EdBC");
    setWindowTitle("Brightness & Contrast");
    setFixedSize(255, 220);

    struct Linha {
        const char* nome;
        const char* texto;
        TEdTrackBar** bc;
        TEdSpinEdit** se;
    } linhas[] = {
        {"Brilho", "Bright", &BcBrilho, &SeBrilho},
        {"Contraste", "Contrast", &BcContraste, &SeContraste},
        {"Intensidade", "Intensity", &BcIntensidade, &SeIntensidade},
    };
    int y = 6;
    for (const Linha& l : linhas) {
        auto* lb = new QLabel(l.texto, this);
        lb->setObjectName(QString("Lb") + l.nome);
        lb->setGeometry(8, y, 120, 16);
        auto* bc = new TEdTrackBar(this);
        bc->setObjectName(QString("Bc") + l.nome);
        bc->setGeometry(8, y + 18, 170, 22);
        // The slider maps onto the spin range by an offset of 100: slider 130 shows 30 in the spin
        // edit, and slider 0 shows -100.
        bc->setRange(0, 200);
        bc->setValue(100);
        auto* se = new TEdSpinEdit(this);
        se->setObjectName(QString("Se") + l.nome);
        se->setGeometry(186, y + 18, 60, 22);
        se->MinValue = -100, se->MaxValue = 100;
        se->setMaxLength(4);
        se->SetValue(0);
        *l.bc = bc;
        *l.se = se;
        // Moving the slider sets the spin edit; setting the slider from code says nothing.
        connect(bc, &QSlider::valueChanged, this, [se](int p) { se->SetValue(p - 100); });
        // Typing in the spin edit only moves the slider; the preview waits for a key release or a
        // spin button release.
        connect(se, &QLineEdit::textChanged, this, [this, se, bc] { SpinMudou(se, bc); });
        // Releasing the slider's mouse ends a drag, and only then is a preview asked for.
        bc->OnMouseUp = [this](QMouseEvent*) { MudancaTerminada(); };
        // A spin button's release (the button says nothing then) is watched as an event.
        se->UpButton()->installEventFilter(this);
        se->DownButton()->installEventFilter(this);
        // Key releases on the slider or the spin edit also end a change, through eventFilter.
        bc->installEventFilter(this);
        se->installEventFilter(this);
        y += 46;
    }

    auto* gb = new QGroupBox(" Channel ", this);
    gb->setObjectName("GbCanal");
    gb->setGeometry(8, 146, 166, 66);
    CbRed = new QCheckBox("Red", gb);
    CbGreen = new QCheckBox("Green", gb);
    CbBlue = new QCheckBox("Blue", gb);
    const int xs[] = {6, 54, 112}, ws[] = {46, 58, 50};
    int i = 0;
    for (QCheckBox* cb : {CbRed, CbGreen, CbBlue}) {
        cb->setObjectName(QString("Cb") + cb->text());
        cb->setChecked(true);
        cb->setGeometry(xs[i], 28, ws[i], 22);
        ++i;
        connect(cb, &QCheckBox::clicked, this, [this] { MudancaTerminada(); });
    }

    BtOk = new QPushButton("&OK", this);
    BtOk->setObjectName("BtOk");
    BtOk->setGeometry(182, 152, 66, 25);
    BtOk->setDefault(true);
    BtCancel = new QPushButton("&Cancel", this);
    BtCancel->setObjectName("BtCancel");
    BtCancel->setGeometry(182, 184, 66, 25);
    // Reading the values once more before accepting makes Parametros match what the widgets show,
    // even when the last change was never previewed.
    connect(BtOk, &QPushButton::clicked, this, [this] {
        MudancaTerminada();
        Resultado = 1;
        accept();
    });
    connect(BtCancel, &QPushButton::clicked, this, [this] {
        Resultado = -1;
        reject();
    });
}

void TEdBC::AplicaBrilhoContraste(const TImagem32& bmp)
{
    filtros_.OnProgresso = OnProgresso;
    filtros_.AplicaBrilhoContraste(bmp, atual_);
}

void TEdBC::showEvent(QShowEvent* e)
{
    if (OnHelpEntrada)
        OnHelpEntrada("ed_brilho_contraste.htm");
    // The result stays undecided while the dialog is shown, until OK sets it to 1.
    Resultado = -1;
    LeValores();
    // Nothing is previewed yet in this use: a setting kept from the last use applies at OK.
    visto_ = TParametrosBC{};
    QDialog::showEvent(e);
}

bool TEdBC::eventFilter(QObject* o, QEvent* e)
{
    // Mouse releases count only on the spin buttons (TEdTimerSpeedButton), but key releases count
    // on any watched widget.
    if (e->type() == QEvent::KeyRelease ||
        (e->type() == QEvent::MouseButtonRelease && qobject_cast<TEdTimerSpeedButton*>(o)))
        MudancaTerminada();
    // The event is never consumed, so the widgets still handle their own keys and mouse.
    return QDialog::eventFilter(o, e);
}

void TEdBC::LeValores()
{
    atual_.Brilho = SeBrilho->GetValue();
    atual_.Contraste = SeContraste->GetValue();
    atual_.Intensidade = SeIntensidade->GetValue();
    atual_.Vermelho = CbRed->isChecked();
    atual_.Verde = CbGreen->isChecked();
    atual_.Azul = CbBlue->isChecked();
}

void TEdBC::SpinMudou(TEdSpinEdit* se, TEdTrackBar* bc)
{
    const QString t = se->text();
    // A half-typed value is ignored, so typing "-" before a digit does not make the slider jump.
    if (t.isEmpty() || t == "-" || t == "+")
        return;
    int32_t v = se->GetValue();
    // Brightness above 100 is clamped here and written back to the spin edit: typing 150 leaves
    // 100 in the spin edit and 200 on the slider.
    if (se == SeBrilho && v > 100) {
        v = 100;
        se->SetValue(v);
    }
    // Blocking the slider's signals keeps its valueChanged handler from writing the value back
    // into the spin edit while it is being typed.
    const QSignalBlocker quieto(bc);
    bc->setValue(v + 100);
}

void TEdBC::MudancaTerminada()
{
    LeValores();
    // Unchanged settings, such as a release that moved nothing, skip the preview.
    if (atual_ == visto_)
        return;
    if (OnVisualizar)
        OnVisualizar();
    // Recorded after the preview, so the same settings are never previewed twice in a row.
    visto_ = atual_;
}
