/*
 * Builds the texture order dialog: a sunken panel holding the thumbnails, two arrow buttons, and
 * OK and Cancel. An event filter on all five child widgets sends each key press to the thumbnails
 * panel and still lets the focused control handle it. The panel object is found through a
 * "painelImagens" property on painelOrdem that holds a raw pointer, so every action checks for
 * null first. The arrow buttons swap the selected thumbnail with its neighbour and give the focus
 * back to the panel.
 */
#include "textures/ui/SetOrdem.h"

#include "controls/QorPanel.h"
#include "textures/ui/Cpainelimagens.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QStyle>
#include <QVariant>

#include <algorithm>

namespace {
constexpr int kMargin = 10;
constexpr int kPanelHeight = 64 + 6;
// 10 + 70 + 12 = 92, so the dialog is 92 + 25 + 10 = 127 pixels high.
constexpr int kButtonTop = kMargin + kPanelHeight + 12;
constexpr int kButtonHeight = 25;
}  // namespace

TSetOrder::TSetOrder(QWidget* parent) : QDialog(parent)
{
    setObjectName("SetOrder");
    setProperty("helpContext", 21);  // grouping for editing
    setWindowTitle("Set Texture Order");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    painelOrdem = new TQorPanel(this);
    painelOrdem->setObjectName("painelOrdem");
    painelOrdem->setFrameShape(QFrame::StyledPanel);
    painelOrdem->setFrameShadow(QFrame::Sunken);
    BtnLeft = new QPushButton(this);
    BtnLeft->setObjectName("BtnLeft");
    BtnLeft->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
    // Auto-default is off on every button but OK, so Enter always accepts the dialog rather than
    // pressing whichever button last had the focus.
    BtnLeft->setAutoDefault(false);
    BtnRight = new QPushButton(this);
    BtnRight->setObjectName("BtnRight");
    BtnRight->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    BtnRight->setAutoDefault(false);
    OK = new QPushButton("OK", this);
    OK->setObjectName("OK");
    OK->setDefault(true);
    Cancel = new QPushButton("Cancel", this);
    Cancel->setObjectName("Cancel");
    Cancel->setAutoDefault(false);
    connect(BtnLeft, &QPushButton::clicked, this, &TSetOrder::BtnLeftClick);
    connect(BtnRight, &QPushButton::clicked, this, &TSetOrder::BtnRightClick);
    connect(OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Key preview: the form sees every key before the control that has the focus.
    for (QWidget* w : {static_cast<QWidget*>(painelOrdem), static_cast<QWidget*>(BtnLeft),
                       static_cast<QWidget*>(BtnRight), static_cast<QWidget*>(OK), static_cast<QWidget*>(Cancel)})
        w->installEventFilter(this);
    // Until the caller sizes it for a real group, the dialog is laid out for one thumbnail.
    SizeFor(1);
}

void TSetOrder::SizeFor(int count)
{
    // A count of zero or less is laid out as one thumbnail. For 5 thumbnails the width is 5 × 67 +
    // 23 = 358, and the panel is 338 wide. For 4 or fewer (4 × 67 + 23 = 291) the width stays at
    // 344.
    const int n = std::max(1, count);
    const int width = std::max(kMinimumWidth, n * kItemStep + 23);
    painelOrdem->setGeometry(kMargin, kMargin, n * kItemStep + 3, kPanelHeight);
    BtnLeft->setGeometry(kMargin, kButtonTop, 33, kButtonHeight);
    BtnRight->setGeometry(kMargin + 38, kButtonTop, 33, kButtonHeight);
    // OK and Cancel keep their places measured from the right edge: at width 358 they sit at 188
    // and 268, and Cancel ends 15 pixels before the edge.
    OK->setGeometry(width - kMinimumWidth + 174, kButtonTop, 75, kButtonHeight);
    Cancel->setGeometry(width - kMinimumWidth + 254, kButtonTop, 75, kButtonHeight);
    setFixedSize(width, kButtonTop + kButtonHeight + kMargin);
}

CPainelImagens* TSetOrder::Panel() const
{
    // When the property was never set, the QVariant is invalid and the pointer it yields is null.
    return static_cast<CPainelImagens*>(painelOrdem->property("painelImagens").value<void*>());
}

void TSetOrder::FormShow()
{
    // The title and the Cancel caption are set again on every show, and the focus starts on the
    // panel so the keys reach it at once.
    setWindowTitle("Set Texture Order");
    Cancel->setText("Cancel");
    painelOrdem->setFocus();
}

void TSetOrder::FormKeyDown(int key)
{
    if (CPainelImagens* p = Panel())
        p->TeclaPressionada(key);
}

void TSetOrder::Move(int by)
{
    CPainelImagens* p = Panel();
    if (p) {
        const int a = p->Selected();
        const int b = a + by;
        // A negative selection means nothing is selected. A target outside 0..Count()-1, such as
        // moving the first item left, leaves everything unchanged.
        if (a >= 0 && b >= 0 && b < p->Count()) {
            p->SwapGroupEntries(a, b);
            p->Troca(a, b);
            // The group's entries are swapped before the panel's own items, and Organiza is passed
            // b, the index the thumbnail moved to.
            p->Organiza(true, b);
        }
    }
    // The focus goes back to the panel in every case, including when no move happened, so that
    // arrow keys keep reaching it after a button click.
    painelOrdem->setFocus();
}

void TSetOrder::BtnLeftClick() { Move(-1); }

void TSetOrder::BtnRightClick() { Move(+1); }

void TSetOrder::showEvent(QShowEvent* e)
{
    // The base handler runs first, so the dialog is already shown when the focus is moved to the
    // panel.
    QDialog::showEvent(e);
    FormShow();
}

bool TSetOrder::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress)
        FormKeyDown(static_cast<QKeyEvent*>(e)->key());
    // The event is never consumed here, so the focused control still gets the key after the panel
    // has seen it.
    return QDialog::eventFilter(o, e);
}
