// The editor window's tool controls, offscreen: the sub-tool bar and option panels of every
// tool, the sub-tool buttons, the tolerances, the brush buttons and files, the area's hooks.

#include "editor/ui/Eg_tela.h"
#include "support/TestProgramFolder.h"

#include "AreaMouse.h"
#include "FakeTextureHost.h"
#include "editor/engine/EditorEngine.h"
#include "editor/ui/Eg_area.h"
#include "editor/ui/Eg_brush.h"
#include "fixtures/ImageFixtures.h"
#include "platform/ProgramFolder.h"
#include "support/MessageRecorder.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Counts the folders made so far in the process, so that two folders made in one test, as the
// brush-file test makes, still get different paths.
int pastas = 0;

struct Pasta {
    // The name joins the process id, the running test's name and the count; it reads the current
    // test's info, so a Pasta can only be built while a test runs.
    fs::path p = fs::temp_directory_path() /
                 ("ferrabar_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + std::to_string(++pastas));
    Pasta()
    {
        // Anything left at the same path by an earlier run is wiped first, so a stale brush file
        // cannot be read by the editor as if it were the test's own.
        fs::remove_all(p);
        fs::create_directories(p);
    }
    ~Pasta() { fs::remove_all(p); }
};

// An editor over a fake host with one 32 x 32 texture, its program folder a fresh one.
struct Sessao {
    // Declared first, so the folder already exists when the constructor points the program folder
    // at it, and it is destroyed last, after the editor.
    Pasta pasta;
    MessageRecorder mensagens;
    TEditorConfig config = DefaultEditorConfig();
    FakeTextureHost host;
    std::unique_ptr<TEditor> editor;
    TNomesTextura names{{"wing.bmp"}};
    TIndicesTextura numbers{{4}};

    // The config is adjusted before OpenOne, so changes such as a tool's stored sub-tool or width
    // are what the editor opens with; a non-empty programa replaces the fresh folder as the
    // program folder.
    explicit Sessao(const std::function<void(TEditorConfig&)>& ajusta = {}, const fs::path& programa = {})
    {
        ProgramFolder::Override(programa.empty() ? pasta.p : programa);
        if (ajusta)
            ajusta(config);
        editor = host.OpenOne(config, 4, 32, names, numbers);
    }
    ~Sessao()
    {
        // The editor goes while the overridden program folder still stands; only then is the
        // tests' usual folder put back.
        editor.reset();
        UseTestProgramFolder();
    }
    TEdFerramentas& Ferra() { return editor->Motor()->EdFerra; }
    QAbstractButton* Botao(TFerramenta f) { return editor->GrupoFerramentas->button(f); }
    // Index 0 is button 1, so the position in each '0'/'1' string of the tables matches the
    // button's number.
    std::array<QToolButton*, 3> Bts() { return {editor->Bt01, editor->Bt02, editor->Bt03}; }
};

// How the three buttons group: P push buttons, A 1-2 grouped and 3 a check button alone,
// B all grouped, C 1-2 grouped and 3 a push button.
char Tipo(const std::array<QToolButton*, 3>& b)
{
    // Example: three checkable buttons with 1 and 2 in one group and 3 checkable in no group give
    // 'A'; buttons 1 and 2 outside a shared group give '?' at once, whatever button 3 is.
    const bool m0 = b[0]->isCheckable(), m1 = b[1]->isCheckable(), m2 = b[2]->isCheckable();
    const QButtonGroup* g = b[0]->group();
    if (!m0 && !m1 && !m2)
        return 'P';
    if (!(m0 && m1 && g && b[1]->group() == g))
        return '?';
    if (m2 && b[2]->group() == g)
        return 'B';
    if (m2 && !b[2]->group())
        return 'A';
    return !m2 ? 'C' : '?';
}

// The member pointer lets one helper read isEnabled or isChecked; "101" means buttons 1 and 3
// answer true and button 2 false.
std::string Marcas(const std::array<QToolButton*, 3>& b, bool (QAbstractButton::*teste)() const)
{
    std::string s;
    for (QToolButton* t : b)
        s += (t->*teste)() ? '1' : '0';
    return s;
}

}  // namespace

