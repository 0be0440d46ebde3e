// The paint editor's link with the main window on a 2048 x 2048 texture:
//  - the editor's opening, and the session's first pencil dab on its own (with its press,
//    its release, which keeps it for Undo, and its upload apart);
//  - 1,000 pencil dabs, each timed from the mouse press to the end of its upload to the
//    card (the write-back uploads only the rectangle it wrote);
//  - beside it the upload of the whole texture, as a write-back of everything would cost;
//  - a 32 px brush stroke across the view (80 moves, each repainted on the screen), timed
//    from the press to the upload after the release (GIMP's stroke across 2048 x 2048 in
//    batch mode took 71 ms);
//  - the main window's undo of a whole-picture change, with its upload, and of a stroke's
//    change.
// Needs a display with OpenGL 3.3: run under xvfb-run on Qt's xcb platform.
#include "controls/Messages.h"
#include "editor/ui/AreaMouse.h"
#include "editor/ui/Eg_area.h"
#include "editor/ui/Eg_tela.h"
#include "fixtures/ImageFixtures.h"
#include "fixtures/Timing.h"
#include "platform/render3d/GlContext.h"
#include "platform/render3d/Resources.h"
#include "shell/MainWindow.h"
#include "shell/core/Config.h"
#include "textures/TextureTable.h"

#include <QApplication>
#include <QOpenGLFunctions_3_3_Core>

#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;
using fixtures::Clock;
using fixtures::Median;
using fixtures::Ms;

