import QtQuick
import Velmor
import Velmor.Native

// "Продолжить просмотр" above the start page's sections: one line of tiles as wide as the
// grid's, scrolled sideways as the focus moves along it. Its tiles are in the content area's
// D-pad group: Left and Right walk the whole line, tiles beyond the edge included, and Down
// reaches the tiles below even before they are scrolled into view.
Column {
    id: row

    required property ContinueWatching model
    required property int columns
    signal openRequested(string recordJson)

    readonly property real gap: 10
    readonly property real tileWidth: (width - gap * (columns - 1)) / columns

    SectionHeader { text: row.model.title; width: row.width }

    Flickable {
        id: strip
        objectName: "continueStrip"
        width: row.width
        height: tiles.height
        contentWidth: tiles.width
        contentHeight: tiles.height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Row {
            id: tiles
            spacing: row.gap
            Repeater {
                model: row.model
                ContinueTile {
                    required property var tile
                    required property int index
                    objectName: "continueTile" + index
                    width: row.tileWidth
                    item: tile
                    onOpenRequested: row.openRequested(row.model.recordJson(index))
                    onRemoveRequested: row.model.remove(index)
                }
            }
        }
    }

    Item { width: 1; height: 18 }
}
