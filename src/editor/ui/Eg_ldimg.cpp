/*
 * Builds and runs the Load Image dialog. The constructor creates its own EditorEngine and footer,
 * lays out menus with CriaMenus and then panels with CriaPaineis, and wires the drawing area's
 * callbacks back to the window. The engine's tool state drives the bars: FerramentaMudou calls
 * MostraFerramenta, which checks the tool button and calls AjustaBarrasFerramentas to set Bt01 and
 * Bt02, the combine-mode panel and the tolerance spin. Menu items call TCanvasScrollBox commands
 * and then AjustaMenu, which reads the area's zoom and Delete state.
 */
#include "editor/ui/Eg_ldimg.h"

#include "editor/engine/EditorEngine.h"
#include "editor/ui/Eg_area.h"
#include "editor/ui/Eg_barras.h"
#include "editor/ui/Eg_clip.h"
#include "editor/ui/Eg_rodape.h"

#include <QAction>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QFrame>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QShowEvent>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>

#include <array>

// Starts null; nothing in this file assigns it.
TEdLoadImage* EdLoadImage = nullptr;

namespace {

// Pixel sizes of the left tool column, the Bt01/Bt02 block, the top panel and the footer.
// kLarguraSuperior is also the x where PnSelec starts, so the combine-mode panel sits right after
// the two buttons.
constexpr int kLarguraEsquerdo = 27;
constexpr int kLarguraSuperior = 62;
constexpr int kAlturaSuperior = 29;
constexpr int kAlturaRodape = 20;

// Bt01 and Bt02 by tool: their pictures (-1 none) and hints.
struct LinhaBarra {
    TFerramenta ferramenta;
    std::array<int, 2> glifos;
    std::array<const char*, 2> dicas;
};

// The tfNulo row comes first because LinhaDe falls back to it for any tool without a row, which
// gives no pictures and empty hints.
const LinhaBarra kBarras[] = {
    {tfNulo, {-1, -1}, {"", ""}},
    {tfSelec, {0, 6}, {"Rectangular selection", "Resize"}},
    {tfSelecPoly, {1, 6}, {"Free selection", "Resize"}},
    {tfSelecVarinha, {2, 6}, {"Magic Wand", "Resize"}},
    {tfZoom, {5, 4}, {"Zoom out", "Zoom In"}},
};

const LinhaBarra& LinhaDe(TFerramenta f)
{
    for (const LinhaBarra& l : kBarras)
        if (l.ferramenta == f)
            return l;
    return kBarras[0];
}

// The picture of a glyph of the window's tool bar.
const char* ImagemGlifo(int glifo)
{
    // Index -1, index 3 and any other unlisted index fall to the empty name.
    switch (glifo) {
    case 0: return "sel_rect";
    case 1: return "sel_poly";
    case 2: return "magic_wand";
    case 4: return "zoom_in";
    case 5: return "zoom_out";
    case 6: return "resize";
    default: return "";
    }
}

// Help page per tool. AjustaHelpEntrada copies the page of the engine's current tool into
// HelpEntrada, and a tool missing here leaves the previous page in place.
const std::pair<TFerramenta, const char*> kPaginas[] = {
    {tfNulo, "ed_interface.htm"},         {tfSelec, "ed_selecao_rect.htm"}, {tfSelecPoly, "ed_selecao_poly.htm"},
    {tfSelecVarinha, "ed_varinha.htm"}, {tfZoom, "ed_zoom.htm"},
};

// Tool bar buttons never take the keyboard from the picture.
QToolButton* Botao(QWidget* pai, const char* nome, const QString& imagem, const QString& dica, bool marcavel)
{
    QToolButton* b = BotaoBarra(pai, nome, imagem, dica, marcavel);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

}  // namespace

TEdLoadImage::TEdLoadImage(QWidget* parent) : QDialog(parent)
{
    setObjectName("EdLoadImage");
    setWindowTitle("LOAD IMAGE");
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(true);
    // The engine is built for the LoadImage context and owned here. The drawing area only borrows
    // it through FixaMotor, and the destructor takes it back.
    motor_ = std::make_unique<EditorEngine>(TContextoMotor::LoadImage);
    rodape_ = std::make_unique<TEdRodape>();
    // Menus must come first: CriaMenus creates the root layout, which CriaPaineis fetches with
    // layout() and casts to QVBoxLayout.
    CriaMenus();
    CriaPaineis();

    // The footer can attach to PnRodape only after CriaPaineis has created it.
    rodape_->SetPainel(PnRodape);
    rodape_->SetMostrarP1(true);
    EdArea2->FixaMotor(motor_.get(), rodape_.get());
    // A lifted selection floats: it never leaves a hole in the picture.
    EdArea2->TornarFlutuante = true;
    // A zoom change alters which zoom items and zoom buttons are usable, so both the menu and the
    // bars are refreshed.
    EdArea2->AoMudarZoom = [this] {
        AjustaMenu();
        AjustaBarrasFerramentas();
    };
    EdArea2->AjustaBarrasFerramentas = [this] { AjustaBarrasFerramentas(); };
    // With false, the tool column, the top panel and every menu are disabled together; with true
    // they all come back, and AjustaMenu then narrows the items.
    EdArea2->MudaEstadoMenu = [this](bool ativo) {
        BFerram->setEnabled(ativo);
        PnSuperior->setEnabled(ativo);
        MudaEstadoMenu(ativo);
    };

    TEdFerramentas& ferra = motor_->EdFerra;
    // The wand's record starts plain, at tolerance 12.
    ferra.Registros[krVarinha].SubTipo = tfSelec;
    // Installed before FixaTipo, so any notification that call raises already reaches
    // MostraFerramenta.
    ferra.FerramentaMudou = [this] { MostraFerramenta(); };
    ferra.FixaTipo(tfNulo);
    // setChecked does not emit clicked, so BtSelecClick is not called here; the engine's mode and
    // the button are set separately and must agree.
    motor_->EdSelecao.FixaTipoSelecao(tsIgual);
    BtSelec01->setChecked(true);
    AjustaBarrasFerramentas();
    AjustaMenu();
    resize(600, 450);
}

TEdLoadImage::~TEdLoadImage()
{
    // The body runs before the unique_ptr members are destroyed, and EdArea2 is a child that
    // QDialog deletes only after them. Detaching here keeps the area from holding the engine and
    // footer once they are gone.
    if (EdArea2)
        EdArea2->FixaMotor(nullptr, nullptr);
}

// ---- building ----

void TEdLoadImage::CriaMenus()
{
    // The menu bar goes into this layout as its menu bar, so it sits above the panels that
    // CriaPaineis adds later.
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    MenuEditor = new QMenuBar(this);
    MenuEditor->setObjectName("MenuEditor");
    raiz->setMenuBar(MenuEditor);

    // Each menu stores a helpContext number, which item copies onto its actions, so a menu must
    // exist before its items.
    auto menu = [this](const char* nome, const char* titulo, int contexto) {
        QMenu* m = MenuEditor->addMenu(titulo);
        m->setObjectName(nome);
        m->setProperty("helpContext", contexto);
        return m;
    };
    auto item = [this](QMenu* m, const char* nome, const char* texto, QKeySequence atalho) {
        QAction* a = m->addAction(texto);
        a->setObjectName(nome);
        a->setShortcut(atalho);
        // WindowShortcut context lets the shortcut fire anywhere in this dialog, including while
        // the spin has focus; eventFilter deals with that case.
        a->setShortcutContext(Qt::WindowShortcut);
        a->setProperty("helpContext", m->property("helpContext"));
        // The window holds the shortcuts too, so they act while no menu is open.
        addAction(a);
        return a;
    };
    MnEdit = menu("MnEdit", "&Edit", 102);
    MnUndo = item(MnEdit, "MnUndo", "Undo", QKeySequence(Qt::CTRL | Qt::Key_Z));
    MnRedo = item(MnEdit, "MnRedo", "Redo", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Z));
    MnEdit->addSeparator();
    MnCopy = item(MnEdit, "MnCopy", "Copy", QKeySequence(Qt::CTRL | Qt::Key_C));
    MnDelete = item(MnEdit, "MnDelete", "Delete", QKeySequence(Qt::CTRL | Qt::Key_Delete));
    MnPaste = item(MnEdit, "MnPaste", "Paste", QKeySequence(Qt::CTRL | Qt::Key_V));
    MnSelect = menu("MnSelect", "&Select", 104);
    MnSelectAll = item(MnSelect, "MnSelectAll", "All", QKeySequence(Qt::CTRL | Qt::Key_A));
    MnSelectNone = item(MnSelect, "MnSelectNone", "None", QKeySequence(Qt::CTRL | Qt::Key_N));
    MnInverse = item(MnSelect, "MnInverse", "Inverse", QKeySequence(Qt::CTRL | Qt::Key_R));
    MnView = menu("MnView", "&View", 105);
    MnZoomIn = item(MnView, "MnZoomIn", "Zoom In", QKeySequence(Qt::CTRL | Qt::Key_I));
    MnZoomOut = item(MnView, "MnZoomOut", "Zoom Out", QKeySequence(Qt::CTRL | Qt::Key_O));
    MnActualSize = item(MnView, "MnActualSize", "Actual Size", QKeySequence(Qt::CTRL | Qt::Key_S));
    // Each action gets its resource picture once all the items exist.
    const std::pair<QAction*, const char*> imagens[] = {
        {MnUndo, "undo"},           {MnRedo, "redo"},           {MnCopy, "copy"},
        {MnDelete, "delete"},       {MnPaste, "paste"},         {MnSelectAll, "select_all"},
        {MnSelectNone, "select_none"}, {MnInverse, "select_inverse"}, {MnZoomIn, "zoom_in"},
        {MnZoomOut, "zoom_out"},    {MnActualSize, "actual_size"},
    };
    for (const auto& [a, nome] : imagens)
        FixaImagem(a, nome);

