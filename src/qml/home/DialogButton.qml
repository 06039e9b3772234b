import QtQuick
import Velmor

// A text button of the dialogs and sheets: "text" (plain), "outlined" or "filled".
Focusable {
    id: button

    property string text
    property string icon
    property string look: "text"
    property color tint: Colors.accentLight

    focusMark: "rowButton"
    markColor: Colors.accentLight
    markRadius: 10
    implicitWidth: content.implicitWidth + 32
    implicitHeight: 42

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: button.look === "filled" ? button.tint : "transparent"
        border.width: button.look === "outlined" ? 1.5 : 0
        border.color: button.tint
    }
    Row {
        id: content
        anchors.centerIn: parent
        spacing: 6
        Text {
            visible: button.icon !== ""
            anchors.verticalCenter: parent.verticalCenter
            text: button.icon
            color: button.look === "filled" ? Colors.text : button.tint
            font.family: Colors.iconFamily
            font.pixelSize: 18
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.text
            color: button.look === "filled" ? Colors.text : button.tint
            font.family: Colors.fontFamily
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }
    }
}
