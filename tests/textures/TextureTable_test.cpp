// The texture table: where a texture file is found, how slots are numbered and
// filled, the alpha rule, the power-of-two stretch and the bit-field packing.
#include "textures/TextureTable.h"

#include "fixtures/ImageFixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Parent folders are created first so a case can put a file into any of the tree's folders. The
// stream is a temporary, so the file is closed before the function returns and is complete when
// the lookup runs.
void WriteFile(const fs::path& p, const std::vector<uint8_t>& bytes)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A 32-bit BMP of one colour (0xAARRGGBB), with or without the FS70 block.
std::vector<uint8_t> Bmp32(int w, int h, uint32_t colour, bool fs70 = false, uint32_t fs70Value = 1024)
{
    // Every pixel gets the same colour. The side lengths are multiplied as size_t so the count
    // cannot overflow int.
    fixtures::BmpSpec s;
    s.width = w;
    s.height = h;
    s.bpp = 32;
    s.fs70 = fs70;
    s.fs70Value = fs70Value;
    s.rows = fixtures::RowsFromPicture(std::vector<uint32_t>(size_t(w) * size_t(h), colour), w, h, 32);
    return fixtures::BuildBmp(s);
}

// An aircraft as users have it: the model folder, the variation's texture folder, the
// texture folder beside the model folder, and the simulator's texture folder, each
// named in its own letter case.
struct Tree {
    // Each Tree has its own temporary folder, so files written for one case are never seen by the
    // next.
    TempDir dir;
    TextureLookup lookup;
    Tree()
    {
        // The four folders are spelled in different letter cases ("TEXTURE" beside the model
        // folder, "Texture" under Sim). The lookup therefore has to cope with folder names that
        // differ in case, not only file names.
        lookup.modelFolder = dir / "Aircraft/Model";
        lookup.currentTextureFolder = dir / "Aircraft/Texture.Red";
        lookup.fsPath = dir / "Sim";
        fs::create_directories(lookup.modelFolder);
        fs::create_directories(lookup.currentTextureFolder);
        fs::create_directories(dir / "Aircraft/TEXTURE");
        fs::create_directories(dir / "Sim/Texture");
    }
    // Numbers 0 to 3 follow the order in which the cases below expect the search to run. Any other
    // number, including a negative one, gives the simulator's texture folder.
    fs::path Place(int place) const
    {
        switch (place) {
        case 0: return lookup.modelFolder;
        case 1: return lookup.currentTextureFolder;
        case 2: return dir / "Aircraft/TEXTURE";
        default: return dir / "Sim/Texture";
        }
    }
};

}  // namespace

