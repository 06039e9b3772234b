import QtQuick
import Velmor
import Velmor.Native

// The OSD: the title above, the progress bar with the times and, below it, the row
// "Аудио", "Субтитры", "Серии". Focus marks follow PlayerState (bar or a row button).
Item {
    id: osd

    required property PlayerState controls
    required property MpvPlayer player
    required property string title
    // Parts of the file the engine holds: [{from, to}] as fractions of its length.
    required property var heldRanges

    readonly property real margin: Math.max(24, width * 0.04)

    // Shade under the texts, top and bottom.
    Rectangle {
        width: parent.width
        height: 120
        gradient: Gradient {
            GradientStop { position: 0; color: "#CC000000" }
            GradientStop { position: 1; color: "#00000000" }
        }
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 260
        gradient: Gradient {
            GradientStop { position: 0; color: "#00000000" }
            GradientStop { position: 1; color: "#E6000000" }
        }
    }

    Text {
        textFormat: Text.PlainText
        objectName: "osdTitle"
        x: osd.margin
        y: 28
        width: parent.width - 2 * osd.margin
        text: osd.title
        elide: Text.ElideRight
        color: Colors.text
        font.family: Colors.fontFamily
        font.pixelSize: 26
        font.bold: true
    }

    Column {
        x: osd.margin
        width: parent.width - 2 * osd.margin
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 40
        spacing: 18

        Row {
            spacing: 14
            Text {
                textFormat: Text.PlainText
                objectName: "pauseIcon"
                anchors.verticalCenter: parent.verticalCenter
                text: osd.player.paused ? "pause" : "play_arrow"
                color: Colors.text
                font.family: Colors.iconFamily
                font.pixelSize: 36
            }
            Text {
                textFormat: Text.PlainText
                objectName: "positionText"
                anchors.verticalCenter: parent.verticalCenter
                text: osd.controls.positionText + " / " + osd.controls.durationText
                color: Colors.text
                font.family: Colors.fontFamily
                font.pixelSize: 22
            }
        }

        ProgressTrack {
            objectName: "progressBar"
            width: parent.width
            position: osd.player.duration > 0 ? osd.player.position / osd.player.duration : 0
            target: osd.controls.seeking && osd.player.duration > 0 ? osd.controls.seekTarget / osd.player.duration : -1
            heldRanges: osd.heldRanges
            focused: osd.controls.focusArea === "bar" && osd.controls.openList === ""
        }

        Row {
            objectName: "osdRow"
            spacing: 16
            Repeater {
                model: osd.controls.rowButtons
                Rectangle {
                    required property string modelData
                    required property int index
                    readonly property bool focused: osd.controls.focusArea === "row" && osd.controls.rowIndex === index
                    objectName: "osdButton" + index
                    width: buttonRow.implicitWidth + 32
                    height: 48
                    radius: 8
                    color: focused ? Colors.card : Colors.deepTranslucent
                    border.width: focused ? 3 : 0
                    border.color: Colors.accentLight
                    Row {
                        id: buttonRow
                        anchors.centerIn: parent
                        spacing: 8
                        Text {
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            text: index === 0 ? "audiotrack" : index === 1 ? "subtitles" : "video_library"
                            color: Colors.text
                            font.family: Colors.iconFamily
                            font.pixelSize: 22
                        }
                        Text {
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            text: modelData
                            color: Colors.text
                            font.family: Colors.fontFamily
                            font.pixelSize: 18
                        }
                    }
                }
            }
        }
    }
}
