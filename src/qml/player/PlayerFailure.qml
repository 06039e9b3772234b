import QtQuick
import Velmor

// Why the video does not play, and "Назад" (focused: Select or Back leaves).
Rectangle {
    id: failure

    required property string text

    color: "#CC000000"

    Rectangle {
        anchors.centerIn: parent
        width: Math.min(560, parent.width - 48)
        height: column.implicitHeight + 56
        radius: 16
        color: Colors.card

        Column {
            id: column
            x: 28
            y: 28
            width: parent.width - 56
            spacing: 18

            Text {
                textFormat: Text.PlainText
                anchors.horizontalCenter: parent.horizontalCenter
                text: "error_outline"
                color: Colors.leechers
                font.family: Colors.iconFamily
                font.pixelSize: 48
            }
            Text {
                textFormat: Text.PlainText
                objectName: "failureText"
                width: parent.width
                text: failure.text
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: Colors.text
                font.family: Colors.fontFamily
                font.pixelSize: 18
            }
            Rectangle {
                objectName: "failureBack"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 180
                height: 50
                radius: 12
                color: Colors.accent
                border.width: 3
                border.color: Colors.accentLight
                Text {
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: "Назад"
                    color: Colors.text
                    font.family: Colors.fontFamily
                    font.pixelSize: 17
                    font.bold: true
                }
            }
        }
    }
}
