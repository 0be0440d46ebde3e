/*
 * Tests the options dialog TOptionsScreen and the simulator folder detection around it. SetUp
 * replaces the dialog's outside effects with OptionsCfgHooks lambdas that append lines to `log`,
 * answer folder browsing from `browseAnswer` and drive the chooser by `chooserRow`. Most tests set
 * fields of the global Config, call FormShow to load them into the widgets, edit widgets and call
 * BtOKClick. They then check its result, the texts recorded by MessageRecorder, the order of the
 * hook lines, Config, and whether tintora.cfg appeared in the program folder. Other tests cover
 * DetectSimulatorFolder, BrowseStartFolder, the main window's autosave timer and the dialog's
 * words and file dialog filters.
 */
#include "shell/OptionsCfg.h"

#include "platform/ProgramFolder.h"
#include "platform/RegistryFixture.h"
#include "shell/FolderDetection.h"
#include "shell/MainWindow.h"
#include "shell/ShellTestSupport.h"
#include "shell/core/Config.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QListView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace fs = std::filesystem;

namespace {

// Each test gets a temporary folder with a simulator in the fs9 layout, one in the fsx layout and
// a folder holding neither. The global hooks are reset at both ends, so no lambda that captures
// `this` outlives the fixture.
class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Config is rebuilt from defaults for every test. FsPath points at the fs9 folder, which
        // has an Aircraft folder, so the starting path passes validation.
        Config = DefaultConfig();
        Config.FsPath = (folder / "fs9").string();
        fs::create_directories(folder / "fs9/Aircraft");
        // The fsx folder has SimObjects/Airplanes and no Aircraft folder; OK stores FsxLayout 1
        // for it. The "empty" folder has neither and is rejected with the Aircraft folder message.
        fs::create_directories(folder / "fsx/SimObjects/Airplanes");
        fs::create_directories(folder / "empty");
        OptionsCfgHooks = {};
        // The hook reads `prefix` each time it is called, so a test can switch between the fake
        // Wine prefix and the missing "no-prefix" folder between browse clicks.
        OptionsCfgHooks.WinePrefix = [this] { return prefix; };
        // Records the title in the log and the start folder in browseStart, then answers
        // browseAnswer. That is empty unless a test sets it, and an empty answer leaves the path
        // unchanged.
        OptionsCfgHooks.BrowseFolder = [this](QWidget*, const std::string& title, const std::string& start) {
            log.push_back("browse: " + title);
            browseStart = start;
            return browseAnswer;
        };
        // Runs the chooser without a modal loop. It fills it through FormShow and copies every
        // listed line. A negative chooserRow rejects; otherwise the row is selected and
        // Button1Click takes it before Accepted is returned.
        OptionsCfgHooks.RunChooser = [this](TChooseFS& c) {
            c.FormShow();
            for (int i = 0; i < c.lbDescModelos->count(); ++i)
                chooserLines.push_back(c.lbDescModelos->item(i)->text().toStdString());
            if (chooserRow < 0)
                return int(QDialog::Rejected);
            c.lbDescModelos->setCurrentRow(chooserRow);
            c.Button1Click();
            return int(QDialog::Accepted);
        };
        // Colors are logged in decimal, so PickColor's 0x123456 appears as "background 1193046".
        OptionsCfgHooks.BackgroundColorChanged = [this](uint32_t c) { log.push_back("background " + std::to_string(c)); };
        OptionsCfgHooks.BackgroundPictureChanged = [this](const std::string& p) { log.push_back("picture " + p); };
        OptionsCfgHooks.ExplorerColorChanged = [this](uint32_t c) { log.push_back("explorer " + std::to_string(c)); };
        OptionsCfgHooks.AutoSaveChanged = [this](bool on, bool changed) {
            log.push_back(std::string("autosave ") + (on ? "on" : "off") + (changed ? " new interval" : ""));
        };
        // The line shows Config.FsPath at the moment the hook runs, so it proves the new path was
        // stored before the rescan was requested.
        OptionsCfgHooks.SimulatorFolderChanged = [this] { log.push_back("rescan " + Config.FsPath); };
        // The colour picker always accepts and always gives 0x123456, so both colour buttons
        // produce a known value.
        OptionsCfgHooks.PickColor = [](uint32_t& c) {
            c = 0x123456;
            return true;
        };
    }
    void TearDown() override
    {
        // ChooseFS is a global that BrowseFSimTextClick may create; deleting it here keeps one
        // test's chooser from reaching the next.
        OptionsCfgHooks = {};
        delete ChooseFS;
        ChooseFS = nullptr;
    }

    // Gives the program a folder of its own, where the tests look for the written tintora.cfg.
    ProgramFolderForTest program;
    MessageRecorder boxes;
    TempDir folder;
    fs::path prefix = folder / "no-prefix";
    std::vector<std::string> log, chooserLines;
    std::string browseAnswer, browseStart;
    // Row 0 is accepted by default; tests set -1 to cancel the chooser.
    int chooserRow = 0;
};

