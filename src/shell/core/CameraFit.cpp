/*
 * Works out where the camera stands to frame a model, and converts a camera x to and from the zoom
 * bar's position, scaled by the fitted distance.
 */
#include "shell/core/CameraFit.h"

#include "platform/Numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
// The smallest camera distance the zoom bar works with.
constexpr int32_t kMinCameraDistance = 1;
}  // namespace

float CameraDistanceForExtent(float g, float e0)
{
    const float a = 0.38f;
    // This equals -(g/2)/tan(a) + e0/2; for example, g=2 and e0=0 give about -2.50.
    return -std::cos(a) * ((g * 0.5f) / std::sin(a)) + e0 * 0.5f;
}

int32_t FittedCameraDistance(float x)
{
    int32_t d = Trunc(double(x) * 5.0);
    if (std::abs(int64_t(d)) < kMinCameraDistance)
        d = x > 0 ? kMinCameraDistance : -kMinCameraDistance;
    return d;
}

int ZoomPositionFor(double cameraX, int32_t cameraDistance)
{
    if (cameraDistance == 0)
        return 0;
    // For example, x=-2.5 with a distance of -12 gives -2500/12, truncated to -208.
    return std::clamp(Trunc(cameraX * 1000.0 / -double(cameraDistance)), -1000, 1000);
}

double CameraXForZoom(int position, int32_t cameraDistance)
{
    return double(position) * -double(cameraDistance) / 1000.0;
}

std::array<float, 3> FittedCameraPosition(const std::array<float, 6>& e)
{
    const float g = std::max(std::fabs(e[3] - e[2]), std::fabs(e[5] - e[4]));
    return {CameraDistanceForExtent(g, e[0]), (e[2] + e[3]) * 0.5f, (e[4] + e[5]) * 0.5f};
}
