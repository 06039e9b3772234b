// The floor of a Qt Quick start: one ApplicationWindow with a text, in the app's style,
// started as the app starts. Logs its first frame as the app's start-up probe does, then exits.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

#include "host/startup_probe.h"

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQmlApplicationEngine engine;
    engine.loadData(R"(
        import QtQuick
        import QtQuick.Controls
        ApplicationWindow {
            width: 1280; height: 720; visible: true; title: "VELMOR"
            Text { anchors.centerIn: parent; text: "VELMOR"; font.pixelSize: 48 }
        }
    )");
    if (engine.rootObjects().isEmpty())
        return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    QObject::connect(window, &QQuickWindow::frameSwapped, &app, [] {
        velmor::logFirstContentFrame();
        QCoreApplication::exit(0);
    }, Qt::SingleShotConnection);
    return QGuiApplication::exec();
}
