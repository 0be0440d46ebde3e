// The 3D system's start-up, device choice, layout and view handling, on the test
// backend (no OpenGL: the offscreen platform has none, and nothing here draws).
#include "support/Visual3dTestBackend.h"
#include "support/TestProgramFolder.h"
#include "model3d/ui/Janela3d.h"
#include "model3d/ui/Visual3d.h"
#include "textures/Cbitmapestendido.h"

#include <fstream>
#include "platform/ProgramFolder.h"
#include "support/MessageRecorder.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QElapsedTimer>
#include <QWindow>
#include <QWidget>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

using Step = Visual3dTestBackend::Step;

namespace {

// Reads the start's debug log from the program folder in binary mode, so line ends come back
// exactly as written. If the file is missing, nothing is streamed and the result is an empty
// string.
std::string ReadLog(const TempDir& dir)
{
    std::ifstream f(dir / "tintora.dbg", std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The 3D area with its four view widgets.
struct Area {
    QWidget panel;
    QWidget* views[4];
    // Each of the four widgets starts out covering the whole panel. Only a start or a re-created
    // device moves them to their places, which the layout test checks through each widget's
    // geometry.
    explicit Area(int w = 801, int h = 601)
    {
        panel.resize(w, h);
        for (auto*& v : views) {
            v = new QWidget(&panel);
            v->setGeometry(0, 0, w, h);
        }
    }
    // The first n widgets are enabled and the rest disabled. In the tests below, the view count
    // after a start equals n, so this is how a test picks one, two or four views.
    void Enable(int n)
    {
        for (int i = 0; i < 4; ++i)
            views[i]->setEnabled(i < n);
    }
};

// Holds everything one start needs: the temporary program folder the log goes to, the interface
// built on the test backend, and the recorder that catches message boxes and hands back queued
// answers.
struct System {
    TempDir dir;
    // This pointer does not own the backend; the interface owns it. It stays valid only while v3d
    // lives, which is why tests set failure steps and sizes through it before starting.
    Visual3dTestBackend* backend;
    std::unique_ptr<CInterfaceVisual3d> v3d;
    MessageRecorder messages;

    System()
    {
        // The folder is overridden before the interface exists, so the start writes its log into
        // dir, where ReadLog looks for it.
        ProgramFolder::Override(dir.path());
        auto b = std::make_unique<Visual3dTestBackend>();
        // The raw pointer is taken before the unique_ptr is moved into the interface; after the
        // move, `b` is empty.
        backend = b.get();
        v3d = std::make_unique<CInterfaceVisual3d>(std::move(b));
    }
    ~System()
    {
        // The interface is destroyed explicitly, before the test program folder is restored.
        // Relying on member destruction order alone would leave it alive until after this body
        // runs.
        v3d.reset();
        UseTestProgramFolder();
    }
    // Returns the start's error number, 0 on success. `hardware` works both ways: true asks for a
    // hardware device, and afterwards it says which kind was chosen (see the software fallback
    // test). The background 0x00C80000 gives white overlay text.
    int Start(QWidget* panel, bool& hardware) { return v3d->Init3DSystem(hardware, 0x00C80000, panel, ""); }
    // The boxes shown: questions (Yes and No) and warnings (OK).
    std::vector<std::string> Boxes(unsigned buttons) const
    {
        // Only boxes with the given buttons, the Warning icon and the caption "Warning" count. The
        // boundary test then checks that no other box appeared.
        std::vector<std::string> texts;
        for (const RecordedMessage& m : messages.boxes)
            if (m.request.buttons == buttons && m.request.icon == MsgIcon::Warning && m.request.caption == "Warning")
                texts.push_back(m.request.text);
        return texts;
    }
};

}  // namespace

TEST(Visual3dStart, SuccessWritesTheWholeLog)
{
    System s;
    Area area;
    area.Enable(1);
    bool hw = true;
    ASSERT_EQ(s.Start(&area.panel, hw), 0);
    EXPECT_TRUE(hw);
    EXPECT_EQ(s.v3d->ViewCount(), 1);
    // The GUIDs come from the backend's own device descriptions, so the expected log needn't
    // repeat them.
    const std::string sw = kSoftwareDeviceInfo.guid, hwg = kHardwareDeviceInfo.guid;
    // The whole log is compared, so any added, dropped or reordered line fails here: header,
    // version probes, object creation, driver, device search, device list, chosen GUID, version,
    // free memory, end line.
    EXPECT_EQ(ReadLog(s.dir),
              "TINTORA 3D engine, version 1.52\n\n"
              "Build : 52\n\n"
              "Initializing 3D System...\n"
              "DXCheckVersion: DirectX 6 or higher was detected.\n"
              "DXCheckVersion: DirectX 7 or higher was detected.\n"
              "D3DRM was created.\n"
              "D3DRM3 was created.\n\n"
              "Video driver used by DDRAW: Test driver\n\n"
              "FindDevice: a suitable hardware device was found, total video memory-> 256 MBytes.\n"
              "FindDevice: supported bit depth mask: 700, ZBuffer mask: 600,\n\n"
              "FindDevice: found 3D device: OpenGL software rendering, GUID: " + sw + ".\n"
              "FindDevice: found 3D device: OpenGL hardware rendering, GUID: " + hwg + ".\n"
              "\nFindDevice: we'll use this device GUID: " + hwg + "\n"
              "\nFindDevice: DirectX version: 4.09.00.0904\n\n"
              "Available free video memory-> 256 MBytes.\n"
              "3D System initialized.\n\n");
    // The device was set up as a hardware one, with the background's contrast colour.
    auto dev = s.v3d->Device();
    ASSERT_TRUE(dev);
    // A hardware device gets texture quality 5 and dithering; the software fallback test expects 0
    // and no dithering instead.
    EXPECT_EQ(dev->GetTextureQuality(), 5);
    EXPECT_TRUE(dev->GetDither());
    // Only the low three bits of the quality are checked.
    EXPECT_EQ(dev->GetQuality() & 7u, 1u);
    EXPECT_EQ(dev->GetRenderState(render3d::RenderState::SpecularEnable), 1u);
    EXPECT_EQ(s.v3d->OverlayTextColor(), 0xFFFFFFu);
}

TEST(Visual3dStart, EveryFailureEndsWithItsNumberAndLogLine)
{
    struct Case {
        Step step;
        int error;
        const char* line;
    };
    // Each case makes the backend fail at one step and gives the error number the start must
    // return and the log line it must write. Several steps share numbers 4 and 9. The last four
    // cases return 0: the start logs them and carries on.
    const Case cases[] = {
        {Step::ProbeVersion, 1, "DXCheckVersion: failed to create DDRAW object, code-> -2005532132.\n"},
        {Step::CreateRetainedMode, 2, "Could not create D3DRM, code-> -2005532132.\n"},
        {Step::QueryRetainedMode3, 3, "Could not create D3DRM3, code-> -2005532132.\n"},
        {Step::CreateDirectDraw, 4, "Could not create DDRAW, code-> -2005532132.\n"},
        {Step::QueryDirectDraw4, 4, "Could not create DDRAW4.\n"},
        {Step::CreatePrimarySurface, 5, "Failed to create primary surface, code-> -2005532132.\n"},
        {Step::CreateClipper, 6, "Failed to create clipper object, code-> -2005532132.\n"},
        {Step::CreateBackBuffer, 8, "Failed to create back buffer, code-> -2005532132.\n"},
        {Step::QueryDirect3D3, 9, "Failed to get IDirect3D3, code-> -2005532132.\n"},
        {Step::CreateDevice, 9, "Failed to create D3D Device, code-> -2005532132.\n"},
        {Step::FindDevice, 9, "FindDevice: error while trying to find a D3D device, code-> -2005532132.\n"},
        {Step::Direct3D2, 9, "FindDevice: failed to create D3D Device.\n"},
        // Failures the start goes on after.
        {Step::DeviceIdentifier, 0, "Could not get device identifier, code-> -2005532132.\n"},
        {Step::QuerySurface1, 0, "Failed to get tempSurf.\n"},
        {Step::CreateZBuffer, 0, "Failed to get ZBuffer, code-> -2005532132.\n"},
        {Step::AttachZBuffer, 0, "Failed to attach ZBuffer, code-> -2005532132.\n"},
    };
    // Each case gets a fresh System and Area, so a failure step or a half-built device never leaks
    // into the next case.
    for (const Case& c : cases) {
        System s;
        Area area;
        s.backend->failStep = c.step;
        bool hw = true;
        EXPECT_EQ(s.Start(&area.panel, hw), c.error) << c.line;
        const std::string log = ReadLog(s.dir);
        EXPECT_NE(log.find(c.line), std::string::npos) << c.line << "\n" << log;
        // "3D System initialized." must appear exactly when the start returned 0, so the non-fatal
        // failures still reach the end of the start.
        EXPECT_EQ(log.find("3D System initialized.") != std::string::npos, c.error == 0) << c.line;
        // The half-started system is deleted by the caller.
        s.v3d.reset();
    }
    // Old versions.
    for (bool g6 : {false, true}) {
        // With the newest generation missing, the start returns 1 whatever the older flag says.
        // The log names the highest generation found and never the missing one. A null panel is
        // enough because the start stops before any view.
        System s;
        s.backend->generation6 = g6;
        s.backend->generation7 = false;
        bool hw = true;
        EXPECT_EQ(s.Start(nullptr, hw), 1);
        const std::string log = ReadLog(s.dir);
        EXPECT_NE(log.find(g6 ? "DirectX 6 or higher was detected." : "DirectX 5 or lower was detected."),
                  std::string::npos);
        EXPECT_EQ(log.find("DirectX 7 or higher"), std::string::npos);
    }
    // Every error number has the text the main window shows.
    EXPECT_EQ(Visual3dErrorText(8), "Failed to create back buffer.");
}

TEST(Visual3dStart, VideoMemoryQuestionAndWarningAtTheirBoundaries)
{
    struct Case {
        int64_t bytes;
        bool answer;
        int error, questions, warnings;
    };
    // The video-memory boundaries in bytes. Below 10000000 there is a question, where No gives
    // error 9 and Yes goes on with 0. Exactly 10000000 shows nothing. From 10000001 through
    // 17999999 there is a warning. 18000000 shows nothing again.
    const Case cases[] = {
        {9999999, false, 9, 1, 0}, {9999999, true, 0, 1, 0},  {10000000, true, 0, 0, 0},
        {10000001, true, 0, 0, 1}, {17999999, true, 0, 0, 1}, {18000000, true, 0, 0, 0},
    };
    for (const Case& c : cases) {
        System s;
        Area area;
        s.backend->localVideoMemory = c.bytes;
        // One answer is queued; only the question consumes it, and a warning's OK needs none.
        s.messages.answers = {c.answer ? int(mrYes) : int(mrNo)};
        bool hw = true;
        EXPECT_EQ(s.Start(&area.panel, hw), c.error) << c.bytes;
        const std::vector<std::string> questions = s.Boxes(mbYes | mbNo), warnings = s.Boxes(mbOK);
        EXPECT_EQ(int(questions.size()), c.questions) << c.bytes;
        EXPECT_EQ(int(warnings.size()), c.warnings) << c.bytes;
        // Every recorded box must be one of the two kinds counted, so no other box may appear at
        // these sizes.
        EXPECT_EQ(s.messages.boxes.size(), questions.size() + warnings.size()) << c.bytes;
        const std::string log = ReadLog(s.dir);
        // The log line about missing memory is written exactly when the question is asked,
        // regardless of the answer.
        EXPECT_EQ(log.find("There\xC2\xB4s no enough video memory to run the program\n") != std::string::npos,
                  c.questions > 0)
            << c.bytes;
        if (c.questions) {
            EXPECT_EQ(questions.back(),
                      "There\xC2\xB4s no enough video memory to run the program!\nWould you like to try it anyway?");
        }
        if (c.warnings) {
            EXPECT_EQ(warnings.back(),
                      "The video hardware has less than 32 Mbytes of video RAM. Tintora needs 32 Mbytes or more to "
                      "run stable. \nAlthough the program will run with this amount, you may face problems when "
                      "trying to load some 3D models!");
        }
    }
    // A software device is not asked about video memory.
    System s;
    // One byte of video memory would trigger the question on hardware. Asking for software skips
    // the memory check, so no box appears.
    s.backend->localVideoMemory = 1;
    bool hw = false;
    EXPECT_EQ(s.Start(nullptr, hw), 0);
    EXPECT_TRUE(s.messages.boxes.empty());
}

TEST(Visual3dStart, HardwareThatCannotDrawAtTheScreenDepthFallsBackToSoftware)
{
    System s;
    // The screen is 24 bits deep while the hardware mask offers only 16 and 32, so the hardware
    // device cannot draw at the screen depth and the start picks the software one. The out flag
    // turns false and the software GUID is kept.
    s.backend->screenBits = 24;
    s.backend->hardwareRenderMask = DDBD_16 | DDBD_32;
    bool hw = true;
    ASSERT_EQ(s.Start(nullptr, hw), 0);
    EXPECT_FALSE(hw);
    EXPECT_EQ(s.v3d->DeviceGuid(), kSoftwareDeviceInfo.guid);
    const std::string log = ReadLog(s.dir);
    // The mask line and the software-found line must follow each other directly in the log.
    EXPECT_NE(log.find("FindDevice: supported bit depth mask: 500, ZBuffer mask: 600,\n\n"
                       "FindDevice: a suitable software device was found.\n"),
              std::string::npos);
    // The device list stops at the chosen device.
    EXPECT_NE(log.find("found 3D device: OpenGL software rendering"), std::string::npos);
    // The device list is written only up to the chosen device. The software device comes first, so
    // the hardware one is never listed.
    EXPECT_EQ(log.find("found 3D device: OpenGL hardware rendering"), std::string::npos);
    // Software devices filter by nearest pixel and do not dither.
    EXPECT_EQ(s.v3d->Device()->GetTextureQuality(), 0);
    EXPECT_FALSE(s.v3d->Device()->GetDither());
}

// A re-created device lays the views out: one fills the area, two are one above the
// other, four take the quarters (an odd size leaves a one-pixel gap between them).
TEST(Visual3dDevice, RecreateLaysOutOneTwoOrFourViews)
{
    struct Case {
        int views, width, height;
        std::vector<QRect> want;
    };
    // Worked layout for four views at 801x601: each quarter is (801 - 1) / 2 = 400 wide and (601 -
    // 1) / 2 = 300 high, so the second column starts at 401 and the second row at 301, with the
    // odd pixel as the gap. Two views at 640x480 split the height into 240 and 240.
    const Case cases[] = {
        {1, 640, 480, {{0, 0, 640, 480}}},
        {2, 640, 480, {{0, 0, 640, 240}, {0, 240, 640, 240}}},
        {4, 801, 601, {{0, 0, 400, 300}, {401, 0, 400, 300}, {0, 301, 400, 300}, {401, 301, 400, 300}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.views) + " views, " + std::to_string(c.width) + "x" + std::to_string(c.height));
        System s;
        Area area(c.width, c.height);
        area.Enable(c.views);
        bool hw = true;
        ASSERT_EQ(s.Start(&area.panel, hw), 0);
        ASSERT_EQ(s.v3d->ViewCount(), c.views);
        // Widgets beyond the view count are hidden by the start, not just left disabled.
        for (int i = c.views; i < 4; ++i)
            EXPECT_FALSE(area.views[i]->isVisibleTo(&area.panel)) << i;
        s.v3d->RecreateDevice(c.width, c.height, true);
        for (int i = 0; i < c.views; ++i) {
            CJanela3d* v = s.v3d->View(i);
            EXPECT_EQ(v->ViewRect(), c.want[i]) << i;
            EXPECT_EQ(area.views[i]->geometry(), c.want[i]) << i;
            EXPECT_EQ(v->Viewport()->X(), c.want[i].x()) << i;
            EXPECT_EQ(v->Viewport()->Width(), c.want[i].width()) << i;
            // Every view's far clipping plane is set to 32768 after the re-creation.
            EXPECT_EQ(v->Viewport()->Back(), 32768.0f) << i;
        }
        // Depth and colour of the new device have one size: the size asked for.
        ASSERT_FALSE(s.backend->devicesCreated.empty());
        // The backend records the size of each device it creates; the last one must be exactly the
        // size asked for.
        EXPECT_EQ(s.backend->devicesCreated.back(), std::make_pair(c.width, c.height));
        // A height of 0 changes nothing.
        auto before = s.v3d->Device();
        // A zero height returns early: the same device object is kept.
        s.v3d->RecreateDevice(500, 0, true);
        EXPECT_EQ(s.v3d->Device(), before);
        // A zero-height resize of a view is ignored as well, so the view keeps its laid-out
        // rectangle.
        s.v3d->View(0)->Resize(0, 0, 100, 0, true);
        EXPECT_EQ(s.v3d->View(0)->ViewRect(), c.want[0]);
    }
}

TEST(Visual3dDevice, AFailedRecreateRecovers)
{
    System s;
    Area area(640, 480);
    area.Enable(2);
    bool hw = true;
    ASSERT_EQ(s.Start(&area.panel, hw), 0);
    // Failing at device creation makes the re-creation end with no device at all. The later
    // RenderAll must cope with that, and a successful re-creation afterwards restores both device
    // and layout.
    s.backend->failStep = Step::CreateDevice;
    s.v3d->RecreateDevice(700, 500, true);
    EXPECT_FALSE(s.v3d->Device());
    s.v3d->RenderAll();  // nothing to draw on: nothing happens
    s.backend->failStep = Step::None;
    s.v3d->RecreateDevice(700, 500, true);
    ASSERT_TRUE(s.v3d->Device());
    // With two views at 700x500, the second one starts at 500 / 2 = 250 and is 250 high.
    EXPECT_EQ(s.v3d->View(1)->ViewRect(), QRect(0, 250, 700, 250));
    // A view larger than the device asks for a bigger device.
    s.v3d->View(0)->Resize(0, 0, 900, 100, true);
    EXPECT_EQ(s.v3d->Device()->Width(), 900);
}

TEST(Visual3dViews, ContrastColourOfTheOverlayText)
{
    // Colours are stored as 0x00BBGGRR. A dark background (red 0, green 0, blue 0xC8) gives white
    // text, and a light yellow one gives black.
    EXPECT_EQ(CInterfaceVisual3d::ContrastTextColor(0x00C80000), 0xFFFFFFu);  // dark blue: white text
    EXPECT_EQ(CInterfaceVisual3d::ContrastTextColor(0x0064FFFF), 0u);        // light yellow: black text
    System s;
    // Red 255, green 255 and blue 100 are packed as 0x0064FFFF: blue 100 = 0x64 in the high byte,
    // red in the low byte. That light colour switches the overlay text to black.
    s.v3d->SetBackgroundColor(255, 255, 100);
    EXPECT_EQ(s.v3d->OverlayTextColor(), 0u);
    EXPECT_EQ(s.v3d->BackgroundColor(), 0x0064FFFFu);
}

TEST(Visual3dViews, ActiveCaptionOnlyWithTwoOrMoreViews)
{
    // The press reaches OnLeftDown with its position and Ctrl flag whether there are one or two
    // views. Only with two does the view become active, get the "Active" caption and fire
    // OnActiveView.
    for (int n : {1, 2}) {
        System s;
        Area area(400, 300);
        area.Enable(n);
        bool hw = true;
        ASSERT_EQ(s.Start(&area.panel, hw), 0);
        int activations = 0;
        s.v3d->events.OnActiveView = [&](CJanela3d*) { ++activations; };
        int downs = 0;
        s.v3d->events.OnLeftDown = [&](CJanela3d* v, const ViewMouseMessage& m) {
            ++downs;
            EXPECT_EQ(v, s.v3d->View(n - 1));
            EXPECT_EQ(m.x, 5);
            EXPECT_TRUE(m.ctrl);
        };
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 6), QPointF(5, 6), Qt::LeftButton, Qt::LeftButton,
                          Qt::ControlModifier);
        QApplication::sendEvent(area.views[n - 1], &press);
        EXPECT_EQ(downs, 1);
        if (n == 1) {
            EXPECT_EQ(s.v3d->View(0)->Caption(), "");
            EXPECT_EQ(activations, 0);
            EXPECT_EQ(s.v3d->ActiveView(), nullptr);
        } else {
            EXPECT_EQ(s.v3d->View(1)->Caption(), "Active");
            EXPECT_EQ(activations, 1);
            QMouseEvent other(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::RightButton,
                              Qt::RightButton, Qt::NoModifier);
            // A right press on the other view moves both the caption and the active view there;
            // the caption is cleared from the old view.
            QApplication::sendEvent(area.views[0], &other);
            EXPECT_EQ(s.v3d->View(0)->Caption(), "Active");
            EXPECT_EQ(s.v3d->View(1)->Caption(), "");
            EXPECT_EQ(s.v3d->ActiveView(), s.v3d->View(0));
        }
        // A button release makes its view the current one.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 6), QPointF(5, 6), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        // A release sets the current view, which is tracked apart from the active view; with one
        // view there is a current view even though no view is active.
        QApplication::sendEvent(area.views[n - 1], &release);
        EXPECT_EQ(s.v3d->CurrentView(), s.v3d->View(n - 1));
    }
}

