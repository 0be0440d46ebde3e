// The 3D layer's maths and frames: left-handed row-vector conventions, the frame
// tree, and the viewport's screen transform and its inverse (no display needed).
#include "platform/render3d/Device.h"
#include "platform/render3d/Frames.h"
#include "platform/render3d/Math.h"
#include "platform/render3d/Viewport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace render3d;

namespace {

void ExpectVec(const QVector3D& got, const QVector3D& want, float tol = 1e-5f)
{
    EXPECT_NEAR(got.x(), want.x(), tol);
    EXPECT_NEAR(got.y(), want.y(), tol);
    EXPECT_NEAR(got.z(), want.z(), tol);
}

void ExpectMatrix(const Matrix& a, const Matrix& b, float tol = 1e-5f)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(a.m[i][j], b.m[i][j], tol) << i << "," << j;
}

constexpr float kPi = 3.14159265358979f;

}  // namespace

TEST(Render3dMath, RowVectorsAndTranslationInTheFourthRow)
{
    const Matrix t = MatrixTranslation(1, 2, 3);
    EXPECT_EQ(t.m[3][0], 1.0f);
    ExpectVec(Vec3TransformCoord(QVector3D(1, 1, 1), t), QVector3D(2, 3, 4));
    // "A then B" is A * B: rotate a quarter turn about y, then move along x.
    const Matrix ab = MatrixRotationY(kPi / 2) * MatrixTranslation(10, 0, 0);
    ExpectVec(Vec3TransformCoord(QVector3D(1, 0, 0), ab), QVector3D(10, 0, -1));
    // Normals ignore the translation and are not normalised.
    ExpectVec(Vec3TransformNormal(QVector3D(2, 0, 0), ab), QVector3D(0, 0, -2));
    // Vec3Transform returns the 4-vector without dividing.
    Matrix p = Matrix::Identity();
    p.m[3][3] = 2;
    EXPECT_EQ(Vec3Transform(QVector3D(1, 1, 1), p).w(), 2.0f);
    ExpectVec(Vec3TransformCoord(QVector3D(1, 1, 1), p), QVector3D(0.5f, 0.5f, 0.5f));
}

TEST(Render3dMath, LeftHandedRotationsTurnClockwiseSeenFromTheAxisTip)
{
    // Seen from +y down to the origin, a clockwise quarter turn takes +x to -z and
    // +z to +x.
    ExpectVec(Vec3TransformCoord(QVector3D(1, 0, 0), MatrixRotationY(kPi / 2)), QVector3D(0, 0, -1));
    ExpectVec(Vec3TransformCoord(QVector3D(0, 0, 1), MatrixRotationY(kPi / 2)), QVector3D(1, 0, 0));
    ExpectVec(Vec3TransformCoord(QVector3D(0, 1, 0), MatrixRotationX(kPi / 2)), QVector3D(0, 0, 1));
    ExpectVec(Vec3TransformCoord(QVector3D(1, 0, 0), MatrixRotationZ(kPi / 2)), QVector3D(0, 1, 0));
    // The axis form agrees with the three fixed axes and with the quaternion form.
    for (float a : {0.3f, -1.2f, 2.5f}) {
        ExpectMatrix(MatrixRotationAxis(QVector3D(0, 2, 0), a), MatrixRotationY(a));
        ExpectMatrix(MatrixRotationAxis(QVector3D(1, 0, 0), a), MatrixRotationX(a));
        ExpectMatrix(MatrixRotationAxis(QVector3D(0, 0, 1), a), MatrixRotationZ(a));
        const QVector3D axis = VectorNormalize(QVector3D(1, -2, 0.5f));
        const float s = std::sin(a / 2);
        ExpectMatrix(MatrixRotationQuaternion(axis.x() * s, axis.y() * s, axis.z() * s, std::cos(a / 2)),
                     MatrixRotationAxis(axis, a));
    }
    // A zero axis is no rotation.
    ExpectMatrix(MatrixRotationAxis(QVector3D(0, 0, 0), 1.0f), Matrix::Identity());
}

