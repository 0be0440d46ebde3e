#include "textures/TextureFallbacks.h"

#include "platform/AsciiCase.h"
#include "platform/IniFile.h"
#include "platform/NameResolver.h"

#include <charconv>

namespace fs = std::filesystem;

namespace {

constexpr const char* kNotRelative = "it is not a path relative to the folder";

// The absolute path with "." and ".." worked out by name, no trailing separator.
fs::path Lexical(const fs::path& p)
{
    std::error_code ec;
    fs::path a = fs::absolute(p, ec).lexically_normal();
    if (!a.has_filename() && a.has_parent_path() && a != a.root_path())
        a = a.parent_path();
    return a;
}

// `p` is `root` or lies below it, by name (links not followed).
bool LexicallyInside(const fs::path& root, const fs::path& p)
{
    auto q = p.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++q)
        if (q == p.end() || *r != *q)
            return false;
    return true;
}

struct Bound {
    fs::path folder;   // by name
    std::string what;  // in words, for the log
};

// The folder `value` leads to from `from`, its names matched without regard to case;
// empty, with `why`, when it is not followed. ".." goes up by name, as the simulator's
// file system takes it, so a linked aircraft folder's fallbacks stay beside it.
fs::path Follow(const fs::path& from, const std::string& value, const Bound& bound, std::string& why)
{
    if (value.front() == '\\' || value.front() == '/') {
        why = kNotRelative;
        return {};
    }
    const std::string outside = "it leads outside " + bound.what;
    fs::path cur = from;
    for (size_t pos = 0; pos <= value.size();) {
        size_t end = value.find_first_of("\\/", pos);
        if (end == std::string::npos)
            end = value.size();
        const std::string c = value.substr(pos, end - pos);
        pos = end + 1;
        if (c.empty() || c == ".")
            continue;
        if (c.find(':') != std::string::npos || c.find('\0') != std::string::npos) {
            why = kNotRelative;  // a drive letter or a stream
            return {};
        }
        if (c == "..") {
            cur = cur.parent_path();
            continue;
        }
        if (c.find_first_not_of('.') == std::string::npos || c.size() > 255) {
            why = "\"" + c + "\" is not a folder's name";
            return {};
        }
        // No folder outside the bound is even listed.
        if (!LexicallyInside(bound.folder, cur)) {
            why = outside;
            return {};
        }
        const fs::path entry = NameResolver::FindEntry(cur, c);
        if (entry.empty()) {
            why = "the folder \"" + (cur / c).string() + "\" does not exist";
            return {};
        }
        cur = entry;
    }
    if (!LexicallyInside(bound.folder, cur)) {
        why = outside;
        return {};
    }
    std::error_code ec;
    if (!fs::is_directory(cur, ec)) {
        why = "\"" + cur.string() + "\" is not a folder";
        return {};
    }
    // A link on the way may lead inside the simulator folder, or stay within the
    // aircraft's own folder (an aircraft linked in from elsewhere).
    if (!NameResolver::IsInside(bound.folder, cur) && !NameResolver::IsInside(from.parent_path(), cur)) {
        why = "it leads through a link to \"" + fs::weakly_canonical(cur, ec).string() + "\", outside " + bound.what;
        return {};
    }
    return cur;
}

// The numbers of the section's "fallback.N" keys above `last`: those past a gap.
std::vector<std::string> KeysPast(const IniFile& ini, int last)
{
    std::vector<std::string> past;
    for (const auto& [key, value] : ini.SectionValues("fltsim")) {
        if (key.size() <= 9 || !AsciiCase::Equal(std::string_view(key).substr(0, 9), "fallback."))
            continue;
        int n = 0;
        const char* begin = key.data() + 9;
        const auto [end, ec] = std::from_chars(begin, key.data() + key.size(), n);
        if (ec == std::errc() && end == key.data() + key.size() && n > last)
            past.push_back(key + "=" + value);
    }
    return past;
}

TextureFallbacks Read(const fs::path& folder, const fs::path& simulatorFolder, bool noteCircles);

// A fallback folder whose own texture.cfg falls back to `from` again: a circle, which
// is never walked, as no fallback folder's own list is.
void NoteCircle(const fs::path& from, const fs::path& to, const fs::path& simulatorFolder,
                std::vector<std::string>& notes)
{
    std::error_code ec;
    for (const fs::path& back : Read(to, simulatorFolder, false).folders)
        if (fs::equivalent(back, from, ec)) {
            notes.push_back("texture.cfg of \"" + to.string() + "\" falls back to \"" + from.string() +
                            "\" in a circle; it is not followed (a fallback folder's own texture.cfg is not read)");
            return;
        }
}

TextureFallbacks Read(const fs::path& folder, const fs::path& simulatorFolder, bool noteCircles)
{
    TextureFallbacks out;
    if (folder.empty())
        return out;
    const fs::path from = Lexical(folder);
    const Bound bound = simulatorFolder.empty()
                            ? Bound{from.parent_path(), "the aircraft's folder \"" + from.parent_path().string() + "\""}
                            : Bound{Lexical(simulatorFolder),
                                    "the simulator folder \"" + Lexical(simulatorFolder).string() + "\""};
    const fs::path cfg = NameResolver::FindEntry(from, "texture.cfg");
    std::error_code ec;
    if (cfg.empty() || !fs::is_regular_file(cfg, ec))
        return out;
    const std::string where = "texture.cfg \"" + cfg.string() + "\": ";
    if (!NameResolver::IsInside(bound.folder, cfg) && !NameResolver::IsInside(from, cfg)) {
        out.notFollowed.push_back(where + "a link outside " + bound.what + "; not read");
        return out;
    }
    IniFile ini;
    if (const Result r = ini.Load(cfg); !r) {
        out.unreadable = true;
        out.notFollowed.push_back(where + "cannot be read: " + r.error);
        return out;
    }
    int n = 1;
    for (;; ++n) {
        const std::string key = "fallback." + std::to_string(n);
        const std::string value = ini.ReadString("fltsim", key);
        if (value.empty())
            break;
        const std::string line = where + key + "=" + value + " is not followed: ";
        std::string why;
        const fs::path to = Follow(from, value, bound, why);
        if (to.empty()) {
            out.notFollowed.push_back(line + why);
            continue;
        }
        if (fs::equivalent(to, from, ec)) {
            out.notFollowed.push_back(line + "it leads back to the folder itself");
            continue;
        }
        bool again = false;
        for (const fs::path& earlier : out.folders)
            again = again || fs::equivalent(to, earlier, ec);
        if (again) {
            out.notFollowed.push_back(line + "it leads to a folder listed before it");
            continue;
        }
        if (noteCircles)
            NoteCircle(from, to, simulatorFolder, out.notFollowed);
        out.folders.push_back(to);
    }
    for (const std::string& past : KeysPast(ini, n))
        out.notFollowed.push_back(where + past + " is not read: fallback." + std::to_string(n) + " is missing");
    return out;
}

}  // namespace

TextureFallbacks ReadTextureFallbacks(const fs::path& folder, const fs::path& simulatorFolder)
{
    return Read(folder, simulatorFolder, true);
}
