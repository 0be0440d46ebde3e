// An undo costs what it puts back: after a stroke on a 256 x 256 texture, the editor's
// Undo and Redo (their menu items) and the main window's Undo write back to the texture
// and send to the card only the 64 x 64 tiles that hold changed pixels (tiles that lie
// apart, apart), and the card, the texture and the editor's view show the picture as it
// was.

#include "OpenTestSupport.h"

#include "editor/ui/AreaMouse.h"
#include "editor/ui/Eg_area.h"
#include "editor/ui/Eg_tela.h"
#include "platform/render3d/GlContext.h"
#include "platform/render3d/Resources.h"
#include "textures/TextureTable.h"
#include "textures/TextureUndo.h"
#include "textures/ui/Cpainelimagens.h"

#include <QAction>
#include <QOpenGLFunctions_3_3_Core>

#include <ostream>
#include <vector>

// A region in a failure message: its rectangles.
static void PrintTo(const QRegion& r, std::ostream* os)
{
    *os << "{";
    for (const QRect& q : r)
        *os << " (" << q.x() << ", " << q.y() << ") " << q.width() << " x " << q.height();
    *os << " }";
}

namespace {

constexpr int kSide = 256;

using Pixels = std::vector<uint32_t>;

class UndoUploadTest : public OpenWindowTest {
protected:
    void Install3d() override { SetVisual3dFactory({}); }
    // The prop's textures at 256 x 256, so that a stroke covers a few tiles of many.
    void PrepareSimulator() override
    {
        OpenWindowTest::PrepareSimulator();
        const std::filesystem::path folder = sim.path() / "Aircraft" / "Demo Prop" / "texture";
        for (const char* name :
             {"demo_fuselage.bmp", "demo_fuselage_l.bmp", "DEMO_WINGS.BMP", "demo_tail.bmp", "demo_prop.bmp"})
            fixtures::WriteFile(folder / name, fixtures::TinyBmp(kSide, kSide, 200, 40, 40));
    }
    void SetUp() override
    {
        OpenWindowTest::SetUp();
        window->resize(1000, 700);
        Editor = new TEditor(window.get());
        window->WireEditor(*Editor);
        OpenProp();
        for (const d3dMeshEntry& m : Scene.meshTable)
            if (m.textureSlot >= 0) {
                slot = m.textureSlot;
                break;
            }
        ASSERT_GE(slot, 0);
        ASSERT_EQ(AircraftTextures.Slot(slot)->Width, kSide);
        gl = render3d::GlContext::Shared();
        ASSERT_TRUE(gl && gl->MakeCurrent());
        // The editor opens wide enough to show the whole texture.
        Config.EditorAutosize = 0;
        Config.EditorWidth = 800;
        Config.EditorHeight = 600;
        const auto link = Editor->AlteraSuperficie;
        Editor->AlteraSuperficie = [this, link](uint8_t n, TRect r) {
            if (n < 254) {
                const QRect q(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
                written += q;
                writtenPixels += int64_t(q.width()) * q.height();
                writtenOther = writtenOther || n != slot;
            }
            link(n, r);
        };
    }
    void TearDown() override
    {
        delete Editor;
        Editor = nullptr;
        OpenWindowTest::TearDown();
    }

    const TextureSlot& Slot() const { return *AircraftTextures.Slot(slot); }
    Pixels Texture() const
    {
        const Surface& s = *Slot().SystemSurface;
        return Pixels(s.pixels32(), s.pixels32() + size_t(s.width()) * size_t(s.height()));
    }
    // The card's copy of the texture, once whatever waits has gone up.
    Pixels Card(int level = 0) const
    {
        const unsigned id = Slot().D3DTexture->GlTexture(*gl);
        auto& f = gl->F();
        const int side = std::max(1, kSide >> level);
        Pixels out(size_t(side) * size_t(side));
        f.glBindTexture(GL_TEXTURE_2D, id);
        f.glPixelStorei(GL_PACK_ALIGNMENT, 4);
        f.glGetTexImage(GL_TEXTURE_2D, level, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, out.data());
        return out;
    }
    // A level of the mip chain as a fresh build from the texture gives it.
    Pixels FreshLevel(int level) const
    {
        render3d::Texture fresh;
        const Surface& s = *Slot().SystemSurface;
        fresh.SetSource(s.bits(), s.width(), s.height(), int(s.pitch()));
        EXPECT_TRUE(fresh.BuildLevels());
        const auto& l = fresh.MipLevels()[size_t(level - 1)];
        const auto* p = reinterpret_cast<const uint32_t*>(l.data());
        return Pixels(p, p + l.size() / 4);
    }
    // Nothing waits for the card and the card holds the texture.
    void Uploaded()
    {
        ASSERT_EQ(Card(), Texture());
        ASSERT_FALSE(Slot().D3DTexture->UploadWaiting());
    }
    void ClearCounts()
    {
        written = QRegion();
        writtenPixels = 0;
        writtenOther = false;
    }
    // What the editor's drawing area puts on the screen equals the texture (zoom 1, the
    // whole texture in view), its fourth byte aside.
    void ViewShowsTexture()
    {
        TCanvasScrollBox& a = *Editor->EdArea;
        QCoreApplication::processEvents();
        const QImage shown = a.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QPoint at(a.Vista().PosicaoImagem.X, a.Vista().PosicaoImagem.Y);
        ASSERT_EQ(a.Vista().FatorZoom, 1);
        const Pixels t = Texture();
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                ASSERT_EQ(shown.pixel(at.x() + x, at.y() + y) & 0xFFFFFFu, t[size_t(y * kSide + x)] & 0xFFFFFFu)
                    << "view pixel " << x << ", " << y;
    }

    std::shared_ptr<render3d::GlContext> gl;
    int slot = -1;
    QRegion written;
    int64_t writtenPixels = 0;
    bool writtenOther = false;
};

// The tiles of `side` pixels that hold a pixel where the two pictures differ.
QRegion TilesThatDiffer(const Pixels& a, const Pixels& b, int side)
{
    QRegion tiles;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            if (a[size_t(y * kSide + x)] != b[size_t(y * kSide + x)])
                tiles += QRect(x / side * side, y / side * side, side, side) & QRect(0, 0, kSide, kSide);
    return tiles;
}

int64_t Area(const QRegion& r)
{
    int64_t n = 0;
    for (const QRect& q : r)
        n += int64_t(q.width()) * q.height();
    return n;
}

TEST_F(UndoUploadTest, EditorUndoAndRedoWriteBackAndSendUpOnlyTheTilesTheyPutBack)
{
    TextureThumbnails->Seleciona(TextureThumbnails->PosicaoDaTextura(slot));
    TextureThumbnails->DblClick(nullptr);
    ASSERT_TRUE(window->TextureEdit().Editing());
    Editor->EdArea->FixaFatorZoom(1);
    Uploaded();
    const Pixels original = Texture();

    // A stroke along the diagonal: its tiles lie apart, each on its own.
    Editor->FixaFerramenta(tfPencil);
    DragAreaMouse(*Editor->EdArea, {{5, 5}, {130, 130}, {250, 250}});
    const Pixels painted = Texture();
    const QRegion tiles = TilesThatDiffer(original, painted, TEdUndo::kTile);
    ASSERT_FALSE(tiles.isEmpty()) << "the stroke changed the texture";
    ASSERT_LT(Area(tiles), int64_t(kSide) * kSide / 2) << "the stroke is small beside the texture";
    Uploaded();

    struct Step {
        const char* name;
        QAction* action;
        const Pixels& after;
    } steps[] = {{"undo", Editor->MnUndo, original}, {"redo", Editor->MnRedo, painted}};
    for (const Step& s : steps) {
        ClearCounts();
        s.action->trigger();
        EXPECT_EQ(Texture(), s.after) << s.name;
        EXPECT_EQ(written, tiles) << s.name << ": the write-back is the tiles put back";
        EXPECT_EQ(writtenPixels, Area(tiles)) << s.name << ": each pixel written once";
        EXPECT_FALSE(writtenOther) << s.name;
        EXPECT_EQ(Card(), s.after) << s.name;
        EXPECT_EQ(Slot().D3DTexture->Sent(), tiles) << s.name << ": only those tiles went to the card";
        EXPECT_EQ(Card(3), FreshLevel(3)) << s.name << ": the smaller levels follow";
        EXPECT_FALSE(Slot().D3DTexture->UploadWaiting()) << s.name;
        ViewShowsTexture();
    }
}

TEST_F(UndoUploadTest, MainWindowUndoWritesBackAndSendsUpOnlyTheTilesItPutsBack)
{
    TextureThumbnails->Seleciona(TextureThumbnails->PosicaoDaTextura(slot));
    TextureThumbnails->DblClick(nullptr);
    ASSERT_TRUE(window->TextureEdit().Editing());
    Editor->EdArea->FixaFatorZoom(1);
    const Pixels original = Texture();
    Editor->FixaFerramenta(tfPencil);
    DragAreaMouse(*Editor->EdArea, {{10, 200}, {100, 200}});
    Editor->close();
    ASSERT_TRUE(window->Undo->isEnabled());
    const QRegion tiles = TilesThatDiffer(original, Texture(), kUndoTileSide);
    ASSERT_FALSE(tiles.isEmpty());
    ASSERT_NE(tiles, QRegion(0, 0, kSide, kSide));
    Uploaded();

    messages.answers.push_back(mrYes);
    window->Undo->trigger();
    EXPECT_EQ(Texture(), original);
    EXPECT_EQ(Card(), original);
    EXPECT_EQ(Slot().D3DTexture->Sent(), tiles) << "only the tiles put back went to the card";
    EXPECT_EQ(Card(3), FreshLevel(3));
}

}  // namespace
