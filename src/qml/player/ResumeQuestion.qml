import QtQuick
import Velmor
import Velmor.Native

// Before playing a release watched part-way: "Продолжить с 1:02:13" or "Сначала".
Rectangle {
    id: question

    required property PlayerScreenState screenState

    color: "#CC000000"

    Rectangle {
        anchors.centerIn: parent
        width: Math.min(520, parent.width - 48)
        height: column.implicitHeight + 56
        radius: 16
        color: Colors.card

        Column {
            id: column
            x: 28
            y: 28
            width: parent.width - 56
            spacing: 14

            Text {
                textFormat: Text.PlainText
                width: parent.width
                text: question.screenState.title
                elide: Text.ElideRight
                color: Colors.amber
                font.family: Colors.fontFamily
                font.pixelSize: 20
                font.bold: true
            }
            Repeater {
                model: [question.screenState.resumeText, "Сначала"]
                Rectangle {
                    required property string modelData
                    required property int index
                    readonly property bool focused: question.screenState.questionIndex === index
                    objectName: "resumeChoice" + index
                    width: column.width
                    height: 56
                    radius: 12
                    color: focused ? Colors.accent : Colors.deep
                    border.width: focused ? 3 : 1
                    border.color: focused ? Colors.accentLight : Colors.divider
                    Row {
                        anchors.centerIn: parent
                        spacing: 10
                        Text {
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            text: index === 0 ? "play_arrow" : "replay"
                            color: Colors.text
                            font.family: Colors.iconFamily
                            font.pixelSize: 24
                        }
                        Text {
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            text: modelData
                            color: Colors.text
                            font.family: Colors.fontFamily
                            font.pixelSize: 18
                            font.bold: true
                        }
                    }
                }
            }
        }
    }
}
