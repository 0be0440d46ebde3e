// Editing in an outside editor, on one 2048 x 2048 texture and on a group of ten:
//  - the start: the textures loaded, the 24-bit exchange file written, the program started;
//  - one pull-in: the saved picture read, taken into the store and written back to every
//    texture.
// The program is the tests' stand-in editor, idle until asked to end (or the program given
// as the first argument, which must run until asked to end). Each figure is the median of
// five runs, beside the best.
#include "editor/ui/Eg_editor3.h"
#include "editor/ui/Eg_tela.h"
#include "editor/ui/Eg_troca.h"
#include "editor/ui/FakeTextureHost.h"
#include "fixtures/Timing.h"
#include "platform/ProgramFolder.h"
#include "support/TempDir.h"

#include <QApplication>

#include <algorithm>

#include <cstdio>
#include <cstdlib>

using fixtures::Clock;
using fixtures::Median;
using fixtures::Ms;

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string program = argc > 1 ? argv[1] : TINTORA_FAKE_EDITOR;
    setenv("TINTORA_FAKE_EDITOR", "idle", 1);
    TempDir dir;
    ProgramFolder::Override(dir.path());
    constexpr int32_t kSide = 2048;
    constexpr int kRuns = 5;
    for (int n : {1, 10}) {
        std::vector<double> start, pull;
        for (int run = 0; run < kRuns; ++run) {
            TEditorConfig config = DefaultEditorConfig();
            FakeTextureHost host;
            TEditor editor;
            editor.Config = &config;
            TNomesTextura names{};
            TIndicesTextura numbers{};
            for (int i = 0; i < n; ++i) {
                numbers[size_t(i)] = uint8_t(i);
                names[size_t(i)] = "texture" + std::to_string(i) + ".bmp";
                host.Add(uint8_t(i), kSide, kSide);
            }
            host.Bind(editor);
            const auto t0 = Clock::now();
            editor.ShowEditor3(true);
            const bool ok = editor.EditarSuperficieEditor3(uint8_t(n), kSide, kSide, tvCimaEsquerda, false, &names,
                                                           &numbers, program);
            const auto t1 = Clock::now();
            if (!ok) {
                std::fprintf(stderr, "the outside editor did not start\n");
                return 1;
            }
            // A save of another picture, as the program would make it.
            Plane32 picture;
            if (!picture.Create(n * kSide, kSide).ok)
                return 1;
            picture.Fill(0x00336699u);
            if (!GravaBitmapTroca(editor.Ponte3->Editor3ExeNomeArqBmp, &picture, nullptr, TFormatoTroca::Rgb24).ok)
                return 1;
            host.written.clear();
            const auto t2 = Clock::now();
            editor.Editor3ExeCarregaBitmap();
            const auto t3 = Clock::now();
            if (host.written.size() != size_t(n)) {
                std::fprintf(stderr, "the pull-in wrote %zu textures back\n", host.written.size());
                return 1;
            }
            editor.CloseEditor3();
            start.push_back(Ms(t0, t1));
            pull.push_back(Ms(t2, t3));
        }
        const double goal = n == 1 ? 150 : 1500;
        std::printf("outside editor, %2d x 2048 x 2048: start %7.1f ms (best %7.1f), pull-in %7.1f ms (best %7.1f); "
                    "goal under %.0f ms each\n",
                    n, Median(start), *std::min_element(start.begin(), start.end()), Median(pull),
                    *std::min_element(pull.begin(), pull.end()), goal);
    }
    ProgramFolder::Override({});
    return 0;
}
