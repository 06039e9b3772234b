import QtQuick
import QtQuick.Controls
import Velmor
import Velmor.Native

// The dialog of one voice search: what the recogniser hears, and "Отменить". A tap outside
// does not close it; Back does, and the recogniser keeps listening.
Popup {
    id: dialog
    // Closes at once: the focus is back where it was for the remote's very next key.
    exit: Transition {}

    required property ListeningRun run

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(380, (parent ? parent.width : 380) - 24)
    modal: true
    closePolicy: Popup.NoAutoClose
    // A dark dim: the screen behind stays readable but recedes.
    Overlay.modal: Rectangle { color: "#99000000" }
    padding: 20
    background: Rectangle { color: Colors.card; radius: 16 }

    Component.onCompleted: {
        open()
        run.dialogBuilt()
    }
    onClosed: {
        run.dialogDismissed()
        destroy()
    }

    Connections {
        target: dialog.run
        function onCloseRequested() { dialog.close() }
    }

    contentItem: NavigationRoot {
        objectName: "listeningDialog"
        implicitHeight: column.implicitHeight
        onBackRequested: dialog.close()

        Column {
            id: column
            width: parent.width
            spacing: 16

            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Голосовой поиск"
                color: Colors.text
                font.family: Colors.fontFamily
                font.pixelSize: 18
                font.bold: true
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "mic"
                color: Colors.accentLight
                font.family: Colors.iconFamily
                font.pixelSize: 64
            }
            Rectangle {
                width: parent.width
                height: Math.max(56, heard.implicitHeight + 24)
                radius: 10
                color: Colors.deep
                Text {
                    id: heard
                    objectName: "heardText"
                    anchors.centerIn: parent
                    width: parent.width - 24
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: dialog.run.heardText !== "" ? dialog.run.heardText : "Слушаю…"
                    color: dialog.run.heardText !== "" ? Colors.text : Colors.textSecondary
                    font.family: Colors.fontFamily
                    font.pixelSize: 16
                }
            }
            DialogButton {
                objectName: "listeningCancel"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Отменить"
                icon: "close"
                look: "outlined"
                // The one thing to do with a remote here.
                autofocus: true
                onActivated: dialog.run.cancel()
            }
        }
    }
}