namespace {

double Worst(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    constexpr int kSide = 2048, kDabs = 1000;
    QString error;
    auto gl = render3d::GlContext::Shared(&error);
    if (!gl || !gl->MakeCurrent()) {
        std::fprintf(stderr, "no OpenGL: %s\n", error.toUtf8().constData());
        return 1;
    }

    std::string templ = (fs::temp_directory_path() / "tintora-bench-XXXXXX").string();
    if (!::mkdtemp(templ.data()))
        return 1;
    const fs::path dir = templ;
    {
        fixtures::BmpSpec s;
        s.width = s.height = kSide;
        s.bpp = 32;
        s.rows = fixtures::RowsFromPicture(fixtures::LiveryLikePicture(kSide, kSide), kSide, kSide, 32);
        fixtures::WriteFile(dir / "LIVERY.BMP", fixtures::BuildBmp(s));
    }
    TextureTable table;
    table.SetLookup({dir, {}, {}});
    TextureRequest rq;
    rq.name = "livery.bmp";
    if (table.AddTexture(rq) != 0) {
        std::fprintf(stderr, "could not load the texture\n");
        return 1;
    }
    TextureSlot& slot = *table.Slot(0);
    auto upload = [&] {
        slot.D3DTexture->GlTexture(*gl);
        gl->F().glFinish();
    };
    upload();

    Config = DefaultConfig();
    Config.EditorAutosize = 0;
    Config.EditorWidth = 900;
    Config.EditorHeight = 700;
    TMainWindow window;
    window.SaveTable = &table;
    Editor = new TEditor(&window);
    window.WireEditor(*Editor);
    window.show();
    AircraftOpen = true;
    const auto open0 = Clock::now();
    if (!window.EditTexture(0, false)) {
        std::fprintf(stderr, "the editor did not open\n");
        return 1;
    }
    QApplication::processEvents();
    std::printf("editor_link open_editor_2048_ms=%.1f (load %s)\n", Ms(open0, Clock::now()),
                fixtures::LoadAverage().c_str());
    Editor->FixaFerramenta(tfPencil);
    TCanvasScrollBox& area = *Editor->EdArea;

    std::vector<double> dabs;
    dabs.reserve(kDabs);
    // The first dab's parts: the press that paints it, the release that keeps it for
    // Undo, the upload.
    double firstPress = 0, firstRelease = 0, firstUpload = 0;
    for (int i = 0; i < kDabs; ++i) {
        const QPoint at(8 + (i * 37) % 400, 8 + (i * 53) % 300);
        gl->MakeCurrent();
        const auto t0 = Clock::now();
        SendAreaMouse(area, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
        const auto t1 = Clock::now();
        SendAreaMouse(area, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        const auto t2 = Clock::now();
        SendAreaMouse(area, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        const auto t3 = Clock::now();
        gl->MakeCurrent();
        upload();
        dabs.push_back(Ms(t0, Clock::now()));
        if (i == 0)
            firstPress = Ms(t1, t2), firstRelease = Ms(t2, t3), firstUpload = Ms(t3, Clock::now());
    }
    int over = 0;
    for (double d : dabs)
        over += d >= 16.0 ? 1 : 0;
    std::printf("editor_link first_dab_2048 ms=%.3f (goal < 5 ms; the first of the session): press %.3f, release "
                "(the undo step) %.3f, upload %.3f\n",
                dabs.front(), firstPress, firstRelease, firstUpload);
    std::printf("editor_link dab_to_upload_2048 median_ms=%.3f worst_ms=%.3f over_16ms=%d of %d (goal each < 16 ms)\n",
                Median(dabs), Worst(dabs), over, kDabs);

    // A brush stroke across what the view shows, every move painted on the screen, in an
    // editor as wide as the screen.
    Editor->close();
    Config.EditorWidth = 1990;
    Config.EditorHeight = 1150;
    if (!window.EditTexture(0, false))
        return 1;
    QApplication::processEvents();
    Editor->FixaFerramenta(tfBrush);
    Editor->Motor()->EdFerra.Registros[krBrush].SubTipo = tfBrush01;
    Editor->Motor()->EdFerra.FixaLargura(32);
    std::vector<double> strokes;
    for (int k = 0; k < 10; ++k) {
        const int w = area.viewport()->width() - 40, y = 40 + k * 50;
        constexpr int kMoves = 80;
        QApplication::processEvents();
        gl->MakeCurrent();
        const auto t0 = Clock::now();
        SendAreaMouse(area, QEvent::MouseMove, QPoint(20, y), Qt::NoButton, Qt::NoButton);
        SendAreaMouse(area, QEvent::MouseButtonPress, QPoint(20, y), Qt::LeftButton, Qt::LeftButton);
        for (int i = 1; i <= kMoves; ++i) {
            SendAreaMouse(area, QEvent::MouseMove, QPoint(20 + w * i / kMoves, y + (i % 2) * 6), Qt::NoButton,
                          Qt::LeftButton);
            // The repaint the move asked for, as the event loop does it before the next move.
            QApplication::processEvents();
        }
        SendAreaMouse(area, QEvent::MouseButtonRelease, QPoint(20 + w, y), Qt::LeftButton, Qt::NoButton);
        QApplication::processEvents();
        gl->MakeCurrent();
        upload();
        strokes.push_back(Ms(t0, Clock::now()));
    }
    std::printf("editor_link brush_stroke_2048 median_ms=%.1f worst_ms=%.1f (80 moves across %d pixels, each "
                "repainted; GIMP's stroke: 71 ms)\n",
                Median(strokes), Worst(strokes), area.viewport()->width() - 40);

    Config.EditorWidth = 900;
    Config.EditorHeight = 700;
    std::vector<double> whole;
    for (int i = 0; i < 20; ++i) {
        const auto t0 = Clock::now();
        table.UpdateTextureSurface(0);
        upload();
        whole.push_back(Ms(t0, Clock::now()));
    }
    std::printf("editor_link whole_upload_2048 median_ms=%.3f worst_ms=%.3f\n", Median(whole), Worst(whole));

    // The window's Undo asks before it takes a session back: the bench answers yes.
    SetMessageSink([](const MessageRequest&) { return int(mrYes); });
    // The editor closed on its change (the change goes up first), then the window's Undo
    // timed with its upload; the editor opens again for the next round.
    auto undoneIn = [&] {
        Editor->close();
        gl->MakeCurrent();
        upload();
        const auto t0 = Clock::now();
        window.UndoClick();
        gl->MakeCurrent();
        upload();
        const double ms = Ms(t0, Clock::now());
        window.EditTexture(0, false);
        return ms;
    };
    // A whole-picture change committed as an undo step, then undone.
    std::vector<double> undo;
    for (int i = 0; i < 5; ++i) {
        Editor->close();
        if (!window.EditTexture(0, false))
            return 1;
        Surface& s = *slot.SystemSurface;
        std::fill(s.pixels32(), s.pixels32() + size_t(kSide) * kSide, 0xFF000000u | uint32_t(i * 0x010203));
        const QPoint at(20, 20);
        SendAreaMouse(area, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
        SendAreaMouse(area, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        SendAreaMouse(area, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        undo.push_back(undoneIn());
    }
    std::printf("editor_link undo_whole_2048 median_ms=%.3f worst_ms=%.3f (restore and upload)\n", Median(undo),
                Worst(undo));

    // A stroke's change committed as an undo step, then undone.
    std::vector<double> undoStroke;
    Editor->FixaFerramenta(tfPencil);
    for (int i = 0; i < 5; ++i) {
        SendAreaMouse(area, QEvent::MouseMove, QPoint(30, 30 + i * 9), Qt::NoButton, Qt::NoButton);
        SendAreaMouse(area, QEvent::MouseButtonPress, QPoint(30, 30 + i * 9), Qt::LeftButton, Qt::LeftButton);
        SendAreaMouse(area, QEvent::MouseMove, QPoint(300, 60 + i * 9), Qt::NoButton, Qt::LeftButton);
        SendAreaMouse(area, QEvent::MouseButtonRelease, QPoint(300, 60 + i * 9), Qt::LeftButton, Qt::NoButton);
        undoStroke.push_back(undoneIn());
    }
    std::printf("editor_link undo_stroke_2048 median_ms=%.3f worst_ms=%.3f (restore and upload)\n",
                Median(undoStroke), Worst(undoStroke));
    Editor->close();
    delete Editor;
    Editor = nullptr;
    AircraftOpen = false;
    fs::remove_all(dir);
    return 0;
}
