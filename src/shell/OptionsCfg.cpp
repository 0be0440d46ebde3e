#include "shell/OptionsCfg.h"

#include "controls/ErrorBox.h"
#include "controls/Messages.h"
#include "controls/QORPDIAG.h"
#include "platform/ProgramFolder.h"
#include "platform/Registry.h"
#include "shell/FolderDetection.h"
#include "shell/core/Config.h"
#include "shell/core/SimulatorDetection.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

TChooseFS* ChooseFS = nullptr;
TOptionsScreen* OptionsScreen = nullptr;
OptionsHooks OptionsCfgHooks;

namespace {

constexpr const char* kBrowseTitle = "Select Microsoft Flight Simulator folder";
constexpr const char* kInvalidEditor = "Invalid external editor! Please provide a path to an executable file (*.exe).";
constexpr const char* kInvalidFsPath = "Invalid Flight Simulator path! Could not find the Aircraft folder.";
constexpr const char* kThumbsRange = "Thumbnails per line must be a number from 1 to 10.";

QColor FromColorRef(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
uint32_t ToColorRef(const QColor& q)
{
    return static_cast<uint32_t>(q.red()) | (static_cast<uint32_t>(q.green()) << 8) |
           (static_cast<uint32_t>(q.blue()) << 16);
}

void PaintExample(QFrame* f, uint32_t c)
{
    f->setAutoFillBackground(true);
    QPalette p = f->palette();
    p.setColor(QPalette::Window, FromColorRef(c));
    f->setPalette(p);
}

std::string TooLongText(const char* what)
{
    return std::string("The ") + what + " is too long: at most " + std::to_string(kConfigTextField - 1) +
           " bytes fit the settings.";
}

// A whole number from a list's text; false for anything else.
bool ParseNumber(const QString& text, int& out)
{
    bool ok = false;
    int v = text.trimmed().toInt(&ok);
    if (ok)
        out = v;
    return ok;
}

// The filters of a "text|patterns|text|patterns" list as the dialog's, each shown by its
// text alone (the dialog is told to hide what it filters by).
QStringList ShownFilters(const char* filter)
{
    const QStringList parts = QString::fromLatin1(filter).split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << parts[i] + " (" + parts[i + 1].split(';', Qt::SkipEmptyParts).join(' ') + ")";
    return out;
}

// The folders and the files the user may run, of what the dialog lists.
class ProgramsOnly : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (!files)
            return true;
        const QFileInfo info = files->fileInfo(files->index(row, 0, parent));
        return info.isDir() || info.isExecutable();
    }
};

std::string ChosenFile(QFileDialog& d)
{
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return {};
    return d.selectedFiles().front().toStdString();
}

}  // namespace

std::unique_ptr<QFileDialog> EditorProgramDialog(QWidget* owner, const std::string& current)
{
    // Programs here have no ".exe": the list holds the files the user may run.
    const QFileInfo now(QString::fromStdString(current));
    const QString folder = !current.empty() && now.dir().exists() ? now.absolutePath() : QStringLiteral("/usr/bin");
    auto d = std::make_unique<QFileDialog>(owner, QString(), folder);
    d->setOption(QFileDialog::DontUseNativeDialog, true);
    d->setOption(QFileDialog::HideNameFilterDetails, true);
    d->setAcceptMode(QFileDialog::AcceptOpen);
    d->setFileMode(QFileDialog::ExistingFile);
    d->setNameFilters(ShownFilters(kEditorFilter));
    d->setProxyModel(new ProgramsOnly(d.get()));
    return d;
}

std::unique_ptr<QFileDialog> BackgroundPictureDialog(QWidget* owner, const std::string& current)
{
    auto d = std::make_unique<TQOROpenPictDiag>(owner);
    TQOROpenPictDiag* dialog = d.get();
    dialog->OnLoadPicture = [dialog](const QString& file, bool& ok) {
        dialog->Picture = QImage(file);
        ok = !dialog->Picture.isNull();
    };
    d->setOption(QFileDialog::HideNameFilterDetails, true);
    const QStringList filters = ShownFilters(kPictureFilter);
    d->setNameFilters(filters);
    d->selectNameFilter(filters.value(2));
    d->setDefaultSuffix("bmp");
    if (!current.empty())
        d->selectFile(QString::fromStdString(current));
    return d;
}

