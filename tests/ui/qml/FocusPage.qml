import QtQuick
import QtQuick.Controls
import Velmor
import Velmor.Native

// A page of three rows of four tiles in a Flickable that is taller than the window,
// an in-page sheet and a popup dialog, both with two buttons.
Item {
    id: app
    width: 800
    height: 600

    signal opened(int index)
    signal favorited(int index)
    signal sheetButton(int index)
    property bool backReachedApp: false
    property alias page: page
    property alias sheet: sheet
    property alias popup: popup
    property alias flick: flick
    property FocusHandle firstTile: FocusHandle {}

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back)
            app.backReachedApp = true
    }

    NavigationRoot {
        id: page
        objectName: "page"
        anchors.fill: parent

        Flickable {
            id: flick
            anchors.fill: parent
            contentHeight: column.height
            Column {
                id: column
                spacing: 12
                Repeater {
                    model: 3
                    Row {
                        id: tileRow
                        objectName: "row" + index
                        readonly property int rowIndex: index
                        spacing: 12
                        Repeater {
                            model: 4
                            GridTile {
                                readonly property int number: tileRow.rowIndex * 4 + index
                                objectName: "tile" + number
                                width: 180
                                item: ({ title: "Фильм " + number, posterUrl: "", rating: 7.3,
                                         ratingText: "7.3", genreBadge: "Драма", variantCount: 2,
                                         variantsText: "2 вар.", size: "1.4 GB", seeders: 10,
                                         leechers: 2, hasRating: true, hasVariants: true, hasSize: true })
                                handle: number === 0 ? app.firstTile : null
                                onOpenRequested: app.opened(number)
                                onFavoriteRequested: app.favorited(number)
                            }
                        }
                    }
                }
            }
        }

        // A sheet over the page's middle: its own scope, closed with Back.
        NavigationRoot {
            id: sheet
            objectName: "sheet"
            visible: false
            x: 200
            y: 250
            width: 400
            height: 100
            z: 10
            onBackRequested: visible = false
            Rectangle { anchors.fill: parent; color: Colors.deep }
            Row {
                anchors.centerIn: parent
                spacing: 20
                Repeater {
                    model: 2
                    Focusable {
                        objectName: "sheetButton" + index
                        width: 120
                        height: 44
                        onActivated: app.sheetButton(index)
                    }
                }
            }
        }
    }

    Popup {
        id: popup
        modal: true
        focus: true
        x: 200
        y: 200
        width: 400
        height: 120
        NavigationRoot {
            objectName: "popupRoot"
            anchors.fill: parent
            Row {
                anchors.centerIn: parent
                spacing: 20
                Focusable {
                    objectName: "popupOk"
                    width: 120
                    height: 44
                    autofocus: true
                    onActivated: popup.close()
                }
                Focusable {
                    objectName: "popupCancel"
                    width: 120
                    height: 44
                    onActivated: popup.close()
                }
            }
        }
    }
}
