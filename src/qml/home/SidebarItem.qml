import QtQuick
import Velmor

// One sidebar entry: icon and label, white and bold while selected.
Focusable {
    id: entry

    property string icon
    property string label
    property bool selected: false

    focusMark: "entry"
    markColor: Colors.accentLight
    markRadius: 10
    implicitHeight: 44

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: entry.selected ? Colors.card : "transparent"
    }
    Row {
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12

        Text {
            id: iconText
            anchors.verticalCenter: parent.verticalCenter
            text: entry.icon
            font.family: Colors.iconFamily
            font.pixelSize: 22
            color: entry.selected ? Colors.text
                 : entry.label === "Мультипликация" ? Colors.amber : Colors.textSecondary
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - iconText.width - 12
            text: entry.label
            elide: Text.ElideRight
            maximumLineCount: 1
            font.family: Colors.fontFamily
            font.pixelSize: 14
            font.bold: entry.selected
            color: entry.selected ? Colors.text : Colors.textSecondary
        }
    }
}