// Collects the texts of the recorded message boxes in the order shown, so a test can compare the
// whole sequence at once.
std::vector<std::string> Texts(const MessageRecorder& r)
{
    std::vector<std::string> out;
    for (const RecordedMessage& m : r.boxes)
        out.push_back(m.request.text);
    return out;
}

}  // namespace

TEST_F(OptionsTest, ShowMapsTheSettingsAndTheEnableStates)
{
    Config.AutoSave = 1;
    // Because 12 minutes matches no item, currentIndex is -1. The list holds 21 items, the last an
    // empty one.
    Config.AutoSaveMinutes = 12;  // no item of the list
    Config.UseBuiltInEditor = 1;
    Config.UseBitmap = 0;
    Config.ThumbsPerLine = 4;
    // SavingFormat 2 shows as the DXT3 button; the OK test maps the DXT5 button back to 3.
    Config.SavingFormat = 2;
    // The low byte is shown as red: 0x00332211 paints the example as red 0x11, green 0x22, blue
    // 0x33.
    Config.BackgroundColor = 0x00332211;
    TOptionsScreen d;
    d.FormShow();
    EXPECT_EQ(d.cbIntervaloAutoSave->count(), 21);
    EXPECT_EQ(d.cbIntervaloAutoSave->itemText(20), "");
    EXPECT_EQ(d.cbIntervaloAutoSave->currentIndex(), -1);
    EXPECT_TRUE(d.cbAutoSave->isChecked());
    EXPECT_TRUE(d.cbIntervaloAutoSave->isEnabled());
    EXPECT_TRUE(d.UseBuiltInEditor->isChecked());
    EXPECT_FALSE(d.extEditorPath->isEnabled());
    EXPECT_FALSE(d.BtChangeEditor->isEnabled());
    EXPECT_FALSE(d.BtChangeBitmap->isEnabled());
    EXPECT_EQ(d.ThumbsPerLine->currentText(), "4");
    EXPECT_TRUE(d.rbFormDXT3->isChecked());
    EXPECT_EQ(d.BkgColor(), 0x00332211u);
    EXPECT_EQ(d.BkgColorExample->palette().color(QPalette::Window), QColor(0x11, 0x22, 0x33));
    EXPECT_EQ(d.edFsPath->text().toStdString(), Config.FsPath);

    // The enable states follow the radio buttons and the check box as they are clicked, not only
    // when FormShow runs.
    d.UseThirdPartEditor->click();
    EXPECT_TRUE(d.extEditorPath->isEnabled());
    EXPECT_TRUE(d.BtChangeEditor->isEnabled());
    d.UseBitmap->click();
    EXPECT_TRUE(d.BtChangeBitmap->isEnabled());
    d.cbAutoSave->click();
    EXPECT_FALSE(d.cbIntervaloAutoSave->isEnabled());

    // A second FormShow reloads from Config, so 15, which is in the list, is now selected.
    Config.AutoSaveMinutes = 15;
    d.FormShow();
    EXPECT_EQ(d.cbIntervaloAutoSave->currentText(), "15");
    // The form's help context follows the page.
    for (int page = 0; page < 4; ++page) {
        d.TabCtrl->setCurrentIndex(page);
        EXPECT_EQ(d.property("helpContext").toInt(), 17 + page);
    }
}

