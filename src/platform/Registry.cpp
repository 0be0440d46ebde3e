/*
 * Reads Wine's text registry files into two maps of keys, one per hive file, and answers lookups
 * of keys, subkeys and typed values over them. Parse turns each file into Keys holding Values
 * whose data are raw bytes: strings as NUL-terminated UTF-16LE and dwords as little-endian. Keys
 * are indexed by their lowercased, trimmed path, and each key keeps its original spelling in its
 * name. Candidates and SubkeyNames serve every lookup; on the local-machine hive they also look
 * under the Wow6432Node view of Software. OpenPrefix loads system.reg and user.reg and keeps the
 * prefix so that ToLinuxPath can map drive-letter paths onto its dosdevices and drive_c folders.
 */
#include "platform/Registry.h"

#include "platform/AsciiCase.h"
#include "platform/AtomicFile.h"
#include "platform/NameResolver.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <cstdlib>

namespace {

// A prefix with many programs installed holds some tens of thousands of keys; far more
// means the file is not one Wine wrote, and parsing it would only cost memory.
constexpr size_t kMaxRegistryKeys = 250000;

// Parse ignores any text that does not begin with this line, after an optional UTF-8 byte order
// mark.
constexpr std::string_view kSignature = "WINE REGISTRY Version 2";

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A code point above the BMP becomes a surrogate pair: U+1F600 minus 0x10000 is 0xF600, giving
// 0xD83D then 0xDE00.
void AppendUtf16(std::u16string& out, uint32_t cp)
{
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
        out += static_cast<char16_t>(cp);
    }
}

// One code point of UTF-8 text at `pos`; a byte that starts no valid sequence gives
// U+FFFD and moves on by one.
uint32_t NextUtf8(std::string_view s, size_t& pos)
{
    unsigned char c = static_cast<unsigned char>(s[pos]);
    if (c < 0x80) {
        ++pos;
        return c;
    }
    // The lead byte gives the sequence length; a stray continuation byte (10xxxxxx) or an invalid
    // lead gives 0.
    int len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0 || pos + len > s.size()) {
        ++pos;
        return 0xFFFD;
    }
    // 0x7F >> len keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three and 0x07
    // for four.
    uint32_t cp = c & (0x7F >> len);
    for (int i = 1; i < len; ++i) {
        unsigned char d = static_cast<unsigned char>(s[pos + i]);
        // Only one byte is consumed, so the following byte is decoded afresh as a possible start.
        if ((d & 0xC0) != 0x80) {
            ++pos;
            return 0xFFFD;
        }
        cp = (cp << 6) | (d & 0x3F);
    }
    // The minimums reject overlong forms: C0 80 decodes to 0, below 0x80, and gives U+FFFD.
    // Surrogate code points and anything above U+10FFFF are rejected too.
    static const uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) {
        ++pos;
        return 0xFFFD;
    }
    pos += len;
    return cp;
}

