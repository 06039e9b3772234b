import QtQuick
import Velmor

// An icon and a text in one colour, as wide as they need.
Row {
    id: meta
    property string icon: ""
    property string text: ""
    property color color: Colors.text
    spacing: 6

    Text {
        textFormat: Text.PlainText
        anchors.verticalCenter: parent.verticalCenter
        text: meta.icon
        color: meta.color
        font.family: Colors.iconFamily
        font.pixelSize: 16
    }
    Text {
        textFormat: Text.PlainText
        anchors.verticalCenter: parent.verticalCenter
        text: meta.text
        color: meta.color
        font.family: Colors.fontFamily
        font.pixelSize: 14
    }
}
