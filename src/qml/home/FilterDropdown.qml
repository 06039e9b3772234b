import QtQuick
import QtQuick.Controls
import Velmor
import Velmor.Native

// A dense drop-down list of (key, label) entries. Picking an entry reports its key; the
// list opens as its own D-pad scope and gives the focus back when it closes.
Focusable {
    id: dropdown

    property var entries: []          // [{ key, label }]
    property var value                // key of the chosen entry
    signal picked(var key)

    readonly property int chosenIndex: {
        for (let i = 0; i < entries.length; ++i) {
            if (entries[i].key === value)
                return i
        }
        return 0
    }

    focusMark: "default"
    markRadius: 8
    implicitWidth: Math.max(150, label.implicitWidth + 44)
    implicitHeight: 34
    onActivated: list.open()

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: Colors.card
        border.width: 1
        border.color: Colors.divider
    }
    Text {
        id: label
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        text: dropdown.entries.length > 0 ? dropdown.entries[dropdown.chosenIndex].label : ""
        color: Colors.text
        font.family: Colors.fontFamily
        font.pixelSize: 13
    }
    Text {
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: "arrow_drop_down"
        color: Colors.textSecondary
        font.family: Colors.iconFamily
        font.pixelSize: 20
    }

    Popup {
        id: list
        parent: Overlay.overlay
        // Placed each time it opens (the bar or page may have scrolled): under the
        // drop-down when the whole list fits there or there is more room below than above,
        // otherwise over it; as tall as the list, or as the room allows, scrolling then.
        // Each opening starts at the chosen entry, not where the last one was left (set
        // before the list shows, so a key pressed during its entry animation lands there).
        onAboutToShow: {
            const gap = 4
            const edge = 8
            const top = dropdown.mapToItem(null, 0, 0)
            const wanted = dropdown.entries.length * list.entryHeight + topPadding + bottomPadding
            const roomBelow = parent.height - (top.y + dropdown.height + gap) - edge
            const roomAbove = top.y - gap - edge
            const openBelow = roomBelow >= wanted || roomBelow >= roomAbove
            height = Math.max(0, Math.min(wanted, openBelow ? roomBelow : roomAbove))
            x = Math.max(edge, Math.min(top.x, parent.width - width - edge))
            y = openBelow ? top.y + dropdown.height + gap : top.y - gap - height
            entriesView.positionViewAtIndex(dropdown.chosenIndex, ListView.Contain)
            const chosen = entriesView.itemAtIndex(dropdown.chosenIndex)
            if (chosen)
                chosen.focus = true
        }
        readonly property int entryHeight: 34
        width: Math.max(dropdown.width, 240)
        padding: 6
        modal: true
        dim: false
        closePolicy: Popup.CloseOnPressOutside
        background: Rectangle { color: Colors.deep; radius: 8; border.color: Colors.divider }

        contentItem: NavigationRoot {
            onBackRequested: list.close()

            ListView {
                id: entriesView
                anchors.fill: parent
                clip: true
                model: dropdown.entries
                delegate: Focusable {
                    required property var modelData
                    required property int index
                    width: ListView.view.width
                    height: list.entryHeight
                    focusMark: "row"
                    markColor: Colors.accentLight
                    markRadius: 6
                    autofocus: index === dropdown.chosenIndex
                    onActivated: {
                        list.close()
                        dropdown.picked(modelData.key)
                    }
                    Text {
                        anchors.left: parent.left
                        anchors.leftMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.label
                        color: index === dropdown.chosenIndex ? Colors.accentLight : Colors.text
                        font.family: Colors.fontFamily
                        font.pixelSize: 13
                        font.bold: index === dropdown.chosenIndex
                    }
                }
            }
        }
    }
}