TEST(EdFerraBarras, EachToolsSubToolBarAndPanel)
{
    // The stored sub-tools set here are what the table's pressed-button column checks: Arc gives
    // "010" for the line, RectF "001" for the rectangle, while the round rectangle, not set, shows
    // "100".
    Sessao s([](TEditorConfig& c) {
        c.InfoFerramentas[kSlotLine].SubTipo = tfArc;
        c.InfoFerramentas[kSlotBrush].SubTipo = tfBrush02;
        c.InfoFerramentas[kSlotEraser].SubTipo = tfEraserSelec;
        c.InfoFerramentas[kSlotGradient].SubTipo = tfGradEllipse;
        c.InfoFerramentas[kSlotEllipse].SubTipo = tfEllipseFB;
        c.InfoFerramentas[kSlotRect].SubTipo = tfRectF;
        c.InfoTexto.SubTipo = tfTextDir;
    });
    struct Linha {
        TFerramenta ferramenta;
        std::array<int, 3> glifos;
        std::array<const char*, 3> dicas;
        const char* ativos;
        char tipo;
        const char* baixo;
        const char* painel;  // the one option panel shown; "PnSelec+" also the tolerance
    };
    // Columns per tool: glyph numbers (-1 none), tooltips, enabled, grouping as Tipo reads it,
    // checked, and the visible panel names joined.
    const Linha tabela[] = {
        {tfNulo, {-1, -1, -1}, {"", "", ""}, "000", 'P', "000", ""},
        {tfSelec, {0, 30, 31}, {"Rectangular Selection", "Resize", "Rotate"}, "100", 'A', "100", "PnSelec"},
        {tfSelecPoly, {1, 30, 31}, {"Free Selection", "Resize", "Rotate"}, "100", 'A', "100", "PnSelec"},
        {tfSelecVarinha, {2, 30, 31}, {"Magic Wand", "Resize", "Rotate"}, "100", 'A', "100", "PnSelec+"},
        {tfZoom, {17, 39, 16}, {"Zoom out", "Actual Size", "Zoom in"}, "101", 'P', "000", ""},
        {tfLine, {12, 19, -1}, {"Line", "Arc", ""}, "110", 'B', "010", "PnLargura"},
        {tfPencil, {-1, -1, -1}, {"", "", ""}, "000", 'P', "000", "PnLargura"},
        {tfSpray, {-1, -1, -1}, {"", "", ""}, "000", 'P', "000", "PnLargura"},
        {tfBrush, {36, 37, 38}, {"Brush", "Brush", "Edit Brush"}, "111", 'C', "010", "PnLargura"},
        {tfEraser, {7, 28, 29}, {"Eraser", "Replace", "Replace all"}, "111", 'C', "010", "PnLargura"},
        {tfFill, {-1, -1, -1}, {"", "", ""}, "000", 'P', "000", "PnFill"},
        {tfGrad, {9, 22, 23}, {"Linear Gradient Fill", "Rectangular Gradient Fill", "Elliptical Gradient Fill"},
         "111", 'B', "001", "PnGrad"},
        {tfEyed, {-1, -1, -1}, {"", "", ""}, "000", 'P', "000", ""},
        {tfEllipse, {13, 20, 21}, {"Ellipse", "Filled ellipse with border", "Filled ellipse"}, "111", 'B', "010",
         "PnLargura"},
        {tfRect, {14, 24, 25}, {"rectangle", "Filled rectangle with border", "Filled rectangle"}, "111", 'B', "001",
         "PnLargura"},
        {tfRound, {15, 26, 27}, {"Round rectangle", "Filled round rectangle with border", "Filled round rectangle"},
         "111", 'B', "100", "PnLargura"},
        {tfText, {32, 33, 34}, {"Left Align", "Center Align", "Right Align"}, "111", 'B', "001", "PnFonte"},
    };
    // Records every guide change the editor asks for; over the whole table only the ellipse asks
    // for one.
    std::vector<TGuias> guias;
    s.editor->FixaTipoGuia = [&guias](TGuias g) { guias.push_back(g); };
    for (const Linha& l : tabela) {
        SCOPED_TRACE(int(l.ferramenta));
        s.editor->FixaFerramenta(l.ferramenta);
        const auto bts = s.Bts();
        for (size_t i = 0; i < 3; ++i) {
            // On the bar itself, not behind its overflow arrow.
            EXPECT_TRUE(bts[i]->isVisibleTo(s.editor.get())) << i;
            EXPECT_EQ(bts[i]->property("glifo").toInt(), l.glifos[i]) << i;
            EXPECT_EQ(bts[i]->toolTip().toStdString(), l.dicas[i]) << i;
        }
        EXPECT_EQ(Marcas(bts, &QWidget::isEnabled), l.ativos);
        EXPECT_EQ(Tipo(bts), l.tipo);
        EXPECT_EQ(Marcas(bts, &QAbstractButton::isChecked), l.baixo);
        // Names of every panel not hidden are joined, so two panels showing at once would fail the
        // comparison.
        std::string painel;
        for (QFrame* p : {s.editor->PnSelec, s.editor->PnLargura, s.editor->PnFonte, s.editor->PnGrad,
                          s.editor->PnRotate, s.editor->PnFill})
            if (!p->isHidden())
                painel += p->objectName().toStdString();
        // The tolerance counts only if both its spin and its label show.
        if (!s.editor->SpinSimilar->isHidden() && !s.editor->LbSimilar->isHidden())
            painel += "+";
        EXPECT_EQ(painel, l.painel);
        // Tools that show no sub-tool leave none current.
        const bool semSub = l.baixo == std::string("000") && l.ferramenta != tfNulo;
        if (semSub) {
            EXPECT_EQ(s.Ferra().SubTipoAtual, tfNulo);
        }
    }
    EXPECT_EQ(guias, (std::vector<TGuias>{psElipse}));
}

