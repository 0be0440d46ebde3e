// A save writes back what was read: every kind of texture file the program writes is
// read through the program's lookup, painted, saved with Save All, and read again the
// way the next open reads it. The painted pixels come back; every block the stroke did
// not reach keeps its bytes, in every mip level and cube face; an unchanged save gives
// the same file.
#include "textures/TextureSave.h"

#include "fixtures/ImageFixtures.h"
#include "fixtures/LayeredTextures.h"
#include "support/TempDir.h"
#include "textures/Cbitmapestendido.h"
#include "textures/Jpeg.h"
#include "textures/TextureLayers.h"
#include "textures/TextureTable.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace fs = std::filesystem;

namespace {

// Reads the whole file as bytes; a file that cannot be opened yields an empty vector, which then
// fails the size and equality checks that use it.
std::vector<uint8_t> Slurp(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// Every case is a square picture of this side, so level l is kSide >> l pixels wide, e.g. 64, 32,
// 16 down to 1 for seven levels.
constexpr int kSide = 64;
// The stroke: a 12 x 12 square, not aligned to the blocks.
constexpr int kX = 21, kY = 6, kW = 12;
// Alpha 0xFF with red 0x20, green 0xC0 and blue 0x40, so the stroke is opaque and later checks can
// read each channel back separately.
constexpr uint32_t kPaint = 0xFF20C040;

// Half-open on both axes: with kX = 21 and kW = 12 the stroke covers x from 21 to 32, and likewise
// y from 6 to 17.
bool InStroke(int x, int y) { return x >= kX && x < kX + kW && y >= kY && y < kY + kW; }

// One file kind to round-trip; the first eight fields are filled by aggregate initialization in
// field order, so new fields must go after keepsBlocks or every brace list below shifts.
struct Case {
    // Shown by SCOPED_TRACE and in failure messages, and also compared literally to select the
    // checks made only for the 32-bit BMP with zero alpha.
    const char* name;
    const char* file;       // the file on disk
    const char* modelName;  // the name the model gives (other letter case)
    bool fsxLayout;
    std::function<std::vector<uint8_t>()> build;
    const char* reopened;   // the file the next open finds
    int tolerance;          // per channel, for the painted pixels read back
    bool keepsBlocks;       // the file's untouched blocks stay byte for byte
    fixtures::LayeredSpec layers{};  // for files with levels and faces
    // Only layered cases are checked block by block against the original with
    // ExpectUntouchedBlocks.
    bool layered = false;
    // Passed both to the request on open and to the save settings, so the reader and the writer
    // agree on row order.
    bool topDown = false;
};

// Levels 0 asks for the whole mip chain, as the Npot cases below also use it; faces above 1 give a
// cube file.
fixtures::LayeredSpec Spec(SurfaceFormat f, int faces = 1, bool topDown = false, int levels = 0)
{
    fixtures::LayeredSpec s;
    s.format = f;
    s.width = s.height = kSide;
    s.faces = faces;
    s.topDown = topDown;
    s.levels = levels;
    // The value follows the format alone: 256 for DXT1 and 1024 for every other format.
    s.fs70Value = f == SurfaceFormat::Dxt1 ? 256 : 1024;
    return s;
}

// Builds the cases afresh on each call; each build lambda makes the file's bytes only when the
// test calls it.
std::vector<Case> Cases()
{
    std::vector<Case> c;
    // Adds a case whose file has levels and faces; layered cases keep blocks byte for byte and
    // allow a read-back error of 40 per channel, since DXT is lossy.
    auto layered = [&](const char* name, const char* file, const char* model, bool fsx, bool dds,
                       fixtures::LayeredSpec spec, const char* reopened, bool topDown = false) {
        Case k{name, file, model, fsx, nullptr, reopened, 40, true};
        k.layers = spec;
        k.layered = true;
        k.topDown = topDown;
        // Captures spec and dds by value, because the lambda is called after layered() has
        // returned.
        k.build = [spec, dds] { return dds ? fixtures::BuildDdsWithMips(spec) : fixtures::BuildDxtBmpWithMips(spec); };
        c.push_back(k);
    };
    layered("dxt1_bmp_mips", "wing.bmp", "WING.BMP", false, false, Spec(SurfaceFormat::Dxt1), "wing.bmp");
    layered("dxt3_bmp_mips", "fuse.bmp", "Fuse.bmp", false, false, Spec(SurfaceFormat::Dxt3), "fuse.bmp");
    layered("dxt5_bmp_mips_topdown", "tail.bmp", "TAIL.bmp", true, false, Spec(SurfaceFormat::Dxt5, 1, true),
            "tail.bmp", true);
    layered("dxt5_dds_mips", "body.dds", "Body.DDS", true, true, Spec(SurfaceFormat::Dxt5), "body.dds");
    layered("dxt1_cube_dds", "env.dds", "ENV.dds", true, true, Spec(SurfaceFormat::Dxt1, 6), "env.dds");
    // Uncompressed ARGB levels, so the painted pixels must come back exactly.
    layered("argb_dds_mips", "glass.dds", "glass.DDS", true, true, Spec(SurfaceFormat::Argb32), "glass.dds");
    c.back().tolerance = 0;

    const std::vector<uint32_t> photo = fixtures::PhotoLikePicture(kSide, kSide, 5);
    // An opaque copy for the formats below that hold no alpha channel, so the first read gives
    // back the same pixels as the picture.
    auto opaque = photo;
    for (uint32_t& p : opaque)
        p |= 0xFF000000u;
    // Every alpha byte is cleared; tolerance 0 and keepsBlocks false, so this file is not expected
    // to stay byte for byte after a painted save.
    c.push_back({"zero_alpha_bmp32", "nose.bmp", "Nose.BMP", true,
                 [photo] {
                     auto zero = photo;
                     for (uint32_t& p : zero)
                         p &= 0x00FFFFFFu;
                     fixtures::BmpSpec s;
                     s.width = s.height = kSide;
                     s.bpp = 32;
                     s.rows = fixtures::RowsFromPicture(zero, kSide, kSide, 32);
                     return fixtures::BuildBmp(s);
                 },
                 "nose.bmp", 0, false});
    // Three planes of one byte per pixel: plane p takes the byte at shift 16 - 8p, so plane 0
    // holds the red, plane 1 the green and plane 2 the blue.
    c.push_back({"pcx24", "seat.pcx", "SEAT.PCX", true,
                 [opaque] {
                     fixtures::PcxSpec s;
                     s.planes = 3;
                     s.xmax = s.ymax = kSide - 1;
                     s.bytesPerLine = kSide;
                     s.palette256 = false;
                     for (int y = 0; y < kSide; ++y) {
                         std::vector<uint8_t> line(3 * kSide);
                         for (int x = 0; x < kSide; ++x)
                             for (int p = 0; p < 3; ++p)
                                 line[size_t(p * kSide + x)] = uint8_t(opaque[size_t(y * kSide + x)] >> (16 - 8 * p));
                         s.lines.push_back(line);
                     }
                     return fixtures::BuildPcx(s);
                 },
                 "seat.pcx", 0, false});
    // Paletted PCX read through the older layout, with fsxLayout false.
    c.push_back({"pcx8", "gear.pcx", "Gear.Pcx", false,
                 [] {
                     fixtures::PcxSpec s;
                     s.xmax = s.ymax = kSide - 1;
                     s.bytesPerLine = kSide;
                     for (int i = 0; i < 256; ++i)
                         for (int k = 0; k < 3; ++k)
                             s.palette[size_t(i * 3 + k)] = uint8_t((i * (k + 3)) & 0xFC);
                     // Entry 255 is set to kPaint's red, green and blue, so the stroke's colour is
                     // in the palette and can be written back exactly with tolerance 0.
                     s.palette[size_t(255 * 3)] = 0x20, s.palette[255 * 3 + 1] = 0xC0, s.palette[255 * 3 + 2] = 0x40;
                     for (int y = 0; y < kSide; ++y) {
                         std::vector<uint8_t> line(kSide);
                         for (int x = 0; x < kSide; ++x)
                             line[size_t(x)] = uint8_t((x / 8 + y / 8 * 8) % 200);
                         s.lines.push_back(line);
                     }
                     return fixtures::BuildPcx(s);
                 },
                 "gear.pcx", 0, false});
    // JPEG is lossy and recompresses the whole picture, so it gets a tolerance of 24 and no block
    // checks.
    c.push_back({"jpeg", "decal.jpg", "DECAL.JPG", true,
                 [opaque] {
                     std::vector<uint8_t> out;
                     EXPECT_TRUE(EncodeJpeg(opaque.data(), kSide, kSide, kSide, 90, out));
                     return out;
                 },
                 "decal.jpg", 24, false});
    return c;
}

// Keeps one table and the slot Open found in it; slot stays null if Open stops early.
struct Opened {
    TextureTable table;
    TextureSlot* slot = nullptr;
};

// A failing ASSERT here returns only from Open, leaving o.slot null, which is why each caller
// checks the slot after the call.
void Open(Opened& o, const fs::path& dir, const Case& c)
{
    TextureLookup lookup;
    lookup.modelFolder = dir;
    lookup.fsxLayout = c.fsxLayout;
    o.table.SetLookup(lookup);
    TextureRequest rq;
    // The model's name differs in letter case from the file on disk, so the lookup must match
    // names regardless of case.
    rq.name = c.modelName;
    rq.topDown = c.topDown;
    ASSERT_EQ(o.table.AddTexture(rq), 0) << c.name;
    o.slot = o.table.Slot(0);
}

// Saves with the case's layout and row order, so the writer uses the same settings the reader was
// given.
SaveAllOutcome Save(TextureTable& table, const Case& c)
{
    TextureSaveSettings settings;
    settings.fsxLayout = c.fsxLayout;
    settings.topDown = c.topDown;
    return SaveAllTextures(table, nullptr, true, settings, {});
}

// Whether block (bx, by) of level `level` covers a pixel of the stroke.
bool Reached(int level, int bx, int by)
{
    // A block of level l spans 4 << l pixels of the full picture; at level 2 the span is 16, so
    // the stroke (x 21 to 32) reaches block columns 1 and 2.
    const int span = 4 << level;
    return bx * span < kX + kW && (bx + 1) * span > kX && by * span < kY + kW && (by + 1) * span > kY;
}

// The untouched blocks of every level and face keep their bytes.
void ExpectUntouchedBlocks(const Case& c, const std::vector<uint8_t>& before, const std::vector<uint8_t>& after)
{
    const fixtures::LayeredSpec& s = c.layers;
    // A file name ending in 's' (".dds") has the 128-byte DDS header, any other name the 74-byte
    // BMP container header.
    const size_t header = c.file[std::string(c.file).size() - 1] == 's' ? 128 : 74;
    // The sizes must match before any offsets into after are used.
    ASSERT_EQ(after.size(), before.size()) << c.name << ": every level and face is written";
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + std::ptrdiff_t(header), after.begin()))
        << c.name << ": the header stays";
    int reencoded = 0;
    for (int f = 0; f < s.faces; ++f)
        for (int l = 0; l < fixtures::LayerCount(s); ++l) {
            const int w = std::max(1, kSide >> l), h = w;
            const int bw = std::max(1, (w + 3) / 4), bh = std::max(1, (h + 3) / 4);
            const size_t at = header + fixtures::LayerOffset(s, f, l);
            const bool argb = s.format == SurfaceFormat::Argb32;
            const size_t bb = argb ? 0 : DxtBlockBytes(s.format);
            for (int fy = 0; fy < bh; ++fy)
                for (int bx = 0; bx < bw; ++bx) {
                    // BMP containers store rows bottom-up unless topDown, so file block row fy
                    // holds picture block row bh - 1 - fy; with bh = 16, file row 0 is picture row
                    // 15.
                    const int by = (!c.topDown && header == 74) ? bh - 1 - fy : fy;
                    // Only face 0 is painted, so a block the stroke reached is skipped there and
                    // nowhere else.
                    if (f == 0 && Reached(l, bx, by))
                        continue;
                    bool same = true;
                    if (argb) {
                        // Uncompressed levels are compared row by row: up to four rows of the
                        // block, each min(4, w) pixels of 4 bytes.
                        for (int k = 0; k < std::min(4, h - 4 * by); ++k) {
                            const size_t o = at + (size_t(4 * by + k) * size_t(w) + size_t(4 * bx)) * 4;
                            same = same && std::equal(before.begin() + std::ptrdiff_t(o),
                                                      before.begin() + std::ptrdiff_t(o + size_t(std::min(4, w)) * 4),
                                                      after.begin() + std::ptrdiff_t(o));
                        }
                    } else {
                        // A compressed level is stored block row after block row, bw blocks of bb
                        // bytes each.
                        const size_t o = at + (size_t(fy) * size_t(bw) + size_t(bx)) * bb;
                        same = std::equal(before.begin() + std::ptrdiff_t(o), before.begin() + std::ptrdiff_t(o + bb),
                                          after.begin() + std::ptrdiff_t(o));
                    }
                    if (!same)
                        ++reencoded;
                }
        }
    // Counts every changed untouched block across all levels and faces, so one failure reports the
    // total.
    EXPECT_EQ(reencoded, 0) << c.name << ": blocks the stroke did not reach changed";
}

