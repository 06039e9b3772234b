import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// The root window: dark Material theme in the app's palette, the home screen at the bottom
// of the page stack, every other screen pushed over it.
ApplicationWindow {
    id: window

    required property var home

    title: "VELMOR"
    visible: true
    color: "#1A2233"
    font.family: "Inter"

    Material.theme: Material.Dark
    Material.primary: "#3B82F6"
    Material.accent: "#3B82F6"
    Material.background: "#1A2233"
    Material.foreground: "#FFFFFF"

    StackView {
        id: pages
        anchors.fill: parent
        initialItem: HomeScreen {
            state_: window.home
        }
    }
}
