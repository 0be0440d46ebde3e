// A save keeps each file's own layout where the paint fits it. BMP and PCX files as other
// programs write them (OS/2 headers, palettes in their own order with a short table or
// unused entries, RLE rows, FS70 blocks as simulator tools write them, PCX headers of
// other writers, runs across lines, a palette with bytes after it, bytes after the
// pixels) are opened through the program's lookup, painted in a few pixels (or not at
// all), written by Save All and read again the way the next open reads them. Unpainted
// bytes, blocks and palette entries stay byte for byte; painted pixels read back as
// painted.
#include "textures/TextureSave.h"

#include "SaveBack.h"
#include "fixtures/ForeignTextures.h"
#include "fixtures/ImageFixtures.h"
#include "support/TempDir.h"
#include "textures/Cbitmapestendido.h"
#include "textures/Pcx.h"
#include "textures/TextureTable.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

using Bytes = std::vector<uint8_t>;
using fixtures::BmpParts;
using fixtures::PartsOf;
using fixtures::U32;

Bytes Range(const Bytes& f, size_t from, size_t to)
{
    return Bytes(f.begin() + std::ptrdiff_t(from), f.begin() + std::ptrdiff_t(std::min(to, f.size())));
}

constexpr int kW = 32, kH = 16;
// The pixels painted: a short stroke near the top left.
const std::vector<std::pair<int, int>> kStroke = {{2, 1}, {3, 1}, {4, 1}, {4, 2}, {5, 2}};

bool Painted(int x, int y)
{
    for (const auto& [px, py] : kStroke)
        if (px == x && py == y)
            return true;
    return false;
}

void Paint(TextureSlot& slot, uint32_t colour)
{
    for (const auto& [x, y] : kStroke)
        slot.SystemSurface->pixels32()[y * slot.Width + x] = colour;
}

enum class Colour { Own, New, None };

// The paint's colour for a file: one the picture already shows (pixel (10, 10)), or one
// it does not have.
uint32_t PaintColour(Colour c, const std::vector<uint32_t>& first)
{
    return c == Colour::Own ? first[10 * kW + 10] : 0xFF13579Bu;
}

struct BmpCase {
    const char* name;
    std::function<Bytes()> build;
    bool palette = true;
    Bytes trailing = {};  // bytes the writer left after the pixels
};

std::vector<BmpCase> BmpCases()
{
    using fixtures::BmpSpec;
    using fixtures::IndexedPicture;
    using fixtures::PaletteBmp;
    std::vector<BmpCase> c;
    c.push_back({"OS/2 1.x core header, 8 bits, 3-byte entries", [] {
                     BmpSpec s;
                     s.headerSize = 12;
                     return PaletteBmp(fixtures::ScatteredPalettePicture(kW, kH, 256, 40), 8, s);
                 }});
    c.push_back({"OS/2 1.x core header, 4 bits", [] {
                     BmpSpec s;
                     s.headerSize = 12;
                     return PaletteBmp(fixtures::ScatteredPalettePicture(kW, kH, 16, 9), 4, s);
                 }});
    c.push_back({"OS/2 2.x 64-byte header, 8 bits", [] {
                     BmpSpec s;
                     s.headerSize = 64;
                     return PaletteBmp(fixtures::ScatteredPalettePicture(kW, kH, 256, 30), 8, s);
                 }});
    c.push_back({"OS/2 2.x 16-byte header, 4 bits", [] {
                     BmpSpec s;
                     s.headerSize = 16;
                     return PaletteBmp(fixtures::ScatteredPalettePicture(kW, kH, 16, 7), 4, s);
                 }});
    c.push_back({"OS/2 1.x core header, 24 bits",
                 [] {
                     BmpSpec s;
                     s.headerSize = 12;
                     s.width = kW;
                     s.height = kH;
                     s.rows = fixtures::RowsFromPicture(fixtures::PhotoLikePicture(kW, kH, 3), kW, kH, 24);
                     return fixtures::BuildBmp(s);
                 },
                 false});
    c.push_back({"8 bits, a table of 37 of 256 entries, bytes after the pixels",
                 [] {
                     BmpSpec s;
                     s.colorsUsed = 37;
                     Bytes f = PaletteBmp(fixtures::ScatteredPalettePicture(kW, kH, 37, 37), 8, s);
                     f.insert(f.end(), {0, 0});
                     return f;
                 },
                 true, {0, 0}});
    c.push_back({"8 bits, a table of 37 entries, some pixels indexing past it",
                 [] {
                     BmpSpec s;
                     s.colorsUsed = 37;
                     IndexedPicture pic = fixtures::ScatteredPalettePicture(kW, kH, 37, 37);
                     for (int x = 20; x < 24; ++x)
                         pic.indices[size_t(8 * kW + x)] = uint8_t(200 + x);
                     return PaletteBmp(pic, 8, s);
                 }});
    c.push_back({"8 bits, 256 entries in their own order, rows top-down", [] {
                     BmpSpec s;
                     s.topDown = true;
                     return PaletteBmp(fixtures::ScatteredPalettePicture(kW, kH, 256, 50), 8, s);
                 }});
    c.push_back({"32 bits, FS70 block with value 512",
                 [] {
                     std::vector<uint32_t> pic = fixtures::PhotoLikePicture(kW, kH, 9);
                     for (size_t i = 0; i < pic.size(); ++i)
                         pic[i] = (pic[i] & 0x00FFFFFFu) | uint32_t(i % 3 == 0 ? 0x80 : 0xFF) << 24;
                     return fixtures::Fs70Bmp32(pic, kW, kH, 512);
                 },
                 false});
    return c;
}

}  // namespace

