#pragma once
// The program's folder of a test program: a temporary folder of its own, made at the
// first call and removed at exit, so that no test writes the program's files
// (tintora.cfg, tintora.dbg, EDITOR.LVP, brushes) beside the test executables. Tests
// that point the program folder elsewhere go back to this one, never to the
// automatic choice.

#include "platform/ProgramFolder.h"

#include <cstdlib>
#include <filesystem>
#include <stdlib.h>
#include <string>
#include <system_error>

inline const std::filesystem::path& TestDefaultProgramFolder()
{
    static const std::filesystem::path folder = [] {
        std::error_code ec;
        std::string t = (std::filesystem::temp_directory_path(ec) / "tintora-program-XXXXXX").string();
        const char* made = ::mkdtemp(t.data());
        std::filesystem::path p = made ? std::filesystem::path(made) : std::filesystem::path();
        std::atexit([] {
            std::error_code e;
            std::filesystem::remove_all(TestDefaultProgramFolder(), e);
        });
        return p;
    }();
    return folder;
}

// Points the program folder back at the test program's own temporary folder.
inline void UseTestProgramFolder() { ProgramFolder::Override(TestDefaultProgramFolder()); }
