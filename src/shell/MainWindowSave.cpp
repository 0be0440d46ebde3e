// Saving the open aircraft's textures.

#include "shell/MainWindow.h"

bool TMainWindow::SaveClick() { return false; }
bool TMainWindow::SaveAllTextures(bool, bool) { return false; }
void TMainWindow::SaveText() {}
void TMainWindow::SaveTextAs() {}
