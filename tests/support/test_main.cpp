// Test entry for tests without a QApplication: the program's folder is the test
// program's own temporary folder.
#include "support/TestProgramFolder.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    UseTestProgramFolder();
    return RUN_ALL_TESTS();
}
