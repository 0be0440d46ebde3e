#pragma once
// Finding the simulators installed in the user's Wine prefix, from the uninstall keys
// that their installers left, and telling whether a folder is a simulator's.

#include "platform/Registry.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kUninstallKey = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

struct DetectedSimulator {
    std::string displayName;     // as the uninstall key gives it
    std::string location;        // InstallLocation without surrounding quotes
    std::filesystem::path folder;  // the Linux folder it names; it exists
};

// Whether an uninstall entry names one of the two simulators: the display name begins
// with "Microsoft Flight Simulator 2004", or with "Microsoft Flight Simulator X" but not
// "Microsoft Flight Simulator X SDK" (letter case aside); entries of the combat
// simulators 1 and 3 (by the subkey's name) are not.
bool IsSimulatorEntry(std::string_view subkey, std::string_view displayName);

// The text without surrounding white space and double quotes ("\"C:\\FS9\"" gives C:\FS9).
std::string StripQuotes(std::string_view text);

// The chooser's lines, in the registry's order: one per folder (folders compared
// without regard to case), only those whose folder exists.
std::vector<DetectedSimulator> DetectInstalledSimulators(const Registry& registry);

// Whether the folder (a trailing separator aside) holds an "Aircraft" or a
// "SimObjects\Airplanes" folder, in any letter case.
bool IsSimulatorFolder(const std::string& folder);
