import QtQuick
import Velmor

// One cell of the portrait top bar. Without custom content it is a FocusButton; with
// content it shows that content and grows to 1.06 while focused (no label).
Item {
    id: cell

    property string icon
    property string label
    property Component content: null
    signal tapped()

    implicitHeight: 48

    FocusButton {
        id: plain
        visible: cell.content === null
        objectName: cell.objectName + "Button"
        anchors.centerIn: parent
        width: Math.max(34, Math.min(44, cell.width - 8))
        height: width
        icon: cell.icon
        label: cell.label
        onPressedAction: cell.tapped()
    }

    Focusable {
        id: custom
        visible: cell.content !== null
        objectName: cell.objectName + "Custom"
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.rightMargin: 4
        focusMark: "icon"
        onActivated: cell.tapped()
        Loader {
            anchors.fill: parent
            sourceComponent: cell.content
        }
    }

    // The element of the cell that takes the focus.
    readonly property Item target: cell.content === null ? plain : custom
}
