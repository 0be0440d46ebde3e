// Drawn textures fed straight from a working surface: the whole upload, then a changed
// rectangle, read back from the card level by level.
#include "platform/render3d/GlContext.h"
#include "platform/render3d/Resources.h"
#include "textures/TextureTable.h"

#include <QOpenGLFunctions_3_3_Core>
#include <gtest/gtest.h>

namespace {

std::vector<uint32_t> ReadLevel(render3d::GlContext& gl, unsigned tex, int level, int w, int h)
{
    auto& f = gl.F();
    std::vector<uint32_t> out(size_t(w) * size_t(h));
    f.glBindTexture(GL_TEXTURE_2D, tex);
    f.glPixelStorei(GL_PACK_ALIGNMENT, 4);
    f.glGetTexImage(GL_TEXTURE_2D, level, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, out.data());
    return out;
}

}  // namespace

TEST(TextureUpload, ChangedRectangleReachesEveryLevel)
{
    QString error;
    auto gl = render3d::GlContext::Shared(&error);
    if (!gl || !gl->MakeCurrent())
        GTEST_SKIP() << "no OpenGL: " << error.toStdString();

    constexpr int W = 64, H = 32;
    auto surface = Surface::Create(SurfaceFormat::Argb32, W, H);
    for (int i = 0; i < W * H; ++i)
        surface->pixels32()[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    render3d::Texture tex;
    tex.SetSource(surface->bits(), W, H, int(surface->pitch()));
    ASSERT_TRUE(tex.BuildLevels());
    const unsigned id = tex.GlTexture(*gl);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(ReadLevel(*gl, id, 0, W, H), std::vector<uint32_t>(surface->pixels32(), surface->pixels32() + W * H));
    // The card holds the levels now: this side keeps no copy of them.
    EXPECT_TRUE(tex.MipLevels().empty());

    // Paint a stroke-sized rectangle, including a transparent pixel that keeps its colour.
    for (int y = 5; y < 12; ++y)
        for (int x = 9; x < 20; ++x)
            surface->pixels32()[y * W + x] = 0x8040C020u;
    surface->pixels32()[6 * W + 10] = 0x00C86432u;
    tex.Invalidate(9, 5, 11, 7);
    EXPECT_EQ(tex.GlTexture(*gl), id);
    EXPECT_EQ(ReadLevel(*gl, id, 0, W, H), std::vector<uint32_t>(surface->pixels32(), surface->pixels32() + W * H));

    // The smaller levels equal a fresh build from the changed surface.
    render3d::Texture fresh;
    fresh.SetSource(surface->bits(), W, H, int(surface->pitch()));
    ASSERT_TRUE(fresh.BuildLevels());
    ASSERT_EQ(tex.MipLevels().size(), fresh.MipLevels().size());
    int w = W, h = H;
    for (size_t l = 0; l < tex.MipLevels().size(); ++l) {
        w = std::max(1, w / 2), h = std::max(1, h / 2);
        EXPECT_EQ(tex.MipLevels()[l], fresh.MipLevels()[l]) << "level " << l + 1;
        const auto card = ReadLevel(*gl, id, int(l + 1), w, h);
        const auto* want = reinterpret_cast<const uint32_t*>(fresh.MipLevels()[l].data());
        EXPECT_EQ(card, std::vector<uint32_t>(want, want + w * h)) << "level " << l + 1;
    }

    // A rectangle outside the picture changes nothing and uploads nothing.
    tex.Invalidate(W, H, 10, 10);
    tex.Invalidate(-20, 0, 10, 10);
    EXPECT_EQ(tex.GlTexture(*gl), id);
}

TEST(TextureUpload, TableSlotUploadsOnlyTheChangedRectangle)
{
    QString error;
    auto gl = render3d::GlContext::Shared(&error);
    if (!gl || !gl->MakeCurrent())
        GTEST_SKIP() << "no OpenGL: " << error.toStdString();

    TextureTable table;
    auto env = Surface::Create(SurfaceFormat::Argb32, 16, 16);
    std::fill(env->pixels32(), env->pixels32() + 256, 0xFF204060u);
    ASSERT_EQ(table.AddEnvironment(*env), 0);
    TextureSlot* s = table.Slot(0);
    const unsigned id = s->D3DTexture->GlTexture(*gl);
    // Change two areas, announce only one: the card shows only the announced change.
    s->SystemSurface->pixels32()[0] = 0xFFFFFFFFu;
    s->SystemSurface->pixels32()[15 * 16 + 15] = 0xFF0000FFu;
    table.UpdateTextureSurface(0, TextureRect{12, 12, 8, 8});
    s->D3DTexture->GlTexture(*gl);
    auto card = ReadLevel(*gl, id, 0, 16, 16);
    EXPECT_EQ(card[0], 0xFF204060u);
    EXPECT_EQ(card[15 * 16 + 15], 0xFF0000FFu);
    // The whole update brings the rest.
    table.UpdateTextureSurface(0);
    s->D3DTexture->GlTexture(*gl);
    card = ReadLevel(*gl, id, 0, 16, 16);
    EXPECT_EQ(card[0], 0xFFFFFFFFu);
}
