import QtQuick
import Velmor

// The bar above a pushed page: a white back arrow and the page's title.
Item {
    id: bar

    property string title
    signal backRequested()

    height: 56

    // For the pointer; a remote leaves with its back key, and its first arrow press lands
    // on the page's content rather than up here.
    Item {
        id: back
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        width: 44
        height: 44
        Text {
            anchors.centerIn: parent
            text: "arrow_back"
            color: Colors.text
            font.family: Colors.iconFamily
            font.pixelSize: 24
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: bar.backRequested()
        }
    }
    Text {
        anchors.left: back.right
        anchors.leftMargin: 12
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: bar.title
        color: Colors.text
        font.family: Colors.fontFamily
        font.pixelSize: 20
        font.weight: Font.DemiBold
        elide: Text.ElideRight
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Colors.divider
    }
}
