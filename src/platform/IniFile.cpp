#include "platform/IniFile.h"

#include "platform/AsciiCase.h"
#include "platform/ProfileText.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

using ProfileText::IsBlank;
using ProfileText::Trim;

// The text with CR and LF replaced by blanks: it can never add lines to the file.
std::string OneLine(std::string_view s)
{
    std::string out(s);
    std::replace(out.begin(), out.end(), '\r', ' ');
    std::replace(out.begin(), out.end(), '\n', ' ');
    return out;
}


// ---- UTF-16 files ----

// UTF-16 units to UTF-8; a surrogate without its partner becomes its own three bytes,
// which Utf8ToUtf16 turns back into the same unit.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian)
{
    const size_t units = bytes.size() / 2;
    auto unit = [&](size_t i) {
        const auto a = static_cast<unsigned char>(bytes[2 * i]), b = static_cast<unsigned char>(bytes[2 * i + 1]);
        return bigEndian ? uint32_t(a) << 8 | b : uint32_t(b) << 8 | a;
    };
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < units; ++i) {
        const uint32_t u = unit(i);
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units) {
            const uint32_t low = unit(i + 1);
            if (low >= 0xDC00 && low < 0xE000) {
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        AppendUtf8(out, u);
    }
    return out;
}

// UTF-8 (as Utf16ToUtf8 writes it, or as typed) to UTF-16 units; a byte that begins no
// sequence is taken as the Latin-1 letter of that value.
std::string Utf8ToUtf16(std::string_view s, bool bigEndian)
{
    std::string out;
    out.reserve(s.size() * 2);
    auto put = [&](uint32_t u) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    };
    auto cont = [&](size_t i) { return i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80; };
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        bool whole = n > 0;
        for (size_t k = 1; whole && k < n; ++k)
            whole = cont(i + k);
        uint32_t cp = c;
        if (whole && n > 1) {
            cp = c & (0x7F >> n);
            for (size_t k = 1; k < n; ++k)
                cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        }
        if (!whole || (n == 4 && cp > 0x10FFFF)) {
            put(c);
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            put(0xD800 + ((cp - 0x10000) >> 10));
            put(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            put(cp);
        }
        i += n;
    }
    return out;
}

// Where a value's text lies in its line: [begin, end) holds the value as written (quotes
// included, without the blanks around it); a comment, if any, follows after end.
struct ValueSpan {
    size_t begin = 0, end = 0;
};

// A value ends where a comment begins: a ';' or "//" outside quotes that begins the
// value or follows white space. Quotes protect only when they close: a double quote
// anywhere, or a single quote that opens the value, up to its partner; a quote left
// open protects nothing (an apostrophe in a word, a 12" in a description).
ValueSpan FindValue(std::string_view text, size_t from)
{
    while (from < text.size() && IsBlank(text[from]))
        ++from;
    // Most values hold none of the characters that begin a comment or a quote.
    size_t plain = from;
    while (plain < text.size() && text[plain] != ';' && text[plain] != '/' && text[plain] != '"' && text[plain] != '\'')
        ++plain;
    if (plain == text.size()) {
        size_t end = text.size();
        while (end > from && IsBlank(text[end - 1]))
            --end;
        return {from, end};
    }
    auto commentAt = [&](bool quotes) -> size_t {
        char open = 0;
        for (size_t i = from; i < text.size(); ++i) {
            const char c = text[i];
            if (open) {
                if (c == open)
                    open = 0;
                continue;
            }
            if (quotes && (c == '"' || (c == '\'' && i == from))) {
                open = c;
                continue;
            }
            const bool starts = c == ';' || (c == '/' && i + 1 < text.size() && text[i + 1] == '/');
            if (starts && (i == from || IsBlank(text[i - 1])))
                return i;
        }
        return open ? std::string_view::npos : text.size();
    };
    size_t end = commentAt(true);
    if (end == std::string_view::npos)
        end = commentAt(false);
    while (end > from && IsBlank(text[end - 1]))
        --end;
    return {from, end};
}

