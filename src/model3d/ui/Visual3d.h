#pragma once
// The 3D system: start-up with its checks and debug-log lines, the device and its
// re-creation, the views and the commands forwarded to them, and the teardown.
//
// The start-up steps ask a backend: the program's own backend answers from the
// OpenGL layer (platform/render3d); the tests' backend answers as told and can
// fail any chosen step with a chosen result code.

#include "model3d/ui/FramePacer.h"
#include "model3d/ui/Visual3dInterface.h"
#include "platform/render3d/Device.h"
#include "platform/render3d/Frames.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class CJanela3d;

// Bit-depth flags of a device's render-depth and Z-depth masks.
enum : uint32_t {
    DDBD_1 = 0x4000,
    DDBD_2 = 0x2000,
    DDBD_4 = 0x1000,
    DDBD_8 = 0x0800,
    DDBD_16 = 0x0400,
    DDBD_24 = 0x0200,
    DDBD_32 = 0x0100,
};
// The bit-depth flag of a number of bits per pixel; 0 for any other depth.
uint32_t BitDepthFlag(int bitsPerPixel);

// One entry of the device table (filled while the devices are enumerated).
struct TDeviceInfo {
    std::string guid;         // text form "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}"
    std::string description;
};
constexpr int kDeviceInfoTableSize = 50;

struct Visual3dDeviceDesc {
    std::string guid;
    bool hardware = false;
    uint32_t renderDepthMask = 0;
    uint32_t zDepthMask = 0;
};

struct ZBufferFormat {
    uint32_t flags = 0;  // 0x400: a Z-buffer format
    uint32_t zBitDepth = 0;
};

// The platform below the 3D system, one call per start-up step. Result codes: 0 is
// success, anything else the platform's failure code (logged as it is).
class Visual3dBackend {
public:
    virtual ~Visual3dBackend() = default;
    // The version test: whether the drawing interface can be created at all, whether
    // its sixth and its seventh generation are there.
    virtual int32_t ProbeVersion(bool* generation6, bool* generation7) = 0;
    virtual int32_t CreateRetainedMode() = 0;
    virtual int32_t QueryRetainedMode3() = 0;
    virtual int32_t CreateDirectDraw() = 0;
    virtual int32_t QueryDirectDraw4() = 0;
    virtual int32_t DeviceIdentifier(std::string* driver) = 0;
    virtual int32_t SetCooperativeLevel(uint32_t flags) = 0;
    virtual int32_t CreatePrimarySurface() = 0;
    virtual int32_t CreateClipper() = 0;
    virtual int32_t CreateBackBuffer(int width, int height) = 0;
    virtual int32_t QuerySurface1() = 0;
    virtual int ScreenBitsPerPixel() = 0;
    virtual bool HasDirect3D2() = 0;
    virtual std::vector<TDeviceInfo> EnumDevices() = 0;
    // softwareOnly: an RGB device among the non-hardware ones; else any device.
    virtual int32_t FindDevice(bool softwareOnly, int colorModel, Visual3dDeviceDesc* found) = 0;
    virtual int64_t TotalVideoMemory() = 0;
    virtual int64_t AvailableLocalVideoMemory() = 0;
    virtual int32_t QueryDirect3D3() = 0;
    virtual std::vector<ZBufferFormat> ZBufferFormats(const std::string& guid) = 0;
    virtual int32_t CreateZBuffer(int width, int height, uint32_t caps, const ZBufferFormat& format) = 0;
    virtual int32_t AttachZBuffer() = 0;
    // The device on the back buffer for the GUID (empty: none found).
    virtual int32_t CreateDevice(const std::string& guid, int width, int height, bool hardware,
                                 std::shared_ptr<render3d::Device>* device) = 0;
    virtual std::string DirectXVersion() = 0;
    virtual bool IsHardwareGuid(const std::string& guid) = 0;
};

// The program's backend on the OpenGL layer.
std::unique_ptr<Visual3dBackend> CreateGlBackend();

// The two devices of the table, in enumeration order.
extern const TDeviceInfo kSoftwareDeviceInfo;
extern const TDeviceInfo kHardwareDeviceInfo;

class CInterfaceVisual3d : public Visual3dInterface {
public:
    // Without a backend the program's own (OpenGL) one is used.
    explicit CInterfaceVisual3d(std::unique_ptr<Visual3dBackend> backend = nullptr);
    ~CInterfaceVisual3d() override;
    CInterfaceVisual3d(const CInterfaceVisual3d&) = delete;
    CInterfaceVisual3d& operator=(const CInterfaceVisual3d&) = delete;

    // --- start-up, device, teardown
    int Init3DSystem(bool& hardware, uint32_t backgroundColor, QWidget* basePanel,
                     const std::string& backgroundPicture) override;
    void RecreateDevice(int width, int height, bool hardware) override;
    void SetDither(bool on) override;
    void SetTextureQuality(int quality) override;
    void SetShadeMode(uint32_t mode);
    void CreateDefaultMaterial();
    void SetBackgroundBitmap(const std::string& path) override;
    void SetPalette(const Palette256& palette) override { palette_ = palette; hasPalette_ = true; }
    int DXCheckVersion();
    // The chosen device's GUID or empty; hardware in: wanted, out: in use.
    std::string FindDevice(bool log, int colorModel, bool& hardware);

