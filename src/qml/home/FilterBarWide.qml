import QtQuick
import Velmor
import Velmor.Native

// The wide filter bar: category and genre drop-downs, rating and size chips, reset.
// Only the category choice loads; the rest filters the loaded records.
Item {
    id: bar
    objectName: "filterBar"
    FocusGroup.enabled: true

    required property HomeScreenState home

    implicitHeight: 52

    Flickable {
        anchors.fill: parent
        anchors.leftMargin: 12
        contentWidth: row.width + 12
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Row {
            id: row
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8

            FilterDropdown {
                objectName: "categoryDropdown"
                entries: bar.home.categoryOptions
                value: bar.home.categoryFilter
                onPicked: key => bar.home.setCategoryFilter(key)
            }
            FilterDropdown {
                objectName: "genreDropdown"
                entries: bar.home.genreOptions
                value: bar.home.genreKey
                onPicked: key => bar.home.setGenreFilter(key)
            }
            Item { width: 4; height: 1 }
            Repeater {
                model: bar.home.ratingOptions
                FilterChip {
                    required property var modelData
                    anchors.verticalCenter: parent.verticalCenter
                    label: modelData.label
                    // "Любой рейтинг" has no key: undefined on both sides while no step is set.
                    selected: bar.home.minRating === modelData.key
                    onActivated: bar.home.setMinRating(modelData.key)
                }
            }
            Item { width: 4; height: 1 }
            Repeater {
                model: bar.home.sizeOptions
                FilterChip {
                    required property var modelData
                    anchors.verticalCenter: parent.verticalCenter
                    label: modelData.label
                    selected: bar.home.sizeFilter === modelData.key
                    onActivated: bar.home.setSizeFilter(modelData.key)
                }
            }
            Focusable {
                id: reset
                objectName: "resetFilters"
                anchors.verticalCenter: parent.verticalCenter
                width: 36
                height: 32
                markRadius: 8
                onActivated: bar.home.resetFilters()
                Rectangle {
                    anchors.fill: parent
                    radius: 8
                    color: "transparent"
                    border.width: 1
                    border.color: Colors.leechers
                }
                Text {
                    anchors.centerIn: parent
                    text: "restart_alt"
                    color: Colors.leechers
                    font.family: Colors.iconFamily
                    font.pixelSize: 20
                }
            }
        }
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Colors.divider
    }
}
