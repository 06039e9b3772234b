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
    // The app's services for the screens made here; null in tests that open none.
    property ServiceHub services: null
    // The start page's "Продолжить просмотр"; null in tests that show none.
    property ContinueWatching continueWatching: null

    title: "VELMOR"
    visible: true
    color: Colors.background
    font.family: Colors.fontFamily

    // The theme: dark, accent blue as primary and secondary colour with black on it, the
    // surface in the screen colour, the error and background colours of their own. Pages
    // paint their own fills (Colors.background); `background` is what the controls fall back on.
    readonly property QtObject theme: QtObject {
        readonly property color primary: Colors.accent
        readonly property color textOnPrimary: "#000000"
        readonly property color secondary: Colors.accent
        readonly property color textOnSecondary: "#000000"
        readonly property color surface: Colors.background
        readonly property color textOnSurface: Colors.text
        readonly property color error: Colors.error
        readonly property color textOnError: "#000000"
        readonly property color background: Colors.themeBackground
        readonly property color textOnBackground: Colors.text
    }

    Material.theme: Material.Dark
    Material.primary: theme.primary
    Material.accent: theme.secondary
    Material.background: theme.background
    Material.foreground: theme.textOnBackground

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
            services: window.services
            continueWatching: window.continueWatching
        }
    }

    // Above every dialog, whose dimming would otherwise cover what a toast says.
    ToastHost { id: toasts; parent: pages.Overlay.overlay }

    Connections {
        target: window.home
        function onToastRequested(text) { toasts.toaster.show(text) }
    }
}
