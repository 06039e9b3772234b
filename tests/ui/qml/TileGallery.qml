import QtQuick
import Velmor
import Velmor.Native

// Tiles and rows in their states, for a look at the rendering (see tile_gallery.cpp).
Rectangle {
    id: gallery
    width: 1000
    height: 980
    color: Colors.background

    property var items: []        // tileData() maps, filled in by the gallery program
    property int tileWidth: 180
    property alias toaster: toasts.toaster

    NavigationRoot {
        anchors.fill: parent

        Column {
            x: 16
            y: 0
            spacing: 0

            SectionHeader { text: "Зарубежные фильмы" }
            Row {
                spacing: 16
                topPadding: 8
                Repeater {
                    model: gallery.items.length
                    GridTile {
                        objectName: "tile" + index
                        width: tileWidth
                        item: gallery.items[index]
                        favorite: index % 2 === 1
                    }
                }
            }

            Item { width: 1; height: 24 }
            Row {
                spacing: 12
                InfoChip { form: "rating"; rating: 0 }
                InfoChip { form: "rating"; rating: 8.04 }
                InfoChip { form: "variants"; count: 12 }
                InfoChip { form: "size"; sizeText: "14.2 GB" }
                GenreBadge { genreIds: [10770] }
                GenreBadge { genreIds: [1, 28] }
                MetaRow { icon: "hd"; text: "1080p"; color: Colors.accent }
            }

            Item { width: 1; height: 24 }
            // Every focus mark family, drawn as if focused.
            Row {
                spacing: 26
                Repeater {
                    model: ["default", "card", "row", "button", "action", "rowButton", "entry", "icon"]
                    Focusable {
                        focusMark: modelData
                        markVisible: true
                        width: 92
                        height: 44
                        Rectangle { anchors.fill: parent; radius: 8; color: Colors.card }
                        Text {
                            anchors.centerIn: parent
                            text: modelData
                            color: Colors.textSecondary
                            font.family: Colors.fontFamily
                            font.pixelSize: 12
                        }
                    }
                }
            }

            Item { width: 1; height: 20 }
            // Chips and a sidebar entry, focused, in their selected and plain looks.
            Row {
                spacing: 14
                FilterChip { label: "Любой рейтинг"; selected: true; markVisible: true }
                FilterChip { label: "7+"; markVisible: true }
                FilterChip { label: "Любой размер"; selected: true }
                FilterChip { label: "до 2 ГБ" }
                SidebarItem { width: 220; icon: "movie"; label: "Зарубежные фильмы"; selected: true; markVisible: true }
            }

            SectionHeader { text: "Список" }
            Column {
                width: 960
                Repeater {
                    model: Math.min(3, gallery.items.length)
                    ListRow {
                        objectName: "row" + index
                        width: 960
                        item: gallery.items[index]
                        favorite: index === 1
                    }
                }
            }
        }
    }

    ToastHost { id: toasts }
}
