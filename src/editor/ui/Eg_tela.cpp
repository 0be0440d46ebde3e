/*
 * The editor window builds its menus, tool bars, option panels, colour panel, palette and footer
 * around the drawing area EdArea. An EditorEngine and a TEdRodape exist only between FormShow, run
 * on the first non-spontaneous show, and FormClose, run on close. Both are handed to EdArea for
 * that span. EditarSuperficie then loads textures through callbacks the owner supplies. The menus'
 * enabled state comes from EdArea->Offers and is refreshed when a menu opens, after each command,
 * and when a menu key arrives. MudaEstadoMenu switches all of them off while a polygon is drawn or
 * text is typed.
 */
#include "editor/ui/Eg_tela.h"

#include "controls/Messages.h"
#include "controls/Palhetacores.h"
#include "editor/engine/EditorEngine.h"
#include "editor/ui/Eg_area.h"
#include "editor/ui/Eg_barras.h"
#include "editor/ui/Eg_bc.h"
#include "editor/ui/Eg_ldimg.h"
#include "editor/ui/Eg_luz.h"
#include "editor/ui/Eg_pal.h"
#include "editor/engine/Eg_templ.h"
#include "editor/ui/Eg_rodape.h"
#include "platform/ProgramFolder.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QFrame>
#include <QKeyEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QAbstractSpinBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QLayout>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>

#include <exception>
#include <vector>

// The program's editor window pointer, set outside this file.
TEditor* Editor = nullptr;

namespace {

// Repeats the byte in the three low bytes. For example, 200 gives red, green and blue all 200.
// FormClose reads the alpha back from the low byte.
uint32_t Cinza(uint8_t a) { return uint32_t(a) * 0x010101u; }

QFrame* Painel(QWidget* pai, const char* nome)
{
    auto* f = new QFrame(pai);
    f->setObjectName(nome);
    return f;
}

// Forwards to BotaoBarra.
QToolButton* Botao(QWidget* pai, const char* nome, const QString& imagem, const QString& dica, bool marcavel)
{
    return BotaoBarra(pai, nome, imagem, dica, marcavel);
}

// Hands each event it watches to a function; true takes the event.
class FiltroEventos final : public QObject {
public:
    // The filter is owned by dono and lives as long as it does.
    FiltroEventos(QObject* dono, std::function<bool(QObject*, QEvent*)> f) : QObject(dono), f_(std::move(f)) {}
    // When the function returns true the event is consumed. Otherwise the base filter decides.
    bool eventFilter(QObject* o, QEvent* e) override { return f_(o, e) || QObject::eventFilter(o, e); }

private:
    std::function<bool(QObject*, QEvent*)> f_;
};

// A QSpinBox limited to lo..hi.
QSpinBox* Spin(QWidget* pai, const char* nome, int lo, int hi)
{
    auto* s = new QSpinBox(pai);
    s->setObjectName(nome);
    s->setRange(lo, hi);
    return s;
}

}  // namespace

// 255 gives 0%, 0 gives 100%, and 128 gives 100 − round(50.196) = 50%.
int32_t TransparenciaDeAlfa(uint8_t alfa) { return 100 - RoundHalfEven(double(alfa) / 255.0 * 100.0); }

// 0% gives 255 and 100% gives 0. Out-of-range percentages are clamped: 150 gives 255 −
// round(382.5), which is below 0, so the result is 0.
uint8_t AlfaDeTransparencia(int32_t percentual)
{
    return uint8_t(Clamp(255 - RoundHalfEven(double(percentual) / 100.0 * 255.0), 0, 255));
}

// A window of its own, not a tool window of its owner: Qt lets the keys of a tool window's
// owner act while the tool window is active, and the main window's Save, Close and Undo
// hold the editor's Ctrl+S, Ctrl+C and Ctrl+Z. Owned, it still stays above the main window.
TEditor::TEditor(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName("Editor");
    setWindowTitle("Editor");
    // The root layout has no margins or spacing. setMenuBar puts the menu bar above the client
    // widget instead of inside the layout's rows.
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    MenuEditor = new QMenuBar(this);
    MenuEditor->setObjectName("MenuEditor");
    raiz->setMenuBar(MenuEditor);
    cliente_ = new QWidget(this);
    cliente_->setObjectName("Cliente");
    raiz->addWidget(cliente_);
    // CriaPaineis creates EdArea, which the lines below use. The menu lambdas reach EdArea only
    // when triggered.
    CriaMenus();
    CriaPaineis();
    // Created here but installed on the whole application only in FormShow, and removed again in
    // FormClose.
    filtroSetas_ = new FiltroEventos(this, [this](QObject* o, QEvent* e) { return TeclaSeta(o, e); });
    // What the drawing area's commands reach through the window.
    EdArea->Janela.HelpEntrada = &HelpEntrada;
    EdArea->Janela.PnCorFrente = PnCorFrente;
    EdArea->Janela.PnCorFundo = PnCorFundo;
    // The pending size starts as the design size.
    tamanhoPendente_ = QSize(597, 546);
    cliente_->resize(tamanhoPendente_);
    // The client starts at the design size.
    FixaCliente(tamanhoPendente_);
}

TEditor::~TEditor()
{
    // Detaches the engine and footer from the area before the unique_ptr members that own them are
    // destroyed.
    if (EdArea)
        EdArea->FixaMotor(nullptr, nullptr);
}

// ---- building ----