// The value a key line gives: its text without one pair of enclosing quotes.
std::string_view Unquoted(std::string_view value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

// How a value goes into a line so that it reads back as typed: as it is, or in double
// quotes when a ';' or "//" in it would otherwise begin a comment, or in single quotes
// when a double quote of its own would close the double ones (12" wheels ; fast). A
// value that reads back whole in none of these is written as it is (ReadBack says how
// it then reads).
std::string Written(std::string_view value)
{
    const std::string_view plain = Unquoted(Trim(value));
    const ValueSpan span = FindValue(value, 0);
    if (Unquoted(value.substr(span.begin, span.end - span.begin)) == plain)
        return std::string(value);
    for (const char quote : {'"', '\''}) {
        std::string quoted = quote + std::string(Trim(value)) + quote;
        const ValueSpan q = FindValue(quoted, 0);
        if (Unquoted(std::string_view(quoted).substr(q.begin, q.end - q.begin)) == plain)
            return quoted;
    }
    return std::string(value);
}

// A hash of a name under which names equal without regard to ASCII case hash alike:
// every byte has its 0x20 bit set (which folds the letters, and some other pairs that
// then only share a hash), eight bytes at a time.
uint64_t FoldedHash(std::string_view s, uint64_t seed = 0xCBF29CE484222325ull)
{
    constexpr uint64_t kFold = 0x2020202020202020ull, kMul = 0x9E3779B97F4A7C15ull;
    uint64_t h = seed ^ s.size();
    size_t i = 0;
    for (uint64_t w; i + 8 <= s.size(); i += 8) {
        std::memcpy(&w, s.data() + i, 8);
        h = (h ^ (w | kFold)) * kMul;
        h ^= h >> 29;
    }
    if (i < s.size()) {
        uint64_t w = 0;
        std::memcpy(&w, s.data() + i, s.size() - i);
        h = (h ^ (w | (kFold >> (8 * (8 - (s.size() - i)))))) * kMul;
        h ^= h >> 29;
    }
    return h ^ (h >> 32);
}

uint64_t KeyHash(uint32_t section, std::string_view key)
{
    return FoldedHash(key, 0xCBF29CE484222325ull ^ (uint64_t{section} * 0x9E3779B97F4A7C15ull));
}

// A power of two at least twice `entries` (at least 8): the tables stay at most half full.
size_t TableSize(size_t entries)
{
    size_t n = 8;
    while (n < 2 * entries)
        n *= 2;
    return n;
}

const char* EolText(uint8_t eol)
{
    static const char* const kText[] = {"", "\n", "\r\n", "\r"};
    return kText[eol];
}

constexpr std::string_view kBom = "\xEF\xBB\xBF";

}  // namespace

bool IniFile::EqualNoCase(std::string_view a, std::string_view b) { return AsciiCase::Equal(a, b); }

std::string IniFile::ReadBack(std::string_view value)
{
    const std::string text = "k=" + Written(OneLine(value));
    Line line;
    line.size = text.size();
    Classify(text, false, line);
    return text.substr(line.valueAt, line.valueSize);
}

IniFile IniFile::FromBytes(std::string bytes)
{
    IniFile f;
    f.ParseFile(bytes);
    return f;
}

Result IniFile::Load(const std::filesystem::path& path)
{
    std::vector<uint8_t> raw;
    if (Result r = ReadWholeFile(path, raw); !r) {
        encoding_ = Encoding::Bytes;
        oddByte_.clear();
        Parse(std::string());
        return r;
    }
    ParseFile(std::string_view(reinterpret_cast<const char*>(raw.data()), raw.size()));
    return Result::Success();
}

WriteResult IniFile::Save(const std::filesystem::path& path) const { return WriteFileAtomically(path, Bytes()); }