TEST(TextureSaveBack, EveryKindReadsBackThroughTheLookupWithUntouchedBlocksKept)
{
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::vector<uint8_t> original = c.build();
        ASSERT_TRUE(fixtures::WriteFile(dir / c.file, original));
        Opened first;
        Open(first, dir.path(), c);
        ASSERT_NE(first.slot, nullptr);
        ASSERT_FALSE(first.slot->Failed);
        // The pixels of the first open, kept to compare with what the next open reads outside the
        // stroke.
        std::vector<uint32_t> was(first.slot->SystemSurface->pixels32(),
                                  first.slot->SystemSurface->pixels32() + kSide * kSide);

        // An unchanged save gives back the same file.
        first.slot->Modified = true;
        ASSERT_EQ(Save(first.table, c).written, 1);
        if (c.keepsBlocks) {
            EXPECT_EQ(Slurp(dir / c.reopened), original) << "an unchanged save changed the file";
        } else if (std::string(c.name) == "zero_alpha_bmp32") {
            // No FS70 block comes in, the rows keep their fourth bytes 0.
            const std::vector<uint8_t> again = Slurp(dir / c.reopened);
            ASSERT_EQ(again.size(), original.size());
            // Compares everything past the first 54 bytes, so only the pixel rows are held to be
            // unchanged here.
            EXPECT_TRUE(std::equal(original.begin() + 54, original.end(), again.begin() + 54));
        }

        for (int y = kY; y < kY + kW; ++y)
            for (int x = kX; x < kX + kW; ++x)
                first.slot->SystemSurface->pixels32()[y * kSide + x] = kPaint;
        first.slot->Modified = true;
        const SaveAllOutcome out = Save(first.table, c);
        EXPECT_EQ(out.written, 1);
        // A successful save clears the modified flag.
        EXPECT_FALSE(first.slot->Modified);
        if (c.layered)
            ExpectUntouchedBlocks(c, original, Slurp(dir / c.reopened));

        // The next open: the same lookup, the same reader.
        Opened next;
        Open(next, dir.path(), c);
        ASSERT_NE(next.slot, nullptr);
        ASSERT_FALSE(next.slot->Failed);
        // The file name the reader resolved, checked against the file the next open is expected to
        // find.
        EXPECT_EQ(fs::path(next.slot->FileName).filename(), c.reopened);
        const uint32_t* now = next.slot->SystemSurface->pixels32();
        // off counts channel values outside the tolerance; moved counts pixels outside the
        // stroke's blocks that differ from the first open.
        int off = 0, moved = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const uint32_t p = now[y * kSide + x];
                // Lossy formats smear the stroke's edge: its inside is checked.
                if (InStroke(x, y) && (c.tolerance == 0 || (InStroke(x - 2, y - 2) && InStroke(x + 2, y + 2)))) {
                    // All four channels are compared, alpha included, against the matching byte of
                    // kPaint.
                    for (int s = 0; s < 32; s += 8)
                        if (std::abs(int((p >> s) & 255) - int((kPaint >> s) & 255)) > c.tolerance)
                            ++off;
                } else if (!InStroke(x, y) && c.keepsBlocks && (x / 4 < kX / 4 || x / 4 > (kX + kW - 1) / 4 || y / 4 < kY / 4 ||
                                             y / 4 > (kY + kW - 1) / 4) &&
                           p != was[size_t(y * kSide + x)]) {
                    ++moved;
                }
            }
        EXPECT_EQ(off, 0) << "painted pixels not read back";
        EXPECT_EQ(moved, 0) << "pixels outside the stroke's blocks changed";
        if (std::string(c.name) == "zero_alpha_bmp32") {
            // kPaint is opaque, so painting leaves the picture without alpha and the save must not
            // add any.
            EXPECT_FALSE(next.slot->HasAlpha);
            const std::vector<uint8_t> file = Slurp(dir / c.reopened);
            EXPECT_EQ(file.size(), original.size()) << "no FS70 block is added";
            // The last byte of the file is the fourth byte of the last pixel stored, which must
            // still be 0.
            EXPECT_EQ(file[file.size() - 1], 0) << "the fourth bytes stay 0";
        }
    }
}