void TEditor::CriaMenus()
{
    // Adds one menu item. A shortcut is limited to this window, so two editor windows or the main
    // window do not fight over it.
    auto item = [this](QMenu* m, const char* nome, const char* texto, QKeySequence atalho = {}) {
        QAction* a = m->addAction(texto);
        a->setObjectName(nome);
        if (!atalho.isEmpty()) {
            a->setShortcut(atalho);
            a->setShortcutContext(Qt::WindowShortcut);
        }
        // The editor's own window also holds the menu's shortcuts, so they work while the
        // menu bar is hidden behind another widget.
        addAction(a);
        return a;
    };
    // Adds a menu titled titulo to the menu bar.
    auto menu = [this](const char* nome, const char* titulo) {
        QMenu* m = MenuEditor->addMenu(titulo);
        m->setObjectName(nome);
        return m;
    };
    MnFile = menu("MnFile", "&File");
    MnLoadTemplate = item(MnFile, "MnLoadTemplate", "&Load Template ...");
    MnSaveTemplate = item(MnFile, "MnSaveTemplate", "&Save Template ...");
    MnLoadImage = item(MnFile, "MnLoadImage", "Load Image ...");

    MnEdit = menu("MnEdit", "&Edit");
    MnUndo = item(MnEdit, "MnUndo", "Undo", QKeySequence(Qt::CTRL | Qt::Key_Z));
    MnRedo = item(MnEdit, "MnRedo", "Redo", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Z));
    MnEdit->addSeparator();
    MnCut = item(MnEdit, "MnCut", "Cut", QKeySequence(Qt::CTRL | Qt::Key_X));
    MnCopy = item(MnEdit, "MnCopy", "Copy", QKeySequence(Qt::CTRL | Qt::Key_C));
    MnDelete = item(MnEdit, "MnDelete", "Delete", QKeySequence(Qt::CTRL | Qt::Key_Delete));
    MnPaste = item(MnEdit, "MnPaste", "Paste", QKeySequence(Qt::CTRL | Qt::Key_V));
    MnEdit->addSeparator();
    MnMakeFloat = item(MnEdit, "MnMakeFloat", "Make Float");
    MnMakeFloat->setCheckable(true);
    MnRGB = item(MnEdit, "MnRGB", "RGB Channel");
    MnRGB->setCheckable(true);
    MnAlpha = item(MnEdit, "MnAlpha", "Alpha Channel");
    MnAlpha->setCheckable(true);

    MnImage = menu("MnImage", "&Image");
    MnFlipBoth = item(MnImage, "MnFlipBoth", "Flip Both");
    MnFlipHorizontal = item(MnImage, "MnFlipHorizontal", "Flip Horizontal");
    MnFlipVertical = item(MnImage, "MnFlipVertical", "Flip Vertical");
    MnImage->addSeparator();
    MnBrilhoContraste = item(MnImage, "MnBrilhoContraste", "Brightness && Contrast");
    MnLights = item(MnImage, "MnLights", "Lights");

    MnPalette = menu("MnPalette", "Palette");
    MnPaletteLoad = item(MnPalette, "MnPaletteLoad", "Load ...");
    MnPaletteSave = item(MnPalette, "MnPaletteSave", "Save As ...");
    MnPaletteCreateText = item(MnPalette, "MnPaletteCreateText", "Create From Texture");
    MnPaletteCreateSel = item(MnPalette, "MnPaletteCreateSel", "Create From Selection");

    MnSelect = menu("MnSelect", "&Select");
    MnSelectAll = item(MnSelect, "MnSelectAll", "All", QKeySequence(Qt::CTRL | Qt::Key_A));
    MnSelectNone = item(MnSelect, "MnSelectNone", "None", QKeySequence(Qt::CTRL | Qt::Key_N));
    MnSelectInverse = item(MnSelect, "MnSelectInverse", "Inverse", QKeySequence(Qt::CTRL | Qt::Key_R));

    MnView = menu("MnView", "&View");
    MnZoomIn = item(MnView, "MnZoomIn", "Zoom In", QKeySequence(Qt::CTRL | Qt::Key_I));
    MnZoomOut = item(MnView, "MnZoomOut", "Zoom Out", QKeySequence(Qt::CTRL | Qt::Key_O));
    MnActualSize = item(MnView, "MnActualSize", "Actual Size", QKeySequence(Qt::CTRL | Qt::Key_S));
    MnView->addSeparator();
    MnShowGrid = item(MnView, "MnShowGrid", "Show Grid");
    MnShowGrid->setCheckable(true);
    MnBackgroundColor = item(MnView, "MnBackgroundColor", "Set Background Color");
    MnViewRGBAlpha = item(MnView, "MnViewRGBAlpha", "Alpha Channel");

    // Help contexts mark the editor's parts for the help key.
    for (auto [m, contexto] : {std::pair{MnFile, 101}, {MnEdit, 102}, {MnImage, 103}, {MnSelect, 104}, {MnView, 105}}) {
        m->setProperty("helpContext", contexto);
        for (QAction* a : m->actions())
            a->setProperty("helpContext", contexto);
    }
    // The three flips sit in the Image menu but carry context 102, the Edit menu's.
    for (QAction* a : {MnFlipBoth, MnFlipHorizontal, MnFlipVertical})
        a->setProperty("helpContext", 102);

    MostraImagensMenu();

    // Each of these menus sets its items' enabled state just before it opens.
    connect(MnFile, &QMenu::aboutToShow, this, &TEditor::AtualizaMenuFile);
    connect(MnEdit, &QMenu::aboutToShow, this, &TEditor::AtualizaMenuEdit);
    connect(MnSelect, &QMenu::aboutToShow, this, &TEditor::AtualizaMenuSelect);
    connect(MnPalette, &QMenu::aboutToShow, this, &TEditor::AtualizaMenuPalette);

    connect(MnZoomIn, &QAction::triggered, this, [this] { EdArea->IncFatorZoom(); });
    connect(MnZoomOut, &QAction::triggered, this, [this] { EdArea->DecFatorZoom(); });
    connect(MnActualSize, &QAction::triggered, this, [this] { EdArea->FixaFatorZoom(1); });
    // Toggles the stored 0/1 setting, copies it to the area, and redraws.
    connect(MnShowGrid, &QAction::triggered, this, [this] {
        Config->MostrarGrade = Config->MostrarGrade ? 0 : 1;
        EdArea->MostrarGrade = Config->MostrarGrade != 0;
        AjustaMenu();
        EdArea->ApresentaDesenho(true, false, false);
    });
    // Runs the command through the area first. Its resulting flag is then stored as 0/1 and
    // mirrored in the check mark.
    connect(MnMakeFloat, &QAction::triggered, this, [this] {
        EdArea->Roda(commands::MakeFloat(EdArea->TornarFlutuante), false);
        Config->TornarFlutuante = EdArea->TornarFlutuante ? 1 : 0;
        MnMakeFloat->setChecked(EdArea->TornarFlutuante);
    });
    // Commands that may make or drop a selection set the menus by it afterwards.
    auto comando = [this](QAction* a, void (TCanvasScrollBox::*f)()) {
        connect(a, &QAction::triggered, this, [this, f] {
            (EdArea->*f)();
            AplicaRegrasMenu();
        });
    };
    // The copy's result is ignored, but the menus are refreshed because Paste may now be offered.
    connect(MnCopy, &QAction::triggered, this, [this] {
        (void)EdArea->CopiaParaClipboard();
        AplicaRegrasMenu();
    });
    comando(MnUndo, &TCanvasScrollBox::Desfaz);
    comando(MnRedo, &TCanvasScrollBox::Refaz);
    comando(MnSelectAll, &TCanvasScrollBox::SelecionaTudo);
    comando(MnSelectNone, &TCanvasScrollBox::SelecionaNada);
    comando(MnSelectInverse, &TCanvasScrollBox::SelecionaInverso);
    // The drawing area's other commands: cut, paste, delete, flips, the filter dialogs
    // (made once, kept for the program's run), the palette from the picture, the rotate
    // panel's Apply, the swatches' hints.
    comando(MnCut, &TCanvasScrollBox::CortaSelecao);
    connect(MnPaste, &QAction::triggered, this, [this] {
        EdArea->CopiaClipboardParaSelecao();
        // A paste floats in a new selection: the plain combine mode.
        if (EdArea->HasSelection())
            BtSelec01->setChecked(true);
        AplicaRegrasMenu();
    });
    comando(MnDelete, &TCanvasScrollBox::ApagaSelecao);
    comando(MnFlipHorizontal, &TCanvasScrollBox::ExecutaFlipHorizontal);
    comando(MnFlipVertical, &TCanvasScrollBox::ExecutaFlipVertical);
    comando(MnFlipBoth, &TCanvasScrollBox::ExecutaFlipAmbos);
    // The dialog is created on first use with this window as parent, and reused after that.
    connect(MnBrilhoContraste, &QAction::triggered, this, [this] {
        if (!EdArea->Janela.DialogoBC)
            EdArea->Janela.DialogoBC = new TEdBC(this);
        EdArea->BrilhoContraste();
    });
    connect(MnLights, &QAction::triggered, this, [this] {
        if (!EdArea->Janela.DialogoLuz)
            EdArea->Janela.DialogoLuz = new TEdLuz(this);
        EdArea->Luzes();
    });
    connect(MnPaletteLoad, &QAction::triggered, this, &TEditor::MnPaletteLoadClick);
    connect(MnPaletteSave, &QAction::triggered, this, &TEditor::MnPaletteSaveClick);
    // Both palette items share one handler; the flag says whether the colours come from the
    // selection.
    for (const auto& item : {std::pair{MnPaletteCreateText, false}, {MnPaletteCreateSel, true}}) {
        const bool daSelecao = item.second;
        connect(item.first, &QAction::triggered, this, [this, daSelecao] { MnPaletteCreateTextClick(daSelecao); });
    }
    // A callable the window exposes that rotates the picture and refreshes the menus.
    RotacionaImagem = [this](int32_t graus) {
        EdArea->RotacionaImagem(graus);
        AplicaRegrasMenu();
    };
    connect(MnRGB, &QAction::triggered, this, [this] {
        EdArea->SetEditarRGB(!EdArea->EditarRGB());
        VerificaTrocarVisualizacao();
    });
    connect(MnAlpha, &QAction::triggered, this, [this] {
        EdArea->SetEditarAlfa(!EdArea->EditarAlfa());
        VerificaTrocarVisualizacao();
    });
    connect(MnViewRGBAlpha, &QAction::triggered, this, [this] {
        EdArea->SetMostrarRGB(!EdArea->MostrarRGB());
        VerificaTrocarVisualizacao();
    });
    connect(MnBackgroundColor, &QAction::triggered, this, &TEditor::BackgroundColorClick);
    connect(MnLoadTemplate, &QAction::triggered, this, &TEditor::LoadTemplateClick);
    connect(MnSaveTemplate, &QAction::triggered, this, &TEditor::SaveTemplateClick);
    // Does nothing unless the owner supplied OnLoadImage, or when it returned no picture.
    connect(MnLoadImage, &QAction::triggered, this, [this] {
        // A picture that came back is shown in the Load Image window under its file name; the
        // window takes a copy, the picture stays the owner's.
        if (!OnLoadImage)
            return;
        QImage* bmp = nullptr;
        std::string nome;
        OnLoadImage(this, bmp, nome);
        if (!bmp || !JanelaLoadImage)
            return;
        JanelaLoadImage->setWindowTitle(QString::fromStdString(nome));
        JanelaLoadImage->CopiaBitmap(*bmp);
        if (ExecutaLoadImage)
            ExecutaLoadImage(*JanelaLoadImage);
        else
            JanelaLoadImage->exec();
    });
}

