// The floor for bench/frames: a bare Qt Quick window of the app's size and style with a list
// of tile rows like the start page's (four tiles a row, each a poster drawn by the demo's
// poster painter, shown as the app shows it, and two texts), which Down scrolls by one row
// with the app's 220 ms ease-out. No data, no D-pad machinery: what drawing and presenting
// such a page costs on this machine.
// Logs every frame that reaches the screen as the app does with VELMOR_FRAME_LOG=1.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QTemporaryDir>
#include <QQuickStyle>
#include <QQuickWindow>

#include "catalog/demo/poster_painter.h"
#include "host/startup_probe.h"

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QTemporaryDir posters;
    for (int i = 0; i < 24; ++i) {
        QFile file(posters.filePath(QStringLiteral("%1.png").arg(i)));
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write(velmor::demo::paintPoster(QStringLiteral("Заголовок %1").arg(i), {},
                                             QLatin1String(velmor::demo::posterPatterns[i % 4])));
    }
    QQmlApplicationEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("posterFolder"),
                                             QUrl::fromLocalFile(posters.path()).toString());
    engine.loadData(R"(
        import QtQuick
        import QtQuick.Controls
        ApplicationWindow {
            width: 1920; height: 1080; visible: true; title: "VELMOR"
            color: "#0F1623"
            ListView {
                id: rows
                x: 250; y: 120; width: parent.width - 266; height: parent.height - 120
                clip: true
                cacheBuffer: 1200
                model: 60
                focus: true
                property int row: 0
                readonly property real tileWidth: (width - 30) / 4
                readonly property real posterHeight: (tileWidth - 12) * 3 / 2
                readonly property real rowHeight: posterHeight + 120
                NumberAnimation { id: scroll; target: rows; property: "contentY"; duration: 220; easing.type: Easing.OutCubic }
                Keys.onDownPressed: {
                    row = Math.min(row + 1, count - 1)
                    scroll.stop()
                    scroll.from = contentY
                    scroll.to = Math.min(row * rows.rowHeight, contentHeight - height)
                    scroll.start()
                }
                delegate: Row {
                    required property int index
                    spacing: 10
                    height: rows.rowHeight
                    Repeater {
                        model: 4
                        Rectangle {
                            required property int index
                            width: rows.tileWidth; height: rows.rowHeight - 10; radius: 8
                            color: "#1A2233"
                            border.width: index === 0 && parent.index === rows.row ? 3 : 0
                            border.color: "#3B82F6"
                            Image {
                                x: 6; y: 6; width: parent.width - 12; height: rows.posterHeight
                                source: posterFolder + "/" + ((parent.parent.index * 4 + index) % 24) + ".png"
                                fillMode: Image.PreserveAspectCrop
                                asynchronous: true
                                sourceSize.width: width
                            }
                            Text { x: 10; y: rows.posterHeight + 16; text: "Название раздачи"; color: "#E5E7EB"; font.pixelSize: 13 }
                            Text { x: 10; y: rows.posterHeight + 80; text: "★ 7.5    4.2 GB"; color: "#9CA3AF"; font.pixelSize: 12 }
                        }
                    }
                }
            }
        }
    )");
    if (engine.rootObjects().isEmpty())
        return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    QObject::connect(window, &QQuickWindow::frameSwapped, &app, &velmor::logFrame, Qt::DirectConnection);
    return QGuiApplication::exec();
}
