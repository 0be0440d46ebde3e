/*
 * Tests the variation dialog and the create, properties and delete commands against a stock
 * aircraft with three variations, written to a temporary folder. The fixture replaces every
 * callback of VariationUi, and the dialog's own ShowError and AskYesNo, with lambdas that append
 * to a log and return set answers. Each test can then compare the exact run of questions, messages
 * and rescans, and also check the files on disk. RunDialog shows the dialog, lets the test edit
 * it, then presses OK itself. The tree is rescanned from disk at setup and whenever a command asks
 * for it, so node lookups see the file as it now stands.
 */
#include "shell/VariationDialog.h"

#include "fixtures/AircraftTree.h"
#include "shell/AircraftTree.h"
#include "shell/VariationsCommands.h"
#include "support/MessageRecorder.h"
#include "support/TempDir.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QApplication>
#include <QKeyEvent>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using fixtures::ReadFile;

namespace {

class VariationDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        jet = dir / "fs9" / "Aircraft" / "Jet";
        // Three variations from fltsim.0 to fltsim.2; later tests rely on texture.1 belonging to
        // Tintora Express and on texture.3 being the next free folder.
        fixtures::WriteStockAircraft(jet, fixtures::MakeStockAircraft("Jet", 3));
        PrepareAircraftTree(&tree);
        // Fills the tree and AircraftList, which the tests hand to the dialog and to the commands.
        Rescan();
        // Only the first 20 characters of a question are logged, so expectations such as "ask: You
        // are about to cre" match its start alone; the returned answer is shared with
        // dlg.AskYesNo.
        ui.Ask = [this](const QString& t) {
            log.push_back("ask: " + t.left(20).toStdString());
            return answer;
        };
        ui.Inform = [this](const QString& t) { log.push_back("inform: " + t.toStdString()); };
        ui.Error = [this](const QString& t) { log.push_back("error: " + t.toStdString()); };
        // Returning false stands for the user cancelling at the open aircraft's save question,
        // after which a delete must stop.
        ui.CloseOpenAircraft = [this] {
            log.push_back("close aircraft");
            return closeAnswer;
        };
        ui.AfterDelete = [this] { log.push_back("caption"); };
        // Logs before rescanning, so the log shows where the command asked for it, and
        // VariationNode afterwards sees the rewritten file.
        ui.Rescan = [this] {
            log.push_back("rescan");
            Rescan();
        };
        // The result is reset to Rejected before OK is pressed, so Accepted can only come from
        // OK's checks passing; a failed check leaves Rejected and the command sees a cancel.
        ui.RunDialog = [this](TNewVariationDlg& d) {
            d.FormShow();
            if (editDialog)
                editDialog(d);
            d.setResult(QDialog::Rejected);
            d.BtOKClick();
            return d.result() == QDialog::Accepted;
        };
        dlg.ShowError = [this](const QString& t) { log.push_back("dialog error: " + t.toStdString()); };
        dlg.AskYesNo = [this](const QString&) {
            log.push_back("dialog ask");
            return answer;
        };
    }
    void Rescan() { ScanAircraft(&tree, (dir / "fs9").string(), false, false, nullptr); }
    // Assumes the only aircraft under fs9 is the one written in SetUp, at top level 0.
    QTreeWidgetItem* AircraftNode() { return tree.topLevelItem(0); }
    // Returns null when no variation has that text, which tests use to check that one is gone.
    QTreeWidgetItem* VariationNode(const QString& text)
    {
        for (int i = 0; i < AircraftNode()->childCount(); ++i)
            if (AircraftNode()->child(i)->text(0) == text)
                return AircraftNode()->child(i);
        return nullptr;
    }

    TempDir dir;
    fs::path jet;
    QTreeWidget tree;
    TNewVariationDlg dlg;
    VariationUi ui;
    std::vector<std::string> log;
    // Read by both ui.Ask and dlg.AskYesNo, so one flag answers every yes/no question.
    bool answer = true;
    bool closeAnswer = true;
    // Left empty, the dialog is confirmed with the fields as FormShow filled them.
    std::function<void(TNewVariationDlg&)> editDialog;
};

