// The editor window's palette: EDITOR.LVP written when missing, read when present and
// rewritten on close; a click on an entry takes it as foreground or background; a double
// click edits the entry in "Colors".
#include "editor/ui/Eg_tela.h"

#include "EditorSession.h"
#include "controls/EdSpinEdit.h"
#include "controls/Palhetacores.h"
#include "editor/engine/EditorEngine.h"
#include "editor/ui/Eg_pal.h"
#include "platform/PaletteFile.h"
#include "platform/ProgramFolder.h"
#include "support/MessageRecorder.h"
#include "support/TempDir.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <fstream>

namespace {

// Built without opening, so a test can first place or block EDITOR.LVP in the session folder and
// only then call Open, which passes 32 to the base session.
struct PaletteSession : EditorSession {
    PaletteSession() : EditorSession(0) {}
    void Open() { EditorSession::Open(32); }
    std::filesystem::path File() const { return dir / "EDITOR.LVP"; }
    TPalhetaCores& Grid() { return *editor->PalhetaCores; }
    // Entries run four to a row, left to right; the point lies 3 pixels inside an entry's square,
    // so entry 5 (column 1, row 1) is at LarguraQuadrado + 3, AlturaQuadrado + 3.
    QPoint Centre(int i) { return {(i % 4) * Grid().LarguraQuadrado() + 3, (i / 4) * Grid().AlturaQuadrado() + 3}; }
};

TEST(EditorPalette, MissingFileIsWrittenAndCloseRewritesIt)
{
    PaletteSession s;
    s.Open();
    ASSERT_TRUE(std::filesystem::exists(s.File()));
    // 320 entries of five bytes each make 1600 bytes; the 4 columns by 80 rows hold the same 320,
    // and 64 x 1200 pixels gives squares of 16 x 15.
    EXPECT_EQ(std::filesystem::file_size(s.File()), 1600u);
    EXPECT_EQ(s.Grid().NumColunas(), 4);
    EXPECT_EQ(s.Grid().NumLinhas(), 80);
    EXPECT_EQ(s.Grid().size(), QSize(64, 1200));
    // Set after the file was first written, so finding it in the file afterwards shows that close
    // wrote it again.
    s.Grid().SetEntrada(7, TEntradaCorP{1, 2, 3, 4, tcBrilho});
    s.editor->close();
    // Filled with empty entries first, so an entry the load left untouched would not match.
    std::vector<TEntradaCorP> e(320, kEntradaVazia);
    ASSERT_TRUE(LoadPaletteFile(s.File(), e));
    EXPECT_EQ(e[7], (TEntradaCorP{1, 2, 3, 4, tcBrilho}));
}

TEST(EditorPalette, PresentFileIsReadAndAnUnreadableOneIsTold)
{
    {
        PaletteSession s;
        {
            std::ofstream f(s.File(), std::ios::binary);
            // A file holding a single five-byte entry: the grid takes it as entry 0, and every
            // later entry keeps its default.
            f.write("\x0A\x0B\x0C\x80\x02", 5);
        }
        s.Open();
        EXPECT_EQ(s.Grid().GetEntrada(0), (TEntradaCorP{10, 11, 12, 128, tcTransp}));
        EXPECT_EQ(s.Grid().GetEntrada(1), DefaultPaletteEntries(320)[1]);
    }
    {
        PaletteSession s;
        // A folder where the file belongs makes both the read at open and the write at close fail.
        // Each failure is told in its own box, the defaults stay in the grid, and the folder is
        // left in place.
        std::filesystem::create_directory(s.File());
        MessageRecorder rec;
        s.Open();
        ASSERT_EQ(rec.boxes.size(), 1u);
        EXPECT_EQ(rec.boxes[0].request.text, "Error reading Tintora palette file!");
        EXPECT_EQ(s.Grid().GetEntrada(0), DefaultPaletteEntries(320)[0]);
        s.editor->close();
        ASSERT_EQ(rec.boxes.size(), 2u);
        EXPECT_EQ(rec.boxes[1].request.text, "Error writing Tintora palette file!");
        EXPECT_TRUE(std::filesystem::is_directory(s.File()));
    }
}

TEST(EditorPalette, ClicksTakeTheEntry)
{
    PaletteSession s;
    s.Open();
    s.Grid().SetEntrada(5, TEntradaCorP{20, 40, 60, 128, tcNormal});
    // A left click sets the foreground: its colour goes to CorFrente and its alpha, 128, goes to
    // CorFrenteA as a grey of that level.
    QTest::mouseClick(&s.Grid(), Qt::LeftButton, {}, s.Centre(5));
    const TGerenciaBitmaps& b = s.editor->Motor()->EdBmp;
    EXPECT_EQ(b.CorFrente, RGBA(20, 40, 60, 0));
    EXPECT_EQ(b.CorFrenteA, RGBA(128, 128, 128, 0));
    // A right click on default entry 0 sets only the background, to opaque red, and leaves the
    // foreground as it was.
    QTest::mouseClick(&s.Grid(), Qt::RightButton, {}, s.Centre(0));
    EXPECT_EQ(b.CorFundo, RGBA(255, 0, 0, 0));
    EXPECT_EQ(b.CorFundoA, RGBA(255, 255, 255, 0));
    EXPECT_EQ(b.CorFrente, RGBA(20, 40, 60, 0));
}

TEST(EditorPalette, DoubleClickEditsTheEntryInColors)
{
    PaletteSession s;
    s.Open();
    s.Grid().SetEntrada(9, TEntradaCorP{255, 0, 0, 255, tcBrilho});
    std::string helpWhileShown;
    // The double click opens the colour dialog and blocks until it closes, so the steps inside it
    // are queued to run once its event loop starts. They record the help entry while the dialog
    // shows, choose hue, type 240 and press OK.
    QTimer::singleShot(0, [&] {
        TEdPalheta& d = ObtemEdPalheta();
        helpWhileShown = s.editor->HelpEntrada;
        QTest::mouseClick(d.RbMatiz, Qt::LeftButton, {}, QPoint(6, 10));
        d.SeMatiz->setText("240");
        QTest::mouseClick(d.BtOk, Qt::LeftButton);
    });
    QTest::mouseDClick(&s.Grid(), Qt::LeftButton, {}, s.Centre(9));
    EXPECT_EQ(helpWhileShown, "ed_selecao_cores.htm");
    // Once the dialog closes, the help entry is back to the window's own.
    EXPECT_EQ(s.editor->HelpEntrada, "ed_interface.htm");
    const TGerenciaBitmaps& b = s.editor->Motor()->EdBmp;
    // Hue 240 is ring entry 1022 at full saturation and brightness.
    EXPECT_EQ(b.CorFrente, RGBA(2, 0, 255, 0));
    EXPECT_EQ(b.CorFrenteA, RGBA(255, 255, 255, 0));
    EXPECT_EQ(s.Grid().GetEntrada(9), (TEntradaCorP{2, 0, 255, 255, tcBrilho}));
    EXPECT_EQ(s.editor->PnCorFrente->palette().color(QPalette::Window), QColor(2, 0, 255));
    // Cancel keeps everything.
    QTest::mouseClick(&s.Grid(), Qt::LeftButton, {}, s.Centre(0));
    // Taken after the click on entry 0, so it holds that entry's colour, which the cancelled
    // dialog must leave alone.
    const uint32_t antes = b.CorFrente;
    QTimer::singleShot(0, [&] { QTest::mouseClick(ObtemEdPalheta().BtCancel, Qt::LeftButton); });
    QTest::mouseDClick(&s.Grid(), Qt::LeftButton, {}, s.Centre(0));
    EXPECT_EQ(s.Grid().GetEntrada(0), DefaultPaletteEntries(320)[0]);
    EXPECT_EQ(b.CorFrente, antes);
}

TEST(EditorPalette, LoadAndSaveAsAskBeforeReplacingAndTellFailures)
{
    PaletteSession s;
    s.Open();
    MessageRecorder rec;
    std::optional<std::filesystem::path> escolha;
    // The file dialogs are replaced: an empty optional stands for a cancelled dialog, and a path
    // stands for the chosen file.
    s.editor->OpenPalette = [&] { return escolha; };
    s.editor->SavePalette = [&] { return escolha; };
    const std::filesystem::path outra = s.dir / "mine.lvp";

    // A new file is written without a question; cancelled dialogs do nothing.
    s.editor->MnPaletteSave->trigger();
    s.Grid().SetEntrada(3, TEntradaCorP{9, 8, 7, 6, tcNormal});
    escolha = outra;
    s.editor->MnPaletteSave->trigger();
    EXPECT_TRUE(rec.boxes.empty());
    std::vector<TEntradaCorP> e(320, kEntradaVazia);
    ASSERT_TRUE(LoadPaletteFile(outra, e));
    EXPECT_EQ(e[3], (TEntradaCorP{9, 8, 7, 6, tcNormal}));

    // An existing file: No keeps it, Yes replaces it.
    s.Grid().SetEntrada(3, TEntradaCorP{1, 1, 1, 1, tcBrilho});
    // Answers are used in order, so the first save gets No and keeps the file, and the second gets
    // Yes and replaces it.
    rec.answers = {mrNo, mrYes};
    s.editor->MnPaletteSave->trigger();
    ASSERT_TRUE(LoadPaletteFile(outra, e));
    EXPECT_EQ(e[3], (TEntradaCorP{9, 8, 7, 6, tcNormal}));
    s.editor->MnPaletteSave->trigger();
    ASSERT_TRUE(LoadPaletteFile(outra, e));
    EXPECT_EQ(e[3], (TEntradaCorP{1, 1, 1, 1, tcBrilho}));
    ASSERT_EQ(rec.boxes.size(), 2u);
    EXPECT_EQ(rec.boxes[0].request.text, outra.string() + " already exist.\r\nDo you want to replace them ? ");
    EXPECT_EQ(rec.boxes[0].request.icon, MsgIcon::Warning);
    EXPECT_EQ(rec.boxes[0].request.buttons, unsigned(mbYes | mbNo));

    // Load reads the file into the grid; a folder is refused and changes nothing.
    s.Grid().SetEntrada(3, TEntradaCorP{0, 0, 0, 0, tcNormal});
    s.editor->MnPaletteLoad->trigger();
    EXPECT_EQ(s.Grid().GetEntrada(3), (TEntradaCorP{1, 1, 1, 1, tcBrilho}));
    const std::vector<TEntradaCorP> antes = s.Grid().Entradas();
    // The session folder is chosen as the file to load; boxes are cleared so that the refusal's
    // box comes first.
    escolha = s.dir.path();
    rec.boxes.clear();
    s.editor->MnPaletteLoad->trigger();
    EXPECT_EQ(s.Grid().Entradas(), antes);
    // Writing over a folder fails: told, nothing replaced.
    rec.answers = {mrYes};
    s.editor->MnPaletteSave->trigger();
    // Three boxes in all: the refused load's read error comes first and the failed write's error
    // comes last.
    ASSERT_EQ(rec.boxes.size(), 3u);
    EXPECT_EQ(rec.boxes[0].request.text, "Error reading Tintora palette file!");
    EXPECT_EQ(rec.boxes[0].request.icon, MsgIcon::Error);
    EXPECT_EQ(rec.boxes[2].request.text, "Error writing Tintora palette file!");
}

}  // namespace