// A place holds the file when it is found there; -1 means the lookup must return an empty path.
TEST(TextureLookup, PlacesInOrderWithCaseAndExtensionSwap)
{
    struct Case {
        const char* what;
        std::string name;
        std::vector<std::pair<int, std::string>> files;  // place, file name on disk
        int wantPlace;                                   // -1: not found
        std::string wantFile;
    };
    // The rule shown here is this: at each place the exact name is tried, then the .bmp/.dds swap,
    // before moving to the next place. So "fuse.dds" finds fuse.bmp at place 1 even though
    // fuse.dds exists at place 2. A name reaching outside with "..\\" is refused even though the
    // file exists in the model folder.
    const std::vector<Case> cases = {
        {"the variation folder wins over the model folder", "wing.bmp", {{0, "wing.bmp"}, {1, "wing.bmp"}}, 1,
         "wing.bmp"},
        {"model folder", "wing.bmp", {{0, "wing.bmp"}, {2, "wing.bmp"}}, 0, "wing.bmp"},
        {"variation folder", "wing.bmp", {{1, "wing.bmp"}, {2, "wing.bmp"}}, 1, "wing.bmp"},
        {"texture folder beside the model's", "wing.bmp", {{2, "wing.bmp"}, {3, "wing.bmp"}}, 2, "wing.bmp"},
        {"simulator texture folder", "wing.bmp", {{3, "wing.bmp"}}, 3, "wing.bmp"},
        {"other letter case on disk", "Wing_T.bmp", {{1, "WING_T.BMP"}}, 1, "WING_T.BMP"},
        {".DDS named, .bmp on disk", "fuse.DDS", {{1, "fuse.bmp"}}, 1, "fuse.bmp"},
        {".bmp named, .dds on disk", "fuse.bmp", {{2, "FUSE.DDS"}}, 2, "FUSE.DDS"},
        {"the swap is tried at a place before the next place", "fuse.dds", {{1, "fuse.bmp"}, {2, "fuse.dds"}}, 1,
         "fuse.bmp"},
        {"the exact name wins over the swap at one place", "fuse.dds", {{1, "fuse.bmp"}, {1, "fuse.dds"}}, 1,
         "fuse.dds"},
        {"no swap for other extensions", "tail.jpg", {{1, "tail.bmp"}}, -1, ""},
        {"a name leading outside is refused", "..\\Model\\wing.bmp", {{0, "wing.bmp"}}, -1, ""},
        {"nowhere", "gone.bmp", {}, -1, ""},
    };
    // A fresh Tree per case keeps the files of earlier cases from deciding later ones.
    for (const Case& c : cases) {
        Tree t;
        for (const auto& [place, file] : c.files)
            WriteFile(t.Place(place) / file, Bmp32(4, 4, 0xFF102030));
        const fs::path got = FindTexture(t.lookup, c.name);
        if (c.wantPlace < 0) {
            EXPECT_TRUE(got.empty()) << c.what << ": " << got;
        } else {
            // The result must be absolute and carry the on-disk spelling, for example "WING_T.BMP"
            // for the requested "Wing_T.bmp".
            EXPECT_EQ(got, fs::absolute(t.Place(c.wantPlace) / c.wantFile)) << c.what;
        }
    }
}

TEST(TextureLookup, SimulatorFolderWithTrailingSeparator)
{
    Tree t;
    WriteFile(t.Place(3) / "prop.bmp", Bmp32(4, 4, 0xFF000000));
    // A trailing separator on the simulator path must not stop the lookup from reaching its
    // Texture folder.
    t.lookup.fsPath = fs::path(t.lookup.fsPath.string() + "/");
    EXPECT_FALSE(FindTexture(t.lookup, "prop.bmp").empty());
}