TEST_F(VariationDialogTest, ModesSetTextsAndShiftOnce)
{
    dlg.List = AircraftList.get();
    dlg.AddSource("Demo Air", 0);
    const int top = dlg.ebTitle->y();
    dlg.Mode = 1;
    dlg.FormShow();
    EXPECT_EQ(dlg.windowTitle(), "Variation Properties");
    EXPECT_EQ(dlg.BtOK->text(), "Save Changes");
    EXPECT_TRUE(dlg.cbSource->isHidden());
    EXPECT_TRUE(dlg.lbSource->isHidden());
    EXPECT_FALSE(dlg.cbSource->isEnabled());
    dlg.FormShow();  // a second showing in the same mode shifts no further
    // The shift is applied once: with top at the mode 0 position, the title moves to top - 48 and
    // the height goes from 505 to 457 however often FormShow runs.
    EXPECT_EQ(dlg.ebTitle->y(), top - 48);
    EXPECT_EQ(dlg.height(), 505 - 48);
    EXPECT_EQ(dlg.Shift, -48);

    // Back in create mode the shift is undone, so positions and size return to their mode 0
    // values.
    dlg.Mode = 0;
    dlg.FormShow();
    EXPECT_EQ(dlg.windowTitle(), "Create a New Variation");
    EXPECT_EQ(dlg.BtOK->text(), "OK");
    EXPECT_FALSE(dlg.cbSource->isHidden());
    EXPECT_EQ(dlg.ebTitle->y(), top);
    EXPECT_EQ(dlg.size(), QSize(373, 505));
    EXPECT_EQ(dlg.lbSource->text(), "Choose a variation to be used as source for textures and properties");
    EXPECT_EQ(dlg.lbName->text(), "Variation Name");
    EXPECT_EQ(dlg.BtCancel->text(), "Cancel");
}

// The source label's long text stands on one line within the label, above the list.
TEST_F(VariationDialogTest, SourceLabelFitsOnOneLine)
{
    dlg.Mode = 0;
    dlg.FormShow();
    const QLabel* l = dlg.lbSource;
    EXPECT_FALSE(l->wordWrap());
    const QFontMetrics fm(l->font());
    // Without word wrap, text wider than the contents rectangle would be clipped, so this checks
    // that the whole text fits.
    EXPECT_LE(fm.horizontalAdvance(l->text()), l->contentsRect().width());
    EXPECT_LE(l->sizeHint().width(), l->width());
    EXPECT_LE(fm.height(), l->height());
    EXPECT_LE(l->geometry().bottom(), dlg.cbSource->y());
    EXPECT_GE(l->geometry().right(), 0);
    EXPECT_LE(l->geometry().right(), dlg.width());
}