// Reads escaped text from `pos` up to the unescaped `terminator`, which it steps over.
// Escapes: \\ \" \[ \] and any other character as itself, \a \b \e \f \n \r \t \v,
// \x followed by up to four hex digits, \ followed by up to three octal digits.
// False when the text ends before the terminator.
bool ParseEscaped(std::string_view s, size_t& pos, char terminator, std::u16string& out)
{
    while (pos < s.size()) {
        char c = s[pos];
        // The terminator test comes before the backslash test, so an escaped terminator is kept as
        // text and does not end the field.
        if (c == terminator) {
            ++pos;
            return true;
        }
        if (c != '\\') {
            AppendUtf16(out, NextUtf8(s, pos));
            continue;
        }
        ++pos;
        if (pos >= s.size())
            return false;
        char e = s[pos++];
        switch (e) {
        case 'a': out += u'\a'; break;
        case 'b': out += u'\b'; break;
        case 'e': out += char16_t{0x1B}; break;
        case 'f': out += u'\f'; break;
        case 'n': out += u'\n'; break;
        case 'r': out += u'\r'; break;
        case 't': out += u'\t'; break;
        case 'v': out += u'\v'; break;
        case 'x': {
            uint32_t v = 0;
            int n = 0;
            // Reads at most four digits, so "\x41" gives 'A'; with no digits the escape gives a
            // plain 'x'.
            while (n < 4 && pos < s.size() && HexDigit(s[pos]) >= 0) {
                v = v * 16 + static_cast<uint32_t>(HexDigit(s[pos++]));
                ++n;
            }
            out += n ? static_cast<char16_t>(v) : u'x';
            break;
        }
        default:
            if (e >= '0' && e <= '7') {
                uint32_t v = static_cast<uint32_t>(e - '0');
                // Up to three octal digits: "\101" gives 65, 'A'. The largest, "\777", is 511,
                // which still fits one UTF-16 unit.
                for (int n = 1; n < 3 && pos < s.size() && s[pos] >= '0' && s[pos] <= '7'; ++n)
                    v = v * 8 + static_cast<uint32_t>(s[pos++] - '0');
                out += static_cast<char16_t>(v);
            } else {
                // An escaped non-ASCII letter is still one code point.
                --pos;
                AppendUtf16(out, NextUtf8(s, pos));
            }
        }
    }
    return false;
}

// Packs the units little-endian and reuses RegistryUtf16ToUtf8, so the result stops at the first
// U+0000 and unpaired surrogates become U+FFFD.
std::string ToUtf8(const std::u16string& s)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(s.size() * 2);
    for (char16_t u : s) {
        bytes.push_back(static_cast<uint8_t>(u & 0xFF));
        bytes.push_back(static_cast<uint8_t>(u >> 8));
    }
    return RegistryUtf16ToUtf8(bytes.data(), bytes.size());
}

