import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velmor
import Velmor.Native

// The home screen's main area: progress, the load error with a retry, an empty message,
// or the sections of tiles/rows. Rows are created as they scroll into view, so posters
// load lazily; a filter change re-creates only the visible rows.
Item {
    id: area
    // A D-pad group entered sideways at its first tile on screen: Right from the left column
    // lands on the first title shown, whichever entry it comes from.
    FocusGroup.enabled: true
    FocusGroup.enterSidewaysAtFirstShown: true

    required property HomeScreenState home
    // "Продолжить просмотр" over the start page; null for none.
    property ContinueWatching continueWatching: null
    signal openRequested(int record)
    signal favoriteRequested(int record)
    // A tile of "Продолжить просмотр": the record it was watched from.
    signal continueRequested(string recordJson)

    // The first record whose row shows at the top of the list; -1 when none.
    function firstShownRecord() {
        if (!sections.visible)
            return -1
        return area.home.content.recordFromRow(sections.indexAt(1, sections.contentY + sections.topMargin + 1))
    }

    // Scrolls so that `topRecord`'s row starts the list and `focusedRecord`'s row is in
    // view (each -1 for none): where the reader was before the arrangement changed.
    function showRecords(topRecord, focusedRecord) {
        const top = topRecord >= 0 ? area.home.content.rowOfRecord(topRecord) : -1
        if (top >= 0)
            sections.positionViewAtIndex(top, ListView.Beginning)
        const focused = focusedRecord >= 0 ? area.home.content.rowOfRecord(focusedRecord) : -1
        if (focused >= 0)
            sections.positionViewAtIndex(focused, ListView.Contain)
    }

    // Every load shows its page from the top: a category chosen starts at its first titles.
    Connections {
        target: area.home
        function onLoadFinished() { sections.positionViewAtBeginning() }
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: area.home.contentKind === "progress"
        visible: running
        Material.accent: Colors.accent
    }

    Column {
        anchors.centerIn: parent
        width: parent.width
        spacing: 12
        visible: area.home.contentKind === "error"

        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            text: "cloud_off"
            font.family: Colors.iconFamily
            font.pixelSize: 48
            color: Colors.textSecondary
        }
        Text {
            textFormat: Text.PlainText
            x: 24
            width: parent.width - 48
            text: area.home.contentMessage
            color: Colors.textSecondary
            font.family: Colors.fontFamily
            font.pixelSize: 14
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        Focusable {
            id: retry
            objectName: "retryButton"
            anchors.horizontalCenter: parent.horizontalCenter
            width: retryText.implicitWidth + 32
            height: 38
            markRadius: 20
            enabled: area.home.contentKind === "error"
            onActivated: area.home.reload()
            Rectangle {
                anchors.fill: parent
                radius: 20
                color: "transparent"
                border.width: 1
                border.color: Colors.accent
            }
            Text {
                textFormat: Text.PlainText
                id: retryText
                anchors.centerIn: parent
                text: "Повторить"
                color: Colors.accent
                font.family: Colors.fontFamily
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }
        }
    }

    Text {
        textFormat: Text.PlainText
        anchors.centerIn: parent
        width: parent.width - 48
        visible: area.home.contentKind === "empty"
        text: area.home.contentMessage
        color: Colors.textSecondary
        font.family: Colors.fontFamily
        font.pixelSize: 14
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
    }

    ListView {
        id: sections
        objectName: "contentList"
        anchors.fill: parent
        visible: area.home.contentKind === "sections"
        model: area.home.content
        clip: true
        leftMargin: 15
        rightMargin: 15
        topMargin: 4
        bottomMargin: 24
        // Rows just outside the viewport exist, so the D-pad can move onto them. They are
        // made once the first frame with tiles is on its way, so that frame comes sooner; a
        // key cannot come before it.
        cacheBuffer: 0
        boundsBehavior: Flickable.StopAtBounds
        reuseItems: true

        header: Loader {
            width: sections.width - 30
            // An unloaded Loader keeps its last size: the row's place must go with it.
            height: item ? item.implicitHeight : 0
            active: !!area.continueWatching && area.continueWatching.shown
            // The row comes or goes over a page already shown (the load ended first): a reader
            // at the top of the sections sees the top, one further down stays where he is.
            onHeightChanged: Qt.callLater(() => {
                if (sections.indexAt(1, sections.contentY + sections.topMargin + 1) <= 0)
                    sections.positionViewAtBeginning()
            })
            sourceComponent: ContinueRow {
                objectName: "continueRow"
                model: area.continueWatching
                columns: area.continueWatching.columns
                onOpenRequested: recordJson => area.continueRequested(recordJson)
            }
        }

        // Emitted on this thread once a frame is polished, before it is synchronised and
        // drawn: the rows beyond the viewport are made right after, while it is drawn.
        Connections {
            target: area.Window.window
            enabled: sections.cacheBuffer === 0 && sections.count > 0
            function onAfterAnimating() {
                Qt.callLater(() => {
                    sections.cacheBuffer = 1200
                    sections.forceLayout()
                })
            }
        }

        delegate: Loader {
            id: rowLoader
            required property string kind
            required property string title
            required property var tiles
            required property var tile
            required property int columns
            width: ListView.view.width - 30
            // A row waiting in the view's pool for reuse keeps its last position but is
            // not drawn: the D-pad must not land on its tiles.
            property bool pooled: false
            visible: !pooled
            ListView.onPooled: pooled = true
            ListView.onReused: pooled = false
            sourceComponent: kind === "header" ? headerRow
                           : kind === "grid" ? gridRow
                           : kind === "row" ? listRow : spaceRow

            Component {
                id: headerRow
                SectionHeader { text: rowLoader.title; width: rowLoader.width }
            }
            Component {
                id: spaceRow
                Item { height: 8; width: rowLoader.width }
            }
            Component {
                id: listRow
                // The row's data can change to a grid row's (no tile) a moment before the
                // loader swaps its component, when the view switches between list and grid.
                ListRow {
                    width: rowLoader.width
                    item: rowLoader.tile || ({})
                    favorite: rowLoader.tile ? rowLoader.tile.favorite : false
                    onOpenRequested: area.openRequested(rowLoader.tile.record)
                    onFavoriteRequested: area.favoriteRequested(rowLoader.tile.record)
                }
            }
            Component {
                id: gridRow
                Item {
                    readonly property real gap: 10
                    readonly property real tileWidth: (rowLoader.width - gap * (rowLoader.columns - 1)) / rowLoader.columns
                    width: rowLoader.width
                    height: tilesRow.height + 10
                    Row {
                        id: tilesRow
                        spacing: parent.gap
                        // One slot per column: a filter change refills the slots in place,
                        // and the empty slots of a short last row keep the tile widths.
                        Repeater {
                            model: rowLoader.columns
                            GridTile {
                                required property int index
                                readonly property var slot: index < rowLoader.tiles.length ? rowLoader.tiles[index] : null
                                width: tilesRow.parent.tileWidth
                                visible: slot !== null
                                item: slot || ({})
                                favorite: slot ? slot.favorite : false
                                onOpenRequested: area.openRequested(slot.record)
                                onFavoriteRequested: area.favoriteRequested(slot.record)
                            }
                        }
                    }
                }
            }
        }
    }
}
