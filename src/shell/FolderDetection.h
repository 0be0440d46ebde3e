#pragma once
// Asking for the simulator's main folder when none is configured.

class QWidget;

// Lets the user choose the simulator's folder. When one is chosen, it becomes
// Config.FsPath at once and Config.FsxLayout tells whether it has the newer layout
// (a "SimObjects" folder below it). Returns true when a folder was chosen.
bool DetectSimulatorFolder(QWidget* owner);

// Whether a folder has the newer layout ("SimObjects" below it, in any letter case).
bool HasNewerLayout(const char* folder);
