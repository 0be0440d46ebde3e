/*
 * Implements the 3D system on top of the OpenGL layer. GlBackend answers each step of a windowed
 * device set-up: most steps succeed at once, while the version probe, the context, the device and
 * the memory figures come from GlContext and render3d::Device. CInterfaceVisual3d drives the
 * backend through Init3DSystem in a fixed sequence and logs each step. It owns the device, the
 * default material, the background picture and the views made from the base panel's children.
 * LayOutViews gives the views their rectangles, and RenderAll draws them all. Camera, light,
 * background and model settings are passed on to the views.
 */
#include "model3d/ui/Visual3d.h"

#include "textures/Cbitmapestendido.h"

#include "model3d/ui/Janela3d.h"
#include "controls/Messages.h"
#include "platform/DebugLog.h"
#include "platform/Registry.h"
#include "platform/Version.h"
#include "platform/render3d/GlContext.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cstdarg>
#include <cstdio>
#include <cstring>

// Two fixed device entries; IsHardwareGuid recognises only the second.
const TDeviceInfo kSoftwareDeviceInfo{"{5C3B1E40-7A2D-4F61-9B0E-3D7F2A6C1B01}", "OpenGL software rendering"};
const TDeviceInfo kHardwareDeviceInfo{"{5C3B1E40-7A2D-4F61-9B0E-3D7F2A6C1B02}", "OpenGL hardware rendering"};