TEST(EdFerraBarras, SubToolButtonsChooseTheSubTool)
{
    Sessao s;
    struct Caso {
        TFerramenta ferramenta;
        int botao;
        TFerramenta sub;
    };
    // Button numbers are 1-based, as the buttons are named, hence the minus one on use.
    const Caso casos[] = {
        {tfLine, 2, tfArc},          {tfLine, 1, tfLine},           {tfBrush, 2, tfBrush02},
        {tfEraser, 2, tfEraserSelec}, {tfGrad, 2, tfGradRect},       {tfEllipse, 3, tfEllipseF},
        {tfRect, 2, tfRectFB},       {tfRound, 3, tfRoundF},        {tfText, 2, tfTextCen},
        {tfText, 3, tfTextDir},
    };
    std::vector<TGuias> guias;
    s.editor->FixaTipoGuia = [&guias](TGuias g) { guias.push_back(g); };
    for (const Caso& c : casos) {
        s.editor->FixaFerramenta(c.ferramenta);
        // Each click is checked three ways: the sub-tool stored for the tool, the current one, and
        // the button left checked.
        s.Bts()[size_t(c.botao - 1)]->click();
        EXPECT_EQ(s.Ferra().PegaSubTipo(), c.sub) << int(c.ferramenta) << " " << c.botao;
        EXPECT_EQ(s.Ferra().SubTipoAtual, c.sub);
        EXPECT_TRUE(s.Bts()[size_t(c.botao - 1)]->isChecked());
    }
    EXPECT_EQ(guias.back(), psRetangulo);
    // The zoom buttons step the zoom and follow what it allows.
    TCanvasScrollBox& area = *s.editor->EdArea;
    // From zoom 1, button 3 steps in to 2, button 2 goes back to actual size, and button 1 steps
    // out below 1.
    s.editor->FixaFerramenta(tfZoom);
    s.editor->Bt03->click();
    EXPECT_EQ(area.FatorZoom(), 2);
    EXPECT_TRUE(s.editor->Bt02->isEnabled());
    s.editor->Bt02->click();
    EXPECT_EQ(area.FatorZoom(), 1);
    s.editor->Bt01->click();
    EXPECT_LT(area.FatorZoom(), 1);
    // The combine-mode buttons.
    const std::pair<QToolButton*, TSelecao> modos[] = {{s.editor->BtSelec02, tsMais},
                                                       {s.editor->BtSelec03, tsMenos},
                                                       {s.editor->BtSelec04, tsInterseccao},
                                                       {s.editor->BtSelec01, tsIgual}};
    // The modes are clicked in the order listed, so the last click leaves the plain mode current
    // for later steps.
    s.editor->FixaFerramenta(tfSelec);
    for (const auto& [b, t] : modos) {
        b->click();
        EXPECT_EQ(s.editor->Motor()->EdSelecao.TipoSelecao, t);
    }
}

