#pragma once
// The program's entry: the splash window, the forms in their fixed order, the first
// show of the main window and the message loop. Needs the application object.

#include "shell/MainWindow.h"

#include <functional>
#include <string>

struct StartupOptions {
    MainWindowOptions window;
    // Hears each step as it is done: "splash", "MainWindow", the name of each further
    // form, "show", "loop".
    std::function<void(const std::string&)> onStep;
};

// Runs the program; returns its exit code (ExitCode).
int RunTintora(const StartupOptions& options = {});