namespace {

// One case: the file saved unpainted, or painted with a colour it has or one it lacks.
void CheckBmpSave(const BmpCase& c, Colour colour)
{
    SCOPED_TRACE(std::string(c.name) + (colour == Colour::None  ? ", unpainted"
                                        : colour == Colour::Own ? ", painted with its own colour"
                                                                : ", painted with a new colour"));
    TempDir dir;
    const Bytes original = c.build();
    ASSERT_TRUE(fixtures::WriteFile(dir / "tail.bmp", original));
    uint32_t paint = 0;
    const SavedBack back = SaveBackThroughLookup(dir.path(), "tail.bmp", "TAIL.BMP", [&](TextureSlot& s) {
        if (colour == Colour::None)
            return;
        const std::vector<uint32_t> first(s.SystemSurface->pixels32(),
                                          s.SystemSurface->pixels32() + size_t(kW) * kH);
        paint = PaintColour(colour, first);
        Paint(s, paint);
    });
    ASSERT_TRUE(back.error.empty()) << back.error;
    ASSERT_EQ(back.width, kW);
    EXPECT_EQ(back.againKind, back.firstKind);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint32_t want = colour != Colour::None && Painted(x, y) ? paint : back.first[size_t(y * kW + x)];
            ASSERT_EQ(back.again[size_t(y * kW + x)], want) << "pixel " << x << ", " << y << " read back";
        }
    const Bytes& after = back.written;
    if (colour == Colour::None) {
        EXPECT_EQ(after, original) << "an unpainted save changed the file";
        return;
    }
    const BmpParts was = PartsOf(original), now = PartsOf(after);
    ASSERT_EQ(now.header, was.header) << "the header's kind";
    EXPECT_EQ(now.bpp, was.bpp);
    EXPECT_EQ(now.topDown, was.topDown);
    // The entries the picture used stay; a changed entry was free.
    std::set<int> usedBefore, changed;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (c.palette && !Painted(x, y))
                usedBefore.insert(int(was.Pixel(original, x, y)));
    for (int i = 0; i < now.entries; ++i)
        if (i >= was.entries || now.Entry(after, i) != was.Entry(original, i))
            changed.insert(i);
    const bool grew = now.entries != was.entries;
    if (colour == Colour::Own || !c.palette) {
        EXPECT_TRUE(changed.empty()) << "the table changed for a colour it has";
        EXPECT_EQ(after.size(), original.size());
        EXPECT_EQ(Range(after, 0, after.size() - was.rowSize * kH - c.trailing.size()),
                  Range(original, 0, was.pixels))
            << "the headers, the table or the bytes before the pixels changed";
    } else {
        ASSERT_EQ(changed.size(), 1u) << "one colour takes one entry";
        EXPECT_EQ(usedBefore.count(*changed.begin()), 0u) << "an entry in use was given up";
        if (was.entries < (1 << was.bpp)) {
            EXPECT_TRUE(grew) << "a short table grows rather than giving up an entry";
            EXPECT_EQ(*changed.begin(), was.entries);
        }
        // Every header byte but the fields that tell the table's size.
        std::set<size_t> sizeFields = {2, 3, 4, 5, 10, 11, 12, 13};
        if (grew && was.header >= 40)
            for (size_t k = 46; k < 50; ++k)
                sizeFields.insert(k);
        for (size_t k = 0; k < was.table; ++k) {
            if (!sizeFields.count(k)) {
                EXPECT_EQ(after[k], original[k]) << "header byte " << k;
            }
        }
        for (int i = 0; i < was.entries; ++i) {
            if (!changed.count(i)) {
                EXPECT_EQ(now.Entry(after, i), was.Entry(original, i)) << "entry " << i;
            }
        }
    }
    int moved = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (!Painted(x, y) && now.Pixel(after, x, y) != was.Pixel(original, x, y))
                ++moved;
    EXPECT_EQ(moved, 0) << "unpainted pixels changed their bits";
    EXPECT_EQ(Range(after, now.PixelEnd(), after.size()), c.trailing) << "the bytes after the pixels";
}

}  // namespace