    // Delete's state is refreshed each time Edit opens, since a selection can change without any
    // menu command.
    connect(MnEdit, &QMenu::aboutToShow, this, [this] { MnDelete->setEnabled(EdArea2->Offers(EditorItem::Delete)); });
    // Runs a TCanvasScrollBox member through a pointer to member and then refreshes the menu,
    // since these commands can change the undo, selection or zoom state.
    auto comando = [this](QAction* a, void (TCanvasScrollBox::*f)()) {
        connect(a, &QAction::triggered, this, [this, f] {
            (EdArea2->*f)();
            AjustaMenu();
        });
    };
    connect(MnCopy, &QAction::triggered, this, [this] {
        (void)EdArea2->CopiaParaClipboard();
        AjustaMenu();
    });
    comando(MnUndo, &TCanvasScrollBox::Desfaz);
    comando(MnRedo, &TCanvasScrollBox::Refaz);
    comando(MnDelete, &TCanvasScrollBox::ApagaSelecao);
    comando(MnSelectAll, &TCanvasScrollBox::SelecionaTudo);
    comando(MnSelectNone, &TCanvasScrollBox::SelecionaNada);
    comando(MnInverse, &TCanvasScrollBox::SelecionaInverso);
    comando(MnZoomIn, &TCanvasScrollBox::IncFatorZoom);
    comando(MnZoomOut, &TCanvasScrollBox::DecFatorZoom);
    connect(MnActualSize, &QAction::triggered, this, [this] {
        // Actual Size sets the zoom factor to 1 directly instead of stepping.
        EdArea2->FixaFatorZoom(1);
        AjustaMenu();
    });
    connect(MnPaste, &QAction::triggered, this, [this] {
        EdArea2->CopiaClipboardParaSelecao();
        // The pasted pixels float in a new selection: the plain combine mode.
        if (EdArea2->HasSelection())
            BtSelec01->setChecked(true);
        AjustaMenu();
    });
}

