#include "shell/core/ZoomRepeat.h"

#include "platform/Numbers.h"

#include <algorithm>
#include <cstdlib>

bool ZoomRepeat::PressButton(bool leftButton, bool out)
{
    if (!leftButton)
        return false;
    mode_ = Button;
    step_ = 1.0f;
    out_ = out ? 1 : 0;
    return true;
}

bool ZoomRepeat::ReleaseButton(bool leftButton)
{
    if (!leftButton)
        return false;
    mode_ = None;
    return true;
}

void ZoomRepeat::BeginZoomDrag(int barPosition, int x, int y)
{
    mode_ = Drag;
    step_ = 0.01f;
    dragPosition_ = barPosition;
    lastX_ = x;
    anchorY_ = lastY_ = y;
}

void ZoomRepeat::BeginDrag(bool ctrl, int x, int y)
{
    drag_ = ctrl ? Move : Turn;
    lastX_ = x;
    lastY_ = y;
}

bool ZoomRepeat::StopRepeat()
{
    if (mode_ == None)
        return false;
    mode_ = None;
    return true;
}

bool ZoomRepeat::EndDrag()
{
    const bool zooming = mode_ == Drag;
    if (zooming)
        mode_ = None;
    drag_ = NoDrag;
    return zooming;
}

void ZoomRepeat::ZoomDragMove(int x, int y)
{
    y &= 0xFFFF;
    if (y > kMaxY)
        y = 0;
    step_ = float(std::abs(y - anchorY_)) * kStepPerPixel;
    if (y < lastY_)
        out_ = 0;
    else if (y > lastY_)
        out_ = 1;
    lastX_ = x;
    lastY_ = y;
}

ZoomRepeat::Delta ZoomRepeat::DragMove(int x, int y)
{
    const Delta d{x - lastX_, y - lastY_};
    lastX_ = x;
    lastY_ = y;
    return d;
}

std::optional<int> ZoomRepeat::Tick(int barPosition, int barMinimum, int nearest)
{
    if (mode_ == None)
        return std::nullopt;
    if (mode_ == Drag) {
        dragPosition_ += out_ ? -step_ : step_;
        dragPosition_ = std::clamp(dragPosition_, double(barMinimum), double(nearest));
        return Trunc(dragPosition_);
    }
    const double p = barPosition;
    return Trunc(out_ ? p - step_ : p + step_);
}