void TEditor::CriaPaineis()
{
    // The client is a vertical stack: bevel line, top panel, the middle row (tools, drawing area,
    // colours), then the footer.
    auto* v = new QVBoxLayout(cliente_);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* bevel = new QFrame(cliente_);
    bevel->setObjectName("Bevel1");
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setFixedHeight(kAlturaBevel);
    v->addWidget(bevel);

    // The sub-tool bar and the option panels along the top.
    PnSuperior = Painel(cliente_, "PnSuperior");
    PnSuperior->setFixedHeight(kAlturaSuperior);
    v->addWidget(PnSuperior);
    BFSuperior = new QToolBar(PnSuperior);
    BFSuperior->setObjectName("BFSuperior");
    BFSuperior->setGeometry(0, 0, 87, kAlturaSuperior);
    BFSuperior->setIconSize(QSize(20, 20));
    // Without a handle or margins the three buttons fit its width: none goes behind the
    // bar's overflow arrow.
    BFSuperior->setMovable(false);
    BFSuperior->setFloatable(false);
    BFSuperior->setContentsMargins(0, 0, 0, 0);
    BFSuperior->layout()->setContentsMargins(0, 0, 0, 0);
    BFSuperior->layout()->setSpacing(0);
    Bt01 = Botao(BFSuperior, "Bt01", "", "", true);
    Bt02 = Botao(BFSuperior, "Bt02", "", "", true);
    Bt03 = Botao(BFSuperior, "Bt03", "", "", true);
    grupoSub_ = new QButtonGroup(this);
    for (QToolButton* b : {Bt01, Bt02, Bt03}) {
        b->setFixedSize(27, 25);
        BFSuperior->addWidget(b);
    }
    connect(Bt01, &QToolButton::clicked, this, [this] { BtAuxClick(1); });
    connect(Bt02, &QToolButton::clicked, this, [this] { BtAuxClick(2); });
    connect(Bt03, &QToolButton::clicked, this, [this] { BtAuxClick(3); });
    LbRects = new QLabel(PnSuperior);
    LbRects->setObjectName("LbRects");

    // Every option panel takes the same rectangle to the right of the sub-tool bar and starts
    // hidden.
    auto opcao = [this](const char* nome) {
        QFrame* p = Painel(PnSuperior, nome);
        p->setGeometry(89, 2, 420, kAlturaSuperior - 4);
        p->hide();
        auto* h = new QHBoxLayout(p);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(4);
        return h;
    };
    QHBoxLayout* h = opcao("PnSelec");
    // The cast holds because opcao built the layout directly on a QFrame.
    PnSelec = static_cast<QFrame*>(h->parentWidget());
    auto* tbSelec = new QToolBar(PnSelec);
    tbSelec->setObjectName("TbSelec");
    tbSelec->setProperty("helpContext", 113);
    auto* grupoSelec = new QButtonGroup(this);
    const auto modos = CriaBotoesModoSelecao(tbSelec, grupoSelec);
    BtSelec01 = modos[0], BtSelec02 = modos[1], BtSelec03 = modos[2], BtSelec04 = modos[3];
    connect(grupoSelec, &QButtonGroup::buttonClicked, this, &TEditor::BtSelecClick);
    h->addWidget(tbSelec);
    LbSimilar = new QLabel("Tolerance:", PnSelec);
    LbSimilar->setObjectName("LbSimilar");
    SpinSimilar = Spin(PnSelec, "SpinSimilar", 0, 255);
    h->addWidget(LbSimilar);
    h->addWidget(SpinSimilar);
    h->addStretch();
    LbSimilar->hide();
    SpinSimilar->hide();

    h = opcao("PnLargura");
    PnLargura = static_cast<QFrame*>(h->parentWidget());
    h->addWidget(new QLabel("Width:", PnLargura));
    // Line widths from 1 to 32.
    SpinLargura = Spin(PnLargura, "SpinLargura", 1, 32);
    h->addWidget(SpinLargura);
    h->addStretch();

    h = opcao("PnFonte");
    PnFonte = static_cast<QFrame*>(h->parentWidget());
    BtSelecFonte = new QPushButton("Select Font", PnFonte);
    BtSelecFonte->setObjectName("BtSelecFonte");
    h->addWidget(BtSelecFonte);
    h->addStretch();

    h = opcao("PnGrad");
    PnGrad = static_cast<QFrame*>(h->parentWidget());

    h = opcao("PnRotate");
    PnRotate = static_cast<QFrame*>(h->parentWidget());
    h->addWidget(new QLabel("Degree", PnRotate));
    // Rotation angles from 1 to 359 degrees. The direction comes from the two radio buttons.
    SeAngulo = Spin(PnRotate, "SeAngulo", 1, 359);
    RbDireita = new QRadioButton("Clockwise", PnRotate);
    RbDireita->setObjectName("RbDireita");
    RbEsquerda = new QRadioButton("Counterclockwise", PnRotate);
    RbEsquerda->setObjectName("RbEsquerda");
    RbDireita->setChecked(true);
    BtAplicar = new QPushButton("Apply", PnRotate);
    BtAplicar->setObjectName("BtAplicar");
    for (QWidget* w : std::initializer_list<QWidget*>{SeAngulo, RbDireita, RbEsquerda, BtAplicar})
        h->addWidget(w);

    h = opcao("PnFill");
    PnFill = static_cast<QFrame*>(h->parentWidget());
    h->addWidget(new QLabel("Tolerance:", PnFill));
    SpinFill = Spin(PnFill, "SpinFill", 0, 255);
    h->addWidget(SpinFill);
    h->addStretch();

    // The text tool's keys arrive here; it stays out of sight, and takes the focus only
    // while text is typed (an edit field with the focus keeps Ctrl+C, Ctrl+V, Ctrl+Z and
    // the other edit keys from the menus).
    TextoEdit = new QLineEdit(PnSuperior);
    // NoFocus keeps Tab and clicks from giving it the focus. The text tool grants the focus only
    // while typing.
    TextoEdit->setFocusPolicy(Qt::NoFocus);
    TextoEdit->setObjectName("TextoEdit");
    TextoEdit->setMaxLength(250);
    // Zero size keeps it out of sight while it still receives keys.
    TextoEdit->setGeometry(89, 2, 0, 0);

    // The tool bar on the left, the drawing area, the colours on the right.
    auto* meio = new QHBoxLayout;
    meio->setContentsMargins(0, 0, 0, 0);
    meio->setSpacing(0);
    v->addLayout(meio, 1);
    PnEsquerdo = Painel(cliente_, "PnEsquerdo");
    PnEsquerdo->setFixedWidth(kLarguraEsquerdo);
    BFerram = new QWidget(PnEsquerdo);
    BFerram->setObjectName("BFerram");
    BFerram->setProperty("helpContext", 110);
    // Room for eight rows of 27 px buttons, plus a margin.
    BFerram->setGeometry(0, 0, kLarguraEsquerdo, 8 * 27 + 4);
    auto* grade = new QGridLayout(BFerram);
    grade->setContentsMargins(1, 1, 1, 1);
    grade->setSpacing(0);
    GrupoFerramentas = new QButtonGroup(this);
    // The group is not exclusive, so it does not uncheck the other tools itself. Each button's id
    // is its tool number.
    GrupoFerramentas->setExclusive(false);
    int i = 0;
    for (const TBotaoFerramenta& b : BotoesFerramentas()) {
        QToolButton* t = Botao(BFerram, b.nome, b.imagem, b.dica, true);
        t->setFixedSize(27, 27);
        // Two columns. For example, the sixth button (i = 5) goes to row 2, column 1.
        grade->addWidget(t, i / 2, i % 2);
        GrupoFerramentas->addButton(t, b.ferramenta);
        ++i;
    }
    connect(GrupoFerramentas, &QButtonGroup::buttonClicked, this, &TEditor::BarraFerramentaClick);
    meio->addWidget(PnEsquerdo);

    EdArea = new TCanvasScrollBox(cliente_);
    meio->addWidget(EdArea, 1);

    PnCores = Painel(cliente_, "PnCores");
    PnCores->setFixedWidth(kLarguraCores);
    auto* cores = new QGridLayout(PnCores);
    cores->setContentsMargins(1, 2, 1, 2);
    cores->setSpacing(1);
    SbDesRgb = Botao(PnCores, "SbDesRgb", "edit_rgb", "Edit RGB Channel", true);
    SbDesAlfa = Botao(PnCores, "SbDesAlfa", "edit_alpha", "Edit Alpha Channel", true);
    SbVisRgb = Botao(PnCores, "SbVisRgb", "view_rgb", "View RGB Channel", true);
    SbVisAlfa = Botao(PnCores, "SbVisAlfa", "view_alpha", "View Alpha Channel", true);
    // Only the two view buttons are exclusive. The two edit buttons can both be checked.
    auto* vis = new QButtonGroup(this);
    vis->addButton(SbVisRgb);
    vis->addButton(SbVisAlfa);
    cores->addWidget(SbDesRgb, 0, 0);
    cores->addWidget(SbDesAlfa, 0, 1);
    cores->addWidget(SbVisRgb, 1, 0);
    cores->addWidget(SbVisAlfa, 1, 1);
    PnCorFrente = Painel(PnCores, "PnCorFrente");
    PnCorFundo = Painel(PnCores, "PnCorFundo");
    for (QFrame* f : {PnCorFrente, PnCorFundo}) {
        f->setFixedSize(28, 28);
        f->setFrameShape(QFrame::Box);
        f->setAutoFillBackground(true);
    }
    PnCorFrente->setProperty("helpContext", 130);
    cores->addWidget(PnCorFrente, 2, 0);
    cores->addWidget(PnCorFundo, 2, 1);
    TrocaCores = Botao(PnCores, "TrocaCores", "swap_colors", "Invert Colors", false);
    cores->addWidget(TrocaCores, 3, 0, 1, 2);
    // The palette grid takes this place.
    EdPalCores = Painel(PnCores, "EdPalCores");
    EdPalCores->setFrameShape(QFrame::StyledPanel);
    EdPalCores->setMinimumHeight(40);
    {
        // A page scroller: arrow buttons above and below instead of a scroll bar, so
        // that all four columns stay in view.
        auto* rolagem = new QScrollArea(EdPalCores);
        rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        rolagem->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        rolagem->setFrameShape(QFrame::NoFrame);
        // Each click or auto-repeat step scrolls four squares. For example, squares 16 px high
        // move 64 px per click.
        auto seta = [this, rolagem](Qt::ArrowType a, int passo) {
            auto* b = new QToolButton(EdPalCores);
            b->setArrowType(a);
            b->setAutoRepeat(true);
            b->setFixedHeight(12);
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            connect(b, &QToolButton::clicked, rolagem, [rolagem, passo] {
                rolagem->verticalScrollBar()->setValue(rolagem->verticalScrollBar()->value() + passo);
            });
            return b;
        };
        PalhetaCores = new TPalhetaCores;
        PalhetaCores->setObjectName("PalhetaCores");
        // The palette keeps a fixed 64 × 1200 size inside the scroll area, so only the arrow
        // buttons move it.
        PalhetaCores->resize(64, 1200);
        PalhetaCores->SetNumColunas(4);
        rolagem->setWidget(PalhetaCores);
        auto* l = new QVBoxLayout(EdPalCores);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
        l->addWidget(seta(Qt::UpArrow, -4 * PalhetaCores->AlturaQuadrado()));
        l->addWidget(rolagem);
        l->addWidget(seta(Qt::DownArrow, 4 * PalhetaCores->AlturaQuadrado()));
        PalhetaCores->OnMouseUp = [this](Qt::MouseButton b) { PalhetaMouseUp(b); };
        PalhetaCores->OnDblClick = [this] { PalhetaDblClick(); };
        // Writes the palette to EDITOR.LVP in the program folder. A failure carries the palette's
        // last error text.
        SalvaPaleta = [this]() -> Result {
            if (PalhetaCores->SaveToFile(ProgramFolder::File("EDITOR.LVP")))
                return Result::Success();
            return Result::Failure(PalhetaCores->UltimoErro());
        };
    }
    cores->addWidget(EdPalCores, 4, 0, 1, 2);
    cores->setRowStretch(4, 1);
    meio->addWidget(PnCores);

    PnRodape = Painel(cliente_, "PnRodape");
    PnRodape->setFixedHeight(kAlturaRodape);
    PnRodape->setFrameShape(QFrame::StyledPanel);
    v->addWidget(PnRodape);

    connect(SbDesRgb, &QToolButton::clicked, this, &TEditor::CanalClick);
    connect(SbDesAlfa, &QToolButton::clicked, this, &TEditor::CanalClick);
    connect(SbVisRgb, &QToolButton::clicked, this, &TEditor::CanalClick);
    connect(SbVisAlfa, &QToolButton::clicked, this, &TEditor::CanalClick);
    connect(TrocaCores, &QToolButton::clicked, this, &TEditor::TrocaCoresClick);
    // Every option spin reports changes, typed or set, to SpinChange.
    for (QSpinBox* s : {SpinLargura, SpinSimilar, SpinFill, SeAngulo})
        connect(s, &QSpinBox::textChanged, this, [this, s] { SpinChange(s); });
    connect(BtAplicar, &QPushButton::clicked, this, &TEditor::AplicarClick);
    connect(BtSelecFonte, &QPushButton::clicked, this, &TEditor::SelecFonteClick);
    // After a zoom change, the zoom items and the tool bars follow.
    EdArea->AoMudarZoom = [this] {
        AjustaMenu();
        AjustaBarrasFerramentas();
    };
    // The area's steps reach the window's bars, menus and colour panels.
    EdArea->AjustaBarrasFerramentas = [this] {
        AjustaBarrasFerramentas();
        // A selection made or dropped: the items that follow it follow at once.
        AplicaRegrasMenu();
    };
    // The menus switch with ativo in every case. The bars stay enabled only when the area switches
    // things off during typing.
    EdArea->MudaEstadoMenu = [this](bool ativo) {
        // Typing leaves the tool bars usable (a tool button ends it); a polygon does not.
        if (ativo || !(motor_ && motor_->EdPenas.Digitando)) {
            BFerram->setEnabled(ativo);
            PnSuperior->setEnabled(ativo);
        }
        MudaEstadoMenu(ativo);
    };
    EdArea->AoMudarCores = [this] { PintaPaineisCores(); };
    // Connects the colour panels to their handlers, then gives the area the hidden text field for
    // the text tool.
    LigaPaineisCores();
    EdArea->LigaTextoEdit(TextoEdit);
}