std::vector<std::string> AutoSaveIntervalItems()
{
    std::vector<std::string> items;
    for (int m = 1; m <= 10; ++m)
        items.push_back(std::to_string(m));
    for (int m = 15; m <= 60; m += 5)
        items.push_back(std::to_string(m));
    items.emplace_back();
    return items;
}

// ---- TChooseFS ----

TChooseFS::TChooseFS(QWidget* parent) : QDialog(parent)
{
    setObjectName("ChooseFS");
    setWindowTitle("Choose Flight Simulator");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(267, 257);
    auto* layout = new QVBoxLayout(this);
    lbMensagem = new QLabel("Select a Flight Simulator version from the list below and click OK to accept, or click "
                            "Cancel to browse for the folder containing Flight Simulator.");
    lbMensagem->setObjectName("lbMensagem");
    lbMensagem->setWordWrap(true);
    lbDescModelos = new QListWidget;
    lbDescModelos->setObjectName("lbDescModelos");
    Button1 = new QPushButton("OK");
    Button1->setObjectName("Button1");
    Button1->setDefault(true);
    Button2 = new QPushButton("Cancel");
    Button2->setObjectName("Button2");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    layout->addWidget(lbMensagem);
    layout->addWidget(lbDescModelos, 1);
    layout->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, [this] {
        Button1Click();
        accept();
    });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(lbDescModelos, &QListWidget::itemDoubleClicked, this, [this] {
        Button1Click();
        accept();
    });
}

void TChooseFS::AddLine(const std::string& displayName, const std::string& folder)
{
    lbDescModelos->addItem(QString::fromStdString(displayName));
    lbDescModelos->item(lbDescModelos->count() - 1)->setToolTip(QString::fromStdString(folder));
    folders_.push_back(folder);
}

int TChooseFS::Count() const { return static_cast<int>(folders_.size()); }

void TChooseFS::FormShow()
{
    if (lbDescModelos->count() > 0)
        lbDescModelos->setCurrentRow(0);
    ChosenIndex = -1;
    ChosenFolder.clear();
}

void TChooseFS::Button1Click()
{
    int row = lbDescModelos->currentRow();
    if (row >= 0 && row < Count()) {
        ChosenIndex = row;
        ChosenFolder = folders_[static_cast<size_t>(row)];
    }
}

void TChooseFS::FormClose()
{
    lbDescModelos->clear();
    folders_.clear();
}

void TChooseFS::showEvent(QShowEvent* e)
{
    FormShow();
    QDialog::showEvent(e);
}

std::string BrowseStartFolder(const std::filesystem::path& executableFolder)
{
    if (!Config.FsPath.empty())
        return {};
    const std::filesystem::path demo = executableFolder.parent_path() / "demo" / "sim";
    std::error_code ec;
    return std::filesystem::is_directory(demo, ec) ? demo.lexically_normal().string() : std::string();
}

std::string ChooseSimulatorFolder(QWidget* owner)
{
    std::filesystem::path prefix = OptionsCfgHooks.WinePrefix ? OptionsCfgHooks.WinePrefix() : Registry::DefaultPrefix();
    std::vector<DetectedSimulator> found = DetectInstalledSimulators(Registry::OpenPrefix(prefix));
    std::string chosen;
    if (!found.empty()) {
        if (!ChooseFS)
            ChooseFS = new TChooseFS;  // lives until the forms go, whoever asked first
        ChooseFS->FormClose();
        for (const DetectedSimulator& d : found)
            ChooseFS->AddLine(d.displayName, d.folder.string());
        ChooseFS->ChosenIndex = -1;
        ChooseFS->ChosenFolder.clear();
        int r = OptionsCfgHooks.RunChooser ? OptionsCfgHooks.RunChooser(*ChooseFS) : ChooseFS->exec();
        if (r == QDialog::Accepted && ChooseFS->ChosenIndex >= 0)
            chosen = ChooseFS->ChosenFolder;
        ChooseFS->FormClose();
    }
    if (chosen.empty()) {
        const std::string start = BrowseStartFolder(ProgramFolder::ExecutableFolder());
        if (OptionsCfgHooks.BrowseFolder)
            chosen = OptionsCfgHooks.BrowseFolder(owner, kBrowseTitle, start);
        else
            chosen = QFileDialog::getExistingDirectory(owner, kBrowseTitle, QString::fromStdString(start)).toStdString();
    }
    return chosen;
}

// ---- TOptionsScreen ----

