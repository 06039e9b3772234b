import QtQuick
import Velmor
import Velmor.Native

// The portrait menu sheet: the enabled categories in the table's order, a divider, then
// "Настройки". A tap closes the sheet, then acts like the wide sidebar's entry.
BottomSheet {
    id: sheet

    required property HomeScreenState home
    // The sidebar index of the chosen entry, reported after the sheet has closed.
    signal entryChosen(int index)

    bottomGap: 20

    function choose(index) {
        close()
        entryChosen(index)
    }

    Repeater {
        model: sheet.home.rubrics
        CompactTile {
            required property var modelData
            required property int index
            objectName: "drawer:" + modelData.name
            width: parent.width
            icon: modelData.icon
            label: modelData.name
            selected: index === sheet.home.sidebarIndex
            autofocus: sheet.home.sidebarIndex < 0 || sheet.home.sidebarIndex >= sheet.home.rubrics.length
                       ? index === 0 : selected
            onActivated: sheet.choose(index)
        }
    }
    Rectangle {
        x: 16
        width: parent.width - 32
        height: 1
        color: Colors.divider
    }
    Repeater {
        model: sheet.home.menu
        CompactTile {
            required property var modelData
            required property int index
            objectName: "drawer:" + modelData.name
            width: parent.width
            icon: modelData.icon
            label: modelData.name
            // No category to start from: the settings entry takes the focus.
            autofocus: sheet.home.rubrics.length === 0 && index === 0
            onActivated: sheet.choose(sheet.home.rubrics.length + index)
        }
    }
}
