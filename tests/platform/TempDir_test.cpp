// The tests' temporary folder: when none can be made the test fails, and the folder
// the system keeps temporary files in is never taken for it (and removed at the end).
#include "support/TempDir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>

TEST(TempDir, NoFolderMadeFailsTheTestAndTakesNoOtherFolder)
{
    const char* before = std::getenv("TMPDIR");
    const std::optional<std::string> kept = before ? std::optional<std::string>(before) : std::nullopt;
    // A folder no one can make folders in, root included.
    ::setenv("TMPDIR", "/proc", 1);
    std::optional<std::filesystem::path> made;
    try {
        TempDir dir;
        made = dir.path();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("/proc/tintora-test-"), std::string::npos) << e.what();
    }
    if (kept)
        ::setenv("TMPDIR", kept->c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    EXPECT_FALSE(made) << "a folder was taken: " << made->string();
    TempDir ordinary;
    EXPECT_NE(ordinary.path(), std::filesystem::temp_directory_path());
    EXPECT_TRUE(std::filesystem::is_directory(ordinary.path()));
}