TEST_F(VariationDialogTest, SourceFillsTheFieldsAndOkChecksThem)
{
    dlg.List = AircraftList.get();
    for (int i = 0; i < 3; ++i)
        dlg.AddSource(QString::fromStdString((*AircraftList)[static_cast<size_t>(i)]->Variation), i);
    (*AircraftList)[1]->Description = "Line one\\nLine two";
    dlg.Mode = 0;
    dlg.FormShow();
    // On showing, the first source is selected and its title fills the title field.
    EXPECT_EQ(dlg.ebTitle->text(), "Jet 0");
    dlg.cbSource->setCurrentIndex(1);
    EXPECT_EQ(dlg.ebTitle->text(), "Jet 1");
    EXPECT_EQ(dlg.ebName->text(), "Tintora Express");
    EXPECT_EQ(dlg.ebATCID->text(), "N101TA");
    EXPECT_EQ(dlg.ebATCFlightNumber->text(), "1001");
    EXPECT_EQ(dlg.meDescription->toPlainText(), "Line one\nLine two");
    EXPECT_EQ(dlg.Fields().Description, "Line one\nLine two");

    dlg.setResult(QDialog::Rejected);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(dlg.ebATCID, &enter);  // Enter in an edit runs OK: the title is taken
    // The title typed matches the selected source's own title, so OK refuses it and the result
    // stays Rejected.
    EXPECT_EQ(log, (std::vector<std::string>{"dialog error: " + std::string(kDuplicateTitle)}));
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    dlg.ebTitle->setText("JET 1");  // differs only in case: accepted
    dlg.ebName->clear();
    dlg.BtOKClick();
    // With the title fixed, the next check is the empty name.
    EXPECT_EQ(log.back(), "dialog error: " + std::string(kNeedName));
    dlg.ebName->setText("n");
    dlg.BtOKClick();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);

    // Properties: an unchanged title is fine, and the question decides.
    log.clear();
    // In properties mode the unchanged title passes, and the answer false to the confirmation
    // keeps the dialog Rejected, with that question as the only log entry.
    dlg.Mode = 1;
    dlg.FormShow();
    answer = false;
    dlg.setResult(QDialog::Rejected);
    dlg.BtOKClick();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(log, (std::vector<std::string>{"dialog ask"}));
}

TEST_F(VariationDialogTest, CreateCommand)
{
    const std::string before = ReadFile(jet / "aircraft.cfg");
    editDialog = [](TNewVariationDlg& d) {
        d.cbSource->setCurrentIndex(2);  // sorted: Blue Sky, Demo Air, Tintora Express
        d.ebTitle->setText("Jet Gold");
        d.ebName->setText("Gold");
    };
    // The command's first question is answered No: the dialog's result is never used and
    // aircraft.cfg stays as it was.
    answer = false;
    CreateNewVariationCommand(AircraftNode(), AircraftList.get(), dlg, ui);
    EXPECT_EQ(log, (std::vector<std::string>{"ask: You are about to cre"}));
    EXPECT_EQ(ReadFile(jet / "aircraft.cfg"), before);

    log.clear();
    answer = true;
    CreateNewVariationCommand(AircraftNode(), AircraftList.get(), dlg, ui);
    // Created as texture.3, the next number after the stock three, with the fuselage copied from
    // texture.1, the folder of the chosen source.
    EXPECT_EQ(log, (std::vector<std::string>{"ask: You are about to cre", "inform: The new variation was created.", "rescan"}));
    ASSERT_TRUE(VariationNode("Gold"));
    EXPECT_TRUE(fs::exists(jet / "texture.3" / "fuselage_t.bmp"));
    EXPECT_EQ(ReadFile(jet / "texture.3" / "fuselage_t.bmp"), ReadFile(jet / "texture.1" / "fuselage_t.bmp"));
}

TEST_F(VariationDialogTest, PropertiesCommand)
{
    editDialog = [](TNewVariationDlg& d) { d.ebName->setText("Renamed"); };
    VariationPropertiesCommand(VariationNode("Blue Sky"), AircraftList.get(), dlg, ui);
    // The dialog's confirmation comes first, then the message, then the rescan that shows the new
    // name.
    EXPECT_EQ(log, (std::vector<std::string>{"dialog ask", "inform: All changes were saved to this variation.", "rescan"}));
    EXPECT_TRUE(VariationNode("Renamed"));
    EXPECT_FALSE(VariationNode("Blue Sky"));
}