TEST(Render3dMath, InverseCrossAndNormalize)
{
    const Matrix m = MatrixRotationAxis(QVector3D(1, 1, 0), 0.7f) * MatrixScaling(2, 3, 4) * MatrixTranslation(5, -6, 7);
    bool ok = false;
    ExpectMatrix(m * MatrixInverse(m, &ok), Matrix::Identity(), 1e-5f);
    EXPECT_TRUE(ok);
    MatrixInverse(MatrixScaling(1, 0, 1), &ok);
    EXPECT_FALSE(ok);
    // Left-handed: y cross z = x.
    ExpectVec(VectorCross(QVector3D(0, 1, 0), QVector3D(0, 0, 1)), QVector3D(1, 0, 0));
    ExpectVec(VectorNormalize(QVector3D(3, 0, 4)), QVector3D(0.6f, 0, 0.8f));
    ExpectVec(VectorNormalize(QVector3D(0, 0, 0)), QVector3D(0, 0, 0));
}

TEST(Render3dMath, MatrixStackKeepsItsLastEntry)
{
    MatrixStack s;
    s.MultMatrixLocal(MatrixTranslation(1, 0, 0));
    s.Push();
    s.MultMatrixLocal(MatrixRotationY(kPi / 2));  // acts first, inside the translation
    ExpectVec(Vec3TransformCoord(QVector3D(1, 0, 0), s.Top()), QVector3D(1, 0, -1));
    s.Pop();
    ExpectVec(Vec3TransformCoord(QVector3D(0, 0, 0), s.Top()), QVector3D(1, 0, 0));
    s.Pop();
    s.Pop();  // popping the last entry does nothing
    EXPECT_EQ(s.Depth(), 1u);
    ExpectVec(Vec3TransformCoord(QVector3D(0, 0, 0), s.Top()), QVector3D(1, 0, 0));
}

TEST(Render3dMath, SphereMapTakesWorldBeforeView)
{
    // The model turned about y and the camera about x: the normal goes through the
    // model's turn first, then the camera's (the other order gives another result
    // whenever both rotate).
    const Matrix world = MatrixRotationY(kPi / 2);
    const Matrix view = MatrixRotationX(kPi / 4);
    const QVector3D n(1, 0, 0);
    const QVector3D expected = VectorNormalize(Vec3TransformNormal(Vec3TransformNormal(n, world), view));
    const QVector2D uv = SphereMapUV(n * 50.0f, world, view);  // long normals are normalised
    EXPECT_NEAR(uv.x(), (expected.x() + 1) / 2, 1e-5f);
    EXPECT_NEAR(uv.y(), (1 - expected.y()) / 2, 1e-5f);
    const QVector3D wrong = VectorNormalize(Vec3TransformNormal(n, view * world));
    EXPECT_GT(std::fabs((wrong.x() + 1) / 2 - uv.x()) + std::fabs((1 - wrong.y()) / 2 - uv.y()), 0.1f);
}

TEST(Render3dFrames, ChildTransformsComposeWithTheParents)
{
    auto scene = Frame::Create();
    auto a = Frame::Create(scene);
    auto b = Frame::Create(a);
    a->SetPosition(nullptr, QVector3D(10, 0, 0));
    a->SetOrientation(nullptr, QVector3D(1, 0, 0), QVector3D(0, 1, 0));  // a's +z is the scene's +x
    b->SetPosition(nullptr, QVector3D(0, 0, 2));                          // 2 along a's +z
    ExpectVec(b->GetPosition(scene.get()), QVector3D(12, 0, 0));
    ExpectVec(b->Transform(QVector3D(0, 0, 1)), QVector3D(13, 0, 0));
    ExpectVec(b->InverseTransform(QVector3D(13, 0, 0)), QVector3D(0, 0, 1));
    // A position given relative to another frame.
    b->SetPosition(scene.get(), QVector3D(10, 5, 0));
    ExpectVec(b->GetPosition(nullptr), QVector3D(0, 5, 0));
    ExpectVec(b->GetPosition(scene.get()), QVector3D(10, 5, 0));
    // Moving a frame to another parent keeps it alive once.
    scene->AddChild(b);
    EXPECT_EQ(b->Parent(), scene.get());
    EXPECT_EQ(a->Children().size(), 0u);
}

