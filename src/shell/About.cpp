#include "shell/About.h"

#include "shell/Artwork.h"
#include "shell/core/Config.h"
#include "shell/Splash.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

TAboutBox* AboutBox = nullptr;

namespace {
constexpr auto kAboutCaption = ScrambleText("About TINTORA");
constexpr auto kProductText = ScrambleText("TINTORA - paint liveries on your simulator aircraft");
constexpr auto kCopyrightText = ScrambleText("Copyright (c) Vantorel. All rights reserved.");
}  // namespace

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName("AboutBox");
    QPixmap emblem(96, 96);
    emblem.fill(Qt::transparent);
    {
        QPainter p(&emblem);
        DrawAircraftEmblem(p, QRectF(0, 0, 96, 96), QColor(245, 245, 245), QColor(220, 60, 40));
    }
    ProgramIcon = new QLabel(this);
    ProgramIcon->setObjectName("ProgramIcon");
    ProgramIcon->setPixmap(emblem);
    ProgramIcon2 = new QLabel(this);
    ProgramIcon2->setObjectName("ProgramIcon2");
    ProgramIcon2->hide();

    ReleaseInfo = new QGroupBox("Release Info", this);
    ReleaseInfo->setObjectName("ReleaseInfo");
    Version = new QLabel(ReleaseInfo);
    Version->setObjectName("Version");
    ProductName = new QLabel(ReleaseInfo);
    ProductName->setObjectName("ProductName");
    ProductName->setWordWrap(true);
    Copyright = new QLabel(ReleaseInfo);
    Copyright->setObjectName("Copyright");
    Copyright->setWordWrap(true);
    auto* info = new QVBoxLayout(ReleaseInfo);
    info->addWidget(Version);
    info->addWidget(ProductName);
    info->addWidget(Copyright);

    OKButton = new QPushButton("OK", this);
    OKButton->setObjectName("OKButton");
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, [this] {
        setResult(QDialog::Accepted);
        hide();
    });

    auto* top = new QHBoxLayout;
    top->addWidget(ProgramIcon, 0, Qt::AlignTop);
    top->addWidget(ProgramIcon2);
    top->addWidget(ReleaseInfo, 1);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addWidget(OKButton, 0, Qt::AlignHCenter);
    setFixedSize(420, 190);
}

void TAboutBox::FillTexts()
{
    setWindowTitle(QString::fromStdString(UnscrambleText(kAboutCaption.data())));
    ProductName->setText(QString::fromStdString(UnscrambleText(kProductText.data())));
    Copyright->setText(QString::fromStdString(UnscrambleText(kCopyrightText.data())));
    Version->setText(QString::fromStdString(VersionLine()));
}
