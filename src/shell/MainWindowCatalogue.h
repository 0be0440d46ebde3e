#pragma once
// The aircraft tree's commands on the main window: Refresh List and the three
// variation commands (tree menu and the Edit bar's button).

class TMainWindow;

// Connects the commands; called once by the main window's constructor.
void WireCatalogue(TMainWindow* window);

// Rescans the aircraft as the tree's commands do (no debug log lines).
void RescanAircraft(TMainWindow* window);
