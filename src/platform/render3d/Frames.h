#pragma once
// The retained scene: a tree of frames, each with a position and an orientation
// relative to its parent, a rotation rate and a velocity that Move advances, the
// lights and the user visuals it carries. A frame without a parent is a scene; it
// holds the background colour that viewports clear to.

#include "platform/render3d/Math.h"

#include <functional>
#include <memory>
#include <vector>

namespace render3d {

class Frame;
class Viewport;

enum class LightType { Ambient, Directional };

// Colours are red, green, blue floats, not clamped (the lit colour is clamped).
class Light {
public:
    Light(LightType type, float r, float g, float b) : type_(type), color_(r, g, b) {}
    LightType Type() const { return type_; }
    void SetColorRGB(float r, float g, float b) { color_ = QVector3D(r, g, b); }
    QVector3D Color() const { return color_; }

private:
    LightType type_;
    QVector3D color_;
};

// Reason codes of a user-visual call.
enum class VisualReason { Render = 1 };

// A visual that draws itself through the device while a viewport renders: the
// callback gets the visual, the reason and the viewport. The device's world
// transform is the carrying frame's at that moment.
class UserVisual {
public:
    using Callback = std::function<bool(UserVisual&, VisualReason, Viewport&)>;
    explicit UserVisual(Callback cb) : callback_(std::move(cb)) {}
    void SetAppData(intptr_t v) { appData_ = v; }
    intptr_t AppData() const { return appData_; }
    bool Call(VisualReason reason, Viewport& vp) { return callback_ ? callback_(*this, reason, vp) : true; }

private:
    Callback callback_;
    intptr_t appData_ = 0;
};

class Frame : public std::enable_shared_from_this<Frame> {
public:
    // A frame in parent (none: a new scene).
    static std::shared_ptr<Frame> Create(const std::shared_ptr<Frame>& parent = nullptr);
    ~Frame();

    Frame* Parent() const { return parent_; }
    Frame* Scene();  // the root of the tree
    void AddChild(const std::shared_ptr<Frame>& child);  // takes it from its old parent
    void DeleteChild(Frame* child);
    const std::vector<std::shared_ptr<Frame>>& Children() const { return children_; }

    // Positions, orientations, rotations and velocities are given relative to a
    // reference frame; none means the parent.
    void SetPosition(const Frame* ref, const QVector3D& p);
    QVector3D GetPosition(const Frame* ref) const;
    // The frame's +z axis points along dir and its +y axis toward up. A zero
    // direction, a zero up vector or an up vector parallel to the direction leave
    // the orientation as it is (and the call answers false).
    bool SetOrientation(const Frame* ref, const QVector3D& dir, const QVector3D& up);
    void GetOrientation(const Frame* ref, QVector3D* dir, QVector3D* up) const;
    // Rotation of angle radians per time step about axis (through the frame's own
    // origin), the axis given in ref's coordinates.
    void SetRotation(const Frame* ref, const QVector3D& axis, float angle);
    // The axis (in ref's coordinates) and the angle per step.
    void GetRotation(const Frame* ref, QVector3D* axis, float* angle) const;
    // Velocity in ref's coordinates per time step; with rotation, it turns with the
    // frame's own rotation.
    void SetVelocity(const Frame* ref, const QVector3D& v, bool withRotation);
    QVector3D GetVelocity(const Frame* ref) const;

    // Advances this frame and every frame below it by delta time steps.
    void Move(float delta);

    // Local (frame to parent) and world (frame to scene) transforms.
    Matrix LocalTransform() const;
    Matrix WorldTransform() const;
    void SetLocalTransform(const Matrix& m);  // rotation part and position
    // Frame coordinates to scene coordinates and back.
    QVector3D Transform(const QVector3D& local) const;
    QVector3D InverseTransform(const QVector3D& world) const;

    void AddLight(const std::shared_ptr<Light>& l) { lights_.push_back(l); }
    void DeleteLight(const Light* l);
    const std::vector<std::shared_ptr<Light>>& Lights() const { return lights_; }
    void AddVisual(const std::shared_ptr<UserVisual>& v) { visuals_.push_back(v); }
    void DeleteVisual(const UserVisual* v);
    const std::vector<std::shared_ptr<UserVisual>>& Visuals() const { return visuals_; }

    // Scene background (red, green, blue in 0..1), read from the scene root.
    void SetSceneBackgroundRGB(float r, float g, float b) { background_ = QVector3D(r, g, b); }
    QVector3D SceneBackground() const { return background_; }

private:
    Frame() = default;
    Matrix RefToParent(const Frame* ref) const;  // ref coordinates -> parent coordinates

    Frame* parent_ = nullptr;
    std::vector<std::shared_ptr<Frame>> children_;
    Matrix rotation_ = Matrix::Identity();  // orientation, 3x3 part only
    QVector3D position_;
    QVector3D rotAxis_{0, 1, 0};  // in parent coordinates
    float rotAngle_ = 0.0f;
    QVector3D velocity_;  // in parent coordinates
    bool velocityWithRotation_ = false;
    std::vector<std::shared_ptr<Light>> lights_;
    std::vector<std::shared_ptr<UserVisual>> visuals_;
    QVector3D background_;
};

}  // namespace render3d
