#pragma once
// The main window's side of the options dialog: Edit > Options and the Edit bar's
// button, and what the dialog's OK applies to the running program.

class TMainWindow;

void WireOptions(TMainWindow* w);
void UnwireOptions(TMainWindow* w);

// Shown when OK would change the simulator folder while a texture is in the editor.
extern const char* const kSimulatorFolderWhileEditing;
