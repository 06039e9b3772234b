import QtQuick
import QtQuick.Controls
import Velmor
import Velmor.Native

// A modal sheet that slides up from the bottom, at most 75% of the window high, with its
// content scrolling when longer. It is its own D-pad scope: Back closes it, a tap outside or
// dragging it down too, and the focus returns to where it was when it opened.
Drawer {
    id: sheet
    // Closes at once: the focus is back where it was for the remote's very next key.
    exit: Transition {}

    default property alias content: column.data
    property real bottomGap: 12

    edge: Qt.BottomEdge
    modal: true
    // Dragging from the window's edge does not open it; dragging it down closes it.
    interactive: opened
    closePolicy: Popup.CloseOnPressOutside
    // A dark dim: the screen behind stays readable but recedes.
    Overlay.modal: Rectangle { color: "#99000000" }
    width: parent ? parent.width : 400
    height: Math.min(column.implicitHeight + topPadding + bottomPadding + bottomGap,
                     (parent ? parent.height : 800) * 0.75)
    topPadding: 16
    bottomPadding: 0
    leftPadding: 0
    rightPadding: 0
    background: Rectangle {
        color: Colors.card
        radius: 18
        // Rounded only at the top: the lower corners are squared off by a plain strip.
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: parent.radius
            color: parent.color
        }
    }

    contentItem: NavigationRoot {
        objectName: "sheetScope"
        onBackRequested: sheet.close()

        Flickable {
            id: scroller
            anchors.fill: parent
            anchors.bottomMargin: sheet.bottomGap
            contentHeight: column.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Column {
                id: column
                width: scroller.width
                spacing: 6
            }
        }
    }
}
