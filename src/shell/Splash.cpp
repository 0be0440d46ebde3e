#include "shell/Splash.h"

#include "editor/engine/Eg_tipos.h"
#include "shell/core/Config.h"
#include "controls/Messages.h"

#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>

TSplashWindow* SplashWindow = nullptr;

namespace {
constexpr auto kVersionText = ScrambleText("Version 1.0 - Build ");
}

std::string VersionLine() { return UnscrambleText(kVersionText.data()) + EditorVersao; }

void TSplashPicture::SetPicture(const QImage& img)
{
    img_ = img;
    setFixedSize(img.size());
    update();
}

void TSplashPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, img_);
}

TSplashWindow::TSplashWindow()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName("SplashWindow");
    setWindowTitle("TINTORA");
    setEnabled(false);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Image2 = new TSplashPicture(this);
    Image2->setObjectName("Image2");
    layout->addWidget(Image2);
    resize(603, 479);
    // While the splash exists, no question or error may hide behind it.
    BeforeModalMessage = [this] { SendBehind(); };
}

TSplashWindow::~TSplashWindow()
{
    BeforeModalMessage = nullptr;
}

void TSplashWindow::LoadPicture(const std::string& path)
{
    QImage img;
    if (!QFile::exists(QString::fromStdString(path)) || !img.load(QString::fromStdString(path)))
        throw ESplashError("Cannot open file \"" + path + "\".");
    img = img.convertToFormat(QImage::Format_RGB32);
    // The font size is given in points: fix the picture's resolution so the line has
    // the same size on every screen.
    img.setDotsPerMeterX(3780);
    img.setDotsPerMeterY(3780);
    {
        QPainter p(&img);
        QFont f("Arial");
        f.setPointSize(8);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::black);
        p.setBackgroundMode(Qt::TransparentMode);
        p.drawText(QRect(10, 415, img.width() - 10, img.height() - 415), Qt::AlignLeft | Qt::AlignTop,
                   QString::fromStdString(VersionLine()));
    }
    picture_ = img;
    Image2->SetPicture(img);
    setFixedSize(img.size());
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        QRect r = s->availableGeometry();
        move(r.center() - QPoint(img.width() / 2, img.height() / 2));
    }
}

bool TSplashWindow::StaysOnTop() const { return windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

void TSplashWindow::SendBehind()
{
    if (!StaysOnTop())
        return;
    bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    if (shown) {
        show();
        lower();
    }
}

void FreeSplashWindow()
{
    if (!SplashWindow)
        return;
    SplashWindow->hide();
    delete SplashWindow;
    SplashWindow = nullptr;
}
