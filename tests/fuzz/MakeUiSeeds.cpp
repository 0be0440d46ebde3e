// Writes the seed corpora of the user-interface fuzz targets, each under OUT/<target's
// stem>/: small pictures of the kinds paint programs write (through the fixtures'
// builders), laid out as each target reads its input, and small aircraft archives for
// ModelOpen. With --demo, the seeds of a demo simulator folder (make_demo's) instead: its
// pictures and its aircraft.
//
//   make_ui_seeds OUT              the committed corpora: make_ui_seeds tests/fuzz/corpus
//   make_ui_seeds --demo DEMO OUT  what scripts/fuzz adds from the demo folder
#include "fixtures/AircraftTree.h"
#include "fixtures/BglAsm.h"
#include "fixtures/ImageFixtures.h"
#include "fixtures/MdlxWriter.h"

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

fs::path Out;
std::map<std::string, std::set<Bytes>> Written;  // per target, so a seed is written once

void Seed(const std::string& stem, const std::string& name, const Bytes& bytes)
{
    if (!Written[stem].insert(bytes).second)
        return;
    fs::create_directories(Out / stem);
    fs::path file = Out / stem / name;
    for (int n = 2; fs::exists(file); ++n)
        file = Out / stem / (name + "-" + std::to_string(n));
    fixtures::WriteFile(file, bytes);
}

