#include "model3d/ui/Janela3d.h"

#include "model3d/ui/ViewSurface.h"
#include "model3d/ui/Visual3d.h"
#include "platform/render3d/Device.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMouseEvent>

#include <algorithm>

using render3d::Frame;
using render3d::Light;
using render3d::LightType;

namespace {

constexpr float kBackPlane = 32768.0f;

ViewMouseMessage MessageOf(const QMouseEvent* e)
{
    ViewMouseMessage m;
    const QPoint p = e->position().toPoint();
    m.x = p.x();
    m.y = p.y();
    m.leftButton = e->buttons() & Qt::LeftButton;
    m.rightButton = e->buttons() & Qt::RightButton;
    m.middleButton = e->buttons() & Qt::MiddleButton;
    m.shift = e->modifiers() & Qt::ShiftModifier;
    m.ctrl = e->modifiers() & Qt::ControlModifier;
    return m;
}

}  // namespace

CJanela3d::CJanela3d() = default;

CJanela3d::~CJanela3d() { Detach(); }

QWidget* CJanela3d::Surface() const { return container_; }

ViewSurface* CJanela3d::SurfaceWindow() const { return surface_; }

void CJanela3d::Detach()
{
    // The surface (with the container that owns it) goes first.
    delete container_.data();
    container_ = nullptr;
    surface_ = nullptr;
    if (control_) {
        control_->removeEventFilter(this);
        control_->setAcceptDrops(hadAcceptDrops_);
        control_->setMouseTracking(hadMouseTracking_);
    }
    viewport_.reset();
    camera_.reset();
    directional_.reset();
    ambient_.reset();
    model_.reset();
    lightFrame_.reset();
    scene_.reset();
}

bool CJanela3d::Attach(CInterfaceVisual3d* owner, QWidget* control)
{
    if (!owner || !control || !owner->Device())
        return false;  // nothing to draw on: no view, nothing hooked
    owner_ = owner;
    control_ = control;
    screenRect_ = QRect(control->mapToGlobal(QPoint(0, 0)), control->size());
    viewRect_ = control->geometry();

    scene_ = Frame::Create();
    lightFrame_ = Frame::Create(scene_);
    const float d = 5.0f * owner_->DirectionalLevel(), a = owner_->AmbientLevel();
    directional_ = std::make_shared<Light>(LightType::Directional, d, d, d);
    ambient_ = std::make_shared<Light>(LightType::Ambient, a, a, a);
    lightFrame_->SetPosition(scene_.get(), QVector3D(2, 2, 5));
    lightFrame_->SetOrientation(scene_.get(), QVector3D(-1, -1, 1), QVector3D(0, 1, 0));
    lightFrame_->AddLight(directional_);
    scene_->AddLight(ambient_);
    UpdateBackground();
    model_ = Frame::Create(scene_);
    model_->SetPosition(scene_.get(), QVector3D(0, 0, 10));
    CreateCamera();
    if (!CreateViewport(control->x(), control->y(), control->width(), control->height())) {
        Detach();
        control_ = nullptr;
        return false;
    }
    hadAcceptDrops_ = control->acceptDrops();
    control->setAcceptDrops(true);
    // Moves without a button are reported too.
    hadMouseTracking_ = control->hasMouseTracking();
    control->setMouseTracking(true);
    control->installEventFilter(this);
    // A device that draws with OpenGL gets a surface to draw on; one without (a test's
    // stand-in device) leaves the widget as it is.
    texts_ = std::make_unique<ViewTextPicture>();
    if (owner->Device()->IsRealized()) {
        surface_ = new ViewSurface(control, [this](ViewSurface& s) { DrawFrame(s); });
        surface_->setObjectName(control->objectName() + "Window");
        // An uncovered window shows its last picture; a frame follows from the event
        // loop with whatever changed since.
        surface_->OnShownAgain([this] {
            if (owner_)
                owner_->RequestRender();
        });
        container_ = surface_->Container();
        container_->setObjectName(control->objectName() + "Surface");
        container_->show();
    }
    return true;
}

void CJanela3d::CreateCamera()
{
    // The side view the camera fit expects: from -x along +x, +y up.
    camera_ = Frame::Create(scene_);
    camera_->SetPosition(scene_.get(), QVector3D(-100, 0, 0));
    camera_->SetOrientation(scene_.get(), QVector3D(1, 0, 0), QVector3D(0, 1, 0));
    cameraX_ = -100;
    cameraY_ = cameraZ_ = 0;
}

