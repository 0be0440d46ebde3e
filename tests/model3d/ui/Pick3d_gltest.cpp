// Picking through real views on OpenGL: every part is drawn in a colour of its own,
// and at every pixel of a grid over each view the part picked is the part whose
// colour the rendered frame shows there (the background: no part).
#include "model3d/ui/Pick3d.h"
#include "support/TestProgramFolder.h"

#include "model3d/Scene.h"
#include "model3d/ui/Janela3d.h"
#include "model3d/ui/Visual3d.h"
#include "platform/ProgramFolder.h"
#include "support/TempDir.h"
#include "support/Visual3dGlStart.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>

using namespace render3d;

namespace {

constexpr QRgb kBackground = qRgb(0, 0, 0x40);
const QRgb kColours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0)};

struct Rig {
    TempDir dir;
    QWidget panel;
    std::unique_ptr<CInterfaceVisual3d> v3d = std::make_unique<CInterfaceVisual3d>();
    DrawSettings savedSettings = SceneDrawSettings;
    QImage frame;  // the views' pictures, in device pixels

    explicit Rig(int views)
    {
        ProgramFolder::Override(dir.path());
        panel.resize(400, 600);
        for (int i = 0; i < 4; ++i)
            (new QWidget(&panel))->setEnabled(i < views);
    }
    ~Rig()
    {
        ClearPick();
        v3d.reset();
        ReleaseScene(Scene);
        SceneDrawSettings = savedSettings;
        UseTestProgramFolder();
    }
    bool Start()
    {
        if (!StartGlViews(*v3d, panel, 0x00400000))
            return false;
        v3d->SetAmbientLight(0.0f);
        v3d->SetDirectionalLight(0.0f);
        return true;
    }

    // A rectangle at depth x, facing the camera unless turned: y from y0 to y1, z
    // from z0 (screen right) to z1.
    void AddQuad(float x, float y0, float y1, float z0, float z1, bool turned = false)
    {
        const int colour = Scene.MeshCount();
        d3dMeshEntry& e = Scene.meshTable.emplace_back();
        e.vertexCount = 4;
        e.vertexBuffer = std::make_unique<VertexBuffer>(4);
        Vertex* v = e.vertexBuffer->Lock();
        const QVector3D p[4] = {{x, y1, z1}, {x, y1, z0}, {x, y0, z0}, {x, y0, z1}};
        for (int i = 0; i < 4; ++i)
            v[i] = {p[i].x(), p[i].y(), p[i].z(), -1, 0, 0, 0, 0, 0, 0};
        e.vertexBuffer->Unlock();
        e.indices = turned ? std::vector<uint32_t>{2, 1, 0, 3, 2, 0} : std::vector<uint32_t>{0, 1, 2, 0, 2, 3};
        e.indexCount = 6;
        e.partIndex = colour;
        const QRgb c = kColours[colour];
        e.material.diffuse = QVector4D(0, 0, 0, 1);
        e.material.ambient = QVector4D(0, 0, 0, 1);
        e.material.emissive = QVector4D(qRed(c) / 255.0f, qGreen(c) / 255.0f, qBlue(c) / 255.0f, 1);
        Scene.drawOrder.push_back(colour);
    }
    // The scene's one visual, as the scene build makes it, in every view.
    void AddSceneVisual()
    {
        Scene.meshTable[0].userVisual = std::make_shared<UserVisual>([](UserVisual&, VisualReason r, Viewport& vp) {
            if (r == VisualReason::Render)
                if (auto dev = vp.GetDevice()) {
                    LayerSceneDevice d(*dev);
                    DrawMeshes(d, vp, Scene, SceneDrawSettings);
                }
            return true;
        });
        v3d->AddVisual(Scene.meshTable[0].userVisual);
    }

    // The part whose colour the last frame shows at device pixel (x, y); -1 for the
    // background, -2 for anything else.
    int PartShown(int x, int y) const
    {
        const QRgb p = frame.pixel(x, y) | 0xFF000000u;
        if (p == kBackground)
            return -1;
        for (int i = 0; i < 4; ++i)
            if (p == kColours[i])
                return i;
        return -2;
    }

