#pragma once
// One paint variation found by the aircraft scan, and the list of them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct CAircraftInfo {
    std::string NodeText;         // the aircraft's tree text: manufacturer, a space, type (or title)
    std::string Section;          // the variation's section name in upper case, e.g. FLTSIM.3
    std::string CfgFolder;        // folder of the settings file, with a trailing separator
    std::string ModelFile;        // full path of the exterior model file; empty when refused
    std::string TextureFolder;    // full path of the texture folder, no trailing separator; empty when refused
    std::string VcModelFile;      // full path of the virtual-cockpit model; only in the newer layout
    std::string Variation;        // display name (the variation node's text)
    std::string Title;            // title
    std::string AtcId;            // atc_id
    std::string AtcAirline;       // atc_airline
    std::string AtcFlightNumber;  // atc_flight_number
    std::string Description;      // description
    int32_t NextNumber = 1;       // one more than the highest section number of the file
    std::vector<std::string> Keys;  // every key of the section as "key=value", in file order

    // The settings file the entry was read from (aircraft.cfg or sim.cfg); the
    // variation commands write this file (through a link only to a file inside
    // SimulatorFolder).
    std::string CfgFile;
    std::string SimulatorFolder;  // the simulator folder the scan listed the entry from
    // The settings file is valid UTF-8 (plain ASCII included); else its bytes are
    // taken as Latin-1 for display and input.
    bool Utf8 = true;
    // False when the section's `texture` value names a folder outside the aircraft's
    // folder: nothing is copied into, written in or deleted from it.
    bool TextureFolderSafe = true;
    // False when the section's `model` value, or a model name in model.cfg, leads
    // outside the aircraft's folder: the variation cannot be opened.
    bool ModelSafe = true;

    bool Usable() const { return TextureFolderSafe && ModelSafe; }
};

using TAircraftList = std::vector<std::unique_ptr<CAircraftInfo>>;

// The entry at `index`; null when there is no list or no such entry.
const CAircraftInfo* AircraftEntry(const TAircraftList* list, int index);

// The variations of the last scan, in the order the scan found them; a variation
// node of the aircraft tree carries its index here. Null before the first scan.
extern std::unique_ptr<TAircraftList> AircraftList;

// Frees every entry and the list; AircraftList becomes null.
void FreeAircraftList();
