// Colour reduction to 256 colours of a 1024 x 1024 and a 2048 x 2048 texture (a
// photograph-like and a livery-like picture): time and mean squared error of the
// program's two reductions (the octree quantiser with nearest-colour mapping, and
// libjpeg's quantiser on a quality-100 JPEG) beside Pillow's fast octree and
// ImageMagick's "-colors 256 +dither", in one run. One line per figure:
//
//   size picture method  median_ms  mse  colours
//
// Pillow's time is measured inside its process (quantising only); ImageMagick's from
// start to exit of `convert` (reading and writing raw files included).
//
//   colour_reduce [--quick]   --quick: 1024 only, one run each

#include "fixtures/ImageFixtures.h"
#include "fixtures/Timing.h"
#include "platform/AtomicFile.h"
#include "platform/Octree.h"
#include "textures/Eg_bmp8.h"
#include "textures/Jpeg.h"

#include <QProcess>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using fixtures::Clock;
using fixtures::Median;
using fixtures::Ms;

namespace {

int g_runs = 3;

// Mean squared error over red, green and blue of a picture against RGB bytes.
double Mse(const std::vector<uint32_t>& pic, const std::vector<uint8_t>& rgb)
{
    double se = 0;
    for (size_t i = 0; i < pic.size(); ++i) {
        const int r = (pic[i] >> 16) & 0xFF, g = (pic[i] >> 8) & 0xFF, b = pic[i] & 0xFF;
        const int dr = r - rgb[i * 3], dg = g - rgb[i * 3 + 1], db = b - rgb[i * 3 + 2];
        se += dr * dr + dg * dg + db * db;
    }
    return se / (pic.size() * 3.0);
}

std::vector<uint8_t> Expand(const ColourReduction& r)
{
    std::vector<uint8_t> rgb(r.indices.size() * 3);
    for (size_t i = 0; i < r.indices.size(); ++i) {
        const uint32_t c = r.palette[r.indices[i]];
        rgb[i * 3] = static_cast<uint8_t>(c >> 16);
        rgb[i * 3 + 1] = static_cast<uint8_t>(c >> 8);
        rgb[i * 3 + 2] = static_cast<uint8_t>(c);
    }
    return rgb;
}

size_t Colours(const std::vector<uint8_t>& rgb)
{
    std::set<uint32_t> s;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        s.insert((rgb[i] << 16) | (rgb[i + 1] << 8) | rgb[i + 2]);
    return s.size();
}

void Print(int size, const char* picture, const char* method, double ms, double mse, size_t colours)
{
    std::printf("%4d %-7s %-26s %9.1f ms  mse %8.3f  colours %zu\n", size, picture, method, ms, mse, colours);
    std::fflush(stdout);
}

bool RunProcess(const QString& program, const QStringList& args, QByteArray* out = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000) || !p.waitForFinished(600000) || p.exitCode() != 0)
        return false;
    if (out)
        *out = p.readAllStandardOutput();
    return true;
}

