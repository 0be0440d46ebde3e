#pragma once
// The simulator's settings files (aircraft.cfg, sim.cfg, model.cfg) read and written
// with the Windows profile rules:
//  - section and key names match without regard to (ASCII) case;
//  - the first occurrence of a section, and of a key within it, wins;
//  - names and values are trimmed of blanks; one pair of enclosing quotes ("..." or
//    '...') is removed from a value;
//  - lines whose first non-blank characters are ';' or "//" are comments; a line
//    inside a section without '=' is no key; a leading UTF-8 byte order mark is skipped;
//  - a value ends where a comment begins: a ';' or "//" outside quotes that begins the
//    value or follows white space (`texture = 1 ; folder` is "1"; `a=b;c` is "b;c",
//    `u=http://x` is "http://x", `t="A ; B"` is "A ; B").
// Writes change only the lines concerned; every other byte of the file (comments,
// blank lines, line ends, bytes in any encoding) stays as it was. A key set to the
// value it has keeps its line as it is; a changed value takes the place of the old one
// in its line, the blanks around it and the comment after it kept. Saving goes
// through WriteFileAtomically.
// A file that begins with a UTF-16 byte order mark (little- or big-endian) is read
// as its text in UTF-8 (unpaired surrogates kept as their three-byte forms, so that
// nothing is lost) and written back in UTF-16 of the same byte order; an unchanged
// document gives back every byte it was read from.
// One pass over the text builds an index of the sections and their keys: a lookup
// costs the length of the name, and listing the sections or a section's values costs
// what is listed, whatever the size of the file. Reading copies no line: the lines,
// names and values are places in the file's text, and only a line that is changed
// or added gets a text of its own.

#include "platform/AtomicFile.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class IniFile {
public:
    IniFile() = default;

    // The file's text as it stands (no transcoding).
    static IniFile FromBytes(std::string bytes);

    // Reads a file. A file that cannot be read gives a failure with its reason and an
    // empty document (every lookup then gives its default).
    Result Load(const std::filesystem::path& path);

    // Writes the document over `path` atomically.
    WriteResult Save(const std::filesystem::path& path) const;
    // The same where `path` may be a link: the file it names is written in its own
    // folder when it lies inside `linkBound`, else the write is refused with the reason
    // (LinkedWriteTarget).
    WriteResult Save(const std::filesystem::path& path, const std::filesystem::path& linkBound) const;

    // The whole file, byte for byte, in the file's own encoding.
    std::string Bytes() const;
    // The bytes this file would hold with `text` (as Text() gives it) in place of its own:
    // the file's encoding, and a UTF-16 file's odd last byte kept.
    std::string BytesOf(std::string_view text) const;
    // The text the lines hold: the file's bytes, or a UTF-16 file's text in UTF-8.
    std::string Text() const;

    enum class Encoding { Bytes, Utf16Le, Utf16Be };
    Encoding FileEncoding() const { return encoding_; }

    // --- reading ---
    std::string ReadString(std::string_view section, std::string_view key, std::string_view def = {}) const;
    bool HasSection(std::string_view section) const;
    bool HasKey(std::string_view section, std::string_view key) const;
    // Section names as written in the file, in file order, each name once.
    std::vector<std::string> SectionNames() const;
    // The keys of a section in file order (key as written, value as read), each key once.
    std::vector<std::pair<std::string, std::string>> SectionValues(std::string_view section) const;
    // The same without copies: each(key, value) for every such key, the views valid
    // until the document changes.
    template <class F>
    void ForEachValue(std::string_view section, F&& each) const
    {
        const uint32_t s = FindSection(section);
        if (s == kNone)
            return;
        for (uint32_t k = sections_[s].firstKey; k != kNone; k = keys_[k].next)
            each(NameOf(lines_[keys_[k].line]), ValueOf(lines_[keys_[k].line]));
    }

    // --- writing (in memory; Save writes the file) ---
    // Sets a key: an existing key keeps its line, which changes only where its value
    // reads otherwise (the key's spelling, the blanks and a comment stay); a new key
    // goes after the last key line of the section as "key=value"; a new section goes
    // at the end of the file. A value cannot hold line breaks: CR and LF are replaced
    // by blanks, so a value never adds lines to the file. A value that a ';' or "//"
    // in it would cut short is written in double quotes.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    // Erases a section: its header and every line up to the next section header. A
    // section that ends the file takes the one blank line before it along (the line
    // that set it apart when it was added), so that the file ends as it did before.
    // A byte order mark on the header's line stays at the start of the file.
    // False when the section does not exist.
    bool EraseSection(std::string_view section);
    // Renames a section: only the name between the brackets of its header line changes.
    // False when `from` does not exist or `to` already does.
    bool RenameSection(std::string_view from, std::string_view to);

    // The line end the file uses ("\r\n" when it has none yet).
    const std::string& LineEnd() const { return eol_; }

    static bool EqualNoCase(std::string_view a, std::string_view b);
    // The value a key written as `value` reads back as (line breaks made blanks, then
    // trimmed, one pair of enclosing quotes removed; quoted where a comment would
    // otherwise begin).
    static std::string ReadBack(std::string_view value);