void TEdLoadImage::CriaPaineis()
{
    // This static_cast only holds because CriaMenus has already installed a QVBoxLayout on the
    // dialog.
    auto* v = static_cast<QVBoxLayout*>(layout());

    PnSuperior = new QFrame(this);
    PnSuperior->setObjectName("PnSuperior");
    PnSuperior->setFixedHeight(kAlturaSuperior);
    v->addWidget(PnSuperior);
    // A bar of exactly its two buttons and the separator: nothing of it ever folds away.
    BFSuperior = new QWidget(PnSuperior);
    BFSuperior->setObjectName("BFSuperior");
    // BFSuperior and PnSelec are placed by absolute geometry inside PnSuperior, not by a layout.
    BFSuperior->setGeometry(0, 0, kLarguraSuperior, kAlturaSuperior);
    auto* linha = new QHBoxLayout(BFSuperior);
    linha->setContentsMargins(0, 2, 0, 2);
    linha->setSpacing(0);
    Bt01 = Botao(BFSuperior, "Bt01", "", "", true);
    Bt02 = Botao(BFSuperior, "Bt02", "", "", true);
    // grupoSub_ starts empty. AjustaBarrasFerramentas adds Bt01 and Bt02 to it only while a
    // selection tool is active.
    grupoSub_ = new QButtonGroup(this);
    for (QToolButton* b : {Bt01, Bt02}) {
        b->setFixedSize(27, 25);
        linha->addWidget(b);
    }
    auto* separador = new QFrame(BFSuperior);
    separador->setFrameShape(QFrame::VLine);
    separador->setFrameShadow(QFrame::Sunken);
    linha->addWidget(separador);
    // Bt01 and Bt02 report 1 and 2, the numbers that BtAuxClick passes to FixaSubTipoSelec and
    // uses to choose zoom out or zoom in.
    connect(Bt01, &QToolButton::clicked, this, [this] { BtAuxClick(1); });
    connect(Bt02, &QToolButton::clicked, this, [this] { BtAuxClick(2); });

    PnSelec = new QFrame(PnSuperior);
    PnSelec->setObjectName("PnSelec");
    PnSelec->setFrameShape(QFrame::NoFrame);
    PnSelec->setGeometry(kLarguraSuperior, 2, 300, kAlturaSuperior - 4);
    auto* h = new QHBoxLayout(PnSelec);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(4);
    TbSelec = new QToolBar(PnSelec);
    TbSelec->setObjectName("TbSelec");
    TbSelec->setProperty("helpContext", 113);
    auto* grupoSelec = new QButtonGroup(this);
    // The four combine-mode buttons come back in order. They also get NoFocus, so clicking one
    // leaves the keyboard on the picture.
    const auto modos = CriaBotoesModoSelecao(TbSelec, grupoSelec);
    BtSelec01 = modos[0], BtSelec02 = modos[1], BtSelec03 = modos[2], BtSelec04 = modos[3];
    for (QToolButton* b : modos)
        b->setFocusPolicy(Qt::NoFocus);
    connect(grupoSelec, &QButtonGroup::buttonClicked, this, &TEdLoadImage::BtSelecClick);
    h->addWidget(TbSelec);
    LbSimilar = new QLabel("Tolerance:", PnSelec);
    LbSimilar->setObjectName("LbSimilar");
    SpinSimilar = new QSpinBox(PnSelec);
    SpinSimilar->setObjectName("SpinSimilar");
    SpinSimilar->setRange(0, 255);
    // FormShow and MostraFerramenta overwrite this value with the engine's wand tolerance, with
    // atualizando_ raised so that SpinLarguraChange ignores it.
    SpinSimilar->setValue(0);
    h->addWidget(LbSimilar);
    h->addWidget(SpinSimilar);
    h->addStretch();
    // PnSelec, the label and the spin start hidden; AjustaBarrasFerramentas shows them according
    // to the tool.
    PnSelec->hide();
    LbSimilar->hide();
    SpinSimilar->hide();
    // textChanged, not valueChanged, so the tolerance follows the typing as it happens;
    // SpinLarguraChange filters out partial text.
    connect(SpinSimilar, &QSpinBox::textChanged, this, &TEdLoadImage::SpinLarguraChange);
    // The window's shortcuts act on the picture while the spin has the keyboard.
    SpinSimilar->installEventFilter(this);
    // The filter also goes on the spin's inner line edit, which is the widget that receives the
    // keys.
    if (QLineEdit* e = SpinSimilar->findChild<QLineEdit*>())
        e->installEventFilter(this);

    auto* meio = new QHBoxLayout;
    meio->setContentsMargins(0, 0, 0, 0);
    meio->setSpacing(0);
    v->addLayout(meio, 1);
    PnEsquerdo = new QFrame(this);
    PnEsquerdo->setObjectName("PnEsquerdo");
    PnEsquerdo->setFixedWidth(kLarguraEsquerdo);
    BFerram = new QWidget(PnEsquerdo);
    BFerram->setObjectName("BFerram");
    BFerram->setProperty("helpContext", 110);
    // Room for four 27-pixel buttons plus the 1-pixel top and bottom margins: 4 * 27 + 2 = 110.
    BFerram->setGeometry(0, 0, kLarguraEsquerdo, 4 * 27 + 2);
    auto* coluna = new QVBoxLayout(BFerram);
    coluna->setContentsMargins(0, 1, 0, 1);
    coluna->setSpacing(0);
    GrupoFerramentas = new QButtonGroup(this);
    // Non-exclusive, so clicking the checked tool unchecks it; BarraFerramentaClick then finds no
    // button checked and chooses tfNulo.
    GrupoFerramentas->setExclusive(false);
    // The editor's first four tools: the three selections and zoom.
    std::array<QToolButton*, 4> botoes{};
    for (size_t i = 0; i < botoes.size(); ++i) {
        const TBotaoFerramenta& b = BotoesFerramentas()[i];
        botoes[i] = Botao(BFerram, b.nome, b.imagem, b.dica, true);
        botoes[i]->setFixedSize(27, 27);
        coluna->addWidget(botoes[i]);
        // Each button's group id is its TFerramenta value, which MostraFerramenta and
        // BarraFerramentaClick compare with the engine's tool.
        GrupoFerramentas->addButton(botoes[i], b.ferramenta);
    }
    BtSelec = botoes[0], BtSelecPoly = botoes[1], BtMagic = botoes[2], BtZoom = botoes[3];
    connect(GrupoFerramentas, &QButtonGroup::buttonClicked, this, &TEdLoadImage::BarraFerramentaClick);
    meio->addWidget(PnEsquerdo);

    EdArea2 = new TCanvasScrollBox(this);
    EdArea2->setObjectName("EdArea2");
    // The drawing area takes the middle row's stretch, so resizing the window resizes only the
    // picture.
    meio->addWidget(EdArea2, 1);

    PnRodape = new QFrame(this);
    PnRodape->setObjectName("PnRodape");
    PnRodape->setFixedHeight(kAlturaRodape);
    PnRodape->setFrameShape(QFrame::StyledPanel);
    PnRodape->setFrameShadow(QFrame::Sunken);
    v->addWidget(PnRodape);
}