TEST(Render3dFrames, OrientationWithoutADirectionIsLeftAlone)
{
    auto scene = Frame::Create();
    auto cam = Frame::Create(scene);
    ASSERT_TRUE(cam->SetOrientation(nullptr, QVector3D(1, 0, 0), QVector3D(0, 1, 0)));
    EXPECT_FALSE(cam->SetOrientation(nullptr, QVector3D(0, 0, 0), QVector3D(0, 1, 0)));
    EXPECT_FALSE(cam->SetOrientation(nullptr, QVector3D(0, 2, 0), QVector3D(0, 1, 0)));  // up along the direction
    EXPECT_FALSE(cam->SetOrientation(nullptr, QVector3D(1, 0, 0), QVector3D(0, 0, 0)));
    QVector3D dir, up;
    cam->GetOrientation(nullptr, &dir, &up);
    ExpectVec(dir, QVector3D(1, 0, 0));
    ExpectVec(up, QVector3D(0, 1, 0));
    // An up vector not square to the direction is squared up.
    cam->SetOrientation(nullptr, QVector3D(0, 0, 1), QVector3D(0, 1, 1));
    cam->GetOrientation(nullptr, &dir, &up);
    ExpectVec(up, QVector3D(0, 1, 0));
}

TEST(Render3dFrames, MoveAdvancesRotationAndVelocity)
{
    auto scene = Frame::Create();
    auto camera = Frame::Create(scene);
    auto model = Frame::Create(scene);
    model->SetPosition(nullptr, QVector3D(0, 0, 10));
    model->SetRotation(nullptr, QVector3D(0, 1, 0), kPi / 2);
    scene->Move(1.0f);
    // Turned about its own origin, not about the scene's.
    ExpectVec(model->GetPosition(nullptr), QVector3D(0, 0, 10));
    ExpectVec(model->Transform(QVector3D(1, 0, 0)), QVector3D(0, 0, 9), 1e-4f);
    QVector3D axis;
    float angle = 0;
    model->GetRotation(nullptr, &axis, &angle);
    EXPECT_FLOAT_EQ(angle, kPi / 2);
    // A rotation given relative to a camera that looks along +x uses the camera's axes.
    camera->SetOrientation(nullptr, QVector3D(1, 0, 0), QVector3D(0, 1, 0));
    model->SetRotation(camera.get(), QVector3D(0, 0, 1), 0.25f);
    model->GetRotation(nullptr, &axis, &angle);
    ExpectVec(axis, QVector3D(1, 0, 0));
    model->GetRotation(camera.get(), &axis, nullptr);
    ExpectVec(axis, QVector3D(0, 0, 1));
    model->SetRotation(nullptr, QVector3D(0, 1, 0), 0);
    model->SetVelocity(scene.get(), QVector3D(1, 0, 0), false);
    scene->Move(1.0f);
    scene->Move(1.0f);
    ExpectVec(model->GetPosition(nullptr), QVector3D(2, 0, 10));
}

TEST(Render3dViewport, TransformAndInverseTransformRoundTrip)
{
    auto device = std::make_shared<Device>(801, 601, true);
    auto scene = Frame::Create();
    auto camera = Frame::Create(scene);
    camera->SetPosition(nullptr, QVector3D(-100, 0, 0));
    camera->SetOrientation(nullptr, QVector3D(1, 0, 0), QVector3D(0, 1, 0));
    Viewport vp(device, camera, 401, 301, 400, 300);
    vp.SetBack(32768);
    // The point straight ahead lands on the viewport's centre; depth 0 at the front
    // plane and 1 at the back one; w is the distance along the camera's axis.
    QVector4D s = vp.Transform(QVector3D(0, 0, 0));
    EXPECT_NEAR(s.x() / s.w(), 601.0f, 1e-4f);
    EXPECT_NEAR(s.y() / s.w(), 451.0f, 1e-4f);
    EXPECT_NEAR(s.w(), 100.0f, 1e-4f);
    s = vp.Transform(QVector3D(-99, 0, 0));
    EXPECT_NEAR(s.z() / s.w(), 0.0f, 1e-6f);
    s = vp.Transform(QVector3D(32668, 0, 0));
    EXPECT_NEAR(s.z() / s.w(), 1.0f, 1e-5f);
    // Up is up on the screen (y down), the camera's right is the scene's -z; field 0.5
    // spans half the larger side at distance 1.
    s = vp.Transform(QVector3D(0, 10, 0));
    EXPECT_NEAR(s.y() / s.w(), 451.0f - 200.0f * 10 / 100 / 0.5f, 1e-3f);
    s = vp.Transform(QVector3D(0, 0, -10));
    EXPECT_NEAR(s.x() / s.w(), 601.0f + 200.0f * 10 / 100 / 0.5f, 1e-3f);
    // Round trip to within 1e-4 pixels, including the move of a dragged frame.
    for (QVector3D p : {QVector3D(0, 0, 0), QVector3D(12, -7, 3), QVector3D(-50, 20, -40), QVector3D(500, 1, 2)}) {
        const QVector4D h = vp.Transform(p);
        const QVector3D back = vp.InverseTransform(h);
        const QVector4D again = vp.Transform(back);
        EXPECT_NEAR(again.x() / again.w(), h.x() / h.w(), 1e-4f);
        EXPECT_NEAR(again.y() / again.w(), h.y() / h.w(), 1e-4f);
        ExpectVec(back, p, 1e-3f);
        QVector4D moved = h;
        moved.setX(h.x() + 3 * h.w());
        moved.setY(h.y() + 4 * h.w());
        const QVector4D m2 = vp.Transform(vp.InverseTransform(moved));
        EXPECT_NEAR(m2.x() / m2.w(), h.x() / h.w() + 3, 1e-3f);
        EXPECT_NEAR(m2.y() / m2.w(), h.y() / h.w() + 4, 1e-3f);
    }
}

