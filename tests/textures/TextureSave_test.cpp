// Saving textures: the format and name each texture is written under, the FS70 values,
// the files read back as written, the DXT saves that keep every untouched block, and the
// failures that must leave the old file as it was.
#include "textures/TextureSave.h"

#include "FileTextureTable.h"
#include "fixtures/ImageFixtures.h"
#include "platform/AtomicFile.h"
#include "support/TempDir.h"
#include "textures/Bmpdxt.h"
#include "textures/Cbitmapestendido.h"
#include "textures/TextureTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <sys/mount.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> Slurp(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// A 16 x 8 picture of 4 x 4 blocks in colours every format stores exactly (each
// component 0 or 255); with alpha, the right half of the lower row of blocks has
// alpha 0, its colour kept.
std::unique_ptr<Surface> BlockPicture(bool alpha)
{
    auto s = Surface::Create(SurfaceFormat::Argb32, 16, 8);
    const uint32_t colours[8] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF,
                                 0xFF000000, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            uint32_t c = colours[(y / 4) * 4 + x / 4];
            if (alpha && y >= 4 && x >= 8)
                c &= 0x00FFFFFF;
            s->pixels32()[y * 16 + x] = c;
        }
    return s;
}

TextureSlot MakeSlot(TextureFormatKind kind, const std::string& file, bool alpha, uint32_t fs70 = 0)
{
    TextureSlot s;
    s.SystemSurface = BlockPicture(alpha);
    s.Width = 16;
    s.Height = 8;
    s.Kind = kind;
    s.HasAlpha = alpha;
    s.FileName = s.ThumbName = file;
    s.FS70Value = fs70;
    s.HasFS70 = kind == kKind32Bit;
    s.Modified = true;
    return s;
}

// The kind the save table writes (first matching row wins).
TextureFormatKind ExpectedKind(TextureFormatKind kind, int format, bool fsx)
{
    const bool dxt = kind == kKindDxt1 || kind == kKindDxt3 || kind == kKindDxt5;
    if (format == 1)
        return kKindDxt1;
    if (format == 2)
        return kKindDxt3;
    if (format == 3)
        return fsx ? kKindDxt5 : dxt ? kind : kKindDxt3;
    if (kind == kKind16Bit555)
        return kKind16Bit565;
    return kind;
}

// The bits of each component a kind keeps (blue, green, red, alpha masks).
std::array<uint8_t, 4> KeptBits(TextureFormatKind kind)
{
    switch (kind) {
    case kKind16Bit565: return {0xF8, 0xFC, 0xF8, 0};
    case kKind16Bit4444: return {0xF0, 0xF0, 0xF0, 0xF0};
    case kKind8Bit: return {0xFF, 0xFF, 0xFF, 0};
    default: return {0xFF, 0xFF, 0xFF, 0xFF};
    }
}

}  // namespace

TEST(TextureSave, ForceBmpExtension)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/a/wing.dds", "/a/wing.bmp"},       {"/a/WING.DDS", "/a/WING.bmp"},     {"/a/wing.BMP", "/a/wing.BMP"}, {"/a/T0.Bmp", "/a/T0.Bmp"},
        {"/a/wing.bmp.pcx", "/a/wing.bmp.pcx"}, {"/a/x.bmpx/wing.pcx", "/a/x.bmpx/wing.pcx"},
        {"/a.b/wing", "/a.b/wing.bmp"},        {"wing.jpeg", "wing.bmp"},           {"t.r8", "t.bmp"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(ForceBmpExtension(in), out) << in;
}

