#include "shell/VariationDialog.h"

#include "shell/AircraftTree.h"
#include "controls/Messages.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>

TNewVariationDlg* NewVariationDlg = nullptr;

const char* const kSaveQuestion =
    "You are about to save your properties changes to this aircraft. All properties will be overwritten and cannot be "
    "restored with Tintora. If this is a default plane from Flight Sim, you can only restore the plane by reinstalling "
    "Flight Sim. If this is a freeware or 3rd party plane, it can only be restored by re-installing the original "
    "plane. Are you sure you want to save these changes?";

namespace {
constexpr int kWidth = 373, kHeight = 505, kShift = -48;

// Keeps a label's text on its one line: the font steps down (not below a readable
// size) until the text is as wide as the label at most.
void FitOnOneLine(QLabel* l)
{
    QFont f = l->parentWidget() ? l->parentWidget()->font() : l->font();
    const qreal smallest = 7;
    while (f.pointSizeF() > smallest && QFontMetrics(f).horizontalAdvance(l->text()) > l->contentsRect().width())
        f.setPointSizeF(std::max(smallest, f.pointSizeF() - 0.5));
    l->setFont(f);
}
}

TNewVariationDlg::TNewVariationDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName("NewVariationDlg");
    setProperty("helpContext", 2);
    setFixedSize(kWidth, kHeight);

    auto label = [this](const char* name, int y) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        l->setGeometry(12, y, 349, 16);
        return l;
    };
    auto edit = [this](const char* name, int y) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setGeometry(12, y, 349, 22);
        connect(e, &QLineEdit::returnPressed, this, &TNewVariationDlg::BtOKClick);
        return e;
    };
    lbSource = label("lbSource", 10);  // one line; FormShow sizes its font to the text
    cbSource = new QComboBox(this);
    cbSource->setObjectName("cbSource");
    cbSource->setGeometry(12, 28, 349, 22);
    lbTitle = label("lbTitle", 66);
    ebTitle = edit("ebTitle", 84);
    lbName = label("lbName", 114);
    ebName = edit("ebName", 132);
    lbATCID = label("lbATCID", 162);
    ebATCID = edit("ebATCID", 180);
    lbATCAirline = label("lbATCAirline", 210);
    ebATCAirline = edit("ebATCAirline", 228);
    lbATCFlightNumber = label("lbATCFlightNumber", 258);
    ebATCFlightNumber = edit("ebATCFlightNumber", 276);
    lbDescription = label("lbDescription", 306);
    meDescription = new QPlainTextEdit(this);
    meDescription->setObjectName("meDescription");
    meDescription->setGeometry(12, 324, 349, 132);
    BtOK = new QPushButton(this);
    BtOK->setObjectName("BtOK");
    BtOK->setGeometry(166, 468, 107, 27);
    BtOK->setDefault(true);
    BtCancel = new QPushButton(this);
    BtCancel->setObjectName("BtCancel");
    BtCancel->setGeometry(280, 468, 83, 27);

    connect(cbSource, &QComboBox::currentIndexChanged, this, [this](int) { cbSourceChange(); });
    connect(BtOK, &QPushButton::clicked, this, &TNewVariationDlg::BtOKClick);
    connect(BtCancel, &QPushButton::clicked, this, &QDialog::reject);

    ShowError = [](const QString& text) { MessageDlg(text.toStdString(), MsgIcon::Error, mbOK); };
    AskYesNo = [](const QString& text) {
        return MessageDlg(text.toStdString(), MsgIcon::Warning, mbYes | mbNo) == mrYes;
    };
}

void TNewVariationDlg::AddSource(const QString& text, int index) { cbSource->addItem(text, index); }

const CAircraftInfo* TNewVariationDlg::EntryAt(int item) const
{
    if (item < 0)
        return nullptr;
    bool ok = false;
    int i = cbSource->itemData(item).toInt(&ok);
    return ok ? AircraftEntry(List, i) : nullptr;
}

const CAircraftInfo* TNewVariationDlg::Source() const { return EntryAt(cbSource->currentIndex()); }

void TNewVariationDlg::ApplyShift(int shift)
{
    if (shift == Shift)
        return;
    int dy = shift - Shift;
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        w->move(w->x(), w->y() + dy);
    setFixedSize(kWidth, height() + dy);
    Shift = shift;
}

