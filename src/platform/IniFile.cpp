#include "platform/IniFile.h"

#include "platform/AsciiCase.h"

#include <algorithm>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// The text with CR and LF replaced by blanks: it can never add lines to the file.
std::string OneLine(std::string_view s)
{
    std::string out(s);
    std::replace(out.begin(), out.end(), '\r', ' ');
    std::replace(out.begin(), out.end(), '\n', ' ');
    return out;
}

}  // namespace

bool IniFile::EqualNoCase(std::string_view a, std::string_view b) { return AsciiCase::Equal(a, b); }

IniFile IniFile::FromBytes(std::string bytes)
{
    IniFile f;
    f.Parse(bytes);
    return f;
}

Result IniFile::Load(const std::filesystem::path& path)
{
    std::vector<uint8_t> raw;
    if (Result r = ReadWholeFile(path, raw); !r) {
        lines_.clear();
        eol_ = "\r\n";
        return r;
    }
    Parse(std::string_view(reinterpret_cast<const char*>(raw.data()), raw.size()));
    return Result::Success();
}

WriteResult IniFile::Save(const std::filesystem::path& path) const { return WriteFileAtomically(path, Bytes()); }

std::string IniFile::Bytes() const
{
    std::string out;
    size_t n = 0;
    for (const auto& l : lines_)
        n += l.text.size() + l.eol.size();
    out.reserve(n);
    for (const auto& l : lines_) {
        out += l.text;
        out += l.eol;
    }
    return out;
}

void IniFile::Parse(std::string_view bytes)
{
    lines_.clear();
    eol_.clear();
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", pos);
        Line line;
        if (end == std::string_view::npos) {
            line.text = std::string(bytes.substr(pos));
            pos = bytes.size();
        } else {
            line.text = std::string(bytes.substr(pos, end - pos));
            size_t eolLen = (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') ? 2 : 1;
            line.eol = std::string(bytes.substr(end, eolLen));
            if (eol_.empty())
                eol_ = line.eol;
            pos = end + eolLen;
        }
        Classify(line, lines_.empty());
        lines_.push_back(std::move(line));
    }
    if (eol_.empty() || eol_ == "\r")
        eol_ = "\r\n";
}

void IniFile::Classify(Line& line, bool first)
{
    std::string_view t = line.text;
    if (first && t.substr(0, 3) == "\xEF\xBB\xBF")
        t.remove_prefix(3);
    t = Trim(t);
    line.kind = Kind::Other;
    line.name.clear();
    line.value.clear();
    if (t.empty() || t.front() == ';')
        return;
    if (t.front() == '[') {
        t.remove_prefix(1);
        size_t close = t.find(']');
        if (close != std::string_view::npos)
            t = t.substr(0, close);
        line.kind = Kind::Section;
        line.name = std::string(Trim(t));
        return;
    }
    size_t eq = t.find('=');
    if (eq == std::string_view::npos)
        return;
    std::string_view key = Trim(t.substr(0, eq));
    if (key.empty())
        return;
    std::string_view value = Trim(t.substr(eq + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    line.kind = Kind::Key;
    line.name = std::string(key);
    line.value = std::string(value);
}

int IniFile::FindSection(std::string_view section) const
{
    std::string_view want = Trim(section);
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == Kind::Section && EqualNoCase(lines_[i].name, want))
            return static_cast<int>(i);
    return -1;
}

size_t IniFile::SectionEnd(size_t header) const
{
    size_t i = header + 1;
    while (i < lines_.size() && lines_[i].kind != Kind::Section)
        ++i;
    return i;
}

int IniFile::FindKey(size_t header, std::string_view key) const
{
    std::string_view want = Trim(key);
    size_t end = SectionEnd(header);
    for (size_t i = header + 1; i < end; ++i)
        if (lines_[i].kind == Kind::Key && EqualNoCase(lines_[i].name, want))
            return static_cast<int>(i);
    return -1;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const
{
    int s = FindSection(section);
    if (s < 0)
        return std::string(def);
    int k = FindKey(static_cast<size_t>(s), key);
    if (k < 0)
        return std::string(def);
    return lines_[static_cast<size_t>(k)].value;
}

bool IniFile::HasSection(std::string_view section) const { return FindSection(section) >= 0; }

bool IniFile::HasKey(std::string_view section, std::string_view key) const
{
    int s = FindSection(section);
    return s >= 0 && FindKey(static_cast<size_t>(s), key) >= 0;
}

std::vector<std::string> IniFile::SectionNames() const
{
    std::vector<std::string> names;
    for (const auto& l : lines_) {
        if (l.kind != Kind::Section)
            continue;
        bool seen = std::any_of(names.begin(), names.end(), [&](const std::string& n) { return EqualNoCase(n, l.name); });
        if (!seen)
            names.push_back(l.name);
    }
    return names;
}

std::vector<std::pair<std::string, std::string>> IniFile::SectionValues(std::string_view section) const
{
    std::vector<std::pair<std::string, std::string>> out;
    int s = FindSection(section);
    if (s < 0)
        return out;
    size_t end = SectionEnd(static_cast<size_t>(s));
    for (size_t i = static_cast<size_t>(s) + 1; i < end; ++i) {
        const Line& l = lines_[i];
        if (l.kind != Kind::Key)
            continue;
        bool seen = std::any_of(out.begin(), out.end(), [&](const auto& kv) { return EqualNoCase(kv.first, l.name); });
        if (!seen)
            out.emplace_back(l.name, l.value);
    }
    return out;
}

void IniFile::EnsureFinalLineEnd()
{
    if (!lines_.empty() && lines_.back().eol.empty())
        lines_.back().eol = eol_;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    const std::string v = OneLine(value);
    const std::string k = OneLine(Trim(key));
    auto keyLine = [&] {
        Line nl;
        nl.text = k + "=" + v;
        nl.eol = eol_;
        Classify(nl, false);
        return nl;
    };

    int s = FindSection(section);
    if (s >= 0) {
        int found = FindKey(static_cast<size_t>(s), k);
        if (found >= 0) {
            Line& l = lines_[static_cast<size_t>(found)];
            l.text = l.name + "=" + v;
            Classify(l, found == 0);
            return;
        }
        // After the section's last key line, or right after its header.
        size_t end = SectionEnd(static_cast<size_t>(s));
        size_t after = static_cast<size_t>(s);
        for (size_t i = static_cast<size_t>(s) + 1; i < end; ++i)
            if (lines_[i].kind == Kind::Key)
                after = i;
        if (lines_[after].eol.empty())
            lines_[after].eol = eol_;
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(after + 1), keyLine());
        return;
    }

    EnsureFinalLineEnd();
    if (!lines_.empty() && !Trim(lines_.back().text).empty()) {
        Line blank;
        blank.eol = eol_;
        lines_.push_back(std::move(blank));
    }
    Line header;
    header.text = "[" + OneLine(Trim(section)) + "]";
    header.eol = eol_;
    Classify(header, lines_.empty());
    lines_.push_back(std::move(header));
    lines_.push_back(keyLine());
}

bool IniFile::EraseSection(std::string_view section)
{
    int s = FindSection(section);
    if (s < 0)
        return false;
    size_t end = SectionEnd(static_cast<size_t>(s));
    lines_.erase(lines_.begin() + s, lines_.begin() + static_cast<std::ptrdiff_t>(end));
    return true;
}
