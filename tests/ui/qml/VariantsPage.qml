import QtQuick
import Velmor
import Velmor.Native

// The variants screen over a state the test gives it.
Item {
    id: root
    width: 1280
    height: 800

    property QtObject screenState: null
    property int closeRequests: 0

    Loader {
        objectName: "screenLoader"
        anchors.fill: parent
        active: root.screenState !== null
        sourceComponent: VariantsScreen {
            screenState: root.screenState
            onCloseRequested: root.closeRequests++
        }
    }
}
