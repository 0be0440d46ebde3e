#pragma once
// Where the camera must stand to show the whole model, and the zoom bar's position for
// a camera: the arithmetic of the main window's camera fit and zoom bar, free of widgets.

#include <array>
#include <cstdint>

// The camera x that shows an extent `g` (the larger of the model's y and z spans), with
// e0 the scene's smallest x.
float CameraDistanceForExtent(float g, float e0);
// Five times the fitted camera x, truncated, as the zoom bar's scale: never 0 (the bar
// divides by it).
int32_t FittedCameraDistance(float x);
// The zoom bar's position (-1000 to 1000) for a camera at x; 0 without a distance.
int ZoomPositionFor(double cameraX, int32_t cameraDistance);
// The camera x for a zoom bar position.
double CameraXForZoom(int position, int32_t cameraDistance);
// Where the camera sees the whole model of `extents` (min x, max x, min y, max y, min z,
// max z): x, y, z.
std::array<float, 3> FittedCameraPosition(const std::array<float, 6>& extents);
