import QtQuick
import Velmor

// Four square buttons above the sidebar: favorites, voice, search, grid/list toggle.
Row {
    id: buttons
    objectName: "buttonsRow"

    property bool listView: false
    signal favoritesRequested()
    signal voiceRequested()
    signal searchRequested()
    signal toggleViewRequested()

    spacing: 8

    component SquareButton: Focusable {
        property string icon
        width: 44
        height: 44
        focusMark: "rowButton"
        markColor: Colors.accentLight
        markRadius: 8
        Rectangle {
            anchors.fill: parent
            radius: 8
            color: Colors.card
        }
        Text {
            anchors.centerIn: parent
            text: parent.icon
            color: Colors.text
            font.family: Colors.iconFamily
            font.pixelSize: 22
        }
    }

    SquareButton { icon: "favorite"; onActivated: buttons.favoritesRequested() }
    SquareButton { icon: "mic_none"; onActivated: buttons.voiceRequested() }
    SquareButton { icon: "search"; onActivated: buttons.searchRequested() }
    SquareButton {
        icon: buttons.listView ? "view_agenda" : "grid_view"
        onActivated: buttons.toggleViewRequested()
    }
}
