import QtQuick
import Velmor

// The wide arrangement's title band.
Item {
    objectName: "tvHeader"
    implicitHeight: 65

    Row {
        anchors.left: parent.left
        anchors.leftMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        spacing: 15

        Text {
            textFormat: Text.PlainText
            id: name
            text: "VELMOR"
            color: Colors.text
            font.family: Colors.fontFamily
            font.pixelSize: 28
            font.weight: Font.Black
        }
        Text {
            textFormat: Text.PlainText
            anchors.baseline: name.baseline
            text: "Твой личный кинотеатр"
            color: Colors.textSecondary
            font.family: Colors.fontFamily
            font.pixelSize: 28
        }
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Colors.accent
    }
}