bool CJanela3d::CreateViewport(int x, int y, int width, int height)
{
    auto device = owner_ ? owner_->Device() : nullptr;
    viewport_.reset();
    if (!device)
        return false;
    // A widget that is not laid out yet has no size; its view gets one at the first
    // layout.
    viewport_ = std::make_unique<render3d::Viewport>(device, camera_, x, y, std::max(width, 1), std::max(height, 1));
    viewport_->SetFront(1.0f);
    viewport_->SetField(0.5f);
    viewport_->SetBack(kBackPlane);
    return true;
}

void CJanela3d::Resize(int x, int y, int width, int height, bool hardware)
{
    if (width < 1 || height < 1 || !owner_)
        return;
    auto device = owner_->Device();
    if (!device || device->Width() < width || device->Height() < height) {
        owner_->RecreateDevice(width, height, hardware);
    } else {
        CreateViewport(x, y, width, height);
        if (control_)
            control_->setGeometry(x, y, width, height);
    }
    viewRect_ = QRect(x, y, width, height);
    if (control_)
        screenRect_ = QRect(control_->mapToGlobal(QPoint(0, 0)), control_->size());
}

void CJanela3d::SetCameraPosition(float x, float y, float z)
{
    if (!camera_)
        return;
    camera_->SetPosition(scene_.get(), QVector3D(x, y, z));
    cameraX_ = x;
    cameraY_ = y;
    cameraZ_ = z;
}

void CJanela3d::SetCameraOrientation(float dx, float dy, float dz, float ux, float uy, float uz)
{
    // A zero direction (as the start-up and the view commands pass) keeps the camera's
    // orientation.
    if (camera_)
        camera_->SetOrientation(scene_.get(), QVector3D(dx, dy, dz), QVector3D(ux, uy, uz));
}

void CJanela3d::SetVelocity(float x, float y, float z, bool withRotation)
{
    if (camera_)
        camera_->SetVelocity(scene_.get(), QVector3D(x, y, z), withRotation);
}

void CJanela3d::SetModelPosition(float x, float y, float z)
{
    if (model_)
        model_->SetPosition(scene_.get(), QVector3D(x, y, z));
}

void CJanela3d::SetRotation(float ax, float ay, float az, float angle)
{
    if (model_)
        model_->SetRotation(scene_.get(), QVector3D(ax, ay, az), angle);
}

void CJanela3d::AddVisual(const std::shared_ptr<render3d::UserVisual>& visual)
{
    if (model_ && visual)
        model_->AddVisual(visual);
}

void CJanela3d::RemoveModel()
{
    if (scene_ && model_)
        scene_->DeleteChild(model_.get());
    model_.reset();
}

void CJanela3d::ResetModelFrame()
{
    if (!scene_)
        return;
    RemoveModel();
    model_ = Frame::Create(scene_);
}

void CJanela3d::UpdateAmbientLight()
{
    if (ambient_) {
        const float a = owner_->AmbientLevel();
        ambient_->SetColorRGB(a, a, a);
    }
}

void CJanela3d::UpdateDirectionalLight()
{
    if (directional_) {
        const float d = 5.0f * owner_->DirectionalLevel();
        directional_->SetColorRGB(d, d, d);
    }
}

void CJanela3d::UpdateBackground()
{
    if (!scene_)
        return;
    const uint32_t c = owner_->BackgroundColor();
    scene_->SetSceneBackgroundRGB(float(c & 255) / 255.0f, float((c >> 8) & 255) / 255.0f,
                                  float((c >> 16) & 255) / 255.0f);
}

void CJanela3d::SetCaption(const std::string& text, int x, int y)
{
    caption_ = text;
    captionX_ = x;
    captionY_ = y;
}


void CJanela3d::RenderViews(const std::vector<CJanela3d*>& views)
{
    // Each view on the display draws its frame, then each shows it on its own window:
    // a view's drawing need not wait until the one before it is on the display.
    std::vector<ViewSurface*> drawn;
    for (CJanela3d* v : views)
        if (v && v->surface_ && v->container_ && v->container_->isVisible() && v->surface_->Draw())
            drawn.push_back(v->surface_);
    for (ViewSurface* s : drawn)
        s->Show();
}