private:
    enum class Kind : uint8_t { Other, Section, Key };
    enum class Eol : uint8_t { None, Lf, CrLf, Cr };
    // A line is a piece of the file's text, or of a text of its own once it is edited:
    // reading a file copies no line.
    struct Line {
        size_t at = 0;       // where its text begins in its store
        size_t size = 0;     // the length of its text, without its line end
        uint32_t store = 0;  // 0: the file's text; n: owned_[n - 1]
        Eol eol = Eol::None;
        Kind kind = Kind::Other;
        // A section's name or a key's name (trimmed), and a key's value (trimmed, quotes
        // removed), as places in the line's text.
        uint32_t nameAt = 0, nameSize = 0, valueAt = 0, valueSize = 0;
    };

    // The first occurrence of a section: its header line, the first occurrence of each
    // of its keys (a list through keys_, in file order), and the line new keys go after.
    struct Section {
        size_t header = 0;
        size_t end = 0;      // one past its last line (the next header or the end)
        size_t lastKey = 0;  // its last key line, or the header when it has none
        uint32_t firstKey = kNone, lastOwnKey = kNone;
    };
    struct Key {
        size_t line = 0;
        uint32_t section = 0;
        uint32_t next = kNone;  // the section's next key
    };
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    // Decodes the file's bytes (a UTF-16 file to UTF-8) and parses the text.
    void ParseFile(std::string_view bytes);
    void Parse(std::string text);
    std::string_view TextOf(const Line& l) const
    {
        const std::string& s = l.store ? owned_[l.store - 1] : text_;
        return std::string_view(s).substr(l.at, l.size);
    }
    std::string_view NameOf(const Line& l) const { return TextOf(l).substr(l.nameAt, l.nameSize); }
    std::string_view ValueOf(const Line& l) const { return TextOf(l).substr(l.valueAt, l.valueSize); }
    // Gives the line a text of its own.
    void SetText(Line& l, std::string text, bool first);
    static void Classify(std::string_view text, bool first, Line& line);
    // Puts `written` in the place of a key line's value, keeping what is before it and,
    // with `keepAfter`, the blanks and the comment after it.
    void ReplaceValue(Line& line, const std::string& written, bool first, bool keepAfter);
    // Builds the index of sections and keys in one pass over the lines.
    void Index();
    // Moves the index's line numbers from `at` on by one, for a line inserted at `at`.
    void ShiftIndex(size_t at);
    // The section's entry in sections_, or kNone.
    uint32_t FindSection(std::string_view section) const;
    // The key's entry in keys_, or kNone.
    uint32_t FindKey(uint32_t section, std::string_view key) const;
    // Adds the key line to the index (the last key of its section); false when the
    // section has that key already.
    bool AddKey(uint32_t section, size_t line);
    void RehashKeys(size_t capacity);
    void EnsureFinalLineEnd();
    static Eol EolOf(std::string_view text);

    std::string text_;                // the file's text
    bool changed_ = false;            // the lines are no longer text_ as it was read
    std::vector<std::string> owned_;  // the texts of edited and added lines
    std::vector<Line> lines_;
    std::string eol_ = "\r\n";
    Encoding encoding_ = Encoding::Bytes;
    std::string oddByte_;  // a UTF-16 file's last byte when its length is odd
    std::vector<Section> sections_;  // first occurrences, file order
    std::vector<Key> keys_;          // first occurrences of keys in them
    // Open-addressed tables of entries + 1 (0: free), by the hash of the folded name.
    std::vector<uint32_t> sectionSlots_, keySlots_;
};