// The older layout writes a DDS texture to its ".bmp" sibling, which its next open
// prefers over the DDS file; the DDS file itself is left as it was.
TEST(TextureSaveBack, OlderLayoutWritesDdsToTheBmpSiblingThatItsLookupPrefers)
{
    TempDir dir;
    const fixtures::LayeredSpec spec = Spec(SurfaceFormat::Dxt5);
    const std::vector<uint8_t> dds = fixtures::BuildDdsWithMips(spec);
    ASSERT_TRUE(fixtures::WriteFile(dir / "Wing.dds", dds));
    // fsxLayout is false and the file to reopen is Wing.bmp; keepsBlocks is false because the
    // output is a different file from the one read.
    Case c{"older_dds", "Wing.dds", "wing.DDS", false, nullptr, "Wing.bmp", 40, false};
    Opened first;
    Open(first, dir.path(), c);
    for (int y = kY; y < kY + kW; ++y)
        for (int x = kX; x < kX + kW; ++x)
            first.slot->SystemSurface->pixels32()[y * kSide + x] = kPaint;
    first.slot->Modified = true;
    ASSERT_EQ(Save(first.table, c).written, 1);
    EXPECT_EQ(Slurp(dir / "Wing.dds"), dds);
    const std::vector<uint8_t> bmp = Slurp(dir / "Wing.bmp");
    ASSERT_GT(bmp.size(), 74u);
    // The BMP holds the DDS file's data after its 128-byte header, placed behind the 74-byte
    // container header.
    EXPECT_EQ(bmp.size(), 74 + dds.size() - 128) << "every mip level goes into the container";

    Opened older;
    Open(older, dir.path(), c);
    EXPECT_EQ(fs::path(older.slot->FileName).filename(), "Wing.bmp");
    // A pixel four in from the stroke's corner, inside it, so DXT5 smearing at the edge does not
    // reach it.
    const uint32_t p = older.slot->SystemSurface->pixels32()[(kY + 4) * kSide + kX + 4];
    // Green is the channel checked, within 8 of kPaint's 0xC0.
    EXPECT_NEAR(int((p >> 8) & 255), 0xC0, 8);
    // The newer layout still finds the DDS file by its exact name.
    Case newer = c;
    newer.fsxLayout = true;
    Opened n;
    Open(n, dir.path(), newer);
    // The same folder read with fsxLayout on resolves to the DDS file instead of the BMP sibling.
    EXPECT_EQ(fs::path(n.slot->FileName).filename(), "Wing.dds");
}