namespace {

// Both devices report colour depths of 16, 24 and 32 bits and depth buffers of 16 and 24 bits.
constexpr uint32_t kDeviceDepths = DDBD_16 | DDBD_24 | DDBD_32;
constexpr uint32_t kDeviceZDepths = DDBD_16 | DDBD_24;

// One line (or group of lines) of the debug log, printf-style; the text carries its
// own line ends.
void Log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Log(const char* fmt, ...)
{
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    // Longer messages are cut to 1023 characters.
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    std::string s = buf;
    // Only one trailing newline is removed, so a message ending in two still carries one line end.
    if (!s.empty() && s.back() == '\n')
        s.pop_back();
    DebugLog::Line(s);
}

Visual3dDeviceDesc DescOf(const TDeviceInfo& info, bool hardware)
{
    return {info.guid, hardware, kDeviceDepths, kDeviceZDepths};
}

// The program's backend: the OpenGL layer. The drawing surfaces, clipper and
// cooperative level of a windowed system have no counterpart there and succeed.
class GlBackend : public Visual3dBackend {
public:
    int32_t ProbeVersion(bool* g6, bool* g7) override
    {
        // The shared context is kept for later calls; on failure the reason is logged and -1
        // returned.
        gl_ = render3d::GlContext::Shared(&why_);
        if (!gl_) {
            DebugLog::Line("OpenGL: " + why_.toStdString());
            return -1;
        }
        // Version 3.3 gives 33 and sets both flags; 3.2 gives 32 and sets only g6.
        const int v = gl_->MajorVersion() * 10 + gl_->MinorVersion();
        *g6 = v >= 30;
        *g7 = v >= 33;
        return 0;
    }
    int32_t CreateRetainedMode() override { return 0; }
    int32_t QueryRetainedMode3() override { return 0; }
    int32_t CreateDirectDraw() override
    {
        // Reuses the context from the probe, or takes one if the probe did not run.
        if (!gl_)
            gl_ = render3d::GlContext::Shared(&why_);
        return gl_ ? 0 : -1;
    }
    int32_t QueryDirectDraw4() override { return 0; }
    int32_t DeviceIdentifier(std::string* driver) override
    {
        *driver = gl_->Renderer().toStdString();
        return 0;
    }
    int32_t SetCooperativeLevel(uint32_t) override { return 0; }
    int32_t CreatePrimarySurface() override { return 0; }
    int32_t CreateClipper() override { return 0; }
    // Only a positive size is accepted; Init3DSystem passes at least 1 x 1.
    int32_t CreateBackBuffer(int width, int height) override { return width > 0 && height > 0 ? 0 : -1; }
    int32_t QuerySurface1() override { return 0; }
    int ScreenBitsPerPixel() override
    {
        QScreen* s = QGuiApplication::primaryScreen();
        // Without a primary screen, 32 bits are assumed.
        return s ? s->depth() : 32;
    }
    bool HasDirect3D2() override { return gl_ != nullptr; }
    std::vector<TDeviceInfo> EnumDevices() override { return {kSoftwareDeviceInfo, kHardwareDeviceInfo}; }
    int32_t FindDevice(bool softwareOnly, int, Visual3dDeviceDesc* found) override
    {
        *found = softwareOnly ? DescOf(kSoftwareDeviceInfo, false) : DescOf(kHardwareDeviceInfo, true);
        return 0;
    }
    // A driver that does not tell its memory counts as having plenty.
    int64_t TotalVideoMemory() override { return gl_ && gl_->VideoMemory() > 0 ? gl_->VideoMemory() : 1LL << 30; }
    // The available figure is the total; with an unreported driver that is 1024 MB in the log.
    int64_t AvailableLocalVideoMemory() override { return TotalVideoMemory(); }
    int32_t QueryDirect3D3() override { return 0; }
    // Two formats with the same flags, 16 and 24 bits deep; the set-up keeps the deeper one.
    std::vector<ZBufferFormat> ZBufferFormats(const std::string&) override { return {{0x400, 16}, {0x400, 24}}; }
    int32_t CreateZBuffer(int, int, uint32_t, const ZBufferFormat&) override { return 0; }
    int32_t AttachZBuffer() override { return 0; }
    int32_t CreateDevice(const std::string& guid, int width, int height, bool hardware,
                         std::shared_ptr<render3d::Device>* device) override
    {
        // An empty identifier, which a failed FindDevice returns, creates nothing.
        if (guid.empty())
            return -1;
        auto d = std::make_shared<render3d::Device>(width, height, hardware);
        QString why;
        // The device counts only once Realize succeeds; otherwise its reason is logged and the
        // output pointer is left untouched.
        if (!d->Realize(&why)) {
            DebugLog::Line("OpenGL device: " + why.toStdString());
            return -1;
        }
        *device = std::move(d);
        return 0;
    }
    // What the Wine prefix's registry records as the installed DirectX; empty when the
    // prefix has no such value.
    std::string DirectXVersion() override
    {
        const Registry reg = Registry::OpenPrefix(Registry::DefaultPrefix());
        return reg.ReadString(Registry::Hive::LocalMachine, "Software\\Microsoft\\DirectX", "Version").value_or("");
    }
    bool IsHardwareGuid(const std::string& guid) override { return guid == kHardwareDeviceInfo.guid; }

private:
    std::shared_ptr<render3d::GlContext> gl_;
    QString why_;
};

std::string StartupBanner() { return std::string("TINTORA 3D engine, version 1.") + "52"; }

int BuildNumber()
{
    // The last component of the version the build compiles in.
    const std::string v = TintoraVersion();
    // "2.4.117" gives 117, a version without a dot is read whole, and a non-numeric tail gives 0.
    const size_t dot = v.rfind('.');
    return std::atoi(v.c_str() + (dot == std::string::npos ? 0 : dot + 1));
}

}  // namespace

uint32_t BitDepthFlag(int bpp)
{
    // Any depth not listed gives 0, which matches no device mask, so FindDevice then falls back to
    // software.
    switch (bpp) {
    case 1: return DDBD_1;
    case 2: return DDBD_2;
    case 4: return DDBD_4;
    case 8: return DDBD_8;
    case 16: return DDBD_16;
    case 24: return DDBD_24;
    case 32: return DDBD_32;
    default: return 0;
    }
}

std::unique_ptr<Visual3dBackend> CreateGlBackend() { return std::make_unique<GlBackend>(); }