WriteResult IniFile::Save(const std::filesystem::path& path, const std::filesystem::path& linkBound) const
{
    std::filesystem::path target;
    if (Result r = LinkedWriteTarget(path, linkBound, target); !r)
        return r;
    return WriteFileAtomically(target, Bytes());
}

std::string IniFile::Bytes() const
{
    return BytesOf(Text());
}

std::string IniFile::BytesOf(std::string_view text) const
{
    if (encoding_ == Encoding::Bytes)
        return std::string(text);
    return Utf8ToUtf16(text, encoding_ == Encoding::Utf16Be) + oddByte_;
}

std::string IniFile::Text() const
{
    if (!changed_)
        return text_;
    std::string out;
    size_t n = 0;
    for (const auto& l : lines_)
        n += l.size + 2;
    out.reserve(n);
    for (const auto& l : lines_) {
        out += TextOf(l);
        out += EolText(uint8_t(l.eol));
    }
    return out;
}

void IniFile::ParseFile(std::string_view bytes)
{
    encoding_ = Encoding::Bytes;
    oddByte_.clear();
    const bool le = bytes.substr(0, 2) == "\xFF\xFE", be = bytes.substr(0, 2) == "\xFE\xFF";
    if (!le && !be) {
        Parse(std::string(bytes));
        return;
    }
    encoding_ = le ? Encoding::Utf16Le : Encoding::Utf16Be;
    if (bytes.size() % 2)
        oddByte_ = std::string(bytes.substr(bytes.size() - 1));
    // The byte order mark becomes the UTF-8 one, which the first line steps over.
    Parse(Utf16ToUtf8(bytes.substr(0, bytes.size() - oddByte_.size()), be));
}

void IniFile::Parse(std::string text)
{
    text_ = std::move(text);
    changed_ = false;
    owned_.clear();
    lines_.clear();
    eol_.clear();
    // One line per LF, per CR not followed by LF, and one for a last line without either.
    // The next CR and the next LF are each looked for once: the text is passed over once.
    const char* const base = text_.data();
    const size_t n = text_.size();
    auto next = [&](char c, size_t from) {
        const void* p = from < n ? std::memchr(base + from, c, n - from) : nullptr;
        return p ? static_cast<size_t>(static_cast<const char*>(p) - base) : n;
    };
    lines_.reserve(n / 24 + 4);
    size_t pos = 0, cr = next('\r', 0), lf = next('\n', 0);
    while (pos < n) {
        if (cr < pos)
            cr = next('\r', pos);
        if (lf < pos)
            lf = next('\n', pos);
        Line& line = lines_.emplace_back();
        line.at = pos;
        const size_t end = std::min(cr, lf);
        line.size = end - pos;
        if (end == n) {
            pos = n;
        } else if (end == cr && cr + 1 == lf && lf < n) {
            line.eol = Eol::CrLf;
            pos = end + 2;
        } else {
            line.eol = end == cr ? Eol::Cr : Eol::Lf;
            pos = end + 1;
        }
        if (eol_.empty() && line.eol != Eol::None)
            eol_ = EolText(uint8_t(line.eol));
        Classify(TextOf(line), lines_.size() == 1, line);
    }
    if (eol_.empty() || eol_ == "\r")
        eol_ = "\r\n";
    Index();
}