// A 32-bit BMP without an FS70 block whose fourth bytes are all 0 loads opaque; once
// its alpha is painted, the save carries it with the FS70 block.
TEST(TextureSaveBack, ZeroAlphaBmpLoadsOpaqueAndKeepsPaintedAlpha)
{
    TempDir dir;
    fixtures::BmpSpec s;
    s.width = s.height = 8;
    s.bpp = 32;
    // Every pixel has alpha 0, so the load is expected to treat the picture as opaque rather than
    // fully transparent.
    s.rows = fixtures::RowsFromPicture(std::vector<uint32_t>(64, 0x00336699u), 8, 8, 32);
    ASSERT_TRUE(fixtures::WriteFile(dir / "skin.bmp", fixtures::BuildBmp(s)));
    TextureTable table;
    TextureLookup lookup;
    lookup.modelFolder = dir.path();
    table.SetLookup(lookup);
    TextureRequest rq;
    rq.name = "skin.bmp";
    ASSERT_EQ(table.AddTexture(rq), 0);
    TextureSlot& slot = *table.Slot(0);
    // Alpha comes back as 0xFF while the colour bytes stay as written.
    EXPECT_EQ(slot.SystemSurface->pixels32()[0], 0xFF336699u);
    EXPECT_FALSE(slot.HasAlpha);

    slot.SystemSurface->pixels32()[9] = 0x80336699u;
    slot.HasAlpha = true;  // the editor reports the painted alpha
    slot.Modified = true;
    // Default save settings; HasAlpha set above makes the save carry the painted alpha.
    ASSERT_EQ(SaveAllTextures(table, nullptr, true, {}, {}).written, 1);
    CBitmapEstendido again;
    ASSERT_TRUE(again.Carrega(dir / "skin.bmp", 0));
    EXPECT_TRUE(again.HasFS70);
    EXPECT_EQ(again.FS70Value, 1024u);
    // The painted half-transparent pixel comes back exactly, and an unpainted pixel keeps the 0xFF
    // alpha it was given on load.
    EXPECT_EQ(again.Bitmap->pixels32()[9], 0x80336699u);
    EXPECT_EQ(again.Bitmap->pixels32()[0], 0xFF336699u);
}

