import QtQuick
import QtQuick.Controls
import Velmor

// An icon button of the portrait top bar: white icon in an accent-blue outline that widens
// from 1.5 to 3 with a soft glow while focused. The label is its tooltip.
Focusable {
    id: button

    property string icon
    property string label
    signal pressedAction()

    focusMark: "button"
    markRadius: 10
    implicitWidth: 40
    implicitHeight: 40
    onActivated: pressedAction()

    Text {
        anchors.centerIn: parent
        text: button.icon
        color: Colors.text
        font.family: Colors.iconFamily
        font.pixelSize: 22
    }

    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered
    ToolTip.text: button.label
    ToolTip.delay: 600
}
