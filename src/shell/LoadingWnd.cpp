#include "shell/LoadingWnd.h"

#include <QCoreApplication>
#include <algorithm>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>

TLoadingWndZeltan* LoadingWndZeltan = nullptr;

TLoadingWndZeltan::TLoadingWndZeltan(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName("LoadingWndZeltan");
    setModal(false);
    setFixedSize(342, 49);
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName("GroupBox1");
    GroupBox1->setGeometry(4, 2, 334, 43);
    GroupBox1->setEnabled(false);
    polygon = new QProgressBar(GroupBox1);
    polygon->setObjectName("polygon");
    polygon->setGeometry(8, 14, 318, 18);
    polygon->setRange(0, 100);
    polygon->setValue(0);
    polygon->setTextVisible(false);
    note_ = new QLabel(this);
    note_->setObjectName("Note");
    note_->setGeometry(8, 47, 326, 18);
    note_->hide();
}

void TLoadingWndZeltan::SetNote(const QString& text)
{
    note_->setText(text);
    note_->setVisible(!text.isEmpty());
    setFixedSize(342, text.isEmpty() ? 49 : 67);
    if (isVisible())
        Refresh();
}

QString TLoadingWndZeltan::Note() const { return note_->text(); }

void TLoadingWndZeltan::Begin(const QString& caption)
{
    setWindowTitle(caption);
    polygon->setValue(0);
    if (!isVisible()) {
        if (QScreen* s = screen()) {
            QRect a = s->availableGeometry();
            move(a.center() - QPoint(width() / 2, height() / 2));
        }
        show();
    }
    Refresh();
}

void TLoadingWndZeltan::SetProgress(int percent)
{
    // A long build reports far more often than the bar can move: only a new value is
    // painted.
    const int value = std::clamp(percent, 0, 100);
    if (value == polygon->value() && isVisible())
        return;
    polygon->setValue(value);
    Refresh();
}

void TLoadingWndZeltan::Refresh()
{
    repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
