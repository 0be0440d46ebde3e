#pragma once
// A file handed to another program for editing, and watched for the saves that program
// makes. The watch is re-armed after every notice, because programs often save by writing
// a new file and renaming it over the old one, which ends the watch on the old file. A
// change is reported once its size and time have held still over one poll, so a file
// that is still being written is never reported half-way; each settled state is reported
// once. No widgets: the owner decides what a change means.

#include <QObject>

#include <QTimer>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

class QFileSystemWatcher;

// What tells one saved state of a file from another.
struct FileStamp {
    uint64_t size = 0;
    std::filesystem::file_time_type time{};
    bool operator==(const FileStamp&) const = default;
};
// The file's stamp; nothing when it is missing or not a regular file.
std::optional<FileStamp> StampOf(const std::filesystem::path& file);

// Opens a file with the desktop's application for its type; false when none could be
// asked. Tests put a program of theirs in its place.
using DesktopOpener = std::function<bool(const std::filesystem::path& file)>;
bool OpenWithDesktop(const std::filesystem::path& file);

class OutsideDocument : public QObject {
    Q_OBJECT
public:
    explicit OutsideDocument(QObject* parent = nullptr);
    ~OutsideDocument() override;

    // Starts watching `file`, whose current state counts as already known.
    void Watch(const std::filesystem::path& file);
    void Stop();
    bool Watching() const { return !file_.empty(); }
    const std::filesystem::path& File() const { return file_; }

    // The file settled in a state not reported before.
    std::function<void()> Changed;
    // The state last reported (or the one at Watch); the owner takes a state as known
    // when it reads the file itself.
    const std::optional<FileStamp>& Known() const { return known_; }
    void SetKnown(const std::optional<FileStamp>& s) { known_ = s; }

    void SetPollInterval(std::chrono::milliseconds ms) { poll_.setInterval(ms); }

private:
    void Arm();
    void Notice();
    void Poll();

    std::filesystem::path file_;
    QFileSystemWatcher* watcher_ = nullptr;
    QTimer poll_;
    std::optional<FileStamp> known_, last_;
};