TEST(TextureSaveBack, BoxFilterAveragesEachSquareOfFour)
{
    // Two rows of four pixels; row 0 is the first four values and row 1 the last four.
    const std::vector<uint32_t> px = {0x00000000, 0x04080C10, 0xFFFFFFFF, 0xFFFFFFFF,
                                      0x04080C10, 0x04080C10, 0xFFFFFFFF, 0xFFFFFFFD};
    // A 4 x 2 picture halves to 2 x 1: each output pixel averages one 2 x 2 square.
    const std::vector<uint32_t> half = BoxFilterLevel(px.data(), 4, 2);
    ASSERT_EQ(half.size(), 2u);
    // Per channel (0 + 3c + 2) / 4: for 0x04 it is 14 / 4 = 3, for 0x08 26 / 4 = 6, for 0x0C 38 /
    // 4 = 9 and for 0x10 50 / 4 = 12.
    EXPECT_EQ(half[0], 0x0306090Cu);  // (0 + 3 x c + 2) / 4 per channel
    EXPECT_EQ(half[1], 0xFFFFFFFFu);                            // 255 255 255 253: rounds to 255
    // Read as 1 x 2, only px[0] and px[1] are used, one pixel per row.
    const std::vector<uint32_t> column = BoxFilterLevel(px.data(), 1, 2);  // a 1 x 2 picture: one pair
    ASSERT_EQ(column.size(), 1u);
    // The halves of 0x04, 0x08, 0x0C and 0x10 with zero: 2, 4, 6 and 8.
    EXPECT_EQ(column[0], 0x02040608u);
}