TOptionsScreen::TOptionsScreen(QWidget* parent) : QDialog(parent)
{
    setObjectName("OptionsScreen");
    setWindowTitle("Options");
    setProperty("helpContext", 16);
    auto* layout = new QVBoxLayout(this);
    TabCtrl = new QTabWidget;
    TabCtrl->setObjectName("TabCtrl");
    layout->addWidget(TabCtrl);

    // General
    auto* general = new QWidget;
    general->setProperty("helpContext", 17);
    auto* g = new QVBoxLayout(general);
    auto* pathRow = new QHBoxLayout;
    edFsPath = new QLineEdit;
    edFsPath->setObjectName("edFsPath");
    BrowseFSimText = new QPushButton("Change");
    BrowseFSimText->setObjectName("BrowseFSimText");
    pathRow->addWidget(new QLabel("Flight Simulator path:"));
    pathRow->addWidget(edFsPath, 1);
    pathRow->addWidget(BrowseFSimText);
    g->addLayout(pathRow);
    auto* thumbsRow = new QHBoxLayout;
    ThumbsPerLine = new QComboBox;
    ThumbsPerLine->setObjectName("ThumbsPerLine");
    ThumbsPerLine->setEditable(true);
    for (int i = 1; i <= 10; ++i)
        ThumbsPerLine->addItem(QString::number(i));
    thumbsRow->addWidget(new QLabel("Thumbnails per line:"));
    thumbsRow->addWidget(ThumbsPerLine);
    thumbsRow->addStretch();
    g->addLayout(thumbsRow);
    EditorAutosize = new QCheckBox("Editor Autosize");
    EditorAutosize->setObjectName("EditorAutosize");
    g->addWidget(EditorAutosize);
    auto* autoRow = new QHBoxLayout;
    cbAutoSave = new QCheckBox("AutoSave");
    cbAutoSave->setObjectName("cbAutoSave");
    cbIntervaloAutoSave = new QComboBox;
    cbIntervaloAutoSave->setObjectName("cbIntervaloAutoSave");
    for (const std::string& s : AutoSaveIntervalItems())
        cbIntervaloAutoSave->addItem(QString::fromStdString(s));
    autoRow->addWidget(cbAutoSave);
    autoRow->addWidget(new QLabel("Save all textures at each"));
    autoRow->addWidget(cbIntervaloAutoSave);
    autoRow->addWidget(new QLabel("minutes"));
    autoRow->addStretch();
    g->addLayout(autoRow);
    g->addStretch();
    TabCtrl->addTab(general, "General");

    // Texture
    auto* texture = new QWidget;
    texture->setProperty("helpContext", 18);
    auto* t = new QVBoxLayout(texture);
    auto* formatBox = new QGroupBox(" Saving Format ");
    auto* f = new QVBoxLayout(formatBox);
    rbFormOriginal = new QRadioButton("Original ");
    rbFormDXT1 = new QRadioButton("Always use DXT1");
    rbFormDXT3 = new QRadioButton("Always use DXT3");
    rbFormDXT5 = new QRadioButton("Always use DXT5");
    rbFormOriginal->setObjectName("rbFormOriginal");
    rbFormDXT1->setObjectName("rbFormDXT1");
    rbFormDXT3->setObjectName("rbFormDXT3");
    rbFormDXT5->setObjectName("rbFormDXT5");
    for (QRadioButton* b : {rbFormOriginal, rbFormDXT1, rbFormDXT3, rbFormDXT5})
        f->addWidget(b);
    t->addWidget(formatBox);
    t->addStretch();
    TabCtrl->addTab(texture, "Texture");

    // Colors
    auto* colors = new QWidget;
    colors->setProperty("helpContext", 19);
    auto* c = new QVBoxLayout(colors);
    auto* right = new QGroupBox(" Right Panel ");
    auto* r = new QHBoxLayout(right);
    BkgColorExample = new QFrame;
    BkgColorExample->setObjectName("BkgColorExample");
    BkgColorExample->setFrameShape(QFrame::Box);
    BkgColorExample->setMinimumSize(40, 20);
    BtChangeBkgColor = new QPushButton("Change");
    BtChangeBkgColor->setObjectName("BtChangeBkgColor");
    UseBitmap = new QCheckBox("Use Bitmap");
    UseBitmap->setObjectName("UseBitmap");
    BtChangeBitmap = new QPushButton("Change");
    BtChangeBitmap->setObjectName("BtChangeBitmap");
    r->addWidget(BkgColorExample);
    r->addWidget(BtChangeBkgColor);
    r->addWidget(UseBitmap);
    r->addWidget(BtChangeBitmap);
    auto* left = new QGroupBox(" Left Panel ");
    auto* l = new QHBoxLayout(left);
    AEColorExample = new QFrame;
    AEColorExample->setObjectName("AEColorExample");
    AEColorExample->setFrameShape(QFrame::Box);
    AEColorExample->setMinimumSize(40, 20);
    BtChangeAEColor = new QPushButton("Change");
    BtChangeAEColor->setObjectName("BtChangeAEColor");
    l->addWidget(AEColorExample);
    l->addWidget(BtChangeAEColor);
    l->addStretch();
    c->addWidget(right);
    c->addWidget(left);
    c->addStretch();
    TabCtrl->addTab(colors, "Colors");

    // Texture Editor
    auto* editor = new QWidget;
    editor->setProperty("helpContext", 20);
    auto* e = new QVBoxLayout(editor);
    UseBuiltInEditor = new QRadioButton("Built in");
    UseBuiltInEditor->setObjectName("UseBuiltInEditor");
    UseThirdPartEditor = new QRadioButton("External");
    UseThirdPartEditor->setObjectName("UseThirdPartEditor");
    auto* editorRow = new QHBoxLayout;
    extEditorPath = new QLineEdit;
    extEditorPath->setObjectName("extEditorPath");
    BtChangeEditor = new QPushButton("Change");
    BtChangeEditor->setObjectName("BtChangeEditor");
    editorRow->addWidget(extEditorPath, 1);
    editorRow->addWidget(BtChangeEditor);
    e->addWidget(UseBuiltInEditor);
    e->addWidget(UseThirdPartEditor);
    e->addLayout(editorRow);
    e->addStretch();
    TabCtrl->addTab(editor, "Texture Editor");

    auto* buttons = new QHBoxLayout;
    BtOK = new QPushButton("OK");
    BtOK->setObjectName("BtOK");
    BtOK->setDefault(true);
    BtCancel = new QPushButton("Cancel");
    BtCancel->setObjectName("BtCancel");
    buttons->addStretch();
    buttons->addWidget(BtOK);
    buttons->addWidget(BtCancel);
    layout->addLayout(buttons);

    connect(BtOK, &QPushButton::clicked, this, [this] {
        if (BtOKClick())
            accept();
    });
    connect(BtCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BrowseFSimText, &QPushButton::clicked, this, [this] { BrowseFSimTextClick(BrowseFSimText); });
    connect(UseBuiltInEditor, &QRadioButton::clicked, this, &TOptionsScreen::UseBuiltInEditorClick);
    connect(UseThirdPartEditor, &QRadioButton::clicked, this, &TOptionsScreen::UseThirdPartEditorClick);
    connect(BtChangeEditor, &QPushButton::clicked, this, &TOptionsScreen::BtChangeEditorClick);
    connect(BtChangeBkgColor, &QPushButton::clicked, this, &TOptionsScreen::BtChangeBkgColorClick);
    connect(BtChangeAEColor, &QPushButton::clicked, this, &TOptionsScreen::BtChangeAEColorClick);
    connect(UseBitmap, &QCheckBox::clicked, this, &TOptionsScreen::UseBitmapClick);
    connect(BtChangeBitmap, &QPushButton::clicked, this, &TOptionsScreen::BtChangeBitmapClick);
    connect(cbAutoSave, &QCheckBox::clicked, this, &TOptionsScreen::cbAutoSaveClick);
    connect(TabCtrl, &QTabWidget::currentChanged, this, &TOptionsScreen::TabCtrlChange);
    connect(edFsPath, &QLineEdit::textEdited, this,
            [this](const QString& s) { fsPathChanged = fsPathChanged || s.toStdString() != shownFsPath_; });
    connect(extEditorPath, &QLineEdit::textEdited, this,
            [this](const QString& s) { editorChanged = editorChanged || s.toStdString() != shownEditorPath_; });
}