void IniFile::Classify(std::string_view text, bool first, Line& line)
{
    line.kind = Kind::Other;
    line.nameAt = line.nameSize = line.valueAt = line.valueSize = 0;
    if (text.size() > std::numeric_limits<uint32_t>::max())
        return;  // no name or value is that long: the line is kept as it is
    std::string_view t = text;
    if (first && t.substr(0, 3) == "\xEF\xBB\xBF")
        t.remove_prefix(3);
    t = Trim(t);
    if (t.empty() || t.front() == ';' || t.substr(0, 2) == "//")
        return;
    auto place = [&](std::string_view part, uint32_t& at, uint32_t& size) {
        at = static_cast<uint32_t>(part.data() - text.data());
        size = static_cast<uint32_t>(part.size());
    };
    if (t.front() == '[') {
        t.remove_prefix(1);
        size_t close = t.find(']');
        if (close != std::string_view::npos)
            t = t.substr(0, close);
        line.kind = Kind::Section;
        place(Trim(t), line.nameAt, line.nameSize);
        return;
    }
    size_t eq = t.find('=');
    if (eq == std::string_view::npos)
        return;
    std::string_view key = Trim(t.substr(0, eq));
    if (key.empty())
        return;
    const ValueSpan span = FindValue(t, eq + 1);
    line.kind = Kind::Key;
    place(key, line.nameAt, line.nameSize);
    place(Unquoted(t.substr(span.begin, span.end - span.begin)), line.valueAt, line.valueSize);
}

void IniFile::SetText(Line& l, std::string text, bool first)
{
    owned_.push_back(std::move(text));
    l.store = static_cast<uint32_t>(owned_.size());
    l.at = 0;
    l.size = owned_.back().size();
    Classify(owned_.back(), first, l);
}

void IniFile::ReplaceValue(Line& line, const std::string& written, bool first, bool keepAfter)
{
    const std::string_view t = TextOf(line);
    const ValueSpan span = FindValue(t, t.find('=') + 1);
    std::string value = written;
    std::string after;
    if (keepAfter) {
        after = t.substr(span.end);
        // A comment right at an empty value's place gets the blank that sets it apart.
        if (!written.empty() && !after.empty() && !IsBlank(after.front()))
            after.insert(0, " ");
        // A value the file wrote in quotes is written in the same quotes.
        const std::string_view old = t.substr(span.begin, span.end - span.begin);
        const std::string_view bare = Trim(written);
        if (old.size() >= 2 && Unquoted(old).size() + 2 == old.size() && Unquoted(bare) == bare) {
            std::string quoted = old.front() + std::string(bare) + old.front();
            const ValueSpan q = FindValue(quoted, 0);
            if (Unquoted(std::string_view(quoted).substr(q.begin, q.end - q.begin)) == bare)
                value = std::move(quoted);
        }
    }
    SetText(line, std::string(t.substr(0, span.begin)) + value + after, first);
}

void IniFile::Index()
{
    sections_.clear();
    keys_.clear();
    size_t headers = 0, keyLines = 0;
    for (const Line& l : lines_) {
        headers += l.kind == Kind::Section;
        keyLines += l.kind == Kind::Key;
    }
    sections_.reserve(headers);
    keys_.reserve(keyLines);
    sectionSlots_.assign(TableSize(headers), 0);
    keySlots_.assign(TableSize(keyLines), 0);
    const size_t sectionMask = sectionSlots_.size() - 1;
    uint32_t current = kNone;  // the section the lines belong to; none before the first header
                               // and in a later occurrence of a section
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Line& l = lines_[i];
        if (l.kind == Kind::Section) {
            if (current != kNone)
                sections_[current].end = i;
            current = kNone;
            const std::string_view name = NameOf(l);
            size_t slot = FoldedHash(name) & sectionMask;
            for (; sectionSlots_[slot]; slot = (slot + 1) & sectionMask)
                if (AsciiCase::Equal(NameOf(lines_[sections_[sectionSlots_[slot] - 1].header]), name))
                    break;
            if (sectionSlots_[slot])
                continue;  // a later occurrence
            current = static_cast<uint32_t>(sections_.size());
            sectionSlots_[slot] = current + 1;
            Section& s = sections_.emplace_back();
            s.header = s.lastKey = i;
            s.end = lines_.size();
        } else if (l.kind == Kind::Key && current != kNone) {
            sections_[current].lastKey = i;
            AddKey(current, i);
        }
    }
}