namespace {
// A view widget that counts what reaches it.
class CountingWidget : public QWidget {
public:
    using QWidget::QWidget;
    // These counts show whether the widget's own handlers ran or whether the view took the event
    // first.
    int paints = 0, mouse = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
    void mousePressEvent(QMouseEvent*) override { ++mouse; }
    void mouseMoveEvent(QMouseEvent*) override { ++mouse; }
};
}  // namespace

TEST(Visual3dViews, PaintReachesTheWidgetMouseDoesNot)
{
    System s;
    QWidget panel;
    panel.resize(200, 100);
    auto* w = new CountingWidget(&panel);
    w->setGeometry(0, 0, 200, 100);
    bool hw = true;
    ASSERT_EQ(s.Start(&panel, hw), 0);
    ASSERT_EQ(s.v3d->ViewCount(), 1);
    panel.show();
    QElapsedTimer t;
    t.start();
    // The test waits up to 5000 ms for the panel's window to be exposed before sending events and
    // repainting.
    while (!(panel.windowHandle() && panel.windowHandle()->isExposed()) && t.elapsed() < 5000)
        QApplication::processEvents();
    QApplication::processEvents();
    int moves = 0;
    s.v3d->events.OnMouseMove = [&](CJanela3d*, const ViewMouseMessage&) { ++moves; };
    QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), QPointF(3, 3), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    // The move reaches the interface's OnMouseMove while the widget's own mouse handlers never
    // run. The repaint, by contrast, still reaches the widget's paintEvent.
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(w->mouse, 0);
    const int before = w->paints;
    w->repaint();
    EXPECT_EQ(w->paints, before + 1);
    // Deleting the views gives the widget back.
    s.v3d->DeleteViews();
    QApplication::sendEvent(w, &press);
    EXPECT_EQ(w->mouse, 1);
}

