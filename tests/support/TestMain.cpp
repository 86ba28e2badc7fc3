// The main of the GoogleTest programs: an offscreen application for the whole run (fonts,
// images and the event loop of the network tests need one), then every test. On Windows
// the offscreen platform finds no fonts: there the Windows platform serves, which shows
// nothing unless asked.
#include <QGuiApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
#ifndef Q_OS_WIN
    qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
