#include "platform/OutsideDocument.h"

#include <QDesktopServices>
#include <QFileSystemWatcher>
#include <QUrl>

#include <system_error>

namespace fs = std::filesystem;

std::optional<FileStamp> StampOf(const fs::path& file)
{
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
        return std::nullopt;
    FileStamp s;
    s.size = fs::file_size(file, ec);
    if (ec)
        return std::nullopt;
    s.time = fs::last_write_time(file, ec);
    if (ec)
        return std::nullopt;
    return s;
}

bool OpenWithDesktop(const fs::path& file)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file.string())));
}

OutsideDocument::OutsideDocument(QObject* parent) : QObject(parent)
{
    poll_.setInterval(200);
    connect(&poll_, &QTimer::timeout, this, &OutsideDocument::Poll);
}

OutsideDocument::~OutsideDocument() = default;

void OutsideDocument::Watch(const fs::path& file)
{
    Stop();
    file_ = file;
    known_ = last_ = StampOf(file);
    watcher_ = new QFileSystemWatcher(this);
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, &OutsideDocument::Notice);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &OutsideDocument::Notice);
    Arm();
}

void OutsideDocument::Stop()
{
    poll_.stop();
    delete watcher_;
    watcher_ = nullptr;
    file_.clear();
    known_.reset();
    last_.reset();
}

void OutsideDocument::Arm()
{
    // The folder tells of a file renamed over ours, or of one that appears again.
    const QString folder = QString::fromStdString(file_.parent_path().string());
    const QString name = QString::fromStdString(file_.string());
    if (!watcher_->directories().contains(folder))
        watcher_->addPath(folder);
    if (!watcher_->files().contains(name) && StampOf(file_))
        watcher_->addPath(name);
}

void OutsideDocument::Notice()
{
    if (!watcher_)
        return;
    Arm();
    if (!poll_.isActive())
        poll_.start();
}

void OutsideDocument::Poll()
{
    if (!watcher_)
        return;
    Arm();
    const std::optional<FileStamp> now = StampOf(file_);
    if (now != last_) {
        last_ = now;  // still moving: look again at the next poll
        return;
    }
    poll_.stop();
    if (now && now != known_) {
        known_ = now;
        if (Changed)
            Changed();
    }
}
