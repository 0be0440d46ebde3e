#pragma once
// The texture order dialog: the editing group's thumbnails in a row, with buttons that
// move the selected one left or right; OK keeps the new order.

#include <QDialog>

class CPainelImagens;
class QPushButton;
class TQorPanel;

class TSetOrder : public QDialog {
    Q_OBJECT
public:
    explicit TSetOrder(QWidget* parent = nullptr);

    // Sizes the dialog and its panel for a group of `count` textures.
    void SizeFor(int count);
    // The thumbnails panel object that sits on painelOrdem, null when none does.
    CPainelImagens* Panel() const;

    void FormShow();
    void FormKeyDown(int key);
    void BtnLeftClick();
    void BtnRightClick();

    TQorPanel* painelOrdem = nullptr;
    QPushButton* BtnLeft = nullptr;
    QPushButton* BtnRight = nullptr;
    QPushButton* OK = nullptr;
    QPushButton* Cancel = nullptr;

    static constexpr int kMinimumWidth = 344;
    static constexpr int kItemStep = 67;  // one 64-pixel thumbnail and its gap

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void Move(int by);
};
