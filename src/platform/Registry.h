#pragma once
// The Windows registry, read only, as a Wine prefix keeps it: "system.reg" holds
// HKEY_LOCAL_MACHINE, "user.reg" HKEY_CURRENT_USER. Both are text files:
//
//   WINE REGISTRY Version 2
//   [Software\\Microsoft\\Windows\\CurrentVersion] 1700000000
//   "ProgramFilesDir"="C:\\Program Files"
//   "Path"=str(2):"%SystemRoot%\\system32"
//   "Flags"=dword:00000001
//   "Blob"=hex:01,02,03      (a long one goes on over lines ending in a backslash)
//   @="the default value"
//
// Key and value names are found without regard to ASCII letter case, as Windows finds
// them. Keys below "Software" of HKEY_LOCAL_MACHINE are also looked up in the 32-bit
// view ("Software\Wow6432Node\..."), where a 64-bit prefix keeps what 32-bit installers
// wrote: the native key first, then the 32-bit one.
//
// A file that is missing, larger than kMaxRegistryFileSize or not a registry file gives
// no keys at all; a damaged line is skipped (a value line outside any key, a header
// without its closing bracket); reading never fails in any other way.

#include "platform/Result.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Real prefixes hold a few megabytes; one with many programs installed stays well
// under this.
inline constexpr uint64_t kMaxRegistryFileSize = uint64_t{32} << 20;

class Registry {
public:
    enum class Hive { LocalMachine, CurrentUser };

    // Value types as the registry numbers them.
    enum Type : uint32_t { None = 0, Sz = 1, ExpandSz = 2, Binary = 3, Dword = 4, MultiSz = 7 };

    struct Value {
        std::string name;  // empty for the default value ("@")
        uint32_t type = None;
        std::vector<uint8_t> data;  // strings as UTF-16LE with their terminating zero, as Windows stores them
    };

    // The prefix of the user's Wine: $WINEPREFIX when set and not empty, else ~/.wine.
    static std::filesystem::path DefaultPrefix();

    // Reads the prefix's registry files. `hives` (when given) fails with the reason when
    // a hive gave no keys; the registry is usable in any case.
    static Registry OpenPrefix(const std::filesystem::path& prefix, Result* hives = nullptr);

    // Parses one hive's text (for tests and the fuzz target).
    static Registry FromText(std::string_view systemText, std::string_view userText = {});

    bool KeyExists(Hive hive, std::string_view key) const;

    // The names of the key's direct subkeys, in the registry's order (names compared
    // without regard to case); with the 32-bit view, names only it holds follow.
    std::vector<std::string> SubkeyNames(Hive hive, std::string_view key) const;

    std::optional<Value> ReadValue(Hive hive, std::string_view key, std::string_view name) const;

    // A string value (Sz, ExpandSz, or the first string of a MultiSz) as UTF-8, without
    // expanding "%...%"; nothing for another type or when absent.
    std::optional<std::string> ReadString(Hive hive, std::string_view key, std::string_view name) const;
    std::optional<uint32_t> ReadDword(Hive hive, std::string_view key, std::string_view name) const;

    // A Windows path ("C:\Program Files\X", "d:/games") as a Linux path through the
    // prefix's drive links (dosdevices/c: and so on; drive C falls back to drive_c).
    // Components are matched without regard to case where they exist; "." and ".."
    // are applied lexically, never above the drive's root. Nothing for a path with no
    // drive letter or a drive the prefix does not link.
    std::optional<std::filesystem::path> ToLinuxPath(std::string_view windowsPath) const;

    const std::filesystem::path& Prefix() const { return prefix_; }
    size_t KeyCount() const { return keys_[0].size() + keys_[1].size(); }

private:
    struct Key {
        std::string name;  // as written, with single backslashes
        std::vector<Value> values;
    };
    using KeyMap = std::map<std::string, Key>;  // by lower-case path

    static void Parse(std::string_view text, KeyMap& into);
    std::vector<const Key*> Candidates(Hive hive, std::string_view key) const;
    // The same key in the 32-bit view, or empty when it has none.
    static std::string Wow6432Path(Hive hive, const std::string& lower);
    const KeyMap& Map(Hive hive) const { return keys_[hive == Hive::LocalMachine ? 0 : 1]; }

    std::filesystem::path prefix_;
    KeyMap keys_[2];
};

// UTF-16LE code units (a registry string's data) as UTF-8, up to the first zero unit;
// unpaired surrogates become U+FFFD.
std::string RegistryUtf16ToUtf8(const uint8_t* data, size_t size);
