#pragma once
// Paint variations on disk, without any widget: create one from a source variation
// (its texture folder copied into a new numbered folder, a new section written),
// save a variation's properties, delete a variation with its texture folder. Each
// writes the settings file the aircraft was read from, atomically, changing only the
// lines concerned; a failed step is reported and leaves the file as it was.

#include "shell/core/AircraftInfo.h"

#include <filesystem>
#include <string>
#include <vector>

// The six properties the variation dialog edits, as they go into the file.
struct VariationFields {
    std::string Title;            // title
    std::string Name;             // ui_variation
    std::string AtcId;            // atc_id
    std::string AtcAirline;       // atc_airline
    std::string AtcFlightNumber;  // atc_flight_number
    std::string Description;      // description (line breaks as the two characters "\n")
};

struct [[nodiscard]] VariationResult {
    bool ok = false;
    std::string error;       // why it failed
    std::string note;        // something the user should know although it worked
    int32_t number = 0;      // create: the number of the new section and folder
    std::string folder;      // create: the new texture folder
};

// Creates a variation from `source`: the section "fltsim.N", N the first number the
// run fltsim.0, fltsim.1 ... lacks, and the texture folder "texture.K", K the first
// number from N on whose name no file or folder of the aircraft has in any letter case
// and no section's `texture` value names. The textures are copied under a temporary
// name, the folder takes its name once it is whole, and the settings file names it
// last: whenever the command stops, the file names no folder that is missing or half
// copied. A failed step undoes the ones before it. The section holds the source's keys,
// `texture`, and the six fields (the name not where it is the source's stand-in).
VariationResult CreateVariation(const CAircraftInfo& source, const VariationFields& fields);

// Writes into the variation's section the fields whose value differs from what the
// dialog showed (ShownFields): a field left as it was adds no key and changes no line,
// and a Save with nothing changed leaves the file untouched.
VariationResult SaveVariationProperties(const CAircraftInfo& entry, const VariationFields& fields);

// The six fields as the dialog shows them for an entry: the variation's name is the
// tree's, "Default" where the section names none (NameIsStandIn), which is never
// written as a name: not by Properties, and not into the section Create makes.
VariationFields ShownFields(const CAircraftInfo& entry);
// True when the section gives the variation no name of its own (its `ui_variation` is
// missing or empty up to its first tab), so the tree shows the stand-in.
bool NameIsStandIn(const CAircraftInfo& entry);

// What deleting a variation does, as the file and the folders are now.
struct VariationDeletePlan {
    bool ok = false;
    std::string error;             // why it cannot be deleted; nothing is changed
    std::string folder;            // its texture folder; empty when it has none on disk
    bool keepsFolder = false;      // another variation still uses the folder: it stays
    std::vector<std::string> usedBy;  // the titles of those variations
};

// The delete, planned: the section erased and the others renumbered (see
// EraseVariationSection), and whether its texture folder goes. The folder stays while
// another section names it or a remaining variation reads a texture from it through
// the open's lookup in the layout `fsxLayout`.
VariationDeletePlan PlanVariationDelete(const CAircraftInfo& entry, bool fsxLayout = true);

// Erases the variation's section and deletes its texture folder unless another
// variation uses it (said so in `note`). The sections after it move down by one
// number, so the run stays consecutive; when the section that becomes fltsim.0 has no
// title, the titled variation of the lowest number takes 0 instead (and the untitled
// section its number), so the aircraft stays listed. A section name used twice is
// never made the one the simulators read. The settings file is written first and the
// folder then moved aside and removed: whenever the command stops, the file names no
// missing folder and no half-deleted one is left under its name. When the folder cannot
// be marked for deletion the section stays.
// A delete needs no free room: on a disk without room for the settings file, the
// texture folder that goes makes it (removed first, then the file written; see
// DeleteOnAFullDisk in the source), and where it would not make enough, nothing is
// changed and the user is told.
VariationResult DeleteVariation(const CAircraftInfo& entry, bool fsxLayout = true);

// Settles what a create or delete that was cut short (a kill, a power cut) left in an
// aircraft's folder, once no running command holds it: temporary files and folders of
// the program's own are removed (RemoveStaleTemporaryFiles), and so are folders an
// older version's command left under its older temporary form with its unfinished mark
// in them; a folder marked unfinished stays (its mark removed) when a variation uses
// it, and is removed otherwise. Anything else stays, whatever its name. The lines for
// the debug log.
std::vector<std::string> RemoveVariationLeftovers(const std::filesystem::path& aircraftFolder, bool fsxLayout,
                                                  const std::filesystem::path& simulatorFolder);

// The dialog's description (lines joined by line breaks) as a value and back: a
// line break is written as "\n", so it can never start a new line in the file.
std::string DescriptionToValue(const std::string& text);
std::string ValueToDescription(const std::string& value);

// The checks of the dialog's OK button, in order; the error text or empty.
// `mode` 0 create, 1 properties; `listedTitles` the titles of the source list.
std::string CheckVariationInput(int mode, const std::string& title, const std::string& name,
                                const std::vector<std::string>& listedTitles);

extern const char* const kNeedTitle;
extern const char* const kDuplicateTitle;
extern const char* const kNeedName;
