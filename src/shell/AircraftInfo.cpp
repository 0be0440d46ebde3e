#include "shell/AircraftInfo.h"

std::unique_ptr<TAircraftList> AircraftList;

void FreeAircraftList() { AircraftList.reset(); }
