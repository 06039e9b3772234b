import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velmor
import Velmor.Native

// The root window: dark Material theme in the app's palette, the home screen at the bottom
// of the page stack, every other screen pushed over it, and the window's toasts.
ApplicationWindow {
    id: window

    required property HomeScreenState home
    // Makes the state of each variants screen; null in tests that open none.
    property VariantsScreenFactory variantsFactory: null

    title: "VELMOR"
    visible: true
    color: Colors.background
    font.family: Colors.fontFamily

    Material.theme: Material.Dark
    Material.primary: Colors.accent
    Material.accent: Colors.accent
    Material.background: Colors.background
    Material.foreground: Colors.text

    StackView {
        id: pages
        objectName: "pages"
        // Pages change at once: a remote's next key must land on the page it sees.
        pushEnter: Transition {}
        pushExit: Transition {}
        popEnter: Transition {}
        popExit: Transition {}
        replaceEnter: Transition {}
        replaceExit: Transition {}
        anchors.fill: parent
        initialItem: HomeScreen {
            home: window.home
            stack: pages
            variantsFactory: window.variantsFactory
        }
    }

    ToastHost { id: toasts }

    Connections {
        target: window.home
        function onToastRequested(text) { toasts.toaster.show(text) }
    }
}