// Every kind, every saving format, both layouts: the file lands under the name the
// rules give, reads back as the kind the table gives, with the FS70 value its kind
// calls for, and with the pixels as the written format keeps them.
TEST(TextureSave, SaveAndReloadEveryKindFormatAndLayout)
{
    const TextureFormatKind kinds[] = {kKind8Bit, kKind8BitAlpha, kKind16Bit565, kKind16Bit4444, kKind32Bit,
                                       kKindDxt1, kKindDxt3,      kKind16Bit555, kKindDxt5};
    for (bool fsx : {false, true})
        for (int format = 0; format <= 3; ++format)
            for (TextureFormatKind kind : kinds) {
                SCOPED_TRACE(testing::Message() << "kind " << kind << " format " << format << " fsx " << fsx);
                TempDir dir;
                const bool dxt = kind == kKindDxt1 || kind == kKindDxt3 || kind == kKindDxt5;
                const bool alpha = kind == kKind8BitAlpha || kind == kKind16Bit4444 || kind == kKind32Bit ||
                                   kind == kKindDxt3 || kind == kKindDxt5;
                const std::string name = (dir / (dxt ? "Tex.dds" : "Tex.bmp")).string();
                TextureSlot slot = MakeSlot(kind, name, alpha, kind == kKindDxt1 ? 256 : kind == kKindDxt3 ? 1024 : 0);
                TextureSaveSettings settings;
                settings.savingFormat = format;
                settings.fsxLayout = fsx;
                const Result r = SaveTexture(slot, slot.FileName, kind, kind == kKind8BitAlpha, 0, settings);
                ASSERT_TRUE(r) << r.error;
                EXPECT_FALSE(slot.Modified);

                const TextureFormatKind want = ExpectedKind(kind, format, fsx);
                const bool wantDds = fsx && dxt && (want == kKindDxt1 || want == kKindDxt3 || want == kKindDxt5);
                const fs::path written = dir / (wantDds ? "Tex.dds" : "Tex.bmp");
                ASSERT_TRUE(fs::exists(written)) << written;
                CBitmapEstendido back;
                const Result read = back.Carrega(written, 0);
                ASSERT_TRUE(read) << read.error;
                EXPECT_EQ(back.Kind, want == kKind8BitAlpha && !alpha ? kKind8Bit : want);

                // FS70: 32-bit 1024 with alpha else 0; DXT1 by format 1 512/256; DXT3 by
                // format 2 (or the older layout's DXT5 stand-in) 1024/0; DXT5 0; a
                // texture's own DXT kind its own value. DDS files carry none.
                if (!wantDds) {
                    uint32_t fs70 = 0;
                    if (want == kKind32Bit)
                        fs70 = alpha ? 1024 : 0;
                    else if (want == kKindDxt1)
                        fs70 = format == 1 ? (alpha ? 512 : 256) : 256;
                    else if (want == kKindDxt3)
                        fs70 = format == 0 || (format == 3 && dxt) ? 1024 : (alpha ? 1024 : 0);
                    EXPECT_EQ(back.FS70Value, fs70);
                }

                const auto kept = KeptBits(want);
                const uint32_t* a = slot.SystemSurface->pixels32();
                const uint32_t* b = back.Bitmap->pixels32();
                ASSERT_EQ(back.Bitmap->width(), 16);
                for (int i = 0; i < 16 * 8; ++i) {
                    uint32_t expect = a[i];
                    const bool carriesAlpha = want != kKind8Bit && want != kKind16Bit565 && alpha;
                    if (!carriesAlpha)
                        expect |= 0xFF000000u;
                    if (want == kKindDxt1 && (expect >> 24) < 128)
                        expect = 0;  // DXT1's transparent entry is transparent black
                    for (int c = 0; c < 4; ++c) {
                        const uint8_t m = c == 3 && !carriesAlpha ? 0xFF : kept[size_t(c)];
                        ASSERT_EQ((expect >> (8 * c)) & m, (b[i] >> (8 * c)) & m) << "pixel " << i << " byte " << c;
                    }
                }
            }
}

// A pixel with alpha 0 keeps its colour in every format that stores colour beside alpha.
TEST(TextureSave, ColourKeptUnderAlphaZero)
{
    for (TextureFormatKind kind : {kKind32Bit, kKind16Bit4444, kKindDxt3, kKindDxt5, kKind8BitAlpha}) {
        SCOPED_TRACE(kind);
        TempDir dir;
        TextureSlot slot = MakeSlot(kind, (dir / "t.bmp").string(), true);
        ASSERT_TRUE(SaveTexture(slot, slot.FileName, kind, true, 0, TextureSaveSettings{}));
        CBitmapEstendido back;
        ASSERT_TRUE(back.Carrega(dir / "t.bmp", 0));
        const uint32_t px = back.Bitmap->pixels32()[7 * 16 + 15];  // (15, 7): magenta, alpha 0
        EXPECT_EQ(px >> 24, 0u);
        EXPECT_EQ(px & 0x00F0F0F0u, 0x00F000F0u);
    }
}

