// gtest main for tests of the whole app: Qt WebEngine is set up before the application
// object, as the executable does, so the instruction page can open.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "host/web_engine_setup.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    velmor::prepareWebEngine();
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
