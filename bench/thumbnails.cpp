// The thumbnails of an opened variation: 40 textures of 2048 x 2048 added to the
// Textures page's panel and laid out once, as the open does, against a layout after
// every texture, and the scaling alone one picture after the other (Qt's smooth
// scaling spreads one large picture over its own threads; `taskset -c 0` shows the
// figures of one core). Runs on the offscreen platform unless QT_QPA_PLATFORM says
// otherwise.
//   build/bench/thumbnails
#include "controls/QorSCrollBox.h"
#include "fixtures/ImageFixtures.h"
#include "fixtures/Timing.h"
#include "textures/Cbitmapestendido.h"
#include "textures/TextureTable.h"
#include "textures/ui/Cpainelimagens.h"

#include <QApplication>

#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;
using fixtures::Clock;
using fixtures::Median;
using fixtures::Ms;

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    constexpr int kTextures = 40, kSide = 2048, kRuns = 5;

    std::string templ = (fs::temp_directory_path() / "tintora-bench-XXXXXX").string();
    if (!::mkdtemp(templ.data()))
        return 1;
    const fs::path dir = templ;
    {
        auto pic = Surface::Create(SurfaceFormat::Argb32, kSide, kSide);
        const auto livery = fixtures::LiveryLikePicture(kSide, kSide);
        std::copy(livery.begin(), livery.end(), pic->pixels32());
        CBitmapEstendido writer;
        if (!writer.SalvaDXT(dir / "livery.bmp", kKindDxt5, kSide, kSide, *pic, 1024)) {
            std::fprintf(stderr, "could not write the texture\n");
            fs::remove_all(dir);
            return 1;
        }
    }
    TextureTable table;
    table.SetLookup({dir, {}, {}});
    std::vector<TextureRequest> list;
    for (int i = 0; i < kTextures; ++i)
        list.push_back({"livery.bmp", std::nullopt, i, false});
    table.AddTextures(list);
    fs::remove_all(dir);
    if (table.TextureCount() != kTextures || !table.Slot(kTextures - 1)->SystemSurface) {
        std::fprintf(stderr, "the textures did not load\n");
        return 1;
    }

    TQorSCrollBox box;
    box.resize(257, 700);
    std::vector<double> once, add, each, scale;
    for (int run = 0; run < kRuns; ++run) {
        {
            CPainelImagens panel(box.widget(), 3, true, 64, 64);
            const auto t0 = Clock::now();
            AddTextureThumbnails(panel, table);
            add.push_back(Ms(t0, Clock::now()));
            panel.Organiza(false, -1);
            once.push_back(Ms(t0, Clock::now()));
        }
        {
            const auto t0 = Clock::now();
            for (int n = 0; n < kTextures; ++n)
                QImage t = ThumbnailBitmap(SlotPicture(*table.Slot(n)));
            scale.push_back(Ms(t0, Clock::now()));
        }
        if (run < 2) {  // the layout after every texture: slow, two runs do
            CPainelImagens panel(box.widget(), 3, true, 64, 64);
            const auto t0 = Clock::now();
            for (int n = 0; n < kTextures; ++n)
                panel.Adiciona(n, SlotPicture(*table.Slot(n)), table.Slot(n)->ThumbName, true);
            each.push_back(Ms(t0, Clock::now()));
        }
    }
    std::printf("%d thumbnails of %d x %d textures on a panel 257 pixels wide:\n", kTextures, kSide, kSide);
    std::printf("  added, laid out once (the open)   %8.1f ms  (median of %d)\n", Median(once), kRuns);
    std::printf("    of which adding (scaled in parallel) %5.1f ms\n", Median(add));
    std::printf("  laid out after every texture      %8.1f ms  (median of 2)\n", Median(each));
    std::printf("  the %d pictures scaled to 128 x 128 one after the other %6.1f ms  (median of %d)\n", kTextures,
                Median(scale), kRuns);
    return 0;
}