// Each texture is written under its own name in a format that name's reader reads back:
// PCX as PCX, JPEG as JPEG, DDS as DDS (uncompressed for a kind that is not DXT), a name
// the loader reads as JPEG first as JPEG. Only the older layout sends a DDS name to its
// ".bmp" sibling, and leaves the DDS file as it was.
TEST(TextureSave, NamesReadBackAsWritten)
{
    struct Case {
        const char* name;
        TextureFormatKind kind;
        bool fsx;
        const char* written;
        TextureFormatKind readBack;
    } cases[] = {
        {"wing.pcx", kKind8Bit, true, "wing.pcx", kKind8Bit},
        {"wing.jpg", kKind32Bit, true, "wing.jpg", kKind32Bit},
        {"WING.JPEG", kKind32Bit, false, "WING.JPEG", kKind32Bit},
        {"wing.dds", kKindDxt5, true, "wing.dds", kKindDxt5},
        {"wing.dds", kKindDxt5, false, "wing.bmp", kKindDxt5},
        {"wing.dds", kKind32Bit, true, "wing.dds", kKind32Bit},
        {"tex.r8", kKind8Bit, true, "tex.r8", kKind8Bit},
        {"tex.bmp", kKindDxt1, true, "tex.bmp", kKindDxt1},
        {"wing.jpg.bmp", kKind32Bit, true, "wing.jpg.bmp", kKind32Bit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::vector<uint8_t> original = {'o', 'l', 'd'};
        ASSERT_TRUE(fixtures::WriteFile(dir / c.name, original));
        TextureSlot slot = MakeSlot(c.kind, (dir / c.name).string(), false);
        TextureSaveSettings settings;
        settings.fsxLayout = c.fsx;
        ASSERT_TRUE(SaveTexture(slot, slot.FileName, c.kind, false, 0, settings));
        CBitmapEstendido back;
        const Result r = back.Carrega(dir / c.written, 0);
        EXPECT_TRUE(r) << r.error;
        EXPECT_EQ(back.Kind, c.readBack);
        if (std::string(c.name) != c.written) {
            EXPECT_EQ(Slurp(dir / c.name), original);
        }
    }
}

// ---- the walk over the table ----

namespace {

// A table of file textures (32-bit BMP files of 8 x 8) and the environment picture.
struct SavedTable : FileTextureTable {
    explicit SavedTable(int files) : FileTextureTable(files, 0xFF102030u, "t%d.bmp") {}
};

}  // namespace

TEST(TextureSave, SaveAllWalksModifiedFileTexturesWithProgress)
{
    SavedTable t(3);
    ASSERT_EQ(t.table.TextureCount(), 4);
    t.table.Slot(0)->Modified = true;
    t.table.Slot(2)->Modified = true;
    t.table.Slot(1)->Failed = true;
    t.table.Slot(3)->Modified = true;  // the environment picture is never written
    const auto before = Slurp(t.dir / "t1.bmp");
    std::vector<int> progress;
    TextureSaveHooks hooks;
    hooks.progress = [&](int p) { progress.push_back(p); };
    const SaveAllOutcome o = SaveAllTextures(t.table, {}, false, TextureSaveSettings{}, hooks);
    EXPECT_EQ(progress, (std::vector<int>{0, 25, 50}));
    EXPECT_EQ(o.written, 2);
    EXPECT_EQ(o.writtenSlots, (std::vector<int>{0, 2}));
    EXPECT_FALSE(t.table.Slot(0)->Modified);
    EXPECT_FALSE(t.table.Slot(2)->Modified);
    EXPECT_EQ(Slurp(t.dir / "t1.bmp"), before);
    EXPECT_FALSE(fs::exists(t.dir / "imgEnv.bmp"));

    // Not modified: written only when the caller names it (the editor's open textures).
    const auto t0 = fs::last_write_time(t.dir / "t0.bmp");
    const SaveAllOutcome named =
        SaveAllTextures(t.table, [](int n) { return n == 2; }, false, TextureSaveSettings{}, TextureSaveHooks{});
    EXPECT_EQ(named.written, 1);
    EXPECT_EQ(named.writtenSlots, (std::vector<int>{2}));
    EXPECT_EQ(fs::last_write_time(t.dir / "t0.bmp"), t0);
}

// The alpha questions: kind 1 reserves automatically without a question; kinds 0 and 2
// ask, Yes opens the dialog whose choice is written; graded alpha written as DXT1 asks
// and suggests DXT5; a quiet save asks nothing and leaves such a texture modified.
TEST(TextureSave, AlphaQuestionsAndTheFormatChoice)
{
    struct Case {
        TextureFormatKind kind;
        int savingFormat;
        bool graded;
        std::optional<SaveQuestion> question;
    } cases[] = {
        {kKind8BitAlpha, 0, false, std::nullopt},
        {kKind8Bit, 0, false, SaveQuestion::AlphaNotSupported},
        {kKind16Bit565, 0, false, SaveQuestion::AlphaNotSupported},
        {kKind8Bit, 3, false, std::nullopt},  // written as DXT, which keeps alpha
        {kKindDxt1, 0, false, std::nullopt},  // on and off only: DXT1 keeps it
        {kKindDxt1, 0, true, SaveQuestion::Dxt1OneBitAlpha},
        {kKind32Bit, 1, true, SaveQuestion::Dxt1OneBitAlpha},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " format " << c.savingFormat);
        TextureSaveSettings settings;
        settings.savingFormat = c.savingFormat;
        settings.fsxLayout = true;
        TextureSlot slot = MakeSlot(c.kind, "/nowhere/t.bmp", true);
        if (c.graded)
            slot.SystemSurface->pixels32()[0] = 0x80FF0000u;
        std::vector<SaveQuestion> asked;
        TextureFormatKind suggested = kKind32Bit;
        TextureSaveHooks hooks;
        hooks.ask = [&](SaveQuestion q, int) {
            asked.push_back(q);
            return true;
        };
        hooks.chooseFormat = [&](int, TextureFormatKind s) {
            suggested = s;
            return std::optional<FormatChoice>(FormatChoice{kKindDxt5, false, 0});
        };
        const SavePreparation p = PrepareTextureSave(slot, 0, false, settings, hooks);
        EXPECT_EQ(p.automatic, c.kind == kKind8BitAlpha);
        if (!c.question) {
            EXPECT_TRUE(asked.empty());
            EXPECT_EQ(p.kind, c.kind);
            continue;
        }
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0], *c.question);
        EXPECT_EQ(p.kind, kKindDxt5);
        EXPECT_EQ(slot.Kind, kKindDxt5);
        EXPECT_TRUE(p.kindAsGiven);
        if (*c.question == SaveQuestion::Dxt1OneBitAlpha) {
            EXPECT_EQ(suggested, kKindDxt5);
        }
        // The chosen format is what is written, whatever the saving format says.
        EXPECT_EQ(PlanTextureSave(slot, slot.FileName, p.kind, settings, p.kindAsGiven).kind, kKindDxt5);

        TextureSlot quiet = MakeSlot(c.kind, "/nowhere/t.bmp", true);
        if (c.graded)
            quiet.SystemSurface->pixels32()[0] = 0x80FF0000u;
        asked.clear();
        EXPECT_FALSE(PrepareTextureSave(quiet, 0, true, settings, hooks).write);
        EXPECT_TRUE(asked.empty());
        EXPECT_EQ(quiet.Kind, c.kind);
    }
}

