// The painter's journey over every kind of texture file the program writes, in both
// layouts: the variation clicked in the tree, the texture handed to the editor by its
// menu command, a stroke of mouse events, the editor closed, File > Save by its menu
// action and by Ctrl+S, the aircraft closed and opened again through the tree, and the
// paint found by the program's own lookup and reader, every other block as it was.
// Files shaped like the ones other tools write: DXT containers with their full mip
// chain and FS70 block, DDS files with mips, a cube map, paint-program BMP files, PCX
// and JPEG, named in other letter case than the model names them.
#include "Journey.h"

#include "fixtures/ImageFixtures.h"
#include "fixtures/LayeredTextures.h"
#include "textures/Jpeg.h"

#include <gtest/gtest.h>

using namespace journey;

namespace {

// Blocks of the first level of the first face that differ; a file whose size changed
// (a level or face lost or added) or whose header or other data changed counts as the
// block (-1, -1).
std::set<std::pair<int, int>> LayeredChanged(const fixtures::LayeredSpec& spec, size_t header, bool mirrored,
                                             const std::vector<uint8_t>& before, const std::vector<uint8_t>& after)
{
    std::set<std::pair<int, int>> changed;
    if (before.size() != after.size()) {
        changed.insert({-1, -1});
        return changed;
    }
    const int bw = std::max(1, spec.width / 4), bh = std::max(1, spec.height / 4);
    const size_t bb = spec.format == SurfaceFormat::Argb32 ? 0 : DxtBlockBytes(spec.format);
    for (int fy = 0; fy < bh; ++fy)
        for (int bx = 0; bx < bw; ++bx) {
            const int by = mirrored ? bh - 1 - fy : fy;
            bool same = true;
            if (bb) {
                const size_t o = header + (size_t(fy) * size_t(bw) + size_t(bx)) * bb;
                same = std::equal(before.begin() + std::ptrdiff_t(o), before.begin() + std::ptrdiff_t(o + bb),
                                  after.begin() + std::ptrdiff_t(o));
            } else {
                for (int k = 0; k < 4; ++k) {
                    const size_t o = header + (size_t(4 * by + k) * size_t(spec.width) + size_t(4 * bx)) * 4;
                    same = same && std::equal(before.begin() + std::ptrdiff_t(o),
                                              before.begin() + std::ptrdiff_t(o + 16), after.begin() + std::ptrdiff_t(o));
                }
            }
            if (!same)
                changed.insert({bx, by});
        }
    // Beyond the first level: the smaller levels and the other faces change only where
    // the stroke reached (near the top of the picture); the last face's bytes stay.
    if (spec.faces > 1) {
        const size_t face1 = header + fixtures::LayerOffset(spec, 1, 0);
        if (!std::equal(before.begin() + std::ptrdiff_t(face1), before.end(), after.begin() + std::ptrdiff_t(face1)))
            changed.insert({-1, -1});
    }
    if (!std::equal(before.begin(), before.begin() + std::ptrdiff_t(header), after.begin()))
        changed.insert({-1, -1});
    return changed;
}

JourneyCase Layered(const std::string& label, bool newer, bool dds, SurfaceFormat f, int faces = 1)
{
    JourneyCase c = CaseOf(label, newer, dds ? "Demo_Fuselage.DDS" : "Demo_Fuselage.bmp",
                           dds ? "demo_fuselage.dds" : "DEMO_FUSELAGE.BMP");
    fixtures::LayeredSpec spec;
    spec.format = f;
    spec.width = spec.height = kSide;
    spec.faces = faces;
    spec.fs70Value = f == SurfaceFormat::Dxt1 ? 256 : 1024;
    c.build = [spec, dds](const std::vector<uint32_t>& picture, int, bool topDown) {
        fixtures::LayeredSpec s = spec;
        s.topDown = topDown;
        return dds ? fixtures::BuildDdsWithMips(s, &picture) : fixtures::BuildDxtBmpWithMips(s, &picture);
    };
    if (f == SurfaceFormat::Argb32)
        c.tolerance = 0;
    if (dds && newer) {
        c.changedBlocks = [spec](const std::vector<uint8_t>& before, const std::vector<uint8_t>& after, int, bool) {
            return LayeredChanged(spec, 128, false, before, after);
        };
    } else if (!dds) {
        c.changedBlocks = [spec](const std::vector<uint8_t>& before, const std::vector<uint8_t>& after, int,
                                 bool topDown) { return LayeredChanged(spec, 74, !topDown, before, after); };
    }
    return c;
}

JourneyCase Bmp(const std::string& label, bool newer, int bpp, bool fs70, bool zeroAlpha)
{
    JourneyCase c = CaseOf(label, newer, "Demo_Fuselage.bmp", "demo_fuselage.BMP");
    c.tolerance = bpp == 16 ? 8 : bpp == 8 ? 48 : 0;
    c.build = [bpp, fs70, zeroAlpha](const std::vector<uint32_t>& picture, int side, bool) {
        fixtures::BmpSpec s;
        s.width = s.height = side;
        s.bpp = uint16_t(bpp);
        s.fs70 = fs70;
        s.fs70Value = 1024;
        std::vector<uint32_t> pic = picture;
        if (zeroAlpha)
            for (uint32_t& p : pic)
                p &= 0x00FFFFFFu;
        if (bpp == 32) {
            s.rows = fixtures::RowsFromPicture(pic, side, side, 32);
        } else if (bpp == 16) {
            s.compression = 3;
            s.masks = {0xF800, 0x07E0, 0x001F};
            for (int y = side - 1; y >= 0; --y)
                for (int x = 0; x < side; ++x) {
                    const uint32_t p = pic[size_t(y * side + x)];
                    const uint16_t v = uint16_t(((p >> 8) & 0xF800) | ((p >> 5) & 0x07E0) | ((p >> 3) & 0x001F));
                    s.rows.push_back(uint8_t(v));
                    s.rows.push_back(uint8_t(v >> 8));
                }
        } else {
            // 8 bits: a palette of the picture's first 256 colours by column.
            for (int i = 0; i < 256; ++i)
                s.palette.push_back(pic[size_t(i % side)] & 0x00FFFFFFu);
            s.colorsUsed = 256;
            for (int y = side - 1; y >= 0; --y)
                for (int x = 0; x < side; ++x)
                    s.rows.push_back(uint8_t(x));
        }
        return fixtures::BuildBmp(s);
    };
    return c;
}

JourneyCase Pcx(bool newer)
{
    JourneyCase c = CaseOf("24-bit PCX", newer, "Demo_Fuselage.PCX", "demo_fuselage.pcx");
    c.tolerance = 0;
    c.build = [](const std::vector<uint32_t>& picture, int side, bool) {
        fixtures::PcxSpec s;
        s.planes = 3;
        s.xmax = s.ymax = side - 1;
        s.bytesPerLine = uint16_t(side);
        s.palette256 = false;
        for (int y = 0; y < side; ++y) {
            std::vector<uint8_t> line(size_t(3 * side));
            for (int x = 0; x < side; ++x)
                for (int p = 0; p < 3; ++p)
                    line[size_t(p * side + x)] = uint8_t(picture[size_t(y * side + x)] >> (16 - 8 * p));
            s.lines.push_back(line);
        }
        return fixtures::BuildPcx(s);
    };
    return c;
}

JourneyCase Jpeg(bool newer)
{
    JourneyCase c = CaseOf("JPEG", newer, "Demo_Fuselage.JPG", "demo_fuselage.jpg");
    c.tolerance = 40;
    c.lossy = true;
    c.build = [](const std::vector<uint32_t>& picture, int side, bool) {
        std::vector<uint8_t> out;
        EXPECT_TRUE(EncodeJpeg(picture.data(), side, side, size_t(side), 95, out));
        return out;
    };
    return c;
}

TEST(SaveJourneyKinds, EveryKindInBothLayoutsReadsBackWherePainted)
{
    RunPaintSaveReopenInBothLayouts([](bool newer) {
        return std::vector<JourneyCase>{
            Layered("DXT1 container with its mip chain", newer, false, SurfaceFormat::Dxt1),
            Layered("DXT5 container with its mip chain", newer, false, SurfaceFormat::Dxt5),
            Layered("DXT5 DDS with mips", newer, true, SurfaceFormat::Dxt5),
            Layered("DXT1 cube-map DDS", newer, true, SurfaceFormat::Dxt1, 6),
            Layered("32-bit DDS with mips", newer, true, SurfaceFormat::Argb32),
            Bmp("32-bit BMP with FS70", newer, 32, true, false),
            Bmp("32-bit BMP without FS70, fourth bytes 0", newer, 32, false, true),
            Bmp("16-bit BMP", newer, 16, false, false),
            Bmp("8-bit BMP", newer, 8, false, false),
            Pcx(newer),
            Jpeg(newer),
        };
    });
}

}  // namespace