// ---- the protocol ----

bool TEditor::EhAtalhoDeMenu(const QKeySequence& tecla) const
{
    // Checks every item of the six menus. Items without a shortcut never match.
    for (const QMenu* m : {MnFile, MnEdit, MnImage, MnSelect, MnView, MnPalette})
        for (const QAction* a : m->actions())
            if (!a->shortcut().isEmpty() && a->shortcut() == tecla)
                return true;
    return false;
}

bool TEditor::TeclaSeta(QObject* o, QEvent* e)
{
    // The arrow keys move the selection whichever control of this window has the focus,
    // except a control that types (a text field or a spin edit), which keeps them.
    if (e->type() != QEvent::KeyPress || !emEdicao_ || !motor_)
        return false;
    auto* w = qobject_cast<QWidget*>(o);
    const auto* k = static_cast<QKeyEvent*>(e);
    const int tecla = k->key();
    const bool seta = tecla == Qt::Key_Left || tecla == Qt::Key_Up || tecla == Qt::Key_Right || tecla == Qt::Key_Down;
    const bool digita = qobject_cast<QLineEdit*>(o) || qobject_cast<QAbstractSpinBox*>(o);
    // Also passes the key on when it comes from another window, when the area has no selection it
    // can drag, or when Ctrl or Alt is held.
    if (!seta || !w || w->window() != this || digita || !EdArea->PodeArrastarSelecao() ||
        (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    // Turns the arrow into the code ArrastaSelecao takes. Shift is passed separately.
    const uint16_t codigo = tecla == Qt::Key_Left    ? 37
                            : tecla == Qt::Key_Up    ? 38
                            : tecla == Qt::Key_Right ? 39
                                                     : 40;
    EdArea->ArrastaSelecao(codigo, k->modifiers().testFlag(Qt::ShiftModifier));
    // Consumes the key, so the focused control does not also act on the arrow.
    return true;
}

bool TEditor::event(QEvent* e)
{
    // A menu's items follow the selection when the menu opens; a key that stands for an item
    // sees them brought up to date first, as if its menu had opened (never while the menus
    // are switched off for typing or a polygon). Other keys (arrows moving a selection, typed
    // text) leave the menus alone: the Edit menu's state asks the clipboard.
    if (e->type() == QEvent::ShortcutOverride && motor_ && MnEdit->menuAction()->isEnabled() &&
        EhAtalhoDeMenu(QKeySequence(static_cast<QKeyEvent*>(e)->keyCombination()))) {
        AtualizaMenuFile();
        AtualizaMenuEdit();
        AtualizaMenuSelect();
        AtualizaMenuPalette();
    }
    return QWidget::event(e);
}

void TEditor::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Runs only for shows the program requests, not a window-system restore, and not while already
    // editing. This gives one FormShow per editing session.
    if (!e->spontaneous() && !emEdicao_)
        FormShow();
}

void TEditor::FormShow()
{
    emEdicao_ = true;
    qApp->installEventFilter(filtroSetas_);
    HelpEntrada = "ed_interface.htm";
    // Detaches the area from any earlier engine before a new one replaces it.
    EdArea->FixaMotor(nullptr, nullptr);
    motor_ = std::make_unique<EditorEngine>();
    // Whatever the last run left disabled (a polygon or text in progress) is usable again.
    MudaEstadoMenu(true);
    BFerram->setEnabled(true);
    PnSuperior->setEnabled(true);
    for (QAction* a : {MnLoadImage, MnBrilhoContraste, MnLights})
        a->setEnabled(true);

    // A new footer each session, showing the cursor point from the start.
    rodape_ = std::make_unique<TEdRodape>();
    rodape_->SetPainel(PnRodape);
    rodape_->SetMostrarP1(true);
    EdArea->FixaMotor(motor_.get(), rodape_.get());

    // Undo and Redo follow the history only while the menus are on.
    motor_->EdUndo.EstadoMudou = [this](bool, bool) {
        // Off while a polygon is drawn or text typed; the end of either sets them.
        if (MenusLigados())
            OfferItems({{MnUndo, EditorItem::Undo}, {MnRedo, EditorItem::Redo}});
    };
    // Both start off until the history has a step.
    MnUndo->setEnabled(false);
    MnRedo->setEnabled(false);
    EdArea->IniciaVariaveis();

    // Tools: tolerances in 0 to 255, the records of this run, the current tool.
    TEdFerramentas& ferra = motor_->EdFerra;
    // Tool settings come from the configuration, brushes from the writable folder. FixaFerramenta
    // then selects the configured tool.
    ferra.CarregaConfig(*Config);
    ferra.CarregaBrushes(ProgramFolder::Writable());
    MostraGlifosBrush();
    BtSelec01->setChecked(true);
    ferra.FerramentaMudou = [this] { MostraFerramenta(); };
    FixaFerramenta(Config->Ferramenta);
    const TInfoFerramentaTexto& texto = ferra.Texto;
    // The size is applied only when it is positive. Otherwise the font keeps its default size.
    fonte_ = QFont(QString::fromStdString(texto.NomeFonte));
    if (texto.Tamanho > 0)
        fonte_.setPointSize(texto.Tamanho);
    fonte_.setItalic(texto.Italico != 0);
    fonte_.setBold(texto.Negrito != 0);

    TGerenciaBitmaps& b = motor_->EdBmp;
    // Colours come from the configuration. Each alpha becomes a grey through Cinza.
    b.FixaCorFrente(Config->CorFrente);
    b.FixaCorFrenteA(Cinza(Config->AlfaFrente));
    b.FixaCorFundo(Config->CorFundo);
    b.FixaCorFundoA(Cinza(Config->AlfaFundo));
    PintaPaineisCores();
    CarregaPaletaEditor();

    // Marks these setValue calls, whose textChanged reaches SpinChange, as the window's own.
    atualizando_ = true;
    SpinSimilar->setValue(ferra.Registros[krVarinha].Largura);
    SpinFill->setValue(ferra.Registros[krFill].Largura);
    atualizando_ = false;

    MnRGB->setChecked(Config->EditarRGB != 0);
    MnAlpha->setChecked(Config->EditarAlfa != 0);
    // The area takes the channels first, so VerificaTrocarVisualizacao can sync every button and
    // item from it.
    EdArea->SetEditarRGB(Config->EditarRGB != 0);
    EdArea->SetEditarAlfa(Config->EditarAlfa != 0);
    VerificaTrocarVisualizacao();
    EdArea->MostrarGrade = Config->MostrarGrade != 0;
    EdArea->TornarFlutuante = Config->TornarFlutuante != 0;
    EdArea->FixaCor(Config->CorFundoArea);

    // Applies the pending size, then the zoom items. The focus goes to the area.
    AplicaTamanhoPendente();
    AjustaMenu();
    // The keys go to the drawing area, where the menus' keys reach their items.
    EdArea->setFocus(Qt::OtherFocusReason);
}

// Needs FormShow first, since without an engine it fails. It installs callbacks that forward to
// the owner's functions only when those are set, loads the surfaces, and adds the first undo step.
// Then it shows the picture.
Result TEditor::EditarSuperficie(uint8_t n, int32_t largura, int32_t altura, TVisualizacao pos,
                                 bool semTransferencia, const TNomesTextura* nomes, const TIndicesTextura* indices)
{
    if (!motor_)
        return Result::Failure("the editor window is not shown");
    TGerenciaBitmaps& b = motor_->EdBmp;
    b.TravaSuperfice = [this](uint8_t t, uint8_t** ap) {
        if (TravaSuperfice)
            TravaSuperfice(t, ap);
    };
    b.DestravaSuperficie = [this](uint8_t t) {
        if (DestravaSuperficie)
            DestravaSuperficie(t);
    };
    b.AreaEscrita = [this](uint8_t t, TRect area) {
        if (AlteraSuperficie)
            AlteraSuperficie(t, area);
    };
    // Names the texture by its name, or by its index when the name is empty. The message is shown
    // later through AvisaDepois, not inside the write.
    b.OnFalhaEscrita = [this](int i) {
        const TGerenciaBitmaps& m = motor_->EdBmp;
        const std::string& nome = m.Nomes[size_t(i)];
        AvisaDepois("The changes to texture " +
                    (nome.empty() ? std::to_string(m.Indices[size_t(i)]) : "\"" + nome + "\"") +
                    " could not be written: its surface could not be locked.\r\nThe texture and its 3D view "
                    "keep their pixels; the editor keeps your changes.");
    };
    b.AssinalaEventoTransferencia(false);
    b.NumTexturas = n;
    b.FixaTamanho({largura, altura});
    b.FixaApNomes(nomes);
    b.FixaApIndices(indices);
    b.SemTransferencia = semTransferencia;
    // A failed load is returned unchanged, and nothing after it runs.
    if (Result r = b.CarregaSuperficies(); !r)
        return r;
    // A group opened at its own size that does not fit on the screen: the zoom at which it does.
    if (zoomAoGrupo_ && n > 1)
        AjustaZoomAoGrupo(b.LarguraTotal, b.AlturaTotal);
    // Cleared after every load, so a request to zoom to the group applies only to the next one.
    zoomAoGrupo_ = false;
    b.FixaPosVisual(pos);
    setWindowTitle(QString::fromStdString(b.Legenda));
    // Without its first undo step the picture cannot be edited safely.
    if (Result r = motor_->EdUndo.AdicionaImagens(); !r)
        return r;
    EdArea->Apresentar = true;
    EdArea->ApresentaDesenho(true, false, false);
    AplicaRegrasMenu();
    return Result::Success();
}

// Forwards to the engine only while editing.
void TEditor::TexturaSalva(int slot)
{
    if (motor_)
        motor_->EdBmp.SalvaBitmap(slot);
}

// Refreshes EstadosTextura, then reports whether any texture is marked changed. Without an engine
// it returns false and leaves the list as it was.
bool TEditor::TemTexturasAlteradas()
{
    if (!motor_)
        return false;
    motor_->EdBmp.VerificaTexturasAlteradas(EstadosTextura);
    for (const TEstadoText& e : EstadosTextura)
        if (e.Alterada)
            return true;
    return false;
}

// Active when the other editor is running or editing, or when this window is visible.
bool TEditor::GetEditorAtivo() const { return Editor3ExeAtivo || Editor3EmEdicao() || isVisible(); }

void TEditor::closeEvent(QCloseEvent* e)
{
    QWidget::closeEvent(e);
    // The flag makes a second close skip FormClose.
    if (emEdicao_)
        FormClose();
}

void TEditor::FormClose()
{
    // Every step runs whatever an earlier one did; the failures are told once the owner
    // has heard that editing ended, so a failed write never leaves editing locked.
    emEdicao_ = false;
    qApp->removeEventFilter(filtroSetas_);
    std::vector<std::string> falhas;
    // Only std::exception failures are caught and collected. Each step still runs after an earlier
    // one fails.
    auto passo = [&falhas](const std::function<void()>& f) {
        try {
            f();
        } catch (const std::exception& ex) {
            falhas.emplace_back(ex.what());
        }
    };
    passo([this] { HelpEntrada.clear(); });
    passo([this] {
        if (motor_) {
            motor_->EdFerra.SalvaConfig(*Config);
            const TGerenciaBitmaps& b = motor_->EdBmp;
            Config->CorFrente = b.CorFrente;
            Config->CorFundo = b.CorFundo;
            // The low byte of each grey is the alpha.
            Config->AlfaFrente = uint8_t(b.CorFrenteA & 0xFF);
            Config->AlfaFundo = uint8_t(b.CorFundoA & 0xFF);
        }
        Config->EditarRGB = MnRGB->isChecked() ? 1 : 0;
        Config->EditarAlfa = MnAlpha->isChecked() ? 1 : 0;
    });
    passo([this, &falhas] {
        if (SalvaPaleta)
            if (Result r = SalvaPaleta(); !r)
                falhas.push_back("Error writing Tintora palette file!");
    });
    passo([this, &falhas] {
        if (motor_)
            if (Result r = motor_->EdFerra.SalvaBrushes(); !r)
                falhas.push_back(r.error);
    });
    // A polygon in progress is dropped; text being typed is emptied (its preview leaves
    // the picture and the textures) and the typing ends, so the next show starts with the
    // menus on. Then the floating pixels are committed.
    passo([this] { EdArea->CancelaSelecaoPoly(); });
    passo([this] { TextoEdit->clear(); });
    passo([this] {
        if (motor_ && motor_->EdPenas.Digitando)
            EdArea->FinalizaDigitacaoTexto();
    });
    passo([this] { EdArea->RetiraSelecoes(true, false, false, false); });
    passo([this] {
        if (motor_)
            motor_->EdBmp.VerificaTexturasAlteradas(EstadosTextura);
    });
    // The engine and footer are detached from the area before they are destroyed.
    EdArea->FixaMotor(nullptr, nullptr);
    EdArea->Apresentar = false;
    motor_.reset();
    rodape_.reset();
    passo([this] {
        // Tells the owner once, after the engine is gone.
        if (AlteraSuperficie)
            AlteraSuperficie(255, TRect{});
    });
    // Messages are shown only after every step and the teardown have run.
    for (const std::string& f : falhas)
        MessageDlg(f, MsgIcon::Error, mbOK);
}

void TEditor::AvisaDepois(std::string texto, int espera)
{
    // Never in the middle of a press: the message waits until the mouse is released.
    QTimer::singleShot(espera, this, [this, texto = std::move(texto)]() mutable {
        // While the area is busy, the message is tried again every 50 ms.
        if (EdArea->Ocupado) {
            AvisaDepois(std::move(texto), 50);
            return;
        }
        MessageDlg(texto, MsgIcon::Error, mbOK);
    });
}

// ---- menus ----

void TEditor::OfferItems(std::initializer_list<std::pair<QAction*, EditorItem>> itens)
{
    // Each item's enabled state is whatever the area offers for it.
    for (const auto& [acao, item] : itens)
        acao->setEnabled(EdArea->Offers(item));
}

void TEditor::AtualizaMenuFile()
{
    OfferItems({{MnSaveTemplate, EditorItem::SaveTemplate}, {MnLoadTemplate, EditorItem::LoadTemplate}});
}

void TEditor::AtualizaMenuEdit()
{
    OfferItems({{MnCut, EditorItem::Cut},
                  {MnDelete, EditorItem::Delete},
                  {MnMakeFloat, EditorItem::MakeFloat},
                  {MnPaste, EditorItem::Paste}});
}

void TEditor::AtualizaMenuSelect()
{
    OfferItems({{MnSelectNone, EditorItem::SelectNone}, {MnSelectInverse, EditorItem::SelectInverse}});
}

void TEditor::AtualizaMenuPalette() { OfferItems({{MnPaletteCreateSel, EditorItem::PaletteFromSelection}}); }

// MudaEstadoMenu switches every menu together, so the Edit menu's action stands for all of them.
bool TEditor::MenusLigados() const { return MnEdit->menuAction()->isEnabled(); }

void TEditor::AjustaMenu()
{
    // While a polygon is drawn or text typed every item stays off.
    if (!MenusLigados())
        return;
    // The zoom items follow the area's limits, and the check marks follow the configuration.
    MnZoomIn->setEnabled(EdArea->PodeZoomIn());
    MnZoomOut->setEnabled(EdArea->PodeZoomOut());
    MnActualSize->setEnabled(EdArea->PodeActualSize());
    MnShowGrid->setChecked(Config->MostrarGrade != 0);
    MnMakeFloat->setChecked(Config->TornarFlutuante != 0);
    AtualizaMenuFile();
    OfferItems({{MnMakeFloat, EditorItem::MakeFloat}});
}

void TEditor::MudaEstadoMenu(bool ativo)
{
    for (QMenu* m : {MnFile, MnEdit, MnImage, MnSelect, MnView, MnPalette}) {
        m->menuAction()->setEnabled(ativo);
        // Load Image, Brightness & Contrast and Lights keep their own state. FormShow turns them
        // on.
        for (QAction* a : m->actions())
            if (a != MnLoadImage && a != MnBrilhoContraste && a != MnLights)
                a->setEnabled(ativo);
    }
    // Switched on again, each item follows its own rule at once: Undo and Redo their
    // history, the zoom items the zoom, the others the selection and the clipboard.
    if (ativo)
        AplicaRegrasMenu();
    VerificaTrocarVisualizacao();
}

// Does nothing while the menus are off. Otherwise it refreshes Undo and Redo, the zoom and File
// items, and the Edit, Select and Palette items.
void TEditor::AplicaRegrasMenu()
{
    if (!MenusLigados())
        return;
    OfferItems({{MnUndo, EditorItem::Undo}, {MnRedo, EditorItem::Redo}});
    AjustaMenu();
    AtualizaMenuEdit();
    AtualizaMenuSelect();
    AtualizaMenuPalette();
}

void TEditor::VerificaTrocarVisualizacao()
{
    const bool rgb = EdArea->MostrarRGB();
    // The view item names the channel that is not shown, the one it switches to.
    MnViewRGBAlpha->setText(rgb ? "Alpha Channel" : "RGB Channel");
    SbVisRgb->setChecked(rgb);
    SbVisAlfa->setChecked(!rgb);
    MnAlpha->setChecked(EdArea->EditarAlfa());
    SbDesAlfa->setChecked(EdArea->EditarAlfa());
    MnRGB->setChecked(EdArea->EditarRGB());
    SbDesRgb->setChecked(EdArea->EditarRGB());
}

void TEditor::CanalClick()
{
    // Reads all three channel buttons. The exclusive group keeps SbVisAlfa opposite to SbVisRgb,
    // so one of them is enough.
    EdArea->SetEditarRGB(SbDesRgb->isChecked());
    EdArea->SetEditarAlfa(SbDesAlfa->isChecked());
    EdArea->SetMostrarRGB(SbVisRgb->isChecked());
    VerificaTrocarVisualizacao();
}
