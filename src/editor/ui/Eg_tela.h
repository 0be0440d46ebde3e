#pragma once
// The paint editor's window and the only door between the main window and the editor
// engine. The owner sizes and shows it, hands it one texture or a group of up to 10 textures
// of one size (EditarSuperficie), and hears through AlteraSuperficie each write-back (the
// texture number and the rectangle written, in that texture's coordinates) and, with 255,
// the end of editing. The editor reads and writes texture pixels only through
// TravaSuperfice and DestravaSuperficie.
//
// The window is a tool window over its parent, not modal. Showing it creates a fresh engine
// from the settings in the configuration it is given; closing it stores the settings back,
// commits the selection, reports the textures' states, frees the engine and fires
// AlteraSuperficie 255 once, whatever an earlier step of the close did.

#include "editor/engine/EditorCommand.h"
#include "editor/engine/Eg_tipos.h"
#include "platform/Numbers.h"
#include "platform/Result.h"

#include <QFont>
#include <QIcon>
#include <QKeySequence>
#include <QWidget>

#include <array>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

class EditorEngine;
class QAbstractButton;
class QAction;
class QButtonGroup;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolBar;
class QToolButton;
class TCanvasScrollBox;
class TEdLoadImage;
class TEdRodape;
class TFormBrush;
class TPonteEditor3;
class TPalhetaCores;
class TEdPalheta;

// Texture N was written back inside Area (its own coordinates, right and bottom
// exclusive); N = 255: editing ended (Area empty).
using TEventoAlteraSuperficieArea = std::function<void(uint8_t N, TRect Area)>;

// Transparency in percent shown for an alpha byte, and the alpha byte a percentage gives
// (halves to even both ways: 50 % is alpha 127).
int32_t TransparenciaDeAlfa(uint8_t alfa);
uint8_t AlfaDeTransparencia(int32_t percentual);

class TEditor : public QWidget {
    Q_OBJECT
public:
    explicit TEditor(QWidget* parent = nullptr);
    ~TEditor() override;

    // The owner's events.
    TEventoTravaSuperficie TravaSuperfice;
    TEventoDestravaSuperficie DestravaSuperficie;
    TEventoAlteraSuperficieArea AlteraSuperficie;
    TEventoLoadImage OnLoadImage;
    // The window a loaded picture is shown in (the program's Load Image window), and how it
    // is shown: modally; tests answer it. Empty: the window's own exec().
    TEdLoadImage* JanelaLoadImage = nullptr;
    std::function<int(TEdLoadImage&)> ExecutaLoadImage;
    // The settings read at show and stored back at close (the program's EditorConfig).
    TEditorConfig* Config = &EditorConfig;

    // Places still served by later parts of the editor. Each may stay empty.
    // Writes the editor's palette file; a failure is reported when the close has ended.
    std::function<Result()> SalvaPaleta;
    // Rotates the image or the floating selection by the degrees given (clockwise).
    std::function<void(int32_t graus)> RotacionaImagem;
    // Font and colour choosers (tests answer them); empty: the toolkit's dialogs.
    std::function<std::optional<QFont>(const QFont&)> EscolheFonte;
    std::function<std::optional<uint32_t>(uint32_t)> EscolheCor;
    // The template files' dialogs: the file to load, the file to save (none: cancelled).
    // Tests answer them; empty: the toolkit's file dialogs.
    std::function<std::optional<std::filesystem::path>()> OpenTemplate, SaveTemplate;
    // The palette files' dialogs, started in the program's folder; the same rule.
    std::function<std::optional<std::filesystem::path>()> OpenPalette, SavePalette;

    int32_t Editor3ExeErro = 0;
    bool Editor3ExeAtivo = false;
    bool GetEditorAtivo() const;
    TEstadosTextura EstadosTextura{};
    std::string HelpEntrada;
    void SalvaHelpEntrada() { helpSalva_ = HelpEntrada; }
    void RestauraHelpEntrada() { HelpEntrada = helpSalva_; }

    // The protocol, in the order of an editing run.
    void AlteraTamanho(int32_t largura, int32_t altura);
    Result EditarSuperficie(uint8_t n, int32_t largura, int32_t altura, TVisualizacao pos, bool semTransferencia,
                            const TNomesTextura* nomes, const TIndicesTextura* indices);
    // Only the texture of slot `slot` was written: its change detection starts again.
    void TexturaSalva(int slot);
    bool TemTexturasAlteradas();

    // Editing in an outside editor, with this window hidden (Eg_tela3.cpp): ShowEditor3
    // prepares a context for the colour (true) or the alpha image; EditarSuperficieEditor3
    // loads the textures and starts the program, or with no program hands the picture to
    // the desktop; Editor3ExeCarregaBitmap takes a picture the program saved; CloseEditor3
    // ends the editing (nothing when none is prepared) and fires AlteraSuperficie 255.
    void ShowEditor3(bool editarRGB);
    bool EditarSuperficieEditor3(uint8_t n, int32_t largura, int32_t altura, TVisualizacao pos, bool semTransferencia,
                                 const TNomesTextura* nomes, const TIndicesTextura* indices,
                                 const std::string& programa);
    void Editor3ExeCarregaBitmap();
    void CloseEditor3();
    bool GravaBmpCarregaEditor3Exe();
    void VerificaEditor3ExeAtivo();
    // The Outside Editor window's Finish: takes the last save and ends.
    void FinalizaEditor3();
    bool Editor3EmEdicao() const;
    TPonteEditor3* Ponte3 = nullptr;