TEST(TextureSave, DialogButtonsGiveKinds)
{
    EXPECT_EQ(ChoiceOf(PixelFormatButton::Bpp8, true, true, 9).kind, kKind8BitAlpha);
    EXPECT_TRUE(ChoiceOf(PixelFormatButton::Bpp8, true, true, 9).automatic);
    EXPECT_EQ(ChoiceOf(PixelFormatButton::Bpp8, true, false, 9).reserved, 9);
    EXPECT_EQ(ChoiceOf(PixelFormatButton::Bpp8, false, false, 9).kind, kKind8Bit);
    EXPECT_EQ(ChoiceOf(PixelFormatButton::Bpp8, false, false, 9).reserved, 0);
    EXPECT_EQ(ChoiceOf(PixelFormatButton::Bpp16, true, false, 0).kind, kKind16Bit4444);
    EXPECT_EQ(ChoiceOf(PixelFormatButton::Bpp16, false, false, 0).kind, kKind16Bit565);
    EXPECT_EQ(ChoiceOf(PixelFormatButton::Bpp32, true, false, 0).kind, kKind32Bit);
    EXPECT_EQ(ChoiceOf(PixelFormatButton::Dxt5, false, false, 0).kind, kKindDxt5);
    for (TextureFormatKind k : {kKind8Bit, kKind8BitAlpha, kKind16Bit565, kKind16Bit4444, kKind32Bit, kKindDxt1,
                                kKindDxt3, kKindDxt5})
        EXPECT_EQ(ChoiceOf(ButtonOfKind(k), k == kKind8BitAlpha || k == kKind16Bit4444, true, 0).kind, k);
}

// ---- failures ----