// ---- the picture ----

void TEdLoadImage::CopiaBitmap(const QImage& bitmap)
{
    Plane32 imagem;
    Plane8 alfa;
    // When conversion fails both planes are cleared, so the engine receives an empty picture and
    // no alpha instead of partial data.
    if (!TEdClipboard::DeImagem(bitmap, imagem, &alfa)) {
        imagem.Clear();
        alfa.Clear();
    }
    // The old picture's selection goes with it.
    EdArea2->CancelaSelecaoPoly();
    EdArea2->RetiraSelecoes(false, false, false, true);
    // A picture with transparency keeps its alpha, which Copy hands on with the colour.
    motor_->EdBmp.CarregaBitmap(imagem, alfa.Empty() ? nullptr : &alfa);
    EdArea2->Apresentar = true;
    EdArea2->ApresentaDesenho(true, false, true);
    // The bars and menu follow, since the zoom limits and whether Delete is offered depend on the
    // new picture.
    AjustaBarrasFerramentas();
    AjustaMenu();
}

void TEdLoadImage::AjustaMenu()
{
    // While a polygon is drawn every item stays off.
    if (!MnEdit->menuAction()->isEnabled())
        return;
    // Each zoom item follows the area: if PodeZoomIn answers false, Zoom In turns off.
    MnZoomIn->setEnabled(EdArea2->PodeZoomIn());
    MnZoomOut->setEnabled(EdArea2->PodeZoomOut());
    MnActualSize->setEnabled(EdArea2->PodeActualSize());
    MnDelete->setEnabled(EdArea2->Offers(EditorItem::Delete));
}

