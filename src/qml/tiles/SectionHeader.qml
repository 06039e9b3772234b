import QtQuick
import Velmor

Text {
    textFormat: Text.PlainText
    color: Colors.amber
    font.family: Colors.fontFamily
    font.pixelSize: 18
    font.bold: true
    leftPadding: 15
    topPadding: 14
    bottomPadding: 6
}
