import QtQuick
import Velmor

// A pill-shaped filter choice; a tap always sets its value (chips never untoggle).
Focusable {
    id: chip

    property string label
    property bool selected: false

    focusMark: "default"
    markRadius: height / 2
    // The ring sits around the pill, with the bar's colour between: on a selected chip,
    // filled with the accent, a ring on the edge would not show.
    markOutset: 3
    // Above its neighbours, so the ring is not covered by the next chip.
    z: activeFocus ? 1 : 0
    implicitWidth: text.implicitWidth + 28
    implicitHeight: 32

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: chip.selected ? Colors.accent : Colors.card
        border.width: 1
        border.color: chip.selected ? Colors.accentLight : Colors.divider
    }
    Text {
        id: text
        anchors.centerIn: parent
        text: chip.label
        color: chip.selected ? Colors.text : Colors.textSecondary
        font.family: Colors.fontFamily
        font.pixelSize: 13
        font.bold: chip.selected
    }
}
