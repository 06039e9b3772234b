import QtQuick
import Velmor

// One release variant: size, quality, seeders and leechers. The selected card has the thick
// accent border; a select on the card selects it and does nothing else.
Focusable {
    id: card

    property var variant: ({})
    property bool selected: false

    focusMark: "row"
    markColor: Colors.accentLight
    markRadius: 10
    // The focus ring stands apart from the card, so it never reads as the selected card's
    // own thick border.
    markOutset: 4
    implicitHeight: 48

    Rectangle {
        anchors.fill: parent
        color: Colors.card
        radius: 10
        border.width: card.selected ? 2 : 1
        border.color: card.selected ? Colors.accent : Colors.divider
    }

    Row {
        id: line
        anchors.verticalCenter: parent.verticalCenter
        x: 14
        width: parent.width - 28
        spacing: 0

        Text {
            id: size
            objectName: "size"
            anchors.verticalCenter: parent.verticalCenter
            text: card.variant.size || ""
            textFormat: Text.PlainText
            color: Colors.text
            font.family: Colors.fontFamily
            font.pixelSize: 14
            font.bold: true
        }
        Item { width: 12; height: 1 }
        Text {
            objectName: "quality"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, line.width - size.width - 12 - counts.width - 8)
            text: card.variant.quality || ""
            textFormat: Text.PlainText
            color: Colors.textSecondary
            font.family: Colors.fontFamily
            font.pixelSize: 13
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Item { width: 8; height: 1 }
        Row {
            id: counts
            anchors.verticalCenter: parent.verticalCenter
            spacing: 3
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: "arrow_downward"
                color: Colors.seeders
                font.family: Colors.iconFamily
                font.pixelSize: 14
            }
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: String(card.variant.seeders || 0)
                color: Colors.seeders
                font.family: Colors.fontFamily
                font.pixelSize: 13
                font.bold: true
            }
            Item { width: 9; height: 1 }
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: "arrow_upward"
                color: Colors.leechers
                font.family: Colors.iconFamily
                font.pixelSize: 14
            }
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: String(card.variant.leechers || 0)
                color: Colors.leechers
                font.family: Colors.fontFamily
                font.pixelSize: 13
                font.bold: true
            }
        }
    }
}
