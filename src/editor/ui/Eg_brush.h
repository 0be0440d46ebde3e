#pragma once
// TFormBrush, the modal dialog "Edit Brush": edits a 32 x 32 pattern of black and white
// pixels, shown enlarged seven times on a grid, with a pencil or an eraser of width 1 to
// 5, a six-image history (Ctrl+Z and Ctrl+Shift+Z anywhere in the dialog), clearing,
// inverting, and loading and saving the pattern as a bitmap file.
//
// The tools hand the pattern in (AssinalaDesenho) before exec() and take it back
// (RetornaDesenho) after OK. The width keeps its value from one use to the next.

#include <QDialog>
#include <QImage>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;
class TEdSpinEdit;
class TBrushGrade;

enum TFerrBrushDesenho : uint8_t { bdNulo, bdLapis, bdBorracha };

class TFormBrush : public QDialog {
    Q_OBJECT
public:
    explicit TFormBrush(QWidget* parent = nullptr);
    ~TFormBrush() override;

    static constexpr int kLado = 32, kZoom = 7, kVista = 225, kSlots = 6;
    static constexpr int kHelpContexto = 116;
    using TPadrao = std::array<uint8_t, kLado * kLado>;  // 0 black, 255 white, row by row

    // The pattern from / into a picture's top-left 32 x 32 pixels (black stays black,
    // anything else is white; written back as black and white).
    void AssinalaDesenho(const QImage& bitmap);
    void RetornaDesenho(QImage& bitmap) const;
    const TPadrao& Padrao() const { return padrao_; }
    // The enlarged view, 225 x 225 grey.
    const QImage& Grade() const { return grade_; }

    // The file choosers; tests answer them. Empty optional: the user cancelled.
    std::function<std::optional<std::filesystem::path>()> EscolheAbrir, EscolheSalvar;

    TFerrBrushDesenho Ferramenta = bdNulo;
    uint8_t PosicaoHistorico = 0, UltimoHistorico = 0;
    bool PodeDesfazer = false, PodeRefazer = false;

    // Commands, as the buttons give them.
    void DesenhaFigura(int32_t x, int32_t y, bool direito);
    void Desfazer();
    void Refazer();
    void Limpa();
    void Inverte();
    void Carrega();
    void Salva();

    QToolButton *TbUndo = nullptr, *TbRedo = nullptr, *TbLimpa = nullptr, *TbInverte = nullptr,
                *TbLapis = nullptr, *TbBorracha = nullptr;
    TEdSpinEdit* Espessura = nullptr;
    TBrushGrade* ImgEdit = nullptr;
    QLabel* ImgExemplo = nullptr;
    QPushButton *BtLoad = nullptr, *BtSave = nullptr, *BtOk = nullptr, *BtCancel = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    friend class TBrushGrade;
    void MostraDesenho();
    void AdicionaImagemUndo();
    void AtualizaBotoes();
    bool AtalhoHistorico(QKeyEvent* k);

    TPadrao padrao_;
    QImage grade_;
    bool desenhando_ = false, botaoDireito_ = false;
    std::array<TPadrao, kSlots> historico_{};
};

// The enlarged pattern: takes the mouse strokes.
class TBrushGrade : public QWidget {
    Q_OBJECT
public:
    explicit TBrushGrade(TFormBrush& dono, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    TFormBrush& dono_;
};

// The dialog of the program, created once and kept for the whole run.
extern TFormBrush* FormBrush;
TFormBrush& ObtemFormBrush();
