import QtQuick
import Velmor
import Velmor.Native

// The favorites screen alone, over the store the test or gallery prepared.
Item {
    id: root
    property ServiceHub services: null
    width: 1280
    height: 720
    FavoritesScreen { anchors.fill: parent; services: root.services }
}
