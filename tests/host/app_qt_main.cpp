// gtest main for tests of the whole app: the process is set up as the executable sets it up
// (Qt WebEngine before the application object, so the instruction page can open; then the
// app's style, font and QML types).
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "host/gui_setup.h"
#include "host/web_engine_setup.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    velmor::prepareWebEngine();
    QGuiApplication app(argc, argv);
    velmor::setUpGui();
    return RUN_ALL_TESTS();
}
