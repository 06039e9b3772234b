import QtQuick
import Velmor
import Velmor.Native

// Category entries (scrolling), a divider, then the fixed menu entries at the bottom.
// Indices: categories 0..n-1, then menu entry j at n + j.
Item {
    id: sidebar
    objectName: "sidebar"

    property int selectedIndex: -1
    property var categories: []      // [{ name, icon }]
    property var menu: []            // [{ name, icon }]
    property FocusHandle firstEntryHandle
    signal tapped(int index)

    Flickable {
        id: scroller
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: divider.top
        anchors.bottomMargin: 6
        contentHeight: column.height
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            width: scroller.width
            spacing: 4
            topPadding: 4

            Repeater {
                model: sidebar.categories
                SidebarItem {
                    required property var modelData
                    required property int index
                    width: column.width
                    icon: modelData.icon
                    label: modelData.name
                    selected: index === sidebar.selectedIndex
                    autofocus: index === 0
                    handle: index === 0 ? sidebar.firstEntryHandle : null
                    onActivated: sidebar.tapped(index)
                }
            }
        }
    }

    Rectangle {
        id: divider
        anchors.bottom: menuColumn.top
        anchors.bottomMargin: 6
        width: parent.width
        height: 1
        color: Colors.divider
    }

    Column {
        id: menuColumn
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
        width: parent.width
        spacing: 4

        Repeater {
            model: sidebar.menu
            SidebarItem {
                required property var modelData
                required property int index
                width: menuColumn.width
                icon: modelData.icon
                label: modelData.name
                selected: sidebar.categories.length + index === sidebar.selectedIndex
                onActivated: sidebar.tapped(sidebar.categories.length + index)
            }
        }
    }
}
