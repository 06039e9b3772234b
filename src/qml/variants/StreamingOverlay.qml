import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velmor
import Velmor.Native

// Shown in place of the body while the built-in engine prepares a stream.
Item {
    id: overlay
    required property VariantsScreenState screenState

    // Spinner and bar in the accent colour wherever the overlay is shown.
    Material.accent: Colors.accent

    Rectangle {
        anchors.centerIn: parent
        width: Math.min(380, overlay.width - 32)
        height: column.implicitHeight + 48
        color: Colors.card
        radius: 16

        Column {
            id: column
            x: 24
            y: 24
            width: parent.width - 48
            spacing: 14

            BusyIndicator {
                anchors.horizontalCenter: parent.horizontalCenter
                running: overlay.visible
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width
                text: "Подготовка потока…"
                color: Colors.text
                font.family: Colors.fontFamily
                font.pixelSize: 16
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
            }
            ProgressBar {
                objectName: "bufferBar"
                width: parent.width
                height: 8
                from: 0
                to: 1
                value: overlay.screenState.buffer
                indeterminate: overlay.screenState.buffer <= 0
            }
            Text {
                textFormat: Text.PlainText
                objectName: "bufferText"
                width: parent.width
                text: overlay.screenState.bufferText
                color: Colors.textSecondary
                font.family: Colors.fontFamily
                font.pixelSize: 13
                horizontalAlignment: Text.AlignHCenter
            }
            // Only while the stream gets no data: the wait goes on, but the user knows why.
            Text {
                textFormat: Text.PlainText
                objectName: "stallText"
                visible: text !== ""
                width: parent.width
                text: overlay.screenState.stallText
                color: Colors.amber
                font.family: Colors.fontFamily
                font.pixelSize: 13
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
            }
            LoadRow {
                objectName: "seedsRow"
                width: parent.width
                label: "Сиды"
                value: String(overlay.screenState.seeds)
                valueColor: Colors.seeders
            }
            LoadRow {
                objectName: "peersRow"
                width: parent.width
                label: "Пиры"
                value: String(overlay.screenState.peers)
                valueColor: Colors.leechers
            }
            LoadRow {
                objectName: "rateRow"
                width: parent.width
                label: "Скорость"
                value: overlay.screenState.rateText
                valueColor: Colors.accentLight
            }
        }
    }
}
