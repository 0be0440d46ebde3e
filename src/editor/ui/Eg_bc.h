#pragma once
// TEdBC: the modal dialog "Brightness & Contrast". Three sliders with their spin edits set
// brightness, contrast and intensity from -100 to 100, three boxes the channels they
// change. Each finished change (a slider or spin button released, a key released on a
// slider or spin edit, a channel box clicked) that differs from the last previewed state
// asks the drawing area for a preview through OnVisualizar; the drawing area copies its
// picture back from BitmapOriginal and runs AplicaBrilhoContraste on it. The dialog is made once and
// keeps its settings from one use to the next.

#include "editor/engine/Eg_filtros.h"

#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QLabel;
class QPushButton;
class TEdSpinEdit;
class TEdTrackBar;

class TEdBC : public QDialog {
    Q_OBJECT
public:
    explicit TEdBC(QWidget* parent = nullptr);

    // -1 while shown and after Cancel or closing, 1 after OK.
    int32_t Resultado = -1;
    // The picture as it was before the dialog: the drawing area fills it before showing
    // the dialog, starts each preview from it, puts it back after Cancel and frees it.
    TBitmapOriginal BitmapOriginal;
    // The preview: the drawing area puts its saved picture back, filters it and redisplays.
    std::function<void()> OnVisualizar;
    // Sets the editor's help page.
    std::function<void(const std::string&)> OnHelpEntrada;
    // Progress of the running filter.
    uint8_t Percentual() const { return filtros_.Percentual; }
    TEventoProgresso OnProgresso;

    // Runs the filter with the current settings.
    void AplicaBrilhoContraste(const TImagem32& bmp);
    TParametrosBC Parametros() const { return atual_; }

    TEdTrackBar *BcBrilho, *BcContraste, *BcIntensidade;
    TEdSpinEdit *SeBrilho, *SeContraste, *SeIntensidade;
    QCheckBox *CbRed, *CbGreen, *CbBlue;
    QPushButton *BtOk, *BtCancel;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void LeValores();
    void MudancaTerminada();
    void SpinMudou(TEdSpinEdit* se, TEdTrackBar* bc);

    TFiltros filtros_;
    TParametrosBC atual_, visto_;
};