// --- the 3D system

CInterfaceVisual3d::CInterfaceVisual3d(std::unique_ptr<Visual3dBackend> backend)
    : backend_(backend ? std::move(backend) : CreateGlBackend())
{
}

CInterfaceVisual3d::~CInterfaceVisual3d()
{
    // Views first (each gives its widget back), then the picture, then the device.
    activeView_ = currentView_ = nullptr;
    views_.clear();
    backgroundPicture_ = QImage();
    hasMaterial_ = false;
    device_.reset();
}

int CInterfaceVisual3d::DXCheckVersion()
{
    bool g6 = false, g7 = false;
    // Probe failure gives 0, no g6 gives 5, g6 without g7 gives 6, and both give 7; Init3DSystem
    // needs 7, which is a 3.3 context.
    const int32_t r = backend_->ProbeVersion(&g6, &g7);
    if (r != 0) {
        Log("DXCheckVersion: failed to create DDRAW object, code-> %d.\n", r);
        return 0;
    }
    if (!g6) {
        Log("DXCheckVersion: DirectX 5 or lower was detected.\n");
        return 5;
    }
    Log("DXCheckVersion: DirectX 6 or higher was detected.\n");
    if (!g7)
        return 6;
    Log("DXCheckVersion: DirectX 7 or higher was detected.\n");
    return 7;
}

std::string CInterfaceVisual3d::FindDevice(bool log, int colorModel, bool& hardware)
{
    // Read first, for the hardware depth check further down.
    const int bpp = backend_->ScreenBitsPerPixel();
    if (!backend_->HasDirect3D2()) {
        if (log)
            Log("FindDevice: failed to create D3D Device.\n");
        return "";
    }
    if (log) {
        // The device list is refreshed only when logging and is capped at kDeviceInfoTableSize;
        // otherwise the earlier table stays.
        deviceInfoTable_ = backend_->EnumDevices();
        if (deviceInfoTable_.size() > size_t(kDeviceInfoTableSize))
            deviceInfoTable_.resize(kDeviceInfoTableSize);
    }
    bool hw = hardware;
    Visual3dDeviceDesc found;
    // Asking with hardware false requests software only.
    int32_t r = backend_->FindDevice(!hardware, colorModel, &found);
    if (r != 0) {
        if (log)
            Log("FindDevice: error while trying to find a D3D device, code-> %d.\n", r);
    } else {
        hw = found.hardware;
        if (log) {
            if (hw)
                Log("FindDevice: a suitable hardware device was found, total video memory-> %d MBytes.\n",
                    int(backend_->TotalVideoMemory() / 1048576));
            else
                Log("FindDevice: a suitable software device was found.\n");
        }
        if (log)
            Log("FindDevice: supported bit depth mask: %0X, ZBuffer mask: %0X,\n\n", found.renderDepthMask,
                found.zDepthMask);
        // A hardware device without the screen's depth in its mask becomes software: a depth of 8
        // gives DDBD_8, absent from kDeviceDepths, so software is requested.
        if (hw && !(found.renderDepthMask & BitDepthFlag(bpp))) {
            hw = false;
            r = backend_->FindDevice(true, colorModel, &found);
            if (log) {
                if (r != 0)
                    Log("FindDevice: error while trying to find a D3D software device (2nd point), code-> %d.\n", r);
                else
                    Log("FindDevice: a suitable software device was found.\n");
            }
        }
    }
    // Any failed search gives an empty identifier and leaves hardware unchanged.
    if (r != 0)
        return "";
    // Reports what was found, which can differ from what was asked.
    hardware = hw;
    if (log) {
        // Lists the entries up to and including the chosen one.
        for (const auto& e : deviceInfoTable_) {
            Log("FindDevice: found 3D device: %s, GUID: %s.\n", e.description.c_str(), e.guid.c_str());
            if (e.guid == found.guid)
                break;
        }
        Log("\nFindDevice: we'll use this device GUID: %s\n", found.guid.c_str());
        Log("\nFindDevice: DirectX version: %s\n\n", backend_->DirectXVersion().c_str());
    }
    return found.guid;
}

