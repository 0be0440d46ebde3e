#include "platform/NameResolver.h"

#include "platform/AsciiCase.h"

#include <vector>

namespace fs = std::filesystem;

namespace NameResolver {

namespace {

bool IsSep(char c) { return c == '\\' || c == '/'; }

// Splits into components; false when the name is unsafe.
bool Split(std::string_view name, std::vector<std::string_view>& parts)
{
    parts.clear();
    if (!name.empty() && IsSep(name.front()))
        return false;  // a root
    size_t pos = 0;
    while (pos <= name.size()) {
        size_t end = pos;
        while (end < name.size() && !IsSep(name[end]))
            ++end;
        std::string_view c = name.substr(pos, end - pos);
        pos = end + 1;
        if (c.empty() || c == ".")
            continue;
        if (c.find(':') != std::string_view::npos || c.find('\0') != std::string_view::npos)
            return false;  // a drive letter or a stream name
        if (c.find_first_not_of('.') == std::string_view::npos)
            return false;  // "..", "..." and the like
        if (c.size() > 255)
            return false;  // longer than any file system allows a name
        parts.push_back(c);
    }
    return true;
}

// The path with links followed as far as it exists, the rest appended lexically.
fs::path Real(const fs::path& p)
{
    std::error_code ec;
    fs::path r = fs::weakly_canonical(fs::absolute(p, ec), ec);
    return ec ? fs::path() : r;
}

bool Below(const fs::path& root, const fs::path& p)
{
    auto ri = root.begin(), pi = p.begin();
    for (; ri != root.end(); ++ri, ++pi) {
        if (ri->empty() && std::next(ri) == root.end())
            break;  // trailing separator of the root
        if (pi == p.end() || *ri != *pi)
            return false;
    }
    return true;
}

}  // namespace

bool IsSafeName(std::string_view name)
{
    std::vector<std::string_view> parts;
    return Split(name, parts);
}

namespace {

// The entry and whether it is a link; a dangling link counts as missing.
fs::path Find(const fs::path& folder, std::string_view component, bool& link)
{
    std::error_code ec;
    fs::path exact = folder / std::string(component);
    fs::file_status st = fs::symlink_status(exact, ec);
    if (fs::is_symlink(st)) {
        if (fs::exists(fs::status(exact, ec))) {
            link = true;
            return exact;
        }
    } else if (fs::exists(st)) {
        link = false;
        return exact;
    }
    fs::path best;
    std::string bestName;
    for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::string n = it->path().filename().string();
        std::error_code sec;
        if (AsciiCase::Equal(n, component) && (best.empty() || n < bestName) && fs::exists(fs::status(it->path(), sec))) {
            best = it->path();
            bestName = std::move(n);
            link = it->is_symlink(sec);
        }
    }
    return best;
}

}  // namespace

fs::path FindEntry(const fs::path& folder, std::string_view component)
{
    bool link = false;
    return Find(folder, component, link);
}

bool IsInside(const fs::path& root, const fs::path& path)
{
    fs::path r = Real(root), p = Real(path);
    if (r.empty() || p.empty())
        return false;
    return Below(r, p);
}

Resolved Resolve(const fs::path& base, std::string_view name, const fs::path& root)
{
    Resolved out;
    std::vector<std::string_view> parts;
    if (!Split(name, parts))
        return out;
    fs::path cur = base;
    bool linked = false;
    size_t i = 0;
    for (; i < parts.size(); ++i) {
        bool link = false;
        fs::path next = Find(cur, parts[i], link);
        if (next.empty())
            break;
        linked = linked || link;
        cur = next;
    }
    bool found = i == parts.size();
    if (!found) {
        std::error_code ec;
        if (fs::is_symlink(fs::symlink_status(cur / std::string(parts[i]), ec)))
            return out;  // a dangling link: whatever is made there would land elsewhere
    }
    for (; i < parts.size(); ++i)
        cur /= std::string(parts[i]);
    // Without ".." and without links, a path below the base stays inside it; only a
    // link or a separate root needs the real paths compared.
    bool sameRoot = root.empty() || root == base;
    if ((linked || !sameRoot) && !IsInside(sameRoot ? base : root, cur))
        return out;
    out.status = found ? Status::Found : Status::Missing;
    out.path = cur;
    out.linked = linked;
    return out;
}

}  // namespace NameResolver
