// Test entry for tests that need a QApplication. The platform (offscreen or xcb)
// comes from QT_QPA_PLATFORM, which ctest sets per label.
#include <QApplication>
#include <clocale>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    return RUN_ALL_TESTS();
}
