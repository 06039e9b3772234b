import QtQuick
import Velmor

// A settings element the D-pad can focus and select: a 2-pixel rounded light-blue frame
// while focused, fading over 120 ms.
Focusable {
    focusMark: "row"
    markColor: Colors.accentLight
    markRadius: 10
}