TEST(TextureTable, SlotsKeepTheListNumberingAndTheEnvironmentHasItsOwn)
{
    Tree t;
    WriteFile(t.Place(1) / "a.bmp", Bmp32(4, 4, 0xFF112233));
    // 300 x 1000 becomes 256 x 1024 in the slot: 300 rounds down to 256 and 1000 rounds up to
    // 1024.
    WriteFile(t.Place(1) / "c.bmp", Bmp32(300, 1000, 0xFF445566));
    TextureTable table;
    table.SetLookup(t.lookup);
    std::vector<TextureRequest> list(3);
    list[0].name = "a.bmp";
    list[1].name = "b.bmp";  // missing
    list[2].name = "C.BMP";
    // This reference is what makes slot 2 come out with Reflective true and NightSlot 0, as
    // checked below.
    list[2].reference = TextureReference{"C.BMP", true, 0, false};
    for (int i = 0; i < 3; ++i)
        list[size_t(i)].listIndex = i;
    // A missing file returns -1 but still takes its slot: the entry's slot number equals its list
    // position, and slot 1 is kept, marked Failed. The environment then goes after all three, into
    // slot 3.
    EXPECT_EQ(table.AddTextures(list), (std::vector<int>{0, -1, 2}));
    auto env = Surface::Create(SurfaceFormat::Argb32, 256, 256);
    // The environment is given alpha 0 on purpose, so the check below shows the table forces it to
    // 0xFF.
    std::fill(env->pixels32(), env->pixels32() + 256 * 256, 0x00808080u);
    EXPECT_EQ(table.AddEnvironment(*env), 3);
    EXPECT_EQ(table.TextureCount(), 4);
    EXPECT_EQ(table.EnvSlot(), 3);

    EXPECT_TRUE(table.Slot(1)->Failed);
    EXPECT_EQ(table.Slot(2)->Width, 256);
    EXPECT_EQ(table.Slot(2)->Height, 1024);
    EXPECT_TRUE(table.Slot(2)->Reflective);
    EXPECT_EQ(table.Slot(2)->NightSlot, 0);
    EXPECT_EQ(table.Slot(2)->ListIndex, 2);
    EXPECT_TRUE(fs::path(table.Slot(2)->FileName).is_absolute());

    // Drawn textures: file textures only; any other number means "no texture".
    EXPECT_NE(table.DrawnTexture(0), nullptr);
    EXPECT_NE(table.DrawnTexture(2), nullptr);
    // Failed slots, the environment slot and any number outside the table all give nullptr.
    for (int n : {-1, 1, 3, 4, 99, 100, 1 << 30})
        EXPECT_EQ(table.DrawnTexture(n), nullptr) << n;
    ASSERT_NE(table.EnvironmentTexture(), nullptr);
    // The environment picture is opaque everywhere.
    const TextureSlot* e = table.Slot(3);
    EXPECT_TRUE(std::all_of(e->SystemSurface->pixels32(), e->SystemSurface->pixels32() + 256 * 256,
                            [](uint32_t p) { return p == 0xFF808080u; }));

    // The environment slot never counts as modified; file textures do.
    table.Slot(3)->Modified = true;
    EXPECT_FALSE(table.AnyTextureModified());
    table.Slot(2)->Modified = true;
    EXPECT_TRUE(table.AnyTextureModified());

    // After Clear there is no environment slot (-1), and slot 0 no longer draws.
    table.Clear();
    EXPECT_EQ(table.TextureCount(), 0);
    EXPECT_EQ(table.EnvSlot(), -1);
    EXPECT_EQ(table.DrawnTexture(0), nullptr);
}

// One slot is always held back for the environment. With 100 or 120 entries, every entry from 99
// on is refused, the environment lands in slot 99 and the count stays at 100.
TEST(TextureTable, FileTexturesStopBeforeTheLastSlot)
{
    Tree t;
    WriteFile(t.Place(0) / "t.bmp", Bmp32(4, 4, 0xFF000000));
    for (int entries : {99, 100, 120}) {
        TextureTable table;
        table.SetLookup(t.lookup);
        std::vector<std::string> messages;
        // Draining the messages here and again after the extra AddTexture shows that a second
        // refusal adds no message.
        auto told = [&] {
            for (std::string& m : table.TakeMessages())
                messages.push_back(std::move(m));
        };
        std::vector<TextureRequest> list(static_cast<size_t>(entries));
        for (int i = 0; i < entries; ++i)
            list[size_t(i)] = {"t.bmp", std::nullopt, i, false};
        const std::vector<int> got = table.AddTextures(list);
        for (int i = 0; i < entries; ++i)
            EXPECT_EQ(got[size_t(i)], i < kMaxFileTextures ? i : -1) << entries << " entries, entry " << i;
        auto env = Surface::Create(SurfaceFormat::Argb32, 256, 256);
        EXPECT_EQ(table.AddEnvironment(*env), 99) << entries;
        EXPECT_EQ(table.TextureCount(), 100);
        told();
        // Only a list that overflows reports, and it reports once, with kTextureTableFullText.
        EXPECT_EQ(messages.size(), entries > 99 ? 1u : 0u) << entries;
        if (!messages.empty()) {
            EXPECT_EQ(messages[0], kTextureTableFullText);
        }
        // Every file texture keeps its own slot and its modified flag.
        table.Slot(98)->Modified = true;
        EXPECT_TRUE(table.AnyTextureModified());
        // A full table refuses without writing, and stays silent after the first time.
        EXPECT_EQ(table.AddTexture({"t.bmp", std::nullopt, 0, false}), -1);
        EXPECT_EQ(table.TextureCount(), 100);
        told();
        EXPECT_LE(messages.size(), 1u);
    }
}

