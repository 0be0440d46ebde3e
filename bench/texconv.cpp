// texconv: converts between the program's texture files and PNG, with the program's own
// readers and writers.
//
//   texconv IN OUT.png [--topdown]        reads any texture file (BMP of every kind, DXT
//                                          BMP, DDS, PCX, JPEG, raw 8-bit), writes a PNG
//   texconv --all IN.png OUTDIR [--topdown]
//                                          writes the PNG in each texture format
//   texconv --to FORMAT IN.png OUT [--topdown]
//                                          one format: bmp8, bmp32, bmp565, bmp4444,
//                                          dxt1, dxt3, dxt5 (DDS when OUT ends in .dds), jpg
//   texconv --resave IN OUT [--format KIND] [--paint X,Y,W,H,BGRA] [--older] [--topdown]
//                                          loads IN as the program loads a texture (into a
//                                          slot of the texture table), optionally paints a
//                                          rectangle in one colour (BGRA: eight hex digits,
//                                          the blue, green, red and alpha bytes in that
//                                          order), and writes it to OUT through the
//                                          program's save path: in its own kind, or in
//                                          KIND (bmp8, bmp8a, bmp565, bmp4444, bmp32, dxt1,
//                                          dxt3, dxt5); --older applies the older layout's
//                                          name rule. A DXT texture saved in its own kind
//                                          encodes only the blocks the paint touched.
//
// --topdown reads and writes DXT containers in the newer models' row order.

#include "platform/AtomicFile.h"
#include "platform/Surface.h"
#include "textures/Bmpdxt.h"
#include "textures/Dds.h"
#include "textures/Cbitmapestendido.h"
#include "textures/Dibs32.h"
#include "textures/Eg_bmp8.h"
#include "textures/Jpeg.h"
#include "textures/TextureSave.h"
#include "textures/TextureTable.h"

#include <QBuffer>
#include <QImage>
#include <QString>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Reads a texture file with the program's loader (the reader chosen by the name, as
// the program chooses it); 32-bit BMP files keep their alpha.
std::unique_ptr<Surface> ReadTexture(const fs::path& path, bool topDown, std::string& why)
{
    CBitmapEstendido loader;
    if (Result r = loader.Carrega(path, 0, topDown); !r) {
        why = r.error;
        return nullptr;
    }
    std::printf("%s: kind %d, alpha %d, FS70 %s %u, %d x %d\n", path.c_str(), static_cast<int>(loader.Kind),
                loader.HasAlpha ? 1 : 0, loader.HasFS70 ? "yes" : "no", loader.FS70Value, loader.Bitmap->width(),
                loader.Bitmap->height());
    return std::move(loader.Bitmap);
}

std::unique_ptr<Surface> ReadPng(const fs::path& path, std::string& why)
{
    QImage img(QString::fromStdString(path.string()));
    if (img.isNull()) {
        why = "cannot read the picture";
        return nullptr;
    }
    img = img.convertToFormat(QImage::Format_ARGB32);
    Result made;
    auto s = Surface::Create(SurfaceFormat::Argb32, img.width(), img.height(), &made);
    if (!s) {
        why = made.error;
        return nullptr;
    }
    for (int y = 0; y < img.height(); ++y)
        std::memcpy(s->bits() + y * s->pitch(), img.constScanLine(y), s->pitch());
    return s;
}

bool WritePng(const Surface& s, const fs::path& path)
{
    // The surface's own rows, not a copy: a big texture costs its picture once.
    const QImage img(s.bits(), s.width(), s.height(), qsizetype(s.pitch()), QImage::Format_ARGB32);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!img.save(&buffer, "PNG"))
        return false;
    return static_cast<bool>(
        WriteFileAtomically(path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(png.constData()), png.size())));
}

// 16-bit or 32-bit BMP rows, bottom row first, components truncated to the masks.
bool WriteBmp(const Surface& s, const std::string& format, const fs::path& path, std::string& why)
{
    const int w = s.width(), h = s.height();
    TDIB dib;
    if (format == "bmp32") {
        std::vector<uint8_t> rows(static_cast<size_t>(w) * h * 4);
        for (int y = 0; y < h; ++y)
            std::memcpy(rows.data() + static_cast<size_t>(h - 1 - y) * w * 4, s.bits() + y * s.pitch(), w * 4);
        dib.SetFS70Value(1024);
        dib.NovaImagem(w, h, 32, false, 0, nullptr, rows.data(), true);
    } else {
        const bool alpha = format == "bmp4444";
        const size_t rs = BmpRowSize(w, 16);
        std::vector<uint8_t> rows(rs * h, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint32_t p = s.pixels32()[y * w + x];
                uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF, a = p >> 24;
                uint16_t v = alpha ? static_cast<uint16_t>(((a / 16) << 12) | ((r / 16) << 8) | ((g / 16) << 4) | (b / 16))
                                   : static_cast<uint16_t>(((r / 8) << 11) | ((g / 4) << 5) | (b / 8));
                rows[static_cast<size_t>(h - 1 - y) * rs + 2 * x] = static_cast<uint8_t>(v);
                rows[static_cast<size_t>(h - 1 - y) * rs + 2 * x + 1] = static_cast<uint8_t>(v >> 8);
            }
        const uint32_t m[3] = {alpha ? 0x0F00u : 0xF800u, alpha ? 0x00F0u : 0x07E0u, alpha ? 0x000Fu : 0x001Fu};
        uint8_t masks[12];
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 4; ++k)
                masks[i * 4 + k] = static_cast<uint8_t>(m[i] >> (8 * k));
        dib.NovaImagem(w, h, 16, true, 3, masks, rows.data(), false);
    }
    WriteResult r = dib.SaveToFile(path);
    if (!r)
        why = r.error;
    return static_cast<bool>(r);
}

