import QtQuick
import Velmor

// The heart. Only a long press toggles the favorite; a short tap belongs to the
// enclosing tile or row (tapped), which opens the item.
Item {
    id: fav
    property bool favorite: false
    signal favoriteRequested()
    signal tapped()

    implicitWidth: heart.implicitWidth + 8
    implicitHeight: heart.implicitHeight + 8
    width: implicitWidth
    height: implicitHeight

    Text {
        id: heart
        anchors.centerIn: parent
        text: fav.favorite ? "favorite" : "favorite_border"
        color: fav.favorite ? Colors.leechers : Colors.textSecondary
        font.family: Colors.iconFamily
        font.pixelSize: 22
    }

    MouseArea {
        anchors.fill: parent
        pressAndHoldInterval: 500
        // After a long press MouseArea sends no click, so the tile does not open too.
        onPressAndHold: fav.favoriteRequested()
        onClicked: fav.tapped()
    }
}
