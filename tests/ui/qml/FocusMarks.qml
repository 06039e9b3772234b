import QtQuick
import Velmor
import Velmor.Native

// Focusable elements in each of their looks (selected, filled, plain) on the bar's colour.
Rectangle {
    width: 1000
    height: 160
    color: Colors.background

    NavigationRoot {
        anchors.fill: parent

        Row {
            x: 30
            y: 30
            // Apart, so that each ring is seen against the bar's colour, not a neighbour.
            spacing: 40
            FilterChip { objectName: "selectedChip"; label: "Любой рейтинг"; selected: true }
            FilterChip { objectName: "plainChip"; label: "7+" }
            FilterChip { objectName: "selectedSizeChip"; label: "Любой размер"; selected: true }
            FilterDropdown {
                objectName: "dropdown"
                entries: [{ key: "", label: "Жанр: любой" }]
                value: ""
            }
        }
        Column {
            x: 30
            y: 80
            width: 220
            SidebarItem { objectName: "selectedEntry"; width: 220; icon: "movie"; label: "Зарубежные фильмы"; selected: true }
        }
    }
}