// Every case first makes a colour change and an autosave toggle that would be applied, then one
// invalid edit. OK must then fail with exactly that one message, run no hook, leave Config as it
// was and write no settings file.
TEST_F(OptionsTest, AnErrorKeepsTheDialogOpenAndAppliesNothing)
{
    fs::path notProgram = folder / "editor.exe";
    // A plain text file with no execute permission, so it is not accepted as an external editor.
    std::ofstream(notProgram) << "text";
    struct Case {
        const char* what;
        std::function<void(TOptionsScreen&)> edit;
        const char* message;
    } cases[] = {
        {"thumbnails 0", [](TOptionsScreen& d) { d.ThumbsPerLine->setEditText("0"); }, "Thumbnails per line must be a number from 1 to 10."},
        {"thumbnails 11", [](TOptionsScreen& d) { d.ThumbsPerLine->setEditText("11"); }, "Thumbnails per line must be a number from 1 to 10."},
        {"thumbnails text", [](TOptionsScreen& d) { d.ThumbsPerLine->setEditText("four"); }, "Thumbnails per line must be a number from 1 to 10."},
        {"editor not executable",
         [&](TOptionsScreen& d) {
             d.UseThirdPartEditor->click();
             d.extEditorPath->setText(QString::fromStdString(notProgram.string()));
         },
         "Invalid external editor! Please provide a path to an executable file (*.exe)."},
        {"no simulator below",
         [&](TOptionsScreen& d) {
             d.edFsPath->setText(QString::fromStdString((folder / "empty").string()));
             // Each case that edits edFsPath also marks the path as changed itself.
             d.fsPathChanged = true;
         },
         "Invalid Flight Simulator path! Could not find the Aircraft folder."},
        {"path too long",
         [&](TOptionsScreen& d) {
             // A 300-character name alone already exceeds the 259-byte limit the message names.
             d.edFsPath->setText(QString::fromStdString((folder / std::string(300, 'a')).string()));
             d.fsPathChanged = true;
         },
         "The Flight Simulator path is too long: at most 259 bytes fit the settings."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConfigRecord before = Config;
        boxes.boxes.clear();
        log.clear();
        TOptionsScreen d;
        d.FormShow();
        d.BtChangeBkgColorClick();  // an earlier step that must not be applied
        d.cbAutoSave->click();
        c.edit(d);
        EXPECT_FALSE(d.BtOKClick());
        EXPECT_EQ(Texts(boxes), std::vector<std::string>{c.message});
        EXPECT_TRUE(log.empty());
        EXPECT_EQ(Config.BackgroundColor, before.BackgroundColor);
        EXPECT_EQ(Config.AutoSave, before.AutoSave);
        EXPECT_FALSE(fs::exists(program.File("tintora.cfg")));
    }
}

// OK applies its changes in this order: background colour, explorer colour, autosave, then the
// simulator rescan. The explorer colour change adds one warning box, and the settings file is
// written.
TEST_F(OptionsTest, OkAppliesInOrderAndWritesTheSettings)
{
    Config.AutoSave = 0;
    Config.AutoSaveMinutes = 5;
    TOptionsScreen d;
    d.FormShow();
    d.BtChangeBkgColorClick();
    d.BtChangeAEColorClick();
    d.UseThirdPartEditor->click();  // an empty program: the desktop's application
    d.extEditorPath->clear();
    d.cbAutoSave->click();
    d.cbIntervaloAutoSave->setCurrentIndex(d.cbIntervaloAutoSave->findText("20"));
    // The trailing slash is kept: the rescan line shows the path exactly as typed.
    d.edFsPath->setText(QString::fromStdString((folder / "fsx").string() + "/"));
    d.fsPathChanged = true;
    d.ThumbsPerLine->setEditText("7");
    // Choosing DXT5 is stored as SavingFormat 3.
    d.rbFormDXT5->setChecked(true);
    ASSERT_TRUE(d.BtOKClick());
    EXPECT_EQ(log, (std::vector<std::string>{"background 1193046", "explorer 1193046", "autosave on new interval",
                                             "rescan " + (folder / "fsx").string() + "/"}));
    EXPECT_EQ(Texts(boxes),
              std::vector<std::string>{"The Aircraft panel will only receive the new color when you restart the program.\r\n"});
    EXPECT_EQ(boxes.boxes[0].request.caption, "Warning!");
    EXPECT_EQ(Config.UseBuiltInEditor, 0);
    EXPECT_EQ(Config.ExternalEditorPath, "");
    EXPECT_EQ(Config.AutoSave, 1);
    EXPECT_EQ(Config.AutoSaveMinutes, 20);
    EXPECT_EQ(Config.FsxLayout, 1);
    EXPECT_EQ(Config.ThumbsPerLine, 7);
    EXPECT_EQ(Config.SavingFormat, 3);
    EXPECT_TRUE(fs::exists(program.File("tintora.cfg")));

    // The empty interval item keeps the minutes; switching off stops the timer.
    log.clear();
    // Autosave is on after the first OK, so this click turns it off. Item 20 is the empty one, so
    // the minutes stay 20 and the log has no "new interval".
    d.FormShow();
    d.cbAutoSave->click();
    d.cbIntervaloAutoSave->setCurrentIndex(20);
    ASSERT_TRUE(d.BtOKClick());
    EXPECT_EQ(log, std::vector<std::string>{"autosave off"});
    EXPECT_EQ(Config.AutoSaveMinutes, 20);
}

// The fake prefix lists three installed simulators. Row 2 puts that installation's canonical FSX
// path into the edit box, with no browse and no rescan until OK, and reject then leaves Config
// untouched.
TEST_F(OptionsTest, DetectionOffersTheChooserThenTheBrowserAndCancelKeepsAll)
{
    fs::path disk = folder / "disk";
    prefix = folder / "wine";
    registry_fixture::MakePrefix(prefix, disk);
    ConfigRecord before = Config;
    TOptionsScreen d;
    d.FormShow();
    chooserRow = 2;
    d.BrowseFSimTextClick(d.BrowseFSimText);
    EXPECT_EQ(chooserLines, (std::vector<std::string>{"Microsoft Flight Simulator 2004 (second copy)",
                                                      "Microsoft Flight Simulator 2004 - A Century of Flight",
                                                      "Microsoft Flight Simulator X"}));
    EXPECT_EQ(d.edFsPath->text().toStdString(), (fs::canonical(disk) / "Games/FSX").string());
    EXPECT_TRUE(log.empty());
    ASSERT_TRUE(ChooseFS);
    // After the choice the global chooser still exists but holds no entries and no lines.
    EXPECT_EQ(ChooseFS->Count(), 0);  // emptied on close
    EXPECT_EQ(ChooseFS->lbDescModelos->count(), 0);
    d.reject();
    EXPECT_EQ(Config.FsPath, before.FsPath);
    EXPECT_EQ(Config.FsxLayout, before.FsxLayout);

    // Cancel in the chooser, then in the browser: nothing changes.
    chooserRow = -1;
    chooserLines.clear();
    d.FormShow();
    d.BrowseFSimTextClick(d.BrowseFSimText);
    EXPECT_EQ(chooserLines.size(), 3u);
    EXPECT_EQ(log, std::vector<std::string>{"browse: Select Microsoft Flight Simulator folder"});
    EXPECT_FALSE(d.fsPathChanged);

    // No simulator installed: the browser alone.
    prefix = folder / "no-prefix";
    chooserLines.clear();
    log.clear();
    browseAnswer = (folder / "fsx").string();
    d.BrowseFSimTextClick(d.BrowseFSimText);
    EXPECT_TRUE(chooserLines.empty());
    EXPECT_EQ(log.size(), 1u);
    EXPECT_TRUE(d.fsPathChanged);
    EXPECT_EQ(d.edFsPath->text().toStdString(), browseAnswer);
}

// On first start the browser's answer has its surrounding quotes removed before it is stored. A
// folder without either layout is refused with one message, and FsPath stays empty.
TEST_F(OptionsTest, FirstStartStoresAQuotedFolderOnlyWhenItIsASimulatorFolder)
{
    Config.FsPath.clear();
    browseAnswer = "\"" + (folder / "fsx").string() + "\"";
    ASSERT_TRUE(DetectSimulatorFolder(nullptr));
    EXPECT_EQ(Config.FsPath, (folder / "fsx").string());
    EXPECT_EQ(Config.FsxLayout, 1);

    Config.FsPath.clear();
    browseAnswer = (folder / "empty").string();
    EXPECT_FALSE(DetectSimulatorFolder(nullptr));
    EXPECT_EQ(Config.FsPath, "");
    EXPECT_EQ(Texts(boxes), std::vector<std::string>{"Invalid Flight Simulator path! Could not find the Aircraft folder."});
}

// A newcomer's first start: the browser opens at the demo simulators the build wrote
// beside the program, so that they are one click away; once a simulator folder is set it
// opens where the dialog chooses.
TEST_F(OptionsTest, TheFirstStartsBrowserOpensAtTheDemoFoldersBesideTheProgram)
{
    const fs::path build = folder / "build";
    fs::create_directories(build / "bin");
    Config.FsPath.clear();
    // The demo folder counts only once demo/sim holds a simulator with an Aircraft folder. It is
    // looked for beside the parent of the given bin folder, and a set FsPath turns it off.
    EXPECT_EQ(BrowseStartFolder(build / "bin"), "") << "no demo folder there";
    fs::create_directories(build / "demo/sim/fs9/Aircraft");
    EXPECT_EQ(BrowseStartFolder(build / "bin"), (build / "demo/sim").string());
    Config.FsPath = (folder / "fs9").string();
    EXPECT_EQ(BrowseStartFolder(build / "bin"), "");

    // The first start's own browser gets it.
    Config.FsPath.clear();
    // An empty answer makes first-start detection fail, but the browser was still opened at the
    // demo start folder of the real executable's folder.
    browseAnswer.clear();
    EXPECT_FALSE(DetectSimulatorFolder(nullptr));
    EXPECT_EQ(browseStart, BrowseStartFolder(ProgramFolder::ExecutableFolder()));
}

TEST_F(OptionsTest, AutoSaveTimerStartsTakesTheNewIntervalAndStops)
{
    // OK's autosave change here reaches this window's timer: minutes become a millisecond
    // interval, and switching off removes the timer object entirely.
    TMainWindow window(MainWindowOptions{0, 0});  // wires what OK applies to the program
    Config.AutoSave = 0;
    Config.AutoSaveMinutes = 5;
    TOptionsScreen d;
    // setChecked sets the state directly, whatever it was, unlike click, which toggles. The
    // interval item is found by its text.
    auto ok = [&](bool on, const char* minutes) {
        d.FormShow();
        d.cbAutoSave->setChecked(on);
        d.cbIntervaloAutoSave->setCurrentIndex(d.cbIntervaloAutoSave->findText(minutes));
        return d.BtOKClick();
    };
    ASSERT_TRUE(ok(true, "5"));
    ASSERT_TRUE(window.AutoSaveTimerObject());
    EXPECT_TRUE(window.AutoSaveTimerObject()->isActive());
    EXPECT_EQ(window.AutoSaveTimerObject()->interval(), 5 * 60000);
    ASSERT_TRUE(ok(true, "30"));
    ASSERT_TRUE(window.AutoSaveTimerObject());
    EXPECT_EQ(window.AutoSaveTimerObject()->interval(), 30 * 60000);
    ASSERT_TRUE(ok(false, "30"));
    EXPECT_FALSE(window.AutoSaveTimerObject());
}

// The words the dialog shows, and the filters of its two file dialogs as the user sees them.
TEST_F(OptionsTest, TheDialogShowsItsWordsAndItsFileDialogsTheirFilters)
{
    TOptionsScreen d;
    d.FormShow();
    std::set<std::string> labels, groups;
    for (const QLabel* l : d.findChildren<QLabel*>())
        labels.insert(l->text().toStdString());
    for (const QGroupBox* g : d.findChildren<QGroupBox*>())
        groups.insert(g->title().toStdString());
    EXPECT_TRUE(labels.count("Save all textures at each"));
    EXPECT_TRUE(labels.count("minutes"));
    // The group titles keep their leading and trailing spaces.
    EXPECT_EQ(groups, (std::set<std::string>{" Saving Format ", " Right Panel ", " Left Panel "}));
    EXPECT_EQ(d.UseBuiltInEditor->text(), "Built in");
    EXPECT_EQ(d.UseThirdPartEditor->text(), "External");
    EXPECT_EQ(d.rbFormOriginal->text(), "Original ");
    EXPECT_EQ(d.cbAutoSave->text(), "AutoSave");
    EXPECT_EQ(d.EditorAutosize->text(), "Editor Autosize");

    // Shows the file dialog, lets it lay out, and lists its file type choices followed by the
    // selected one. If no combo named fileTypeCombo exists the list is empty, so the comparison
    // fails.
    const auto shown = [](QFileDialog& f) {
        f.show();
        QApplication::processEvents();
        auto* types = f.findChild<QComboBox*>("fileTypeCombo");
        std::vector<std::string> items;
        for (int i = 0; types && i < types->count(); ++i)
            items.push_back(types->itemText(i).toStdString());
        if (types)
            items.push_back("chosen " + types->currentText().toStdString());
        return items;
    };
    // The picture's: three filters, the third chosen, "bmp" added to a bare name.
    const auto picture = BackgroundPictureDialog(&d, "");
    EXPECT_EQ(shown(*picture), (std::vector<std::string>{"Bitmaps (*.bmp)", "Jpeg (*.jpg;*.jpeg)",
                                                         "All Supported Files (*.bmp;*.jpg;*.jpeg)",
                                                         "chosen All Supported Files (*.bmp;*.jpg;*.jpeg)"}));
    EXPECT_EQ(picture->defaultSuffix(), "bmp");
    EXPECT_EQ(picture->fileMode(), QFileDialog::ExistingFile);

    // The editor's: the programs of the current editor's folder, an existing one.
    const fs::path programs = folder / "programs";
    fs::create_directories(programs / "sub");
    // "paint" gets execute permission and notes.txt does not. The subfolder must also be listed,
    // so the editor's list holds folders and executable files only.
    std::ofstream(programs / "paint") << "#!/bin/sh\n";
    fs::permissions(programs / "paint", fs::perms::owner_all);
    std::ofstream(programs / "notes.txt") << "text";
    fs::permissions(programs / "notes.txt", fs::perms::owner_read | fs::perms::owner_write);
    const auto editor = EditorProgramDialog(&d, (programs / "paint").string());
    EXPECT_EQ(shown(*editor), (std::vector<std::string>{"Executables", "chosen Executables"}));
    EXPECT_EQ(editor->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(fs::path(editor->directory().absolutePath().toStdString()), programs);
    auto* list = editor->findChild<QListView*>("listView");
    ASSERT_TRUE(list);
    std::set<std::string> listed;
    // The folder is read in the background: until it has been, for five seconds at most.
    for (int waited = 0; waited < 5000 && listed.size() < 2; waited += 20) {
        QTest::qWait(20);
        listed.clear();
        const QModelIndex root = list->rootIndex();
        for (int r = 0; r < list->model()->rowCount(root); ++r)
            listed.insert(list->model()->index(r, 0, root).data().toString().toStdString());
    }
    EXPECT_EQ(listed, (std::set<std::string>{"paint", "sub"}));
}