int CInterfaceVisual3d::BasePanelBitsPerPixel() const
{
    // The panel's depth takes precedence over the screen's.
    if (basePanel_)
        return basePanel_->depth();
    return backend_->ScreenBitsPerPixel();
}

int CInterfaceVisual3d::Init3DSystem(bool& hardware, uint32_t backgroundColor, QWidget* basePanel,
                                     const std::string& backgroundPicture)
{
    // 1. A new log.
    DebugLog::Reset();
    Log("%s\n\n", StartupBanner().c_str());
    Log("Build : %d\n\n", BuildNumber());
    Log("Initializing 3D System...\n");
    // 2.
    basePanel_ = basePanel;
    // The pacer's rate follows the panel's screen, or the primary screen without a panel.
    if (QScreen* screen = basePanel ? basePanel->screen() : QGuiApplication::primaryScreen())
        pacer_.SetRefreshRate(screen->refreshRate());
    // Only the low 24 bits are kept, red in the low byte.
    backgroundColor_ = backgroundColor & 0xFFFFFF;
    overlayTextColor_ = ContrastTextColor(backgroundColor_);
    // 3.
    if (DXCheckVersion() < 7)
        return 1;
    // 4.
    if ((lastResult_ = backend_->CreateRetainedMode()) != 0) {
        Log("Could not create D3DRM, code-> %d.\n", lastResult_);
        return 2;
    }
    // Set once the first creation step passes and never cleared by later failures here;
    // RecreateDevice needs it.
    started_ = true;
    Log("D3DRM was created.\n");
    if ((lastResult_ = backend_->QueryRetainedMode3()) != 0) {
        Log("Could not create D3DRM3, code-> %d.\n", lastResult_);
        return 3;
    }
    Log("D3DRM3 was created.\n\n");
    // 5.
    if ((lastResult_ = backend_->CreateDirectDraw()) != 0) {
        Log("Could not create DDRAW, code-> %d.\n", lastResult_);
        return 4;
    }
    if ((lastResult_ = backend_->QueryDirectDraw4()) != 0) {
        Log("Could not create DDRAW4.\n");
        return 4;
    }
    // 6.
    std::string driver;
    // The driver name is only logged; a failure here does not stop the set-up.
    if ((lastResult_ = backend_->DeviceIdentifier(&driver)) == 0)
        Log("Video driver used by DDRAW: %s\n\n", driver.c_str());
    else
        Log("Could not get device identifier, code-> %d.\n", lastResult_);
    // 7.
    backend_->SetCooperativeLevel(0x808);
    // 8.
    if ((lastResult_ = backend_->CreatePrimarySurface()) != 0) {
        Log("Failed to create primary surface, code-> %d.\n", lastResult_);
        return 5;
    }
    if ((lastResult_ = backend_->CreateClipper()) != 0) {
        Log("Failed to create clipper object, code-> %d.\n", lastResult_);
        return 6;
    }
    // 9. A panel that is not laid out yet has no size: the device starts at 1 x 1
    // and the first resize gives it its real size.
    const int w = basePanel_ ? std::max(basePanel_->width(), 1) : 1;
    const int h = basePanel_ ? std::max(basePanel_->height(), 1) : 1;
    if ((lastResult_ = backend_->CreateBackBuffer(w, h)) != 0) {
        Log("Failed to create back buffer, code-> %d.\n", lastResult_);
        return 8;
    }
    colorModel_ = 2;
    // A failure here is only logged.
    if (backend_->QuerySurface1() != 0)
        Log("Failed to get tempSurf.\n");
    // 10.
    deviceGuid_ = FindDevice(true, colorModel_, hardware);
    // 11.
    if ((lastResult_ = backend_->QueryDirect3D3()) != 0) {
        Log("Failed to get IDirect3D3, code-> %d.\n", lastResult_);
        return 9;
    }
    // 12.
    ZBufferFormat zfmt;
    // Keeps the deepest format that has flag 0x400 and is deeper than the default; GlBackend
    // offers 16 and 24 bits.
    for (const auto& f : backend_->ZBufferFormats(deviceGuid_))
        if ((f.flags & 0x400) && f.zBitDepth > zfmt.zBitDepth)
            zfmt = f;
    // 13.
    const bool halDevice = backend_->IsHardwareGuid(deviceGuid_);
    // A z-buffer failure is only logged; the device is still created.
    if ((lastResult_ = backend_->CreateZBuffer(w, h, 0x20000 | (halDevice ? 0x4000 : 0x800), zfmt)) != 0)
        Log("Failed to get ZBuffer, code-> %d.\n", lastResult_);
    else if ((lastResult_ = backend_->AttachZBuffer()) != 0)
        Log("Failed to attach ZBuffer, code-> %d.\n", lastResult_);
    // 14.
    if ((lastResult_ = backend_->CreateDevice(deviceGuid_, w, h, hardware, &device_)) != 0 || !device_) {
        // A failed creation or a null device gives code 9, with no device left behind.
        Log("Failed to create D3D Device, code-> %d.\n", lastResult_);
        device_.reset();
        return 9;
    }
    // Records the choice after FindDevice, which may have turned hardware into software.
    hardwareInUse_ = hardware;
    // 15.
    if (hardware) {
        // The memory check runs only for a hardware device.
        const int64_t mem = backend_->AvailableLocalVideoMemory();
        Log("Available free video memory-> %d MBytes.\n", int(mem / 1048576));
        // Under 10,000,000 bytes the user is asked whether to go on, and No returns 9; between
        // 10,000,000 and 18,000,000 only a warning shows.
        if (mem < 10000000) {
            Log("There\xC2\xB4s no enough video memory to run the program\n");
            const std::string q = "There\xC2\xB4s no enough video memory to run the program!\nWould you like to try it anyway?";
            if (MessageDlg(q, MsgIcon::Warning, mbYes | mbNo) != mrYes)
                return 9;
        } else if (mem > 10000000 && mem < 18000000) {
            const std::string t =
                "The video hardware has less than 32 Mbytes of video RAM. Tintora needs 32 Mbytes or more to run "
                "stable. \nAlthough the program will run with this amount, you may face problems when trying to load "
                "some 3D models!";
            MessageDlg(t, MsgIcon::Warning, mbOK);
        }
    }
    // 16. and 17.
    SetUpDevice(hardware);
    const int bpp = BasePanelBitsPerPixel();
    // 1 bit gives 4 shades and 4 texture shades; 16 bits give 256 shades and 256 texture colours;
    // 24 and 32 add 256 texture shades; other depths keep the device's own values.
    if (bpp == 1) {
        device_->SetShades(4);
        device_->SetDefaultTextureShades(4);
    } else if (bpp == 16) {
        device_->SetShades(256);
        device_->SetDefaultTextureColors(256);
    } else if (bpp == 24 || bpp == 32) {
        device_->SetShades(256);
        device_->SetDefaultTextureColors(256);
        device_->SetDefaultTextureShades(256);
    }
    // 18.
    SetShadeMode(1);
    // Views come after the device, since each view's viewport is made on it.
    CreateViews();
    if (!backgroundPicture.empty())
        SetBackgroundBitmap(backgroundPicture);
    Log("3D System initialized.\n\n");
    return 0;
}

