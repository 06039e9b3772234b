import QtQuick
import Velmor
import Velmor.Native

// At the end of an episode: "Следующая серия через N с" and the episode's name. Select
// plays it now, Back keeps the viewer here (the keys go through the player's state).
Rectangle {
    id: banner

    required property NextEpisodeOffer offer

    width: Math.min(460, column.implicitWidth + 56)
    height: column.implicitHeight + 40
    radius: 16
    color: Colors.card
    border.width: 3
    border.color: Colors.accent

    Column {
        id: column
        x: 28
        y: 20
        width: banner.width - 56
        spacing: 6

        Text {
            objectName: "nextEpisodeText"
            textFormat: Text.PlainText
            text: banner.offer.text
            color: Colors.text
            font.family: Colors.fontFamily
            font.pixelSize: 22
            font.bold: true
        }
        Text {
            objectName: "nextEpisodeLabel"
            textFormat: Text.PlainText
            width: Math.min(implicitWidth, 404)
            text: banner.offer.episode
            elide: Text.ElideRight
            color: Colors.textSecondary
            font.family: Colors.fontFamily
            font.pixelSize: 16
        }
    }
}