namespace {

// A table of one 64 x 64 32-bit texture, "Wing.BMP" in `folder`, painted and modified.
void LoadPaintedWing(TextureTable& table, const fs::path& folder)
{
    TextureLookup lookup;
    lookup.modelFolder = folder;
    fixtures::BmpSpec s;
    s.width = s.height = 64;
    s.bpp = 32;
    s.rows = fixtures::RowsFromPicture(std::vector<uint32_t>(64 * 64, 0xFF406080u), 64, 64, 32);
    ASSERT_TRUE(fixtures::WriteFile(folder / "Wing.BMP", fixtures::BuildBmp(s)));
    table.SetLookup(lookup);
    TextureRequest rq;
    rq.name = "wing.bmp";
    ASSERT_EQ(table.AddTexture(rq), 0);
    table.Slot(0)->SystemSurface->pixels32()[0] = 0xFF0000FFu;
    table.Slot(0)->Modified = true;
}

// Saves slot 0 of a one-texture table whose file lies in `folder`; the old file must
// stay byte for byte and the slot modified, with the message shown once.
void ExpectFailedSaveKeepsFile(const fs::path& folder, const std::function<void()>& breakIt,
                               const std::function<void()>& mendIt = {}, const std::string& reason = {})
{
    TextureTable table;
    LoadPaintedWing(table, folder);
    const auto before = Slurp(folder / "Wing.BMP");

    breakIt();
    std::vector<std::string> shown;
    TextureSaveHooks hooks;
    hooks.showError = [&](const std::string& t) { shown.push_back(t); };
    const SaveAllOutcome o = SaveAllTextures(table, {}, false, TextureSaveSettings{}, hooks);
    EXPECT_EQ(Slurp(folder / "Wing.BMP"), before);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(folder))
        left.push_back(e.path().filename().string());
    if (mendIt)
        mendIt();
    EXPECT_EQ(o.failed, 1);
    EXPECT_TRUE(table.Slot(0)->Modified);
    ASSERT_EQ(shown.size(), 1u);
    // The message, the advice on the read-only attribute where that is the reason, then
    // the reason on a line of its own.
    const std::string message = "Could not save texture file " + (folder / "Wing.BMP").string() + "." +
                                (reason == kReadOnlyFileReason ? "\nPlease, check if this file is using the read only "
                                                                 "attribute."
                                                               : "") +
                                "\n";
    EXPECT_EQ(shown[0].rfind(message, 0), 0u) << shown[0];
    EXPECT_GT(shown[0].size(), message.size()) << "the reason is given";
    if (!reason.empty()) {
        EXPECT_NE(shown[0].find(reason, message.size()), std::string::npos) << shown[0];
    }
    // No temporary file is left behind.
    for (const std::string& n : left)
        EXPECT_TRUE(n == "Wing.BMP" || n == "filler") << n;
}

bool MountTmpfs(const fs::path& at, const char* options)
{
    fs::create_directories(at);
    return ::mount("tmpfs", at.c_str(), "tmpfs", 0, options) == 0;
}

}  // namespace

TEST(TextureSaveFailure, InjectedWriterFailure)
{
    TempDir dir;
    ExpectFailedSaveKeepsFile(
        dir.path(), [] { SimulateWriteFailureForTests(true); }, [] { SimulateWriteFailureForTests(false); },
        "no space left on device");
}

// The texture's folder gone since the open (renamed by the painter): the message says
// so, without the advice on the read-only attribute.
TEST(TextureSaveFailure, MissingFolder)
{
    TempDir dir;
    const fs::path folder = dir / "texture";
    fs::create_directories(folder);
    TextureTable table;
    LoadPaintedWing(table, folder);
    fs::rename(folder, dir / "texture.old");
    std::vector<std::string> shown;
    TextureSaveHooks hooks;
    hooks.showError = [&](const std::string& t) { shown.push_back(t); };
    EXPECT_EQ(SaveAllTextures(table, {}, false, TextureSaveSettings{}, hooks).failed, 1);
    ASSERT_EQ(shown.size(), 1u);
    const std::string first = "Could not save texture file " + (folder / "Wing.BMP").string() + ".\n";
    EXPECT_EQ(shown[0].rfind(first, 0), 0u) << shown[0];
    EXPECT_NE(shown[0].find("\"" + folder.string() + "\" does not exist", first.size()), std::string::npos) << shown[0];
    EXPECT_EQ(shown[0].find("read only"), std::string::npos) << shown[0];
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(table.Slot(0)->Modified);
}

