#pragma once
// A viewport: a rectangle of a device seen through a camera frame. The camera
// looks along its frame's +z axis with +y up. The projection is a perspective one:
// field is the tangent of half the viewing angle across the larger of the
// viewport's two sides (the scale is the same on both axes), front and back are the
// clipping planes' distances.
//
// Screen coordinates are device pixels, x to the right and y down from the device's
// top-left corner (the viewport's offset included); depth runs from 0 at the front
// plane to 1 at the back plane.

#include "platform/render3d/Frames.h"

#include <memory>

namespace render3d {

class Device;

class Viewport {
public:
    Viewport(const std::shared_ptr<Device>& device, const std::shared_ptr<Frame>& camera, int x, int y, int width,
             int height);

    int X() const { return x_; }
    int Y() const { return y_; }
    int Width() const { return w_; }
    int Height() const { return h_; }
    std::shared_ptr<Device> GetDevice() const { return device_.lock(); }
    Frame* Camera() const { return camera_.get(); }
    void SetCamera(const std::shared_ptr<Frame>& camera) { camera_ = camera; }

    void SetFront(float f) { front_ = f; }
    void SetBack(float b) { back_ = b; }
    void SetField(float f) { field_ = f; }
    float Front() const { return front_; }
    float Back() const { return back_; }
    float Field() const { return field_; }

    // Clears the viewport's rectangle to the camera's scene background.
    void Clear(bool target = true, bool zbuffer = true);
    // Renders the scene: collects its lights, sets the view from the camera, then
    // calls every user visual, the device's world transform set to its frame.
    void Render(Frame* scene);

    // Scene coordinates to homogeneous screen coordinates (x, y, z, w): x / w and
    // y / w are device pixels, z / w the depth, w the distance along the camera's z.
    QVector4D Transform(const QVector3D& world) const;
    // The inverse: homogeneous screen coordinates back to scene coordinates.
    QVector3D InverseTransform(const QVector4D& screen) const;

    // Scene to camera coordinates.
    Matrix ViewMatrix() const;
    // Camera coordinates to homogeneous screen coordinates (as Transform).
    Matrix ScreenProjection() const;
    // Camera coordinates to OpenGL clip coordinates for this viewport's rectangle.
    Matrix GlProjection() const;

private:
    float Scale() const;  // pixels per unit at distance 1

    std::weak_ptr<Device> device_;
    std::shared_ptr<Frame> camera_;
    int x_, y_, w_, h_;
    float front_ = 1.0f, back_ = 100.0f, field_ = 0.5f;
};

}  // namespace render3d
