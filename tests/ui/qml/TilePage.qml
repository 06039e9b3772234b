import QtQuick
import Velmor
import Velmor.Native

// One wide grid tile and one list row over the same item (set from C++).
NavigationRoot {
    width: 900
    height: 700
    property var item: ({})

    Row {
        spacing: 20
        GridTile {
            objectName: "tile"
            width: 300
            item: parent.parent.item
        }
        ListRow {
            objectName: "row"
            width: 560
            item: parent.parent.item
        }
    }
}
