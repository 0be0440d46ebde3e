/*
 * Reads the uninstall entries under kUninstallKey in the local machine hive and keeps those that
 * IsSimulatorEntry accepts. An entry also needs an InstallLocation that, once unquoted and mapped
 * to a Linux path, is an existing directory. A later entry whose folder matches an earlier one
 * without regard to case is dropped. IsSimulatorFolder works on its own: it resolves an Aircraft
 * or SimObjects/Airplanes subfolder through NameResolver.
 */
#include "shell/core/SimulatorDetection.h"

#include "platform/AsciiCase.h"
#include "platform/NameResolver.h"

#include <algorithm>

namespace {

bool BeginsWithUpper(std::string_view text, std::string_view upperPrefix)
{
    // Only the text's first upperPrefix.size() characters are upper-cased and compared, so
    // upperPrefix must already be upper case; a text shorter than the prefix gives false.
    return text.size() >= upperPrefix.size() && AsciiCase::ToUpper(std::string(text.substr(0, upperPrefix.size()))) == upperPrefix;
}

}  // namespace

bool IsSimulatorEntry(std::string_view subkey, std::string_view displayName)
{
    std::string upperKey = AsciiCase::ToUpper(std::string(subkey));
    // The subkey test comes first, so an entry whose subkey names combat simulator 1 or 3 is
    // refused even when its display name would match.
    if (upperKey.find("COMBAT FLIGHT SIMULATOR 1") != std::string::npos ||
        upperKey.find("COMBAT FLIGHT SIMULATOR 3") != std::string::npos)
        return false;
    if (BeginsWithUpper(displayName, "MICROSOFT FLIGHT SIMULATOR 2004"))
        return true;
    // The SDK's name begins with the same prefix as the simulator's, so it has to be excluded
    // after the match.
    return BeginsWithUpper(displayName, "MICROSOFT FLIGHT SIMULATOR X") &&
           !BeginsWithUpper(displayName, "MICROSOFT FLIGHT SIMULATOR X SDK");
}

std::string StripQuotes(std::string_view text)
{
    auto trim = [&] {
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
            text.remove_prefix(1);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
            text.remove_suffix(1);
    };
    trim();
    // At most one quote is removed at each end, and the second trim removes spaces that were
    // inside the quotes: "  \"C:\\FS9 \" " gives C:\FS9.
    if (!text.empty() && text.front() == '"')
        text.remove_prefix(1);
    if (!text.empty() && text.back() == '"')
        text.remove_suffix(1);
    trim();
    return std::string(text);
}

std::vector<DetectedSimulator> DetectInstalledSimulators(const Registry& registry)
{
    using Hive = Registry::Hive;
    std::vector<DetectedSimulator> out;
    for (const std::string& name : registry.SubkeyNames(Hive::LocalMachine, kUninstallKey)) {
        std::string key = std::string(kUninstallKey) + "\\" + name;
        std::optional<std::string> display = registry.ReadString(Hive::LocalMachine, key, "DisplayName");
        if (!display || !IsSimulatorEntry(name, *display))
            continue;
        // A missing InstallLocation reads as empty and is skipped like an empty one.
        std::string location = StripQuotes(registry.ReadString(Hive::LocalMachine, key, "InstallLocation").value_or(""));
        if (location.empty())
            continue;
        std::optional<std::filesystem::path> folder = registry.ToLinuxPath(location);
        std::error_code ec;
        // The error_code form keeps is_directory from throwing; an error counts as not a
        // directory.
        if (!folder || !std::filesystem::is_directory(*folder, ec))
            continue;
        // Duplicates are found by the Linux folder, not the display name; the first entry in
        // registry order is kept.
        bool seen = std::any_of(out.begin(), out.end(), [&](const DetectedSimulator& d) {
            return AsciiCase::Equal(d.folder.string(), folder->string());
        });
        if (!seen)
            out.push_back({*display, location, *folder});
    }
    return out;
}

bool IsSimulatorFolder(const std::string& folder)
{
    std::string base = folder;
    // Trailing separators are dropped, but a lone "/" is kept, so the root can still be checked.
    while (base.size() > 1 && (base.back() == '/' || base.back() == '\\'))
        base.pop_back();
    if (base.empty())
        return false;
    std::error_code ec;
    for (const char* sub : {"Aircraft", "SimObjects/Airplanes"}) {
        NameResolver::Resolved r = NameResolver::Resolve(base, sub);
        if (r.found() && std::filesystem::is_directory(r.path, ec))
            return true;
    }
    return false;
}
