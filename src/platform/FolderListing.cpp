#include "platform/FolderListing.h"

#include <dirent.h>
#include <sys/stat.h>

namespace {

EntryKind KindOf(const std::string& path, bool follow)
{
    struct stat st {};
    if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0)
        return EntryKind::Other;
    if (S_ISDIR(st.st_mode))
        return follow ? EntryKind::LinkToFolder : EntryKind::Folder;
    if (S_ISREG(st.st_mode))
        return EntryKind::File;
    if (!follow && S_ISLNK(st.st_mode))
        return KindOf(path, true);
    return EntryKind::Other;
}

}  // namespace

bool ListFolder(const std::string& folder, const std::function<void(std::string_view name, EntryKind kind)>& each)
{
    DIR* d = ::opendir(folder.c_str());
    if (!d)
        return false;
    std::string path = folder;
    if (path.empty() || path.back() != '/')
        path += '/';
    const size_t base = path.size();
    while (const dirent* e = ::readdir(d)) {
        const std::string_view name(e->d_name);
        if (name == "." || name == "..")
            continue;
        EntryKind kind;
        switch (e->d_type) {
        case DT_DIR:
            kind = EntryKind::Folder;
            break;
        case DT_REG:
            kind = EntryKind::File;
            break;
        case DT_LNK:
        case DT_UNKNOWN:
            path.resize(base);
            path += name;
            kind = KindOf(path, e->d_type == DT_LNK);
            break;
        default:
            kind = EntryKind::Other;
        }
        each(name, kind);
    }
    ::closedir(d);
    return true;
}