void CInterfaceVisual3d::SetUpDevice(bool hardware)
{
    // Every new device, the first one included, gets the same states.
    device_->SetDither(hardware);
    device_->SetTextureQuality(hardware ? render3d::QualityLinearMipLinear : render3d::QualityNearest);
    // hasMaterial_ is true only when a device exists.
    CreateDefaultMaterial();
    device_->SetRenderState(render3d::RenderState::ZEnable, 1);
    device_->SetRenderState(render3d::RenderState::TextureMapBlend, render3d::TmbModulateAlpha);
    device_->SetRenderState(render3d::RenderState::SpecularEnable, 1);
}

void CInterfaceVisual3d::RecreateDevice(int width, int height, bool hardware)
{
    // The system must have started; a device lost by an earlier failed re-creation
    // comes back with this one.
    if (!started_ || width <= 0 || height <= 0)
        return;
    // The old device's settings are saved before it goes, with fallbacks without one: quality 1,
    // 256 shades, mode 0, 256 texture colours and shades.
    const uint32_t quality = device_ ? device_->GetQuality() : 1;
    const uint32_t shades = device_ ? device_->GetShades() : 256;
    const uint32_t mode = device_ ? device_->GetRenderMode() : 0;
    const uint32_t texColors = device_ ? device_->DefaultTextureColors() : 256;
    const uint32_t texShades = device_ ? device_->DefaultTextureShades() : 256;
    hasMaterial_ = false;
    device_.reset();
    // A failed back buffer leaves the system without a device until a later call succeeds.
    if (backend_->CreateBackBuffer(width, height) != 0)
        return;
    backend_->QueryDirect3D3();
    bool hw = hardware;
    // FindDevice runs without logging and may turn hw into software.
    deviceGuid_ = FindDevice(false, colorModel_, hw);
    // One size for the colour and the depth buffers.
    ZBufferFormat zfmt;
    for (const auto& f : backend_->ZBufferFormats(deviceGuid_))
        if ((f.flags & 0x400) && f.zBitDepth > zfmt.zBitDepth)
            zfmt = f;
    if (backend_->CreateZBuffer(width, height, 0x20000 | (backend_->IsHardwareGuid(deviceGuid_) ? 0x4000 : 0x800),
                                zfmt) == 0)
        backend_->AttachZBuffer();
    std::shared_ptr<render3d::Device> dev;
    // On failure device_ stays empty and hardwareInUse_ keeps its old value.
    if ((lastResult_ = backend_->CreateDevice(deviceGuid_, width, height, hw, &dev)) != 0 || !dev)
        return;
    device_ = dev;
    hardwareInUse_ = hw;
    // The saved settings are put back on the new device.
    device_->SetRenderMode(mode);
    SetUpDevice(hw);
    device_->SetQuality(quality);
    device_->SetShades(shades);
    device_->SetDefaultTextureColors(texColors);
    device_->SetDefaultTextureShades(texShades);
    // The views are laid out again for the new device's size.
    LayOutViews();
}