void TOptionsScreen::showEvent(QShowEvent* e)
{
    FormShow();
    QDialog::showEvent(e);
}

void TOptionsScreen::SetBkgColor(uint32_t c)
{
    bkgColor_ = c;
    PaintExample(BkgColorExample, c);
}

void TOptionsScreen::SetAEColor(uint32_t c)
{
    aeColor_ = c;
    PaintExample(AEColorExample, c);
}

void TOptionsScreen::FormShow()
{
    bkgColorChanged = aeColorChanged = editorChanged = fsPathChanged = bitmapChanged = false;
    cbAutoSave->setChecked(Config.AutoSave != 0);
    cbIntervaloAutoSave->setEnabled(Config.AutoSave != 0);
    cbIntervaloAutoSave->setCurrentIndex(cbIntervaloAutoSave->findText(QString::number(Config.AutoSaveMinutes)));
    shownFsPath_ = Config.FsPath;
    shownEditorPath_ = Config.ExternalEditorPath;
    edFsPath->setText(QString::fromStdString(Config.FsPath));
    extEditorPath->setText(QString::fromStdString(Config.ExternalEditorPath));
    builtInChoice = Config.UseBuiltInEditor != 0;
    UseBuiltInEditor->setChecked(builtInChoice);
    UseThirdPartEditor->setChecked(!builtInChoice);
    extEditorPath->setEnabled(!builtInChoice);
    BtChangeEditor->setEnabled(!builtInChoice);
    ThumbsPerLine->setEditText(QString::number(Config.ThumbsPerLine));
    SetBkgColor(Config.BackgroundColor);
    UseBitmap->setChecked(Config.UseBitmap != 0);
    BtChangeBitmap->setEnabled(Config.UseBitmap != 0);
    BackgroundBitmapName = Config.BackgroundBitmap;
    SetAEColor(Config.ExplorerColor);
    EditorAutosize->setChecked(Config.EditorAutosize != 0);
    QRadioButton* formats[4] = {rbFormOriginal, rbFormDXT1, rbFormDXT3, rbFormDXT5};
    formats[(Config.SavingFormat >= 0 && Config.SavingFormat <= 3) ? Config.SavingFormat : 0]->setChecked(true);
    TabCtrlChange();
}

