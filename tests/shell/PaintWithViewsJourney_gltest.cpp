// Painting with the 3D views showing, then saving, closing and opening again: the view
// after the reopen shows what it showed before the close, near and far (the far view
// draws from the small mipmap levels), so no level is left stale and no seam shows
// where the stroke crosses the edges of the pieces the texture goes up in.

#include "Journey.h"
#include "OpenTestSupport.h"

#include "editor/ui/AreaMouse.h"
#include "editor/ui/Eg_area.h"
#include "editor/ui/Eg_tela.h"
#include "fixtures/AircraftTree.h"
#include "textures/TextureTable.h"
#include "textures/ui/Cpainelimagens.h"

#include <QAction>

namespace {

constexpr int kSide = 256;

class PaintWithViewsJourney : public OpenWindowTest {
protected:
    void Install3d() override { SetVisual3dFactory({}); }
    // The prop's fuselage is a 256 x 256 picture: large enough for a mipmap chain and for
    // strokes across the edges of the pieces it is uploaded in.
    void PrepareSimulator() override
    {
        OpenWindowTest::PrepareSimulator();
        for (const char* tex : {"texture", "texture.1"})
            fixtures::WriteFile(sim.path() / "Aircraft" / "Demo Prop" / tex / "demo_fuselage.bmp",
                                fixtures::TinyBmp(kSide, kSide, 200, 40, 40));
    }
    void TearDown() override
    {
        delete Editor;
        Editor = nullptr;
        OpenWindowTest::TearDown();
    }
    int FuselageSlot() const
    {
        for (int i = 0; i < AircraftTextures.TextureCount(); ++i)
            if (const TextureSlot* s = AircraftTextures.Slot(i); s && s->Width == kSide)
                return i;
        return -1;
    }
    // The view near (the fitted zoom) and far (the aircraft a few pixels across). The
    // camera is placed from the zoom bar's position each time (the open's own fit may
    // differ from it in the last bits, which moves an outline pixel or two).
    std::pair<QImage, QImage> NearAndFar()
    {
        const int fitted = window->tbZoom->value();
        window->tbZoom->setValue(fitted - 1);
        window->tbZoom->setValue(fitted);
        const QImage nearView = ShownView(*window);
        window->tbZoom->setValue(fitted - 1500);
        const QImage farView = ShownView(*window);
        window->tbZoom->setValue(fitted);
        return {nearView, farView};
    }
};

// Pixels where two pictures of one size differ by more than `tolerance` in a channel.
int Differing(const QImage& a, const QImage& b, int tolerance)
{
    if (a.size() != b.size())
        return a.width() * a.height() + 1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += journey::ChannelDistance(a.pixel(x, y), b.pixel(x, y)) > tolerance;
    return n;
}

}  // namespace

TEST_F(PaintWithViewsJourney, TheViewAfterSaveCloseAndReopenShowsThePaintNearAndFar)
{
    window->resize(1000, 700);
    Editor = new TEditor(window.get());
    window->WireEditor(*Editor);
    OpenProp();
    const int slot = FuselageSlot();
    ASSERT_GE(slot, 0);
    const auto [nearBefore, farBefore] = NearAndFar();

    // Black strokes across the picture, over and beside the edges of 64-pixel pieces.
    TextureThumbnails->Seleciona(TextureThumbnails->PosicaoDaTextura(slot));
    TextureThumbnails->DblClick(nullptr);
    ASSERT_TRUE(window->TextureEdit().Editing());
    Editor->FixaFerramenta(tfPencil);
    for (const int y : {0, 63, 64, 65, 127, 128, 191, 192, 255})
        DragAreaMouse(*Editor->EdArea, {QPoint(0, y), QPoint(kSide, y)});
    for (const int x : {63, 64, 128, 129})
        DragAreaMouse(*Editor->EdArea, {QPoint(x, 0), QPoint(x, kSide)});
    Editor->close();
    ASSERT_FALSE(window->TextureEdit().Editing());
    const auto [nearPainted, farPainted] = NearAndFar();
    ASSERT_GT(Differing(nearBefore, nearPainted, 8), 0) << "the stroke is not in the near view";
    ASSERT_GT(Differing(farBefore, farPainted, 8), 0) << "the stroke is not in the far view";

    messages.answers = {mrYes, mrYes, mrYes};
    window->Save->trigger();
    EXPECT_FALSE(AircraftTextures.Slot(slot)->Modified) << "the save wrote the texture";
    window->MainClose->trigger();
    ASSERT_FALSE(AircraftOpen);
    EXPECT_EQ(messages.boxes.size(), 1u) << "the save's question, and nothing else";
    messages.boxes.clear();
    // The user clicks the aircraft, then its variation (a click on the node selected
    // already changes nothing).
    window->Tab->setCurrentIndex(0);
    Click(Node("Tintora Aero Demo Prop"));
    OpenProp();
    ASSERT_GE(FuselageSlot(), 0);
    const auto [nearAgain, farAgain] = NearAndFar();
    // The file is written losslessly: the reopened view shows the painted one.
    EXPECT_EQ(Differing(nearPainted, nearAgain, 2), 0) << "near";
    EXPECT_EQ(Differing(farPainted, farAgain, 2), 0) << "far";
    for (const RecordedMessage& m : messages.boxes)
        ADD_FAILURE() << "message: " << m.request.text;
}
