// Real-input tests: the test process needs no display of its own (it talks to each test's
// Xvfb through Xlib); Qt Core runs the program processes and Qt Gui decodes the grabs.

#include <QGuiApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
