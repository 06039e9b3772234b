import QtQuick
import Velmor

// One row of the list view; same inputs and signals as GridTile.
Focusable {
    id: row

    property var item: ({})
    property bool favorite: false
    signal openRequested()
    signal favoriteRequested()

    focusMark: "row"
    markRadius: 9
    markBottomInset: 8
    implicitWidth: 600
    implicitHeight: Math.max(body.implicitHeight, heart.height) + 24 + 8

    onActivated: openRequested()
    onHeld: favoriteRequested()

    Rectangle {
        anchors.fill: parent
        anchors.bottomMargin: 8
        color: Colors.card
        radius: 8
    }

    Text {
        textFormat: Text.PlainText
        id: folder
        x: 15
        y: 12 + 2
        text: "folder"
        color: Colors.amber
        font.family: Colors.iconFamily
        font.pixelSize: 20
    }

    Column {
        id: body
        x: folder.x + folder.width + 12
        y: 12
        width: heart.x - 8 - x
        spacing: 6

        Text {
            textFormat: Text.PlainText
            objectName: "title"
            width: parent.width
            text: row.item.title || ""
            color: Colors.text
            font.family: Colors.fontFamily
            font.pixelSize: 14
            font.weight: Font.Medium
            lineHeight: 1.3
            wrapMode: Text.Wrap
        }

        Row {
            spacing: 0
            InfoChip {
                objectName: "ratingChip"
                visible: !!row.item.hasRating
                form: "rating"
                rating: row.item.rating || 0
            }
            Item { width: 8; height: 1; visible: !!row.item.hasRating }
            // One variant: its size; several: how many.
            InfoChip {
                id: sizeChip
                objectName: "sizeChip"
                visible: !row.item.hasVariants && !!row.item.hasSize
                form: "size"
                sizeText: row.item.size || ""
            }
            InfoChip {
                id: variantsChip
                objectName: "variantsChip"
                visible: !!row.item.hasVariants
                form: "variants"
                count: row.item.variantCount || 0
            }
            Item { width: 8; height: 1; visible: sizeChip.visible || variantsChip.visible }
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: "arrow_downward"
                color: Colors.seeders
                font.family: Colors.iconFamily
                font.pixelSize: 13
            }
            Item { width: 3; height: 1 }
            Text {
                textFormat: Text.PlainText
                objectName: "seeders"
                anchors.verticalCenter: parent.verticalCenter
                text: String(row.item.seeders || 0)
                color: Colors.seeders
                font.family: Colors.fontFamily
                font.pixelSize: 12
                font.bold: true
            }
            Item { width: 12; height: 1 }
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: "arrow_upward"
                color: Colors.leechers
                font.family: Colors.iconFamily
                font.pixelSize: 13
            }
            Item { width: 3; height: 1 }
            Text {
                textFormat: Text.PlainText
                objectName: "leechers"
                anchors.verticalCenter: parent.verticalCenter
                text: String(row.item.leechers || 0)
                color: Colors.leechers
                font.family: Colors.fontFamily
                font.pixelSize: 12
                font.bold: true
            }
        }
    }

    FavButton {
        id: heart
        objectName: "favButton"
        x: row.width - 15 - width
        y: 12
        favorite: row.favorite
        onTapped: { row.forceActiveFocus(); row.activate() }
        onFavoriteRequested: { row.forceActiveFocus(); row.favoriteRequested() }
    }
}