void TNewVariationDlg::FormShow()
{
    lbSource->setText("Choose a variation to be used as source for textures and properties");
    FitOnOneLine(lbSource);
    lbTitle->setText("Title");
    lbName->setText("Variation Name");
    lbATCID->setText("ATC ID");
    lbATCAirline->setText("ATC Airline");
    lbATCFlightNumber->setText("ATC Flight Number");
    lbDescription->setText("Description");
    BtCancel->setText("Cancel");
    const bool properties = Mode == 1;
    setWindowTitle(properties ? "Variation Properties" : "Create a New Variation");
    for (QWidget* w : {static_cast<QWidget*>(cbSource), static_cast<QWidget*>(lbSource)}) {
        w->setEnabled(!properties);
        w->setVisible(!properties);
    }
    BtOK->setText(properties ? "Save Changes" : "OK");
    ApplyShift(properties ? kShift : 0);
    if (cbSource->count() > 0)
        cbSource->setCurrentIndex(0);
    cbSourceChange();
    if (!kept_.isEmpty()) {
        if (keptSource_ >= 0 && keptSource_ < cbSource->count())
            cbSource->setCurrentIndex(keptSource_);  // fills in that source's values
        SetTexts(kept_);
        kept_.clear();
        keptSource_ = -1;
    }
}

void TNewVariationDlg::KeepTyped()
{
    keptSource_ = cbSource->currentIndex();
    kept_ = Texts();
}

QStringList TNewVariationDlg::Texts() const
{
    return {ebTitle->text(),      ebName->text(),           ebATCID->text(),
            ebATCAirline->text(), ebATCFlightNumber->text(), meDescription->toPlainText()};
}

void TNewVariationDlg::SetTexts(const QStringList& t)
{
    ebTitle->setText(t.value(0));
    ebName->setText(t.value(1));
    ebATCID->setText(t.value(2));
    ebATCAirline->setText(t.value(3));
    ebATCFlightNumber->setText(t.value(4));
    meDescription->setPlainText(t.value(5));
}

void TNewVariationDlg::showEvent(QShowEvent* e)
{
    FormShow();
    QDialog::showEvent(e);
}

void TNewVariationDlg::cbSourceChange()
{
    const CAircraftInfo* s = Source();
    if (!s) {
        shown_.clear();
        return;
    }
    ebTitle->setText(DecodeCfgText(s->Title));
    ebName->setText(DecodeCfgText(s->Variation));
    ebATCID->setText(DecodeCfgText(s->AtcId));
    ebATCAirline->setText(DecodeCfgText(s->AtcAirline));
    ebATCFlightNumber->setText(DecodeCfgText(s->AtcFlightNumber));
    meDescription->clear();
    meDescription->setPlainText(DecodeCfgText(ValueToDescription(s->Description)));
    shown_ = Texts();  // as the widgets hold them
}

VariationFields TNewVariationDlg::Fields() const
{
    const CAircraftInfo* s = Source();
    const bool utf8 = s ? s->Utf8 : true;
    const VariationFields was = s ? ShownFields(*s) : VariationFields{};
    std::string VariationFields::* const order[] = {&VariationFields::Title,          &VariationFields::Name,
                                                    &VariationFields::AtcId,          &VariationFields::AtcAirline,
                                                    &VariationFields::AtcFlightNumber, &VariationFields::Description};
    const QStringList texts = Texts();
    VariationFields f;
    for (int i = 0; i < texts.size(); ++i)
        f.*order[i] = s && i < shown_.size() && texts[i] == shown_[i] ? was.*order[i] : EncodeCfgText(texts[i], utf8);
    return f;
}

void TNewVariationDlg::BtOKClick()
{
    std::vector<std::string> titles;
    for (int i = 0; i < cbSource->count(); ++i)
        if (const CAircraftInfo* e = EntryAt(i))
            titles.push_back(e->Title);
    VariationFields f = Fields();
    const CAircraftInfo* s = Source();
    QChar bad;
    const QStringList texts = Texts();
    for (int i = 0; i < texts.size(); ++i)
        if (i >= shown_.size() || texts[i] != shown_[i])  // what the file holds goes back as it is
            EncodeCfgText(texts[i], s ? s->Utf8 : true, &bad);
    if (!bad.isNull()) {
        ShowError(QString("The letter \"%1\" cannot be written to this aircraft's file, whose texts the "
                          "simulator reads as Windows-1252. Please use another letter.")
                      .arg(bad));
        return;
    }
    std::string error = CheckVariationInput(Mode, f.Title, f.Name, titles);
    if (!error.empty()) {
        ShowError(QString::fromUtf8(error.c_str()));
        return;
    }
    if (Mode == 1 && !AskYesNo(kSaveQuestion))
        return;
    accept();
}
