#pragma once
// The variations of a settings file as the simulators read them, and the renumbering a
// deleted variation needs. The simulators read [fltsim.0], [fltsim.1], ... up to the
// first number that no section has, each from the first section of that name; a later
// section of a name already used is never read. Real files do hold such shadowed
// sections; a deletion keeps every line of them where it is and never lets the
// simulators read one.

#include "platform/IniFile.h"
#include "platform/Result.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// One section header of the text, every occurrence in file order: the name between the
// brackets (trimmed, as the settings reader takes it), where that name stands in the
// text, and the section's bytes in the text, from its header line up to the next
// header (or the end).
struct SectionHeading {
    std::string name;
    size_t begin = 0, end = 0;
    size_t nameAt = 0;
};
std::vector<SectionHeading> SectionHeadings(std::string_view text);

// The number of a section name of the form "fltsim.N" (any letter case, N written in
// decimal without leading zeros, as the simulators ask for it); -1 for any other name.
long long SimulatorVariationNumber(std::string_view name);

// The headings the simulators read as variations, in number order (indices into
// `headings`): for 0, 1, ... while a section of that number exists, the first of them.
std::vector<size_t> SimulatorRun(const std::vector<SectionHeading>& headings);

// Erases the first section named `section` and renumbers the others so that the
// simulators still read every variation they read before (under its number or
// another), and nothing they did not read but a section that lay beyond a gap in the
// numbers:
//  - sections of one number move together: a shadowed copy keeps standing behind the
//    section it shadows, and a section whose name is no simulator number ([fltsim.01],
//    [fltsim.x]) is never renamed;
//  - the program lists an aircraft by its fltsim.0: when a titled variation is left
//    that may take number 0, the section of number 0 has a title;
//  - of the renumberings that do all this (none; the run after the erased section one
//    number down; the last of the run in the freed number; the titled variation of the
//    lowest number, in the run or beyond it, first and the run after it), the one that
//    renames the fewest shadowed copies, lets the fewest sections beyond a gap join,
//    keeps the order the simulators list the variations in best, and renames the
//    fewest sections.
// Only the names in the headers of renamed sections change; nothing else is written,
// no name of the program's own in particular. When no renumbering does it (a shadowed
// copy of the erased section would be read in its place), nothing changes and the
// failure says which section prevents it.
Result EraseVariationSection(IniFile& ini, const std::string& section);