// Each BMP file: saved unpainted it stays byte for byte; painted with a colour it has,
// only the painted pixels' bits change (its table, headers and every other byte stay);
// painted with a colour its table lacks, one entry takes the colour (an entry past a
// short table's end, else one no pixel uses) and nothing else changes but the painted
// pixels (and, for a table that grew, the fields that say its size).
TEST(TextureSaveLayout, BmpFilesKeepTheirHeadersPalettesAndBytes)
{
    for (const BmpCase& c : BmpCases())
        for (const Colour colour : {Colour::None, Colour::Own, Colour::New})
            if (c.palette || colour != Colour::New)
                CheckBmpSave(c, colour);
}

// An RLE8 file as a simple writer leaves it: an unpainted save keeps every byte; a
// painted one stays RLE8 with its header, resolutions and table as they were.
TEST(TextureSaveLayout, RleBmpStaysRunLengthEncoded)
{
    const fixtures::IndexedPicture pic = fixtures::ScatteredPalettePicture(kW, kH, 256, 20);
    fixtures::BmpSpec s;
    s.compression = 1;
    s.rows = fixtures::Rle8RunsOnly(pic.indices, kW, kH);
    s.width = kW;
    s.height = kH;
    s.bpp = 8;
    s.palette = pic.palette;
    const Bytes original = fixtures::BuildBmp(s);
    for (const Colour colour : {Colour::None, Colour::Own, Colour::New}) {
        SCOPED_TRACE(int(colour));
        TempDir dir;
        ASSERT_TRUE(fixtures::WriteFile(dir / "fin.bmp", original));
        uint32_t paint = 0;
        const SavedBack back = SaveBackThroughLookup(dir.path(), "fin.bmp", "Fin.bmp", [&](TextureSlot& slot) {
            if (colour == Colour::None)
                return;
            const std::vector<uint32_t> first(slot.SystemSurface->pixels32(),
                                              slot.SystemSurface->pixels32() + size_t(kW) * kH);
            paint = PaintColour(colour, first);
            Paint(slot, paint);
        });
        ASSERT_TRUE(back.error.empty()) << back.error;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                ASSERT_EQ(back.again[size_t(y * kW + x)],
                          colour != Colour::None && Painted(x, y) ? paint : back.first[size_t(y * kW + x)]);
        if (colour == Colour::None) {
            EXPECT_EQ(back.written, original);
            continue;
        }
        const BmpParts now = PartsOf(back.written);
        EXPECT_EQ(now.compression, 1u) << "the rows stay RLE8";
        EXPECT_EQ(now.pixels, PartsOf(original).pixels);
        EXPECT_EQ(U32(back.written, 34), back.written.size() - now.pixels) << "the image size is the data's";
        EXPECT_EQ(Range(back.written, 14, 34), Range(original, 14, 34));
        EXPECT_EQ(Range(back.written, 38, 54), Range(original, 38, 54)) << "resolutions and colour counts";
        int changed = 0;
        for (int i = 0; i < 256; ++i)
            changed += now.Entry(back.written, i) != now.Entry(original, i);
        EXPECT_EQ(changed, colour == Colour::Own ? 0 : 1);
    }
}

