#include "shell/TextureFileWatch.h"

#include "controls/Messages.h"
#include "model3d/Scene.h"
#include "model3d/filezeltan.h"
#include "platform/DebugLog.h"
#include "shell/MainWindow.h"
#include "shell/core/Config.h"
#include "shell/core/Variations.h"
#include "textures/TextureSave.h"
#include "textures/TextureTable.h"
#include "textures/ui/Cpainelimagens.h"

#include <QApplication>
#include <QFileInfo>
#include <QSet>

#include <filesystem>

namespace fs = std::filesystem;

bool AskReplaceChangedFile(const std::string& file)
{
    return MessageDlg(ChangedFileReplaceQuestion(file), MsgIcon::Warning, mbYes | mbNo) == mrYes;
}

bool MaySaveOverTextureFile(TextureSlot& slot, const TextureSavePlan& plan)
{
    if (!plan.error.empty() || !ChangedSinceRecorded(slot.DiskState, plan.path))
        return true;  // a name that cannot be written fails in the save, with its reason
    return AskReplaceChangedFile(plan.path);
}

void TextureFilesOpened(TMainWindow& w, TextureTable& table, const std::string& modelFile,
                        const std::string& textureFolder)
{
    // The aircraft's folder holds the variations' texture folders and the model folders.
    fs::path aircraft = fs::path(textureFolder).lexically_normal();
    aircraft = !textureFolder.empty() && aircraft.has_parent_path()
                   ? aircraft.parent_path()
                   : fs::path(modelFile).lexically_normal().parent_path().parent_path();
    RemoveStaleTemporaryFiles(table, aircraft);
    // A texture folder a stopped Create or Delete left marked goes too, or is kept when a
    // variation uses it.
    for (const std::string& line : RemoveVariationLeftovers(aircraft, Config.FsxLayout != 0, Config.FsPath))
        DebugLog::Line(line);
    TextureFileWatchOf(w).Watch(table);
}

TextureFileWatch::TextureFileWatch(TMainWindow* w) : QObject(w), window_(w)
{
    setObjectName("TextureFileWatch");
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMilliseconds);
    connect(&settle_, &QTimer::timeout, this, &TextureFileWatch::CheckNow);
    auto changed = [this](const QString&) { settle_.start(); };
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, changed);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, changed);
}

TextureFileWatch& TextureFileWatchOf(TMainWindow& w)
{
    if (auto* found = w.findChild<TextureFileWatch*>("TextureFileWatch", Qt::FindDirectChildrenOnly))
        return *found;
    return *new TextureFileWatch(&w);
}

void TextureFileWatch::Watch(TextureTable& table)
{
    Stop();
    table_ = &table;
    Rewatch();
}

void TextureFileWatch::Stop()
{
    settle_.stop();
    table_ = nullptr;
    offered_.clear();
    if (!watcher_.files().isEmpty())
        watcher_.removePaths(watcher_.files());
    if (!watcher_.directories().isEmpty())
        watcher_.removePaths(watcher_.directories());
}

// A file replaced by a rename is no longer watched: its name is watched again.
void TextureFileWatch::Rewatch()
{
    if (!table_)
        return;
    QSet<QString> files, folders;
    for (int n = 0; n < table_->TextureCount(); ++n) {
        const TextureSlot* s = table_->Slot(n);
        if (!s || n == table_->EnvSlot() || s->Failed || !s->DiskState.recorded())
            continue;
        const fs::path file(s->DiskState.path);
        files.insert(QString::fromStdString(file.string()));
        folders.insert(QString::fromStdString(file.parent_path().string()));
    }
    const QStringList watchedFiles = watcher_.files(), watchedFolders = watcher_.directories();
    QStringList add;
    for (const QString& f : files)
        if (!watchedFiles.contains(f) && QFileInfo::exists(f))
            add << f;
    for (const QString& d : folders)
        if (!watchedFolders.contains(d) && QFileInfo::exists(d))
            add << d;
    if (!add.isEmpty())
        watcher_.addPaths(add);
}

void TextureFileWatch::CheckNow()
{
    if (checking_) {
        again_ = true;  // a change seen while a question is open is looked at after it
        return;
    }
    if (!AircraftOpen || !table_) {
        Stop();
        return;
    }
    if (QApplication::activeModalWidget()) {
        settle_.start();  // not over another question or dialog
        return;
    }
    checking_ = true;
    const bool topDown = CurrentDoc && TexturesTopDown(*CurrentDoc);
    bool reloaded = false;
    auto waiting = [this](int n) -> TextureSlot* {
        TextureSlot* s = AircraftOpen && table_ ? table_->Slot(n) : nullptr;
        if (!s || n == table_->EnvSlot() || s->Failed || !s->SystemSurface || !s->DiskState.recorded())
            return nullptr;
        // Paint not yet saved stays: its save asks before it replaces the file.
        if (s->Modified || window_->TextureEdit().Holds(n))
            return nullptr;
        return s;
    };
    for (int n = 0; table_ && n < table_->TextureCount(); ++n) {
        TextureSlot* s = waiting(n);
        if (!s)
            continue;
        const DiskStamp now = DiskStampOf(s->DiskState.path);
        if (auto it = offered_.find(n); it != offered_.end() && it->second == now)
            continue;  // this very change was offered already
        if (CompareWithDisk(s->DiskState) != DiskChange::Changed)
            continue;
        offered_[n] = now;
        const std::string file = s->DiskState.path;
        if (MessageDlg(ChangedFileReloadQuestion(file), MsgIcon::Warning, mbYes | mbNo) != mrYes)
            continue;
        // The question let the program run: the texture may be in an editor by now.
        if (!waiting(n))
            continue;
        if (const Result r = ReloadTexture(*table_, n, topDown); !r) {
            MessageDlg("Could not load " + file + " again.\n" + r.error, MsgIcon::Error, mbOK);
            continue;
        }
        offered_.erase(n);
        RefreshTextureThumbnail(*table_, n);
        reloaded = true;
    }
    if (reloaded && table_) {
        UpdateSceneTransparency(Scene, *table_);
        RedrawView();
    }
    Rewatch();
    checking_ = false;
    if (again_) {
        again_ = false;
        settle_.start();
    }
}
