// Saves after saves of a big texture with its full mip chain: each save makes the
// smaller levels again only where strokes reached, and keeps what it needs of them for
// the next. After strokes over several saves (and a Save As elsewhere in between) the
// file holds, in every level, the file's own bytes where no stroke reached and, where
// one did, the blocks of that level made from the painted picture by the box filter.
#include "textures/TextureSave.h"

#include "fixtures/ImageFixtures.h"
#include "fixtures/LayeredTextures.h"
#include "support/TempDir.h"
#include "textures/TextureLayers.h"
#include "textures/TextureTable.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> Slurp(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

struct Rect {
    int x, y, w, h;
    uint32_t colour;
};

bool Reaches(const Rect& r, int level, int bx, int by)
{
    const int span = 4 << level;
    return bx * span < r.x + r.w && (bx + 1) * span > r.x && by * span < r.y + r.h && (by + 1) * span > r.y;
}

// The file the strokes should give: level by level, the original's blocks where no
// stroke reached, else the block encoded from that level of the painted picture.
std::vector<uint8_t> Expected(const std::vector<uint8_t>& original, size_t header, const fixtures::LayeredSpec& spec,
                              bool mirrored, const std::vector<uint32_t>& painted, const std::vector<Rect>& strokes)
{
    std::vector<uint8_t> out = original;
    std::vector<uint32_t> level = painted;
    const size_t bb = DxtBlockBytes(spec.format);
    for (int l = 0; l < fixtures::LayerCount(spec); ++l) {
        const int w = std::max(1, spec.width >> l), h = std::max(1, spec.height >> l);
        if (l > 0)
            level = BoxFilterLevel(level.data(), std::max(1, spec.width >> (l - 1)), std::max(1, spec.height >> (l - 1)));
        const int bw = std::max(1, (w + 3) / 4), bh = std::max(1, (h + 3) / 4);
        const size_t at = header + fixtures::LayerOffset(spec, 0, l);
        for (int by = 0; by < bh; ++by)
            for (int bx = 0; bx < bw; ++bx) {
                bool reached = false;
                for (const Rect& r : strokes)
                    reached = reached || Reaches(r, l, bx, by);
                if (!reached)
                    continue;
                const int cols = std::min(4, w - 4 * bx), rows = std::min(4, h - 4 * by);
                uint32_t block[16] = {};
                for (int k = 0; k < rows; ++k)
                    for (int c = 0; c < cols; ++c)
                        block[(mirrored ? rows - 1 - k : k) * 4 + c] = level[size_t(4 * by + k) * size_t(w) + size_t(4 * bx + c)];
                const int fy = mirrored ? bh - 1 - by : by;
                DxtEncode(spec.format, reinterpret_cast<const uint8_t*>(block), cols, rows, 16,
                          out.data() + at + (size_t(fy) * size_t(bw) + size_t(bx)) * bb, DefaultDxtOptions());
            }
    }
    return out;
}

}  // namespace

TEST(TextureMipSaves, StrokesOverSeveralSavesGiveTheLevelsOfTheFinalPicture)
{
    struct Kind {
        const char* name;
        SurfaceFormat format;
        bool dds;
    };
    for (const Kind& k : {Kind{"dxt5_dds", SurfaceFormat::Dxt5, true}, Kind{"dxt1_bmp_bottom_up", SurfaceFormat::Dxt1, false}}) {
        SCOPED_TRACE(k.name);
        fixtures::LayeredSpec spec;
        spec.format = k.format;
        spec.width = spec.height = 1024;
        spec.fs70Value = k.format == SurfaceFormat::Dxt1 ? 256 : 1024;
        const std::vector<uint8_t> original = k.dds ? fixtures::BuildDdsWithMips(spec) : fixtures::BuildDxtBmpWithMips(spec);
        const std::string name = k.dds ? "body.dds" : "body.bmp";
        TempDir dir;
        ASSERT_TRUE(fixtures::WriteFile(dir / name, original));

        TextureTable table;
        TextureLookup lookup;
        lookup.modelFolder = dir.path();
        lookup.fsxLayout = true;
        table.SetLookup(lookup);
        TextureRequest rq;
        rq.name = name;
        ASSERT_EQ(table.AddTexture(rq), 0);
        TextureSlot& slot = *table.Slot(0);
        TextureSaveSettings settings;
        settings.fsxLayout = true;
        auto paint = [&](const Rect& r) {
            for (int y = r.y; y < r.y + r.h; ++y)
                for (int x = r.x; x < r.x + r.w; ++x)
                    slot.SystemSurface->pixels32()[size_t(y) * 1024 + size_t(x)] = r.colour;
            slot.Modified = true;
        };
        auto save = [&] { return SaveAllTextures(table, nullptr, true, settings, {}).written; };

        // A save with nothing painted keeps the file as it was.
        slot.Modified = true;
        ASSERT_EQ(save(), 1);
        EXPECT_EQ(LastSaveEncodedBlocks(), 0);
        EXPECT_EQ(Slurp(dir / name), original);

        const std::vector<Rect> strokes = {
            {100, 100, 64, 64, 0xFF2040C0u},   // the first save
            {500, 0, 40, 300, 0x80C02040u},    // the second, across many tiles
            {1000, 1000, 24, 24, 0xFF00FF00u}, // the second, in the last corner
            {300, 700, 50, 50, 0xFF123456u},   // painted before a Save As elsewhere
            {110, 110, 20, 20, 0xFFFFFF00u},   // the third, inside the first
        };
        paint(strokes[0]);
        ASSERT_EQ(save(), 1);
        paint(strokes[1]);
        paint(strokes[2]);
        ASSERT_EQ(save(), 1);
        paint(strokes[3]);
        ASSERT_TRUE(SaveTexture(slot, (dir / ("copy" + name.substr(4))).string(), slot.Kind, false, 0, settings));
        EXPECT_TRUE(slot.Modified);
        paint(strokes[4]);
        ASSERT_EQ(save(), 1);
        const int encoded = LastSaveEncodedBlocks();
        EXPECT_GT(encoded, 0);
        EXPECT_LT(encoded, 1500) << "only the blocks the last strokes reached are encoded";

        const std::vector<uint32_t> painted(slot.SystemSurface->pixels32(), slot.SystemSurface->pixels32() + 1024 * 1024);
        const std::vector<uint8_t> want = Expected(original, k.dds ? 128 : 74, spec, !k.dds, painted, strokes);
        const std::vector<uint8_t> got = Slurp(dir / name);
        ASSERT_EQ(got.size(), want.size());
        size_t wrong = 0;
        for (size_t i = 0; i < got.size(); ++i)
            wrong += got[i] != want[i];
        EXPECT_EQ(wrong, 0u) << "bytes that are not those of the final picture's levels";

        // Once saved, saving again encodes nothing and changes nothing.
        slot.Modified = true;
        ASSERT_EQ(save(), 1);
        EXPECT_EQ(LastSaveEncodedBlocks(), 0);
        EXPECT_EQ(Slurp(dir / name), got);
    }
}