// A 32-bit file with the FS70 block as a simulator tool writes it keeps the block byte
// for byte, painted or not, its alpha included; a file whose block value makes readers
// take it opaque, once alpha is painted into it, takes the value that carries alpha and
// keeps the rest of its block.
TEST(TextureSaveLayout, Fs70BlockStaysAsTheFileHadIt)
{
    const std::vector<uint32_t> pic = fixtures::PhotoLikePicture(kW, kH, 2);
    struct Row {
        const char* name;
        uint32_t value;
        uint32_t paint;
        uint32_t valueAfter;
    } rows[] = {
        {"value 512, painted opaque", 512, 0xFF336699u, 512},
        {"value 512, painted translucent", 512, 0x40336699u, 512},
        {"value 0, painted opaque", 0, 0xFF336699u, 0},
        {"value 256, painted translucent", 256, 0x40336699u, 1024},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TempDir dir;
        const Bytes original = fixtures::Fs70Bmp32(pic, kW, kH, r.value);
        ASSERT_TRUE(fixtures::WriteFile(dir / "wing.bmp", original));
        const SavedBack back = SaveBackThroughLookup(dir.path(), "wing.bmp", "WING.bmp", [&](TextureSlot& slot) {
            Paint(slot, r.paint);
            slot.HasAlpha = slot.HasAlpha || (r.paint >> 24) != 255;  // as the editor reports
        });
        ASSERT_TRUE(back.error.empty()) << back.error;
        const Bytes& f = back.written;
        ASSERT_EQ(f.size(), original.size());
        const BmpParts p = PartsOf(original);
        ASSERT_EQ(p.pixels, 74u);
        EXPECT_EQ(Range(f, 0, 62), Range(original, 0, 62)) << "the headers (resolutions 2835) and the block's tag and size";
        EXPECT_EQ(U32(f, 58), 20u);
        EXPECT_EQ(U32(f, 62), r.valueAfter) << "the block's value";
        EXPECT_EQ(Range(f, 66, 74), Range(original, 66, 74));
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                if (Painted(x, y))
                    continue;
                const bool opaqueRead = r.value != 512 && r.value != 1024;
                if (opaqueRead && r.valueAfter == 1024) {
                    // Read with alpha now: the fourth bytes carry the picture's opacity.
                    EXPECT_EQ(p.Pixel(f, x, y) & 0x00FFFFFFu, p.Pixel(original, x, y) & 0x00FFFFFFu);
                    EXPECT_EQ(back.again[size_t(y * kW + x)], back.first[size_t(y * kW + x)]);
                } else {
                    EXPECT_EQ(p.Pixel(f, x, y), p.Pixel(original, x, y)) << x << ", " << y;
                }
            }
        EXPECT_EQ(back.again[size_t(1 * kW + 3)], r.paint);
    }
}