void CInterfaceVisual3d::LayOutViews()
{
    if (!device_)
        return;
    const int W = device_->Width(), H = device_->Height();
    // Device 800 x 600: one view is 800 x 600 at (0,0); two are 800 x 300 at (0,0) and (0,300);
    // four are 400 x 300 at (0,0), (400,0), (0,300) and (400,300).
    const int w = int(float(W) * viewWidthFactor_), h = int(float(H) * viewHeightFactor_);
    const int n = ViewCount();
    for (int i = 0; i < n; ++i) {
        int x = 0, y = 0;
        if (i == 1) {
            if (n > 3)
                x = W - w;
            else
                y = H - h;
        } else if (i == 2) {
            y = H - h;
        } else if (i == 3) {
            x = W - w;
            y = H - h;
        }
        views_[size_t(i)]->Resize(x, y, w, h, hardwareInUse_);
        if (!device_)
            return;  // a view asked for a bigger device and that failed
    }
}

void CInterfaceVisual3d::SetDither(bool on)
{
    if (device_)
        device_->SetDither(on);
}

void CInterfaceVisual3d::SetTextureQuality(int quality)
{
    if (device_)
        device_->SetTextureQuality(quality);
}

void CInterfaceVisual3d::SetShadeMode(uint32_t mode)
{
    if (device_)
        device_->SetQuality((device_->GetQuality() & ~7u) | (mode & 7u));
}

