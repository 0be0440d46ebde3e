/*
 * Checks that HasNewerLayout finds a SimObjects folder in any letter case, while a folder holding
 * only Aircraft, or one that does not exist, is not the newer layout.
 */
#include "shell/FolderDetection.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

TEST(FolderDetection, NewerLayoutInAnyLetterCase)
{
    TempDir older, newer, upper;
    std::filesystem::create_directories(older / "Aircraft");
    std::filesystem::create_directories(newer / "SimObjects/Airplanes");
    std::filesystem::create_directories(upper / "SIMOBJECTS");
    EXPECT_FALSE(HasNewerLayout(older.path().c_str()));
    EXPECT_TRUE(HasNewerLayout(newer.path().c_str()));
    EXPECT_TRUE(HasNewerLayout(upper.path().c_str()));
    EXPECT_FALSE(HasNewerLayout((older / "missing").c_str()));
}
