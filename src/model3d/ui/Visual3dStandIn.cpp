#include "model3d/ui/Visual3dStandIn.h"

#include <QWidget>
#include <cstdarg>
#include <cstdio>

namespace {
std::string Fmt(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Fmt(const char* fmt, ...)
{
    // Longer texts are cut to 511 bytes, and vsnprintf still ends the buffer with a null.
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}
}  // namespace

std::vector<std::string>& Visual3dStandIn::Journal()
{
    static std::vector<std::string> journal;
    return journal;
}

void Visual3dStandIn::Install(Options options)
{
    // The options are copied into the lambda, so every instance it makes gets them.
    SetVisual3dFactory([options] { return std::make_unique<Visual3dStandIn>(options); });
}

Visual3dStandIn::~Visual3dStandIn() { Note("~Visual3d"); }

int Visual3dStandIn::Init3DSystem(bool& hardware, uint32_t backgroundColor, QWidget* basePanel,
                                  const std::string& backgroundPicture)
{
    // The call is noted before the error check, so a failed start still shows in the journal.
    Note(Fmt("Init3DSystem hw=%d bg=0x%06X pic=%s", hardware ? 1 : 0, backgroundColor, backgroundPicture.c_str()));
    // On failure panel_ stays null, so a later CreateViews counts nothing.
    if (options_.initError != 0)
        return options_.initError;
    panel_ = basePanel;
    // The device is granted only when it is both wanted and allowed: wanted true with
    // hardwareDevice false gives false.
    hardware = hardware && options_.hardwareDevice;
    CreateViews();
    return 0;
}

void Visual3dStandIn::RecreateDevice(int width, int height, bool hardware)
{
    Note(Fmt("RecreateDevice %d %d hw=%d", width, height, hardware ? 1 : 0));
}

void Visual3dStandIn::SetDither(bool on) { Note(Fmt("SetDither %d", on ? 1 : 0)); }
void Visual3dStandIn::SetTextureQuality(int quality) { Note(Fmt("SetTextureQuality %d", quality)); }

void Visual3dStandIn::SetPalette(const Palette256& palette)
{
    palette_ = palette;
    Note("SetPalette");
}

void Visual3dStandIn::CreateViews()
{
    views_ = 0;
    if (panel_) {
        for (QObject* o : panel_->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            // Non-widget children and top-level windows are skipped. For example, three child
            // widgets with one disabled give "CreateViews 2".
            if (!w || w->isWindow())
                continue;
            if (w->isEnabled()) {
                w->setVisible(true);
                ++views_;
            } else {
                w->setVisible(false);
            }
        }
    }
    Note(Fmt("CreateViews %d", views_));
}

void Visual3dStandIn::DeleteViews()
{
    views_ = 0;
    Note("DeleteViews");
}

void Visual3dStandIn::SetCameraPosition(float x, float y, float z, CJanela3d* view)
{
    Note(Fmt("SetCameraPosition %g %g %g%s", x, y, z, view ? " view" : ""));
}

void Visual3dStandIn::SetCameraOrientation(float dirX, float dirY, float dirZ, float upX, float upY, float upZ,
                                           CJanela3d* view)
{
    Note(Fmt("SetCameraOrientation %g %g %g %g %g %g%s", dirX, dirY, dirZ, upX, upY, upZ, view ? " view" : ""));
}

void Visual3dStandIn::SetAmbientLight(float level) { Note(Fmt("SetAmbientLight %.4f", level)); }
void Visual3dStandIn::SetDirectionalLight(float level) { Note(Fmt("SetDirectionalLight %.4f", level)); }

void Visual3dStandIn::SetBackgroundColor(uint8_t red, uint8_t green, uint8_t blue)
{
    Note(Fmt("SetBackgroundColor %d %d %d", red, green, blue));
}

void Visual3dStandIn::SetOverlayText(int x, int y, const std::string& text, bool onlyWhileRotating)
{
    Note(Fmt("SetOverlayText %d %d '%s' %d", x, y, text.c_str(), onlyWhileRotating ? 1 : 0));
}

void Visual3dStandIn::RenderAll() { Note("RenderAll"); }
// This is only noted and does not call RenderAll as the base default does.
void Visual3dStandIn::RequestRender() { Note("RequestRender"); }