// Appends the two-byte terminator that string values carry: "ab" becomes 61 00 62 00 00 00.
std::vector<uint8_t> Utf16Data(const std::u16string& s)
{
    std::vector<uint8_t> out;
    out.reserve(s.size() * 2 + 2);
    for (char16_t u : s) {
        out.push_back(static_cast<uint8_t>(u & 0xFF));
        out.push_back(static_cast<uint8_t>(u >> 8));
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}

// A key path as the maps hold it: components joined by single backslashes, with no
// empty ones (a doubled, leading or trailing separator names no key of its own).
std::string TrimKeyPath(std::string_view key)
{
    std::string out;
    size_t p = 0;
    while (p < key.size()) {
        size_t q = key.find('\\', p);
        if (q == std::string_view::npos)
            q = key.size();
        if (q > p) {
            if (!out.empty())
                out += '\\';
            out.append(key.substr(p, q - p));
        }
        p = q + 1;
    }
    return out;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && AsciiCase::Equal(s.substr(0, prefix.size()), prefix);
}

// The comma-separated bytes of a hex value; false for anything else.
bool ParseHexBytes(std::string_view s, std::vector<uint8_t>& out)
{
    // Bytes are appended to out; empty or all-blank text is a valid value of no bytes.
    size_t pos = 0;
    auto skipSpace = [&] {
        while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t'))
            ++pos;
    };
    skipSpace();
    if (pos == s.size())
        return true;
    for (;;) {
        skipSpace();
        int hi = pos < s.size() ? HexDigit(s[pos]) : -1;
        if (hi < 0)
            return false;
        ++pos;
        // A lone digit is one byte ("a" gives 0x0A). A third digit, as in "123", fails at the
        // comma check after 0x12.
        int lo = pos < s.size() ? HexDigit(s[pos]) : -1;
        uint8_t b = static_cast<uint8_t>(hi);
        if (lo >= 0) {
            b = static_cast<uint8_t>(hi * 16 + lo);
            ++pos;
        }
        out.push_back(b);
        skipSpace();
        if (pos == s.size())
            return true;
        if (s[pos] != ',')
            return false;
        ++pos;
        skipSpace();
        if (pos == s.size())
            return true;  // a trailing comma before the end
    }
}

// The data part of a value line (after '='), with its continuation lines joined.
bool ParseData(std::string_view d, Registry::Value& v)
{
    if (!d.empty() && d.front() == '"') {
        size_t pos = 1;
        std::u16string s;
        if (!ParseEscaped(d, pos, '"', s))
            return false;
        v.type = Registry::Sz;
        v.data = Utf16Data(s);
        return true;
    }
    // str(N):"..." carries an explicit type of one to eight hex digits; close <= 4 means the
    // parentheses are empty.
    if (StartsWithNoCase(d, "str(")) {
        size_t close = d.find("):\"");
        if (close == std::string_view::npos || close <= 4 || close - 4 > 8)
            return false;
        uint32_t type = 0;
        for (size_t i = 4; i < close; ++i) {
            int h = HexDigit(d[i]);
            if (h < 0)
                return false;
            type = type * 16 + static_cast<uint32_t>(h);
        }
        size_t pos = close + 3;
        std::u16string s;
        if (!ParseEscaped(d, pos, '"', s))
            return false;
        v.type = type;
        v.data = Utf16Data(s);
        return true;
    }
    if (StartsWithNoCase(d, "dword:")) {
        std::string_view h = d.substr(6);
        while (!h.empty() && (h.back() == ' ' || h.back() == '\t'))
            h.remove_suffix(1);
        // At most eight hex digits, stored little-endian: dword:0000002a gives 2A 00 00 00. Only
        // trailing blanks are trimmed.
        if (h.empty() || h.size() > 8)
            return false;
        uint32_t x = 0;
        for (char c : h) {
            int n = HexDigit(c);
            if (n < 0)
                return false;
            x = x * 16 + static_cast<uint32_t>(n);
        }
        v.type = Registry::Dword;
        v.data = {static_cast<uint8_t>(x), static_cast<uint8_t>(x >> 8), static_cast<uint8_t>(x >> 16),
                  static_cast<uint8_t>(x >> 24)};
        return true;
    }
    if (StartsWithNoCase(d, "hex")) {
        size_t colon = d.find(':');
        if (colon == std::string_view::npos)
            return false;
        uint32_t type = Registry::Binary;
        // A plain hex: is Binary. hex(7): has colon 6; colon - 5 counts the type digits between
        // the parentheses, here one.
        if (colon > 3) {
            if (d[3] != '(' || d[colon - 1] != ')' || colon - 5 == 0 || colon - 5 > 8)
                return false;
            type = 0;
            for (size_t i = 4; i + 1 < colon; ++i) {
                int h = HexDigit(d[i]);
                if (h < 0)
                    return false;
                type = type * 16 + static_cast<uint32_t>(h);
            }
        }
        v.type = type;
        return ParseHexBytes(d.substr(colon + 1), v.data);
    }
    return false;
}

}  // namespace

std::string RegistryUtf16ToUtf8(const uint8_t* data, size_t size)
{
    std::string out;
    // Units are read little-endian; an odd trailing byte is dropped and the first U+0000 ends the
    // text.
    size_t n = size / 2;
    for (size_t i = 0; i < n; ++i) {
        uint32_t u = static_cast<uint32_t>(data[2 * i]) | (static_cast<uint32_t>(data[2 * i + 1]) << 8);
        if (u == 0)
            break;
        // A high surrogate followed by a low one combines into one code point; any other surrogate
        // becomes U+FFFD.
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < n) {
            uint32_t w = static_cast<uint32_t>(data[2 * i + 2]) | (static_cast<uint32_t>(data[2 * i + 3]) << 8);
            if (w >= 0xDC00 && w < 0xE000) {
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (w - 0xDC00));
                ++i;
                continue;
            }
        }
        AppendUtf8(out, (u >= 0xD800 && u < 0xE000) ? 0xFFFD : u);
    }
    return out;
}

std::filesystem::path Registry::DefaultPrefix()
{
    // WINEPREFIX wins when set and non-empty, then HOME/.wine; otherwise an empty path.
    if (const char* p = std::getenv("WINEPREFIX"); p && *p)
        return p;
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".wine";
    return {};
}

