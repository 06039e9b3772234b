import QtQuick
import Velmor
import Velmor.Native

// The open list of the OSD's row: mpv's audio or subtitle tracks, or the torrent's
// episodes; the chosen one is ticked, the focused one outlined.
Rectangle {
    id: list

    required property PlayerState controls

    width: 460
    height: column.implicitHeight + 32
    radius: 16
    color: Colors.card
    border.width: 1
    border.color: Colors.divider

    Column {
        id: column
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 6

        Text {
            textFormat: Text.PlainText
            objectName: "listTitle"
            text: list.controls.listTitle
            color: Colors.amber
            font.family: Colors.fontFamily
            font.pixelSize: 20
            font.bold: true
            bottomPadding: 6
        }
        Text {
            textFormat: Text.PlainText
            visible: list.controls.listRows.length === 0
            text: "Нет дорожек"
            color: Colors.textSecondary
            font.family: Colors.fontFamily
            font.pixelSize: 16
        }
        Repeater {
            model: list.controls.listRows
            Rectangle {
                required property var modelData
                required property int index
                readonly property bool focused: index === list.controls.listIndex
                objectName: "listRow" + index
                width: column.width
                height: 48
                radius: 9
                color: focused ? Colors.deep : "transparent"
                border.width: focused ? 2 : 0
                border.color: Colors.accentLight
                Text {
                    textFormat: Text.PlainText
                    id: tick
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: "check"
                    visible: modelData.selected === true
                    color: Colors.accent
                    font.family: Colors.iconFamily
                    font.pixelSize: 22
                }
                Text {
                    textFormat: Text.PlainText
                    x: 44
                    width: parent.width - 56
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData.label
                    elide: Text.ElideRight
                    color: Colors.text
                    font.family: Colors.fontFamily
                    font.pixelSize: 17
                }
            }
        }
    }
}