void TEdLoadImage::MudaEstadoMenu(bool ativo)
{
    // Sets the menu titles and every item together. On re-enabling, AjustaMenu then turns off the
    // zoom and Delete items that the area does not allow.
    for (QMenu* m : {MnEdit, MnSelect, MnView}) {
        m->menuAction()->setEnabled(ativo);
        for (QAction* a : m->actions())
            a->setEnabled(ativo);
    }
    if (ativo)
        AjustaMenu();
}

// ---- the tool bars ----

void TEdLoadImage::MostraFerramenta()
{
    TEdFerramentas& ferra = motor_->EdFerra;
    const TFerramenta f = ferra.Tipo;
    // Syncs the non-exclusive group by hand: only the button whose id equals the engine's tool
    // stays checked, and none for tfNulo.
    for (QAbstractButton* b : GrupoFerramentas->buttons())
        b->setChecked(GrupoFerramentas->id(b) == f);
    if (f == tfSelecVarinha) {
        // atualizando_ makes SpinLarguraChange ignore this change, so loading the value does not
        // write it back into the engine.
        atualizando_ = true;
        SpinSimilar->setValue(ferra.PegaLargura());
        atualizando_ = false;
    }
    AjustaBarrasFerramentas();
    AjustaHelpEntrada();
    rodape_->SetSemFerramenta(f == tfNulo);
    // The cursor depends on the tool, so it is refreshed last.
    EdArea2->MudaCursorEventoMouse();
}