void Registry::Parse(std::string_view text, KeyMap& into)
{
    if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB &&
        static_cast<unsigned char>(text[2]) == 0xBF)
        text.remove_prefix(3);
    if (text.substr(0, kSignature.size()) != kSignature)
        return;

    Key* current = nullptr;
    // The signature line is skipped whole, including anything after the signature on that line.
    size_t pos = text.find('\n');
    pos = pos == std::string_view::npos ? text.size() : pos + 1;
    std::string joined;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;

        // current is reset before parsing, so values under a header that fails to parse are
        // dropped rather than filed under the previous key. Text after the closing bracket is
        // ignored. A header seen twice reopens the same Key.
        if (line.front() == '[') {
            current = nullptr;
            size_t p = 1;
            std::u16string name;
            if (!ParseEscaped(line, p, ']', name))
                continue;
            std::string path = TrimKeyPath(ToUtf8(name));
            if (path.empty())
                continue;
            std::string lower = AsciiCase::ToLower(path);
            auto it = into.find(lower);
            if (it == into.end()) {
                // Past the limit the whole hive is cleared and parsing stops, so the file yields
                // no keys at all rather than a partial set.
                if (into.size() >= kMaxRegistryKeys) {
                    into.clear();
                    return;
                }
                it = into.emplace(std::move(lower), Key{std::move(path), {}}).first;
            }
            current = &it->second;
            continue;
        }

        // Value lines start with a quoted name or @, the default value, whose name stays empty.
        if (line.front() != '"' && line.front() != '@')
            continue;

        // A hex value may go on over lines that end in a backslash.
        auto continues = [](std::string_view l) {
            while (!l.empty() && (l.back() == ' ' || l.back() == '\t'))
                l.remove_suffix(1);
            return !l.empty() && l.back() == '\\';
        };
        std::string_view full = line;
        // joined is reused across lines. Each continuation drops trailing blanks and the backslash
        // before appending the next line. This happens even when current is null, so continuation
        // lines are never read as entries of their own.
        if (continues(line)) {
            joined.assign(line);
            while (continues(joined) && pos < text.size()) {
                while (joined.back() != '\\')
                    joined.pop_back();
                joined.pop_back();
                size_t e = text.find('\n', pos);
                if (e == std::string_view::npos)
                    e = text.size();
                std::string_view next = text.substr(pos, e - pos);
                pos = e + 1;
                if (!next.empty() && next.back() == '\r')
                    next.remove_suffix(1);
                joined.append(next);
            }
            full = joined;
        }
        if (!current)
            continue;

        Value v;
        size_t p = 0;
        if (full.front() == '@') {
            p = 1;
        } else {
            p = 1;
            std::u16string name;
            if (!ParseEscaped(full, p, '"', name))
                continue;
            v.name = ToUtf8(name);
        }
        if (p >= full.size() || full[p] != '=')
            continue;
        std::string_view data = full.substr(p + 1);
        // The minus marks a deleted value, which is not stored.
        if (data == "-")
            continue;
        if (!ParseData(data, v))
            continue;
        // Names compare without ASCII case, and a later line with the same name replaces the
        // earlier value.
        auto same = std::find_if(current->values.begin(), current->values.end(),
                                 [&](const Value& o) { return AsciiCase::Equal(o.name, v.name); });
        if (same != current->values.end())
            *same = std::move(v);
        else
            current->values.push_back(std::move(v));
    }
}

Registry Registry::FromText(std::string_view systemText, std::string_view userText)
{
    Registry r;
    // The system file fills keys_[0] and the user file keys_[1].
    Parse(systemText, r.keys_[0]);
    Parse(userText, r.keys_[1]);
    return r;
}

