#pragma once
// The about box: a fixed dialog with the program's emblem, the "Release Info" group
// (version line and two product texts) and an OK button that hides it.

#include <QDialog>

class QLabel;
class QGroupBox;
class QPushButton;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
    // Sets the caption and the texts (kept scrambled in the program) and the version.
    void FillTexts();

    QLabel* ProgramIcon = nullptr;
    QLabel* ProgramIcon2 = nullptr;  // a second picture, kept hidden
    QGroupBox* ReleaseInfo = nullptr;
    QLabel* Version = nullptr;
    QLabel* ProductName = nullptr;
    QLabel* Copyright = nullptr;
    QPushButton* OKButton = nullptr;
};

extern TAboutBox* AboutBox;
