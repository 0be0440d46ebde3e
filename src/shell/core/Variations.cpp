#include "shell/core/Variations.h"

#include "platform/AsciiCase.h"
#include "platform/IniFile.h"
#include "platform/NameResolver.h"
#include "platform/ShellOps.h"
#include "shell/core/Catalogue.h"

#include <algorithm>
#include <climits>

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
    // A title of blanks is no title: the settings file would hold it as empty.
    if (title.find_first_not_of(" \t") == std::string::npos)
        return kNeedTitle;
    // The settings file keeps values trimmed: the title compared is the one it will hold.
    auto trimmed = [](const std::string& t) {
        const size_t a = t.find_first_not_of(" \t"), b = t.find_last_not_of(" \t");
        return a == std::string::npos ? std::string() : t.substr(a, b - a + 1);
    };
    if (mode == 0)
        for (const auto& t : listedTitles)
            if (trimmed(t) == trimmed(title))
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
    int32_t n = source.NextNumber;
    while (ini.HasSection("fltsim." + std::to_string(n)) ||
           !NameResolver::FindEntry(cfgFolder, "texture." + std::to_string(n)).empty() ||
           fs::exists(fs::symlink_status(cfgFolder / ("texture." + std::to_string(n)), ec))) {
        if (n == INT32_MAX)
            return Failed("No free variation number is left in this aircraft.");
        ++n;
    }
    const std::string section = "fltsim." + std::to_string(n);
    const fs::path folder = cfgFolder / ("texture." + std::to_string(n));

    if (!fs::create_directory(folder, ec))
        return Failed("Cannot create the folder \"" + folder.string() + "\"" + (ec ? ": " + ec.message() : ""));
    if (Result copied = ShellOps::CopyFolderContents(source.TextureFolder, folder); !copied) {
        // The half-made folder goes; the copy's failure is what the user is told.
        (void)ShellOps::DeleteFolder(folder);
        return Failed("The textures could not be copied: " + copied.error);
    }

    for (const std::string& kv : source.Keys) {
        size_t eq = kv.find('=');
        if (eq == std::string::npos || eq == 0)
            continue;
        ini.WriteString(section, kv.substr(0, eq), kv.substr(eq + 1));
    }
    ini.WriteString(section, "texture", std::to_string(n));
    WriteFields(ini, section, fields);
    WriteResult w = ini.Save(source.CfgFile, source.SimulatorFolder);
    if (!w) {
        (void)ShellOps::DeleteFolder(folder);
        return Failed("The settings file could not be written: " + w.error);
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
