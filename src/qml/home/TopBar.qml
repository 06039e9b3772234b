import QtQuick
import Velmor
import Velmor.Native

// The portrait top bar: the pulsing "VELMOR" cell (opens the menu sheet), favorites, voice,
// search and the grid/list toggle.
Item {
    id: bar
    FocusGroup.enabled: true

    property bool listView: false
    signal menuRequested()
    signal favoritesRequested()
    signal voiceRequested()
    signal searchRequested()
    signal toggleViewRequested()

    // The title's pulse: 0 → 1 in 2600 ms and back, ease-in-out, for as long as it is shown.
    property real pulse: 0
    SequentialAnimation on pulse {
        running: bar.visible
        loops: Animation.Infinite
        NumberAnimation { from: 0; to: 1; duration: 2600; easing.type: Easing.InOutQuad }
        NumberAnimation { from: 1; to: 0; duration: 2600; easing.type: Easing.InOutQuad }
    }

    implicitHeight: 56

    Row {
        id: cells
        // Six equal parts: the title cell takes two.
        readonly property real unit: width / 6
        anchors.fill: parent
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        anchors.bottomMargin: 1

        CellIcon {
            objectName: "menu"
            width: 2 * cells.unit
            height: cells.height
            label: "VELMOR"
            onTapped: bar.menuRequested()
            content: Item {
                Rectangle {
                    anchors.centerIn: parent
                    width: Math.min(parent.width, title.implicitWidth + 28)
                    height: 44
                    radius: 10
                    color: "transparent"
                    border.width: 2
                    border.color: Colors.accent
                    opacity: 0.55 + 0.45 * bar.pulse
                    scale: 1 + 0.05 * bar.pulse
                    Text {
                        id: title
                        anchors.centerIn: parent
                        text: "VELMOR"
                        color: Colors.text
                        font.family: Colors.fontFamily
                        font.pixelSize: 18
                        font.weight: Font.Black
                        font.letterSpacing: 1.5
                    }
                }
            }
        }
        CellIcon {
            objectName: "favorites"
            width: cells.unit
            height: cells.height
            icon: "favorite"
            label: "Избранное"
            onTapped: bar.favoritesRequested()
        }
        CellIcon {
            objectName: "voice"
            width: cells.unit
            height: cells.height
            icon: "mic_none"
            label: "Голос"
            onTapped: bar.voiceRequested()
        }
        CellIcon {
            objectName: "search"
            width: cells.unit
            height: cells.height
            icon: "search"
            label: "Поиск"
            onTapped: bar.searchRequested()
        }
        CellIcon {
            objectName: "view"
            width: cells.unit
            height: cells.height
            icon: bar.listView ? "view_agenda" : "grid_view"
            label: bar.listView ? "Плитки" : "Список"
            onTapped: bar.toggleViewRequested()
        }
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Colors.divider
    }
}
