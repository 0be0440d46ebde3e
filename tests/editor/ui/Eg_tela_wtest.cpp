/*
 * Tests that drive the editor window through a fake texture host standing in for the host's
 * texture surfaces. Each test sets the window's Config, binds the host, shows the window and loads
 * textures with EditarSuperficie, in that order. It then acts through menu actions, buttons, spin
 * boxes, key clicks and mouse drags on the drawing area. Results are read from the host's
 * lock/unlock/changed log, its surface bytes, the rectangles it was told were written, and the
 * settings the window stores in its config on close.
 */
#include "editor/ui/Eg_tela.h"

#include "AreaMouse.h"
#include "FakeTextureHost.h"
#include "editor/engine/EditorEngine.h"
#include "editor/engine/ViewLayout.h"
#include "editor/ui/Eg_area.h"
#include "support/MessageRecorder.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImage>
#include <QFrame>
#include <QGuiApplication>
#include <QScreen>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

// An editor over a fake host with textures 4, 7 and 9 of 32 x 32, shown and loaded.
struct Session {
    // Owned by the session and pointed to by the editor, so the values the editor stores at close
    // can be read back here.
    TEditorConfig config = DefaultEditorConfig();
    FakeTextureHost host;
    TEditor editor;
    // Three names and texture numbers; only the first n are loaded, so Session(1) edits texture 4
    // alone.
    TNomesTextura names{{"wing.bmp", "fuselage.BMP", "tail.bmp"}};
    TIndicesTextura numbers{{4, 7, 9}};

    // Each texture gets a size x size surface in the fake host before loading; the textures sit
    // side by side in the drawing, texture 4 at x 0..31, 7 at 32..63, 9 at 64..95 for the default
    // size.
    explicit Session(int n = 3, int32_t size = 32)
    {
        // Set before binding, showing and loading, as every test in this file does.
        editor.Config = &config;
        for (int i = 0; i < n; ++i)
            host.Add(numbers[size_t(i)], size, size);
        // Bound before the load so that every lock, unlock and change report lands in the host's
        // log.
        host.Bind(editor);
        editor.show();
        const Result r = editor.EditarSuperficie(uint8_t(n), size, size, tvCimaEsquerda, false, &names, &numbers);
        EXPECT_TRUE(r.ok) << r.error;
    }

    // A pencil stroke from one drawing point to another (zoom 1, view at the origin).
    void Stroke(QPoint from, QPoint to) { DragAreaMouse(*editor.EdArea, {from, to}); }
};

TEST(Editor, TransparencyPercentAndBack)
{
    // Alpha 200 leaves 55 of 255 opaque steps missing: 55 * 100 / 255 is about 21.6, which gives
    // 22.
    EXPECT_EQ(TransparenciaDeAlfa(255), 0);
    EXPECT_EQ(TransparenciaDeAlfa(0), 100);
    EXPECT_EQ(TransparenciaDeAlfa(200), 22);
    EXPECT_EQ(AlfaDeTransparencia(50), 127);  // 127.5 rounds to the even 128
    EXPECT_EQ(AlfaDeTransparencia(0), 255);
    EXPECT_EQ(AlfaDeTransparencia(100), 0);
}