TEST(Visual3dViews, ForwardedCommandsReachEveryViewOrOne)
{
    System s;
    Area area(400, 300);
    area.Enable(4);
    bool hw = true;
    ASSERT_EQ(s.Start(&area.panel, hw), 0);
    CJanela3d* v0 = s.v3d->View(0);
    CJanela3d* v3 = s.v3d->View(3);
    // The camera starts at (-100, 0, 0) looking along +x.
    QVector3D dir, up;
    v0->CameraFrame()->GetOrientation(v0->SceneFrame(), &dir, &up);
    EXPECT_NEAR(dir.x(), 1.0f, 1e-6f);
    EXPECT_NEAR(up.y(), 1.0f, 1e-6f);
    // Passing a view changes only that view: view 3 moves to x = -50 while view 0 stays at -100.
    // The null view in the next call applies the command to all four.
    s.v3d->SetCameraPosition(-50, 1, 2, v3);
    EXPECT_EQ(v3->CameraX(), -50.0f);
    EXPECT_EQ(v0->CameraX(), -100.0f);
    // A zero direction keeps the orientation.
    s.v3d->SetCameraOrientation(0, 0, 0, 0, 1, 0, nullptr);
    v0->CameraFrame()->GetOrientation(v0->SceneFrame(), &dir, nullptr);
    EXPECT_NEAR(dir.x(), 1.0f, 1e-6f);
    s.v3d->SetAmbientLight(0.15f);
    s.v3d->SetDirectionalLight(0.5f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(s.v3d->View(i)->AmbientLight()->Color().x(), 0.15f);
        // The directional light's colour is five times the level set: 5 x 0.5 = 2.5.
        EXPECT_FLOAT_EQ(s.v3d->View(i)->DirectionalLight()->Color().y(), 2.5f);
    }
    s.v3d->SetBackgroundColor(0, 0, 200);
    // The background is stored as 0 to 1 values, so blue 200 becomes 200 / 255.
    EXPECT_NEAR(v3->SceneFrame()->SceneBackground().z(), 200.0f / 255.0f, 1e-6f);
    // Model frames: the visual goes to every view; removing and resetting.
    auto visual = std::make_shared<render3d::UserVisual>(nullptr);
    s.v3d->AddVisual(visual);
    EXPECT_EQ(v3->ModelFrame()->Visuals().size(), 1u);
    s.v3d->SetModelPosition(1, 2, 3);
    EXPECT_EQ(v0->ModelFrame()->GetPosition(nullptr), QVector3D(1, 2, 3));
    s.v3d->SetDragFrame(v0->ModelFrame());
    EXPECT_EQ(s.v3d->DragFrame(), v0->ModelFrame());
    // Removing the model also clears the drag frame that pointed at one of the removed model
    // frames.
    s.v3d->RemoveModel();
    EXPECT_EQ(v0->ModelFrame(), nullptr);
    EXPECT_EQ(s.v3d->DragFrame(), nullptr);
    s.v3d->SetRotation(0, 1, 0, 0.1f);  // harmless without a model frame
    s.v3d->ResetModelFrames();
    ASSERT_NE(v0->ModelFrame(), nullptr);
    s.v3d->SetDragFrame(v3->ModelFrame());
    // Resetting replaces every model frame. A drag frame that pointed at an old one is cleared,
    // and the new frames have no visuals.
    s.v3d->ResetModelFrames();  // the dragged frame is replaced: no drag frame
    EXPECT_EQ(s.v3d->DragFrame(), nullptr);
    EXPECT_TRUE(v0->ModelFrame()->Visuals().empty());
    // The scene frame's three children are the light, the camera and the model frame.
    EXPECT_EQ(v0->SceneFrame()->Children().size(), 3u);  // light, camera, model
}