namespace {

using fixtures::PcxSpec;

struct PcxCase {
    const char* name;
    PcxSpec spec;
    Bytes after;  // bytes after the palette (256 colours), or after the rows
    uint32_t paint;
    int paintIndex = -1;  // the index the painted pixels take
};

std::vector<PcxCase> PcxCases()
{
    std::vector<PcxCase> cases;
    {
        PcxSpec s;  // 16 colours in 4 planes, an EGA palette
        s.bpp = 1;
        s.planes = 4;
        s.xmax = kW - 1;
        s.ymax = kH - 1;
        s.bytesPerLine = 4;
        s.palette256 = false;
        s.headerPalette = fixtures::EgaHeaderPalette();
        for (int y = 0; y < kH; ++y) {
            Bytes line(16, 0);
            for (int x = 0; x < kW; ++x) {
                const int v = (x / 3 + y / 4) % 16;
                for (int p = 0; p < 4; ++p)
                    if ((v >> p) & 1)
                        line[size_t(p * 4 + x / 8)] |= uint8_t(0x80 >> (x % 8));
            }
            s.lines.push_back(line);
        }
        cases.push_back({"16 colours, painted with its own black", s, {}, 0xFF000000u, 0});
        cases.push_back({"16 colours, painted with its own white", s, {}, 0xFFFFFFFFu, 15});
    }
    PcxSpec eight;
    eight.xmax = kW - 1;
    eight.ymax = kH - 1;
    eight.bytesPerLine = kW;
    for (int i = 0; i < 768; ++i)
        eight.palette[size_t(i)] = uint8_t((i * 37 + 5) & 0xFC);
    for (int y = 0; y < kH; ++y) {
        Bytes line(kW);
        for (int x = 0; x < kW; ++x)
            line[size_t(x)] = uint8_t(y < 8 ? (x / 6) * 11 + y : 200);
        eight.lines.push_back(line);
    }
    // An entry of the palette that no pixel uses.
    const uint32_t entry250 = 0xFF000000u | uint32_t(eight.palette[750]) << 16 | uint32_t(eight.palette[751]) << 8 |
                              eight.palette[752];
    cases.push_back({"256 colours, palette followed by 40 bytes", eight, Bytes(40, 0x5A), entry250, 250});
    cases.push_back({"256 colours, palette followed by 40 bytes, a new colour", eight, Bytes(40, 0x5A), 0xFF102030u});
    {
        PcxSpec s = eight;  // runs that go on from one line into the next
        s.encode = false;
        for (int y = 0; y < kH; ++y) {
            if (y == 8) {
                // Rows 8 and 9: a run that goes on into row 9, then the rest of row 9.
                s.rle.insert(s.rle.end(), {uint8_t(0xC0 | (kW + 8)), 200, uint8_t(0xC0 | (kW - 8)), 200});
                break;
            }
            for (const uint8_t b : fixtures::PcxEncodeLine(s.lines[size_t(y)]))
                s.rle.push_back(b);
        }
        // Rows 8 to 15 are 200: the run above covers 8 and 9; the rest one run a row.
        for (int y = 10; y < kH; ++y) {
            s.rle.push_back(uint8_t(0xC0 | kW));
            s.rle.push_back(200);
        }
        cases.push_back({"256 colours, a run across two lines", s, {}, entry250, 250});
    }
    {
        PcxSpec s;
        s.planes = 3;
        s.xmax = kW - 1;
        s.ymax = kH - 1;
        s.bytesPerLine = kW + 2;  // lines padded past the width
        s.palette256 = false;
        const std::vector<uint32_t> pic = fixtures::PhotoLikePicture(kW, kH, 6);
        for (int y = 0; y < kH; ++y) {
            Bytes line(size_t(3 * (kW + 2)), 0x77);
            for (int x = 0; x < kW; ++x)
                for (int p = 0; p < 3; ++p)
                    line[size_t(p * (kW + 2) + x)] = uint8_t(pic[size_t(y * kW + x)] >> (16 - 8 * p));
            s.lines.push_back(line);
        }
        cases.push_back({"24 bits, lines padded", s, {}, 0xFF123456u});
    }

    return cases;
}

// One case: the file saved unpainted, or with the paint.
void CheckPcxSave(const PcxCase& c, bool painted)
{
    SCOPED_TRACE(std::string(c.name) + (painted ? ", painted" : ", unpainted"));
    Bytes original = fixtures::ForeignPcx(c.spec);
    original.insert(original.end(), c.after.begin(), c.after.end());
    if (!c.after.empty()) {
        ASSERT_NE(original[original.size() - 769], 12) << "the fixture's palette must not sit at the end";
    }
    TempDir dir;
    ASSERT_TRUE(fixtures::WriteFile(dir / "cowl.pcx", original));
    const SavedBack back = SaveBackThroughLookup(dir.path(), "cowl.pcx", "COWL.PCX", [&](TextureSlot& s) {
        if (painted)
            Paint(s, c.paint);
    });
    ASSERT_TRUE(back.error.empty()) << back.error;
    EXPECT_EQ(back.againPcx.Bits(), c.spec.bpp * c.spec.planes) << "the layout stays";
    EXPECT_EQ(back.againPcx.planes, c.spec.planes);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint32_t want = painted && Painted(x, y) ? c.paint : back.first[size_t(y * kW + x)];
            const uint32_t got = back.again[size_t(y * kW + x)];
            // Six bits a component in a 256-colour palette.
            const uint32_t held = c.spec.bpp == 8 && c.spec.planes == 1 ? want & 0xFFFCFCFCu : want;
            ASSERT_EQ(got, held) << x << ", " << y;
        }
    const Bytes& f = back.written;
    if (!painted) {
        EXPECT_EQ(f, original) << "an unpainted save changed the file";
        return;
    }
    EXPECT_EQ(Range(f, 0, 128), Range(original, 0, 128)) << "the header";
    const size_t lineBytes = size_t(c.spec.bytesPerLine) * c.spec.planes;
    const fixtures::PcxRows was = fixtures::RowsOf(original, kH, lineBytes), now = fixtures::RowsOf(f, kH, lineBytes);
    for (int y = 0; y < kH; ++y) {
        const bool reached = y == 1 || y == 2;
        const bool crossing = was.crossing[size_t(y)] || (y > 0 && was.crossing[size_t(y - 1)]);
        if (reached || crossing)
            return;
        EXPECT_EQ(Range(f, now.start[size_t(y)], now.start[size_t(y) + 1]),
                  Range(original, was.start[size_t(y)], was.start[size_t(y) + 1]))
            << "the bytes of row " << y;
        EXPECT_EQ(now.decoded[size_t(y)], was.decoded[size_t(y)]);
    }
    if (c.paintIndex >= 0 && c.spec.bpp == 8) {
        EXPECT_EQ(now.decoded[1][2], c.paintIndex) << "the paint takes the palette's own entry";
    }
    const Bytes tailWas = Range(original, was.start[size_t(kH)], original.size());
    const Bytes tailNow = Range(f, now.start[size_t(kH)], f.size());
    if (!c.spec.palette256) {
        EXPECT_EQ(tailNow, tailWas);
        return;
    }
    // The marker, the palette (one free entry may take a new colour) and the bytes after.
    ASSERT_EQ(tailNow.size(), tailWas.size());
    EXPECT_EQ(tailNow[0], 12);
    int entries = 0;
    for (size_t i = 0; i < 256; ++i)
        entries += !std::equal(tailNow.begin() + std::ptrdiff_t(1 + 3 * i),
                               tailNow.begin() + std::ptrdiff_t(4 + 3 * i),
                               tailWas.begin() + std::ptrdiff_t(1 + 3 * i));
    EXPECT_EQ(entries, c.paintIndex >= 0 ? 0 : 1) << "palette entries changed";
    EXPECT_EQ(Range(tailNow, 769, tailNow.size()), c.after) << "the bytes after the palette";
}

}  // namespace