bool IniFile::AddKey(uint32_t section, size_t line)
{
    if (2 * (keys_.size() + 1) > keySlots_.size())
        RehashKeys(TableSize(keys_.size() + 1));
    const size_t mask = keySlots_.size() - 1;
    const std::string_view name = NameOf(lines_[line]);
    size_t slot = KeyHash(section, name) & mask;
    for (; keySlots_[slot]; slot = (slot + 1) & mask) {
        const Key& k = keys_[keySlots_[slot] - 1];
        if (k.section == section && AsciiCase::Equal(NameOf(lines_[k.line]), name))
            return false;
    }
    const auto index = static_cast<uint32_t>(keys_.size());
    keySlots_[slot] = index + 1;
    keys_.push_back({line, section, kNone});
    Section& s = sections_[section];
    if (s.lastOwnKey == kNone)
        s.firstKey = index;
    else
        keys_[s.lastOwnKey].next = index;
    s.lastOwnKey = index;
    return true;
}

void IniFile::RehashKeys(size_t capacity)
{
    keySlots_.assign(capacity, 0);
    const size_t mask = capacity - 1;
    for (uint32_t i = 0; i < keys_.size(); ++i) {
        size_t slot = KeyHash(keys_[i].section, NameOf(lines_[keys_[i].line])) & mask;
        while (keySlots_[slot])
            slot = (slot + 1) & mask;
        keySlots_[slot] = i + 1;
    }
}

void IniFile::ShiftIndex(size_t at)
{
    auto shift = [at](size_t& line) {
        if (line >= at)
            ++line;
    };
    // Sections in file order: those that end before the new line keep their numbers.
    for (auto s = sections_.rbegin(); s != sections_.rend() && s->end >= at; ++s) {
        shift(s->header);
        shift(s->end);
        shift(s->lastKey);
    }
    for (Key& k : keys_)
        shift(k.line);
}

uint32_t IniFile::FindSection(std::string_view section) const
{
    if (sections_.empty())
        return kNone;
    section = Trim(section);
    const size_t mask = sectionSlots_.size() - 1;
    for (size_t slot = FoldedHash(section) & mask; sectionSlots_[slot]; slot = (slot + 1) & mask)
        if (AsciiCase::Equal(NameOf(lines_[sections_[sectionSlots_[slot] - 1].header]), section))
            return sectionSlots_[slot] - 1;
    return kNone;
}