Registry Registry::OpenPrefix(const std::filesystem::path& prefix, Result* hives)
{
    Registry r;
    r.prefix_ = prefix;
    std::string why;
    const char* names[2] = {"system.reg", "user.reg"};
    // A file that cannot be read, or holds no keys, leaves its hive empty while the other still
    // loads; every reason is joined with "; " into hives when it is given.
    for (int i = 0; i < 2; ++i) {
        std::vector<uint8_t> bytes;
        Result read = ReadWholeFile(prefix / names[i], bytes, kMaxRegistryFileSize);
        if (!read) {
            if (!why.empty())
                why += "; ";
            why += read.error;
            continue;
        }
        Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), r.keys_[i]);
        if (r.keys_[i].empty()) {
            if (!why.empty())
                why += "; ";
            why += (prefix / names[i]).string() + " holds no registry keys";
        }
    }
    if (hives)
        *hives = why.empty() ? Result::Success() : Result::Failure(why);
    return r;
}

// The native key comes first and its Wow6432Node twin second, so ReadValue prefers the native
// view.
std::vector<const Registry::Key*> Registry::Candidates(Hive hive, std::string_view key) const
{
    std::vector<const Key*> out;
    const KeyMap& map = Map(hive);
    std::string lower = AsciiCase::ToLower(TrimKeyPath(key));
    if (auto it = map.find(lower); it != map.end())
        out.push_back(&it->second);
    std::string wow = Wow6432Path(hive, lower);
    if (!wow.empty())
        if (auto it = map.find(wow); it != map.end())
            out.push_back(&it->second);
    return out;
}

std::string Registry::Wow6432Path(Hive hive, const std::string& lower)
{
    constexpr std::string_view kSoftware = "software";
    // Only the local-machine hive, and only a path that is exactly "software" or begins with
    // "software\"; "softwarex" gives nothing. For "software\foo" the result is
    // "software\wow6432node\foo".
    if (hive != Hive::LocalMachine || !lower.starts_with(kSoftware))
        return {};
    if (lower.size() > kSoftware.size() && lower[kSoftware.size()] != '\\')
        return {};
    std::string_view rest = std::string_view(lower).substr(kSoftware.size());
    // 12 is the length of "\wow6432node"; a path already in that view has no second view.
    if (rest.starts_with("\\wow6432node") && (rest.size() == 12 || rest[12] == '\\'))
        return {};
    return "software\\wow6432node" + std::string(rest);
}

bool Registry::KeyExists(Hive hive, std::string_view key) const
{
    // Wine writes no header for a key that holds only subkeys, so such a key exists only through
    // its subkeys.
    if (!Candidates(hive, key).empty())
        return true;
    // A key Wine wrote no header for, because it holds only subkeys.
    return !SubkeyNames(hive, key).empty();
}

std::vector<std::string> Registry::SubkeyNames(Hive hive, std::string_view key) const
{
    const KeyMap& map = Map(hive);
    std::string lower = AsciiCase::ToLower(TrimKeyPath(key));
    std::vector<std::string> views = {lower};
    if (std::string wow = Wow6432Path(hive, lower); !wow.empty())
        views.push_back(wow);

    std::vector<std::string> out;
    for (size_t v = 0; v < views.size(); ++v) {
        std::string prefix = views[v].empty() ? std::string() : views[v] + "\\";
        std::vector<std::string> names;
        // This relies on the map's ordered keys: every key under the prefix lies in one contiguous
        // run from lower_bound. An empty key gives an empty prefix, so every key's first component
        // is listed.
        for (auto it = map.lower_bound(prefix); it != map.end() && it->first.starts_with(prefix); ++it) {
            size_t start = prefix.size();
            size_t stop = it->first.find('\\', start);
            size_t len = (stop == std::string::npos ? it->first.size() : stop) - start;
            // The original spelling of the component, from the key's own name.
            std::string_view original = std::string_view(it->second.name).substr(start, len);
            if (names.empty() || !AsciiCase::Equal(names.back(), original))
                names.emplace_back(original);
        }
        std::sort(names.begin(), names.end(),
                  [](const std::string& a, const std::string& b) { return AsciiCase::Compare(a, b) < 0; });
        names.erase(std::unique(names.begin(), names.end(),
                                [](const std::string& a, const std::string& b) { return AsciiCase::Equal(a, b); }),
                    names.end());
        for (std::string& n : names) {
            // Names from the Wow6432Node view are added only when the native view has not already
            // listed them, compared without case.
            if (v > 0 && std::any_of(out.begin(), out.end(), [&](const std::string& o) { return AsciiCase::Equal(o, n); }))
                continue;
            out.push_back(std::move(n));
        }
    }
    return out;
}

