#pragma once
// The aircraft tree as the tree-menu tests reach it: a main window on a simulator
// folder of the test's own (no aircraft open, the 3D system's stand-in), its nodes
// found by what their aircraft entries say, and the tree menu's Delete Variation as
// the user gives it.
#include "ShellTestSupport.h"

#include "model3d/ui/Visual3dStandIn.h"
#include "shell/AircraftTree.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowTreeMenu.h"
#include "shell/core/AircraftInfo.h"
#include "shell/core/Config.h"

#include <QAction>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

// The first node of the tree (in the tree's order) whose aircraft entry `match` picks;
// nullptr when none does.
inline QTreeWidgetItem* TreeNodeWhere(TMainWindow& w, const std::function<bool(const CAircraftInfo&)>& match)
{
    for (QTreeWidgetItem* n : w.AExplorer->findItems("*", Qt::MatchWildcard | Qt::MatchRecursive))
        if (const CAircraftInfo* e = AircraftEntry(AircraftList.get(), AircraftIndexOf(n)); e && match(*e))
            return n;
    return nullptr;
}

// The tree menu's Delete Variation on the current node, its question answered Yes and
// its report OK; the messages shown before are forgotten, those it shows stay in
// `messages`.
inline void DeleteCurrentFromTree(TMainWindow& w, MessageRecorder& messages)
{
    messages.boxes.clear();
    messages.answers = {mrYes, mrOK};
    w.TreeMenu().miDeleteVariation->trigger();
}

// A main window on the simulator folder `sim` of the test's own, its Aircraft folder
// made and filled by WriteAircraft before the window first scans it.
class TreeWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ShellHooks = {};
        AircraftOpen = false;
        Visual3dStandIn::Install({});
        Config = DefaultConfig();
        sim = dir / "fs9";
        std::filesystem::create_directories(sim / "Aircraft");
        Config.FsPath = sim.string();
        WriteAircraft();
        window = std::make_unique<TMainWindow>(MainWindowOptions{0, 0});
    }
    void TearDown() override
    {
        window.reset();
        SetVisual3dFactory({});
        ShellHooks = {};
        AircraftOpen = false;
        FreeAircraftList();
    }
    virtual void WriteAircraft() {}

    ProgramFolderForTest folder;
    MessageRecorder messages;
    TempDir dir;
    std::filesystem::path sim;
    std::unique_ptr<TMainWindow> window;
};