// HasAlpha is true only when the file has the FS70 block and at least one pixel has alpha below
// 255. Translucent pixels without the block do not count.
TEST(TextureTable, AlphaRule)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        bool want;
    };
    const std::vector<Case> cases = {
        {"32-bit without FS70, translucent pixels", Bmp32(4, 4, 0x80FF0000), false},
        {"32-bit with FS70 1024, translucent pixels", Bmp32(4, 4, 0x80FF0000, true, 1024), true},
        {"32-bit with FS70 1024, opaque", Bmp32(4, 4, 0xFFFF0000, true, 1024), false},
        {"32-bit with FS70 1024, one pixel at 254", [] {
             std::vector<uint32_t> pic(16, 0xFF00FF00);
             // One pixel at alpha 0xFE is enough to set the flag.
             pic[15] = 0xFE00FF00;
             fixtures::BmpSpec s;
             s.width = s.height = 4;
             s.bpp = 32;
             s.fs70 = true;
             s.fs70Value = 1024;
             s.rows = fixtures::RowsFromPicture(pic, 4, 4, 32);
             return fixtures::BuildBmp(s);
         }(),
         true},
    };
    for (const Case& c : cases) {
        Tree t;
        WriteFile(t.Place(0) / "x.bmp", c.file);
        TextureTable table;
        table.SetLookup(t.lookup);
        // A single texture in an empty table goes into slot 0.
        ASSERT_EQ(table.AddTexture({"x.bmp", std::nullopt, 0, false}), 0) << c.what;
        EXPECT_EQ(table.Slot(0)->HasAlpha, c.want) << c.what;
        EXPECT_EQ(table.TextureHasAlpha(0), c.want) << c.what;
    }
}

TEST(TextureStretch, PowerOfTwoRounding)
{
    // Sizes round to the power of two that is nearer by ratio. 363 is above 256·√2 ≈ 362.04, so it
    // becomes 512, while 362 stays 256. 0 and negative sizes give 0.
    const std::vector<std::pair<int, int>> cases = {{1, 1},     {2, 2},     {3, 4},     {5, 4},     {6, 8},
                                                    {300, 256}, {362, 256}, {363, 512}, {724, 512}, {725, 1024},
                                                    {1000, 1024}, {1448, 1024}, {1449, 2048}, {2896, 2048},
                                                    {2897, 4096}, {4096, 4096}, {0, 0}, {-5, 0}};
    for (auto [size, want] : cases)
        EXPECT_EQ(RoundToPowerOfTwo(size), want) << size;
}

TEST(TextureStretch, NearestNeighbourKeepsEveryByte)
{
    // 3 x 2 into 4 x 4: columns 0 0 1 2, rows 0 0 1 1; a transparent pixel keeps its colour.
    const uint32_t src[6] = {0x00C86432, 0xFF000001, 0x80000002, 0xFF000010, 0x01000020, 0xFF000030};
    uint32_t dst[16] = {};
    // The pitches are bytes per row: 12 for three source pixels and 16 for four destination
    // pixels. The expected columns match source x = destination x·3/4 rounded down (column 3 gives
    // 2), and rows match y·2/4.
    StretchNearest(reinterpret_cast<const uint8_t*>(src), 3, 2, 12, reinterpret_cast<uint8_t*>(dst), 4, 4, 16);
    const uint32_t want[16] = {0x00C86432, 0x00C86432, 0xFF000001, 0x80000002, 0x00C86432, 0x00C86432,
                               0xFF000001, 0x80000002, 0xFF000010, 0xFF000010, 0x01000020, 0xFF000030,
                               0xFF000010, 0xFF000010, 0x01000020, 0xFF000030};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(dst[i], want[i]) << i;
}