std::optional<Registry::Value> Registry::ReadValue(Hive hive, std::string_view key, std::string_view name) const
{
    // The first match wins, searching the native key before its Wow6432Node twin.
    for (const Key* k : Candidates(hive, key))
        for (const Value& v : k->values)
            if (AsciiCase::Equal(v.name, name))
                return v;
    return std::nullopt;
}

std::optional<std::string> Registry::ReadString(Hive hive, std::string_view key, std::string_view name) const
{
    std::optional<Value> v = ReadValue(hive, key, name);
    if (!v || (v->type != Sz && v->type != ExpandSz && v->type != MultiSz))
        return std::nullopt;
    // The text ends at the first U+0000, so a multi-string yields only its first string.
    return RegistryUtf16ToUtf8(v->data.data(), v->data.size());
}

std::optional<uint32_t> Registry::ReadDword(Hive hive, std::string_view key, std::string_view name) const
{
    std::optional<Value> v = ReadValue(hive, key, name);
    // A dword must be exactly four bytes, read little-endian.
    if (!v || v->type != Dword || v->data.size() != 4)
        return std::nullopt;
    return static_cast<uint32_t>(v->data[0]) | (static_cast<uint32_t>(v->data[1]) << 8) |
           (static_cast<uint32_t>(v->data[2]) << 16) | (static_cast<uint32_t>(v->data[3]) << 24);
}

std::optional<std::filesystem::path> Registry::ToLinuxPath(std::string_view windowsPath) const
{
    // A bare "C:" passes with an empty rest and maps to the drive's root.
    if (windowsPath.size() < 2 || windowsPath[1] != ':' || prefix_.empty())
        return std::nullopt;
    char letter = AsciiCase::Lower(windowsPath[0]);
    if (letter < 'a' || letter > 'z')
        return std::nullopt;
    std::string_view rest = windowsPath.substr(2);
    if (!rest.empty() && rest.front() != '\\' && rest.front() != '/')
        return std::nullopt;  // "C:folder" is relative to a current folder we do not have

    std::error_code ec;
    // Each drive is looked up as a link under dosdevices; only C falls back to drive_c. canonical
    // resolves the link when it can, and keeps the unresolved base on error.
    std::filesystem::path base = prefix_ / "dosdevices" / (std::string(1, letter) + ":");
    if (!std::filesystem::is_directory(base, ec)) {
        base = prefix_ / "drive_c";
        if (letter != 'c' || !std::filesystem::is_directory(base, ec))
            return std::nullopt;
    }
    std::filesystem::path canonical = std::filesystem::canonical(base, ec);
    if (!ec)
        base = canonical;

    std::vector<std::string> parts;
    size_t p = 0;
    while (p <= rest.size()) {
        size_t q = rest.find_first_of("\\/", p);
        if (q == std::string_view::npos)
            q = rest.size();
        std::string_view c = rest.substr(p, q - p);
        // ".." pops a component but never climbs above the drive root; "." and empty components
        // are skipped.
        if (c == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!c.empty() && c != ".") {
            parts.emplace_back(c);
        }
        p = q + 1;
    }
    std::filesystem::path out = base;
    bool exists = true;
    for (const std::string& c : parts) {
        // Each component is matched against an existing entry through NameResolver::FindEntry.
        // After the first one not found, the rest are appended as given, so the returned path may
        // not exist.
        std::filesystem::path entry = exists ? NameResolver::FindEntry(out, c) : std::filesystem::path();
        if (entry.empty()) {
            exists = false;
            out /= c;
        } else {
            out = entry;
        }
    }
    return out;
}
