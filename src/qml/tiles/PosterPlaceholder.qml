import QtQuick
import QtQuick.Shapes
import Velmor

// Stands in for a poster that is missing, loading or failed.
Item {
    id: placeholder
    clip: true

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeWidth: -1
            fillGradient: LinearGradient {
                x1: 0; y1: 0
                x2: placeholder.width; y2: placeholder.height
                GradientStop { position: 0.0; color: Colors.background }
                GradientStop { position: 0.5; color: Colors.deep }
                GradientStop { position: 1.0; color: Colors.card }
            }
            startX: 0; startY: 0
            PathLine { x: placeholder.width; y: 0 }
            PathLine { x: placeholder.width; y: placeholder.height }
            PathLine { x: 0; y: placeholder.height }
            PathLine { x: 0; y: 0 }
        }
    }

    Column {
        anchors.centerIn: parent
        spacing: 8
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "movie"
            color: Colors.accent
            font.family: Colors.iconFamily
            font.pixelSize: 52
        }
        Text {
            objectName: "placeholderName"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "VELMOR"
            color: Colors.textSecondary
            font.family: Colors.fontFamily
            font.pixelSize: 13
            font.bold: true
            font.letterSpacing: 1.2
        }
    }
}
