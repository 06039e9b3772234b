import QtQuick
import Velmor

// One tile of "Продолжить просмотр": the poster with how far the viewer got drawn along its
// bottom edge, the title and the episode. `item` is the row's tile map (tileData() with
// "progress" 0..1 and "episode"). Activate: openRequested(); a 500 ms hold: removeRequested().
Focusable {
    id: tile

    property var item: ({})
    signal openRequested()
    signal removeRequested()

    focusMark: "card"
    markRadius: 12
    implicitWidth: 180
    implicitHeight: 10 + poster.height + 8 + title.height + 2 + episode.height + 10

    onActivated: openRequested()
    onHeld: removeRequested()

    Rectangle {
        anchors.fill: parent
        color: Colors.card
        radius: 12
        clip: true

        Column {
            x: 10
            y: 10
            width: tile.width - 20

            Item {
                id: poster
                width: parent.width
                height: width * 3 / 2

                Image {
                    id: image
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
                    anchors.fill: parent
                    visible: image.status !== Image.Ready
                }
                // How far the viewer got.
                Rectangle {
                    objectName: "progressTrack"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: 5
                    color: Colors.deepTranslucent
                    Rectangle {
                        objectName: "progressLine"
                        width: parent.width * Math.max(0, Math.min(1, tile.item.progress || 0))
                        height: parent.height
                        color: Colors.accent
                    }
                }
            }

            Item { width: 1; height: 8 }

            Text {
                id: title
                objectName: "title"
                textFormat: Text.PlainText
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

            Item { width: 1; height: 2 }

            Text {
                id: episode
                objectName: "episode"
                textFormat: Text.PlainText
                width: parent.width
                height: 16
                text: tile.item.episode || ""
                color: Colors.textSecondary
                font.family: Colors.fontFamily
                font.pixelSize: 11
                elide: Text.ElideRight
            }
        }
    }
}
