import QtQuick
import Velmor
import Velmor.Native

// The toast view of one window: place one in the window's overlay (`parent:` some item's
// `Overlay.overlay`) and show toasts through `toaster.show(text)`. It floats above
// the bottom edge, takes no input, and is drawn above every popup and its dimming.
Item {
    id: host
    property Toaster toaster: Toaster {}
    // The last toast stays readable while it fades out.
    property string shownText: ""

    anchors.fill: parent
    z: 10000

    Connections {
        target: host.toaster
        function onCurrentChanged() {
            if (host.toaster.current !== "")
                host.shownText = host.toaster.current
        }
    }

    Rectangle {
        id: box
        objectName: "toast"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.bottomMargin: 16
        height: label.implicitHeight + 28
        radius: 12
        color: Colors.card
        opacity: host.toaster.showing ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }

        Text {
            textFormat: Text.PlainText
            id: label
            objectName: "toastText"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            text: host.shownText
            color: Colors.text
            font.family: Colors.fontFamily
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
    }
}
