/*
 * Keeps a tree of frames in which parents own their children through shared pointers and each
 * child points back with a raw parent pointer. Matrices act on row vectors, so a world transform
 * is the local one followed by each ancestor's, and a reference frame's coordinates reach the
 * parent's through the reference's world transform and the inverse of the parent's. Setters
 * convert their input into parent coordinates once, getters convert back on each call, and Move
 * advances a frame and then its children.
 */
#include "platform/render3d/Frames.h"

#include <algorithm>
#include <cmath>

namespace render3d {

namespace {
// Keeps the upper 3x3 (rotation, with any scale in it) and clears the translation row and column
// 3, so directions can be mapped without an offset.
Matrix RotationPart(const Matrix& m)
{
    Matrix r = m;
    r.m[0][3] = r.m[1][3] = r.m[2][3] = 0.0f;
    r.m[3][0] = r.m[3][1] = r.m[3][2] = 0.0f;
    r.m[3][3] = 1.0f;
    return r;
}

// The world transform of a frame; the identity for none (the parent of a scene).
Matrix WorldOf(const Frame* f) { return f ? f->WorldTransform() : Matrix::Identity(); }
}  // namespace

std::shared_ptr<Frame> Frame::Create(const std::shared_ptr<Frame>& parent)
{
    std::shared_ptr<Frame> f(new Frame());
    if (parent)
        parent->AddChild(f);
    return f;
}

Frame::~Frame()
{
    // Children may still be owned elsewhere; clearing their back pointers keeps them from pointing
    // at this destroyed frame.
    for (auto& c : children_)
        c->parent_ = nullptr;
}

Frame* Frame::Scene()
{
    Frame* f = this;
    while (f->parent_)
        f = f->parent_;
    return f;
}

void Frame::AddChild(const std::shared_ptr<Frame>& child)
{
    if (!child || child.get() == this)
        return;
    if (child->parent_ == this)
        return;
    // child may refer to the very element that DeleteChild erases from the old parent; this extra
    // owner keeps the frame alive through the move.
    std::shared_ptr<Frame> keep = child;
    if (child->parent_)
        child->parent_->DeleteChild(child.get());
    child->parent_ = this;
    children_.push_back(keep);
}

void Frame::DeleteChild(Frame* child)
{
    auto it = std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == child; });
    if (it == children_.end())
        return;
    (*it)->parent_ = nullptr;
    // The back pointer was cleared first because this erase may drop the last owner.
    children_.erase(it);
}

Matrix Frame::LocalTransform() const
{
    Matrix m = rotation_;
    m.m[3][0] = position_.x();
    m.m[3][1] = position_.y();
    m.m[3][2] = position_.z();
    return m;
}

void Frame::SetLocalTransform(const Matrix& m)
{
    rotation_ = RotationPart(m);
    position_ = QVector3D(m.m[3][0], m.m[3][1], m.m[3][2]);
}

Matrix Frame::WorldTransform() const
{
    Matrix m = LocalTransform();
    for (const Frame* p = parent_; p; p = p->parent_)
        m = m * p->LocalTransform();
    return m;
}

Matrix Frame::RefToParent(const Frame* ref) const
{
    if (!ref || ref == parent_)
        return Matrix::Identity();
    return ref->WorldTransform() * MatrixInverse(WorldOf(parent_));
}

QVector3D Frame::Transform(const QVector3D& local) const { return Vec3TransformCoord(local, WorldTransform()); }

QVector3D Frame::InverseTransform(const QVector3D& world) const
{
    return Vec3TransformCoord(world, MatrixInverse(WorldTransform()));
}

void Frame::SetPosition(const Frame* ref, const QVector3D& p) { position_ = Vec3TransformCoord(p, RefToParent(ref)); }