    // For the engine.
    void AjustaMenu();
    void MudaEstadoMenu(bool ativo);
    // Every item as its rule has it now (nothing while the menus are switched off).
    void AplicaRegrasMenu();
    void VerificaTrocarVisualizacao();
    // Chooses a tool, as a tool bar button does.
    void FixaFerramenta(TFerramenta f);

    // The tools' bars (Eg_ferrabar.cpp). A click of a tool bar button (typing ends first);
    // the sub-tool bar and option panels of the current tool; a sub-tool button (1 to 3);
    // a combine-mode button; the help page of the current tool.
    void BarraFerramentaClick(QAbstractButton* sender);
    void AjustaBarrasFerramentas();
    void BtAuxClick(int n);
    void BtSelecClick(QAbstractButton* sender);
    void AjustaHelpEntrada();
    // Shows the brush editor modally for Edit Brush and gives its result (1: OK); tests
    // answer it. Empty: the dialog's own exec().
    std::function<int(TFormBrush&)> ExecutaFormBrush;
    // The gradient tool's guide takes the shape of its sub-tool (set by the guides' owner).
    std::function<void(TGuias)> FixaTipoGuia;
    // A press is being handled in the drawing area; the owner's timers wait for its release.
    bool Ocupado() const;

    EditorEngine* Motor() const { return motor_.get(); }
    TEdRodape* Rodape() const { return rodape_.get(); }
    // The client area the Windows layout knows: everything below the menu bar.
    QWidget* Cliente() const { return cliente_; }

    // Components.
    QMenuBar* MenuEditor = nullptr;
    QMenu *MnFile = nullptr, *MnEdit = nullptr, *MnImage = nullptr, *MnPalette = nullptr, *MnSelect = nullptr,
          *MnView = nullptr;
    QAction *MnLoadTemplate = nullptr, *MnSaveTemplate = nullptr, *MnLoadImage = nullptr;
    QAction *MnUndo = nullptr, *MnRedo = nullptr, *MnCut = nullptr, *MnCopy = nullptr, *MnDelete = nullptr,
            *MnPaste = nullptr, *MnMakeFloat = nullptr, *MnRGB = nullptr, *MnAlpha = nullptr;
    QAction *MnFlipBoth = nullptr, *MnFlipHorizontal = nullptr, *MnFlipVertical = nullptr,
            *MnBrilhoContraste = nullptr, *MnLights = nullptr;
    QAction *MnPaletteLoad = nullptr, *MnPaletteSave = nullptr, *MnPaletteCreateText = nullptr,
            *MnPaletteCreateSel = nullptr;
    QAction *MnSelectAll = nullptr, *MnSelectNone = nullptr, *MnSelectInverse = nullptr;
    QAction *MnZoomIn = nullptr, *MnZoomOut = nullptr, *MnActualSize = nullptr, *MnShowGrid = nullptr,
            *MnBackgroundColor = nullptr, *MnViewRGBAlpha = nullptr;

