#pragma once
// One 3D view: a scene of its own (scene frame with an ambient light, a light frame
// with a directional light, a model frame carrying the aircraft's visual, a camera
// frame) and a viewport on the 3D system's shared device. The view draws on a native
// window of its own laid over its widget (ViewSurface): every frame renders the view
// into the surface's framebuffer, texts included, and shows it on that window. The
// view watches its widget, which gets the mouse through the window: mouse buttons
// and moves become events of the 3D system (and do not reach the widget), drags over
// the widget are relayed.

#include "platform/render3d/Frames.h"
#include "platform/render3d/Viewport.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class CInterfaceVisual3d;
class ViewSurface;
class ViewTextPicture;

class CJanela3d : public QObject {
public:
    CJanela3d();
    ~CJanela3d() override;

    // False when the viewport cannot be created; nothing is then left attached.
    bool Attach(CInterfaceVisual3d* owner, QWidget* control);
    void Resize(int x, int y, int width, int height, bool hardware);

    void SetCameraPosition(float x, float y, float z);
    void SetCameraOrientation(float dirX, float dirY, float dirZ, float upX, float upY, float upZ);
    void SetVelocity(float x, float y, float z, bool withRotation);
    void SetModelPosition(float x, float y, float z);
    // Rotation of the model frame per time step relative to the scene frame.
    void SetRotation(float axisX, float axisY, float axisZ, float angle);
    void AddVisual(const std::shared_ptr<render3d::UserVisual>& visual);
    void RemoveModel();
    void ResetModelFrame();
    void UpdateAmbientLight();
    void UpdateDirectionalLight();
    void UpdateBackground();
    void SetCaption(const std::string& text, int x, int y);
    const std::string& Caption() const { return caption_; }

    // Renders and shows every view given, each once.
    static void RenderViews(const std::vector<CJanela3d*>& views);

    // The camera position as last set.
    float CameraX() const { return cameraX_; }
    float CameraY() const { return cameraY_; }
    float CameraZ() const { return cameraZ_; }
    render3d::Viewport* Viewport() const { return viewport_.get(); }
    render3d::Frame* SceneFrame() const { return scene_.get(); }
    render3d::Frame* ModelFrame() const { return model_.get(); }
    render3d::Frame* CameraFrame() const { return camera_.get(); }
    render3d::Frame* LightFrame() const { return lightFrame_.get(); }
    render3d::Light* AmbientLight() const { return ambient_.get(); }
    render3d::Light* DirectionalLight() const { return directional_.get(); }
    QWidget* Control() const { return control_; }
    // The widget that holds the view's window, covering the view's widget; none
    // without a device that draws.
    QWidget* Surface() const;
    // The window the view draws on (its Grab renders the view and returns its picture).
    ViewSurface* SurfaceWindow() const;
    QRect ViewRect() const { return viewRect_; }
    QRect ScreenRect() const { return screenRect_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateCamera();
    bool CreateViewport(int x, int y, int width, int height);
    // Draws a frame into the surface's framebuffer (the surface is painting).
    void DrawFrame(ViewSurface& surface);
    void Detach();

    CInterfaceVisual3d* owner_ = nullptr;
    QRect screenRect_;
    QRect viewRect_;
    std::shared_ptr<render3d::Frame> lightFrame_;
    std::shared_ptr<render3d::Light> ambient_, directional_;
    std::string caption_;
    int captionX_ = 0, captionY_ = 0;
    std::shared_ptr<render3d::Frame> scene_, model_, camera_;
    QPointer<QWidget> control_;
    QPointer<ViewSurface> surface_;
    QPointer<QWidget> container_;
    std::unique_ptr<ViewTextPicture> texts_;
    std::unique_ptr<render3d::Viewport> viewport_;
    float cameraX_ = 0, cameraY_ = 0, cameraZ_ = 0;
    bool hadAcceptDrops_ = false, hadMouseTracking_ = false;
};
