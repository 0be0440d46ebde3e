// Closing an aircraft shows the wait window while its scene goes; an aircraft whose
// meshes cannot be had for want of memory says so and stays closed.

#include "OpenTestSupport.h"

#include "model3d/Scene.h"
#include "model3d/filezeltan.h"
#include "shell/LoadingWnd.h"
#include "support/FailingNew.h"
#include "textures/TextureTable.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {
// The next allocation of exactly this many bytes on the main thread fails (0: none).
std::atomic<size_t> g_failSize{0};
std::atomic<bool> g_failed{false};
std::thread::id g_mainThread = std::this_thread::get_id();

bool FailNow(size_t n)
{
    if (n == 0 || g_failSize.load(std::memory_order_relaxed) != n || std::this_thread::get_id() != g_mainThread)
        return false;
    g_failSize = 0;
    g_failed = true;
    return true;
}
}  // namespace

bool FailThisAllocation(size_t n) { return FailNow(n); }

namespace {

// The wait window of the test, and every caption it showed with, as it showed.
class CloseAircraftTest : public OpenWindowTest {
protected:
    void SetUp() override
    {
        OpenWindowTest::SetUp();
        LoadingWndZeltan = &wait;
        QObject::connect(&wait, &QWidget::windowTitleChanged, [this](const QString& t) {
            captions.push_back(t.toStdString());
            if (onCaption)
                onCaption(t.toStdString());
        });
    }
    void TearDown() override
    {
        g_failSize = 0;
        LoadingWndZeltan = nullptr;
        OpenWindowTest::TearDown();
    }

    TLoadingWndZeltan wait;
    std::vector<std::string> captions;
    std::function<void(const std::string&)> onCaption;
};

TEST_F(CloseAircraftTest, TheWaitWindowShowsWhileTheAircraftCloses)
{
    OpenProp();
    ASSERT_GT(Scene.MeshCount(), 0);
    captions.clear();
    bool shownClosing = false;
    size_t meshesWhenShown = 0;
    onCaption = [&](const std::string& c) {
        if (c == "Closing current aircraft...  ") {
            shownClosing = true;
            meshesWhenShown = size_t(Scene.MeshCount());
        }
    };
    window->CloseAircraft();
    EXPECT_EQ(captions, std::vector<std::string>{"Closing current aircraft...  "});
    EXPECT_TRUE(shownClosing);
    EXPECT_GT(meshesWhenShown, 0u) << "shown before the scene goes";
    EXPECT_EQ(Scene.MeshCount(), 0);
    EXPECT_FALSE(AircraftOpen);
    EXPECT_FALSE(wait.isVisible()) << "closed with the close";
    EXPECT_TRUE(messages.boxes.empty());

    // Nothing open: nothing to release, no wait window.
    captions.clear();
    window->CloseAircraft();
    EXPECT_TRUE(captions.empty());
}

TEST_F(CloseAircraftTest, NoMemoryForTheMeshesSaysSoAndLeavesNothingOpen)
{
    // The meshes' table is asked for once the textures are in, as the model's parts are
    // turned into meshes.
    bool textures = false;
    onCaption = [&](const std::string& c) {
        if (c == "Loading textures...  ")
            textures = true;
        else if (c == "Loading aircraft...  " && textures && CurrentObject)
            g_failSize = CurrentObject->parts.size() * sizeof(d3dMeshEntry);
    };
    decltype(Scene.meshTable)().swap(Scene.meshTable);  // no room left from an earlier aircraft
    Click(Variation("Tintora Aero Demo Prop", 0));
    EXPECT_TRUE(g_failed);
    EXPECT_FALSE(AircraftOpen);
    EXPECT_EQ(Scene.MeshCount(), 0);
    EXPECT_EQ(AircraftTextures.TextureCount(), 0);
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].request.caption, "Error");
    EXPECT_EQ(messages.boxes[0].request.text, "Not enough memory to load the aircraft.\r\n");
    EXPECT_FALSE(wait.isVisible());

    // With the memory back, the aircraft opens.
    onCaption = nullptr;
    messages.boxes.clear();
    Click(Variation("Tintora Aero Demo Prop", 1));
    EXPECT_TRUE(AircraftOpen);
    EXPECT_GT(Scene.MeshCount(), 0);
    EXPECT_TRUE(messages.boxes.empty());
}

}  // namespace
