/*
 * Holds the scanned variations globally and looks up entries by index with bounds checks.
 */
#include "shell/core/AircraftInfo.h"

std::unique_ptr<TAircraftList> AircraftList;

void FreeAircraftList() { AircraftList.reset(); }

const CAircraftInfo* AircraftEntry(const TAircraftList* list, int index)
{
    if (!list || index < 0 || static_cast<size_t>(index) >= list->size())
        return nullptr;
    return (*list)[static_cast<size_t>(index)].get();
}
