#include "platform/render3d/Viewport.h"

#include "platform/render3d/Device.h"

#include <algorithm>

namespace render3d {

Viewport::Viewport(const std::shared_ptr<Device>& device, const std::shared_ptr<Frame>& camera, int x, int y,
                   int width, int height)
    : device_(device), camera_(camera), x_(x), y_(y), w_(width), h_(height)
{
}

float Viewport::Scale() const { return 0.5f * float(std::max(w_, h_)) / field_; }

Matrix Viewport::ViewMatrix() const
{
    return camera_ ? MatrixInverse(camera_->WorldTransform()) : Matrix::Identity();
}

Matrix Viewport::ScreenProjection() const
{
    const float s = Scale();
    const float cx = x_ + 0.5f * w_, cy = y_ + 0.5f * h_;
    const float q = back_ / (back_ - front_);
    Matrix p = Matrix::Zero();
    p.m[0][0] = s;
    p.m[1][1] = -s;
    p.m[2][0] = cx;
    p.m[2][1] = cy;
    p.m[2][2] = q;
    p.m[2][3] = 1.0f;
    p.m[3][2] = -front_ * q;
    return p;
}

Matrix Viewport::GlProjection() const
{
    // Same picture as ScreenProjection on a viewport of the rectangle's size, with
    // OpenGL's depth range: z_gl = 2 z - w.
    const float s = Scale();
    const float q = back_ / (back_ - front_);
    Matrix p = Matrix::Zero();
    p.m[0][0] = 2.0f * s / float(std::max(w_, 1));
    p.m[1][1] = 2.0f * s / float(std::max(h_, 1));
    p.m[2][2] = 2.0f * q - 1.0f;
    p.m[2][3] = 1.0f;
    p.m[3][2] = -2.0f * front_ * q;
    return p;
}

QVector4D Viewport::Transform(const QVector3D& world) const
{
    return Vec4Transform(Vec3Transform(world, ViewMatrix()), ScreenProjection());
}

QVector3D Viewport::InverseTransform(const QVector4D& screen) const
{
    const float s = Scale();
    const float w = screen.w();
    const float cx = x_ + 0.5f * w_, cy = y_ + 0.5f * h_;
    const QVector3D cam((screen.x() - cx * w) / s, -(screen.y() - cy * w) / s, w);
    return camera_ ? Vec3TransformCoord(cam, camera_->WorldTransform()) : cam;
}

void Viewport::Clear(bool target, bool zbuffer)
{
    auto dev = device_.lock();
    if (!dev)
        return;
    QVector3D bg;
    if (camera_)
        bg = camera_->Scene()->SceneBackground();
    dev->Clear(QRect(x_, y_, w_, h_), bg, target, zbuffer);
}

namespace {
void CollectLights(const Frame& f, QVector3D& ambient, std::vector<DirectionalLight>& dirs)
{
    if (!f.Lights().empty()) {
        const Matrix world = f.WorldTransform();
        for (const auto& l : f.Lights()) {
            if (l->Type() == LightType::Ambient)
                ambient += l->Color();
            else
                dirs.push_back({VectorNormalize(Vec3TransformNormal(QVector3D(0, 0, 1), world)), l->Color()});
        }
    }
    for (const auto& c : f.Children())
        CollectLights(*c, ambient, dirs);
}

void CallVisuals(Frame& f, Device& dev, Viewport& vp)
{
    if (!f.Visuals().empty()) {
        dev.SetTransform(TransformType::World, f.WorldTransform());
        // A copy: a callback may change the frame's visuals.
        auto visuals = f.Visuals();
        for (auto& v : visuals)
            v->Call(VisualReason::Render, vp);
    }
    auto children = f.Children();
    for (auto& c : children)
        CallVisuals(*c, dev, vp);
}
}  // namespace

void Viewport::Render(Frame* scene)
{
    auto dev = device_.lock();
    if (!dev || !scene || w_ <= 0 || h_ <= 0)
        return;
    QVector3D ambient;
    std::vector<DirectionalLight> dirs;
    CollectLights(*scene, ambient, dirs);
    dev->SetLights(ambient, std::move(dirs));
    dev->SetTransform(TransformType::View, ViewMatrix());
    dev->SetCurrentViewport(*this);
    dev->ResetPassStates();
    CallVisuals(*scene, *dev, *this);
}

}  // namespace render3d