    // Compares the rendered frame with picks over a grid of the view; the selected
    // part is put back before each pick, as the frame was drawn with it.
    void ExpectPicksMatchFrame(CJanela3d* view, std::vector<int>* seen = nullptr)
    {
        const int32_t selected = SelectedPart;
        v3d->RenderAll();
        frame = AreaPicture(*v3d);
        const Viewport* vp = view->Viewport();
        int mismatches = 0, odd = 0;
        for (int y = vp->Y(); y < vp->Y() + vp->Height(); y += 3)
            for (int x = vp->X(); x < vp->X() + vp->Width(); x += 3) {
                const int shown = PartShown(x, y);
                if (shown == -2) {
                    ++odd;
                    continue;
                }
                SelectedPart = selected;
                const bool hit = PickAt(view, x, y);
                EXPECT_EQ(hit, shown >= 0);
                if (SelectedPart != shown && ++mismatches <= 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << " shows " << shown << ", picked " << SelectedPart;
                if (seen && shown >= 0 && std::find(seen->begin(), seen->end(), shown) == seen->end())
                    seen->push_back(shown);
            }
        EXPECT_EQ(mismatches, 0);
        EXPECT_EQ(odd, 0) << "pixels in no part's colour";
        SelectedPart = selected;
    }
};

}  // namespace

TEST(Pick3dGl, ThePartUnderAPixelIsThePartPicked)
{
    Rig rig(1);
    ASSERT_TRUE(rig.Start());
    rig.AddQuad(20, -24, 6, -14, 14);       // 0, red, behind
    rig.AddQuad(0, -10, 10, -10, 10);       // 1, green, covers the red one's middle
    rig.AddQuad(-30, 0, 8, -14, -2);        // 2, blue, nearer, over the green one's corner
    rig.AddQuad(10, -24, -14, -14, 0, true);  // 3, turned away: culled, not drawn
    rig.AddSceneVisual();
    CJanela3d* view = rig.v3d->View(0);
    const int cx = view->Viewport()->X() + view->Viewport()->Width() / 2;
    const int cy = view->Viewport()->Y() + view->Viewport()->Height() / 2;
    std::vector<int> seen;
    rig.ExpectPicksMatchFrame(view, &seen);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));

    // A hit picks the view's model frame and the scene's visual; a miss clears them.
    ASSERT_TRUE(PickAt(view, cx, cy));
    EXPECT_EQ(SelectedPart, 1);
    EXPECT_EQ(GetPickedFrame(), view->ModelFrame());
    EXPECT_EQ(GetPickedVisual(), Scene.meshTable[0].userVisual.get());
    EXPECT_FALSE(PickAt(view, 5, 5));
    EXPECT_EQ(SelectedPart, -1);
    EXPECT_EQ(GetPickedFrame(), nullptr);
    EXPECT_EQ(GetPickedVisual(), nullptr);
    EXPECT_FALSE(PickAt(nullptr, cx, cy));

    // Only Selected Part with the red one selected: the green and blue ones are not
    // drawn and not picked.
    SceneDrawSettings.showAllParts = false;
    SelectedPart = 0;
    rig.ExpectPicksMatchFrame(view);
    EXPECT_EQ(rig.PartShown(cx, cy), 0);

    // The picked frame goes with its view.
    SceneDrawSettings.showAllParts = true;
    ASSERT_TRUE(PickAt(view, cx, cy));
    rig.v3d->DeleteViews();
    EXPECT_EQ(GetPickedFrame(), nullptr);
}

TEST(Pick3dGl, EachViewPicksInItsOwnFrame)
{
    Rig rig(2);
    ASSERT_TRUE(rig.Start());
    rig.AddQuad(20, -24, 6, -14, 14);
    rig.AddQuad(0, -10, 10, -10, 10);
    rig.AddSceneVisual();
    CJanela3d* lower = rig.v3d->View(1);
    ASSERT_NE(lower, nullptr);
    ASSERT_GT(lower->Viewport()->Y(), 0) << "the second view lies below the first";
    // The second view's model moved and turned: its picture differs from the first's.
    lower->ModelFrame()->SetPosition(lower->SceneFrame(), QVector3D(0, 8, 12));
    lower->ModelFrame()->SetOrientation(lower->SceneFrame(), QVector3D(0.3f, 0, 1), QVector3D(0, 1, 0));
    for (int i = 0; i < 2; ++i) {
        std::vector<int> seen;
        rig.ExpectPicksMatchFrame(rig.v3d->View(i), &seen);
        EXPECT_EQ(seen.size(), 2u) << i;
    }
    // The green part's centre, seen in the second view, picks that view's frame.
    const QVector4D s = lower->Viewport()->Transform(lower->ModelFrame()->Transform(QVector3D(0, 0, 0)));
    ASSERT_TRUE(PickAt(lower, int(s.x() / s.w()), int(s.y() / s.w())));
    EXPECT_EQ(SelectedPart, 1);
    EXPECT_EQ(GetPickedFrame(), lower->ModelFrame());
}
