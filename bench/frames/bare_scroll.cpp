// The floor for bench/frames: a bare Qt Quick window of the app's size and style with a list
// of tile rows like the start page's (four tiles a row, a coloured poster and two texts each),
// which Down scrolls by one row with the app's 220 ms ease-out. No data, no images, no D-pad
// machinery: what drawing and presenting such a page costs on this machine.
// Logs every frame that reaches the screen as the app does with VELMOR_FRAME_LOG=1.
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
                NumberAnimation { id: scroll; target: rows; property: "contentY"; duration: 220; easing.type: Easing.OutCubic }
                Keys.onDownPressed: {
                    row = Math.min(row + 1, count - 1)
                    scroll.stop()
                    scroll.from = contentY
                    scroll.to = Math.min(row * 560, contentHeight - height)
                    scroll.start()
                }
                delegate: Row {
                    required property int index
                    spacing: 10
                    height: 560
                    Repeater {
                        model: 4
                        Rectangle {
                            required property int index
                            width: (rows.width - 30) / 4; height: 550; radius: 8
                            color: "#1A2233"
                            border.width: index === 0 && parent.index === rows.row ? 3 : 0
                            border.color: "#3B82F6"
                            Rectangle {
                                x: 6; y: 6; width: parent.width - 12; height: 440; radius: 6
                                gradient: Gradient {
                                    GradientStop { position: 0; color: Qt.hsla(((parent.parent.index * 4 + index) * 0.137) % 1, 0.6, 0.5, 1) }
                                    GradientStop { position: 1; color: Qt.hsla(((parent.parent.index * 4 + index) * 0.137 + 0.3) % 1, 0.6, 0.3, 1) }
                                }
                                Text { x: 12; y: 360; width: parent.width - 24; text: "Заголовок " + (parent.parent.index * 4 + index); color: "white"; font.pixelSize: 36; font.bold: true; elide: Text.ElideRight }
                            }
                            Text { x: 10; y: 456; text: "Название раздачи"; color: "#E5E7EB"; font.pixelSize: 13 }
                            Text { x: 10; y: 520; text: "★ 7.5    4.2 GB"; color: "#9CA3AF"; font.pixelSize: 12 }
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
