#include "shell/core/Variations.h"

#include "platform/AsciiCase.h"
#include "platform/IniFile.h"
#include "platform/NameResolver.h"
#include "platform/ShellOps.h"
#include "shell/core/Catalogue.h"

#include <algorithm>
#include <climits>
#include <set>

namespace fs = std::filesystem;

const char* const kNeedTitle = "You must enter a variation title!";
const char* const kDuplicateTitle =
    "This variation title is already defined!\nPlease, choose a unique variation title for this new painting.";
const char* const kNeedName = "You must enter a variation name!";

namespace {

VariationResult Failed(std::string why)
{
    VariationResult r;
    r.error = std::move(why);
    return r;
}

const char* const kUnsafeFolder =
    "The texture folder of this variation lies outside the aircraft's folder. Tintora does not change it.";

void WriteFields(IniFile& ini, const std::string& section, const VariationFields& f)
{
    ini.WriteString(section, "title", f.Title);
    ini.WriteString(section, "ui_variation", f.Name);
    ini.WriteString(section, "atc_id", f.AtcId);
    ini.WriteString(section, "atc_airline", f.AtcAirline);
    ini.WriteString(section, "atc_flight_number", f.AtcFlightNumber);
    ini.WriteString(section, "description", DescriptionToValue(f.Description));
}

// Reads the entry's settings file; with `needSection`, its section must be there.
bool LoadCfg(const CAircraftInfo& e, IniFile& ini, std::string& error, bool needSection = false)
{
    if (e.CfgFile.empty()) {
        error = "The variation's settings file is not known.";
        return false;
    }
    if (Result r = ini.Load(e.CfgFile); !r) {
        error = "Cannot read the settings file: " + r.error;
        return false;
    }
    if (needSection && !ini.HasSection(e.Section)) {
        error = "The section [" + e.Section + "] is no longer in the settings file.";
        return false;
    }
    return true;
}

// The folder a section of the file names as its texture folder.
NameResolver::Resolved SectionTextureFolder(const IniFile& ini, const std::string& section, const fs::path& cfgFolder)
{
    return ResolveTextureFolder(cfgFolder, ini.ReadString(section, "texture"));
}

bool IsVariationSection(const std::string& name)
{
    return AsciiCase::ToUpper(name).find("FLTSIM") != std::string::npos;
}

// The number of a "fltsim.N" section name, or -1 for any other name.
long long VariationNumber(std::string_view name, std::string_view* prefix = nullptr)
{
    constexpr std::string_view kPrefix = "FLTSIM.";
    if (name.size() <= kPrefix.size() || name.size() > kPrefix.size() + 9 ||
        AsciiCase::ToUpper(std::string(name.substr(0, kPrefix.size()))) != kPrefix)
        return -1;
    long long n = 0;
    for (char c : name.substr(kPrefix.size())) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    if (prefix)
        *prefix = name.substr(0, kPrefix.size());
    return n;
}

// The simulators read fltsim.0, fltsim.1, ... up to the first missing number: after
// the section `erased` is gone, the run of sections that followed it moves down by one.
void CloseNumberGap(IniFile& ini, const std::string& erased)
{
    long long gap = VariationNumber(erased);
    if (gap < 0 || ini.HasSection(erased))
        return;
    const std::vector<std::string> names = ini.SectionNames();
    for (long long next = gap + 1;; ++next) {
        auto it = std::find_if(names.begin(), names.end(),
                               [&](const std::string& s) { return VariationNumber(s) == next; });
        if (it == names.end())
            return;
        std::string_view prefix;
        VariationNumber(*it, &prefix);
        if (!ini.RenameSection(*it, std::string(prefix) + std::to_string(gap)))
            return;
        gap = next;
    }
}

// The section name with its number replaced (its prefix keeps its spelling).
std::string Renumbered(const std::string& name, long long number)
{
    std::string_view prefix;
    VariationNumber(name, &prefix);
    return std::string(prefix) + std::to_string(number);
}

// The aircraft is listed by its fltsim.0, which must have a title. When the section
// that took number 0 has none (or no section did), the titled variation of the lowest
// number takes 0 and the untitled section its number: every section stays, the run
// stays consecutive, and every titled variation is still listed.
void KeepFirstSectionTitled(IniFile& ini)
{
    auto named = [&](long long number) -> std::string {
        for (const std::string& s : ini.SectionNames())
            if (VariationNumber(s) == number)
                return s;
        return {};
    };
    const std::string first = named(0);
    if (!first.empty() && !ini.ReadString(first, "title").empty())
        return;
    std::string titled;
    long long number = -1;
    for (const std::string& s : ini.SectionNames()) {
        const long long n = VariationNumber(s);
        if (n > 0 && (number < 0 || n < number) && !ini.ReadString(s, "title").empty()) {
            titled = s;
            number = n;
        }
    }
    if (titled.empty())
        return;
    if (first.empty()) {
        ini.RenameSection(titled, Renumbered(titled, 0));
        return;
    }
    // Swapped through a name no section has (kept in memory only).
    std::string parked = "fltsim.swap";
    while (ini.HasSection(parked))
        parked += "_";
    ini.RenameSection(first, parked);
    ini.RenameSection(titled, Renumbered(titled, 0));
    ini.RenameSection(parked, Renumbered(first, number));
}

// The names a new variation's texture folder must not take, folded to lower case:
// every file and folder in the aircraft's folder, and every folder a section's
// `texture` value names, whether it exists or not.
std::set<std::string> TakenFolderNames(const IniFile& ini, const fs::path& cfgFolder)
{
    std::set<std::string> taken;
    std::error_code ec;
    for (fs::directory_iterator it(cfgFolder, ec), end; !ec && it != end; it.increment(ec))
        taken.insert(AsciiCase::ToLower(it->path().filename().string()));
    for (const std::string& s : ini.SectionNames()) {
        if (!IsVariationSection(s))
            continue;
        std::string value = ini.ReadString(s, "texture");
        while (!value.empty() && (value.back() == '\\' || value.back() == '/'))
            value.pop_back();
        taken.insert(AsciiCase::ToLower(value.empty() ? std::string("texture") : "texture." + value));
    }
    return taken;
}

bool SameFolder(const fs::path& a, const fs::path& b)
{
    std::error_code ec;
    return !a.empty() && !b.empty() && fs::equivalent(a, b, ec);
}

}  // namespace