    QFrame* PnSuperior = nullptr;
    QToolBar* BFSuperior = nullptr;
    QToolButton *Bt01 = nullptr, *Bt02 = nullptr, *Bt03 = nullptr;
    QLabel* LbRects = nullptr;
    QFrame *PnSelec = nullptr, *PnLargura = nullptr, *PnFonte = nullptr, *PnGrad = nullptr, *PnRotate = nullptr,
           *PnFill = nullptr;
    QToolButton *BtSelec01 = nullptr, *BtSelec02 = nullptr, *BtSelec03 = nullptr, *BtSelec04 = nullptr;
    QLabel* LbSimilar = nullptr;
    QSpinBox *SpinSimilar = nullptr, *SpinLargura = nullptr, *SpinFill = nullptr, *SeAngulo = nullptr;
    QPushButton *BtSelecFonte = nullptr, *BtAplicar = nullptr;
    QRadioButton *RbDireita = nullptr, *RbEsquerda = nullptr;
    QLineEdit* TextoEdit = nullptr;
    QFrame* PnEsquerdo = nullptr;
    QWidget* BFerram = nullptr;
    QButtonGroup* GrupoFerramentas = nullptr;
    QFrame* PnCores = nullptr;
    QToolButton *SbDesRgb = nullptr, *SbDesAlfa = nullptr, *SbVisRgb = nullptr, *SbVisAlfa = nullptr;
    QFrame *PnCorFrente = nullptr, *PnCorFundo = nullptr;
    QToolButton* TrocaCores = nullptr;
    // The place of the palette grid, and the grid (320 entries in 4 columns).
    QFrame* EdPalCores = nullptr;
    TPalhetaCores* PalhetaCores = nullptr;
    QFrame* PnRodape = nullptr;
    TCanvasScrollBox* EdArea = nullptr;

protected:
    bool EhAtalhoDeMenu(const QKeySequence& tecla) const;
    bool event(QEvent* e) override;
    // The swatches' double click and drag (Eg_cores.cpp).
    bool eventFilter(QObject* o, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void CriaMenus();
    // The pictures beside the menu items that have one (Eg_cores.cpp).
    void MostraImagensMenu();
    void CriaPaineis();
    void FormShow();
    // The window's size and place (Eg_telaTamanho.cpp). The design's measures: the left and
    // right panels' widths, the top panel's, footer's and separator's heights, and the
    // least height of the left panel.
    static constexpr int kLarguraEsquerdo = 56, kLarguraCores = 66, kAlturaSuperior = 29, kAlturaRodape = 20,
                         kAlturaBevel = 2, kAlturaMinimaEsquerdo = 277;
    // The client area that shows a drawing of largura x altura (at its zoom) whole.
    static QSize ClienteParaImagem(int32_t largura, int32_t altura);
    // The window's size for client area c under the menu bar, and the window sized so.
    QSize JanelaParaCliente(QSize c) const;
    void FixaCliente(QSize c);
    // At the show: the pending size at zoom 1, a place that is not left or above 0, and
    // the window inside the screen's available area.
    void AplicaTamanhoPendente();
    // A group of largura x altura opened at its own size: the largest zoom step at which
    // its window fits inside the screen's available area (at least the smallest step),
    // and the window sized for it.
    void AjustaZoomAoGrupo(int32_t largura, int32_t altura);
    // The available area of the window's screen (its owner's, else the primary one).
    QRect AreaDisponivel() const;
    // The frame the window system puts around the window (title bar and borders): known
    // once shown; before that the owner's, which is alike.
    QSize Moldura() const;
    // The window moved and, if need be, made smaller so that its frame lies inside the
    // screen's available area.
    void CabeNaTela();
    void FormClose();
    void AtualizaMenuFile();
    void AtualizaMenuEdit();
    void AtualizaMenuSelect();
    void AtualizaMenuPalette();
    void LoadTemplateClick();
    void SaveTemplateClick();
    void MnPaletteLoadClick();
    void MnPaletteSaveClick();
    void MnPaletteCreateTextClick(bool daSelecao);
    void SpinChange(QSpinBox* spin);
    void AplicarClick();
    void SelecFonteClick();
    void BackgroundColorClick();
    void TrocaCoresClick();
    void PintaPaineisCores();
    void CarregaPaletaEditor();
    void PalhetaMouseUp(Qt::MouseButton botao);
    void PalhetaDblClick();
    // The swatches (Eg_cores.cpp): their events, "Colors" opened on them, a drop on the palette.
    void LigaPaineisCores();
    void DialogoCoresPainel(bool frente);
    void SoltaPainelCor(bool frente, QPoint global);
    // Places "Colors" over the editor and shows it modally; its result (1: OK).
    int MostraDialogoCores(TEdPalheta& d);
    void CanalClick();
    void FixaLargura(int32_t v);
    // Shows the engine's current tool on the tool bar and option panels.
    void MostraFerramenta();
    // The two brush buttons' pictures from the patterns (Eg_ferrabar.cpp).
    void MostraGlifosBrush();
    // Each item offered while its command can act.
    void OfferItems(std::initializer_list<std::pair<QAction*, EditorItem>> itens);
    // The menus are on (not switched off for a polygon or typing).
    bool MenusLigados() const;
    // An error told once the event being handled is over and no press is going on.
    void AvisaDepois(std::string texto, int espera = 0);
    // An arrow key for a control of this window: moves the selection (true: taken).
    bool TeclaSeta(QObject* o, QEvent* e);

    std::unique_ptr<EditorEngine> motor_;
    std::unique_ptr<TEdRodape> rodape_;
    QWidget* cliente_ = nullptr;
    std::string helpSalva_;
    QFont fonte_;
    bool pendente_ = false;
    QSize tamanhoPendente_;
    // The pending size was applied at this show: the loaded group may take another zoom.
    bool zoomAoGrupo_ = false;
    bool atualizando_ = false;
    bool emEdicao_ = false;
    QButtonGroup* grupoSub_ = nullptr;
    std::array<QIcon, 2> glifosBrush_;
    // Watches the application's keys while editing: the arrow keys move the selection
    // whichever control of this window has the focus.
    QObject* filtroSetas_ = nullptr;
    // A swatch pressed with the left button: where, and whether it is being dragged.
    struct Arraste {
        QFrame* painel = nullptr;
        QPoint inicio;
        bool arrastando = false;
    };
    Arraste arraste_;
};

// The editor window of the program, created and destroyed with the other forms.
extern TEditor* Editor;
