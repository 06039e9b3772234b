import QtQuick
import QtQuick.Controls
import Velmor
import Velmor.Native

// "Адрес TorrServer": a text field with the stored address, "Отмена" and "Сохранить".
// Enter or "Сохранить" stores the text and checks it; Back or a tap outside keeps the old one.
Popup {
    id: dialog
    exit: Transition {}

    required property SettingsScreenState settings

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(480, (parent ? parent.width : 480) - 32)
    modal: true
    closePolicy: Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: "#99000000" }
    padding: 20
    background: Rectangle { color: Colors.card; radius: 16 }

    onAboutToShow: field.text = dialog.settings.torrServerAddress
    onOpened: field.forceActiveFocus()

    function save() {
        const text = field.text
        close()
        dialog.settings.setTorrServerAddress(text)
    }

    contentItem: NavigationRoot {
        objectName: "torrServerDialog"
        implicitHeight: column.implicitHeight
        onBackRequested: dialog.close()

        Column {
            id: column
            width: parent.width
            spacing: 16

            Text {
                text: "Адрес TorrServer"
                color: Colors.text
                font.family: Colors.fontFamily
                font.pixelSize: 18
                font.bold: true
            }
            TextField {
                id: field
                objectName: "torrServerField"
                width: parent.width
                placeholderText: "http://127.0.0.1:8090"
                font.family: Colors.fontFamily
                font.pixelSize: 15
                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                EnterKey.type: Qt.EnterKeyDone
                onAccepted: dialog.save()
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                DialogButton {
                    objectName: "torrServerCancel"
                    text: "Отмена"
                    onActivated: dialog.close()
                }
                DialogButton {
                    objectName: "torrServerSave"
                    text: "Сохранить"
                    look: "filled"
                    tint: Colors.accent
                    onActivated: dialog.save()
                }
            }
        }
    }
}
