#pragma once
// The dialog that creates a new variation (mode 0) or edits a variation's
// properties (mode 1).

#include "shell/core/AircraftInfo.h"
#include "shell/core/Variations.h"

#include <QDialog>
#include <QStringList>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TNewVariationDlg : public QDialog {
    Q_OBJECT
public:
    explicit TNewVariationDlg(QWidget* parent = nullptr);

    int Mode = 0;                        // 0 create, 1 properties; set before showing
    const TAircraftList* List = nullptr;  // where cbSource's indices point
    int Shift = 0;                       // vertical shift now applied to the controls (0 or -48)

    QLabel* lbSource;
    QComboBox* cbSource;  // item data: index in List
    QLabel *lbTitle, *lbName, *lbATCID, *lbATCAirline, *lbATCFlightNumber, *lbDescription;
    QLineEdit *ebTitle, *ebName, *ebATCID, *ebATCAirline, *ebATCFlightNumber;
    QPlainTextEdit* meDescription;
    QPushButton* BtOK;
    QPushButton* BtCancel;

    // Message hooks (error box; warning question with Yes and No). Tests replace them.
    std::function<void(const QString&)> ShowError;
    std::function<bool(const QString&)> AskYesNo;

    // Adds a source item (a node's text and its index in List).
    void AddSource(const QString& text, int index);

    // What the dialog does when it shows: texts, mode, shift, first source chosen.
    void FormShow();
    void cbSourceChange();
    void BtOKClick();

    // The chosen source entry (null when none).
    const CAircraftInfo* Source() const;
    // The fields as they go into the file of the chosen entry: a field left as the
    // dialog showed it gives the entry's own value back (ShownFields), byte for byte.
    VariationFields Fields() const;
    // The next showing comes back with the source and the texts the user has typed now
    // (after a command that failed), not with the source's values.
    void KeepTyped();

protected:
    void showEvent(QShowEvent* e) override;

private:
    // The six texts in the order of VariationFields.
    QStringList Texts() const;
    void SetTexts(const QStringList& texts);

    void ApplyShift(int shift);
    QStringList shown_;  // the texts as the chosen source filled them in
    int keptSource_ = -1;
    QStringList kept_;  // the texts KeepTyped kept, until the next showing
    // The List entry of cbSource's item `item` (null when none).
    const CAircraftInfo* EntryAt(int item) const;
};

extern TNewVariationDlg* NewVariationDlg;

extern const char* const kSaveQuestion;
