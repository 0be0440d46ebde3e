#pragma once
// The splash window: borderless, on top of other windows, centred, disabled, sized to
// its one picture ("splash.bmp" from the program's folder) with the version line drawn
// on it.

#include <QImage>
#include <QWidget>
#include <stdexcept>
#include <string>

// The splash's picture, drawn as it is (a disabled label would grey it).
class TSplashPicture : public QWidget {
public:
    explicit TSplashPicture(QWidget* parent) : QWidget(parent) {}
    void SetPicture(const QImage& img);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage img_;
};

// The splash picture could not be read.
class ESplashError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TSplashWindow : public QWidget {
    Q_OBJECT
public:
    TSplashWindow();
    ~TSplashWindow() override;
    // Loads the picture and draws the version line on it; throws ESplashError.
    void LoadPicture(const std::string& path);
    // No longer on top of other windows (before a question or an error is shown).
    void SendBehind();
    bool StaysOnTop() const;
    const QImage& picture() const { return picture_; }

    TSplashPicture* Image2 = nullptr;

private:
    QImage picture_;
};

extern TSplashWindow* SplashWindow;

// The version line of the splash and the about box.
std::string VersionLine();

// Hides and deletes the splash window when it exists; SplashWindow becomes null.
void FreeSplashWindow();
