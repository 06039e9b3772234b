import QtQuick
import Velmor
import Velmor.Native

// A page that is not built yet: its title, an optional text and a way back.
NavigationRoot {
    id: page

    property string title
    property string text
    signal closeRequested()

    onBackRequested: closeRequested()

    Rectangle { anchors.fill: parent; color: Colors.background }

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 720)
        spacing: 16

        Text {
            width: parent.width
            text: page.title
            color: Colors.accent
            font.family: Colors.fontFamily
            font.pixelSize: 24
            font.bold: true
            wrapMode: Text.Wrap
        }
        Text {
            width: parent.width
            visible: text !== ""
            text: page.text
            color: Colors.textSecondary
            font.family: Colors.fontFamily
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
        Focusable {
            width: back.implicitWidth + 32
            height: 38
            autofocus: true
            markRadius: 20
            onActivated: page.closeRequested()
            Rectangle { anchors.fill: parent; radius: 20; color: Colors.card }
            Text {
                id: back
                anchors.centerIn: parent
                text: "Назад"
                color: Colors.text
                font.family: Colors.fontFamily
                font.pixelSize: 14
            }
        }
    }
}