TEST(Render3dViewport, RenderCallsVisualsWithTheirFramesWorldTransform)
{
    // No OpenGL is touched until something draws, so the walk runs headless.
    auto device = std::make_shared<Device>(64, 64, false);
    auto scene = Frame::Create();
    auto camera = Frame::Create(scene);
    auto model = Frame::Create(scene);
    auto part = Frame::Create(model);
    model->SetPosition(nullptr, QVector3D(0, 0, 10));
    part->SetPosition(nullptr, QVector3D(1, 0, 0));
    Viewport vp(device, camera, 0, 0, 64, 64);
    std::vector<QVector3D> origins;
    int calls = 0;
    auto visual = std::make_shared<UserVisual>([&](UserVisual& v, VisualReason r, Viewport& port) {
        EXPECT_EQ(r, VisualReason::Render);
        EXPECT_EQ(&port, &vp);
        EXPECT_EQ(v.AppData(), 7);
        ++calls;
        origins.push_back(Vec3TransformCoord(QVector3D(0, 0, 0), port.GetDevice()->GetTransform(TransformType::World)));
        return true;
    });
    visual->SetAppData(7);
    model->AddVisual(visual);
    part->AddVisual(visual);
    vp.Render(scene.get());
    ASSERT_EQ(calls, 2);
    ExpectVec(origins[0], QVector3D(0, 0, 10));
    ExpectVec(origins[1], QVector3D(1, 0, 10));
    // The view transform is the camera's inverse.
    camera->SetPosition(nullptr, QVector3D(0, 0, -5));
    vp.Render(scene.get());
    ExpectVec(Vec3TransformCoord(QVector3D(0, 0, 0), device->GetTransform(TransformType::View)), QVector3D(0, 0, 5));
    // With the device gone the viewport does nothing.
    device.reset();
    calls = 0;
    vp.Render(scene.get());
    EXPECT_EQ(calls, 0);
}

TEST(Render3dFrames, TurnRelativeToTheCameraFollowsTheMouse)
{
    // A drag to the right turns the model about the camera's -y axis, a drag upward
    // about its +x axis: the side nearest the camera moves with the mouse.
    auto scene = Frame::Create();
    auto camera = Frame::Create(scene);
    camera->SetPosition(nullptr, QVector3D(-100, 0, 0));
    camera->SetOrientation(nullptr, QVector3D(1, 0, 0), QVector3D(0, 1, 0));
    auto device = std::make_shared<Device>(400, 300, true);
    Viewport vp(device, camera, 0, 0, 400, 300);
    vp.SetBack(32768);
    struct Case {
        QVector3D axis;
        int dx, dy;  // expected sign of the near point's move on the screen (y down)
    };
    for (const Case& c : {Case{{0, -1, 0}, 1, 0}, Case{{1, 0, 0}, 0, -1}}) {
        auto model = Frame::Create(scene);
        const QVector3D near(-10, 0, 0);  // the model's side toward the camera
        const QVector4D before = vp.Transform(model->Transform(near));
        model->SetRotation(camera.get(), c.axis, 0.1f);
        scene->Move(1.0f);
        const QVector4D after = vp.Transform(model->Transform(near));
        const float mx = after.x() / after.w() - before.x() / before.w();
        const float my = after.y() / after.w() - before.y() / before.w();
        EXPECT_EQ(mx > 0.5f ? 1 : mx < -0.5f ? -1 : 0, c.dx);
        EXPECT_EQ(my > 0.5f ? 1 : my < -0.5f ? -1 : 0, c.dy);
        scene->DeleteChild(model.get());
    }
}
