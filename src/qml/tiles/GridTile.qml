import QtQuick
import Velmor

// One poster card of the grid. `item` is tileData() of a catalog item.
// Tap or an activate key: openRequested(); a 500 ms activate hold or a long press on
// the heart: favoriteRequested().
Focusable {
    id: tile

    property var item: ({})
    property bool favorite: false
    signal openRequested()
    signal favoriteRequested()

    readonly property real contentWidth: width - 20

    focusMark: "card"
    markRadius: 12
    implicitWidth: 180
    implicitHeight: 10 + poster.height + 8 + title.height + 6 + chips.height + 10

    onActivated: openRequested()
    onHeld: favoriteRequested()

    Rectangle {
        id: card
        anchors.fill: parent
        color: Colors.card
        radius: 12
        clip: true

        Column {
            x: 10
            y: 10
            width: tile.contentWidth

            Item {
                id: poster
                objectName: "posterArea"
                width: parent.width
                height: width * 3 / 2

                Image {
                    id: image
                    objectName: "posterImage"
                    anchors.fill: parent
                    source: tile.item.posterUrl || ""
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    cache: true
                    sourceSize.width: width * 2
                    opacity: status === Image.Ready ? 1 : 0
                    Behavior on opacity { NumberAnimation { duration: 200 } }
                }
                PosterPlaceholder {
                    objectName: "placeholder"
                    anchors.fill: parent
                    visible: image.status !== Image.Ready
                }
                GenreBadge {
                    objectName: "genreBadge"
                    anchors.left: parent.left
                    anchors.bottom: parent.bottom
                    anchors.margins: 4
                    text: tile.item.genreBadge || ""
                }
                Rectangle {
                    anchors.top: parent.top
                    anchors.right: parent.right
                    anchors.margins: 4
                    width: heart.width
                    height: heart.height
                    radius: 14
                    color: Colors.deepTranslucent
                    FavButton {
                        id: heart
                        objectName: "favButton"
                        favorite: tile.favorite
                        onTapped: { tile.forceActiveFocus(); tile.activate() }
                        onFavoriteRequested: { tile.forceActiveFocus(); tile.favoriteRequested() }
                    }
                }
            }

            Item { width: 1; height: 8 }

            Text {
                id: title
                objectName: "title"
                width: parent.width
                height: 40
                text: tile.item.title || ""
                color: Colors.text
                font.family: Colors.fontFamily
                font.pixelSize: 12
                font.weight: Font.DemiBold
                lineHeight: 1.25
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                verticalAlignment: Text.AlignTop
            }

            Item { width: 1; height: 6 }

            Item {
                id: chips
                width: parent.width
                height: Math.max(ratingChip.height, sizeChip.height)

                InfoChip {
                    id: ratingChip
                    objectName: "ratingChip"
                    visible: !!tile.item.hasRating
                    form: "rating"
                    rating: tile.item.rating || 0
                }
                InfoChip {
                    objectName: "variantsChip"
                    x: ratingChip.visible ? ratingChip.width + 6 : 0
                    // On a narrow tile the size chip keeps its place at the right end and
                    // this one steps aside rather than being drawn over or cut.
                    visible: !!tile.item.hasVariants
                             && x + implicitWidth + (sizeChip.visible ? sizeChip.width + 6 : 0) <= chips.width
                    form: "variants"
                    count: tile.item.variantCount || 0
                }
                InfoChip {
                    id: sizeChip
                    objectName: "sizeChip"
                    anchors.right: parent.right
                    visible: !!tile.item.hasSize
                    form: "size"
                    sizeText: tile.item.size || ""
                }
            }
        }
    }
}