void CInterfaceVisual3d::CreateDefaultMaterial()
{
    material_ = render3d::Material();
    hasMaterial_ = device_ != nullptr;
}

void CInterfaceVisual3d::SetBackgroundBitmap(const std::string& path)
{
    // Read like a texture (BMP of every kind, DXT, DDS, PCX, JPEG ...), shown opaque.
    backgroundPicture_ = QImage();
    CBitmapEstendido bmp;
    const Result r = path.empty() ? Result::Failure("no file named") : bmp.Carrega(path, 1);
    // Only a 32-bit ARGB surface is taken; rows are copied one by one because the surface's pitch
    // need not equal four bytes a pixel.
    if (r && bmp.Bitmap && bmp.Bitmap->format() == SurfaceFormat::Argb32) {
        const Surface& s = *bmp.Bitmap;
        QImage img(s.width(), s.height(), QImage::Format_RGB32);
        for (int y = 0; y < s.height(); ++y)
            std::memcpy(img.scanLine(y), s.bits() + size_t(y) * s.pitch(), size_t(s.width()) * 4);
        backgroundPicture_ = std::move(img);
    }
    if (backgroundPicture_.isNull())
        DebugLog::Line("Background picture could not be read: " + path + (r ? std::string() : ": " + r.error));
}

void CInterfaceVisual3d::CreateViews()
{
    activeView_ = nullptr;
    if (!basePanel_)
        return;
    // Each direct child widget that is not a window becomes a view when it is enabled, in child
    // order, which sets its place in the layout; disabled ones are hidden and get no view.
    for (QObject* o : basePanel_->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow())
            continue;
        if (w->isEnabled()) {
            w->setVisible(true);
            AddView(w);
        } else {
            w->setVisible(false);
        }
    }
}

CJanela3d* CInterfaceVisual3d::AddView(QWidget* control)
{
    auto view = std::make_unique<CJanela3d>();
    // A view that fails to attach is discarded, the factors stay, and null is returned.
    if (!view->Attach(this, control))
        return nullptr;
    views_.push_back(std::move(view));
    currentView_ = views_.back().get();
    // One view fills the device, two take full width and half height, four take a quarter each;
    // other counts keep the earlier factors.
    switch (views_.size()) {
    case 1: viewWidthFactor_ = 1.0f; viewHeightFactor_ = 1.0f; break;
    case 2: viewWidthFactor_ = 1.0f; viewHeightFactor_ = 0.5f; break;
    case 4: viewWidthFactor_ = 0.5f; viewHeightFactor_ = 0.5f; break;
    default: break;
    }
    return currentView_;
}

void CInterfaceVisual3d::DeleteViews()
{
    activeView_ = currentView_ = nullptr;
    // The drag frame is dropped along with the views.
    dragFrame_.reset();
    views_.clear();
}

void CInterfaceVisual3d::SetActiveView(CJanela3d* view)
{
    // With fewer than two views there is no active caption and nothing changes.
    if (ViewCount() < 2)
        return;
    if (activeView_)
        activeView_->SetCaption("", 0, 0);
    if (view)
        view->SetCaption("Active", 2, 2);
    // A null view clears the caption and the active view.
    activeView_ = currentView_ = view;
    if (events.OnActiveView)
        events.OnActiveView(view);
    // The captions are part of the views' pictures.
    RequestRender();
}

void CInterfaceVisual3d::SetCameraPosition(float x, float y, float z, CJanela3d* view)
{
    // A null view applies the position to every view.
    if (view)
        view->SetCameraPosition(x, y, z);
    else
        for (auto& v : views_)
            v->SetCameraPosition(x, y, z);
}

