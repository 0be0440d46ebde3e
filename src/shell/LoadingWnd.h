#pragma once
// The wait window: a small non-modal window with a caption set by the caller and a
// progress bar from 0 to 100, shown by the aircraft scan, opening a variation, the
// scene build and texture saving.

#include <QDialog>

class QGroupBox;
class QLabel;
class QProgressBar;

class TLoadingWndZeltan : public QDialog {
    Q_OBJECT
public:
    explicit TLoadingWndZeltan(QWidget* parent = nullptr);

    QGroupBox* GroupBox1;
    QProgressBar* polygon;

    // Shows the window with a caption, the bar at 0, and paints it at once (no user
    // input is handled meanwhile).
    void Begin(const QString& caption);
    // Sets the bar (clamped to 0..100) and paints it at once; the value it shows already
    // paints nothing.
    void SetProgress(int percent);
    // Paints the window now, without handling user input.
    void Refresh();
    // A line under the bar (what an open passed over); empty: no line.
    void SetNote(const QString& text);
    QString Note() const;

private:
    QLabel* note_ = nullptr;
};

// The one instance, created at start-up; null until then.
extern TLoadingWndZeltan* LoadingWndZeltan;
