// DXT compression of 1024 x 1024 and 2048 x 2048 textures, a photograph-like and a
// livery-like picture: time and RMSE of each libsquish fit (range, cluster, iterative
// cluster) beside stb_dxt and ImageMagick's DDS writer, in one run. Every result is
// decoded with the program's own decoder. One line per figure:
//
//   size picture format encoder  median_ms  rgb_rmse  alpha_rmse
//
// libsquish runs with its OpenMP threads (as the program does); stb_dxt on one thread;
// ImageMagick as a child process, timed from start to exit (reading the raw input and
// writing the file included).
//
//   dxt_compress [--quick] [--im-cluster]
//     --quick: 1024 only, one run each; --im-cluster: also ImageMagick's cluster fit,
//     which takes minutes per picture

#include "fixtures/ImageFixtures.h"
#include "fixtures/Timing.h"
#include "platform/AtomicFile.h"
#include "platform/StbDxt.h"
#include "platform/Surface.h"
#include "textures/Dds.h"

#include <QProcess>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using fixtures::Clock;
using fixtures::Median;
using fixtures::Ms;

namespace {

int g_runs = 3;
bool g_imCluster = false;

struct Errors {
    double rgb = 0, alpha = 0;
};

Errors Compare(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    double se = 0, ae = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        for (int c = 0; c < 3; ++c) {
            double d = static_cast<double>((a[i] >> (8 * c)) & 0xFF) - static_cast<double>((b[i] >> (8 * c)) & 0xFF);
            se += d * d;
        }
        double d = static_cast<double>(a[i] >> 24) - static_cast<double>(b[i] >> 24);
        ae += d * d;
    }
    return {std::sqrt(se / (a.size() * 3.0)), std::sqrt(ae / a.size())};
}

std::vector<uint32_t> DecodeBlocks(SurfaceFormat f, const std::vector<uint8_t>& blocks, int w, int h)
{
    std::vector<uint32_t> out(static_cast<size_t>(w) * h);
    DxtDecode(f, blocks.data(), w, h, reinterpret_cast<uint8_t*>(out.data()), static_cast<size_t>(w) * 4);
    return out;
}

void Print(int size, const char* picture, const char* format, const std::string& encoder, double ms, Errors e,
           bool alpha)
{
    if (alpha)
        std::printf("%4d %-7s %s %-22s %9.1f ms  rgb_rmse %6.3f  alpha_rmse %6.3f\n", size, picture, format,
                    encoder.c_str(), ms, e.rgb, e.alpha);
    else
        std::printf("%4d %-7s %s %-22s %9.1f ms  rgb_rmse %6.3f\n", size, picture, format, encoder.c_str(), ms, e.rgb);
    std::fflush(stdout);
}

const char* FormatName(SurfaceFormat f)
{
    return f == SurfaceFormat::Dxt1 ? "DXT1" : f == SurfaceFormat::Dxt3 ? "DXT3" : "DXT5";
}

void BenchSquish(int size, const char* name, const std::vector<uint32_t>& pic, SurfaceFormat f)
{
    const struct {
        DxtFit fit;
        const char* name;
    } fits[] = {{DxtFit::Range, "squish range"},
                {DxtFit::Cluster, "squish cluster"},
                {DxtFit::IterativeCluster, "squish iterative"},
                {DxtFit::Fast, "default (fast, threads)"}};
    std::vector<uint8_t> blocks(DxtLinearSize(f, size, size));
    for (const auto& fit : fits) {
        DxtEncodeOptions o;
        o.fit = fit.fit;
        o.dxt1Alpha = false;
        std::vector<double> t;
        for (int r = 0; r < g_runs; ++r) {
            auto a = Clock::now();
            DxtEncode(f, reinterpret_cast<const uint8_t*>(pic.data()), size, size, static_cast<size_t>(size) * 4,
                      blocks.data(), o);
            t.push_back(Ms(a, Clock::now()));
            if (t.back() > 4000)
                break;
        }
        Print(size, name, FormatName(f), fit.name, Median(t), Compare(pic, DecodeBlocks(f, blocks, size, size)),
              f != SurfaceFormat::Dxt1);
    }
}

void BenchStb(int size, const char* name, const std::vector<uint32_t>& pic, SurfaceFormat f)
{
    if (f == SurfaceFormat::Dxt3) {
        std::printf("%4d %-7s %s %-22s       n/a (stb_dxt has no DXT3)\n", size, name, FormatName(f), "stb_dxt");
        return;
    }
    const bool alpha = f == SurfaceFormat::Dxt5;
    const size_t bb = DxtBlockBytes(f);
    std::vector<uint8_t> blocks(DxtLinearSize(f, size, size));
    for (int mode : {STB_DXT_NORMAL, STB_DXT_HIGHQUAL}) {
        std::vector<double> t;
        for (int r = 0; r < g_runs; ++r) {
            auto a = Clock::now();
            uint8_t rgba[64];
            uint8_t* out = blocks.data();
            for (int by = 0; by < size; by += 4)
                for (int bx = 0; bx < size; bx += 4, out += bb) {
                    for (int y = 0; y < 4; ++y)
                        for (int x = 0; x < 4; ++x) {
                            uint32_t p = pic[static_cast<size_t>(by + y) * size + bx + x];
                            uint8_t* d = rgba + (y * 4 + x) * 4;
                            d[0] = static_cast<uint8_t>(p >> 16);
                            d[1] = static_cast<uint8_t>(p >> 8);
                            d[2] = static_cast<uint8_t>(p);
                            d[3] = static_cast<uint8_t>(p >> 24);
                        }
                    stb_compress_dxt_block(out, rgba, alpha ? 1 : 0, mode);
                }
            t.push_back(Ms(a, Clock::now()));
        }
        Print(size, name, FormatName(f), mode == STB_DXT_NORMAL ? "stb_dxt" : "stb_dxt highqual", Median(t),
              Compare(pic, DecodeBlocks(f, blocks, size, size)), alpha);
    }
}