// The stroke's colour read back from DXT data: within the codec's rounding.
bool NearPaint(uint32_t p)
{
    // Only red, green and blue are checked, each within 4; alpha is not compared.
    for (int s = 0; s < 24; s += 8)
        if (std::abs(int((p >> s) & 255) - int((kPaint >> s) & 255)) > 4)
            return false;
    return true;
}

// DXT BMPs as a simulator tool leaves them: the header's file size and image size stop
// before the last mip levels (2 x 2 and 1 x 1), which follow to the file's end. An
// unpainted save keeps every byte; a painted one makes every level the file had again.
TEST(TextureSaveBack, DxtBmpKeepsTheLevelsPastItsDeclaredSize)
{
    for (const SurfaceFormat f : {SurfaceFormat::Dxt1, SurfaceFormat::Dxt3}) {
        SCOPED_TRACE(f == SurfaceFormat::Dxt1 ? "dxt1" : "dxt3");
        const fixtures::LayeredSpec spec = Spec(f);
        std::vector<uint8_t> original = fixtures::BuildDxtBmpWithMips(spec);
        const int levels = fixtures::LayerCount(spec);
        // For a 64 x 64 picture the 2 x 2 and 1 x 1 levels are one block each: 8 + 8 = 16 bytes
        // for DXT1 and 16 + 16 = 32 for DXT3.
        const uint32_t past = uint32_t(fixtures::LayerBytes(spec, levels - 2) + fixtures::LayerBytes(spec, levels - 1));
        ASSERT_EQ(past, f == SurfaceFormat::Dxt1 ? 16u : 32u);
        // The container's file size sits at byte 2 and its image size at byte 34; each
        // little-endian 32-bit value is lowered by past.
        for (size_t at : {size_t(2), size_t(34)}) {
            const uint32_t v = uint32_t(original[at]) | uint32_t(original[at + 1]) << 8 | uint32_t(original[at + 2]) << 16 |
                               uint32_t(original[at + 3]) << 24;
            for (int k = 0; k < 4; ++k)
                original[at + size_t(k)] = uint8_t((v - past) >> (8 * k));
        }
        TempDir dir;
        ASSERT_TRUE(fixtures::WriteFile(dir / "wing.bmp", original));
        const Case c{"short_header", "wing.bmp", "WING.bmp", false, nullptr, "wing.bmp", 40, true};
        Opened first;
        Open(first, dir.path(), c);
        ASSERT_FALSE(first.slot->Failed);
        first.slot->Modified = true;
        ASSERT_EQ(Save(first.table, c).written, 1);
        // The bytes past the declared size must survive the unpainted save.
        EXPECT_EQ(Slurp(dir / "wing.bmp"), original) << "an unpainted save dropped bytes";

        for (int y = kY; y < kY + kW; ++y)
            for (int x = kX; x < kX + kW; ++x)
                first.slot->SystemSurface->pixels32()[y * kSide + x] = kPaint;
        first.slot->Modified = true;
        ASSERT_EQ(Save(first.table, c).written, 1);
        Case shaped = c;
        shaped.layers = spec;
        const std::vector<uint8_t> painted = Slurp(dir / "wing.bmp");
        // Holds the painted save to the same untouched-block rule as the layered cases, with every
        // level the file had.
        ExpectUntouchedBlocks(shaped, original, painted);
        // The smallest levels are made from the painted picture, not left as they were.
        const std::vector<uint32_t> now(first.slot->SystemSurface->pixels32(),
                                        first.slot->SystemSurface->pixels32() + kSide * kSide);
        std::vector<uint32_t> level = now;
        // Halves the painted picture level by level down to 1 x 1, the way the saver is expected
        // to rebuild the smallest levels.
        for (int l = 1; l < levels; ++l)
            level = BoxFilterLevel(level.data(), std::max(1, kSide >> (l - 1)), std::max(1, kSide >> (l - 1)));
        std::vector<uint8_t> last(DxtBlockBytes(f));
        // One pixel with a row pitch of 4 bytes, encoded the way the saver encodes the 1 x 1
        // level.
        DxtEncode(f, reinterpret_cast<const uint8_t*>(level.data()), 1, 1, 4, last.data(), DefaultDxtOptions());
        // The 1 x 1 level is the last block in the file, so it is compared against the file's
        // final bytes.
        EXPECT_TRUE(std::equal(last.begin(), last.end(), painted.end() - std::ptrdiff_t(last.size())))
            << "the 1 x 1 level is not the painted picture's";

        Opened next;
        Open(next, dir.path(), c);
        ASSERT_FALSE(next.slot->Failed);
        ASSERT_TRUE(next.slot->DxtState && next.slot->DxtState->stored);
        // The next open must find every level, including the two past the declared size.
        EXPECT_EQ(next.slot->DxtState->stored->levels(), levels);
        EXPECT_TRUE(NearPaint(next.slot->SystemSurface->pixels32()[(kY + 5) * kSide + kX + 5]));
    }
}

