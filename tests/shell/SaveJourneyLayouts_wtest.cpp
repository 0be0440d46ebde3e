// The painter's journey over texture files as other programs write them: the variation
// clicked in the tree, the texture handed to the editor by its menu command, a pencil
// stroke (the editor's black) of mouse events, the editor closed, File > Save, the
// aircraft closed and opened again through the tree. The file keeps its own layout:
// only the bits of the pixels the stroke reached change; its headers, palette (in its
// order, 3-byte OS/2 entries), FS70 block and the bytes after its palette stay byte for
// byte, and the paint reads back where it was painted.
#include "Journey.h"

#include "fixtures/ForeignTextures.h"
#include "fixtures/ImageFixtures.h"

#include <gtest/gtest.h>

using namespace journey;

namespace {

using Bytes = std::vector<uint8_t>;
using Blocks = std::set<std::pair<int, int>>;
const std::pair<int, int> kOutside = {-1, -1};  // a byte outside the pixels changed

bool Same(const Bytes& a, size_t a0, size_t a1, const Bytes& b, size_t b0)
{
    return a1 <= a.size() && b0 + (a1 - a0) <= b.size() &&
           std::equal(a.begin() + std::ptrdiff_t(a0), a.begin() + std::ptrdiff_t(a1), b.begin() + std::ptrdiff_t(b0));
}

// The 4 x 4 blocks whose pixels' bits differ in a BMP file; kOutside when any byte
// before or after the pixel rows differs.
Blocks BmpChanged(const Bytes& before, const Bytes& after, int side, bool)
{
    Blocks changed;
    const fixtures::BmpParts a = fixtures::PartsOf(before), b = fixtures::PartsOf(after);
    if (after.size() != before.size() || b.pixels != a.pixels || b.bpp != a.bpp || b.width != side ||
        b.height != side) {
        changed.insert(kOutside);
        return changed;
    }
    if (!Same(before, 0, a.pixels, after, 0) || !Same(before, a.PixelEnd(), before.size(), after, a.PixelEnd()))
        changed.insert(kOutside);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (a.Pixel(before, x, y) != b.Pixel(after, x, y))
                changed.insert({x / 4, y / 4});
    return changed;
}

// The same for a PCX file of `planes` planes of `bpp` bits, `bpl` bytes a line.
Blocks PcxChanged(const Bytes& before, const Bytes& after, int side, int bpp, int planes, size_t bpl)
{
    Blocks changed;
    const size_t line = bpl * size_t(planes);
    const fixtures::PcxRows a = fixtures::RowsOf(before, side, line), b = fixtures::RowsOf(after, side, line);
    const size_t tail = before.size() - a.start.back();
    if (!Same(before, 0, 128, after, 0) || after.size() < tail ||
        !Same(before, a.start.back(), before.size(), after, after.size() - tail) ||
        after.size() - tail != b.start.back())
        changed.insert(kOutside);
    for (int y = 0; y < side; ++y) {
        if (a.decoded[size_t(y)].size() != line || b.decoded[size_t(y)].size() != line) {
            changed.insert(kOutside);
            continue;
        }
        for (int x = 0; x < side; ++x)
            for (int p = 0; p < planes; ++p) {
                const size_t at = size_t(p) * bpl + size_t(x) * size_t(bpp) / 8;
                const int shift = bpp == 1 ? 7 - x % 8 : 0;
                const int mask = bpp == 1 ? 1 : 0xFF;
                if (((a.decoded[size_t(y)][at] >> shift) & mask) != ((b.decoded[size_t(y)][at] >> shift) & mask))
                    changed.insert({x / 4, y / 4});
            }
    }
    return changed;
}

JourneyCase Os2Bmp8(bool newer)
{
    JourneyCase c = CaseOf("8-bit OS/2 BMP, core header", newer, "Demo_Fuselage.bmp", "DEMO_FUSELAGE.bmp");
    c.tolerance = 0;
    c.build = [](const std::vector<uint32_t>&, int side, bool) {
        fixtures::BmpSpec s;
        s.headerSize = 12;
        return fixtures::PaletteBmp(fixtures::ScatteredPalettePicture(side, side, 256, 40), 8, s);
    };
    c.changedBlocks = BmpChanged;
    return c;
}

JourneyCase Fs70Bmp(bool newer)
{
    JourneyCase c = CaseOf("32-bit BMP, FS70 block of value 512", newer, "Demo_Fuselage.bmp", "demo_fuselage.bmp");
    c.tolerance = 0;
    c.build = [](const std::vector<uint32_t>& picture, int side, bool) {
        return fixtures::Fs70Bmp32(picture, side, side, 512);
    };
    c.changedBlocks = BmpChanged;
    return c;
}

JourneyCase Pcx16(bool newer)
{
    JourneyCase c = CaseOf("16-colour PCX, EGA palette", newer, "Demo_Fuselage.pcx", "demo_fuselage.PCX");
    c.tolerance = 0;
    c.build = [](const std::vector<uint32_t>&, int side, bool) {
        fixtures::PcxSpec s;
        s.bpp = 1;
        s.planes = 4;
        s.xmax = s.ymax = side - 1;
        s.bytesPerLine = uint16_t(side / 8);
        s.palette256 = false;
        s.headerPalette = fixtures::EgaHeaderPalette();
        for (int y = 0; y < side; ++y) {
            Bytes line(size_t(4 * side / 8), 0);
            for (int x = 0; x < side; ++x) {
                const int v = (x / 5 + y / 3) % 16;
                for (int p = 0; p < 4; ++p)
                    if ((v >> p) & 1)
                        line[size_t(p * side / 8 + x / 8)] |= uint8_t(0x80 >> (x % 8));
            }
            s.lines.push_back(line);
        }
        return fixtures::ForeignPcx(s);
    };
    c.changedBlocks = [](const Bytes& before, const Bytes& after, int side, bool) {
        return PcxChanged(before, after, side, 1, 4, size_t(side / 8));
    };
    return c;
}

JourneyCase Pcx256(bool newer)
{
    JourneyCase c = CaseOf("256-colour PCX, bytes after its palette", newer, "Demo_Fuselage.PCX", "demo_fuselage.pcx");
    c.tolerance = 3;  // six bits a component
    c.build = [](const std::vector<uint32_t>&, int side, bool) {
        fixtures::PcxSpec s;
        s.xmax = s.ymax = side - 1;
        s.bytesPerLine = uint16_t(side);
        for (int i = 3; i < 768; ++i)  // entry 0 black
            s.palette[size_t(i)] = uint8_t((i * 53 + 17) & 0xFC) | 0x40;
        for (int y = 0; y < side; ++y) {
            Bytes line(static_cast<size_t>(side));
            for (int x = 0; x < side; ++x)
                line[size_t(x)] = uint8_t((x * 3 + y * 5) % 250);
            s.lines.push_back(line);
        }
        Bytes f = fixtures::ForeignPcx(s);
        f.insert(f.end(), 300, 0x3E);
        return f;
    };
    c.changedBlocks = [](const Bytes& before, const Bytes& after, int side, bool) {
        return PcxChanged(before, after, side, 8, 1, size_t(side));
    };
    return c;
}

TEST(SaveJourneyLayouts, FilesOfOtherProgramsKeepTheirLayoutWhereNotPainted)
{
    RunPaintSaveReopenInBothLayouts([](bool newer) {
        return std::vector<JourneyCase>{Os2Bmp8(newer), Fs70Bmp(newer), Pcx16(newer), Pcx256(newer)};
    });
}

}  // namespace
