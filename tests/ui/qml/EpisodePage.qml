import QtQuick
import QtQuick.Controls
import Velmor
import Velmor.Native

// The episode dialog over a page with one button, for the dialog's D-pad and cancel paths,
// and the window's toasts.
Item {
    id: app
    width: 800
    height: 600
    property var screenState: null

    NavigationRoot {
        anchors.fill: parent
        Focusable {
            objectName: "pageButton"
            width: 200
            height: 50
            autofocus: true
        }
    }

    EpisodeDialog {
        objectName: "episodeDialog"
        screenState: app.screenState
    }

    ToastHost { objectName: "toasts"; parent: app.Overlay.overlay }
}
