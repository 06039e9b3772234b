import QtQuick
import QtQuick.Controls
import Velmor
import Velmor.Native

// The user instructions, a page shipped with the app shown in a web view. The web view is
// created only here, when the page opens, so the app's start does not pay for it.
NavigationRoot {
    id: page

    signal closeRequested()

    // Spinner until the page has loaded; the error text when it cannot be shown.
    readonly property bool pageReady: web.item !== null && web.item.pageReady
    readonly property string pageError: web.status === Loader.Error
        ? "Инструкция недоступна: на этом устройстве нет встроенного браузера."
        : web.item !== null ? web.item.pageError : ""

    onBackRequested: closeRequested()

    // The web view keeps the keys it is given, so the back keys are taken before it.
    BackKeyCatcher {
        enabled: page.current
        onTriggered: page.closeRequested()
    }

    Rectangle { anchors.fill: parent; color: Colors.background }

    PageBar {
        id: bar
        width: parent.width
        title: "Инструкция"
        onBackRequested: page.closeRequested()
    }

    Item {
        id: body
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        Loader {
            id: web
            objectName: "instructionWebView"
            anchors.fill: parent
            // By address, so the web engine's QML module loads only when this page opens.
            source: "InstructionWebView.qml"
            opacity: page.pageReady && page.pageError === "" ? 1 : 0
        }

        BusyIndicator {
            anchors.centerIn: parent
            running: !page.pageReady && page.pageError === ""
            visible: running
            Material.accent: Colors.accent
        }

        Text {
            objectName: "instructionError"
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 640)
            visible: page.pageError !== ""
            text: page.pageError
            textFormat: Text.PlainText
            color: Colors.textSecondary
            font.family: Colors.fontFamily
            font.pixelSize: 16
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
    }
}