TEST(TextureMasks, AnalyseColorMask)
{
    const struct {
        uint32_t mask;
        int shift, width;
    } cases[] = {{0x07E0, 5, 6}, {0xF800, 11, 5}, {0xFF000000, 24, 8}, {0x001F, 0, 5}, {0x0F00, 8, 4}, {0, 0, 0}};
    for (const auto& c : cases) {
        // Shift starts at -1, so a result of 0 shows the function wrote it.
        int shift = -1;
        EXPECT_EQ(AnalyseColorMask(c.mask, &shift), c.width) << std::hex << c.mask;
        EXPECT_EQ(shift, c.shift) << std::hex << c.mask;
    }
}

TEST(TextureMasks, PackAndUnpack)
{
    const uint32_t white = 0xFFFFFFFF;
    uint16_t word = 0;
    // With alpha on and colour masks 0x0F00/0x00F0/0x000F, white fills all 16 bits. The top four
    // bits therefore carry the alpha.
    ASSERT_TRUE(ConvertToMaskedFormat(1, 1, reinterpret_cast<const uint8_t*>(&white), 4,
                                      reinterpret_cast<uint8_t*>(&word), 16, true, 0x0F00, 0x00F0, 0x000F));
    EXPECT_EQ(word, 0xFFFF);
    ASSERT_TRUE(ConvertToMaskedFormat(1, 1, reinterpret_cast<const uint8_t*>(&white), 4,
                                      reinterpret_cast<uint8_t*>(&word), 16, false, 0xF800, 0x07E0, 0x001F));
    EXPECT_EQ(word, 0xFFFF);
    uint32_t px = 0;
    word = 0xFFFF;
    ASSERT_TRUE(ConvertFromMaskedFormat(1, 1, reinterpret_cast<const uint8_t*>(&word),
                                        reinterpret_cast<uint8_t*>(&px), 4, 16, false, 0xF800, 0x07E0, 0x001F));
    // Unpacking shifts each field up without filling the low bits: red 31<<3 = 0xF8, green 63<<2 =
    // 0xFC, blue 0xF8. Alpha is 0xFF when there is none.
    EXPECT_EQ(px, 0xFFF8FCF8u);

    // Rows flip both ways: the packed rows are bottom-up.
    const uint32_t column[2] = {0xFF0000FF, 0xFFFF0000};  // top blue, bottom red
    uint16_t packed[2] = {};
    // The packed rows sit two bytes apart for this one-pixel-wide picture, and the bottom (red)
    // row comes first as 0xF800.
    ASSERT_TRUE(ConvertToMaskedFormat(1, 2, reinterpret_cast<const uint8_t*>(column), 4,
                                      reinterpret_cast<uint8_t*>(packed), 16, false, 0xF800, 0x07E0, 0x001F));
    EXPECT_EQ(packed[0], 0xF800);
    EXPECT_EQ(packed[1], 0x001F);

    // A zero mask or another bit count is refused.
    EXPECT_FALSE(ConvertToMaskedFormat(1, 1, reinterpret_cast<const uint8_t*>(&white), 4,
                                       reinterpret_cast<uint8_t*>(&word), 16, false, 0xF800, 0, 0x001F));
    EXPECT_FALSE(ConvertFromMaskedFormat(1, 1, reinterpret_cast<const uint8_t*>(&word),
                                         reinterpret_cast<uint8_t*>(&px), 4, 24, false, 0xF800, 0x07E0, 0x001F));
}