std::string DescriptionToValue(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') {
            out += "\\n";
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::string ValueToDescription(const std::string& value)
{
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += value[i];
        }
    }
    return out;
}

std::string CheckVariationInput(int mode, const std::string& title, const std::string& name,
                                const std::vector<std::string>& listedTitles)
{
    // The title as the settings file will give it back: a title of blanks, or of a
    // pair of quotes around nothing, is no title.
    const std::string stored = IniFile::ReadBack(title);
    if (stored.find_first_not_of(" \t") == std::string::npos)
        return kNeedTitle;
    if (mode == 0)
        for (const auto& t : listedTitles)
            if (t == stored)
                return kDuplicateTitle;
    if (name.empty())
        return kNeedName;
    return {};
}

VariationResult CreateVariation(const CAircraftInfo& source, const VariationFields& fields)
{
    if (!source.TextureFolderSafe || source.TextureFolder.empty())
        return Failed(kUnsafeFolder);
    std::error_code ec;
    if (!fs::is_directory(source.TextureFolder, ec))
        return Failed("The texture folder \"" + source.TextureFolder + "\" of the source variation does not exist.");
    IniFile ini;
    std::string error;
    if (!LoadCfg(source, ini, error))
        return Failed(error);

    const fs::path cfgFolder = fs::path(source.CfgFile).parent_path();
    // The simulators read the sections up to the first missing number: the new one is
    // that number.
    int32_t n = 0;
    while (ini.HasSection("fltsim." + std::to_string(n))) {
        if (n == INT32_MAX)
            return Failed("No free variation number is left in this aircraft.");
        ++n;
    }
    // Its folder: the section's number when that name is free, else the next free one.
    const std::set<std::string> taken = TakenFolderNames(ini, cfgFolder);
    long long suffix = n;
    while (taken.count("texture." + std::to_string(suffix)))
        ++suffix;
    const std::string section = "fltsim." + std::to_string(n);
    const fs::path folder = cfgFolder / ("texture." + std::to_string(suffix));

    // The textures are copied under a temporary name; the folder takes its own name
    // last, once the settings file names it: a copy cut short is never a variation's
    // folder, and the file never names a half-copied one.
    std::string why;
    const fs::path copy = ShellOps::MakeTemporaryFolder(folder, &why);
    if (copy.empty())
        return Failed("Cannot create the folder \"" + folder.string() + "\": " + why);
    auto dropCopy = [&] { (void)ShellOps::DeleteFolder(copy); };
    if (Result copied = ShellOps::CopyFolderContents(source.TextureFolder, copy); !copied) {
        dropCopy();
        return Failed("The textures could not be copied: " + copied.error);
    }

    const std::string before = ini.Bytes();
    for (const std::string& kv : source.Keys) {
        size_t eq = kv.find('=');
        if (eq == std::string::npos || eq == 0)
            continue;
        ini.WriteString(section, kv.substr(0, eq), kv.substr(eq + 1));
    }
    ini.WriteString(section, "texture", std::to_string(suffix));
    WriteFields(ini, section, fields);
    WriteResult w = ini.Save(source.CfgFile, source.SimulatorFolder);
    if (!w) {
        dropCopy();
        return Failed("The settings file could not be written: " + w.error);
    }
    if (!ShellOps::RenameFolder(copy, folder, &why)) {
        dropCopy();
        const WriteResult back = IniFile::FromBytes(before).Save(source.CfgFile, source.SimulatorFolder);
        return Failed("The textures could not be put in place: " + why +
                      (back ? std::string() : "\nThe settings file still names the new variation: " + back.error));
    }
    VariationResult r;
    r.ok = true;
    r.number = n;
    r.folder = folder.string();
    return r;
}