TEST(Editor, EventOrderOfAnEditingRun)
{
    Session s;
    // Loading locks and unlocks each texture once, in table order, and reports no change.
    EXPECT_EQ(s.host.log, (std::vector<std::string>{"lock 4", "unlock 4", "lock 7", "unlock 7", "lock 9", "unlock 9"}));
    // The names appear in slot order with their case kept as given.
    EXPECT_EQ(s.editor.windowTitle(), " wing.bmp  fuselage.BMP  tail.bmp  ");
    EXPECT_EQ(s.editor.HelpEntrada, "ed_interface.htm");
    // A stroke inside the second texture writes back that texture only, on every step.
    s.host.log.clear();
    const auto before4 = s.host.surfaces[4], before9 = s.host.surfaces[9];
    // Drawing x 40 and 50 fall inside texture 7, at its own x 8 and 18.
    s.editor.FixaFerramenta(tfPencil);
    s.Stroke({40, 10}, {50, 12});
    ASSERT_FALSE(s.host.log.empty());
    // Each step of the stroke leaves a group of three entries: lock, unlock, then the change
    // report, all for texture 7.
    for (size_t i = 0; i < s.host.log.size(); i += 3) {
        EXPECT_EQ(s.host.log[i], "lock 7");
        EXPECT_EQ(s.host.log[i + 1], "unlock 7");
        EXPECT_EQ(s.host.log[i + 2], "changed 7");
    }
    EXPECT_EQ(s.host.surfaces[4], before4);
    EXPECT_EQ(s.host.surfaces[9], before9);
    // The rectangles are the second texture's own coordinates.
    TRect all = s.host.written.at(0).second;
    for (const auto& [n, r] : s.host.written) {
        EXPECT_EQ(n, 7);
        all = SomaRetangulos(all, r);
    }
    // The union is the stroke's local span, x 8..18 and y 10..12, grown by 3 on each side.
    EXPECT_EQ(all, (TRect{8 - 3, 10 - 3, 18 + 3, 12 + 3}));
    EXPECT_TRUE(s.editor.TemTexturasAlteradas());
    // Alterada is kept per table slot, so slot 1 is texture 7 and slot 0, texture 4, stays
    // untouched.
    EXPECT_EQ(s.editor.EstadosTextura[1].Alterada, 1);
    EXPECT_EQ(s.editor.EstadosTextura[0].Alterada, 0);
    // TexturaSalva is given the texture number, not the slot; it clears that slot's change mark.
    s.editor.TexturaSalva(7);  // the altered texture (the second, table slot 7) was written
    EXPECT_FALSE(s.editor.TemTexturasAlteradas());
    s.host.log.clear();
    s.editor.close();
    // Close only ends the host session; it neither locks nor unlocks again.
    EXPECT_EQ(s.host.log, (std::vector<std::string>{"closed"}));
    // The engine is released at close, and the help entry set by the load is cleared with it.
    EXPECT_EQ(s.editor.Motor(), nullptr);
    EXPECT_TRUE(s.editor.HelpEntrada.empty());
}

TEST(Editor, CloseWithoutChangeReportsNothingChangedAndStoresTheSettings)
{
    Session s;
    s.editor.FixaFerramenta(tfPencil);
    // The swap button exchanges the front and back colours.
    s.editor.findChild<QToolButton*>("TrocaCores")->click();  // black on white becomes white on black
    s.editor.MnRGB->trigger();                                  // stop editing the colour channel
    s.editor.close();
    // The host counts one close, so the second call ends nothing.
    s.editor.close();  // a second close finds nothing to end
    EXPECT_EQ(s.host.closed, 1);
    for (const TEstadoText& e : s.editor.EstadosTextura)
        EXPECT_EQ(e.Alterada, 0);
    EXPECT_EQ(s.editor.EstadosTextura[2].Indice, 9);
    // The swapped colours are what the config keeps: white in front, black behind.
    EXPECT_EQ(s.config.CorFrente, 0xFFFFFFu);
    EXPECT_EQ(s.config.CorFundo, 0x000000u);
    // The RGB item turned colour editing off; alpha editing, not touched, stays on.
    EXPECT_EQ(s.config.EditarRGB, 0);
    EXPECT_EQ(s.config.EditarAlfa, 1);
    EXPECT_EQ(s.config.Ferramenta, tfPencil);
}