QVector3D Frame::GetPosition(const Frame* ref) const
{
    // Example: a parent translated by (10,0,0) and position_ (1,2,3) give world (11,2,3); with ref
    // null, the parent's inverse brings it back to (1,2,3).
    const QVector3D world = Vec3TransformCoord(position_, WorldOf(parent_));
    if (!ref)
        ref = parent_;
    if (!ref)
        return world;
    return ref->InverseTransform(world);
}

bool Frame::SetOrientation(const Frame* ref, const QVector3D& dir, const QVector3D& up)
{
    const Matrix toParent = RotationPart(RefToParent(ref));
    const QVector3D z = VectorNormalize(Vec3TransformNormal(dir, toParent));
    const QVector3D u = VectorNormalize(Vec3TransformNormal(up, toParent));
    if (z.isNull() || u.isNull())
        return false;
    // Example: dir (0,0,1) and up (0,1,0) give x (1,0,0), y (0,1,0) and the identity; y comes from
    // dir x x, so an up vector not perpendicular to dir is straightened.
    const QVector3D x = VectorNormalize(VectorCross(u, z));
    if (x.isNull())
        return false;
    const QVector3D y = VectorCross(z, x);
    Matrix r = Matrix::Identity();
    const QVector3D rows[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) {
        r.m[i][0] = rows[i].x();
        r.m[i][1] = rows[i].y();
        r.m[i][2] = rows[i].z();
    }
    rotation_ = r;
    return true;
}

void Frame::GetOrientation(const Frame* ref, QVector3D* dir, QVector3D* up) const
{
    Matrix toRef = rotation_;
    if (ref && ref != parent_) {
        toRef = rotation_ * RotationPart(WorldOf(parent_) * MatrixInverse(ref->WorldTransform()));
    }
    if (dir)
        *dir = VectorNormalize(Vec3TransformNormal(QVector3D(0, 0, 1), toRef));
    if (up)
        *up = VectorNormalize(Vec3TransformNormal(QVector3D(0, 1, 0), toRef));
}

void Frame::SetRotation(const Frame* ref, const QVector3D& axis, float angle)
{
    rotAxis_ = Vec3TransformNormal(axis, RotationPart(RefToParent(ref)));
    rotAngle_ = angle;
}

void Frame::GetRotation(const Frame* ref, QVector3D* axis, float* angle) const
{
    if (axis) {
        Matrix parentToRef = Matrix::Identity();
        if (ref && ref != parent_)
            parentToRef = MatrixInverse(RefToParent(ref));
        *axis = Vec3TransformNormal(rotAxis_, RotationPart(parentToRef));
    }
    if (angle)
        *angle = rotAngle_;
}

void Frame::SetVelocity(const Frame* ref, const QVector3D& v, bool withRotation)
{
    velocity_ = Vec3TransformNormal(v, RotationPart(RefToParent(ref)));
    velocityWithRotation_ = withRotation;
}

QVector3D Frame::GetVelocity(const Frame* ref) const
{
    if (!ref || ref == parent_)
        return velocity_;
    return Vec3TransformNormal(velocity_, RotationPart(MatrixInverse(RefToParent(ref))));
}

void Frame::Move(float delta)
{
    if (rotAngle_ != 0.0f) {
        // The per-step angle is scaled by delta; multiplying on the right turns the frame about
        // the axis in parent coordinates and leaves position_ alone.
        const Matrix turn = MatrixRotationAxis(rotAxis_, rotAngle_ * delta);
        rotation_ = rotation_ * turn;
        if (velocityWithRotation_)
            velocity_ = Vec3TransformNormal(velocity_, turn);
    }
    position_ += velocity_ * delta;
    for (auto& c : children_)
        c->Move(delta);
}

void Frame::DeleteLight(const Light* l)
{
    // Every entry holding this light goes, so one added twice is removed at once.
    std::erase_if(lights_, [&](const auto& x) { return x.get() == l; });
}

void Frame::DeleteVisual(const UserVisual* v)
{
    std::erase_if(visuals_, [&](const auto& x) { return x.get() == v; });
}

}  // namespace render3d