VariationResult SaveVariationProperties(const CAircraftInfo& entry, const VariationFields& fields)
{
    IniFile ini;
    std::string error;
    if (!LoadCfg(entry, ini, error, true))
        return Failed(error);
    WriteFields(ini, entry.Section, fields);
    WriteResult w = ini.Save(entry.CfgFile, entry.SimulatorFolder);
    if (!w)
        return Failed("The settings file could not be written: " + w.error);
    VariationResult r;
    r.ok = true;
    return r;
}

VariationResult DeleteVariation(const CAircraftInfo& entry)
{
    if (!entry.TextureFolderSafe)
        return Failed(kUnsafeFolder);
    IniFile ini;
    std::string error;
    if (!LoadCfg(entry, ini, error, true))
        return Failed(error);
    const fs::path cfgFolder = fs::path(entry.CfgFile).parent_path();
    // The file as it is now decides, not the scan.
    NameResolver::Resolved named = SectionTextureFolder(ini, entry.Section, cfgFolder);
    if (named.refused())
        return Failed(kUnsafeFolder);
    const fs::path folder = named.found() ? named.path : fs::path();
    std::error_code ec;
    if (!folder.empty() && !fs::is_directory(fs::symlink_status(folder, ec)))
        return Failed("The texture folder could not be deleted: \"" + folder.string() + "\" is not a folder.");
    ini.EraseSection(entry.Section);
    CloseNumberGap(ini, entry.Section);
    KeepFirstSectionTitled(ini);

    bool shared = false;
    if (!folder.empty()) {
        const std::vector<std::string> sections = ini.SectionNames();
        shared = std::any_of(sections.begin(), sections.end(), [&](const std::string& s) {
            return IsVariationSection(s) && SameFolder(SectionTextureFolder(ini, s, cfgFolder).path, folder);
        });
    }
    // The settings file goes first: a failed write leaves both the section and its
    // folder, never a section that names a deleted folder.
    WriteResult w = ini.Save(entry.CfgFile, entry.SimulatorFolder);
    if (!w)
        return Failed("The settings file could not be written: " + w.error);
    VariationResult r;
    r.ok = true;
    if (shared) {
        r.note = "The texture folder \"" + folder.string() + "\" is still used by another variation and was kept.";
    } else if (!folder.empty()) {
        if (Result gone = ShellOps::DeleteFolder(folder); !gone)
            r.note = "The texture folder \"" + folder.string() + "\" could not be deleted: " + gone.error;
    }
    return r;
}