TEST(TextureSaveFailure, ReadOnlyFile)
{
    TempDir dir;
    const fs::path file = dir / "Wing.BMP";
    ExpectFailedSaveKeepsFile(
        dir.path(), [&] { fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read); },
        [&] { fs::permissions(file, fs::perms::owner_all); }, "the file is read-only");
}

TEST(TextureSaveFailure, ReadOnlyFolder)
{
    TempDir dir;
    const fs::path folder = dir / "ro";
    fs::create_directories(folder);
    if (::geteuid() != 0) {
        ExpectFailedSaveKeepsFile(
            folder, [&] { fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec); },
            [&] { fs::permissions(folder, fs::perms::owner_all); });
        return;
    }
    // The superuser writes into any folder whatever its permissions: a read-only mount
    // stands in for the read-only folder.
    if (!MountTmpfs(folder, "size=1m"))
        GTEST_SKIP() << "mounting a file system is not allowed here";
    ExpectFailedSaveKeepsFile(
        folder, [&] { ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr); },
        [&] { ::umount(folder.c_str()); });
}

TEST(TextureSaveFailure, FullFileSystem)
{
    TempDir dir;
    const fs::path folder = dir / "small";
    if (!MountTmpfs(folder, "size=64k"))
        GTEST_SKIP() << "mounting a file system is not allowed here";
    ExpectFailedSaveKeepsFile(
        folder,
        [&] {
            // Fill what the 16 KiB texture leaves free.
            std::ofstream f(folder / "filler", std::ios::binary);
            const std::vector<char> block(4096, 'x');
            for (int i = 0; i < 64 && f; ++i)
                f.write(block.data(), std::streamsize(block.size()));
        },
        [&] { ::umount(folder.c_str()); });
}

// ---- DXT saves that keep what was not painted ----

namespace {

// A DXT container as real tools write it: resolution fields set, FS70 block of size 20
// with 256 (DXT1) or 1024 (DXT3, DXT5).
std::vector<uint8_t> RealDxtContainer(SurfaceFormat f, const std::vector<uint32_t>& picture, int w, int h)
{
    auto src = Surface::Create(SurfaceFormat::Argb32, w, h);
    std::memcpy(src->bits(), picture.data(), src->linearSize());
    auto blocks = Surface::Create(f, w, h);
    BltOptions o;
    o.mirrorUpDown = true;
    EXPECT_TRUE(blocks->Blt(*src, o));
    std::vector<uint8_t> file = DxtBmpHeader(f, w, h, 0, blocks->linearSize());
    file[63] = f == SurfaceFormat::Dxt1 ? 0x01 : 0x04;  // FS70 256 or 1024, as real files carry
    file.insert(file.end(), blocks->bits(), blocks->bits() + blocks->linearSize());
    for (size_t i : {38u, 42u}) {  // 2835 pixels a metre
        file[i] = 0x13;
        file[i + 1] = 0x0B;
    }
    return file;
}

struct DxtFixture {
    TempDir dir;
    TextureTable table;
    std::string name;
    DxtFixture(SurfaceFormat f, bool dds, int w = 64, int h = 32)
    {
        std::vector<uint32_t> pic = fixtures::PhotoLikePicture(w, h, 5);
        for (size_t i = 0; i < pic.size(); ++i)
            pic[i] = (pic[i] & 0x00FFFFFFu) | (uint32_t((i * 37) % 256) << 24);
        std::vector<uint8_t> bytes;
        if (dds) {
            auto src = Surface::Create(SurfaceFormat::Argb32, w, h);
            std::memcpy(src->bits(), pic.data(), src->linearSize());
            auto blocks = Surface::Create(f, w, h);
            EXPECT_TRUE(blocks->Blt(*src));
            fixtures::DdsSpec s;
            s.width = w;
            s.height = h;
            s.fourCC = f == SurfaceFormat::Dxt1 ? "DXT1" : f == SurfaceFormat::Dxt3 ? "DXT3" : "DXT5";
            s.data.assign(blocks->bits(), blocks->bits() + blocks->linearSize());
            bytes = fixtures::BuildDdsFile(s);
            name = "Body.dds";
        } else {
            bytes = RealDxtContainer(f, pic, w, h);
            name = "Body.bmp";
        }
        fixtures::WriteFile(dir / name, bytes);
        TextureLookup lookup;
        lookup.modelFolder = dir.path();
        table.SetLookup(lookup);
        TextureRequest rq;
        rq.name = name;
        EXPECT_EQ(table.AddTexture(rq), 0);
    }
    TextureSlot& slot() { return *table.Slot(0); }
    fs::path file() const { return dir / name; }
    Result Save(const TextureSaveSettings& s = FsxSettings())
    {
        slot().Modified = true;
        return SaveTexture(slot(), slot().FileName, slot().Kind, false, 0, s);
    }
    static TextureSaveSettings FsxSettings()
    {
        TextureSaveSettings s;
        s.fsxLayout = true;
        return s;
    }
    void Paint(int x0, int y0, int w, int h, uint32_t colour)
    {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                slot().SystemSurface->pixels32()[y * slot().Width + x] = colour;
    }
};

// The file's block indices that differ between two files of the same layout.
std::set<size_t> DifferingBlocks(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t header,
                                 size_t blockBytes)
{
    std::set<size_t> out;
    EXPECT_EQ(a.size(), b.size());
    for (size_t i = header; i + blockBytes <= std::min(a.size(), b.size()); i += blockBytes)
        if (std::memcmp(a.data() + i, b.data() + i, blockBytes) != 0)
            out.insert((i - header) / blockBytes);
    return out;
}

}  // namespace