TEST(TextureMasks, EverySixteenBitWordSurvivesUnpackAndPack)
{
    const struct {
        uint32_t r, g, b;
        bool alpha;
    } formats[] = {{0xF800, 0x07E0, 0x001F, false}, {0x0F00, 0x00F0, 0x000F, true}};
    for (const auto& f : formats) {
        std::vector<uint16_t> words(65536);
        for (size_t i = 0; i < words.size(); ++i)
            words[i] = uint16_t(i);
        std::vector<uint32_t> pixels(65536);
        std::vector<uint16_t> back(65536);
        // Only the 32-bit side's pitch is passed (1024 = 256·4 bytes). Because unpacking keeps
        // each field in the top bits, packing recovers every one of the 65536 words.
        ASSERT_TRUE(ConvertFromMaskedFormat(256, 256, reinterpret_cast<const uint8_t*>(words.data()),
                                            reinterpret_cast<uint8_t*>(pixels.data()), 1024, 16, f.alpha, f.r, f.g,
                                            f.b));
        ASSERT_TRUE(ConvertToMaskedFormat(256, 256, reinterpret_cast<const uint8_t*>(pixels.data()), 1024,
                                          reinterpret_cast<uint8_t*>(back.data()), 16, f.alpha, f.r, f.g, f.b));
        EXPECT_EQ(back, words) << std::hex << f.r;
    }
}

TEST(TextureTable, ParallelListEqualsOneByOne)
{
    Tree t;
    WriteFile(t.Place(0) / "a.bmp", Bmp32(8, 4, 0xFF0000FF));
    WriteFile(t.Place(1) / "B.BMP", Bmp32(5, 7, 0x80FF00FF, true));
    // A file holding only "BM" and two zero bytes fails to load and returns -1, yet it still uses
    // slot 2.
    WriteFile(t.Place(2) / "damaged.bmp", {'B', 'M', 0, 0});
    WriteFile(t.Place(3) / "d.bmp", Bmp32(2, 2, 0xFF00FF00));
    std::vector<TextureRequest> list;
    for (const char* n : {"a.bmp", "b.bmp", "damaged.bmp", "missing.bmp", "d.dds", "a.bmp"})
        list.push_back({n, std::nullopt, int(list.size()), false});
    // One table loads the whole list in a single AddTextures call, the other one entry at a time.
    // Their slots must match field by field.
    TextureTable parallel, single;
    parallel.SetLookup(t.lookup);
    single.SetLookup(t.lookup);
    const std::vector<int> got = parallel.AddTextures(list);
    std::vector<int> want;
    for (const auto& r : list)
        want.push_back(single.AddTexture(r));
    EXPECT_EQ(got, (std::vector<int>{0, 1, -1, -1, 4, 5}));
    EXPECT_EQ(got, want);
    for (int i = 0; i < int(list.size()); ++i) {
        const TextureSlot* p = parallel.Slot(i);
        const TextureSlot* s = single.Slot(i);
        ASSERT_TRUE(p && s);
        EXPECT_EQ(p->Failed, s->Failed) << i;
        EXPECT_EQ(p->FileName, s->FileName) << i;
        EXPECT_EQ(p->Width, s->Width) << i;
        EXPECT_EQ(p->Height, s->Height) << i;
        EXPECT_EQ(p->HasAlpha, s->HasAlpha) << i;
        // Pixels are compared byte by byte over linearSize only where both tables hold a surface.
        if (p->SystemSurface && s->SystemSurface) {
            EXPECT_EQ(0, std::memcmp(p->SystemSurface->bits(), s->SystemSurface->bits(), p->SystemSurface->linearSize()))
                << i;
        }
    }
    // 5 is below 4·√2 ≈ 5.66, so it becomes 4. 7 is above it, so it becomes 8.
    EXPECT_EQ(parallel.Slot(1)->Width, 4);   // 5 rounds down
    EXPECT_EQ(parallel.Slot(1)->Height, 8);  // 7 rounds up
    // B.BMP has the FS70 block and alpha 0x80 everywhere, so it counts as having alpha.
    EXPECT_TRUE(parallel.Slot(1)->HasAlpha);
}