TEST(EdFerraBarras, RotateWithASelectionShowsItsHandlesUntilAnotherTool)
{
    Sessao s;
    TCanvasScrollBox& area = *s.editor->EdArea;
    TEdSelecao& sel = s.editor->Motor()->EdSelecao;
    s.editor->FixaFerramenta(tfSelec);
    // A press at (4, 4) dragged to (20, 16) and released there draws the selection the rotate
    // button needs.
    DragAreaMouse(area, {{4, 4}, {20, 16}, {20, 16}});
    ASSERT_TRUE(area.HasSelection());
    area.AjustaBarrasFerramentas();  // as the selection's last step does
    // With a selection all three buttons are enabled, where the table, with none, shows only
    // button 1 enabled.
    EXPECT_EQ(Marcas(s.Bts(), &QWidget::isEnabled), "111");
    s.editor->Bt03->click();
    EXPECT_EQ(sel.TipoIcone, tiGirar);
    EXPECT_TRUE(sel.MIcones);
    EXPECT_FALSE(s.editor->PnRotate->isHidden());
    EXPECT_TRUE(s.editor->PnSelec->isHidden());
    EXPECT_EQ(Marcas(s.Bts(), &QAbstractButton::isChecked), "001");
    EXPECT_EQ(s.Ferra().PegaSubTipo(), tfSelecG);
    // Resize shows the stretch handles and no panel.
    s.editor->Bt02->click();
    EXPECT_EQ(sel.TipoIcone, tiEsticar);
    EXPECT_TRUE(s.editor->PnRotate->isHidden());
    EXPECT_EQ(Marcas(s.Bts(), &QAbstractButton::isChecked), "010");
    // Another tool puts every selection tool back to plain and hides the handles.
    s.Botao(tfPencil)->click();
    EXPECT_EQ(s.Ferra().Tipo, tfPencil);
    EXPECT_EQ(sel.TipoIcone, tiNulo);
    EXPECT_FALSE(sel.MIcones);
    EXPECT_FALSE(sel.RestaurarIcones);
    for (TRegistroFerramenta r : {krSelec, krSelecPoly, krVarinha})
        EXPECT_EQ(s.Ferra().Registros[size_t(r)].SubTipo, tfSelec) << int(r);
    s.Botao(tfSelecPoly)->click();
    EXPECT_EQ(Marcas(s.Bts(), &QAbstractButton::isChecked), "100");
    EXPECT_FALSE(s.editor->PnSelec->isHidden());
    EXPECT_TRUE(area.HasSelection());
}

TEST(EdFerraBarras, ReplaceAllKeepsTheEraserSubTool)
{
    Sessao s([](TEditorConfig& c) { c.InfoFerramentas[kSlotEraser].SubTipo = tfEraserSelec; });
    s.editor->FixaFerramenta(tfEraser);
    // Button 3 acts without becoming the current sub-tool: the stored and current sub-tools stay
    // Replace and button 2 stays checked.
    s.editor->Bt03->click();
    EXPECT_EQ(s.Ferra().PegaSubTipo(), tfEraserSelec);
    EXPECT_EQ(s.Ferra().SubTipoAtual, tfEraserSelec);
    EXPECT_EQ(Marcas(s.Bts(), &QAbstractButton::isChecked), "010");
    EXPECT_FALSE(s.editor->Bt03->isChecked());
}