// A DDS or DXT texture whose sides are not powers of two is written at the rounded size
// with the whole mip chain of that size (or as many levels as the file had).
TEST(TextureSaveBack, SidesNotPowersOfTwoKeepTheirMipChainAtTheRoundedSize)
{
    struct Npot {
        const char* name;
        bool dds;
        SurfaceFormat format;
        int width, height, levels;  // levels 0: the whole chain
        int savedWidth, savedHeight, savedLevels;
        int faces = 1;
    } cases[] = {
        {"dds_300", true, SurfaceFormat::Dxt5, 300, 300, 0, 256, 256, 9},
        {"bmp_1000x600", false, SurfaceFormat::Dxt1, 1000, 600, 0, 1024, 512, 11},
        {"dds_100x60_three_levels", true, SurfaceFormat::Dxt1, 100, 60, 3, 128, 64, 3},
        {"dds_cube_24x20", true, SurfaceFormat::Dxt1, 24, 20, 0, 32, 16, 6, 6},
    };
    for (const Npot& n : cases) {
        SCOPED_TRACE(n.name);
        fixtures::LayeredSpec spec;
        spec.format = n.format;
        spec.width = n.width;
        spec.height = n.height;
        spec.levels = n.levels;
        spec.faces = n.faces;
        const std::string file = n.dds ? "fuse.dds" : "fuse.bmp";
        TempDir dir;
        ASSERT_TRUE(fixtures::WriteFile(dir / file, n.dds ? fixtures::BuildDdsWithMips(spec)
                                                            : fixtures::BuildDxtBmpWithMips(spec)));
        const Case c{n.name, file.c_str(), file.c_str(), true, nullptr, file.c_str(), 40, false};
        Opened first;
        Open(first, dir.path(), c);
        ASSERT_FALSE(first.slot->Failed);
        // The loaded surface already has the rounded width, which is why the stroke below indexes
        // rows by savedWidth.
        ASSERT_EQ(first.slot->Width, n.savedWidth);
        uint32_t* px = first.slot->SystemSurface->pixels32();
        // A 10 x 10 stroke from 2 to 11, inside the smallest rounded size.
        for (int y = 2; y < 12; ++y)
            for (int x = 2; x < 12; ++x)
                px[y * n.savedWidth + x] = kPaint;
        first.slot->Modified = true;
        ASSERT_EQ(Save(first.table, c).written, 1);

        const std::vector<uint8_t> saved = Slurp(dir / file);
        const size_t header = n.dds ? 128 : 74;
        // Every level, made from the painted picture by the box filter.
        std::vector<uint8_t> want;
        std::vector<uint32_t> level(px, px + size_t(n.savedWidth) * size_t(n.savedHeight));
        for (int l = 0; l < n.savedLevels; ++l) {
            const int w = std::max(1, n.savedWidth >> l), h = std::max(1, n.savedHeight >> l);
            if (l > 0)
                level = BoxFilterLevel(level.data(), std::max(1, n.savedWidth >> (l - 1)), std::max(1, n.savedHeight >> (l - 1)));
            // A copy, so the flip for the container does not disturb the level the next box filter
            // halves.
            std::vector<uint32_t> rows = level;
            if (!n.dds)  // the container's rows run bottom-up
                for (int y = 0; y < h; ++y)
                    std::copy_n(level.begin() + std::ptrdiff_t(size_t(h - 1 - y) * size_t(w)), w,
                                rows.begin() + std::ptrdiff_t(size_t(y) * size_t(w)));
            std::vector<uint8_t> blocks(DxtLinearSize(n.format, w, h));
            DxtEncode(n.format, reinterpret_cast<const uint8_t*>(rows.data()), w, h, size_t(w) * 4, blocks.data(),
                      DefaultDxtOptions());
            want.insert(want.end(), blocks.begin(), blocks.end());
        }
        // want is built once and is the expected size of every face, so a cube file holds faces
        // times its length after the header; only face 0 is compared byte for byte.
        ASSERT_EQ(saved.size(), header + want.size() * size_t(n.faces)) << "every level of every face";
        EXPECT_TRUE(std::equal(want.begin(), want.end(), saved.begin() + std::ptrdiff_t(header)));

        // Read back through the lookup: the rounded size, every level.
        Opened next;
        Open(next, dir.path(), c);
        ASSERT_FALSE(next.slot->Failed);
        ASSERT_TRUE(next.slot->DxtState && next.slot->DxtState->stored);
        const DxtStoredBlocks& s = *next.slot->DxtState->stored;
        EXPECT_EQ(s.width, n.savedWidth);
        EXPECT_EQ(s.height, n.savedHeight);
        EXPECT_EQ(s.levels(), n.savedLevels);
        // rest holds the bytes of the faces after the first, so it is empty for a one-face file.
        EXPECT_EQ(s.rest.size(), want.size() * size_t(n.faces - 1));
        if (n.dds) {
            // DDS header bytes 28 and 29 hold the mip count and bytes 20 to 22 the linear size of
            // the top level, read as little-endian.
            EXPECT_EQ(saved[28] | saved[29] << 8, n.savedLevels) << "the mip count";
            EXPECT_EQ(size_t(saved[20] | saved[21] << 8 | saved[22] << 16), DxtLinearSize(n.format, n.savedWidth, n.savedHeight))
                << "the linear size";
        } else {
            // The container's header field at byte 2 must match the size of the rewritten file.
            EXPECT_EQ(size_t(saved[2] | saved[3] << 8 | saved[4] << 16), saved.size()) << "the file size";
        }
        // Row 6 at column 6 lies inside the painted 2 to 11 square, away from its edge.
        EXPECT_TRUE(NearPaint(next.slot->SystemSurface->pixels32()[6 * n.savedWidth + 6]));
    }
}

}  // namespace