void TOptionsScreen::TabCtrlChange()
{
    QWidget* page = TabCtrl->currentWidget();
    setProperty("helpContext", page ? page->property("helpContext") : QVariant(16));
}

void TOptionsScreen::BrowseFSimTextClick(QObject* /*sender*/)
{
    std::string folder = ChooseSimulatorFolder(this);
    if (folder.empty())
        return;
    fsPathChanged = true;
    edFsPath->setText(QString::fromStdString(folder));
}

void TOptionsScreen::UseBuiltInEditorClick()
{
    editorChanged = true;
    builtInChoice = true;
    extEditorPath->setEnabled(false);
    BtChangeEditor->setEnabled(false);
}

void TOptionsScreen::UseThirdPartEditorClick()
{
    editorChanged = true;
    builtInChoice = false;
    extEditorPath->setEnabled(true);
    BtChangeEditor->setEnabled(true);
}

void TOptionsScreen::BtChangeEditorClick()
{
    std::string path;
    if (OptionsCfgHooks.PickEditor)
        path = OptionsCfgHooks.PickEditor(this);
    else
        path = ChosenFile(*EditorProgramDialog(this, extEditorPath->text().toStdString()));
    if (path.empty())
        return;
    extEditorPath->setText(QString::fromStdString(path));
    editorChanged = true;
    UseThirdPartEditor->setEnabled(true);
    UseThirdPartEditor->setChecked(true);
    UseThirdPartEditorClick();
}

// Asks for a colour, starting from `c`; false when the user cancelled.
bool TOptionsScreen::PickColour(uint32_t& c)
{
    if (OptionsCfgHooks.PickColor)
        return OptionsCfgHooks.PickColor(c);
    const QColor q = QColorDialog::getColor(FromColorRef(c), this);
    if (!q.isValid())
        return false;
    c = ToColorRef(q);
    return true;
}

void TOptionsScreen::BtChangeBkgColorClick()
{
    uint32_t c = bkgColor_;
    if (!PickColour(c))
        return;
    bkgColorChanged = true;
    SetBkgColor(c);
}

void TOptionsScreen::BtChangeAEColorClick()
{
    uint32_t c = aeColor_;
    if (!PickColour(c))
        return;
    aeColorChanged = true;
    SetAEColor(c);
}

void TOptionsScreen::UseBitmapClick()
{
    bitmapChanged = true;
    BtChangeBitmap->setEnabled(UseBitmap->isChecked());
}

void TOptionsScreen::BtChangeBitmapClick()
{
    std::string path;
    if (OptionsCfgHooks.PickPicture)
        path = OptionsCfgHooks.PickPicture(this, BackgroundBitmapName);
    else
        path = ChosenFile(*BackgroundPictureDialog(this, BackgroundBitmapName));
    if (path.empty())
        return;
    BackgroundBitmapName = path;
    bitmapChanged = true;
}