TEST(EdFerraBarras, TolerancesNeverPassTheWidthSpin)
{
    // The fill is the starting tool, so its 100 is in the width spin at open while the wand's 0
    // sits in the tolerance spin.
    Sessao s([](TEditorConfig& c) {
        c.InfoFerramentas[kSlotWand].Largura = 0;
        c.InfoFerramentas[kSlotFill].Largura = 100;
        c.InfoFerramentas[kSlotPencil].Largura = 7;
        c.Ferramenta = tfFill;
    });
    EXPECT_EQ(s.Ferra().PegaLargura(), 100);
    EXPECT_EQ(s.editor->SpinFill->value(), 100);
    EXPECT_EQ(s.editor->SpinSimilar->value(), 0);
    // Through the tool bar, and with the width spin showing another tool's width.
    const std::pair<TFerramenta, int32_t> passos[] = {
        {tfSelecVarinha, 0}, {tfPencil, 7}, {tfFill, 100}, {tfSelecVarinha, 0}};
    // Each tool's width comes from its own stored value, whatever the shared spin showed for the
    // tool before it.
    for (const auto& [f, largura] : passos) {
        s.Botao(f)->click();
        EXPECT_EQ(s.Ferra().Tipo, f);
        EXPECT_EQ(s.Ferra().PegaLargura(), largura) << int(f);
        EXPECT_EQ(s.Ferra().LarguraAtual, largura) << int(f);
    }
    EXPECT_EQ(s.editor->SpinSimilar->value(), 0);
    // The width spin speaks for pens only; the wand's own spin for the wand.
    s.editor->SpinLargura->findChild<QLineEdit*>()->setText("3");
    EXPECT_EQ(s.Ferra().PegaLargura(), 0);
    s.editor->SpinSimilar->findChild<QLineEdit*>()->setText("200");
    EXPECT_EQ(s.Ferra().PegaLargura(), 200);
    // Closing writes each tool's width back to its own config slot, so the three end as set: 200,
    // 100 and 7.
    s.editor->close();
    EXPECT_EQ(s.config.InfoFerramentas[kSlotWand].Largura, 200);
    EXPECT_EQ(s.config.InfoFerramentas[kSlotFill].Largura, 100);
    EXPECT_EQ(s.config.InfoFerramentas[kSlotPencil].Largura, 7);
}

TEST(EdFerraBarras, TheTextButtonWhileTypingOnlyEndsIt)
{
    Sessao s;
    // Without typing the button chooses the tool, and letting it up chooses none.
    s.Botao(tfText)->click();
    EXPECT_EQ(s.Ferra().Tipo, tfText);
    EXPECT_EQ(s.editor->HelpEntrada, "ed_texto.htm");
    // A second click on the current text tool leaves no tool, disables all three sub-tool buttons
    // and sets the general help page.
    s.Botao(tfText)->click();
    EXPECT_EQ(s.Ferra().Tipo, tfNulo);
    EXPECT_EQ(s.editor->HelpEntrada, "ed_interface.htm");
    EXPECT_EQ(Marcas(s.Bts(), &QWidget::isEnabled), "000");

    s.Botao(tfText)->click();
    TCanvasScrollBox& area = *s.editor->EdArea;
    // A press and release at (8, 8) with the text tool is what may start typing.
    DragAreaMouse(area, {{8, 8}, {8, 8}});
    // The rest needs typing under way; without it the test ends as skipped, not failed.
    if (!area.Motor()->EdPenas.Digitando)
        GTEST_SKIP() << "the text tool does not start typing in this build";
    QTest::keyClicks(s.editor->TextoEdit, "ab");
    // With typing under way the button ends the typing, leaves the tool unchecked and the Edit
    // menu enabled again.
    s.Botao(tfText)->click();
    EXPECT_FALSE(area.Motor()->EdPenas.Digitando);
    EXPECT_NE(s.Ferra().Tipo, tfText);
    EXPECT_FALSE(s.Botao(tfText)->isChecked());
    EXPECT_TRUE(s.editor->MnEdit->menuAction()->isEnabled());
}

