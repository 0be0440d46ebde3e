// Texture figures of the opening and of painting:
//  - reading 40 textures of 1024 x 1024 DXT5 (BMP container) into the texture table,
//    one after the other and decoded in parallel, then their first upload to the card;
//  - a 64 x 64 changed rectangle of a 2048 x 2048 texture sent to the card, against
//    the whole texture.
// Needs an OpenGL 3.3 context for the upload figures (run under xvfb-run like
// render3d_bench); without one only the reading figures are printed.
#include "fixtures/ImageFixtures.h"
#include "fixtures/Timing.h"
#include "platform/Processors.h"
#include "platform/render3d/GlContext.h"
#include "platform/render3d/Resources.h"
#include "textures/Cbitmapestendido.h"
#include "textures/TextureTable.h"

#include <QGuiApplication>
#include <QOpenGLFunctions_3_3_Core>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;
using fixtures::Clock;
using fixtures::Median;
using fixtures::Ms;

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    constexpr int kTextures = 40, kSide = 1024;

    // The aircraft: one livery-like DXT5 texture written forty times under its own names.
    std::string templ = (fs::temp_directory_path() / "tintora-bench-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX of templ in place, so afterwards templ names the
    // directory it created; if it fails, the bench stops before writing anything.
    if (!::mkdtemp(templ.data()))
        return 1;
    const fs::path dir = templ;
    fs::create_directories(dir / "model");
    fs::create_directories(dir / "texture");
    {
        // The picture is encoded once and the other 39 files are byte copies of it, so every read
        // decodes identical data and the runs differ only in how they are read.
        auto pic = Surface::Create(SurfaceFormat::Argb32, kSide, kSide);
        const auto livery = fixtures::LiveryLikePicture(kSide, kSide);
        std::copy(livery.begin(), livery.end(), pic->pixels32());
        CBitmapEstendido writer;
        const fs::path first = dir / "texture" / "tex00.bmp";
        if (!writer.SalvaDXT(first, kKindDxt5, kSide, kSide, *pic, 1024)) {
            std::fprintf(stderr, "could not write the textures\n");
            return 1;
        }
        for (int i = 1; i < kTextures; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "tex%02d.bmp", i);
            fs::copy_file(first, dir / "texture" / name);
        }
    }
    TextureLookup lookup;
    lookup.modelFolder = dir / "model";
    std::vector<TextureRequest> list;
    for (int i = 0; i < kTextures; ++i) {
        char name[32];
        // The requests name the files in upper case while the files on disk are lower case; the -1
        // check after the parallel read stops the bench if any request is not placed.
        std::snprintf(name, sizeof name, "TEX%02d.BMP", i);
        list.push_back({name, std::nullopt, i, false});
    }

    std::vector<double> sequential, parallel;
    // Each of the five runs times both ways on the same table, and Clear empties it in between so
    // the parallel read also starts from an empty table.
    for (int run = 0; run < 5; ++run) {
        TextureTable table;
        table.SetLookup(lookup);
        auto t0 = Clock::now();
        for (const auto& r : list)
            table.AddTexture(r);
        sequential.push_back(Ms(t0, Clock::now()));
        table.Clear();
        t0 = Clock::now();
        const auto placed = table.AddTextures(list);
        parallel.push_back(Ms(t0, Clock::now()));
        // AddTextures returns one entry per request, and -1 marks a texture that was not placed;
        // the results of the sequential reads are not checked.
        if (std::count(placed.begin(), placed.end(), -1)) {
            std::fprintf(stderr, "a texture failed to load\n");
            return 1;
        }
    }
    std::printf("read %d textures of %d x %d DXT5 (files in the page cache), median of 5:\n", kTextures, kSide,
                kSide);
    std::printf("  one after the other   %8.1f ms\n", Median(sequential));
    std::printf("  in parallel (%2d cores) %8.1f ms\n", UsableProcessors(), Median(parallel));

    QString error;
    auto gl = render3d::GlContext::Shared(&error);
    // Without a context, the reading figures are already printed, so the bench removes its files
    // and still exits with 0.
    if (!gl || !gl->MakeCurrent()) {
        std::printf("no OpenGL context (%s): upload figures skipped\n", qPrintable(error));
        fs::remove_all(dir);
        return 0;
    }
    std::printf("renderer: %s\n", qPrintable(gl->Renderer()));
    auto& f = gl->F();
    {
        TextureTable table;
        table.SetLookup(lookup);
        table.AddTextures(list);
        const auto t0 = Clock::now();
        std::vector<double> each;
        for (int i = 0; i < kTextures; ++i) {
            const auto t1 = Clock::now();
            table.DrawnTexture(i)->GlTexture(*gl);
            // glFinish waits until the card has done the work, so each time covers the whole
            // upload and not just the queuing of commands.
            f.glFinish();
            each.push_back(Ms(t1, Clock::now()));
        }
        std::printf("  one texture: first %.1f ms, median %.1f ms\n", each.front(), Median(each));
        // Setting TEXTURE_BENCH_EACH to any value also prints the forty separate times, one per
        // line.
        if (std::getenv("TEXTURE_BENCH_EACH"))
            for (double e : each)
                std::printf("    %.1f\n", e);
        std::printf("first upload of the %d textures (with mipmaps) %8.1f ms\n", kTextures, Ms(t0, Clock::now()));
    }
    // The files are not needed after this point: the painting figures use only the surface held in
    // memory.
    fs::remove_all(dir);

    constexpr int kBig = 2048, kRect = 64;
    auto surface = Surface::Create(SurfaceFormat::Argb32, kBig, kBig);
    const auto noise = fixtures::NoisePicture(kBig, kBig);
    std::copy(noise.begin(), noise.end(), surface->pixels32());
    render3d::Texture tex;
    tex.SetSource(surface->bits(), kBig, kBig, int(surface->pitch()));
    // The first full upload happens here, outside the loop, so the rectangle times below never
    // include it.
    tex.GlTexture(*gl);
    f.glFinish();
    std::vector<double> rect, whole;
    for (int i = 0; i < 50; ++i) {
        // The modulo by kBig - kRect (1984) keeps each rectangle inside the picture: for i = 30, x
        // = 2910 % 1984 = 926 and y = 1590 % 1984 = 1590.
        const int x = (i * 97) % (kBig - kRect), y = (i * 53) % (kBig - kRect);
        for (int yy = y; yy < y + kRect; ++yy)
            for (int xx = x; xx < x + kRect; ++xx)
                surface->pixels32()[size_t(yy) * kBig + size_t(xx)] ^= 0x00FFFFFFu;
        const auto t0 = Clock::now();
        // Only this 64 x 64 area is marked as changed, so the next GlTexture sends just that
        // rectangle and the mipmap levels above it.
        tex.Invalidate(x, y, kRect, kRect);
        tex.GlTexture(*gl);
        f.glFinish();
        rect.push_back(Ms(t0, Clock::now()));
    }
    for (int i = 0; i < 10; ++i) {
        const auto t0 = Clock::now();
        // Setting the source again marks the whole picture as changed, giving the full upload that
        // the rectangle figure is set against.
        tex.SetSource(surface->bits(), kBig, kBig, int(surface->pitch()));
        tex.GlTexture(*gl);
        f.glFinish();
        whole.push_back(Ms(t0, Clock::now()));
    }
    std::printf("%d x %d texture, median (mipmap levels included):\n", kBig, kBig);
    std::printf("  %d x %d rectangle  %8.3f ms (goal under 1 ms)\n", kRect, kRect, Median(rect));
    std::printf("  whole texture     %8.3f ms\n", Median(whole));
    return 0;
}
