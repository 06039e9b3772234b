import QtQuick
import Velmor

// The favorites screen alone, over the store the test or gallery prepared.
Item {
    width: 1280
    height: 720
    FavoritesScreen { anchors.fill: parent }
}
