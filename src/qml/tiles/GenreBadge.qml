import QtQuick
import Velmor
import Velmor.Native

// The first genre's name; nothing (and no space) when it has none.
Rectangle {
    id: badge
    property var genreIds: []
    property string text: Labels.genreBadgeText(genreIds)

    visible: text !== ""
    width: visible ? label.implicitWidth + 12 : 0
    height: visible ? label.implicitHeight + 4 : 0
    color: Colors.deepTranslucent
    border.width: 1
    border.color: Colors.accent
    radius: 4

    Text {
        textFormat: Text.PlainText
        id: label
        anchors.centerIn: parent
        text: badge.text
        color: Colors.text
        font.family: Colors.fontFamily
        font.pixelSize: 10
        font.bold: true
    }
}
