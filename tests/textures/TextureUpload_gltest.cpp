// Drawn textures fed straight from a working surface: the whole upload, then a changed
// rectangle, read back from the card level by level.
#include "platform/render3d/GlContext.h"
#include "platform/render3d/Resources.h"
#include "textures/TextureTable.h"

#include <QRect>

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

// Every level the card holds equals a fresh build from the surface as it is now, and
// that build equals each level halved from the one above, row by row, in one go.
void ExpectLevelsAsFresh(render3d::GlContext& gl, render3d::Texture& tex, unsigned id, const Surface& surface,
                         const char* what)
{
    const int W = surface.width(), H = surface.height();
    ASSERT_EQ(ReadLevel(gl, id, 0, W, H), std::vector<uint32_t>(surface.pixels32(), surface.pixels32() + W * H))
        << what;
    render3d::Texture fresh;
    fresh.SetSource(surface.bits(), W, H, int(surface.pitch()));
    ASSERT_TRUE(fresh.BuildLevels());
    ASSERT_EQ(tex.MipLevels().size(), fresh.MipLevels().size());
    int w = W, h = H;
    const uint8_t* above = surface.bits();
    size_t abovePitch = surface.pitch();
    for (size_t l = 0; l < fresh.MipLevels().size(); ++l) {
        render3d::Texture::Level halved(size_t(std::max(1, w / 2)) * size_t(std::max(1, h / 2)) * 4);
        HalveInto(above, w, h, abovePitch, halved.data(), std::max(1, w / 2), 0, 0, std::max(1, w / 2),
                  std::max(1, h / 2));
        w = std::max(1, w / 2), h = std::max(1, h / 2);
        ASSERT_EQ(fresh.MipLevels()[l], halved) << what << ", level " << l + 1;
        above = fresh.MipLevels()[l].data();
        abovePitch = size_t(w) * 4;
        // The levels this side keeps follow the change too.
        if (!tex.MipLevels()[l].empty()) {
            EXPECT_EQ(tex.MipLevels()[l], fresh.MipLevels()[l]) << what << ", level " << l + 1;
        }
        const auto card = ReadLevel(gl, id, int(l + 1), w, h);
        const auto* want = reinterpret_cast<const uint32_t*>(fresh.MipLevels()[l].data());
        EXPECT_EQ(card, std::vector<uint32_t>(want, want + w * h)) << what << ", level " << l + 1;
    }
}

}  // namespace

TEST(TextureUpload, ChangedRectangleReachesEveryLevel)
{
    QString error;
    auto gl = render3d::GlContext::Shared(&error);
    if (!gl || !gl->MakeCurrent())
        GTEST_SKIP() << "no OpenGL: " << error.toStdString();

    // Sides of every parity, and changes inside, across several of the level windows, on
    // an odd last column or row (which no smaller pixel reads) and at the corners.
    struct Case {
        int w, h;
        std::vector<QRect> changes;
    };
    const Case cases[] = {
        {64, 32, {QRect(9, 5, 11, 7)}},
        {64, 32, {QRect(0, 0, 1, 1), QRect(63, 31, 1, 1)}},
        {37, 21, {QRect(36, 3, 1, 5), QRect(2, 20, 9, 1)}},
        {37, 21, {QRect(13, 7, 17, 9), QRect(5, 2, 3, 3), QRect(30, 15, 6, 5)}},
        {200, 3, {QRect(101, 1, 40, 2)}},
        {5, 300, {QRect(4, 0, 1, 300)}},
        {1, 1, {QRect(0, 0, 1, 1)}},
        {256, 256, {QRect(17, 33, 40, 40), QRect(200, 180, 40, 40)}},
        // Large enough that its levels are made in bands, a thread each: the whole picture
        // changed, and most of it.
        {2048, 1031, {QRect(0, 0, 2048, 1031)}},
        {1537, 1300, {QRect(3, 1, 1530, 1298)}},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.w) + " x " + std::to_string(c.h);
        auto surface = Surface::Create(SurfaceFormat::Argb32, c.w, c.h);
        for (int i = 0; i < c.w * c.h; ++i)
            surface->pixels32()[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
        render3d::Texture tex;
        tex.SetSource(surface->bits(), c.w, c.h, int(surface->pitch()));
        ASSERT_TRUE(tex.BuildLevels());
        const unsigned id = tex.GlTexture(*gl);
        ASSERT_NE(id, 0u);
        ExpectLevelsAsFresh(*gl, tex, id, *surface, what.c_str());
        // The card holds the levels now: this side keeps none of the three largest.
        for (size_t l = 0; l < tex.MipLevels().size() && l < 3; ++l)
            EXPECT_TRUE(tex.MipLevels()[l].empty()) << what << ", level " << l + 1;

        // Paint the changes, each announced, twice over (the second from the kept levels
        // as the first left them); a transparent pixel keeps its colour.
        for (uint32_t round = 0; round < 2; ++round) {
            for (const QRect& r : c.changes) {
                for (int y = r.top(); y <= r.bottom(); ++y)
                    for (int x = r.left(); x <= r.right(); ++x)
                        surface->pixels32()[y * c.w + x] = 0x8040C020u + round * 0x01030507u + uint32_t(x * 0x10 + y);
                surface->pixels32()[r.top() * c.w + r.left()] = 0x00C86432u + round;
                tex.Invalidate(r.x(), r.y(), r.width(), r.height());
            }
            EXPECT_EQ(tex.GlTexture(*gl), id);
            ExpectLevelsAsFresh(*gl, tex, id, *surface, (what + ", change " + std::to_string(round)).c_str());
        }
    }

    // A rectangle outside the picture changes nothing and uploads nothing.
    auto surface = Surface::Create(SurfaceFormat::Argb32, 16, 16);
    render3d::Texture tex;
    tex.SetSource(surface->bits(), 16, 16, int(surface->pitch()));
    const unsigned id = tex.GlTexture(*gl);
    tex.Invalidate(16, 16, 10, 10);
    tex.Invalidate(-20, 0, 10, 10);
    EXPECT_FALSE(tex.UploadWaiting());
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
