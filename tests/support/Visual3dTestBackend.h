/*
 * A backend for the 3D system's start-up that tests configure through public fields. Each start-up
 * call returns 0 unless its step is the one named in `failStep`, which then returns `failCode`.
 * The capability queries report the fields as set. Device creation records each size in
 * `devicesCreated` and hands out a `render3d::Device`. A test sets the fields before start-up and
 * reads `devicesCreated` afterwards.
 */
#pragma once
// The 3D system's backend for tests: it answers every start-up step as told.

#include "model3d/ui/Visual3d.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// A backend that answers as told. Its devices draw through the OpenGL layer when
// one is available and draw nothing otherwise.
class Visual3dTestBackend : public Visual3dBackend {
public:
    // Each step is a call that can be made to fail, and None fails none. FindDevice and
    // FindSoftwareDevice split one call by its `softwareOnly` argument. Direct3D2 makes
    // HasDirect3D2 answer false instead of returning a code.
    enum class Step {
        None,
        ProbeVersion,
        CreateRetainedMode,
        QueryRetainedMode3,
        CreateDirectDraw,
        QueryDirectDraw4,
        DeviceIdentifier,
        CreatePrimarySurface,
        CreateClipper,
        CreateBackBuffer,
        QuerySurface1,
        Direct3D2,
        FindDevice,
        FindSoftwareDevice,
        QueryDirect3D3,
        CreateZBuffer,
        AttachZBuffer,
        CreateDevice,
    };
    Step failStep = Step::None;
    int32_t failCode = -2005532132;  // a typical platform failure code
    // `generation7` counts only while `generation6` holds, as ProbeVersion reports it.
    bool generation6 = true, generation7 = true;
    int screenBits = 32;
    // These two masks answer only the hardware FindDevice; the software one has masks of its own.
    uint32_t hardwareRenderMask = DDBD_16 | DDBD_24 | DDBD_32;
    uint32_t zMask = DDBD_16 | DDBD_24;
    int64_t totalVideoMemory = 256 * 1048576LL;
    int64_t localVideoMemory = 256 * 1048576LL;
    std::string driver = "Test driver";
    std::string directXVersion = "4.09.00.0904";
    // Width and height of the device creations, in order.
    std::vector<std::pair<int, int>> devicesCreated;

    int32_t ProbeVersion(bool* g6, bool* g7) override;
    int32_t CreateRetainedMode() override { return Fails(Step::CreateRetainedMode); }
    int32_t QueryRetainedMode3() override { return Fails(Step::QueryRetainedMode3); }
    int32_t CreateDirectDraw() override { return Fails(Step::CreateDirectDraw); }
    int32_t QueryDirectDraw4() override { return Fails(Step::QueryDirectDraw4); }
    int32_t DeviceIdentifier(std::string* d) override;
    int32_t SetCooperativeLevel(uint32_t) override { return 0; }
    int32_t CreatePrimarySurface() override { return Fails(Step::CreatePrimarySurface); }
    int32_t CreateClipper() override { return Fails(Step::CreateClipper); }
    int32_t CreateBackBuffer(int, int) override { return Fails(Step::CreateBackBuffer); }
    int32_t QuerySurface1() override { return Fails(Step::QuerySurface1); }
    int ScreenBitsPerPixel() override { return screenBits; }
    bool HasDirect3D2() override { return failStep != Step::Direct3D2; }
    std::vector<TDeviceInfo> EnumDevices() override;
    int32_t FindDevice(bool softwareOnly, int colorModel, Visual3dDeviceDesc* found) override;
    int64_t TotalVideoMemory() override { return totalVideoMemory; }
    int64_t AvailableLocalVideoMemory() override { return localVideoMemory; }
    int32_t QueryDirect3D3() override { return Fails(Step::QueryDirect3D3); }
    std::vector<ZBufferFormat> ZBufferFormats(const std::string&) override;
    int32_t CreateZBuffer(int, int, uint32_t, const ZBufferFormat&) override { return Fails(Step::CreateZBuffer); }
    int32_t AttachZBuffer() override { return Fails(Step::AttachZBuffer); }
    int32_t CreateDevice(const std::string& guid, int width, int height, bool hardware,
                         std::shared_ptr<render3d::Device>* device) override;
    std::string DirectXVersion() override { return directXVersion; }
    bool IsHardwareGuid(const std::string& guid) override;

private:
    // Only the configured step fails, so one run of a start-up can fail at most one of these
    // calls.
    int32_t Fails(Step s) const { return failStep == s ? failCode : 0; }
};


// The outputs are written before the result is chosen, so a failing probe still reports the
// generations.
inline int32_t Visual3dTestBackend::ProbeVersion(bool* g6, bool* g7)
{
    *g6 = generation6;
    *g7 = generation6 && generation7;
    return Fails(Step::ProbeVersion);
}

// The driver name is set even when this step fails.
inline int32_t Visual3dTestBackend::DeviceIdentifier(std::string* d)
{
    *d = driver;
    return Fails(Step::DeviceIdentifier);
}

// The software entry comes first and the hardware one second.
inline std::vector<TDeviceInfo> Visual3dTestBackend::EnumDevices() { return {kSoftwareDeviceInfo, kHardwareDeviceInfo}; }

inline int32_t Visual3dTestBackend::FindDevice(bool softwareOnly, int, Visual3dDeviceDesc* found)
{
    if (softwareOnly) {
        if (failStep == Step::FindSoftwareDevice)
            return failCode;
        *found = Visual3dDeviceDesc{kSoftwareDeviceInfo.guid, false, DDBD_16 | DDBD_24 | DDBD_32, DDBD_16 | DDBD_24};
        return 0;
    }
    if (failStep == Step::FindDevice)
        return failCode;
    *found = {kHardwareDeviceInfo.guid, true, hardwareRenderMask, zMask};
    return 0;
}

inline std::vector<ZBufferFormat> Visual3dTestBackend::ZBufferFormats(const std::string&)
{
    // The same list comes back for any device, with one entry given twice.
    return {{0x400, 16}, {0, 32}, {0x400, 24}, {0x400, 24}};
}

inline int32_t Visual3dTestBackend::CreateDevice(const std::string& guid, int width, int height, bool hardware,
                                          std::shared_ptr<render3d::Device>* device)
{
    // A configured CreateDevice failure gives `failCode`, and an empty guid gives -1. In either
    // case the size is not recorded in `devicesCreated`.
    if (failStep == Step::CreateDevice || guid.empty())
        return failStep == Step::CreateDevice ? failCode : -1;
    devicesCreated.emplace_back(width, height);
    *device = std::make_shared<render3d::Device>(width, height, hardware);
    return 0;
}

// Only the hardware entry's guid counts as hardware; any other guid, empty included, is software.
inline bool Visual3dTestBackend::IsHardwareGuid(const std::string& guid) { return guid == kHardwareDeviceInfo.guid; }