uint32_t IniFile::FindKey(uint32_t section, std::string_view key) const
{
    if (section == kNone || keys_.empty())
        return kNone;
    key = Trim(key);
    const size_t mask = keySlots_.size() - 1;
    for (size_t slot = KeyHash(section, key) & mask; keySlots_[slot]; slot = (slot + 1) & mask) {
        const Key& k = keys_[keySlots_[slot] - 1];
        if (k.section == section && AsciiCase::Equal(NameOf(lines_[k.line]), key))
            return keySlots_[slot] - 1;
    }
    return kNone;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const
{
    const uint32_t k = FindKey(FindSection(section), key);
    return std::string(k == kNone ? def : ValueOf(lines_[keys_[k].line]));
}

bool IniFile::HasSection(std::string_view section) const { return FindSection(section) != kNone; }

bool IniFile::HasKey(std::string_view section, std::string_view key) const
{
    return FindKey(FindSection(section), key) != kNone;
}

std::vector<std::string> IniFile::SectionNames() const
{
    std::vector<std::string> names;
    names.reserve(sections_.size());
    for (const Section& s : sections_)
        names.emplace_back(NameOf(lines_[s.header]));
    return names;
}

std::vector<std::pair<std::string, std::string>> IniFile::SectionValues(std::string_view section) const
{
    std::vector<std::pair<std::string, std::string>> out;
    ForEachValue(section, [&](std::string_view k, std::string_view v) { out.emplace_back(k, v); });
    return out;
}

void IniFile::EnsureFinalLineEnd()
{
    if (!lines_.empty() && lines_.back().eol == Eol::None)
        lines_.back().eol = EolOf(eol_);
}

IniFile::Eol IniFile::EolOf(std::string_view text)
{
    return text == "\n" ? Eol::Lf : text == "\r\n" ? Eol::CrLf : text == "\r" ? Eol::Cr : Eol::None;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    const std::string v = Written(OneLine(value));
    const std::string k = OneLine(Trim(key));
    auto newLine = [&](std::string text, bool first) {
        Line nl;
        nl.eol = EolOf(eol_);
        SetText(nl, std::move(text), first);
        return nl;
    };

    if (const uint32_t s = FindSection(section); s != kNone) {
        if (const uint32_t found = FindKey(s, k); found != kNone) {
            // The key keeps its name and its line: the index stays as it is.
            const size_t at = keys_[found].line;
            const std::string wanted = ReadBack(value);
            if (ValueOf(lines_[at]) == wanted)
                return;  // the same value: the line keeps every byte
            changed_ = true;
            const Line before = lines_[at];
            ReplaceValue(lines_[at], v, at == 0, true);
            if (ValueOf(lines_[at]) != wanted) {  // what followed the value would change how it reads: it goes
                lines_[at] = before;
                ReplaceValue(lines_[at], v, at == 0, false);
            }
            return;
        }
        changed_ = true;
        // After the section's last key line, or right after its header.
        const size_t after = sections_[s].lastKey;
        if (lines_[after].eol == Eol::None)
            lines_[after].eol = EolOf(eol_);
        const size_t at = after + 1;
        Line added = newLine(k + "=" + v, false);
        // A key name that holds '=' or '[' makes another line than a new key.
        const bool newKey = added.kind == Kind::Key && FindKey(s, NameOf(added)) == kNone;
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), added);
        if (!newKey) {
            Index();
            return;
        }
        ShiftIndex(at);
        sections_[s].lastKey = at;
        AddKey(s, at);
        return;
    }

    changed_ = true;
    EnsureFinalLineEnd();
    if (!lines_.empty() && !Trim(TextOf(lines_.back())).empty()) {
        // After a line that ends in a lone CR, an empty line ended by LF alone would make
        // one CR LF with it: the blank line ends as the line before it does.
        Line blank;
        blank.eol = lines_.back().eol == Eol::Cr ? Eol::Cr : EolOf(eol_);
        lines_.push_back(blank);
    }
    lines_.push_back(newLine("[" + OneLine(Trim(section)) + "]", lines_.empty()));
    lines_.push_back(newLine(k + "=" + v, false));
    Index();
}

bool IniFile::EraseSection(std::string_view section)
{
    const uint32_t s = FindSection(section);
    if (s == kNone)
        return false;
    changed_ = true;
    size_t from = sections_[s].header;
    const size_t to = sections_[s].end;
    const bool last = to == lines_.size();
    if (last && from > 0 && lines_[from - 1].kind == Kind::Other && Trim(TextOf(lines_[from - 1])).empty())
        --from;
    const bool bom = from == 0 && TextOf(lines_[0]).substr(0, 3) == kBom;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(from), lines_.begin() + static_cast<std::ptrdiff_t>(to));
    if (bom) {
        if (lines_.empty())
            lines_.emplace_back();
        SetText(lines_[0], std::string(kBom) + std::string(TextOf(lines_[0])), true);
    }
    // A later occurrence of the section, if any, is now the first.
    Index();
    return true;
}

bool IniFile::RenameSection(std::string_view from, std::string_view to)
{
    const uint32_t s = FindSection(from);
    if (s == kNone || FindSection(to) != kNone)
        return false;
    const size_t header = sections_[s].header;
    Line& line = lines_[header];
    const std::string_view t = TextOf(line), name = NameOf(line);
    const size_t open = t.find('[');
    const size_t at = open == std::string_view::npos ? open : t.find(name, open + 1);
    if (at == std::string_view::npos)
        return false;
    changed_ = true;
    SetText(line, std::string(t.substr(0, at)) + std::string(to) + std::string(t.substr(at + name.size())), header == 0);
    Index();
    return true;
}