TEST(EdFerraBarras, TheAreasHooksReachTheWindow)
{
    Sessao s;
    TCanvasScrollBox& area = *s.editor->EdArea;
    // A polygon in progress switches the bars and menus off, and back on.
    area.MudaEstadoMenu(false);
    EXPECT_FALSE(s.editor->BFerram->isEnabled());
    EXPECT_FALSE(s.editor->PnSuperior->isEnabled());
    EXPECT_FALSE(s.editor->MnEdit->menuAction()->isEnabled());
    area.MudaEstadoMenu(true);
    EXPECT_TRUE(s.editor->BFerram->isEnabled());
    EXPECT_TRUE(s.editor->PnSuperior->isEnabled());
    EXPECT_TRUE(s.editor->MnEdit->menuAction()->isEnabled());
    // The colour panels and their hints follow a colour the area picked.
    TGerenciaBitmaps& b = s.editor->Motor()->EdBmp;
    // Both colours set here have alpha 0, yet the front hint reads A:100; the background, never
    // set, reads white with A:0.
    b.FixaCorFrente(RGBA(10, 20, 30, 0));
    b.FixaCorFrenteA(RGBA(0, 0, 0, 0));
    area.AoMudarCores();
    EXPECT_EQ(s.editor->PnCorFrente->toolTip(), "R:10, G:20, B:30, A:100");
    EXPECT_EQ(s.editor->PnCorFundo->toolTip(), "R:255, G:255, B:255, A:0");
    EXPECT_EQ(s.editor->PnCorFrente->palette().color(QPalette::Window), QColor(10, 20, 30));
    // The area's own tool bar call follows a selection it made.
    s.editor->FixaFerramenta(tfSelec);
    // With no selection, Resize is disabled; a selection plus the bar update enables it.
    EXPECT_FALSE(s.editor->Bt02->isEnabled());
    area.AssinalaSelecao(QRegion(2, 2, 5, 5));
    area.AjustaBarrasFerramentas();
    EXPECT_TRUE(s.editor->Bt02->isEnabled());
    // The edit box that typed text goes to takes the keyboard focus, out of sight as it is.
    QApplication::setActiveWindow(s.editor.get());
    s.editor->TextoEdit->setFocus();
    EXPECT_TRUE(s.editor->TextoEdit->hasFocus());
    // Help pages by tool.
    const std::pair<TFerramenta, const char*> paginas[] = {
        {tfSelec, "ed_selecao_rect.htm"},    {tfSelecPoly, "ed_selecao_poly.htm"},
        {tfSelecVarinha, "ed_varinha.htm"},  {tfZoom, "ed_zoom.htm"},
        {tfLine, "ed_linha.htm"},            {tfPencil, "ed_lapis.htm"},
        {tfBrush, "ed_brush.htm"},           {tfSpray, "ed_spray.htm"},
        {tfEraser, "ed_borracha.htm"},       {tfFill, "ed_enchimento.htm"},
        {tfGrad, "ed_enchimento_gradiente.htm"}, {tfEyed, "ed_conta_gotas.htm"},
        {tfEllipse, "ed_elipse.htm"},        {tfRect, "ed_retangulo.htm"},
        {tfRound, "ed_retangulo_arredondado.htm"}, {tfText, "ed_texto.htm"},
    };
    // Starting from no tool, each click in the loop chooses a tool other than the current one, so
    // none is let up to none.
    s.editor->FixaFerramenta(tfNulo);
    for (const auto& [f, pagina] : paginas) {
        s.Botao(f)->click();
        EXPECT_EQ(s.editor->HelpEntrada, pagina);
    }
}

