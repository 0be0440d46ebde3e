#pragma once
// TEdPalheta, the modal dialog "Colors": edits the editor's foreground or background
// colour together with its transparency. Red, green, blue, hue, saturation, brightness and
// transparency in percent are shown in spin edits; the checked radio button chooses the
// component the colour slider holds, while the colour field spans two others.
//
// Use: SetCor for both sides, EditarFrente, exec(); when Resultado is 1, GetCor for both.
// An alpha whose transparency was left as it was comes back exactly as it was handed in.

#include <QDialog>

#include <cstdint>
#include <string>

class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class TBarraCor;
class TEdSpinEdit;
class TQuadroCor;

enum TEdPalCor : uint8_t { epFrente, epFundo };

class TEdPalheta : public QDialog {
    Q_OBJECT
public:
    explicit TEdPalheta(QWidget* parent = nullptr);

    static constexpr const char* kHelpPagina = "ed_selecao_cores.htm";

    // Windows colour values (red in the low byte).
    uint32_t CorFrenteAtual = 0, CorFundoAtual = 0, CorFrenteSelec = 0, CorFundoSelec = 0;
    // Transparencies in percent, handed in and new.
    uint8_t TranspFrenteAtual = 0, TranspFundoAtual = 0, TranspFrenteSelec = 0, TranspFundoSelec = 0;
    uint8_t Resultado = 0;  // 0 while shown, 1 after OK, 2 after Cancel
    bool EditarFrente = true;
    // The editor's current help page, set to this dialog's page when it shows.
    std::string* HelpEntrada = nullptr;

    // The alpha colour is the grey (a, a, a).
    void SetCor(TEdPalCor qual, uint32_t cor, uint32_t corAlfa);
    void GetCor(TEdPalCor qual, uint32_t& cor, uint32_t& corAlfa) const;

    // Components.
    QFrame *PnFrente = nullptr, *PnFundo = nullptr;
    QLabel *LbFrente = nullptr, *LbFundo = nullptr;
    QFrame *PnFrenteAtual = nullptr, *PnFrenteSelec = nullptr, *PnFundoAtual = nullptr, *PnFundoSelec = nullptr;
    QRadioButton *RbVermelho = nullptr, *RbVerde = nullptr, *RbAzul = nullptr, *RbMatiz = nullptr,
                 *RbSaturacao = nullptr, *RbBrilho = nullptr, *RbAlfa = nullptr;
    TEdSpinEdit *SeVermelho = nullptr, *SeVerde = nullptr, *SeAzul = nullptr, *SeMatiz = nullptr,
                *SeSaturacao = nullptr, *SeBrilho = nullptr, *SeAlfa = nullptr;
    TBarraCor* BarraCor = nullptr;
    TQuadroCor* QuadroCor = nullptr;
    QPushButton *BtOk = nullptr, *BtCancel = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void AjustaSpinPelaCor(uint32_t cor, uint8_t transp);
    void AjustaBarraQuadroCor();
    void PegaCoresQuadro(bool rgb, bool hsb);
    void MudaCorPainel();
    void HabilitaBotoesRadio(bool rgb, bool hsb);
    void PainelClick(bool frente);
    void RadioClick(QRadioButton* rb);
    void SpinChange(TEdSpinEdit* se);
    bool MudaValorBarraQuadro(TEdSpinEdit* se);
    void BarraChange();
    void QuadroChange();
    void PintaPainel(QFrame* f, uint32_t cor);

    bool reagir_ = false;
    uint8_t alfaFrente_ = 255, alfaFundo_ = 255;  // the alpha bytes handed in
};

// The dialog of the program, created once and kept for the whole run.
extern TEdPalheta* EdPalheta;
TEdPalheta& ObtemEdPalheta();
