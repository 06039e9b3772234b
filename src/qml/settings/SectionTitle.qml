import QtQuick
import Velmor

// A heading of the settings page: larger, bold, amber.
Text {
    color: Colors.amber
    font.family: Colors.fontFamily
    font.pixelSize: 18
    font.bold: true
    wrapMode: Text.Wrap
}