void TEdLoadImage::BarraFerramentaClick(QAbstractButton* sender)
{
    // After a click the group holds zero buttons checked or more. Unchecking the current tool
    // leaves none, which gives tfNulo; otherwise the sender's id is the new tool. For example,
    // clicking a checked BtZoom gives tfNulo, and clicking BtSelec gives tfSelec.
    bool algum = false;
    for (QAbstractButton* b : GrupoFerramentas->buttons())
        algum = algum || b->isChecked();
    TEdFerramentas& ferra = motor_->EdFerra;
    TFerramenta f = ferra.Tipo;
    if (!algum)
        f = tfNulo;
    else if (sender && GrupoFerramentas->id(sender) >= 0)
        f = TFerramenta(GrupoFerramentas->id(sender));
    // When the tool does not change, MostraFerramenta is called directly to bring the check marks
    // back in line with the engine.
    if (f == ferra.Tipo)
        MostraFerramenta();
    else
        ferra.FixaTipo(f);
    rodape_->SetMostrarCores(false);
}

void TEdLoadImage::AjustaBarrasFerramentas()
{
    TEdFerramentas& ferra = motor_->EdFerra;
    const TFerramenta f = ferra.Tipo;
    const bool selecao = TEdFerramentas::Selecao(f);
    // Only selection tools have a subtype. For other tools sub is tfNulo, so neither button shows
    // checked.
    const TFerramenta sub = selecao ? ferra.PegaSubTipo() : tfNulo;
    const LinhaBarra& linha = LinhaDe(f);
    const std::array<QToolButton*, 2> bts{Bt01, Bt02};

    // An exclusive group keeps one button down, so it lets go while the buttons are set.
    grupoSub_->setExclusive(false);
    for (size_t i = 0; i < bts.size(); ++i) {
        QToolButton* b = bts[i];
        // Buttons are removed and re-added on every call, so under a non-selection tool they are
        // outside the group and not checkable.
        grupoSub_->removeButton(b);
        b->setChecked(false);
        b->setCheckable(selecao);
        if (selecao) {
            grupoSub_->addButton(b, int(i) + 1);
            // Bt01 is down for subtype tfSelec and Bt02 for tfSelecR.
            b->setChecked(sub == (i == 0 ? tfSelec : tfSelecR));
        }
        FixaImagem(b, ImagemGlifo(linha.glifos[i]));
        b->setToolTip(linha.dicas[i]);
        bool ativo = false;
        // Under a selection tool Bt01 is always usable and Bt02 only when the area offers Resize.
        // Under zoom, Bt01 zooms out and Bt02 zooms in, each enabled while that step is possible.
        // Any other tool leaves both disabled.
        if (selecao)
            ativo = i == 0 || EdArea2->Offers(EditorItem::Resize);
        else if (f == tfZoom)
            ativo = i == 0 ? EdArea2->PodeZoomOut() : EdArea2->PodeZoomIn();
        b->setEnabled(ativo);
    }
    grupoSub_->setExclusive(true);

    // The combine-mode panel shows only under the plain subtype tfSelec, so choosing Resize hides
    // it.
    PnSelec->setVisible(selecao && sub == tfSelec);
    LbSimilar->setVisible(f == tfSelecVarinha);
    SpinSimilar->setVisible(f == tfSelecVarinha);
    // The subtype shown is written back into the engine on every refresh.
    ferra.SubTipoAtual = sub;

    if (f == tfZoom) {
        // The zoom tool puts the selection back to its plain state.
        for (TRegistroFerramenta r : {krSelec, krSelecPoly, krVarinha})
            ferra.Registros[size_t(r)].SubTipo = tfSelec;
        TEdSelecao& s = motor_->EdSelecao;
        s.TipoIcone = tiNulo;
        s.FixaMIcones(false);
        s.RestaurarIcones = false;
        EdArea2->ApresentaDesenho(false, false, false);
    }
    // Skipped while the menus are disabled, so Delete stays off during a polygon in progress.
    if (MnEdit->menuAction()->isEnabled())
        MnDelete->setEnabled(EdArea2->Offers(EditorItem::Delete));
}

