import QtQuick
import Velmor

// One entry row of the menu sheet: icon and label. Selected: white, bold, with a light-blue
// outline inset from the sheet's sides; otherwise grey without outline.
Focusable {
    id: tile

    property string icon
    property string label
    property bool selected: false

    focusMark: "entry"
    markColor: Colors.accentLight
    markRadius: 10
    implicitHeight: 48

    Rectangle {
        anchors.fill: parent
        anchors.leftMargin: tile.selected ? 8 : 0
        anchors.rightMargin: tile.selected ? 8 : 0
        radius: 10
        visible: tile.selected
        color: "transparent"
        border.width: 2
        border.color: Colors.accentLight
    }
    Row {
        anchors.left: parent.left
        anchors.leftMargin: tile.selected ? 24 : 16
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 14

        Text {
            id: iconText
            anchors.verticalCenter: parent.verticalCenter
            text: tile.icon
            font.family: Colors.iconFamily
            font.pixelSize: 22
            color: tile.selected ? Colors.text : Colors.textSecondary
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - iconText.width - 14
            text: tile.label
            elide: Text.ElideRight
            maximumLineCount: 1
            font.family: Colors.fontFamily
            font.pixelSize: 15
            font.bold: tile.selected
            color: tile.selected ? Colors.text : Colors.textSecondary
        }
    }
}
