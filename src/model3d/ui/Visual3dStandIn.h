#pragma once
// A 3D system that draws nothing: it starts, or fails with a chosen error number, and
// notes every call in a journal shared by all instances, so start-up, its failure path
// and shutdown can be followed without a display that does OpenGL.

#include "model3d/ui/Visual3dInterface.h"

#include <string>
#include <vector>

class Visual3dStandIn : public Visual3dInterface {
public:
    struct Options {
        int initError = 0;          // what Init3DSystem returns
        bool hardwareDevice = true;  // whether a wanted hardware device is granted
    };
    Visual3dStandIn() = default;
    explicit Visual3dStandIn(Options options) : options_(options) {}
    ~Visual3dStandIn() override;

    int Init3DSystem(bool& hardware, uint32_t backgroundColor, QWidget* basePanel,
                     const std::string& backgroundPicture) override;
    void RecreateDevice(int width, int height, bool hardware) override;
    void SetDither(bool on) override;
    void SetTextureQuality(int quality) override;
    void SetPalette(const Palette256& palette) override;
    void CreateViews() override;
    void DeleteViews() override;
    CJanela3d* ActiveView() const override { return nullptr; }
    void SetCameraPosition(float x, float y, float z, CJanela3d* view) override;
    void SetCameraOrientation(float dirX, float dirY, float dirZ, float upX, float upY, float upZ,
                              CJanela3d* view) override;
    void SetAmbientLight(float level) override;
    void SetDirectionalLight(float level) override;
    void SetBackgroundColor(uint8_t red, uint8_t green, uint8_t blue) override;
    void SetOverlayText(int x, int y, const std::string& text, bool onlyWhileRotating) override;
    void RenderAll() override;
    void RequestRender() override;

    // Every call of every instance, in order, as short texts ("Init3DSystem hw=1 ...").
    static std::vector<std::string>& Journal();
    // Installs a factory that makes stand-ins with these options.
    static void Install(Options options);

    QWidget* basePanel() const { return panel_; }
    int viewCount() const { return views_; }
    const Palette256& palette() const { return palette_; }

private:
    void Note(const std::string& s) { Journal().push_back(s); }
    Options options_;
    QWidget* panel_ = nullptr;
    int views_ = 0;
    Palette256 palette_{};
};
