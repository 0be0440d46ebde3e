#pragma once
// What the fuzz targets of the user interface share: one application object on Qt's
// offscreen platform (made before the first input, kept to the end), the program's
// folder and a scratch folder of their own in one temporary folder (removed at exit),
// and the one message service answered at once (OK, else No, else Cancel) and counted,
// so that no box waits for a click.
//
// A target calls UiFuzzInit from LLVMFuzzerInitialize, and ClearScratch at the start of
// each input.

#include "controls/Messages.h"
#include "platform/ProgramFolder.h"

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <stdlib.h>
#include <string>
#include <system_error>
#include <vector>

// What the leak check leaves out, for these targets only: fontconfig keeps blocks of the
// configuration it read at its one set-up (FcInitLoadConfigAndFonts parsing fonts.conf,
// reached from Qt's font database at the first text drawn) without a pointer to them.
// It is a known leak of the library, once a process, that other projects' sanitizer
// builds suppress the same way; nothing of ours is in it. (Each target is one file, so
// this header is included once a program.)
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions()
{
    // By the library: the quick stack walk of the leak check stops inside it.
    return "leak:libfontconfig.so\n";
}

namespace uifuzz {

// The boxes shown since the last input began.
struct Boxes {
    std::vector<MessageRequest> shown;
};
inline Boxes& ShownBoxes()
{
    static Boxes b;
    return b;
}

inline const std::filesystem::path& Root()
{
    // Kept to the very end (never destroyed), so that the removal at exit still has it.
    static const std::filesystem::path* root = [] {
        std::error_code ec;
        std::string t = (std::filesystem::temp_directory_path(ec) / "tintora-fuzz-XXXXXX").string();
        const char* made = ::mkdtemp(t.data());
        if (!made)
            std::abort();
        auto* p = new std::filesystem::path(made);
        std::atexit([] {
            std::error_code e;
            std::filesystem::remove_all(Root(), e);
        });
        return p;
    }();
    return *root;
}

// The folder each input writes its files in; empty at the start of each input.
inline std::filesystem::path Scratch() { return Root() / "scratch"; }

// Runs what the input left posted (deferred deletes, timers' and watchers' notices), so
// that nothing of one input waits in the queue into the next.
inline void FlushEvents()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

inline void ClearScratch()
{
    FlushEvents();
    std::error_code ec;
    std::filesystem::remove_all(Scratch(), ec);
    std::filesystem::create_directories(Scratch(), ec);
    std::filesystem::remove_all(Root() / "program", ec);
    std::filesystem::create_directories(Root() / "program", ec);
    ShownBoxes().shown.clear();
}

inline void UiFuzzInit(int* argc, char*** argv)
{
    // Before the application object, which reads it.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int qargc = 1;
    static char* qargv[] = {argc && *argc > 0 ? (*argv)[0] : const_cast<char*>("fuzz"), nullptr};
    static QApplication* app = new QApplication(qargc, qargv);
    (void)app;
    // As the program runs: '.' in every printf-style number.
    std::setlocale(LC_NUMERIC, "C");
    // The font system sets itself up at the first text drawn, once for the process:
    // before the first input, so that it is not counted against one.
    {
        QImage img(64, 16, QImage::Format_ARGB32);
        QPainter p(&img);
        p.drawText(2, 12, "Warm 0.5");
        QFont bold = p.font();
        bold.setBold(true);
        p.setFont(bold);
        p.drawText(2, 12, "Warm 0.5");
    }
    ClearScratch();
    ProgramFolder::Override(Root() / "program");
    SetMessageSink([](const MessageRequest& r) {
        ShownBoxes().shown.push_back(r);
        if (r.buttons & mbOK)
            return int(mrOK);
        if (r.buttons & mbNo)
            return int(mrNo);
        return int(mrCancel);
    });
}

inline bool WriteBytes(const std::filesystem::path& file, std::span<const uint8_t> bytes)
{
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(f);
}

// A property of the code under test does not hold: stop here, with the input saved.
[[noreturn]] inline void Fault() { __builtin_trap(); }
[[noreturn]] inline void Failed(const char* what, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: does not hold: %s\n", file, line, what);
    Fault();
}

}  // namespace uifuzz

// HOLDS(property): the property of the code under test, checked; a fault when it fails.
#define HOLDS(property) ((property) ? (void)0 : uifuzz::Failed(#property, __FILE__, __LINE__))