TEST(TextureSaveDxt, UnchangedSaveIsByteIdenticalAndPaintTouchesOnlyItsBlocks)
{
    for (SurfaceFormat f : {SurfaceFormat::Dxt1, SurfaceFormat::Dxt3, SurfaceFormat::Dxt5})
        for (bool dds : {false, true}) {
            SCOPED_TRACE(testing::Message() << "format " << int(f) << " dds " << dds);
            DxtFixture t(f, dds);
            ASSERT_TRUE(t.slot().DxtState);
            const std::vector<uint8_t> original = Slurp(t.file());
            ASSERT_TRUE(t.Save());
            EXPECT_EQ(LastSaveEncodedBlocks(), 0);
            EXPECT_EQ(Slurp(t.file()), original);

            // A 10 x 10 rectangle at (13, 7): blocks 3 to 5 across, 1 to 4 down.
            t.Paint(13, 7, 10, 10, 0xFF20C040u);
            ASSERT_TRUE(t.Save());
            EXPECT_EQ(LastSaveEncodedBlocks(), 12);
            const std::vector<uint8_t> painted = Slurp(t.file());
            std::set<size_t> touched;
            const int bw = 16, bh = 8;
            for (int by = 1; by <= 4; ++by)
                for (int bx = 3; bx <= 5; ++bx)
                    touched.insert(size_t((dds ? by : bh - 1 - by) * bw + bx));
            const size_t header = dds ? 128 : 74;
            const std::set<size_t> differ = DifferingBlocks(original, painted, header, DxtBlockBytes(f));
            EXPECT_TRUE(std::includes(touched.begin(), touched.end(), differ.begin(), differ.end()));
            EXPECT_FALSE(differ.empty());
            EXPECT_EQ(std::vector<uint8_t>(painted.begin(), painted.begin() + std::ptrdiff_t(header)),
                      std::vector<uint8_t>(original.begin(), original.begin() + std::ptrdiff_t(header)));

            // The painted pixels read back as painted (as near as the format keeps them).
            CBitmapEstendido back;
            ASSERT_TRUE(back.Carrega(t.file(), 0));
            const uint32_t px = back.Bitmap->pixels32()[10 * 64 + 16];
            EXPECT_NEAR(int((px >> 8) & 0xFF), 0xC0, 8);
            EXPECT_NEAR(int((px >> 16) & 0xFF), 0x20, 8);
        }
}

