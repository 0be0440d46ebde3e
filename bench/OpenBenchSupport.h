#pragma once
// What the benchmarks of the main window share: a simulator folder with the demo
// aircraft (copied from the build's demo folder) and a generated aircraft of 200,000
// triangles on 40 textures, and a started main window pointed at it. Needs an X
// display with OpenGL 3.3 (xvfb-run, as the README says).

#include "fixtures/AircraftTree.h"
#include "fixtures/BigAircraft.h"
#include "editor/ui/Eg_tela.h"
#include "platform/render3d/GlContext.h"
#include "platform/ProgramFolder.h"
#include "shell/LoadingWnd.h"
#include "shell/MainWindow.h"
#include "shell/core/AircraftInfo.h"
#include "shell/core/Config.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalBlocker>
#include <QTreeWidget>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace bench {

namespace fs = std::filesystem;

// The machine's load average over 1, 5 and 15 minutes, as /proc/loadavg gives it.
inline std::string LoadAverage()
{
    std::ifstream f("/proc/loadavg");
    std::string a, b, c;
    f >> a >> b >> c;
    return a + " " + b + " " + c;
}

// For Start: the generated fuselage of 100,000 triangles on `textures` 2048 x 2048
// textures, as the aircraft "Bench Tube".
inline std::function<void(const fs::path&)> TubeAircraft(int textures)
{
    return [textures](const fs::path& aircraft) {
        fixtures::StockAircraft tube = fixtures::MakeStockAircraft("Tube", 1);
        tube.manufacturer = "Bench";
        tube.type = "Tube";
        tube.modelName = "tube";
        tube.texturesPerVariation = 0;
        fixtures::WriteStockAircraft(aircraft / "Tube", tube);
        fixtures::WriteTubeAircraft(aircraft / "Tube", textures);
    };
}

// Before the QApplication of a bench whose views draw as in the program: an X display
// unless QT_QPA_PLATFORM names another platform, and the 3D context's settings.
inline void PrepareDrawingApplication()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    render3d::GlContext::PrepareApplication();
}

struct OpenBench {
    fs::path root;
    std::unique_ptr<TMainWindow> window;

    // False (with a message) when the demo folder is missing or the window cannot start.
    // `more` may write further aircraft into the simulator's aircraft folder.
    bool Start(const char* argv0, const std::function<void(const fs::path&)>& more = {})
    {
        root = fs::temp_directory_path() / "tintora-open-bench";
        fs::remove_all(root);
        const fs::path sim = root / "sim", program = root / "program";
        fs::create_directories(program);
        const fs::path demo = fs::canonical(fs::path(argv0)).parent_path().parent_path() / "demo" / "sim" / "fs9" /
                              "Aircraft" / "Demo Prop";
        if (!fs::exists(demo)) {
            std::fprintf(stderr, "no demo aircraft at %s: build first\n", demo.c_str());
            return false;
        }
        fs::create_directories(sim / "Aircraft");
        fs::create_directories(sim / "Texture");
        fs::copy(demo, sim / "Aircraft" / "Demo Prop", fs::copy_options::recursive);
        fixtures::StockAircraft big = fixtures::MakeStockAircraft("Big", 1);
        big.manufacturer = "Bench";
        big.type = "Big";
        big.modelName = "big";
        big.texturesPerVariation = 0;
        fixtures::WriteStockAircraft(sim / "Aircraft" / "Big", big);
        fixtures::WriteBigAircraft(sim / "Aircraft" / "Big");
        if (more)
            more(sim / "Aircraft");

        ProgramFolder::Override(program);
        Config = DefaultConfig();
        Config.FsPath = sim.string();
        if (const ConfigSaveResult saved = SaveConfiguration(); !saved)
            std::fprintf(stderr, "the settings could not be written: %s\n", saved.error.c_str());
        LoadingWndZeltan = new TLoadingWndZeltan;
        window = std::make_unique<TMainWindow>(MainWindowOptions{0, 0});
        if (!window->FormCreate()) {
            std::fprintf(stderr, "the 3D system did not start\n");
            return false;
        }
        window->resize(1280, 900);
        window->show();
        window->FormShow();
        Settle(500);
        return true;
    }

    // Start with the tube aircraft of `textures` 2048 x 2048 textures, the paint editor
    // wired, and the aircraft open; false (with a message) where any of it fails.
    bool StartTubeWithEditor(const char* argv0, int textures);

    // The paint editor, wired to the window as the program wires it (after Start).
    void AddEditor()
    {
        Editor = new TEditor(window.get());
        window->WireEditor(*Editor);
    }

    // The first variation of the aircraft whose tree text is `aircraft`.
    QTreeWidgetItem* Variation(const char* aircraft) const
    {
        const auto found = window->AExplorer->findItems(aircraft, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() || found.first()->childCount() == 0 ? nullptr : found.first()->child(0);
    }

    // What a click on `node` runs once the tree's selection moved: the decision, the
    // close of the open aircraft, the open and the redraw of the views. The time it
    // took in milliseconds, -1 when nothing opened.
    double Click(QTreeWidgetItem* node)
    {
        if (!node)
            return -1;
        QElapsedTimer t;
        t.start();
        {
            // The tree's selection moves as under a click; the decision is taken here.
            QSignalBlocker block(window->AExplorer);
            window->AExplorer->setCurrentItem(node);
        }
        const bool ok = window->AExplorerChanging(window->AExplorer, node) && AircraftOpen;
        const double ms = double(t.nsecsElapsed()) / 1e6;
        Settle(50);
        return ok ? ms : -1.0;
    }

    static void Settle(int milliseconds)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < milliseconds)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    ~OpenBench()
    {
        window.reset();
        delete LoadingWndZeltan;
        LoadingWndZeltan = nullptr;
        ProgramFolder::Override({});
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

inline bool OpenBench::StartTubeWithEditor(const char* argv0, int textures)
{
    if (!Start(argv0, TubeAircraft(textures)))
        return false;
    AddEditor();
    if (Click(Variation("Bench Tube")) < 0) {
        std::fprintf(stderr, "the aircraft did not open\n");
        return false;
    }
    return true;
}

}  // namespace bench
