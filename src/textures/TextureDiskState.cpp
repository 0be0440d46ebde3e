#include "textures/TextureDiskState.h"

#include "platform/AtomicFile.h"
#include "platform/DebugLog.h"
#include "platform/FileHash.h"
#include "textures/TextureTable.h"

#include <algorithm>
#include <ctime>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A write that lands this soon after a file's last write may leave its times as they
// were: file systems keep times in ticks (a few milliseconds; whole seconds, or two, on
// some), so the bytes decide.
constexpr int64_t kTimeDoubtNs = 2'000'000'000;

int64_t Ns(const struct timespec& t) { return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

int64_t NowNs()
{
    struct timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return Ns(t);
}

bool InDoubt(const TextureDiskState& s)
{
    const int64_t last = std::max(s.stamp.modifiedNs, s.stamp.changedNs);
    return s.recordedNs - last < kTimeDoubtNs;  // also a time ahead of the clock
}

// The hash of what the file holds now, when the whole file could be read while its
// stamp stayed `now`.
std::optional<uint64_t> HashNow(const fs::path& path, const DiskStamp& now)
{
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes) || bytes.size() != now.size || !(DiskStampOf(path) == now))
        return std::nullopt;
    return FileBytesHashOf(bytes);
}

}  // namespace

bool SameFilePath(const fs::path& a, const fs::path& b)
{
    if (a == b)
        return true;
    std::error_code e1, e2;
    const fs::path ca = fs::weakly_canonical(fs::absolute(a, e1), e1);
    const fs::path cb = fs::weakly_canonical(fs::absolute(b, e2), e2);
    return !e1 && !e2 && ca == cb;
}

DiskStamp DiskStampOf(const fs::path& path)
{
    DiskStamp s;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return s;
    s.exists = true;
    s.size = uint64_t(st.st_size);
    s.modifiedNs = Ns(st.st_mtim);
    s.changedNs = Ns(st.st_ctim);
    s.device = uint64_t(st.st_dev);
    s.inode = uint64_t(st.st_ino);
    return s;
}

TextureDiskState DiskStateOfRead(const fs::path& path, const DiskStamp& before, std::span<const uint8_t> bytes)
{
    TextureDiskState s;
    s.path = path.string();
    s.stamp = before;
    s.recordedNs = NowNs();
    if (before.exists && bytes.size() == before.size && DiskStampOf(path) == before) {
        s.hash = FileBytesHashOf(bytes);
        s.hashed = true;
    }
    return s;
}

TextureDiskState DiskStateOfWrite(const fs::path& path, uint64_t hash)
{
    TextureDiskState s;
    s.path = path.string();
    s.stamp = DiskStampOf(path);
    s.recordedNs = NowNs();
    s.hash = hash;
    s.hashed = s.stamp.exists;
    return s;
}

DiskChange CompareWithDisk(TextureDiskState& state)
{
    if (!state.recorded())
        return DiskChange::Unchanged;
    const DiskStamp now = DiskStampOf(state.path);
    if (!state.stamp.exists)
        return now.exists ? DiskChange::Changed : DiskChange::Unchanged;
    if (!now.exists)
        return DiskChange::Gone;
    if (now == state.stamp && !(state.hashed && InDoubt(state)))
        return DiskChange::Unchanged;
    if (now.size != state.stamp.size || !state.hashed)
        return DiskChange::Changed;
    const std::optional<uint64_t> hash = HashNow(state.path, now);
    if (!hash || *hash != state.hash)
        return DiskChange::Changed;
    // The same bytes: what the file is now is what was recorded.
    state.stamp = now;
    state.recordedNs = NowNs();
    return DiskChange::Unchanged;
}

bool ChangedSinceRecorded(TextureDiskState& state, const fs::path& target)
{
    if (!state.recorded() || !SameFilePath(target, state.path))
        return false;
    return CompareWithDisk(state) == DiskChange::Changed;
}

std::string ChangedFileReplaceQuestion(const std::string& file)
{
    return file + " was changed by another program since it was opened. Replace it with the picture painted here?";
}

std::string ChangedFileReloadQuestion(const std::string& file)
{
    return file + " was changed by another program since it was opened. Load it again? The picture shown here is "
                  "replaced by the one in the file.";
}

Result ReloadTexture(TextureTable& table, int n, bool topDown)
{
    TextureSlot* s = table.Slot(n);
    if (!s || n == table.EnvSlot() || s->Failed || !s->SystemSurface)
        return Result::Failure("The texture is not a file texture that loaded");
    const fs::path file = s->DiskState.recorded() ? fs::path(s->DiskState.path) : fs::path(s->FileName);
    // The file itself, where it is, under its own name: never a file of that name from
    // another folder of the lookup (another livery's, or the simulator's).
    TextureRequest request;
    request.name = file.filename().string();
    request.listIndex = s->ListIndex;
    request.topDown = topDown;
    TextureSlot fresh;
    if (Result r = LoadTextureFile(table.Lookup(), file, request, fresh); !r)
        return r;
    if (fresh.D3DTexture)
        fresh.D3DTexture->DetachSource();
    s->SystemSurface = std::move(fresh.SystemSurface);
    s->Width = fresh.Width;
    s->Height = fresh.Height;
    s->Kind = fresh.Kind;
    s->FS70Value = fresh.FS70Value;
    s->HasFS70 = fresh.HasFS70;
    s->ZeroAlphaBytes = fresh.ZeroAlphaBytes;
    s->PcxFile = fresh.PcxFile;
    s->DxtState = std::move(fresh.DxtState);
    s->DiskState = std::move(fresh.DiskState);
    s->Modified = false;
    s->HasAlpha = table.TextureHasAlpha(n);
    table.UpdateTextureSurface(n);
    return Result::Success();
}

int RemoveStaleTemporaryFiles(const TextureTable& table, const fs::path& aircraftFolder)
{
    std::set<fs::path> folders;
    std::error_code ec;
    if (!aircraftFolder.empty() && fs::is_directory(aircraftFolder, ec)) {
        folders.insert(aircraftFolder.lexically_normal());
        for (fs::directory_iterator it(aircraftFolder, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code e;
            if (it->is_directory(e) && !it->is_symlink(e))
                folders.insert(it->path().lexically_normal());
        }
    }
    for (int n = 0; n < table.TextureCount(); ++n) {
        const TextureSlot* s = table.Slot(n);
        if (n != table.EnvSlot() && s && !s->FileName.empty() && fs::path(s->FileName).is_absolute())
            folders.insert(fs::path(s->FileName).parent_path().lexically_normal());
    }
    int removed = 0;
    for (const fs::path& folder : folders)
        for (const fs::path& p : RemoveStaleTemporaryFiles(folder)) {
            DebugLog::Line("Removed a temporary file an unfinished save left: " + p.string());
            ++removed;
        }
    return removed;
}