void CJanela3d::DrawFrame(ViewSurface& surface)
{
    auto device = viewport_ ? viewport_->GetDevice() : nullptr;
    if (!device || !owner_)
        return;
    // The surface's framebuffer shows the device's rectangle under the view's widget.
    render3d::ViewTarget target;
    target.framebuffer = surface.Framebuffer();
    const QRect vr(viewport_->X(), viewport_->Y(), viewport_->Width(), viewport_->Height());
    const QSize size = surface.LogicalSize();
    target.area = QRect(vr.topLeft(), size);
    target.scale = size.width() > 0 ? qreal(surface.PixelSize().width()) / size.width() : 1.0;
    device->BeginTarget(target);
    struct EndTarget {
        render3d::Device& d;
        ~EndTarget() { d.EndTarget(); }
    } end{*device};  // also when a visual throws
    // Where the widget reaches past the viewport nothing is drawn: black there.
    if (size.width() > vr.width() || size.height() > vr.height())
        device->Clear(target.area, QVector3D(0, 0, 0), true, true);
    // 1. One time step for the rotations and velocities of the scene's frames.
    scene_->Move(1.0f);
    // 2. to 4.
    viewport_->Clear();
    if (const QImage* pic = owner_->BackgroundPicture())
        device->DrawBackground(*pic, target.area);
    viewport_->Render(scene_.get());

    // 5. and 6. Texts over the scene, on the background colour.
    const std::string& overlay = owner_->OverlayText();
    float angle = 0.0f;
    if (model_)
        model_->GetRotation(nullptr, nullptr, &angle);
    const bool showOverlay = !overlay.empty() && !(owner_->OverlayOnlyWhileRotating() && angle == 0.0f);
    std::vector<ViewText> texts;
    if (showOverlay)
        texts.push_back({owner_->OverlayX(), owner_->OverlayY(), overlay});
    if (!caption_.empty()) {
        const int below = !overlay.empty() && owner_->OverlayOnlyWhileRotating() ? 15 : 0;
        texts.push_back({captionX_, captionY_ + below, caption_});
    }
    if (!texts.empty()) {
        const QImage& picture =
            texts_->For(texts, vr.size(), owner_->OverlayTextColor(), owner_->BackgroundColor());
        device->DrawOverlay(picture, vr.topLeft() + texts_->Origin());
    }
}

bool CJanela3d::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != control_ || !owner_)
        return false;
    const Visual3dEvents& ev = owner_->events;
    auto mouse = [&](const std::function<void(CJanela3d*, const ViewMouseMessage&)>& handler) {
        if (handler)
            handler(this, MessageOf(static_cast<QMouseEvent*>(event)));
        return true;  // mouse messages do not reach the widget
    };
    // A left or right button makes this the active view (the current one when the
    // button is released) and goes to that button's handler; other buttons pass.
    auto button = [&](bool release, const auto& left, const auto& right) {
        const auto b = static_cast<QMouseEvent*>(event)->button();
        if (b != Qt::LeftButton && b != Qt::RightButton)
            return false;
        if (release) {
            owner_->SetCurrentView(this);
        } else {
            // The view the user works in has the keyboard (F1 opens its help), not the
            // control that had it before; a handler may still hand it on.
            control_->setFocus(Qt::MouseFocusReason);
            owner_->SetActiveView(this);
        }
        return mouse(b == Qt::LeftButton ? left : right);
    };
    switch (event->type()) {
    case QEvent::Resize:
        // The surface covers the widget.
        if (container_)
            container_->setGeometry(control_->rect());
        return false;
    case QEvent::MouseMove:
        return mouse(ev.OnMouseMove);
    case QEvent::MouseButtonPress:
        return button(false, ev.OnLeftDown, ev.OnRightDown);
    case QEvent::MouseButtonRelease:
        return button(true, ev.OnLeftUp, ev.OnRightUp);
    case QEvent::MouseButtonDblClick:
        return button(false, ev.OnLeftDblClick, ev.OnRightDblClick);
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* e = static_cast<QDragMoveEvent*>(event);
        const QPoint p = e->position().toPoint();
        const int state = event->type() == QEvent::DragEnter ? 0 : 2;
        const bool accept = ev.OnDragOver && ev.OnDragOver(this, control_, e->source(), p.x(), p.y(), state);
        if (accept)
            e->acceptProposedAction();
        else
            e->ignore();
        return true;
    }
    case QEvent::DragLeave:
        if (ev.OnDragOver)
            ev.OnDragOver(this, control_, nullptr, -1, -1, 1);
        return true;
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        const QPoint p = e->position().toPoint();
        if (ev.OnDragDrop)
            ev.OnDragDrop(this, control_, e->source(), p.x(), p.y());
        e->acceptProposedAction();
        return true;
    }
    default:
        return false;
    }
}