TEST(Editor, AFailedWriteAtCloseIsToldAndEditingGoesOn)
{
    MessageRecorder boxes;
    Session s;
    // The palette writer is replaced so that the write at close fails.
    s.editor.SalvaPaleta = [] { return Result::Failure("read-only folder"); };
    s.editor.close();
    // The host session still ends, and the failure is shown once as a message box.
    EXPECT_EQ(s.host.closed, 1);
    EXPECT_EQ(boxes.Count("Error writing Tintora palette file!"), 1);
    // The next run opens as usual.
    s.editor.show();
    // A second load on the same window, now with one texture, succeeds and creates a new engine.
    EXPECT_TRUE(s.editor.EditarSuperficie(1, 32, 32, tvCimaEsquerda, false, &s.names, &s.numbers).ok);
    EXPECT_NE(s.editor.Motor(), nullptr);
}

TEST(Editor, ALockWithoutAddressFailsTheLoadOnce)
{
    TEditorConfig config = DefaultEditorConfig();
    FakeTextureHost host;
    // Only texture 4 gets a surface, so locking texture 7 yields no address.
    host.Add(4, 16, 16);  // texture 7 has no surface
    TEditor editor;
    editor.Config = &config;
    host.Bind(editor);
    editor.show();
    TNomesTextura names{{"a.bmp", "b.bmp"}};
    TIndicesTextura numbers{{4, 7}};
    EXPECT_FALSE(editor.EditarSuperficie(2, 16, 16, tvCimaEsquerda, false, &names, &numbers).ok);
    // The failed lock of 7 is still unlocked, and the load stops there without retrying.
    EXPECT_EQ(host.log, (std::vector<std::string>{"lock 4", "unlock 4", "lock 7", "unlock 7"}));
    editor.close();
    // Even after a failed load, close ends the host session exactly once.
    EXPECT_EQ(host.closed, 1);
}

TEST(Editor, AWriteBackToASurfaceThatIsGoneSkipsItOnce)
{
    Session s;
    s.editor.FixaFerramenta(tfPencil);
    // Texture 7's surface goes away while the editor is open: its lock gives no address.
    s.host.surfaces.erase(7);
    s.host.log.clear();
    s.Stroke({40, 10}, {41, 10});
    // Each of the three steps tries it once, unlocks it and reports no change.
    EXPECT_EQ(s.host.log, (std::vector<std::string>{"lock 7", "unlock 7", "lock 7", "unlock 7", "lock 7", "unlock 7"}));
    // The others still follow a stroke.
    s.host.log.clear();
    // Drawing x 70 is inside texture 9, at its own x 6.
    s.Stroke({70, 10}, {71, 10});
    EXPECT_EQ(s.host.log.back(), "changed 9");
    s.editor.close();
    EXPECT_EQ(s.host.closed, 1);
}

TEST(Editor, ShowingEnablesWhatTheLastRunLeftDisabled)
{
    Session s;
    // Turning the menus off also disables Undo; the two lines after it disable the tool bar and
    // the top panel directly.
    s.editor.MudaEstadoMenu(false);
    s.editor.BFerram->setEnabled(false);
    s.editor.PnSuperior->setEnabled(false);
    EXPECT_FALSE(s.editor.MnUndo->isEnabled());
    s.editor.close();
    // Showing the window again re-enables every menu, the tool bar and the top panel.
    s.editor.show();
    EXPECT_TRUE(s.editor.BFerram->isEnabled());
    EXPECT_TRUE(s.editor.PnSuperior->isEnabled());
    for (QMenu* m : {s.editor.MnFile, s.editor.MnEdit, s.editor.MnImage, s.editor.MnSelect, s.editor.MnView,
                     s.editor.MnPalette})
        EXPECT_TRUE(m->menuAction()->isEnabled()) << m->title().toStdString();
    EXPECT_TRUE(s.editor.MnCopy->isEnabled());
    EXPECT_TRUE(s.editor.MnZoomIn->isEnabled());
}

