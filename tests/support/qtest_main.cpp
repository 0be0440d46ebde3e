// Test entry for tests that need a QApplication. The platform (offscreen or xcb)
// comes from QT_QPA_PLATFORM, which ctest sets per label. The program's folder is the
// test program's own temporary folder.
#include "support/TestProgramFolder.h"
#include "platform/render3d/GlContext.h"

#include <QApplication>
#include <clocale>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    render3d::GlContext::PrepareApplication();  // as the program does
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    UseTestProgramFolder();
    return RUN_ALL_TESTS();
}