// 8-bit BMP through the 8-bit conversion (translucent entries reserved automatically).
bool WriteBmp8(const Surface& s, const fs::path& path, std::string& why)
{
    TEdBmp8 c;
    c.SetLargura(s.width());
    c.SetAltura(s.height());
    c.CopiaSuperficie(s.pixels32());
    c.ConvertePara8Bits(c.ConvertePara8Bits(-1));
    TDIB dib;
    dib.NovaImagem(s.width(), s.height(), 8, false, 256, c.GetPalheta().data(), c.GetImagem().data(), false);
    WriteResult r = dib.SaveToFile(path);
    if (!r)
        why = r.error;
    return static_cast<bool>(r);
}

bool WriteFormat(const Surface& s, const std::string& format, const fs::path& out, bool topDown, std::string& why)
{
    if (format == "bmp8")
        return WriteBmp8(s, out, why);
    if (format == "jpg") {
        std::vector<uint8_t> jpeg;
        if (Result r = EncodeJpeg(s.pixels32(), s.width(), s.height(), s.width(), 95, jpeg); !r) {
            why = r.error;
            return false;
        }
        WriteResult r = WriteFileAtomically(out, jpeg);
        if (!r)
            why = r.error;
        return static_cast<bool>(r);
    }
    if (format == "bmp32" || format == "bmp565" || format == "bmp4444")
        return WriteBmp(s, format, out, why);
    TextureFormatKind kind = format == "dxt1" ? kKindDxt1 : format == "dxt3" ? kKindDxt3 : kKindDxt5;
    if (format != "dxt1" && format != "dxt3" && format != "dxt5") {
        why = "unknown format " + format;
        return false;
    }
    uint32_t fs70 = kind == kKindDxt1 ? 512 : 1024;
    const Result r = WriteDxtTexture(out, kind, s, fs70, topDown);
    if (!r)
        why = r.error;
    return r.ok;
}