void TOptionsScreen::cbAutoSaveClick() { cbIntervaloAutoSave->setEnabled(cbAutoSave->isChecked()); }

bool TOptionsScreen::BtOKClick()
{
    auto fail = [](const std::string& text) {
        MessageDlg(text, MsgIcon::Error, mbOK);
        return false;
    };

    // Everything is checked before anything is applied, in the order of the steps.
    std::string editorPath = extEditorPath->text().toStdString();
    if (editorChanged && !builtInChoice) {
        if (!FitsConfigText(editorPath))
            return fail(TooLongText("path of the external editor"));
        // An empty path means the desktop's application for pictures.
        QFileInfo info(QString::fromStdString(editorPath));
        if (!editorPath.empty() && !(info.isFile() && info.isExecutable()))
            return fail(kInvalidEditor);
    }
    if (bitmapChanged && !FitsConfigText(BackgroundBitmapName))
        return fail(TooLongText("name of the background picture"));
    std::string fsPath = edFsPath->text().toStdString();
    if (fsPathChanged) {
        if (!FitsConfigText(fsPath))
            return fail(TooLongText("Flight Simulator path"));
        if (!IsSimulatorFolder(fsPath))
            return fail(kInvalidFsPath);
    }
    int thumbs = 0;
    if (!ParseNumber(ThumbsPerLine->currentText(), thumbs) || thumbs < 1 || thumbs > 10)
        return fail(kThumbsRange);
    int minutes = Config.AutoSaveMinutes;  // no number chosen keeps the interval
    ParseNumber(cbIntervaloAutoSave->currentText(), minutes);
    minutes = std::clamp(minutes, 1, 60);
    // Last of the checks: another simulator folder closes what is open of the old one.
    if (fsPathChanged && fsPath != Config.FsPath && OptionsCfgHooks.ReleaseSimulatorFolder &&
        !OptionsCfgHooks.ReleaseSimulatorFolder())
        return false;

    // Apply.
    if (editorChanged) {
        Config.UseBuiltInEditor = builtInChoice ? 1 : 0;
        if (!builtInChoice)
            Config.ExternalEditorPath = editorPath;
    }
    if (bkgColorChanged) {
        Config.BackgroundColor = bkgColor_;
        if (OptionsCfgHooks.BackgroundColorChanged)
            OptionsCfgHooks.BackgroundColorChanged(bkgColor_);
    }
    if (bitmapChanged) {
        Config.UseBitmap = UseBitmap->isChecked() ? 1 : 0;
        Config.BackgroundBitmap = BackgroundBitmapName;
        if (OptionsCfgHooks.BackgroundPictureChanged)
            OptionsCfgHooks.BackgroundPictureChanged(Config.UseBitmap ? Config.BackgroundBitmap : std::string());
    }
    if (aeColorChanged) {
        Config.ExplorerColor = aeColor_;
        if (OptionsCfgHooks.ExplorerColorChanged)
            OptionsCfgHooks.ExplorerColorChanged(aeColor_);
        ErrorBox("Warning!", "The Aircraft panel will only receive the new color when you restart the program.");
    }
    Config.EditorAutosize = EditorAutosize->isChecked() ? 1 : 0;
    bool intervalChanged = minutes != Config.AutoSaveMinutes;
    Config.AutoSave = cbAutoSave->isChecked() ? 1 : 0;
    Config.AutoSaveMinutes = minutes;
    if (OptionsCfgHooks.AutoSaveChanged)
        OptionsCfgHooks.AutoSaveChanged(Config.AutoSave != 0, intervalChanged);
    if (fsPathChanged) {
        Config.FsxLayout = HasNewerLayout(fsPath.c_str()) ? 1 : 0;
        Config.FsPath = fsPath;
        if (OptionsCfgHooks.SimulatorFolderChanged)
            OptionsCfgHooks.SimulatorFolderChanged();
    }
    Config.ThumbsPerLine = thumbs;
    if (OptionsCfgHooks.ThumbsPerLineChanged)
        OptionsCfgHooks.ThumbsPerLineChanged(thumbs);
    Config.SavingFormat = rbFormDXT1->isChecked() ? 1 : rbFormDXT3->isChecked() ? 2 : rbFormDXT5->isChecked() ? 3 : 0;
    ConfigSaveResult saved = SaveConfiguration();
    if (!saved.report.empty())
        MessageDlg(saved.report, MsgIcon::Error, mbOK);
    return true;
}