TEST(Editor, ClosingWhileTypingOrDrawingAPolygonLeavesNeitherBehind)
{
    // Each tool gets a fresh one-texture session, so the texture's bytes can be compared with
    // those taken right after loading.
    for (const TFerramenta tool : {tfText, tfSelecPoly}) {
        SCOPED_TRACE(int(tool));
        Session s(1);
        const std::vector<uint8_t> before = s.host.surfaces[4];
        TCanvasScrollBox& area = *s.editor.EdArea;
        s.editor.FixaFerramenta(tool);
        if (tool == tfText) {
            // A single-point drag is one click, which starts typing at that point.
            DragAreaMouse(area, {{6, 16}});
            ASSERT_TRUE(area.Motor()->EdPenas.Digitando);
            QTest::keyClicks(s.editor.TextoEdit, "Hi");
            // The preview is written into the surface before anything is committed, so close must
            // take it back out.
            ASSERT_NE(s.host.surfaces[4], before);  // the preview reaches the texture
        } else {
            // Two clicks leave a polygon open; the tool bar stays disabled while it is open.
            DragAreaMouse(area, {{4, 4}});
            DragAreaMouse(area, {{20, 4}});
            ASSERT_TRUE(area.SelecionandoPoligono);
            EXPECT_FALSE(s.editor.BFerram->isEnabled());
        }
        // Closing abandons the typed text or the open polygon rather than committing it.
        s.editor.close();
        // Nothing typed or half-selected stays in the texture, nor counts as a change.
        EXPECT_EQ(s.host.surfaces[4], before);
        EXPECT_EQ(s.editor.EstadosTextura.at(0).Alterada, 0);
        EXPECT_FALSE(area.SelecionandoPoligono);
        s.editor.show();
        EXPECT_TRUE(s.editor.BFerram->isEnabled());
        EXPECT_TRUE(s.editor.PnSuperior->isEnabled());
        EXPECT_TRUE(s.editor.MnEdit->menuAction()->isEnabled());
        // The text box is emptied, so the next run does not start with the old text.
        EXPECT_TRUE(s.editor.TextoEdit->text().isEmpty());
    }
}

TEST(Editor, MenuRulesFollowTheSelection)
{
    Session s;
    // Enabling rules are applied when a menu is about to show, so each check first emits
    // aboutToShow on the four menus.
    auto open = [&s] {
        for (QMenu* m : {s.editor.MnFile, s.editor.MnEdit, s.editor.MnSelect, s.editor.MnPalette})
            Q_EMIT m->aboutToShow();
    };
    // withSelection true means the item is enabled only with a selection; false means it is
    // enabled only without one.
    struct Rule {
        QAction* item;
        bool withSelection;
    };
    const Rule rules[] = {
        {s.editor.MnSaveTemplate, true}, {s.editor.MnLoadTemplate, false}, {s.editor.MnCut, true},
        {s.editor.MnDelete, true},       {s.editor.MnMakeFloat, false},    {s.editor.MnSelectNone, true},
        {s.editor.MnSelectInverse, true}, {s.editor.MnPaletteCreateSel, true},
    };
    open();
    for (const Rule& r : rules)
        EXPECT_EQ(r.item->isEnabled(), !r.withSelection) << r.item->objectName().toStdString();
    // Gives the area a 5 x 5 selection at (2, 2), standing in for a mouse selection.
    s.editor.EdArea->AssinalaSelecao(QRegion(2, 2, 5, 5));
    open();
    for (const Rule& r : rules)
        EXPECT_EQ(r.item->isEnabled(), r.withSelection) << r.item->objectName().toStdString();
    // Copy is enabled with a selection; its state without one is not checked.
    EXPECT_TRUE(s.editor.MnCopy->isEnabled());
    // Paste follows the clipboard.
    QApplication::clipboard()->clear();
    open();
    EXPECT_FALSE(s.editor.MnPaste->isEnabled());
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QApplication::clipboard()->setImage(picture);
    open();
    EXPECT_TRUE(s.editor.MnPaste->isEnabled());
    QApplication::clipboard()->clear();
    // Zoom items follow the area's flags.
    EXPECT_FALSE(s.editor.MnActualSize->isEnabled());
    s.editor.MnZoomIn->trigger();
    EXPECT_TRUE(s.editor.MnActualSize->isEnabled());
    EXPECT_EQ(s.editor.EdArea->FatorZoom(), 2);
}