const char* kPillow =
    "import sys, time\n"
    "from PIL import Image\n"
    "w = int(sys.argv[3])\n"
    "im = Image.frombytes('RGB', (w, w), open(sys.argv[1], 'rb').read())\n"
    "t = time.perf_counter()\n"
    "q = im.quantize(256, method=Image.Quantize.FASTOCTREE, dither=Image.Dither.NONE)\n"
    "ms = (time.perf_counter() - t) * 1000\n"
    "open(sys.argv[2], 'wb').write(q.convert('RGB').tobytes())\n"
    "print(ms)\n";

}  // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    if (quick)
        g_runs = 1;
    const fs::path dir = fs::temp_directory_path() / ("tintora-colourbench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::printf("# colour reduction to 256 colours, no dithering\n");
    std::vector<int> sizes = quick ? std::vector<int>{1024} : std::vector<int>{1024, 2048};
    for (int size : sizes) {
        const struct {
            const char* name;
            std::vector<uint32_t> pic;
        } pictures[] = {{"photo", fixtures::PhotoLikePicture(size, size)},
                        {"livery", fixtures::LiveryLikePicture(size, size)}};
        for (const auto& p : pictures) {
            const auto& pic = p.pic;
            {
                std::vector<double> t;
                ColourReduction r;
                for (int i = 0; i < g_runs; ++i) {
                    auto a = Clock::now();
                    r = ReduceColors(pic.data(), size, size, size, 256);
                    t.push_back(Ms(a, Clock::now()));
                }
                Print(size, p.name, "octree (ours)", Median(t), Mse(pic, Expand(r)), r.palette.size());
            }
            {
                std::vector<double> t;
                ColourReduction r;
                for (int i = 0; i < g_runs; ++i) {
                    auto a = Clock::now();
                    if (Result q = JpegQuantise(pic.data(), size, size, size, 256, r); !q) {
                        std::fprintf(stderr, "libjpeg quantise: %s\n", q.error.c_str());
                        std::exit(1);
                    }
                    t.push_back(Ms(a, Clock::now()));
                }
                Print(size, p.name, "libjpeg quantise (q100)", Median(t), Mse(pic, Expand(r)), r.palette.size());
            }
            {
                // The whole 8-bit conversion of a save (plain, opaque picture).
                std::vector<double> t;
                TEdBmp8 c;
                c.SetLargura(size);
                c.SetAltura(size);
                for (int i = 0; i < g_runs; ++i) {
                    c.CopiaSuperficie(pic.data());
                    auto a = Clock::now();
                    c.ConvertePara8Bits(-1);
                    c.ConvertePara8Bits(c.ConvertePara8Bits(-1));
                    t.push_back(Ms(a, Clock::now()));
                }
                Print(size, p.name, "8-bit save, auto reserve", Median(t), 0, 0);
            }
            // Raw RGB for the other two.
            std::vector<uint8_t> raw(pic.size() * 3);
            for (size_t i = 0; i < pic.size(); ++i) {
                raw[i * 3] = static_cast<uint8_t>(pic[i] >> 16);
                raw[i * 3 + 1] = static_cast<uint8_t>(pic[i] >> 8);
                raw[i * 3 + 2] = static_cast<uint8_t>(pic[i]);
            }
            const fs::path in = dir / "in.rgb", out = dir / "out.rgb";
            if (Result w = WriteFileAtomically(in, raw); !w) {
                std::fprintf(stderr, "%s\n", w.error.c_str());
                std::exit(1);
            }
            {
                std::vector<double> t;
                bool ok = true;
                for (int i = 0; i < g_runs && ok; ++i) {
                    QByteArray text;
                    ok = RunProcess("/usr/bin/python3",
                                    {"-c", kPillow, QString::fromStdString(in.string()),
                                     QString::fromStdString(out.string()), QString::number(size)},
                                    &text);
                    t.push_back(text.trimmed().toDouble());
                }
                std::vector<uint8_t> got;
                if (ok && ReadWholeFile(out, got) && got.size() == raw.size())
                    Print(size, p.name, "Pillow FASTOCTREE", Median(t), Mse(pic, got), Colours(got));
                else
                    std::printf("%4d %-7s Pillow failed\n", size, p.name);
            }
            {
                std::vector<double> t;
                bool ok = true;
                const QString dim = QString::number(size) + "x" + QString::number(size);
                for (int i = 0; i < g_runs && ok; ++i) {
                    auto a = Clock::now();
                    ok = RunProcess("convert", {"-size", dim, "-depth", "8", "rgb:" + QString::fromStdString(in.string()),
                                                "+dither", "-colors", "256",
                                                "rgb:" + QString::fromStdString(out.string())});
                    t.push_back(Ms(a, Clock::now()));
                }
                std::vector<uint8_t> got;
                if (ok && ReadWholeFile(out, got) && got.size() == raw.size())
                    Print(size, p.name, "ImageMagick -colors +dither", Median(t), Mse(pic, got), Colours(got));
                else
                    std::printf("%4d %-7s ImageMagick failed\n", size, p.name);
            }
        }
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
