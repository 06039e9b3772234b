import QtQuick
import Velmor
import Velmor.Native

// An element the D-pad can focus and act on.
//   Focusable { focusMark: "card"; onActivated: open(); onHeld: toggleFavorite() }
// onActivated: activate keys (Select, Enter, Return, Space, gamepad A) or a tap/click.
// onHeld: only when handled; a 500 ms hold of an activate key runs it instead of onActivated.
// autofocus: takes the focus when its page opens idle. handle: a FocusHandle kept by the caller.
// focusMark families: "default" (scale 1.08 + outline), "card", "row", "button", "action",
// "rowButton", "entry" (sidebar), "icon" (scale 1.06), "none". Marks never change the layout.
FocusTarget {
    id: root

    property string focusMark: "default"
    property color markColor: markSpec.color
    // The outline's colour while not focused, for families that keep one at rest: never the
    // focus colour, so that only the focused element wears it.
    property color markIdleColor: markSpec.idleColor !== undefined ? markSpec.idleColor : markColor
    property real markRadius: markSpec.radius
    // Space at the bottom of the element that the mark leaves out (a row's gap below it).
    property real markBottomInset: 0
    // How far outside the element's edge the outline sits. An element filled with the mark's
    // own colour (a selected chip) needs a gap there, or its outline would melt into it.
    property real markOutset: 0
    readonly property bool focused: activeFocus
    // Whether the mark shows; follows the focus unless a caller binds it otherwise.
    property bool markVisible: activeFocus

    readonly property var markSpec: {
        switch (focusMark) {
        case "card":      return { width: 3,   idleWidth: 0,   glow: 14, ms: 150, scale: 1,    color: Colors.accent,      radius: 12 }
        case "row":       return { width: 2,   idleWidth: 0,   glow: 0,  ms: 120, scale: 1,    color: Colors.accent,      radius: 9 }
        case "button":    return { width: 3,   idleWidth: 1.5, glow: 10, ms: 150, scale: 1,    color: Colors.accent,      radius: 12, idleColor: Colors.divider }
        case "action":    return { width: 1.5, idleWidth: 1.5, glow: 12, ms: 150, scale: 1,    color: Colors.accent,      radius: 12 }
        case "rowButton": return { width: 3,   idleWidth: 0,   glow: 0,  ms: 0,   scale: 1,    color: Colors.accentLight, radius: 8 }
        case "entry":     return { width: 2,   idleWidth: 0,   glow: 8,  ms: 120, scale: 1,    color: Colors.accentLight, radius: 10 }
        case "icon":      return { width: 0,   idleWidth: 0,   glow: 0,  ms: 150, scale: 1.06, color: Colors.accent,      radius: 12 }
        case "none":      return { width: 0,   idleWidth: 0,   glow: 0,  ms: 0,   scale: 1,    color: Colors.accent,      radius: 12 }
        default:          return { width: 2.5, idleWidth: 0,   glow: 0,  ms: 150, scale: 1.08, color: Colors.accent,      radius: 12 }
        }
    }

    // While pressed the scale is half-way to its focused value.
    scale: markSpec.scale === 1 ? 1
         : pressed ? 1 + (markSpec.scale - 1) / 2
         : markVisible ? markSpec.scale : 1
    Behavior on scale {
        enabled: root.markSpec.scale !== 1
        NumberAnimation { duration: root.markSpec.ms; easing.type: Easing.OutCubic }
    }

    // Glow: stacked translucent rings around the element (no shader effect, so it renders
    // on every scene-graph backend). Rings, not filled layers: an element without a
    // background of its own must not be tinted inside.
    Item {
        id: glowLayer
        anchors.fill: parent
        anchors.margins: -root.markOutset
        anchors.bottomMargin: root.markBottomInset - root.markOutset
        z: -1
        visible: opacity > 0 && root.markSpec.glow > 0
        opacity: root.markVisible ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: root.markSpec.ms; easing.type: Easing.OutCubic } }
        // The rings exist only while the glow shows: a page holds many focusable
        // elements and one focus.
        Repeater {
            model: glowLayer.visible ? 6 : 0
            Rectangle {
                readonly property real spread: root.markSpec.glow * (index + 1) / 6
                x: -spread
                y: -spread
                width: glowLayer.width + 2 * spread
                height: glowLayer.height + 2 * spread
                radius: root.markRadius + root.markOutset + spread
                // Six layers together reach the glow colour's alpha (0x80) next to the edge.
                color: "transparent"
                border.width: spread
                border.color: Qt.rgba(root.markColor.r, root.markColor.g, root.markColor.b, 0.11)
                antialiasing: true
            }
        }
    }

    Rectangle {
        id: outline
        objectName: "focusOutline"
        anchors.fill: parent
        anchors.margins: -root.markOutset
        anchors.bottomMargin: root.markBottomInset - root.markOutset
        z: 1000
        color: "transparent"
        radius: root.markRadius + root.markOutset
        antialiasing: true
        border.color: root.markVisible ? root.markColor : root.markIdleColor
        border.width: root.markVisible ? root.markSpec.width : root.markSpec.idleWidth
        opacity: root.markVisible || root.markSpec.idleWidth > 0 ? 1 : 0
        visible: border.width > 0 && opacity > 0
        Behavior on opacity {
            enabled: root.markSpec.ms > 0
            NumberAnimation { duration: root.markSpec.ms; easing.type: Easing.OutCubic }
        }
        Behavior on border.width {
            enabled: root.markSpec.ms > 0
            NumberAnimation { duration: root.markSpec.ms; easing.type: Easing.OutCubic }
        }
    }
}