TEST(Editor, ChannelItemsAndButtonsAgree)
{
    Session s;
    // The item's text names the channel it would switch to, and changes after each switch.
    EXPECT_EQ(s.editor.MnViewRGBAlpha->text(), "Alpha Channel");
    s.editor.MnViewRGBAlpha->trigger();
    EXPECT_FALSE(s.editor.EdArea->MostrarRGB());
    EXPECT_EQ(s.editor.MnViewRGBAlpha->text(), "RGB Channel");
    EXPECT_TRUE(s.editor.SbVisAlfa->isChecked());
    EXPECT_FALSE(s.editor.SbVisRgb->isChecked());
    // The alpha-editing button turns alpha editing off in the area, and the menu check follows it.
    s.editor.SbDesAlfa->click();
    EXPECT_FALSE(s.editor.EdArea->EditarAlfa());
    EXPECT_FALSE(s.editor.MnAlpha->isChecked());
    // Show Grid is stored at once.
    s.editor.MnShowGrid->trigger();
    EXPECT_EQ(s.config.MostrarGrade, 1);
    EXPECT_TRUE(s.editor.MnShowGrid->isChecked());
    s.editor.close();
    EXPECT_EQ(s.config.EditarAlfa, 0);
}

TEST(Editor, ShortcutsActOnce)
{
    Session s;
    s.editor.activateWindow();
    // Waits for the window to become active, so the key clicks reach its shortcuts.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&s.editor));
    QTest::keyClick(&s.editor, Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(s.editor.EdArea->FatorZoom(), 2);
    // The same key sent to the drawing area still raises the zoom by one step only.
    QTest::keyClick(s.editor.EdArea, Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(s.editor.EdArea->FatorZoom(), 3);
    // Ctrl+S puts the zoom back to step 1, and Ctrl+O then takes it to step 0.
    QTest::keyClick(&s.editor, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(s.editor.EdArea->FatorZoom(), 1);
    QTest::keyClick(&s.editor, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(s.editor.EdArea->FatorZoom(), 0);
}

TEST(Editor, PendingSizeAndPosition)
{
    struct Row {
        int32_t w, h;
        QSize client;
    };
    const Row rows[] = {
        {300, 400, {300 + 132, 400 + 59}},
        {64, 64, {64 + 132, 328}},  // the left panel would be 72 high: grown to 277
    };
    for (const Row& r : rows) {
        TEditorConfig config = DefaultEditorConfig();
        TEditor e;
        e.Config = &config;
        // The size is set before show, so it is applied when the window is first shown.
        e.AlteraTamanho(r.w, r.h);
        // A position off the top-left of the screen; after show the window sits at (0, 0).
        e.move(-50, -20);
        e.show();
        QApplication::processEvents();
        EXPECT_EQ(e.Cliente()->size(), r.client) << r.w;
        // The left panel is never shorter than 277, whatever the texture size.
        EXPECT_GE(e.PnEsquerdo->height(), 277);
        EXPECT_EQ(e.x(), 0);
        EXPECT_EQ(e.y(), 0);
        e.close();
    }
}

// Opened as the main window opens it (placed, sized for its textures or to a stored size,
// shown, loaded), the window's frame lies inside the screen's available area: one texture
// larger than the screen at the actual size in a window as large as the area; a group of ten
// twice as wide as the screen at the largest zoom step at which it is seen whole; a window
// placed beyond the screen or stored larger than it comes inside.
TEST(Editor, OpensInsideTheScreensAvailableArea)
{
    const QRect tela = QGuiApplication::primaryScreen()->availableGeometry();
    // One texture 100 pixels larger than the screen's longer side, so it can never fit at step 1.
    const int32_t grande = std::max(tela.width(), tela.height()) + 100;
    // Ten textures each a fifth of the screen width: twice as wide as the screen in all.
    const int32_t dez = tela.width() / 5;
    struct Caso {
        const char* nome;
        int n;
        int32_t lado;
        QPoint lugar;
        QSize guardado;  // empty: sized for the textures
    };
    const Caso casos[] = {
        {"one texture larger than the screen", 1, grande, tela.topLeft() + QPoint(40, 30), {}},
        {"ten textures", 10, dez, tela.topLeft() + QPoint(40, 30), {}},
        {"ten textures placed beyond the screen", 10, dez, tela.bottomRight() + QPoint(500, 300), {}},
        {"a stored size larger than the screen", 1, 64, {-300, 20}, tela.size() + QSize(400, 300)},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TEditorConfig config = DefaultEditorConfig();
        FakeTextureHost host;
        TNomesTextura names{};
        TIndicesTextura numbers{};
        for (int i = 0; i < c.n; ++i) {
            // Texture numbers 1..n; the names are left empty.
            numbers[size_t(i)] = uint8_t(i + 1);
            host.Add(numbers[size_t(i)], c.lado, c.lado);
        }
        TEditor e;
        e.Config = &config;
        host.Bind(e);
        e.move(c.lugar);
        // An empty stored size means the window is sized for the textures, n wide by one high.
        if (c.guardado.isEmpty())
            e.AlteraTamanho(c.lado * c.n, c.lado);
        else
            e.resize(c.guardado);
        e.show();
        const Result r = e.EditarSuperficie(uint8_t(c.n), c.lado, c.lado, tvCimaEsquerda, false, &names, &numbers);
        ASSERT_TRUE(r.ok) << r.error;
        QApplication::processEvents();
        const QRect quadro = e.frameGeometry();
        // The whole frame, title bar included, must lie inside the available area.
        EXPECT_TRUE(tela.contains(quadro)) << quadro.x() << "," << quadro.y() << " " << quadro.width() << " x "
                                           << quadro.height();
        const TCanvasScrollBox& a = *e.EdArea;
        const TPoint desenho = a.Vista().TamanhoDesenho;
        if (c.n == 1) {
            EXPECT_EQ(a.FatorZoom(), 1);
            if (c.guardado.isEmpty()) {
                EXPECT_EQ(quadro.size(), tela.size()) << "as large as the area";
            }
        } else {
            // Seen whole, and the next step up would not be.
            EXPECT_LT(a.FatorZoom(), 1);
            EXPECT_LE(desenho.X, a.viewport()->width());
            EXPECT_LE(desenho.Y, a.viewport()->height());
            // A layout one zoom step up, with the same drawing size, computes the drawing size
            // that step would give.
            ViewLayout maior;
            maior.FixaFatorZoom(a.FatorZoom() + 1);
            maior.LarguraDesenho = c.lado * c.n;
            maior.AlturaDesenho = c.lado;
            maior.CalculaTamanhoDesenho();
            // Adding the window's width outside the viewport, the next step up would be wider than
            // the screen, so the chosen step is the largest that fits.
            EXPECT_GT(maior.TamanhoDesenho.X + (e.width() - a.viewport()->width()), tela.width());
        }
        e.close();
    }
}

TEST(Editor, OptionControls)
{
    Session s;
    s.editor.FixaFerramenta(tfPencil);
    // The spin box's own line edit, so typed text goes through the spin's validation.
    QLineEdit* text = s.editor.SpinLargura->findChild<QLineEdit*>();
    ASSERT_NE(text, nullptr);
    text->setText("5");
    EXPECT_EQ(s.editor.Motor()->EdFerra.PegaLargura(), 5);
    // None of these texts changes the pen width, which stays 5.
    for (const char* t : {"-", "+", "", "40"}) {
        text->setText(t);
        EXPECT_EQ(s.editor.Motor()->EdFerra.PegaLargura(), 5) << t;
    }
    // The fill's tolerance goes through its own spin, beyond the pen widths.
    s.editor.FixaFerramenta(tfFill);
    // The fill tool has its own spin, which takes 100 where the pen-width spin does not.
    s.editor.SpinFill->findChild<QLineEdit*>()->setText("100");
    EXPECT_EQ(s.editor.Motor()->EdFerra.PegaLargura(), 100);
    // Rotation.
    std::vector<int32_t> turns;
    // The rotation hook is replaced so the angles are recorded instead of turning the image.
    s.editor.RotacionaImagem = [&turns](int32_t g) { turns.push_back(g); };
    s.editor.SeAngulo->setValue(90);
    s.editor.BtAplicar->click();
    // Turning left sends 360 minus the angle: 90 becomes 270.
    s.editor.RbEsquerda->setChecked(true);
    s.editor.BtAplicar->click();
    EXPECT_EQ(turns, (std::vector<int32_t>{90, 270}));
    s.editor.close();
    // Widths are stored per tool slot at close: pencil 5, fill 100.
    EXPECT_EQ(s.config.InfoFerramentas[kSlotPencil].Largura, 5);
    EXPECT_EQ(s.config.InfoFerramentas[kSlotFill].Largura, 100);
}

TEST(Editor, FontChoiceIsStored)
{
    Session s;
    QFont chosen("DejaVu Sans");
    chosen.setPointSize(22);
    chosen.setBold(true);
    // The font chooser is replaced so it returns the chosen font without opening a dialog.
    s.editor.EscolheFonte = [&chosen](const QFont&) { return std::optional<QFont>(chosen); };
    s.host.written.clear();
    s.editor.BtSelecFonte->click();
    // The whole image is written back once.
    EXPECT_EQ(s.host.written.size(), 3u);
    s.editor.close();
    EXPECT_EQ(s.config.InfoTexto.NomeFonte, chosen.family().toStdString());
    EXPECT_EQ(s.config.InfoTexto.Tamanho, 22);
    EXPECT_EQ(s.config.InfoTexto.Negrito, 1);
    EXPECT_EQ(s.config.InfoTexto.Italico, 0);
}

// A picture of the window on a generated texture, for a person to look at.
TEST(Editor, Screenshot)
{
    // Skipped unless the variable names an output file.
    const char* out = std::getenv("TINTORA_EDITOR_SHOT");
    if (!out)
        GTEST_SKIP() << "set TINTORA_EDITOR_SHOT to a file name";
    TEditorConfig config = DefaultEditorConfig();
    FakeTextureHost host;
    std::vector<uint8_t>& tex = host.surfaces[3];
    tex.resize(128 * 128 * 4);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            // Four bytes per pixel, 128 pixels per row, rows in order.
            uint8_t* p = &tex[size_t(y * 128 + x) * 4];
            // Bands 16 rows high alternate between a flat colour and a gradient.
            const bool stripe = (y / 16) % 2 == 0;
            p[0] = uint8_t(stripe ? 200 : x * 2), p[1] = uint8_t(y * 2), p[2] = uint8_t(stripe ? 40 : 255 - x),
            p[3] = 255;
        }
    TEditor e;
    e.Config = &config;
    host.Bind(e);
    e.AlteraTamanho(256, 256);
    e.show();
    TNomesTextura names{{"fuselage_t.bmp"}};
    TIndicesTextura numbers{{3}};
    ASSERT_TRUE(e.EditarSuperficie(1, 128, 128, tvCimaEsquerda, false, &names, &numbers).ok);
    e.FixaFerramenta(tfPencil);
    e.SpinLargura->setValue(5);
    TCanvasScrollBox* a = e.EdArea;
    a->FixaFatorZoom(3);
    // The grid is turned on both in the config and in the area, then the drawing is presented
    // again so the next grab shows it.
    config.MostrarGrade = 1;
    a->MostrarGrade = true;
    a->ApresentaDesenho(true, false, false);
    std::vector<QPoint> path;
    for (int i = 0; i <= 10; ++i)
        path.push_back(QPoint(10 + i * 7, 80 - i * 5) * 3);  // zoom 3
    DragAreaMouse(*a, path);
    QApplication::processEvents();
    EXPECT_TRUE(e.grab().save(out));
    e.close();
}

TEST(Editor, SelectionThroughTheMouseAndMenusWithItsOutlineOnScreen)
{
    Session s(1, 64);
    TCanvasScrollBox& area = *s.editor.EdArea;
    // Two zoom-ins from step 1 reach step 3.
    for (int i = 0; i < 2; ++i)
        s.editor.MnZoomIn->trigger();
    ASSERT_EQ(area.FatorZoom(), 3);
    s.editor.FixaFerramenta(tfSelec);
    // At zoom 3 each screen point divided by 3 is a drawing point: (30, 30) gives (10, 10) and
    // (150, 120) gives (50, 40). The last point is repeated before release.
    DragAreaMouse(area, {{30, 30}, {90, 60}, {150, 120}, {150, 120}});
    ASSERT_TRUE(area.HasSelection());
    EXPECT_EQ(area.RetanguloSelecao(), (TRect{10, 10, 50, 40}));
    Q_EMIT s.editor.MnSelect->aboutToShow();
    EXPECT_TRUE(s.editor.MnSelectNone->isEnabled());
    // Let the outline march a little, then take what the window shows.
    QElapsedTimer t;
    t.start();
    // Runs the event loop for 250 ms so the outline's timer can step a few times.
    while (t.elapsed() < 250)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    const QImage shot = s.editor.grab().toImage();
    if (const char* dir = std::getenv("TINTORA_SHOTS"))
        shot.save(QString::fromLocal8Bit(dir) + "/editor-selection-outline.png");
    // The outline's corner pixel on screen is black or white and differs from the display image
    // somewhere along the edge.
    const QPoint origem = area.viewport()->mapTo(&s.editor, QPoint(area.Vista().PosicaoImagem.X,
                                                                     area.Vista().PosicaoImagem.Y));
    const Plane32& tela = area.Sobreposicao();
    int diferentes = 0;
    // Screen x 30..150 at y 30 is the selection's top edge at zoom 3.
    for (int x = 30; x <= 150; ++x) {
        const uint32_t v = shot.pixel(origem + QPoint(x, 30)) & 0xFFFFFFu;
        EXPECT_EQ(v, tela.Get(x, 30)) << x;
        EXPECT_TRUE(v == 0u || v == 0xFFFFFFu) << x;
        // Counts the edge pixels where the outline differs from the display image underneath.
        diferentes += v != area.Tela().Get(x, 30);
    }
    EXPECT_GT(diferentes, 0);
    // Inside, the lifted pixels show as the texture had them.
    const uint8_t* texel = &s.host.surfaces[4][(20 * 64 + 20) * 4];
    const uint32_t original = uint32_t(texel[0]) | uint32_t(texel[1]) << 8 | uint32_t(texel[2]) << 16;
    // Screen (61, 61) divided by 3 is drawing pixel (20, 20), which lies inside the selection.
    EXPECT_EQ(shot.pixel(origem + QPoint(61, 61)) & 0xFFFFFFu, original);
    // Make Float is on by default: the drawing keeps them too.
    ASSERT_NE(s.config.TornarFlutuante, 0);
    EXPECT_EQ(s.editor.Motor()->EdBmp.BmpDesenho.Get(20, 20), original);
    // Select All, Undo, Select None through the menu items.
    s.editor.MnSelectAll->trigger();
    EXPECT_EQ(area.RetanguloSelecao(), (TRect{0, 0, 64, 64}));
    // Undo of Select All brings back the dragged selection.
    s.editor.MnUndo->trigger();
    EXPECT_EQ(area.RetanguloSelecao(), (TRect{10, 10, 50, 40}));
    s.editor.MnSelectNone->trigger();
    EXPECT_FALSE(area.HasSelection());
    // Clearing the selection also stops the outline's timer.
    EXPECT_FALSE(s.editor.Motor()->EdSelecao.TimerLigado());
}

}  // namespace
