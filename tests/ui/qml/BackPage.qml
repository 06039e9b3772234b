import QtQuick
import Velmor
import Velmor.Native

// A page and a sheet over it, each counting the Backs it is asked for; Back closes the sheet.
NavigationRoot {
    id: page
    width: 600
    height: 400

    property int pageBacks: 0
    property int sheetBacks: 0
    property alias sheet: sheet

    onBackRequested: pageBacks += 1
    Focusable { objectName: "pageButton"; width: 100; height: 40 }

    NavigationRoot {
        id: sheet
        objectName: "sheet"
        visible: false
        y: 200
        width: 600
        height: 100
        onBackRequested: { page.sheetBacks += 1; visible = false }
        Focusable { objectName: "sheetButton"; width: 100; height: 40 }
    }
}
