import QtQuick
import Velmor

// A grey note under a settings control.
Text {
    color: Colors.textSecondary
    font.family: Colors.fontFamily
    font.pixelSize: 13
    wrapMode: Text.Wrap
    lineHeight: 1.15
}
