import QtQuick
import Velmor

// Watch or Download: a rounded box with its fill and a thin accent border that glows while
// focused; icon and label in the content colour.
Focusable {
    id: button

    property color fill: Colors.accent
    property color contentColor: Colors.text
    property string icon: ""
    property string label: ""

    focusMark: "action"
    markRadius: 12
    implicitHeight: 50

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: button.fill
    }
    Row {
        anchors.centerIn: parent
        spacing: 8
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: button.icon
            color: button.contentColor
            font.family: Colors.iconFamily
            font.pixelSize: 20
        }
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: button.label
            color: button.contentColor
            font.family: Colors.fontFamily
            font.pixelSize: 15
            font.bold: true
        }
    }
}