    // --- views
    void CreateViews() override;
    void DeleteViews() override;
    CJanela3d* AddView(QWidget* control);
    void SetActiveView(CJanela3d* view) override;
    CJanela3d* ActiveView() const override { return activeView_; }
    CJanela3d* CurrentView() const override { return currentView_; }
    void SetCurrentView(CJanela3d* v) { currentView_ = v; }
    int ViewCount() const override { return int(views_.size()); }
    CJanela3d* View(int i) const override
    {
        return i >= 0 && i < ViewCount() ? views_[size_t(i)].get() : nullptr;
    }
    bool CameraPosition(const CJanela3d* view, float& x, float& y, float& z) const override;

    void SetCameraPosition(float x, float y, float z, CJanela3d* view) override;
    void SetCameraOrientation(float dirX, float dirY, float dirZ, float upX, float upY, float upZ,
                              CJanela3d* view) override;
    void SetAmbientLight(float level) override;
    void SetDirectionalLight(float level) override;
    void SetBackgroundColor(uint8_t red, uint8_t green, uint8_t blue) override;
    static uint32_t ContrastTextColor(uint32_t color);
    void SetModelPosition(float x, float y, float z) override;
    void SetViewModelPosition(CJanela3d* view, float x, float y, float z) override;
    void SetRotation(float axisX, float axisY, float axisZ, float angle) override;
    void AddVisual(const std::shared_ptr<render3d::UserVisual>& visual) override;
    void RemoveModel() override;
    void ResetModelFrames() override;
    void SetOverlayText(int x, int y, const std::string& text, bool onlyWhileRotating) override;
    void RenderAll() override;
    void RequestRender() override;
    // Milliseconds between two frames drawn on request.
    int FrameIntervalMs() const { return pacer_.IntervalMs(); }

    // --- state the views and the drawing read
    std::shared_ptr<render3d::Device> Device() const { return device_; }
    render3d::Material& DefaultMaterial() { return material_; }
    bool HasMaterial() const { return hasMaterial_; }
    const QImage* BackgroundPicture() const { return backgroundPicture_.isNull() ? nullptr : &backgroundPicture_; }
    uint32_t BackgroundColor() const { return backgroundColor_; }
    uint32_t OverlayTextColor() const { return overlayTextColor_; }
    const std::string& OverlayText() const { return overlayText_; }
    int OverlayX() const { return overlayX_; }
    int OverlayY() const { return overlayY_; }
    bool OverlayOnlyWhileRotating() const { return overlayOnlyWhileRotating_; }
    float AmbientLevel() const { return ambientLevel_; }
    float DirectionalLevel() const { return directionalLevel_; }
    float ViewWidthFactor() const { return viewWidthFactor_; }
    float ViewHeightFactor() const { return viewHeightFactor_; }
    // The frame a drag in a view turns or moves; none once that frame is gone.
    render3d::Frame* DragFrame() const { return dragFrame_.lock().get(); }
    void SetDragFrame(render3d::Frame* f)
    {
        dragFrame_ = f ? f->weak_from_this() : std::weak_ptr<render3d::Frame>();
    }
    int32_t LastResult() const { return lastResult_; }
    const std::string& DeviceGuid() const { return deviceGuid_; }
    bool HardwareInUse() const { return hardwareInUse_; }
    QWidget* BasePanel() const { return basePanel_; }
    const std::vector<TDeviceInfo>& DeviceInfoTable() const { return deviceInfoTable_; }

private:
    void SetUpDevice(bool hardware);  // the states every new device gets
    void LayOutViews();
    int BasePanelBitsPerPixel() const;

    std::unique_ptr<Visual3dBackend> backend_;
    float viewWidthFactor_ = 1.0f, viewHeightFactor_ = 1.0f;
    QPointer<QWidget> basePanel_;
    std::vector<std::unique_ptr<CJanela3d>> views_;
    CJanela3d* activeView_ = nullptr;
    int32_t lastResult_ = 0;
    std::string deviceGuid_;
    std::weak_ptr<render3d::Frame> dragFrame_;
    std::string overlayText_;
    int overlayX_ = 0, overlayY_ = 0;
    bool overlayOnlyWhileRotating_ = false;
    QImage backgroundPicture_;
    uint32_t backgroundColor_ = 0;
    float ambientLevel_ = 0.0f, directionalLevel_ = 0.0f;
    CJanela3d* currentView_ = nullptr;
    bool started_ = false;  // the retained-mode object exists
    bool hardwareInUse_ = false;
    int colorModel_ = 2;
    std::shared_ptr<render3d::Device> device_;
    render3d::Material material_;
    bool hasMaterial_ = false;
    Palette256 palette_{};
    bool hasPalette_ = false;
    uint32_t overlayTextColor_ = 0xFFFFFF;
    std::vector<TDeviceInfo> deviceInfoTable_;
    FramePacer pacer_{[this] { RenderAll(); }};
};
