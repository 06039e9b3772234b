import QtQuick
import QtQuick.Controls
import Velmor
import Velmor.Native

// The record's whole description in a modal dialog with a close button.
Popup {
    id: dialog
    // Closes at once: the focus is back where it was for the remote's very next key.
    exit: Transition {}

    property string text: ""

    parent: Overlay.overlay
    x: Math.round((parent.width - width) / 2)
    y: Math.round((parent.height - height) / 2)
    width: Math.min(420, parent.width - 32)
    height: Math.min(480, parent.height - 32, body.implicitHeight + 24 * 2)
    padding: 20
    modal: true
    closePolicy: Popup.CloseOnPressOutside
    background: Rectangle { color: Colors.card; radius: 16 }

    contentItem: NavigationRoot {
        id: body
        implicitHeight: heading.implicitHeight + 12 + overviewText.implicitHeight + 16 + 44
        onBackRequested: dialog.close()

        Text {
            textFormat: Text.PlainText
            id: heading
            width: parent.width
            text: "Описание"
            color: Colors.text
            font.family: Colors.fontFamily
            font.pixelSize: 20
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
        }
        Flickable {
            id: scroller
            y: heading.height + 12
            width: parent.width
            height: parent.height - y - 16 - close.height
            contentHeight: overviewText.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Text {
                id: overviewText
                objectName: "descriptionText"
                width: scroller.width
                text: dialog.text
                textFormat: Text.PlainText
                color: Colors.textSecondary
                font.family: Colors.fontFamily
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }
        }
        Focusable {
            id: close
            objectName: "closeDescription"
            anchors.bottom: parent.bottom
            width: parent.width
            height: 44
            autofocus: true
            markRadius: 10
            focusMark: "action"
            onActivated: dialog.close()
            Rectangle { anchors.fill: parent; radius: 10; color: Colors.accent }
            Text {
                textFormat: Text.PlainText
                anchors.centerIn: parent
                text: "Закрыть"
                color: Colors.text
                font.family: Colors.fontFamily
                font.pixelSize: 15
                font.bold: true
            }
        }
    }
}
