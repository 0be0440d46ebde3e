#pragma once
// The screen's cursor slots that the program fills with its own cursors:
// 150 "ZOOM_QOR", 151 "ZOOM_IN", 152 "ZOOM_OUT".

#include <QCursor>

constexpr int crZoomQor = 150;
constexpr int crZoomIn = 151;
constexpr int crZoomOut = 152;

// Fills the slots (once; later calls do nothing).
void LoadProgramCursors();
// The cursor of a slot; the arrow for a slot that holds none.
QCursor ScreenCursor(int slot);