// --resave: the program's load, a rectangle painted, the program's save.
int Resave(const std::vector<std::string>& a, bool topDown)
{
    std::string format, paint;
    bool older = false;
    for (size_t i = 3; i < a.size(); ++i) {
        if (a[i] == "--format" && i + 1 < a.size())
            format = a[++i];
        else if (a[i] == "--paint" && i + 1 < a.size())
            paint = a[++i];
        else if (a[i] == "--older")
            older = true;
        else
            return 2;
    }
    const fs::path in = fs::absolute(a[1]);
    TextureTable table;
    TextureLookup lookup;
    lookup.modelFolder = in.parent_path();
    table.SetLookup(lookup);
    TextureRequest rq;
    rq.name = in.filename().string();
    rq.topDown = topDown;
    if (table.AddTexture(rq) != 0) {
        std::fprintf(stderr, "texconv: %s: the texture could not be loaded\n", a[1].c_str());
        return 1;
    }
    TextureSlot& slot = *table.Slot(0);
    std::printf("%s: kind %d, %d x %d, alpha %d, FS70 %u%s\n", slot.FileName.c_str(), int(slot.Kind), slot.Width,
                slot.Height, slot.HasAlpha ? 1 : 0, slot.FS70Value, slot.DxtState ? ", DXT blocks kept" : "");
    if (!paint.empty()) {
        int x = 0, y = 0, w = 0, h = 0;
        char bgra[9] = {};
        if (std::sscanf(paint.c_str(), "%d,%d,%d,%d,%8[0-9a-fA-F]", &x, &y, &w, &h, bgra) != 5 ||
            std::strlen(bgra) != 8) {
            std::fprintf(stderr, "texconv: --paint X,Y,W,H,BGRA (eight hex digits)\n");
            return 2;
        }
        const unsigned long v = std::strtoul(bgra, nullptr, 16);
        const uint32_t colour = uint32_t((v >> 24) & 0xFF) | uint32_t((v >> 16) & 0xFF) << 8 |
                                uint32_t((v >> 8) & 0xFF) << 16 | uint32_t(v & 0xFF) << 24;
        for (int yy = std::max(0, y); yy < std::min(slot.Height, y + h); ++yy)
            for (int xx = std::max(0, x); xx < std::min(slot.Width, x + w); ++xx)
                slot.SystemSurface->pixels32()[size_t(yy) * size_t(slot.Width) + size_t(xx)] = colour;
        slot.Modified = true;
    }
    TextureFormatKind kind = slot.Kind;
    const bool chosen = !format.empty();
    if (chosen) {
        const std::pair<const char*, TextureFormatKind> kinds[] = {
            {"bmp8", kKind8Bit},   {"bmp8a", kKind8BitAlpha}, {"bmp565", kKind16Bit565}, {"bmp4444", kKind16Bit4444},
            {"bmp32", kKind32Bit}, {"dxt1", kKindDxt1},       {"dxt3", kKindDxt3},       {"dxt5", kKindDxt5}};
        bool known = false;
        for (const auto& [n, k] : kinds)
            if (format == n) {
                kind = k;
                known = true;
            }
        if (!known) {
            std::fprintf(stderr, "texconv: unknown format %s\n", format.c_str());
            return 2;
        }
    }
    TextureSaveSettings settings;
    settings.fsxLayout = !older;
    settings.topDown = topDown;
    const TextureSavePlan plan = PlanTextureSave(slot, a[2], kind, settings, chosen);
    const auto t0 = std::chrono::steady_clock::now();
    const Result r = SaveTexture(slot, a[2], kind, kind == kKind8BitAlpha, 0, settings, chosen);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (!r) {
        std::fprintf(stderr, "texconv: %s: %s\n", plan.path.c_str(), r.error.c_str());
        return 1;
    }
    std::printf("%s: kind %d%s, %d blocks encoded, %.1f ms\n", plan.path.c_str(), int(plan.kind),
                plan.container == SaveContainer::Dds ? " (DDS)" : "", LastSaveEncodedBlocks(), ms);
    return 0;
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: texconv IN OUT.png [--topdown]\n"
                 "       texconv --all IN.png OUTDIR [--topdown]\n"
                 "       texconv --to bmp8|bmp32|bmp565|bmp4444|dxt1|dxt3|dxt5|jpg IN.png OUT [--topdown]\n"
                 "       texconv --resave IN OUT [--format KIND] [--paint X,Y,W,H,BGRA] [--older] [--topdown]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args;
    bool topDown = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--topdown") == 0)
            topDown = true;
        else
            args.emplace_back(argv[i]);
    }
    std::string why;
    if (args.size() >= 3 && args[0] == "--resave") {
        const int r = Resave(args, topDown);
        return r == 2 ? Usage() : r;
    }
    if (args.size() == 3 && args[0] == "--all") {
        auto s = ReadPng(args[1], why);
        if (!s) {
            std::fprintf(stderr, "texconv: %s: %s\n", args[1].c_str(), why.c_str());
            return 1;
        }
        fs::create_directories(args[2]);
        const std::string stem = fs::path(args[1]).stem().string();
        int failures = 0;
        struct Out {
            const char* format;
            const char* suffix;
        } outs[] = {{"bmp8", "_8.bmp"},      {"jpg", ".jpg"},          {"bmp32", "_32.bmp"},    {"bmp565", "_565.bmp"},   {"bmp4444", "_4444.bmp"},
                    {"dxt1", "_dxt1.bmp"},   {"dxt3", "_dxt3.bmp"},    {"dxt5", "_dxt5.bmp"},
                    {"dxt1", "_dxt1.dds"},   {"dxt3", "_dxt3.dds"},    {"dxt5", "_dxt5.dds"}};
        for (const auto& o : outs) {
            fs::path out = fs::path(args[2]) / (stem + o.suffix);
            if (!WriteFormat(*s, o.format, out, topDown, why)) {
                std::fprintf(stderr, "texconv: %s: %s\n", out.c_str(), why.c_str());
                ++failures;
            } else {
                std::printf("%s\n", out.c_str());
            }
        }
        return failures ? 1 : 0;
    }
    if (args.size() == 4 && args[0] == "--to") {
        auto s = ReadPng(args[2], why);
        if (!s || !WriteFormat(*s, args[1], args[3], topDown, why)) {
            std::fprintf(stderr, "texconv: %s\n", why.c_str());
            return 1;
        }
        return 0;
    }
    if (args.size() == 2) {
        auto s = ReadTexture(args[0], topDown, why);
        if (!s) {
            std::fprintf(stderr, "texconv: %s: %s\n", args[0].c_str(), why.c_str());
            return 1;
        }
        if (!WritePng(*s, args[1])) {
            std::fprintf(stderr, "texconv: cannot write %s\n", args[1].c_str());
            return 1;
        }
        return 0;
    }
    return Usage();
}
