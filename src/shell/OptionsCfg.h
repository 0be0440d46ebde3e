#pragma once
// The options dialog, the chooser of installed simulators and the simulator-folder
// detection that both the dialog's Change button and the first start use.

#include <QDialog>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QFileDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;

// Choosing among the simulators found in the registry.
class TChooseFS : public QDialog {
    Q_OBJECT
public:
    explicit TChooseFS(QWidget* parent = nullptr);
    // One line per simulator: its display name, and the folder it lives in.
    void AddLine(const std::string& displayName, const std::string& folder);
    int Count() const;
    void FormShow();
    void Button1Click();
    void FormClose();  // empties both lists, so every detection starts afresh

    QLabel* lbMensagem = nullptr;
    QListWidget* lbDescModelos = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    int ChosenIndex = -1;
    std::string ChosenFolder;

protected:
    void showEvent(QShowEvent* e) override;

private:
    std::vector<std::string> folders_;
};
extern TChooseFS* ChooseFS;  // made on first use

// Where the folder browser opens: while no simulator folder is set, the demo simulator
// folders the build writes beside the program (`<executable's folder>/../demo/sim`)
// when they are there; otherwise empty.
std::string BrowseStartFolder(const std::filesystem::path& executableFolder);

// What the dialog and the detection reach outside themselves; tests replace them.
struct OptionsHooks {
    std::function<std::filesystem::path()> WinePrefix;               // default: Registry::DefaultPrefix
    std::function<int(TChooseFS&)> RunChooser;                       // default: exec
    // Title and the folder it opens at (empty: the dialog's own choice) in; empty when cancelled.
    std::function<std::string(QWidget*, const std::string&, const std::string&)> BrowseFolder;
    std::function<bool(uint32_t&)> PickColor;                        // COLORREF in and out
    std::function<std::string(QWidget*)> PickEditor;                // empty when cancelled
    std::function<std::string(QWidget*, const std::string&)> PickPicture;
    // The rest of the program, told of what OK applied.
    std::function<void(uint32_t)> BackgroundColorChanged;
    std::function<void(const std::string&)> BackgroundPictureChanged;  // empty: none
    std::function<void(uint32_t)> ExplorerColorChanged;
    std::function<void(bool on, bool intervalChanged)> AutoSaveChanged;
    // Asked before another simulator folder is applied: the open aircraft closes (after
    // its questions) or the change is refused with a message; false keeps the dialog
    // open with nothing applied.
    std::function<bool()> ReleaseSimulatorFolder;
    std::function<void()> SimulatorFolderChanged;                    // rescan
    std::function<void(int)> ThumbsPerLineChanged;
};
extern OptionsHooks OptionsCfgHooks;

// The detection: the chooser when the registry names installed simulators, else (or
// on Cancel) the folder browser. Returns the chosen folder, empty when none.
std::string ChooseSimulatorFolder(QWidget* owner);

class TOptionsScreen : public QDialog {
    Q_OBJECT
public:
    explicit TOptionsScreen(QWidget* parent = nullptr);

    void FormShow();
    void BrowseFSimTextClick(QObject* sender);
    // Validates everything, then applies it in order and writes the configuration.
    // False (the dialog stays open) after an error message.
    bool BtOKClick();
    void UseBuiltInEditorClick();
    void UseThirdPartEditorClick();
    void BtChangeEditorClick();
    void BtChangeBkgColorClick();
    void BtChangeAEColorClick();
    void UseBitmapClick();
    void BtChangeBitmapClick();
    void cbAutoSaveClick();
    void TabCtrlChange();

    // The example colours (COLORREF).
    uint32_t BkgColor() const { return bkgColor_; }
    uint32_t AEColor() const { return aeColor_; }
    void SetBkgColor(uint32_t c);
    void SetAEColor(uint32_t c);

    QTabWidget* TabCtrl = nullptr;
    QLineEdit* edFsPath = nullptr;
    QPushButton* BrowseFSimText = nullptr;
    QComboBox* ThumbsPerLine = nullptr;
    QCheckBox* EditorAutosize = nullptr;
    QCheckBox* cbAutoSave = nullptr;
    QComboBox* cbIntervaloAutoSave = nullptr;
    QRadioButton* rbFormOriginal = nullptr;
    QRadioButton* rbFormDXT1 = nullptr;
    QRadioButton* rbFormDXT3 = nullptr;
    QRadioButton* rbFormDXT5 = nullptr;
    QFrame* BkgColorExample = nullptr;
    QPushButton* BtChangeBkgColor = nullptr;
    QCheckBox* UseBitmap = nullptr;
    QPushButton* BtChangeBitmap = nullptr;
    QFrame* AEColorExample = nullptr;
    QPushButton* BtChangeAEColor = nullptr;
    QRadioButton* UseBuiltInEditor = nullptr;
    QRadioButton* UseThirdPartEditor = nullptr;
    QLineEdit* extEditorPath = nullptr;
    QPushButton* BtChangeEditor = nullptr;
    QPushButton* BtOK = nullptr;
    QPushButton* BtCancel = nullptr;

    std::string BackgroundBitmapName;  // the picture dialog's file name

    bool bkgColorChanged = false, aeColorChanged = false, editorChanged = false, fsPathChanged = false,
         bitmapChanged = false;
    bool builtInChoice = true;

protected:
    void showEvent(QShowEvent* e) override;

private:
    bool PickColour(uint32_t& c);
    std::string shownFsPath_, shownEditorPath_;
    uint32_t bkgColor_ = 0, aeColor_ = 0;
};
extern TOptionsScreen* OptionsScreen;

// The dialogs of the external editor's and the background picture's Change buttons, not
// yet shown. The editor's lists the programs of a folder (that of the current path, else
// /usr/bin) under its one filter and takes an existing file; the picture's shows the
// three filters, the third chosen, and adds "bmp" to a name typed without an extension.
inline constexpr const char* kEditorFilter = "Executables|*";
inline constexpr const char* kPictureFilter = "Bitmaps (*.bmp)|*.bmp|Jpeg (*.jpg;*.jpeg)|*.jpg;*.jpeg|"
                                              "All Supported Files (*.bmp;*.jpg;*.jpeg)|*.jpg;*.jpeg;*.bmp";
std::unique_ptr<QFileDialog> EditorProgramDialog(QWidget* owner, const std::string& current);
std::unique_ptr<QFileDialog> BackgroundPictureDialog(QWidget* owner, const std::string& current);

// The interval list's items: 1 to 10, 15 to 60 by 5, then an empty one.
std::vector<std::string> AutoSaveIntervalItems();