void BenchImageMagick(int size, const char* name, const std::vector<uint32_t>& pic, SurfaceFormat f,
                      const fs::path& dir)
{
    if (f == SurfaceFormat::Dxt3) {
        std::printf("%4d %-7s %s %-22s       n/a (ImageMagick writes DXT5 when DXT3 is asked)\n", size, name,
                    FormatName(f), "ImageMagick");
        return;
    }
    // Raw RGBA input.
    std::vector<uint8_t> raw(pic.size() * 4);
    for (size_t i = 0; i < pic.size(); ++i) {
        raw[i * 4] = static_cast<uint8_t>(pic[i] >> 16);
        raw[i * 4 + 1] = static_cast<uint8_t>(pic[i] >> 8);
        raw[i * 4 + 2] = static_cast<uint8_t>(pic[i]);
        raw[i * 4 + 3] = static_cast<uint8_t>(pic[i] >> 24);
    }
    const fs::path in = dir / "in.rgba", out = dir / "out.dds";
    if (!WriteFileAtomically(in, raw)) {
        std::printf("ImageMagick: cannot write the input\n");
        return;
    }
    const QString dim = QString::number(size) + "x" + QString::number(size);
    for (bool cluster : {false, true}) {
        if (cluster && !g_imCluster)
            continue;
        std::vector<double> t;
        bool ok = true;
        for (int r = 0; r < g_runs && ok; ++r) {
            QProcess p;
            QStringList args{"-size", dim, "-depth", "8", "rgba:" + QString::fromStdString(in.string())};
            if (f == SurfaceFormat::Dxt1)
                args << "-alpha" << "off";
            args << "-define" << (f == SurfaceFormat::Dxt1 ? "dds:compression=dxt1" : "dds:compression=dxt5")
                 << "-define" << "dds:mipmaps=0" << "-define"
                 << (cluster ? "dds:cluster-fit=true" : "dds:cluster-fit=false")
                 << "DDS:" + QString::fromStdString(out.string());
            auto a = Clock::now();
            p.start("convert", args);
            ok = p.waitForStarted(10000) && p.waitForFinished(600000) && p.exitCode() == 0;
            t.push_back(Ms(a, Clock::now()));
        }
        std::vector<uint8_t> file;
        DxtPicture got;
        const Result read = ok && ReadWholeFile(out, file) ? ReadDds(file, got) : Result::Failure("");
        if (!read || got.bitmap->width() != size) {
            std::printf("%4d %-7s %s ImageMagick failed %s\n", size, name, FormatName(f), read.error.c_str());
            continue;
        }
        std::vector<uint32_t> dec(pic.size());
        std::memcpy(dec.data(), got.bitmap->bits(), dec.size() * 4);
        auto want = pic;
        if (f == SurfaceFormat::Dxt1)
            for (uint32_t& p : want)
                p |= 0xFF000000u;
        Print(size, name, FormatName(f), cluster ? "ImageMagick cluster" : "ImageMagick range", Median(t),
              Compare(want, dec), f != SurfaceFormat::Dxt1);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    bool quick = false;
    for (int i = 1; i < argc; ++i) {
        quick |= std::strcmp(argv[i], "--quick") == 0;
        g_imCluster |= std::strcmp(argv[i], "--im-cluster") == 0;
    }
    if (quick)
        g_runs = 1;
    std::printf("# DXT compression; %u hardware threads; libsquish with OpenMP, stb_dxt one thread\n",
                std::thread::hardware_concurrency());
    const fs::path dir = fs::temp_directory_path() / ("tintora-dxtbench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::vector<int> sizes = quick ? std::vector<int>{1024} : std::vector<int>{1024, 2048};
    for (int size : sizes) {
        const struct {
            const char* name;
            std::vector<uint32_t> pic;
        } pictures[] = {{"photo", fixtures::PhotoLikePicture(size, size)},
                        {"livery", fixtures::LiveryLikePicture(size, size)}};
        for (const auto& p : pictures) {
            for (SurfaceFormat f : {SurfaceFormat::Dxt1, SurfaceFormat::Dxt3, SurfaceFormat::Dxt5}) {
                // DXT1 is measured on the opaque picture (its colour alone).
                std::vector<uint32_t> pic = p.pic;
                if (f == SurfaceFormat::Dxt1)
                    for (uint32_t& px : pic)
                        px |= 0xFF000000u;
                BenchSquish(size, p.name, pic, f);
                BenchStb(size, p.name, pic, f);
                BenchImageMagick(size, p.name, pic, f, dir);
            }
        }
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