bool CInterfaceVisual3d::CameraPosition(const CJanela3d* view, float& x, float& y, float& z) const
{
    // A null view gives false and leaves the outputs untouched.
    if (!view)
        return false;
    x = view->CameraX();
    y = view->CameraY();
    z = view->CameraZ();
    return true;
}

void CInterfaceVisual3d::SetCameraOrientation(float dx, float dy, float dz, float ux, float uy, float uz,
                                              CJanela3d* view)
{
    if (view)
        view->SetCameraOrientation(dx, dy, dz, ux, uy, uz);
    else
        for (auto& v : views_)
            v->SetCameraOrientation(dx, dy, dz, ux, uy, uz);
}

void CInterfaceVisual3d::SetAmbientLight(float level)
{
    ambientLevel_ = level;
    for (auto& v : views_)
        v->UpdateAmbientLight();
}

void CInterfaceVisual3d::SetDirectionalLight(float level)
{
    directionalLevel_ = level;
    for (auto& v : views_)
        v->UpdateDirectionalLight();
}

void CInterfaceVisual3d::SetBackgroundColor(uint8_t red, uint8_t green, uint8_t blue)
{
    // Red goes in the low byte, as in Init3DSystem's mask: 255, 128, 0 gives 0x0080FF.
    backgroundColor_ = uint32_t(red) | uint32_t(green) << 8 | uint32_t(blue) << 16;
    overlayTextColor_ = ContrastTextColor(backgroundColor_);
    for (auto& v : views_)
        v->UpdateBackground();
}

uint32_t CInterfaceVisual3d::ContrastTextColor(uint32_t color)
{
    const double r = color & 255, g = (color >> 8) & 255, b = (color >> 16) & 255;
    // Weighted brightness above the middle gives black text, otherwise white: grey 128 weighs 128
    // and gets black; pure blue weighs 28.05 and gets white.
    return 0.30 * r + 0.59 * g + 0.11 * b > 127.5 ? 0u : 0xFFFFFFu;
}

void CInterfaceVisual3d::SetModelPosition(float x, float y, float z)
{
    for (auto& v : views_)
        v->SetModelPosition(x, y, z);
}

void CInterfaceVisual3d::SetViewModelPosition(CJanela3d* view, float x, float y, float z)
{
    // A null view moves the model in every view.
    if (view)
        view->SetModelPosition(x, y, z);
    else
        SetModelPosition(x, y, z);
}

void CInterfaceVisual3d::SetRotation(float ax, float ay, float az, float angle)
{
    for (auto& v : views_)
        v->SetRotation(ax, ay, az, angle);
}

void CInterfaceVisual3d::AddVisual(const std::shared_ptr<render3d::UserVisual>& visual)
{
    for (auto& v : views_)
        v->AddVisual(visual);
}

void CInterfaceVisual3d::RemoveModel()
{
    // The drag frame is dropped before the model leaves the views.
    dragFrame_.reset();
    for (auto& v : views_)
        v->RemoveModel();
}

void CInterfaceVisual3d::ResetModelFrames()
{
    for (auto& v : views_)
        v->ResetModelFrame();
}

void CInterfaceVisual3d::SetOverlayText(int x, int y, const std::string& text, bool onlyWhileRotating)
{
    overlayX_ = x;
    overlayY_ = y;
    overlayText_ = text;
    // Only stored; no render is requested here.
    overlayOnlyWhileRotating_ = onlyWhileRotating;
}

void CInterfaceVisual3d::RequestRender()
{
    // Without views no render is requested.
    if (!views_.empty())
        pacer_.Request();
}

void CInterfaceVisual3d::RenderAll()
{
    // The pacer is told first, then every view is rendered once in list order.
    pacer_.Drawn();
    std::vector<CJanela3d*> views;
    // Plain pointers are passed; views_ keeps ownership.
    for (auto& v : views_)
        views.push_back(v.get());
    CJanela3d::RenderViews(views);
}