// Ten saves in a row, the texture read back from its file before each as when the
// aircraft is opened again: the first paints a rectangle, the others save it unchanged.
// The file after the tenth save is the file after the first, byte for byte, and it
// differs from the original only in the blocks the rectangle touches. Painting the same
// rectangle again before every save re-encodes those blocks only.
TEST(TextureSaveDxt, TenSavesDriftNoFurtherThanOne)
{
    for (SurfaceFormat f : {SurfaceFormat::Dxt1, SurfaceFormat::Dxt3, SurfaceFormat::Dxt5})
        for (bool repaint : {false, true}) {
            SCOPED_TRACE(testing::Message() << "format " << int(f) << " repaint " << repaint);
            TempDir keep;
            std::vector<uint8_t> original;
            {
                DxtFixture t(f, false);
                original = Slurp(t.file());
            }
            std::vector<uint8_t> bytes = original, first;
            for (int round = 0; round < 10; ++round) {
                fixtures::WriteFile(keep / "body.bmp", bytes);
                TextureTable table;
                TextureLookup lookup;
                lookup.modelFolder = keep.path();
                table.SetLookup(lookup);
                TextureRequest rq;
                rq.name = "body.bmp";
                ASSERT_EQ(table.AddTexture(rq), 0);
                TextureSlot& s = *table.Slot(0);
                if (round == 0 || repaint)
                    for (int y = 7; y < 17; ++y)
                        for (int x = 13; x < 23; ++x)
                            s.SystemSurface->pixels32()[y * 64 + x] = 0xFF20C040u;
                s.Modified = true;
                ASSERT_TRUE(SaveTexture(s, s.FileName, s.Kind, false, 0, DxtFixture::FsxSettings()));
                EXPECT_LE(LastSaveEncodedBlocks(), 12);
                ASSERT_TRUE(SaveTexture(s, s.FileName, s.Kind, false, 0, DxtFixture::FsxSettings()));
                EXPECT_EQ(LastSaveEncodedBlocks(), 0);
                bytes = Slurp(keep / "body.bmp");
                if (round == 0)
                    first = bytes;
            }
            if (!repaint) {
                EXPECT_EQ(bytes, first);
            }
            std::set<size_t> touched;
            for (int by = 1; by <= 4; ++by)
                for (int bx = 3; bx <= 5; ++bx)
                    touched.insert(size_t((7 - by) * 16 + bx));
            const std::set<size_t> differ = DifferingBlocks(original, bytes, 74, DxtBlockBytes(f));
            EXPECT_TRUE(std::includes(touched.begin(), touched.end(), differ.begin(), differ.end()));
        }
}

// Pictures smaller than a block, or a block thin: saved unchanged byte for byte;
// painting the first block encodes that block only.
TEST(TextureSaveDxt, PicturesSmallerThanABlock)
{
    for (const auto& [w, h] : {std::pair{1, 1}, std::pair{2, 2}, std::pair{8, 2}, std::pair{2, 8}})
        for (bool dds : {false, true}) {
            SCOPED_TRACE(testing::Message() << w << " x " << h << " dds " << dds);
            DxtFixture t(SurfaceFormat::Dxt5, dds, w, h);
            ASSERT_TRUE(t.slot().DxtState);
            const std::vector<uint8_t> original = Slurp(t.file());
            ASSERT_TRUE(t.Save());
            EXPECT_EQ(Slurp(t.file()), original);
            t.Paint(0, 0, std::min(4, w), std::min(4, h), 0xFF0000FFu);
            ASSERT_TRUE(t.Save());
            EXPECT_EQ(LastSaveEncodedBlocks(), 1);
            CBitmapEstendido back;
            ASSERT_TRUE(back.Carrega(t.file(), 0));
            EXPECT_EQ(back.Bitmap->pixels32()[size_t(std::min(4, h) - 1) * size_t(w)], 0xFF0000FFu);
        }
}

// The older layout writes a DDS texture as a container: the blocks are turned over in
// the compressed data, not encoded again, so the pixels stay exactly as they were.
TEST(TextureSaveDxt, DdsToContainerKeepsThePixels)
{
    DxtFixture t(SurfaceFormat::Dxt5, true);
    const std::vector<uint32_t> before(t.slot().SystemSurface->pixels32(),
                                       t.slot().SystemSurface->pixels32() + 64 * 32);
    ASSERT_TRUE(t.Save(TextureSaveSettings{}));
    EXPECT_EQ(LastSaveEncodedBlocks(), 0);
    CBitmapEstendido back;
    ASSERT_TRUE(back.Carrega(t.dir / "Body.bmp", 0));
    EXPECT_EQ(std::vector<uint32_t>(back.Bitmap->pixels32(), back.Bitmap->pixels32() + 64 * 32), before);
}

// Save As writes elsewhere: the slot stays modified and keeps its own file's blocks.
TEST(TextureSaveDxt, SaveElsewhereKeepsModifiedAndState)
{
    DxtFixture t(SurfaceFormat::Dxt3, false);
    const auto state = t.slot().DxtState;
    t.Paint(0, 0, 4, 4, 0xFF000000u);
    t.slot().Modified = true;
    ASSERT_TRUE(SaveTexture(t.slot(), (t.dir / "copy.bmp").string(), kKindDxt3, false, 0, DxtFixture::FsxSettings()));
    EXPECT_TRUE(t.slot().Modified);
    EXPECT_EQ(t.slot().DxtState, state);
    EXPECT_EQ(LastSaveEncodedBlocks(), 1);
}