void TEdLoadImage::BtAuxClick(int n)
{
    const TFerramenta f = motor_->EdFerra.Tipo;
    if (TEdFerramentas::Selecao(f)) {
        TEdSelecao& s = motor_->EdSelecao;
        if (EdArea2->HasSelection() && n == 1)
            s.RestaurarIcones = false;
        // n goes on as 1 or 2. The bars are rebuilt afterwards, since the subtype decides which
        // button is down and whether PnSelec shows.
        EdArea2->FixaSubTipoSelec(n);
        AjustaBarrasFerramentas();
    } else if (f == tfZoom) {
        if (n == 1)
            EdArea2->DecFatorZoom();
        else
            EdArea2->IncFatorZoom();
    }
}

void TEdLoadImage::BtSelecClick(QAbstractButton* sender)
{
    // The clicked button, taken from the four in order, is turned by ModoDoBotao into the mode for
    // the engine's selection.
    motor_->EdSelecao.FixaTipoSelecao(ModoDoBotao({BtSelec01, BtSelec02, BtSelec03, BtSelec04}, sender));
}

void TEdLoadImage::AjustaHelpEntrada()
{
    for (const auto& [f, pagina] : kPaginas)
        if (f == motor_->EdFerra.Tipo)
            HelpEntrada = pagina;
}