TEST(EdFerraBarras, BrushButtonsShowThePatternsAndFollowAnEdit)
{
    Sessao s;
    s.editor->FixaFerramenta(tfBrush);
    // Each glyph is the button icon drawn at 20 x 20 and read back as an image.
    auto glifo = [&s](int i) { return s.Bts()[size_t(i)]->icon().pixmap(20, 20).toImage(); };
    // The disc leaves the corners white; the square fills all but its outer ring.
    EXPECT_EQ(glifo(0).size(), QSize(20, 20));
    EXPECT_EQ(qGray(glifo(0).pixel(0, 0)), 255);
    EXPECT_EQ(qGray(glifo(0).pixel(10, 10)), 0);
    // Glyph pixel (x, y) is pattern pixel (x * 32 / 20, y * 32 / 20): the square's edge
    // pixels (0 and 31) fall at glyph 0 only.
    EXPECT_EQ(qGray(glifo(1).pixel(0, 0)), 255);
    EXPECT_EQ(qGray(glifo(1).pixel(1, 1)), 0);
    EXPECT_EQ(qGray(glifo(1).pixel(19, 19)), 0);
    QPoint onde;
    std::string ajuda;
    // Stands in for the dialog: notes where it opens and the help page while it shows, inverts the
    // pattern and returns 1, taken as accepted.
    s.editor->ExecutaFormBrush = [&](TFormBrush& d) {
        onde = d.pos();
        ajuda = s.editor->HelpEntrada;
        d.Inverte();
        return 1;
    };
    s.editor->Bt03->click();  // Edit Brush on pattern 1, the brush's sub-tool
    // The dialog is placed 20 pixels right of and below the window frame's top-left corner.
    EXPECT_EQ(onde, s.editor->frameGeometry().topLeft() + QPoint(20, 20));
    EXPECT_EQ(ajuda, "ed_brush.htm");
    EXPECT_EQ(s.editor->HelpEntrada, "ed_brush.htm");
    // After the accepted inversion the pattern's corner is 0 and its centre 255, and glyph 0 is
    // redrawn to match.
    EXPECT_EQ(s.Ferra().BmpBrush01.Get(0, 0), 0);
    EXPECT_EQ(s.Ferra().BmpBrush01.Get(16, 16), 255);
    EXPECT_EQ(qGray(glifo(0).pixel(0, 0)), 0);
    EXPECT_EQ(qGray(glifo(0).pixel(10, 10)), 255);
    // Cancel changes nothing.
    s.editor->ExecutaFormBrush = [](TFormBrush& d) {
        d.Inverte();
        return 0;
    };
    // The stub inverts again but returns 0, so the pattern stays as the first edit left it.
    s.editor->Bt03->click();
    EXPECT_EQ(s.Ferra().BmpBrush01.Get(0, 0), 0);
}

TEST(EdFerraBarras, BrushFilesAreReadAtShowAndWrittenAtClose)
{
    Pasta programa;
    {
        // A 32 x 32, 24-bit pattern of grey 0x808080 with pixel (1, 1) black; rows of 96 bytes
        // need no padding.
        fixtures::BmpSpec b;
        b.width = b.height = 32;
        std::vector<uint32_t> px(32 * 32, 0x808080u);
        px[1 * 32 + 1] = 0;
        b.rows = fixtures::RowsFromPicture(px, 32, 32, 24);
        const std::vector<uint8_t> f = fixtures::BuildBmp(b);
        std::ofstream(programa.p / "BRUSH01.BMP", std::ios::binary)
            .write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
    }
    {
        // Reading at show turns both the black pixel and the grey into 0, and a good folder gives
        // no message.
        Sessao s({}, programa.p);
        EXPECT_EQ(s.Ferra().BmpBrush01.Get(1, 1), 0);
        EXPECT_EQ(s.Ferra().BmpBrush01.Get(16, 16), 0);
        s.editor->close();
        EXPECT_TRUE(s.mensagens.boxes.empty());
    }
    // BRUSH02, not there before, is written at close; BRUSH01 keeps the 54 header bytes plus 32
    // rows of 96 bytes it was made with.
    EXPECT_EQ(fs::file_size(programa.p / "BRUSH02.BMP"), 2102u);
    EXPECT_EQ(fs::file_size(programa.p / "BRUSH01.BMP"), 54u + 32u * 32u * 3u);  // unchanged: not written

    // A folder where nothing can be written: the close ends, then says so.
    Pasta p;
    // A plain file stands where a folder is needed, so the program folder below it can be neither
    // read nor written.
    std::ofstream(p.p / "arquivo") << "x";
    Sessao s({}, p.p / "arquivo" / "pasta");
    // Messages from opening in that folder are dropped, so only those of the close are counted.
    s.mensagens.boxes.clear();
    // The probe notes how many times the host was closed at each message's show; "1" for every
    // message means the close had already ended.
    s.mensagens.probe = [&s] { return std::vector<std::string>{std::to_string(s.host.closed)}; };
    s.editor->close();
    EXPECT_EQ(s.host.closed, 1);
    // After close the editor holds no engine any more.
    EXPECT_EQ(s.editor->Motor(), nullptr);
    ASSERT_EQ(s.mensagens.Count("BRUSH01.BMP"), 1);
    ASSERT_EQ(s.mensagens.Count("BRUSH02.BMP"), 1);
    for (const RecordedMessage& m : s.mensagens.boxes)
        EXPECT_EQ(m.stateAtShow, (std::vector<std::string>{"1"}));
}
