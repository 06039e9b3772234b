pragma Singleton
import QtQuick

// The colours that carry a meaning across the app, and the fonts.
QtObject {
    readonly property color accent: "#3B82F6"          // primary, focus outlines, badge outline, titles
    readonly property color focusGlow: "#803B82F6"     // glow around focused tiles and buttons
    readonly property color accentLight: "#60A5FA"     // menu entries, settings rows, variant cards, selected chip
    readonly property color background: "#1A2233"      // screen
    readonly property color card: "#1E293B"            // cards, rows, chips, toasts
    readonly property color deep: "#0F172A"            // deep panels
    readonly property color deepTranslucent: "#CC0F172A" // backing of badges and of the heart on posters
    readonly property color divider: "#334155"         // dividers, outlines of unselected chips
    readonly property color textSecondary: "#94A3B8"   // secondary text, empty/error messages, inactive heart
    readonly property color amber: "#F59E0B"           // section titles, folder icons
    readonly property color star: "#FBBF24"            // rating star
    readonly property color seeders: "#34D399"         // green
    readonly property color leechers: "#F87171"        // red: leechers, favorite heart, reset control
    readonly property color text: "#FFFFFF"
    // The theme's own colours (the root window's theme); screens paint `background` above.
    readonly property color themeBackground: "#121212"
    readonly property color error: "#CF6679"

    readonly property string fontFamily: "Inter"
    readonly property string iconFamily: "Material Icons"
}
