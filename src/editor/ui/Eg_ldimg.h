#pragma once
// The Load Image window: a picture from disk shown so that the user can cut a part out of
// it. It runs a reduced editor engine of its own (no undo, no change map, no write-back;
// an alpha picture only when the picture has transparency) under the editor's drawing
// area, with the rectangle, polygon and magic wand selections in their four combine modes,
// the resize handles, zoom, Select All, None and Inverse, Delete, Paste, and Copy, which
// puts the selected pixels (colour, and alpha where the picture has it) on the clipboard.
// Nothing else leaves the window: the user closes it and pastes the part into the editor.
//
// The window is modal and keeps its engine for the program's run: the last picture, zoom
// and tool stay until the next CopiaBitmap. Closing it ends a polygon in progress and
// drops the selection, the floating pixels put down where they float.

#include "editor/engine/Eg_tipos.h"

#include <QDialog>

#include <memory>
#include <string>

class EditorEngine;
class QAbstractButton;
class QAction;
class QButtonGroup;
class QFrame;
class QImage;
class QLabel;
class QMenu;
class QMenuBar;
class QSpinBox;
class QToolBar;
class QToolButton;
class TCanvasScrollBox;
class TEdRodape;

class TEdLoadImage : public QDialog {
    Q_OBJECT
public:
    explicit TEdLoadImage(QWidget* parent = nullptr);
    ~TEdLoadImage() override;

    // A copy of the picture becomes the drawing, with its alpha when it has an alpha
    // channel; the display is laid out anew and the bars and menus follow.
    void CopiaBitmap(const QImage& bitmap);
    void AjustaMenu();
    // Enables or disables the menus and all their items (a polygon in progress).
    void MudaEstadoMenu(bool ativo);

    // The tool bars (the engine's tool state, four tools).
    void BarraFerramentaClick(QAbstractButton* sender);
    void AjustaBarrasFerramentas();
    void BtAuxClick(int n);
    void BtSelecClick(QAbstractButton* sender);
    void AjustaHelpEntrada();
    std::string HelpEntrada = "ed_interface.htm";

    EditorEngine& Motor() const { return *motor_; }
    TEdRodape& Rodape() const { return *rodape_; }

    // Components.
    QMenuBar* MenuEditor = nullptr;
    QMenu *MnEdit = nullptr, *MnSelect = nullptr, *MnView = nullptr;
    QAction *MnUndo = nullptr, *MnRedo = nullptr, *MnCopy = nullptr, *MnDelete = nullptr, *MnPaste = nullptr;
    QAction *MnSelectAll = nullptr, *MnSelectNone = nullptr, *MnInverse = nullptr;
    QAction *MnZoomIn = nullptr, *MnZoomOut = nullptr, *MnActualSize = nullptr;
    QFrame* PnEsquerdo = nullptr;
    QWidget* BFerram = nullptr;
    QButtonGroup* GrupoFerramentas = nullptr;
    QToolButton *BtSelec = nullptr, *BtSelecPoly = nullptr, *BtMagic = nullptr, *BtZoom = nullptr;
    QFrame* PnSuperior = nullptr;
    QWidget* BFSuperior = nullptr;
    QToolButton *Bt01 = nullptr, *Bt02 = nullptr;
    QFrame* PnSelec = nullptr;
    QToolBar* TbSelec = nullptr;
    QToolButton *BtSelec01 = nullptr, *BtSelec02 = nullptr, *BtSelec03 = nullptr, *BtSelec04 = nullptr;
    QLabel* LbSimilar = nullptr;
    QSpinBox* SpinSimilar = nullptr;
    QFrame* PnRodape = nullptr;
    TCanvasScrollBox* EdArea2 = nullptr;

public slots:
    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void CriaMenus();
    void CriaPaineis();
    void FormShow();
    void FormClose();
    void MostraFerramenta();
    void SpinLarguraChange();
    // The window's shortcut for this key, if any.
    QAction* AtalhoDe(const QKeyEvent* k) const;

    std::unique_ptr<EditorEngine> motor_;
    std::unique_ptr<TEdRodape> rodape_;
    QButtonGroup* grupoSub_ = nullptr;
    bool atualizando_ = false;
};

// The program's Load Image window, created and destroyed with the other forms.
extern TEdLoadImage* EdLoadImage;