// PCX files as other writers leave them keep their layout: a 16-colour file painted with
// its own black stays a 16-colour file; an 8-bit file whose palette follows the rows with
// bytes after it opens, and keeps those bytes; a 256-colour file with runs across its
// lines and a 24-bit file keep every row the paint did not reach byte for byte.
TEST(TextureSaveLayout, PcxFilesKeepTheirLayoutRowsAndPalette)
{
    for (const PcxCase& c : PcxCases())
        for (const bool painted : {false, true})
            CheckPcxSave(c, painted);
}

// Where the picture outgrows the file, the least is changed that holds it, in the file's
// own header: a 4-bit file painted with more colours than its 16 entries hold becomes an
// 8-bit file that keeps its 16 entries and adds the new ones after them; a file whose
// sides are not powers of two is written at the texture's size, its palette as it was.
TEST(TextureSaveLayout, APictureThatOutgrowsItsFileKeepsTheFilesHeaderAndPalette)
{
    struct Row {
        const char* name;
        uint32_t header;
        uint16_t bpp;
        int width, height;       // of the file
        int entries, used;
        int newColours;          // painted into the texture, one a pixel of row 0
        int savedBpp, savedWidth, savedHeight, savedEntries;
        bool topDown;
    } rows[] = {
        {"4 bits, OS/2 2.x 16-byte header, 10 new colours", 16, 4, 32, 16, 16, 7, 10, 8, 32, 16, 26, false},
        {"8 bits, OS/2 1.x core header, 20 x 12 pixels", 12, 8, 20, 12, 256, 30, 0, 8, 16, 16, 256, false},
        {"8 bits, Windows header, rows top-down, 20 x 12 pixels", 40, 8, 20, 12, 256, 30, 0, 8, 16, 16, 256, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        fixtures::BmpSpec s;
        s.headerSize = r.header;
        s.topDown = r.topDown;
        const fixtures::IndexedPicture pic = fixtures::ScatteredPalettePicture(r.width, r.height, r.entries, r.used);
        const Bytes original = fixtures::PaletteBmp(pic, r.bpp, s);
        TempDir dir;
        ASSERT_TRUE(fixtures::WriteFile(dir / "rudder.bmp", original));
        const SavedBack back = SaveBackThroughLookup(dir.path(), "rudder.bmp", "Rudder.BMP", [&](TextureSlot& slot) {
            for (int i = 0; i < r.newColours; ++i)
                slot.SystemSurface->pixels32()[i] = 0xFF000000u | uint32_t(i + 1) * 0x0B0D11u;
        });
        ASSERT_TRUE(back.error.empty()) << back.error;
        EXPECT_EQ(back.again, [&] {
            std::vector<uint32_t> want = back.first;
            for (int i = 0; i < r.newColours; ++i)
                want[size_t(i)] = 0xFF000000u | uint32_t(i + 1) * 0x0B0D11u;
            return want;
        }()) << "the picture read back";
        const Bytes& f = back.written;
        const BmpParts was = PartsOf(original), now = PartsOf(f);
        EXPECT_EQ(now.header, r.header);
        EXPECT_EQ(now.bpp, r.savedBpp);
        EXPECT_EQ(now.width, r.savedWidth);
        EXPECT_EQ(now.height, r.savedHeight);
        EXPECT_EQ(now.topDown, r.topDown) << "the rows' order";
        ASSERT_EQ(now.entries, r.savedEntries);
        for (int i = 0; i < was.entries; ++i)
            EXPECT_EQ(now.Entry(f, i), was.Entry(original, i)) << "entry " << i;
        // The header's bytes but the depth (the 4-bit file) or the size (the other).
        const std::set<size_t> told = r.header == 12   ? std::set<size_t>{18, 19, 20, 21}
                                      : r.header == 40 ? std::set<size_t>{18, 19, 20, 21, 22, 23, 24, 25, 34, 35, 36, 37}
                                                       : std::set<size_t>{28, 29};
        for (size_t k = 6; k < 14 + r.header; ++k) {
            if (k >= 10 && k < 14)
                continue;  // the pixel offset
            if (!told.count(k)) {
                EXPECT_EQ(f[k], original[k]) << "header byte " << k;
            }
        }
    }
}