void TEdLoadImage::SpinLarguraChange()
{
    // cleanText drops any prefix or suffix. Empty text or a lone sign is ignored, and so is a
    // change under atualizando_ or while a tool other than the wand is active. Typing 3 and then 0
    // calls FixaLargura(3) and then FixaLargura(30).
    const QString t = SpinSimilar->cleanText().trimmed();
    if (atualizando_ || t.isEmpty() || t == "-" || t == "+" || motor_->EdFerra.Tipo != tfSelecVarinha)
        return;
    bool ok = false;
    const int v = t.toInt(&ok);
    if (ok)
        motor_->EdFerra.FixaLargura(v);
}

// ---- show, close and keys ----

void TEdLoadImage::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, such as restoring a minimized window;
    // only shows requested by the program run FormShow again.
    if (!e->spontaneous())
        FormShow();
}

void TEdLoadImage::FormShow()
{
    EdArea2->IniciaVariaveis();
    atualizando_ = true;
    SpinSimilar->setValue(motor_->EdFerra.Registros[krVarinha].Largura);
    atualizando_ = false;
    // A window placed off the left or top edge is moved back on: at (-40, 120) it goes to (0,
    // 120).
    if (x() < 0 || y() < 0)
        move(std::max(x(), 0), std::max(y(), 0));
    // Focus goes to the drawing area, so keys reach the picture first.
    EdArea2->setFocus();
}

void TEdLoadImage::done(int r)
{
    // Accept, reject, Escape and closing the window all end in done, so FormClose runs before the
    // dialog hides.
    FormClose();
    QDialog::done(r);
}

void TEdLoadImage::FormClose()
{
    // A polygon in progress ends (the bars and menus are usable again), and the floating
    // pixels are put down where they float.
    EdArea2->CancelaSelecaoPoly();
    EdArea2->RetiraSelecoes(true, false, false, true);
    AjustaBarrasFerramentas();
    AjustaMenu();
}

QAction* TEdLoadImage::AtalhoDe(const QKeyEvent* k) const
{
    // Only Ctrl combinations are looked up, so plain typing in the spin is never taken. The key is
    // compared with each action added to the window in CriaMenus: Ctrl+Z matches MnUndo and
    // Shift+Ctrl+Z matches MnRedo.
    if (!(k->modifiers() & Qt::ControlModifier))
        return nullptr;
    const QKeySequence tecla(k->keyCombination());
    for (QAction* a : actions())
        if (a->shortcut() == tecla)
            return a;
    return nullptr;
}

bool TEdLoadImage::eventFilter(QObject* o, QEvent* e)
{
    // The spin's edit would take the window's Ctrl keys for itself (select all, copy,
    // paste, undo): the key comes to the spin instead of the shortcut, and runs the
    // window's item here, once.
    if (e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (QAction* a = AtalhoDe(k)) {
            // Accepting ShortcutOverride sends the key on as a KeyPress to the filtered widget,
            // and the KeyPress branch triggers the action there. Returning true keeps the spin
            // from seeing the key. A disabled action still takes the key, and nothing runs.
            e->accept();
            if (e->type() == QEvent::KeyPress && a->isEnabled())
                a->trigger();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void TEdLoadImage::keyPressEvent(QKeyEvent* e)
{
    // Arrow keys move the selection through ArrastaSelecao with the Shift state, and they break so
    // that the event is accepted. Escape, when it closes, and every other key return after the
    // base handler.
    const bool shift = e->modifiers().testFlag(Qt::ShiftModifier);
    switch (e->key()) {
    case Qt::Key_Left: EdArea2->ArrastaSelecao(37, shift); break;
    case Qt::Key_Up: EdArea2->ArrastaSelecao(38, shift); break;
    case Qt::Key_Right: EdArea2->ArrastaSelecao(39, shift); break;
    case Qt::Key_Down: EdArea2->ArrastaSelecao(40, shift); break;
    case Qt::Key_Escape:
        // Escape ends a polygon in progress; otherwise it closes the window.
        if (EdArea2->SelecionandoPoligono) {
            EdArea2->CancelaSelecaoPoly();
            break;
        }
        QDialog::keyPressEvent(e);
        return;
    default: QDialog::keyPressEvent(e); return;
    }
    e->accept();
}
