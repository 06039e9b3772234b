import QtQuick
import QtQuick.Controls
import Velmor
import Velmor.Native

// "Поиск раздачи": a text field that keeps the last search, "Отмена" and "Найти".
// "Найти" searches the trimmed text only when it is not empty; Enter searches the text
// exactly as typed. Back or a tap outside closes it without searching.
Popup {
    id: dialog
    // Closes at once: the focus is back where it was for the remote's very next key.
    exit: Transition {}

    required property HomeScreenState home

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(440, (parent ? parent.width : 440) - 32)
    modal: true
    closePolicy: Popup.CloseOnPressOutside
    // A dark dim: the screen behind stays readable but recedes.
    Overlay.modal: Rectangle { color: "#99000000" }
    padding: 20
    background: Rectangle { color: Colors.card; radius: 16 }

    onAboutToShow: field.text = dialog.home.searchText
    onOpened: field.forceActiveFocus()

    function find() {
        const text = field.text
        close()
        dialog.home.searchFind(text)
    }
    function submit() {
        const text = field.text
        close()
        dialog.home.searchSubmit(text)
    }

    contentItem: NavigationRoot {
        objectName: "searchDialog"
        implicitHeight: column.implicitHeight
        onBackRequested: dialog.close()

        Column {
            id: column
            width: parent.width
            spacing: 16

            Text {
                text: "Поиск раздачи"
                color: Colors.text
                font.family: Colors.fontFamily
                font.pixelSize: 18
                font.bold: true
            }
            TextField {
                id: field
                objectName: "searchField"
                width: parent.width
                placeholderText: "Название фильма/сериала..."
                leftPadding: 40
                font.family: Colors.fontFamily
                font.pixelSize: 15
                inputMethodHints: Qt.ImhNoPredictiveText
                EnterKey.type: Qt.EnterKeySearch
                // The field is the search controller: what is typed stays for next time.
                onTextEdited: dialog.home.searchText = text
                onAccepted: dialog.submit()
                Text {
                    anchors.left: parent.left
                    anchors.leftMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    text: "search"
                    color: Colors.textSecondary
                    font.family: Colors.iconFamily
                    font.pixelSize: 20
                }
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                DialogButton {
                    objectName: "searchCancel"
                    text: "Отмена"
                    onActivated: dialog.close()
                }
                DialogButton {
                    objectName: "searchFind"
                    text: "Найти"
                    look: "filled"
                    tint: Colors.accent
                    onActivated: dialog.find()
                }
            }
        }
    }
}