TEST(Visual3dViews, AViewWithoutADeviceIsNotAttached)
{
    // Before a start there is no device: no view, and the widget keeps its events.
    System s;
    QWidget panel;
    auto* w = new CountingWidget(&panel);
    // AddView returns null when there is no device. The widget is then left untouched: it keeps
    // its own mouse events and does not accept drops.
    EXPECT_EQ(s.v3d->AddView(w), nullptr);
    EXPECT_EQ(s.v3d->ViewCount(), 0);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    EXPECT_EQ(w->mouse, 1);
    EXPECT_FALSE(w->acceptDrops());
}

TEST(Visual3dViews, DoubleClicksAndDragsAreRelayed)
{
    System s;
    Area area(400, 300);
    area.Enable(2);
    bool hw = true;
    ASSERT_EQ(s.Start(&area.panel, hw), 0);
    std::vector<std::string> got;
    s.v3d->events.OnLeftDblClick = [&](CJanela3d*, const ViewMouseMessage&) { got.push_back("left dbl"); };
    s.v3d->events.OnRightDblClick = [&](CJanela3d*, const ViewMouseMessage&) { got.push_back("right dbl"); };
    bool accept = false;
    // Dragging is relayed through OnDragOver with a state code: 0 for an enter and 2 for a move.
    // The handler's return value decides whether the event is accepted.
    s.v3d->events.OnDragOver = [&](CJanela3d* v, QObject* sender, QObject*, int x, int y, int state) {
        EXPECT_EQ(v, s.v3d->View(1));
        EXPECT_EQ(sender, area.views[1]);
        got.push_back("over " + std::to_string(state) + " " + std::to_string(x) + "," + std::to_string(y));
        return accept;
    };
    s.v3d->events.OnDragDrop = [&](CJanela3d*, QObject*, QObject*, int x, int y) {
        got.push_back("drop " + std::to_string(x) + "," + std::to_string(y));
    };
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(4, 4), QPointF(4, 4), Qt::RightButton, Qt::RightButton,
                    Qt::NoModifier);
    QApplication::sendEvent(area.views[1], &dbl);
    // A right double click also makes its view the active one.
    EXPECT_EQ(s.v3d->ActiveView(), s.v3d->View(1));
    QMouseEvent ldbl(QEvent::MouseButtonDblClick, QPointF(4, 4), QPointF(4, 4), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(area.views[1], &ldbl);
    // With a device present, the view's widget has been switched to accept drops.
    EXPECT_TRUE(area.views[1]->acceptDrops());
    QMimeData mime;
    QDragEnterEvent enter(QPoint(10, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area.views[1], &enter);
    EXPECT_FALSE(enter.isAccepted());
    // The first enter was rejected. The second one, now accepted, is reported again with state 0,
    // as the expected list shows.
    accept = true;  // a rejected drag comes back as a new enter at the next move
    QDragEnterEvent again(QPoint(10, 21), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area.views[1], &again);
    EXPECT_TRUE(again.isAccepted());
    QDragMoveEvent move(QPoint(11, 21), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area.views[1], &move);
    EXPECT_TRUE(move.isAccepted());
    QDropEvent drop(QPointF(12, 22), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area.views[1], &drop);
    // The order must match exactly: both double clicks, the two enters, one move and then the
    // drop, each with its position.
    const std::vector<std::string> want = {"right dbl", "left dbl", "over 0 10,20", "over 0 10,21", "over 2 11,21", "drop 12,22"};
    EXPECT_EQ(got, want);
}

TEST(Visual3dViews, BackgroundPictureReadLikeATexture)
{
    TempDir dir;
    CInterfaceVisual3d v(std::make_unique<Visual3dTestBackend>());
    // A DXT1 picture in the BMP container, which no general image reader takes.
    auto surface = Surface::Create(SurfaceFormat::Argb32, 8, 4);
    // Worked pattern for the 8x4 picture: index i gives column i % 8, so columns 0 to 3 are red
    // and columns 4 to 7 are blue. Pixel (0, 0) is therefore red and pixel (7, 3) blue.
    for (int i = 0; i < 32; ++i)
        surface->pixels32()[i] = i % 8 < 4 ? 0xFFFF0000u : 0xFF0000FFu;
    const auto dxt = dir.path() / "Sky.BMP";
    CBitmapEstendido w;
    // The picture is saved compressed in DXT1 form, so SetBackgroundBitmap must decode it the way
    // textures are read.
    ASSERT_TRUE(w.SalvaDXT(dxt, kKindDxt1, 8, 4, *surface, 0));
    v.SetBackgroundBitmap(dxt.string());
    ASSERT_TRUE(v.BackgroundPicture());
    EXPECT_EQ(v.BackgroundPicture()->size(), QSize(8, 4));
    EXPECT_EQ(v.BackgroundPicture()->pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(v.BackgroundPicture()->pixel(7, 3), qRgb(0, 0, 255));
    // A file that is not a picture leaves no picture behind, nor does an earlier one stay.
    const auto junk = dir.path() / "junk.bmp";
    std::ofstream(junk) << "not a picture";
    // A failed load does not keep the earlier picture: afterwards there is no picture at all.
    v.SetBackgroundBitmap(junk.string());
    EXPECT_FALSE(v.BackgroundPicture());
}
