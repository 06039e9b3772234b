import QtQuick
import Velmor

// The progress bar: the whole file, the parts the engine already holds (a seek there is
// instant), the played part, the position mark, and a held seek's target.
Item {
    id: track

    property real position: 0          // 0..1
    property real target: -1           // 0..1, or -1 without a held seek
    property var heldRanges: []        // [{from, to}], fractions
    property bool focused: false

    height: 28

    Rectangle {
        id: groove
        objectName: "groove"
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        height: track.focused ? 10 : 6
        radius: height / 2
        color: "#66334155"

        Repeater {
            model: track.heldRanges
            Rectangle {
                required property var modelData
                objectName: "heldRange"
                x: Math.max(0, modelData.from) * groove.width
                width: Math.max(2, (Math.min(1, modelData.to) - Math.max(0, modelData.from)) * groove.width)
                height: groove.height
                radius: groove.radius
                color: "#94A3B8"
                opacity: 0.55
            }
        }
        Rectangle {
            objectName: "played"
            width: Math.max(0, Math.min(1, track.position)) * groove.width
            height: groove.height
            radius: groove.radius
            color: Colors.accent
        }
    }
    Rectangle {
        objectName: "seekMark"
        visible: track.target >= 0
        x: Math.max(0, Math.min(1, track.target)) * groove.width - width / 2
        anchors.verticalCenter: parent.verticalCenter
        width: 4
        height: 26
        radius: 2
        color: Colors.amber
    }
    Rectangle {
        objectName: "knob"
        x: Math.max(0, Math.min(1, track.position)) * groove.width - width / 2
        anchors.verticalCenter: parent.verticalCenter
        width: track.focused ? 22 : 14
        height: width
        radius: width / 2
        color: Colors.text
        border.width: track.focused ? 3 : 0
        border.color: Colors.accent
    }
    // The bar's focus mark: an outline around it, as the app's rows wear.
    Rectangle {
        anchors.fill: parent
        anchors.margins: -8
        radius: 10
        color: "transparent"
        border.width: 2
        border.color: Colors.accentLight
        visible: track.focused
    }
}
