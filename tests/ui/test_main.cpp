#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include "host/gui_setup.h"

Q_IMPORT_QML_PLUGIN(VelmorPlugin)

// The UI tests need a Qt application around them: headless, software-rendered, with the
// app's style, font and QML types.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    velmor::setUpGui();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
