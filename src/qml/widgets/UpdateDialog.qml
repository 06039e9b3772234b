import QtQuick
import QtQuick.Controls
import Velmor
import Velmor.Native

// The offer of a newer version: "Позже" closes it, "Скачать" hands the installer's address
// to the URL launcher; the dialog names the host it leads to. A tap outside does not close it; a back key counts as "Позже".
Popup {
    id: dialog
    // Closes at once: the focus is back where it was for the remote's very next key.
    exit: Transition {}

    required property UpdateOffer offer

    objectName: "updateDialog"
    // 420 wide, narrower only when the window itself is narrower than that.
    width: parent ? Math.min(420, parent.width - 32) : 420
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    modal: true
    dim: true
    closePolicy: Popup.NoAutoClose
    padding: 24
    background: Rectangle { color: Colors.card; radius: 16; border.color: Colors.divider }
    Overlay.modal: Rectangle { color: "#99000000" }

    Connections {
        target: dialog.offer
        function onClosed() { dialog.close() }
        function onStateChanged() {
            if (dialog.offer && !dialog.offer.busy)
                download.forceActiveFocus()
        }
    }
    onClosed: {
        if (offer)
            offer.close()
        destroy()
    }

    contentItem: NavigationRoot {
        implicitHeight: column.implicitHeight
        onBackRequested: dialog.offer.close()

        Column {
            id: column
            width: parent.width
            spacing: 14

            Text {
                width: parent.width
                text: "Доступна новая версия"
                color: Colors.text
                font.family: Colors.fontFamily
                font.pixelSize: 20
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
            Text {
                objectName: "updateVersion"
                width: parent.width
                visible: dialog.offer && dialog.offer.versionName !== ""
                text: dialog.offer ? "Новая версия " + dialog.offer.versionName : ""
                textFormat: Text.PlainText
                color: Colors.accent
                font.family: Colors.fontFamily
                font.pixelSize: 15
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
            // Where "Скачать" leads: the host the browser will be sent to.
            Text {
                objectName: "updateHost"
                width: parent.width
                visible: dialog.offer && dialog.offer.installerHost !== ""
                text: dialog.offer ? "Загрузка с " + dialog.offer.installerHost : ""
                textFormat: Text.PlainText
                color: Colors.textSecondary
                font.family: Colors.fontFamily
                font.pixelSize: 14
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WrapAnywhere
            }

            // While the launcher runs.
            Column {
                width: parent.width
                spacing: 8
                visible: dialog.offer && dialog.offer.busy
                BusyIndicator {
                    anchors.horizontalCenter: parent.horizontalCenter
                    running: parent.visible
                }
                Text {
                    width: parent.width
                    text: "Загружаю обновление…"
                    color: Colors.textSecondary
                    font.family: Colors.fontFamily
                    font.pixelSize: 14
                    horizontalAlignment: Text.AlignHCenter
                }
            }

            Row {
                id: buttons
                width: parent.width
                spacing: 12
                visible: !(dialog.offer && dialog.offer.busy)
                DialogButton {
                    objectName: "updateLater"
                    text: "Позже"
                    onActivated: dialog.offer.close()
                }
                DialogButton {
                    id: download
                    objectName: "updateDownload"
                    text: "Скачать"
                    filled: true
                    autofocus: true
                    onActivated: dialog.offer.download()
                }
            }
            Text {
                objectName: "updateError"
                width: parent.width
                visible: buttons.visible && text !== ""
                text: dialog.offer ? dialog.offer.errorText : ""
                textFormat: Text.PlainText
                color: Colors.leechers
                font.family: Colors.fontFamily
                font.pixelSize: 14
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
        }
    }

    component DialogButton: Focusable {
        property string text
        property bool filled: false
        width: (buttons.width - buttons.spacing) / 2
        height: 44
        markRadius: 10
        Rectangle {
            anchors.fill: parent
            radius: 10
            color: parent.filled ? Colors.accent : "transparent"
            border.width: parent.filled ? 0 : 1
            border.color: Colors.divider
        }
        Text {
            anchors.centerIn: parent
            text: parent.text
            color: Colors.text
            font.family: Colors.fontFamily
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }
    }
}