Bytes Prefixed(std::initializer_list<uint8_t> prefix, const Bytes& b)
{
    Bytes out(prefix);
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

Bytes Read(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

Bytes FromString(const std::string& s) { return Bytes(s.begin(), s.end()); }

void Put32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

// ---- pictures ----

struct Picture {
    std::string name;  // its kind by extension
    Bytes bytes;
};

Bytes Bmp(int w, int h, uint16_t bpp, uint32_t header = 40, bool topDown = false)
{
    fixtures::BmpSpec b;
    b.headerSize = header;
    b.width = w, b.height = h, b.bpp = bpp, b.topDown = topDown;
    b.rows = fixtures::RowsFromPicture(fixtures::PhotoLikePicture(w, h), w, h, bpp);
    return fixtures::BuildBmp(b);
}

std::vector<Picture> Pictures()
{
    std::vector<Picture> p;
    p.push_back({"rgb24-7x5.bmp", Bmp(7, 5, 24)});
    p.push_back({"argb32-6x4.bmp", Bmp(6, 4, 32)});
    p.push_back({"rgb24-topdown-5x3.bmp", Bmp(5, 3, 24, 40, true)});
    p.push_back({"v5-rgb24-4x4.bmp", Bmp(4, 4, 24, 124)});
    {
        fixtures::BmpSpec b;
        b.width = 5, b.height = 3, b.bpp = 8;
        for (uint32_t i = 0; i < 256; ++i)
            b.palette.push_back(i * 0x010101u);
        b.colorsUsed = 256;
        for (int y = 0; y < 3; ++y)
            for (size_t x = 0; x < fixtures::BmpRowBytes(5, 8); ++x)
                b.rows.push_back(uint8_t(x * 40 + size_t(y) * 17));
        p.push_back({"grey8-5x3.bmp", fixtures::BuildBmp(b)});
    }
    {
        fixtures::BmpSpec b;
        b.width = 4, b.height = 2, b.bpp = 16, b.compression = 3;
        b.masks = {0xF800, 0x07E0, 0x001F};
        for (int i = 0; i < 16; ++i)
            b.rows.push_back(uint8_t(i * 37));
        p.push_back({"r5g6b5-4x2.bmp", fixtures::BuildBmp(b)});
    }
    {
        fixtures::DdsSpec d;
        d.width = d.height = 8;
        d.data = fixtures::RandomDxtBlocks(8, 4);
        p.push_back({"dxt1-8x8.dds", fixtures::BuildDdsFile(d)});
        d.fourCC = "DXT5";
        d.data = fixtures::RandomDxtBlocks(16, 4);
        p.push_back({"dxt5-8x8.dds", fixtures::BuildDdsFile(d)});
    }
    p.push_back({"argb-4x4.dds", fixtures::BuildDds32(4, 4, fixtures::PhotoLikePicture(4, 4), 0xFF0000, 0xFF00, 0xFF,
                                                       0xFF000000u)});
    {
        fixtures::PcxSpec c;
        c.xmax = 3, c.ymax = 1, c.bytesPerLine = 4;
        c.lines = {{1, 2, 3, 4}, {200, 201, 5, 6}};
        for (size_t i = 0; i < 768; ++i)
            c.palette[i] = uint8_t(i);
        p.push_back({"pal8-4x2.pcx", fixtures::BuildPcx(c)});
    }
    return p;
}

std::string Ext(const std::string& name)
{
    std::string e = fs::path(name).extension().string();
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return e;
}

// The name index each target's first byte picks for a picture kind, -1 for none.
int PreviewName(const std::string& ext)
{
    return ext == ".bmp" ? 0 : ext == ".dds" ? 1 : ext == ".jpg" ? 2 : ext == ".jpeg" ? 3 : ext == ".pcx" ? 4 : ext == ".r8" ? 5 : -1;
}
int SlotName(const std::string& ext)
{
    return ext == ".bmp" ? 0 : ext == ".dds" ? 1 : ext == ".pcx" ? 2 : ext == ".jpg" ? 3 : ext == ".r8" ? 4 : -1;
}

void PictureSeeds(const Picture& p, bool all)
{
    const std::string ext = Ext(p.name);
    if (const int i = PreviewName(ext); i >= 0)
        Seed("PicturePreview", p.name, Prefixed({uint8_t(i)}, p.bytes));
    if (const int i = SlotName(ext); i >= 0) {
        Seed("TextureSlot", p.name, Prefixed({uint8_t(i), 0}, p.bytes));
        if (all) {
            // Found in the variation's folder under another case and its sibling name,
            // reflective with a night texture; and in the simulator's folder, older layout.
            Seed("TextureSlot", "sibling-" + p.name, Prefixed({uint8_t(i | 8 | 16 | 32), 5}, p.bytes));
            Seed("TextureSlot", "sim-" + p.name, Prefixed({uint8_t(i | 64 | 128), 2}, p.bytes));
        }
    }
    if (ext != ".bmp")
        return;
    Seed("OutsidePicture", p.name, Prefixed({0}, p.bytes));
    if (all)
        for (uint8_t mode : {1, 2, 3})
            Seed("OutsidePicture", "mode" + std::to_string(mode) + "-" + p.name, Prefixed({mode}, p.bytes));
    Seed("ClipboardPaste", "bmp-" + p.name, Prefixed({1}, p.bytes));
    if (all && p.bytes.size() > 14)
        Seed("ClipboardPaste", "dib-" + p.name, Prefixed({2}, Bytes(p.bytes.begin() + 14, p.bytes.end())));
}

// An image of a toolkit format as the paste target builds it: format, size, colour
// table for indexed formats, rows.
Bytes RawImage(QImage::Format f, int w, int h)
{
    Bytes b = {uint8_t(int(f) - 1), uint8_t(w - 1), uint8_t(h - 1)};
    const int colours = f == QImage::Format_Indexed8 ? 256 : (f == QImage::Format_Mono || f == QImage::Format_MonoLSB) ? 2 : 0;
    for (int i = 0; i < colours; ++i)
        Put32(b, 0xFF000000u | uint32_t(i) * 0x010203u);
    const QImage probe(w, h, f);
    const std::vector<uint32_t> noise = fixtures::NoisePicture(w * 4, h);
    for (size_t i = 0; i < size_t(probe.sizeInBytes()); ++i)
        b.push_back(uint8_t(noise[i % noise.size()] >> (8 * (i % 4))));
    return b;
}

void ClipboardSeeds()
{
    const struct {
        QImage::Format f;
        const char* name;
    } formats[] = {
        {QImage::Format_RGB32, "rgb32"},       {QImage::Format_ARGB32, "argb32"},
        {QImage::Format_ARGB32_Premultiplied, "argb32pm"}, {QImage::Format_RGB888, "rgb888"},
        {QImage::Format_Indexed8, "indexed8"}, {QImage::Format_Mono, "mono"},
        {QImage::Format_RGBA8888, "rgba8888"}, {QImage::Format_RGBX8888, "rgbx8888"},
        {QImage::Format_Grayscale8, "grey8"},  {QImage::Format_RGBA64, "rgba64"},
        {QImage::Format_RGB16, "rgb16"},       {QImage::Format_BGR888, "bgr888"},
    };
    for (const auto& k : formats)
        Seed("ClipboardPaste", std::string("raw-") + k.name, Prefixed({0}, RawImage(k.f, 7, 5)));
    // Into a selection: a picture smaller than it and one larger.
    Seed("ClipboardPaste", "selection-raw-argb32", Prefixed({8}, RawImage(QImage::Format_ARGB32, 7, 5)));
    Seed("ClipboardPaste", "selection-raw-rgb32-16x10", Prefixed({8}, RawImage(QImage::Format_RGB32, 16, 10)));
    // With our own alpha image: of the picture's size, and of another.
    for (int aw : {7, 3}) {
        Bytes alpha;
        Put32(alpha, uint32_t(aw));
        Put32(alpha, 5);
        for (int i = 0; i < aw * 5; ++i)
            alpha.push_back(uint8_t(i * 11));
        Bytes s = {4, uint8_t(alpha.size()), uint8_t(alpha.size() >> 8)};
        s.insert(s.end(), alpha.begin(), alpha.end());
        const Bytes img = RawImage(QImage::Format_RGB32, 7, 5);
        s.insert(s.end(), img.begin(), img.end());
        Seed("ClipboardPaste", "raw-rgb32-alpha" + std::to_string(aw), s);
        s[0] |= 8;
        Seed("ClipboardPaste", "selection-raw-rgb32-alpha" + std::to_string(aw), s);
    }
}

// ---- aircraft ----

struct File {
    int folder;  // 0 the variation's texture folder, 1 the model's, 2 the simulator's
    std::string name;
    Bytes bytes;
};

Bytes Archive(uint8_t flags, const File& model, const std::vector<File>& textures)
{
    Bytes b = {flags};
    auto add = [&b](int folder, const std::string& name, const Bytes& bytes) {
        b.push_back(uint8_t(std::min<size_t>(name.size(), 63) | size_t(folder) << 6));
        b.insert(b.end(), name.begin(), name.begin() + std::ptrdiff_t(std::min<size_t>(name.size(), 63)));
        Put32(b, uint32_t(bytes.size()));
        b.insert(b.end(), bytes.begin(), bytes.end());
    };
    add(1, model.name, model.bytes);
    for (const File& t : textures)
        add(t.folder, t.name, t.bytes);
    return b;
}

void ModelSeeds()
{
    const AircraftTextureNames names;
    std::vector<File> textures;
    for (const std::string& n : {names.fuselage, names.fuselageNight, names.wings, names.tail})
        textures.push_back({0, n, FromString(fixtures::TinyBmp(8, 8, 200, 40, 40))});
    fixtures::DdsSpec d;
    d.width = d.height = 8;
    d.data = fixtures::RandomDxtBlocks(8, 4);
    textures.push_back({0, names.propeller, fixtures::BuildDdsFile(d)});
    Seed("ModelOpen", "mdlx-aircraft", Archive(0, {1, "plane.mdl", BuildMdlx(MakeAircraftMdlx())}, textures));
    Seed("ModelOpen", "bgl-aircraft", Archive(2, {1, "plane.mdl", MakeAircraftBgl(names)}, textures));
    // The textures in other places: the model's folder and the simulator's.
    std::vector<File> elsewhere = textures;
    for (size_t i = 0; i < elsewhere.size(); ++i)
        elsewhere[i].folder = i % 2 ? 1 : 2;
    Seed("ModelOpen", "mdlx-textures-elsewhere", Archive(1, {1, "plane.mdl", BuildMdlx(MakeAircraftMdlx())}, elsewhere));
    Seed("ModelOpen", "mdlx-grid", Archive(0, {1, "grid.mdl", BuildMdlx(MakeGridMdlx(12))}, {}));
    Seed("ModelOpen", "bgl-grid", Archive(0, {1, "grid.mdl", MakeGridBgl(12)}, {}));
}

// ---- the demo folder ----

// Larger pictures of the demo add no kind that a smaller one lacks, only time per input.
constexpr uintmax_t kMaxDemoPicture = 70000;

void DemoSeeds(const fs::path& demo)
{
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(demo, ec); it != fs::recursive_directory_iterator(); ++it) {
        if (!it->is_regular_file())
            continue;
        const fs::path& p = it->path();
        const std::string ext = Ext(p.filename().string());
        if (ext == ".mdl") {
            // The model with its variation's first texture folder; large pictures give way
            // to small ones of the same name, so that the archive stays quick to fuzz.
            const fs::path aircraft = p.parent_path().parent_path();
            std::vector<File> textures;
            for (const auto& t : fs::directory_iterator(aircraft / "texture", ec)) {
                Bytes bytes = Read(t.path());
                const std::string e = Ext(t.path().filename().string());
                if (bytes.size() > 16384 && e == ".bmp")
                    bytes = FromString(fixtures::TinyBmp(8, 8, 40, 200, 40));
                if (bytes.size() > 16384 && e == ".dds") {
                    fixtures::DdsSpec d;
                    d.width = d.height = 8;
                    d.data = fixtures::RandomDxtBlocks(8, 4);
                    bytes = fixtures::BuildDdsFile(d);
                }
                textures.push_back({0, t.path().filename().string(), bytes});
            }
            std::sort(textures.begin(), textures.end(), [](const File& a, const File& b) { return a.name < b.name; });
            const bool older = aircraft.parent_path().filename() == "Aircraft";
            const std::string tag = (older ? "fs9-" : "fsx-") + p.stem().string();
            Seed("ModelOpen", "demo-" + tag, Archive(older ? 2 : 0, {1, p.filename().string(), Read(p)}, textures));
        } else if ((PreviewName(ext) >= 0 || SlotName(ext) >= 0) && fs::file_size(p, ec) <= kMaxDemoPicture) {
            PictureSeeds({p.filename().string(), Read(p)}, false);
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--demo") {
        Out = argv[3];
        DemoSeeds(argv[2]);
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_ui_seeds OUT | make_ui_seeds --demo DEMO OUT\n");
        return 2;
    }
    Out = argv[1];
    for (const Picture& p : Pictures())
        PictureSeeds(p, true);
    ClipboardSeeds();
    ModelSeeds();
    return 0;
}
