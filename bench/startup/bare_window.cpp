// The floor of a Qt Quick start: one ApplicationWindow with a text, in the app's style,
// started as the app starts. Logs its first frame as the app's start-up probe does, then exits.
#include <chrono>
#include <cstdio>

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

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
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        std::fprintf(stderr, "[startup] first content frame monotonic=%.6f\n",
                     std::chrono::duration<double>(now).count());
        std::fflush(stderr);
        QCoreApplication::exit(0);
    }, Qt::SingleShotConnection);
    return QGuiApplication::exec();
}
