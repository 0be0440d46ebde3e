#pragma once
// TQOROpenPictDiag: the open-file dialog with a preview pane on its right: a caption line,
// a 157 x 157 picture box and a button that shows the picture in a window of its own.
// The dialog loads nothing itself: on each change of the selected file it asks its owner
// through OnLoadPicture to load the file into Picture and to set the caption line.
// It is always the toolkit's own dialog (a native one cannot hold the pane).

#include <QFileDialog>
#include <QImage>

#include <functional>

class QDialog;
class QFrame;
class QLabel;
class QToolButton;

class TQOROpenPictDiag : public QFileDialog {
    Q_OBJECT
public:
    explicit TQOROpenPictDiag(QWidget* parent = nullptr);

    // What the preview shows; the owner's loader fills it.
    QImage Picture;
    // The owner's loader: loads the file into Picture and sets PictureLabel; ok (true on
    // entry) says whether it could. An exception it throws counts as a failed load.
    std::function<void(const QString& fileName, bool& ok)> OnLoadPicture;

    QWidget* PicturePanel;
    QLabel* PictureLabel;
    QToolButton* PreviewButton;
    QFrame* PaintPanel;
    QWidget* PaintBox;

    // Runs the dialog; true when a file was chosen.
    bool Execute();
    // The selected file changed (the dialog's currentChanged).
    void DoSelectionChange(const QString& fileName);

    // Where a picture of the given size is drawn in a box: unscaled and centred when it
    // fits, else scaled down to fit (sizes rounded, halves to even) and centred.
    static QRect PictureRect(QSize picture, QRect box);
    // A filter in the "text|patterns|text|patterns" form as the dialog's name filters.
    static QStringList NameFilters(const QString& filter);

    // The preview window for the current picture (not yet shown), and showing it modally.
    QDialog* CreatePreviewForm();
    void ShowPreview();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
};