// What the three commands did is told under the information title and icon (they ask
// their questions with the warning icon).
TEST_F(VariationDialogTest, WhatACommandDidIsToldAsInformation)
{
    // Only Inform uses the program's real message box; Ask still logs, so the recorder should hold
    // exactly the three reports.
    MessageRecorder boxes;
    const VariationUi program = DefaultVariationUi();
    ui.Inform = program.Inform;
    editDialog = [](TNewVariationDlg& d) {
        d.ebTitle->setText("Jet Gold");
        d.ebName->setText("Gold");
    };
    CreateNewVariationCommand(AircraftNode(), AircraftList.get(), dlg, ui);
    editDialog = [](TNewVariationDlg& d) { d.ebName->setText("Renamed"); };
    VariationPropertiesCommand(VariationNode("Blue Sky"), AircraftList.get(), dlg, ui);
    // Deletes the variation created just above.
    DeleteVariationCommand(VariationNode("Gold"), AircraftList.get(), ui);
    ASSERT_EQ(boxes.boxes.size(), 3u);
    const char* const told[] = {kCreatedText, kSavedText, kDeletedText};
    for (size_t i = 0; i < 3; ++i) {
        // rfind with position 0 tests that the text starts with the expected report.
        EXPECT_EQ(boxes.boxes[i].request.text.rfind(told[i], 0), 0u) << boxes.boxes[i].request.text;
        EXPECT_EQ(boxes.boxes[i].request.caption, "Information");
        EXPECT_EQ(boxes.boxes[i].request.icon, MsgIcon::Information);
        EXPECT_EQ(boxes.boxes[i].request.buttons, unsigned(mbOK));
    }
}

TEST_F(VariationDialogTest, DeleteCommand)
{
    const std::string before = ReadFile(jet / "aircraft.cfg");
    closeAnswer = false;  // the user cancels at the open aircraft's save question
    DeleteVariationCommand(VariationNode("Tintora Express"), AircraftList.get(), ui);
    // The question comes before the open aircraft is closed; cancelling the close leaves the file
    // and the folder as they were.
    EXPECT_EQ(log, (std::vector<std::string>{"ask: You are about to exc", "close aircraft"}));
    EXPECT_EQ(ReadFile(jet / "aircraft.cfg"), before);
    EXPECT_TRUE(fs::exists(jet / "texture.1"));

    log.clear();
    closeAnswer = true;
    DeleteVariationCommand(VariationNode("Tintora Express"), AircraftList.get(), ui);
    // After the delete the caption is refreshed before the rescan.
    EXPECT_EQ(log, (std::vector<std::string>{"ask: You are about to exc", "close aircraft", "inform: Variation deleted.",
                                             "caption", "rescan"}));
    EXPECT_FALSE(fs::exists(jet / "texture.1"));
    EXPECT_FALSE(VariationNode("Tintora Express"));
}

}  // namespace

TEST_F(VariationDialogTest, TitlesOutsideAsciiGoInAsWindows1252AndOtherLettersAreRefused)
{
    // The stock file is ASCII alone: the simulator reads it as Windows-1252.
    editDialog = [](TNewVariationDlg& d) {
        d.cbSource->setCurrentIndex(2);
        d.ebTitle->setText(QString::fromUtf8("Jet Caf\xC3\xA9 \xE2\x82\xAC"));
        d.ebName->setText("Cafe");
    };
    CreateNewVariationCommand(AircraftNode(), AircraftList.get(), dlg, ui);
    std::string cfg = ReadFile(jet / "aircraft.cfg");
    // The title is stored as single bytes, with no UTF-8 multi-byte sequence left in the file.
    EXPECT_NE(cfg.find("title=Jet Caf\xE9 \x80"), std::string::npos);
    EXPECT_EQ(cfg.find("\xC3\xA9"), std::string::npos);
    ASSERT_TRUE(VariationNode("Cafe"));

    log.clear();
    const std::string before = ReadFile(jet / "aircraft.cfg");
    editDialog = [](TNewVariationDlg& d) {
        d.cbSource->setCurrentIndex(2);
        // This letter has no Windows-1252 byte, so the dialog refuses it with an error naming the
        // letter, and the file stays unchanged.
        d.ebTitle->setText(QString::fromUtf8("Jet \xC4\x9F" "al"));
        d.ebName->setText("Other");
    };
    CreateNewVariationCommand(AircraftNode(), AircraftList.get(), dlg, ui);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front().rfind("dialog error: The letter \"\xC4\x9F\" cannot be written", 0), 0u) << log.front();
    EXPECT_EQ(ReadFile(jet / "aircraft.cfg"), before);
}
