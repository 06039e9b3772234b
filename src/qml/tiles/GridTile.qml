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
    // Rating, variant count and size need about 215 pixels side by side ("★ 10.0",
    // "12 вар.", "14.2 GB"). Narrower tiles (1024 and 800 wide windows) give the size chip a
    // line of its own; the rule goes by width alone, so the tiles of a row stay equally high.
    readonly property bool chipsOnTwoLines: contentWidth < 215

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
                    sourceSize.width: Math.ceil(width * Screen.devicePixelRatio)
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
                textFormat: Text.PlainText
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
                readonly property real lineHeight: Math.max(ratingChip.height, sizeChip.height)
                width: parent.width
                height: tile.chipsOnTwoLines ? lineHeight * 2 + 4 : lineHeight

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
                    visible: !!tile.item.hasVariants
                    form: "variants"
                    count: tile.item.variantCount || 0
                }
                // On one line at the right end; on a narrow tile alone on the second line.
                InfoChip {
                    id: sizeChip
                    objectName: "sizeChip"
                    x: tile.chipsOnTwoLines ? 0 : chips.width - width
                    y: tile.chipsOnTwoLines ? chips.lineHeight + 4 : 0
                    visible: !!tile.item.hasSize
                    form: "size"
                    sizeText: tile.item.size || ""
                }
            }
        }
    }
}
